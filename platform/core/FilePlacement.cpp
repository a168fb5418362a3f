#include "platform/core/FilePlacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/core/Utf8.h"

namespace {

// What proves a temporary file to be a writer's of this program: an attribute set on the file
// once its writer holds its lock, and taken off once the file has its final name. A sweep
// takes no file without it, so a file of the user's that only looks like a temporary one stays,
// and so does a killed writer's file on a file system that keeps no such attributes.
constexpr const char* kUnplacedMark = "user.qirelo.unplaced";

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

std::optional<TFileId> IdOf(const struct stat& Status) {
  TFileId id;
  id.Device = Status.st_dev;
  id.Inode = Status.st_ino;
  id.Size = Status.st_size;
  id.ChangedSeconds = Status.st_ctim.tv_sec;
  id.ChangedNanoseconds = Status.st_ctim.tv_nsec;
  return id;
}

// The entry under Name (a link not followed) and its kind, with its birth time where the system
// tells it. False (errno set) when there is none.
bool LookAtEntry(const std::string& Name, TFileId& Id, mode_t& Mode) {
#ifdef STATX_BTIME
  struct statx status {};
  if (::statx(AT_FDCWD, Name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) == 0) {
    Id = TFileId{};
    Id.Device = makedev(status.stx_dev_major, status.stx_dev_minor);
    Id.Inode = status.stx_ino;
    Id.Size = static_cast<int64_t>(status.stx_size);
    Id.ChangedSeconds = status.stx_ctime.tv_sec;
    Id.ChangedNanoseconds = status.stx_ctime.tv_nsec;
    if (status.stx_mask & STATX_BTIME) {
      Id.BornSeconds = status.stx_btime.tv_sec;
      Id.BornNanoseconds = status.stx_btime.tv_nsec;
    }
    Mode = status.stx_mode;
    return true;
  }
  if (errno != ENOSYS) return false;
#endif
  struct stat plain {};
  if (::lstat(Name.c_str(), &plain) != 0) return false;
  Id = *IdOf(plain);
  Mode = plain.st_mode;
  return true;
}

// LookAtEntry as a placement's step (a test may change what it found).
bool LookAt(const TPlacementSteps& Steps, const std::string& Name, TFileId& Id, mode_t& Mode) {
  if (!LookAtEntry(Name, Id, Mode)) return false;
  if (Steps.Looked) Steps.Looked(Name, Id);
  return true;
}

// Whether Moved, an entry just renamed (which changes its status change time), is still the agreed
// one: the same entry, size and birth.
bool StillAgreed(const TFileId& Moved, const TFileId& Agreed) {
  return Moved.SameEntry(Agreed) && Moved.Size == Agreed.Size && Moved.BornSeconds == Agreed.BornSeconds &&
         Moved.BornNanoseconds == Agreed.BornNanoseconds;
}

// The lock of a file being written: a write lock on its open file description (not the
// process's), so a writer and a sweeper of one process are told apart like two processes.
int TryLock(int Descriptor, short Type) {
  struct flock lock {};
  lock.l_type = Type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(Descriptor, F_OFD_SETLK, &lock);
}

// A new empty file of ours under a free parking name beside Final (see PlaceFile), for a rename to
// replace: made exclusively, so the rename that lands there replaces nothing but it. Empty with
// errno set when none can be made.
std::string ReserveParkingName(const std::string& Final) {
  static std::random_device random;
  const size_t slash = Final.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : Final.substr(0, slash + 1);
  const std::string leaf = Final.substr(folder.size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char unique[16];
    std::snprintf(unique, sizeof unique, ".%08x", static_cast<unsigned>(random()));
    std::string name = folder + "." + std::string(Utf8Truncate(leaf, 200)) + unique + ".kept";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

// The writer goes on after Step (a test's seam may end it there).
bool GoOn(const TPlacementSteps& Steps, std::string_view Step) { return !Steps.Continue || Steps.Continue(Step); }

int Exchange(const TPlacementSteps& Steps, const std::string& A, const std::string& B) {
  if (Steps.Exchange) return Steps.Exchange(A, B);
  return Rename2(A, B, kRenameExchange) == 0 ? 0 : errno;
}

int AtomicRenameNoReplace(const TPlacementSteps& Steps, const std::string& From, const std::string& To) {
  if (Steps.RenameNoReplace) return Steps.RenameNoReplace(From, To);
  return Rename2(From, To, kRenameNoReplace) == 0 ? 0 : errno;
}

int HardLink(const TPlacementSteps& Steps, const std::string& From, const std::string& To) {
  if (Steps.Link) return Steps.Link(From, To);
  return ::link(From.c_str(), To.c_str()) == 0 ? 0 : errno;
}

// What a test's simulated death answers.
constexpr int kDied = EINTR;

// The replacement where the file system cannot exchange two names: what is under To is moved aside
// to Parked (a file of ours, which it replaces) and looked at there, where no other writer reaches
// it. Not the agreed entry: it goes back. The agreed one: From takes To only while To is free, so
// whatever took the name in the moment between is kept and From stays for a free name of its own.
int ReplaceByMovingAside(const std::string& From, const std::string& To, const TFileId& Agreed,
                         const std::string& Parked, const TPlacementSteps& Steps) {
  if (::rename(To.c_str(), Parked.c_str()) != 0) {
    const int error = errno;
    ::unlink(Parked.c_str());
    if (error == ENOENT) return RenameNoReplace(From, To, Steps);  // gone meanwhile: the name is free
    return error == EISDIR || error == ENOTEMPTY || error == EEXIST ? EEXIST : error;  // a folder stays
  }
  if (!GoOn(Steps, "moved aside")) return kDied;
  TFileId out;
  mode_t mode = 0;
  if (!LookAt(Steps, Parked, out, mode) || S_ISDIR(mode) || !StillAgreed(out, Agreed)) {
    // Someone else's: back under its name, or, should the name be taken again by now, kept where
    // it is (never a leftover).
    (void)RenameNoReplace(Parked, To, Steps);
    return EEXIST;
  }
  const int placed = RenameNoReplace(From, To, Steps);
  if (placed != 0) {
    // Another writer took the name in the moment between: the agreed file goes back when it can.
    (void)RenameNoReplace(Parked, To, Steps);
    return placed;
  }
  if (!GoOn(Steps, "placed")) return kDied;
  return ::unlink(Parked.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

// Puts From in the place of To's current entry when that is the agreed one (see PlaceFile).
int ReplaceAgreedEntry(const std::string& From, const std::string& To, const TFileId& Agreed,
                       const TPlacementSteps& Steps) {
  TFileId there;
  mode_t mode = 0;
  if (!LookAt(Steps, To, there, mode)) return errno == ENOENT ? RenameNoReplace(From, To, Steps) : errno;
  if (S_ISDIR(mode) || there != Agreed) return EEXIST;
  const std::string parked = ReserveParkingName(To);
  if (parked.empty()) return errno;
  // The finished file is parked first: what the exchange brings out then lands under the parking
  // name, never under the temporary one a sweep would take for a leftover.
  if (::rename(From.c_str(), parked.c_str()) != 0) {
    const int error = errno;
    ::unlink(parked.c_str());
    return error;
  }
  if (!GoOn(Steps, "parked")) return kDied;
  const int exchanged = Exchange(Steps, parked, To);
  if (exchanged != 0) {
    // Back to the temporary name (no one else writes under it), and on without the exchange.
    if (const int back = RenameNoReplace(parked, From, Steps); back != 0) return back;
    if (!Unsupported(exchanged)) return exchanged;
    const std::string aside = ReserveParkingName(To);
    return aside.empty() ? errno : ReplaceByMovingAside(From, To, Agreed, aside, Steps);
  }
  if (!GoOn(Steps, "exchanged")) return kDied;
  TFileId out;
  if (LookAt(Steps, parked, out, mode) && !S_ISDIR(mode) && StillAgreed(out, Agreed))
    return ::unlink(parked.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  // Someone else's: its name back, ours back. Should the names have changed in between, both
  // files are still there (theirs under the parking name), and nothing is removed.
  if (const int error = Exchange(Steps, parked, To); error != 0) return error;
  const int back = RenameNoReplace(parked, From, Steps);
  return back == 0 ? EEXIST : back;
}

}  // namespace

std::optional<TFileId> EntryId(const std::string& Name) {
  TFileId id;
  mode_t mode = 0;
  if (Name.empty() || !LookAtEntry(Name, id, mode)) return std::nullopt;
  return id;
}

int RenameNoReplace(const std::string& From, const std::string& To, const TPlacementSteps& Steps) {
  if (const int renamed = AtomicRenameNoReplace(Steps, From, To); !Unsupported(renamed)) return renamed;
  // A file system without the atomic form: a hard link refuses a taken name by itself.
  struct stat status {};
  if (::lstat(From.c_str(), &status) != 0) return errno;
  const bool folder = S_ISDIR(status.st_mode);
  if (!folder) {
    const int linked = HardLink(Steps, From, To);
    if (linked == 0) return ::unlink(From.c_str()) == 0 ? 0 : errno;
    if (linked == EEXIST) return EEXIST;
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

int PlaceFile(const std::string& Temporary, const std::string& Final, const std::optional<TFileId>& Replaceable,
              const TPlacementSteps& Steps) {
  int placed = RenameNoReplace(Temporary, Final, Steps);
  if (placed == EEXIST && Replaceable) placed = ReplaceAgreedEntry(Temporary, Final, *Replaceable, Steps);
  // Under its final name the file is the user's: its writer's mark goes (a writer dying before
  // this leaves it on a file no sweep looks at: sweeps take temporary names only).
  if (placed == 0) (void)::lremovexattr(Final.c_str(), kUnplacedMark);
  return placed;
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
    if (::lstat(file.name_.c_str(), &named) != 0 || !IdOf(named)->SameEntry(file.id_)) continue;
    (void)::fsetxattr(fd, kUnplacedMark, "1", 1, 0);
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
  return !name_.empty() && ::lstat(name_.c_str(), &named) == 0 && S_ISREG(named.st_mode) && IdOf(named)->SameEntry(id_);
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
    // Taken only when it is this user's, a writer of this program made it, its lock is free (its
    // writer is gone), and only while the name still holds the file looked at.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::fgetxattr(fd, kUnplacedMark, nullptr, 0) >= 0 && TryLock(fd, F_RDLCK) == 0 &&
        ::lstat(name.c_str(), &named) == 0 && IdOf(named)->SameEntry(*IdOf(opened)) &&
        ::unlink(name.c_str()) == 0)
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
