#include "Src/OutputFileClaim.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

#include "Src/FileIdentity.h"

namespace {

// The files outputs have claimed (TOutputFileClaim keys).
struct TClaimedFiles {
  std::mutex Lock;
  std::set<std::string> Keys;
};

TClaimedFiles& ClaimedFiles() {
  static TClaimedFiles files;
  return files;
}

// The folder a file is in (its identity, however the name reaches it) and its name there: two looks
// at the disk, where making the whole path canonical looks at each of its folders. Nothing for a
// name that ends in a link, "." or "..".
std::optional<std::string> FolderKey(const std::string& AFileName) {
  struct stat st {};
  if (::lstat(AFileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return std::nullopt;
  const std::optional<TFileIdentity> place = TFileIdentity::InFolder(AFileName);
  if (!place) return std::nullopt;
  return std::to_string(place->Device) + ":" + std::to_string(place->Inode) + "/" + place->Leaf;
}

}  // namespace

bool TOutputFileClaim::Claim(const std::string& AFileName) {
  Release();
  std::optional<std::string> inFolder = FolderKey(AFileName);
  if (!inFolder) {
    // The name made canonical (its link followed, its "." or ".." resolved) is looked at again.
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(AFileName, error);
    if (error) path = AFileName;
    const std::filesystem::path normal = std::filesystem::weakly_canonical(path, error);
    const std::string canonical = (error ? path.lexically_normal() : normal).string();
    inFolder = FolderKey(canonical);
    if (!inFolder) inFolder = "=" + canonical;
  }
  const std::string key = std::move(*inFolder);
  TClaimedFiles& files = ClaimedFiles();
  std::lock_guard<std::mutex> guard(files.Lock);
  if (!files.Keys.insert(key).second) return false;
  FKey = key;
  return true;
}

void TOutputFileClaim::Release() {
  if (FKey.empty()) return;
  TClaimedFiles& files = ClaimedFiles();
  std::lock_guard<std::mutex> guard(files.Lock);
  files.Keys.erase(FKey);
  FKey.clear();
}
