#include "platform/core/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

namespace {

std::string SystemReason(int Error) { return std::error_code(Error, std::system_category()).message(); }

// The folder part and the name part of a path ("." for a bare name).
std::pair<std::string, std::string> SplitPath(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return {".", Path};
  return {slash == 0 ? "/" : Path.substr(0, slash), Path.substr(slash + 1)};
}

// A fresh name for the temporary file beside File: hidden, within the system's name length.
std::string TemporaryName(const std::string& Folder, const std::string& Base) {
  static std::atomic<unsigned long> counter{0};
  static const unsigned long seed = std::random_device{}();
  const unsigned long n = seed + counter.fetch_add(1) * 7919ul + static_cast<unsigned long>(::getpid());
  char tag[24];
  std::snprintf(tag, sizeof tag, ".tmp%08lx", n & 0xFFFFFFFFul);
  return (Folder == "/" ? std::string() : Folder) + "/." + Base.substr(0, 200) + tag;
}

std::string ReadLinkText(const std::string& Name) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlink(Name.c_str(), text.data(), text.size());
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// One safe write in progress: the temporary file, removed again unless the rename took it.
class TReplacement {
 public:
  TReplacement(std::string Name, std::string File, const TSafeWriteCalls& Calls)
      : name_(std::move(Name)), file_(std::move(File)), calls_(Calls) {}
  TReplacement(const TReplacement&) = delete;
  TReplacement& operator=(const TReplacement&) = delete;
  ~TReplacement() {
    if (handle_ >= 0) ::close(handle_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }

  void Run(std::string_view Bytes) {
    struct stat old {};
    const bool replacing = ::stat(file_.c_str(), &old) == 0;
    CreateTemporary();
    // The new file takes the old one's owner and permissions; giving the owner is allowed only
    // to some writers, and a file of the writer's own is as good.
    if (replacing) {
      [[maybe_unused]] const int owned = ::fchown(handle_, old.st_uid, old.st_gid);
      [[maybe_unused]] const int kept = ::fchmod(handle_, old.st_mode & 07777);
    }
    WriteAll(Bytes);
    if (calls_.Sync(handle_) != 0) Fail(errno);
    const int handle = handle_;
    handle_ = -1;
    if (::close(handle) != 0 && errno != EINTR) Fail(errno);
    if (calls_.Rename(temporary_.c_str(), file_.c_str()) != 0) Fail(errno);
    temporary_.clear();
    SyncFolder();
  }

 private:
  [[noreturn]] void Fail(int Error) { throw EFileReplaceError(name_, SystemReason(Error), Error); }

  void CreateTemporary() {
    const auto [folder, base] = SplitPath(file_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = TemporaryName(folder, base);
      // 0666 as a plain creation would use, so the process's umask decides a new file's
      // permissions.
      const int handle = calls_.Open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (handle >= 0) {
        handle_ = handle;
        temporary_ = std::move(candidate);
        return;
      }
      if (errno != EEXIST) Fail(errno);
    }
    Fail(EEXIST);
  }

  void WriteAll(std::string_view Bytes) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
      const ssize_t n = calls_.Write(handle_, Bytes.data() + done, Bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno);
      if (n == 0) Fail(ENOSPC);  // a write that takes nothing: the disk takes no more
      done += static_cast<std::size_t>(n);
    }
  }

  // The rename is on the disk once the folder is: a failure here changes nothing already done.
  void SyncFolder() const {
    const int folder = ::open(SplitPath(file_).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
  }

  std::string name_;
  std::string file_;
  const TSafeWriteCalls& calls_;
  std::string temporary_;
  int handle_ = -1;
};

}  // namespace

EFileReplaceError::EFileReplaceError(const std::string& FileName, std::string AReason, int AErrorCode)
    : EFCreateError("Cannot create file \"" + FileName + "\". " + AReason),
      Reason(std::move(AReason)),
      ErrorCode(AErrorCode) {}

TWriteTarget ResolveWriteTarget(const std::string& FileName) {
  TWriteTarget target;
  struct stat status {};
  if (FileName.empty()) {
    target.Kind = TWriteTargetKind::Unreachable;
    target.Error = ENOENT;
    return target;
  }
  if (::lstat(FileName.c_str(), &status) != 0) {
    target.Error = errno;
    target.Kind = target.Error == ENOENT ? TWriteTargetKind::Missing : TWriteTargetKind::Unreachable;
    if (target.Kind == TWriteTargetKind::Missing) target.File = FileName;
    return target;
  }
  if (S_ISLNK(status.st_mode)) {
    target.LinkText = ReadLinkText(FileName);
    target.Kind = TWriteTargetKind::LinkElsewhere;
    char* resolved = ::realpath(FileName.c_str(), nullptr);
    if (resolved == nullptr) return target;
    const std::string file = resolved;
    std::free(resolved);
    if (::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      target.Kind = TWriteTargetKind::LinkToRegular;
      target.File = file;
    }
    return target;
  }
  if (S_ISDIR(status.st_mode)) {
    target.Kind = TWriteTargetKind::Folder;
  } else if (S_ISREG(status.st_mode)) {
    target.Kind = TWriteTargetKind::Regular;
    target.File = FileName;
  } else {
    target.Kind = TWriteTargetKind::Other;
  }
  return target;
}

TSafeWriteCalls TSafeWriteCalls::System() {
  TSafeWriteCalls calls;
  calls.Open = [](const char* Path, int Flags, mode_t Mode) { return ::open(Path, Flags, Mode); };
  calls.Write = [](int Handle, const void* Buffer, size_t Count) { return ::write(Handle, Buffer, Count); };
  calls.Sync = [](int Handle) { return ::fsync(Handle); };
  calls.Rename = [](const char* From, const char* To) { return ::rename(From, To); };
  return calls;
}

void WriteFileSafely(const std::string& FileName, std::string_view Bytes, const TSafeWriteCalls& Calls) {
  const TWriteTarget target = ResolveWriteTarget(FileName);
  switch (target.Kind) {
    case TWriteTargetKind::Missing:
    case TWriteTargetKind::Regular:
    case TWriteTargetKind::LinkToRegular:
      break;
    case TWriteTargetKind::Folder:
      throw EFileReplaceError(FileName, SystemReason(EISDIR), EISDIR);
    case TWriteTargetKind::LinkElsewhere:
      throw EFileReplaceError(FileName, "The name is a link to something that is not a regular file", ELOOP);
    case TWriteTargetKind::Other:
      throw EFileReplaceError(FileName, "The name is not a regular file", EINVAL);
    case TWriteTargetKind::Unreachable:
      throw EFileReplaceError(FileName, SystemReason(target.Error), target.Error);
  }
  TReplacement(FileName, target.File, Calls).Run(Bytes);
}
