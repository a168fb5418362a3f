#include "platform/core/FilePlacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace {

constexpr unsigned kRenameNoReplace = 1;  // RENAME_NOREPLACE
constexpr unsigned kRenameExchange = 2;   // RENAME_EXCHANGE

int Rename2(const std::string& From, const std::string& To, unsigned Flags) {
#ifdef SYS_renameat2
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), Flags));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// The file system cannot do what was asked in one step.
bool Unsupported(int Error) { return Error == EINVAL || Error == ENOSYS || Error == ENOTSUP || Error == EOPNOTSUPP; }

std::optional<TFileId> IdOf(const struct stat& Status) { return TFileId{Status.st_dev, Status.st_ino}; }

// The lock of a file being written: a write lock on its open file description (not the
// process's), so a writer and a sweeper of one process are told apart like two processes.
int TryLock(int Descriptor, short Type) {
  struct flock lock {};
  lock.l_type = Type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(Descriptor, F_OFD_SETLK, &lock);
}

// Rename To's current entry, when it is Replaceable, out of the way for From, in one step where
// the file system can: the two names are exchanged and what came out is looked at; anything but
// the agreed entry goes back.
int ReplaceAgreedEntry(const std::string& From, const std::string& To, const TFileId& Replaceable) {
  if (Rename2(From, To, kRenameExchange) == 0) {
    struct stat out {};
    if (::lstat(From.c_str(), &out) == 0 && !S_ISDIR(out.st_mode) && IdOf(out) == Replaceable)
      return ::unlink(From.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    // Someone else's: its name back, ours back. Should the names have changed in between, both
    // files are still there (theirs under From), and nothing is removed.
    return Rename2(From, To, kRenameExchange) == 0 ? EEXIST : errno;
  }
  if (!Unsupported(errno)) return errno;
  struct stat there {};
  if (::lstat(To.c_str(), &there) != 0) return errno == ENOENT ? RenameNoReplace(From, To) : errno;
  if (S_ISDIR(there.st_mode) || IdOf(there) != Replaceable) return EEXIST;
  return ::rename(From.c_str(), To.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::optional<TFileId> EntryId(const std::string& Name) {
  struct stat status {};
  if (Name.empty() || ::lstat(Name.c_str(), &status) != 0) return std::nullopt;
  return IdOf(status);
}

int RenameNoReplace(const std::string& From, const std::string& To) {
  if (Rename2(From, To, kRenameNoReplace) == 0) return 0;
  if (!Unsupported(errno)) return errno;
  // A file system without the atomic form: a hard link refuses a taken name by itself.
  struct stat status {};
  if (::lstat(From.c_str(), &status) != 0) return errno;
  const bool folder = S_ISDIR(status.st_mode);
  if (!folder) {
    if (::link(From.c_str(), To.c_str()) == 0) return ::unlink(From.c_str()) == 0 ? 0 : errno;
    if (errno == EEXIST) return EEXIST;
  }
  // Nor hard links: the name is taken first by an empty entry of our own (made exclusively, so it
  // refuses a taken name too), which the rename then replaces.
  const bool held = folder ? ::mkdir(To.c_str(), 0700) == 0 : [&] {
    const int fd = ::open(To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd >= 0 && ::close(fd) == 0;
  }();
  if (!held) return errno;
  if (::rename(From.c_str(), To.c_str()) == 0) return 0;
  const int error = errno;
  (void)(folder ? ::rmdir(To.c_str()) : ::unlink(To.c_str()));
  return error;
}

int PlaceFile(const std::string& Temporary, const std::string& Final, const std::optional<TFileId>& Replaceable) {
  const int placed = RenameNoReplace(Temporary, Final);
  if (placed != EEXIST || !Replaceable) return placed;
  return ReplaceAgreedEntry(Temporary, Final, *Replaceable);
}

void TakePermissions(int Descriptor, const struct stat& Replaced) {
  // Giving the owner is allowed only to some writers; a file of the writer's own is as good.
  [[maybe_unused]] const int owned = ::fchown(Descriptor, Replaced.st_uid, Replaced.st_gid);
  [[maybe_unused]] const int kept = ::fchmod(Descriptor, Replaced.st_mode & 0777);
}

// ---- TPartFile ----

TPartFile::TPartFile(TPartFile&& Other) noexcept
    : name_(std::move(Other.name_)),
      id_(Other.id_),
      descriptor_(std::exchange(Other.descriptor_, -1)),
      lock_(std::exchange(Other.lock_, -1)) {}

TPartFile& TPartFile::operator=(TPartFile&& Other) noexcept {
  if (this != &Other) {
    Unlock();
    name_ = std::move(Other.name_);
    id_ = Other.id_;
    descriptor_ = std::exchange(Other.descriptor_, -1);
    lock_ = std::exchange(Other.lock_, -1);
  }
  return *this;
}

TPartFile::~TPartFile() { Unlock(); }

int TPartFile::Create(const std::function<std::string(uint32_t)>& NameFor, mode_t Mode, TPartFile& Out,
                      const TOpen& Open) {
  static std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = NameFor(static_cast<uint32_t>(random()));
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const int fd = Open ? Open(name.c_str(), flags, Mode) : ::open(name.c_str(), flags, Mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    TPartFile file;
    file.name_ = std::move(name);
    file.descriptor_ = fd;
    // The lock lives on a descriptor of its own that shares the file's open description, so it
    // outlasts the write descriptor's owner closing that one.
    file.lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat made {}, named {};
    if (file.lock_ < 0 || ::fstat(fd, &made) != 0) {
      const int error = errno;
      ::unlink(file.name_.c_str());
      return error;
    }
    file.id_ = *IdOf(made);
    // A sweeper that found the new file before its lock took it for a leftover: it holds the
    // file's lock now, or has removed it. Either way the file is not ours to write. (A file
    // system without such locks has no sweeper either: its leftovers are never proven dead.)
    if (TryLock(fd, F_WRLCK) != 0 && (errno == EAGAIN || errno == EACCES)) continue;
    if (::lstat(file.name_.c_str(), &named) != 0 || IdOf(named) != file.id_) continue;
    Out = std::move(file);
    return 0;
  }
  return EEXIST;
}

int TPartFile::TakeDescriptor() { return std::exchange(descriptor_, -1); }

int TPartFile::CloseDescriptor() {
  const int fd = std::exchange(descriptor_, -1);
  if (fd < 0) return 0;
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

bool TPartFile::StillNamed() const {
  struct stat named {};
  return !name_.empty() && ::lstat(name_.c_str(), &named) == 0 && S_ISREG(named.st_mode) && IdOf(named) == id_;
}

bool TPartFile::Remove() { return StillNamed() && ::unlink(name_.c_str()) == 0; }

void TPartFile::Unlock() {
  CloseDescriptor();
  if (lock_ >= 0) ::close(std::exchange(lock_, -1));
}

// ---- leftovers ----

int RemoveLeftovers(const std::string& Folder, const std::function<bool(std::string_view)>& IsLeftover) {
  DIR* dir = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!dir) return 0;
  const std::string prefix = Folder.empty() ? std::string() : Folder == "/" ? Folder : Folder + "/";
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view leaf = entry->d_name;
    if (!IsLeftover(leaf)) continue;
    const std::string name = prefix + std::string(leaf);
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;  // a link, or gone
    struct stat opened {}, named {};
    // Taken only when its lock is free (its writer is gone), and only while the name still holds
    // the file looked at.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && TryLock(fd, F_RDLCK) == 0 &&
        ::lstat(name.c_str(), &named) == 0 && IdOf(named) == IdOf(opened) && ::unlink(name.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

bool IsLowerHex(std::string_view Text, std::size_t Count) {
  if (Text.size() != Count) return false;
  for (const char c : Text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
