/*
 * Names a file by its device and inode, as stat reports them, rather than by its path. A file not
 * yet made is named by its folder's device and inode plus its leaf name. TFileStamp adds the size
 * and the modification time, to tell a changed file from an unchanged one.
 */
#include "Src/FileIdentity.h"

#include <sys/stat.h>

#include <cerrno>

std::optional<TFileIdentity> TFileIdentity::Of(const std::string& AFileName) {
  if (AFileName.empty()) return std::nullopt;
  struct stat st {};
  if (::stat(AFileName.c_str(), &st) == 0) return TFileIdentity{st.st_dev, st.st_ino, {}};
  // A stat failure other than a missing file gives no identity.
  if (errno != ENOENT) return std::nullopt;
  // Not there yet: the folder it would be made in, and its name there.
  return InFolder(AFileName);
}

std::optional<TFileIdentity> TFileIdentity::InFolder(const std::string& AFileName) {
  const size_t slash = AFileName.find_last_of('/');
  // "a/b" gives folder "a", "/b" gives "/", and a bare "b" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : AFileName.substr(0, slash);
  const std::string leaf = slash == std::string::npos ? AFileName : AFileName.substr(slash + 1);
  struct stat st {};
  if (leaf.empty() || leaf == "." || leaf == ".." || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::nullopt;
  return TFileIdentity{st.st_dev, st.st_ino, leaf};
}

std::optional<TFileStamp> TFileStamp::Of(const std::string& AFileName) {
  struct stat st {};
  if (AFileName.empty() || ::stat(AFileName.c_str(), &st) != 0) return std::nullopt;
  // The modification time in nanoseconds: whole seconds times 1e9, plus the nanosecond part.
  return TFileStamp{TFileIdentity{st.st_dev, st.st_ino, {}}, static_cast<int64_t>(st.st_size),
                    static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
