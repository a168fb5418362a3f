#include "platform/core/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/core/FilePlacement.h"
#include "platform/core/Utf8.h"

namespace {

std::string SystemReason(int Error) { return std::error_code(Error, std::system_category()).message(); }

// The folder part and the name part of a path ("." for a bare name).
std::pair<std::string, std::string> SplitPath(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return {".", Path};
  return {slash == 0 ? "/" : Path.substr(0, slash), Path.substr(slash + 1)};
}

// The part of the temporary names of a file called Base before their unique part: hidden, and
// short enough (whole characters) to fit a file name.
std::string TemporaryStem(const std::string& Base) { return "." + std::string(Utf8Truncate(Base, 200)) + ".tmp"; }

std::string TemporaryName(const std::string& Folder, const std::string& Base, uint32_t Unique) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(Unique));
  return (Folder == "/" ? std::string() : Folder) + "/" + TemporaryStem(Base) + tag;
}

// Whether Name is one of the temporary names TemporaryName makes for a file called Base.
bool IsTemporaryNameOf(std::string_view Name, const std::string& Base) {
  const std::string stem = TemporaryStem(Base);
  return Name.starts_with(stem) && IsLowerHex(Name.substr(stem.size()), 8);
}

constexpr const char* kTakenMeanwhile =
    "Another program put a file under this name while the new one was being written; that file is kept";

std::string ReadLinkText(const std::string& Name) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlink(Name.c_str(), text.data(), text.size());
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// One safe write in progress: the temporary file, removed again unless it was put in place.
class TReplacement {
 public:
  TReplacement(std::string Name, std::string File, const TSafeWriteCalls& Calls)
      : name_(std::move(Name)), file_(std::move(File)), calls_(Calls) {}
  TReplacement(const TReplacement&) = delete;
  TReplacement& operator=(const TReplacement&) = delete;
  ~TReplacement() {
    if (!placed_) temporary_.Remove();
  }

  void Run(std::string_view Bytes) {
    const auto [folder, base] = SplitPath(file_);
    // What a writer of this file killed earlier left beside it.
    RemoveLeftovers(folder, [&](std::string_view Name) { return IsTemporaryNameOf(Name, base); });
    // The file the write replaces is the one there now; anything else there by the end stays.
    struct stat old {};
    const bool replacing = ::lstat(file_.c_str(), &old) == 0;
    const std::optional<TFileId> replaceable = replacing ? EntryId(file_) : std::nullopt;
    // 0666 as a plain creation would use, so the process's umask decides a new file's
    // permissions.
    const int made = TPartFile::Create([&](uint32_t Unique) { return TemporaryName(folder, base, Unique); }, 0666,
                                       temporary_, calls_.Open);
    if (made != 0) Fail(made);
    if (replacing) TakePermissions(temporary_.Descriptor(), old);
    WriteAll(Bytes);
    if (calls_.Sync(temporary_.Descriptor()) != 0) Fail(errno);
    if (const int closed = temporary_.CloseDescriptor(); closed != 0) Fail(closed);
    if (calls_.Place(temporary_.Name().c_str(), file_.c_str(), replaceable) != 0) {
      if (errno == EEXIST) throw EFileReplaceError(name_, kTakenMeanwhile, EEXIST);
      Fail(errno);
    }
    placed_ = true;
    SyncFolder();
  }

 private:
  [[noreturn]] void Fail(int Error) { throw EFileReplaceError(name_, SystemReason(Error), Error); }

  void WriteAll(std::string_view Bytes) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
      const ssize_t n = calls_.Write(temporary_.Descriptor(), Bytes.data() + done, Bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno);
      if (n == 0) Fail(ENOSPC);  // a write that takes nothing: the disk takes no more
      done += static_cast<std::size_t>(n);
    }
  }

  // The new name is on the disk once the folder is: a failure here changes nothing already done.
  void SyncFolder() const {
    const int folder = ::open(SplitPath(file_).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
  }

  std::string name_;
  std::string file_;
  const TSafeWriteCalls& calls_;
  TPartFile temporary_;
  bool placed_ = false;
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
  calls.Place = [](const char* From, const char* To, const std::optional<TFileId>& Replaceable) {
    const int error = PlaceFile(From, To, Replaceable);
    errno = error;
    return error == 0 ? 0 : -1;
  };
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
