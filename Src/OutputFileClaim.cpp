#include "Src/OutputFileClaim.h"

#include <filesystem>
#include <mutex>
#include <set>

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

}  // namespace

bool TOutputFileClaim::Claim(const std::string& AFileName) {
  Release();
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(AFileName, error);
  if (error) path = AFileName;
  const std::filesystem::path normal = std::filesystem::weakly_canonical(path, error);
  const std::string key = (error ? path.lexically_normal() : normal).string();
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
