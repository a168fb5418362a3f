/*
 * Implements moving files to the freedesktop trash, parsing clipboard file lists and pasting files
 * into a folder. MoveToTrash checks its path, then ChooseTrash picks a trash on the path's device
 * so the final rename stays on one file system. ReserveTrashName then claims an entry name by
 * exclusively creating its info file. Only after that is the file renamed into "files". PasteFiles
 * resolves each source to a free target name, then renames it or copies it. When a move crosses
 * devices it copies first and removes the source afterwards. Every failing step reports through
 * SetError, so the first reason in *Error survives.
 */
#include "platform/shell/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/shell/ShellEnvironment.h"
#include "platform/core/StringCopyWarnings.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Utf8.h"

namespace fs = std::filesystem;

namespace {

// Keeps only the first reason: later failures never overwrite text already stored, and a null
// pointer means the caller wants no text.
void SetError(std::string* error, const std::string& text) {
  if (error && error->empty()) *error = text;
}

std::string ErrorText(const std::string& what, const std::string& path, int code) {
  return Format("%s \"%s\": %s", what, path, SysErrorMessage(code));
}

// An entry that already exists under this name counts as success, so repeated trash setup is
// harmless.
bool MakeFolder(const std::string& path, mode_t mode) {
  return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

// "%XX" for every byte outside the unreserved set and "/".
std::string PercentEncode(const std::string& path) {
  // Upper-case hex, so a space becomes "%20" and "é" (two UTF-8 bytes) becomes two escapes.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool PercentDecode(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two hex digits after it. For "%4" at the end, i + 2 equals the size and the
    // whole decode fails instead of reading past the text.
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return false;
    out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
    i += 2;
  }
  return true;
}

// The top folder of the file system Path lies on: the last ancestor on its device.
std::string TopFolderOf(const std::string& path, dev_t device) {
  std::string top = path;
  // Walks upward while the parent's device is still Device; a failing stat also stops the walk.
  // For /media/usb/docs/a, with /media on another device, the result is /media/usb.
  while (top != "/") {
    const std::string parent = ExtractFileDir(top);
    struct stat status {};
    if (::stat(parent.c_str(), &status) != 0 || status.st_dev != device) break;
    top = parent;
  }
  return top;
}

struct TTrash {
  std::string Base;       // holds "files" and "info"
  std::string InfoPath;   // the Path= value: absolute for the user's trash, relative at a top folder
};

bool PrepareTrash(const std::string& base) {
  return MakeFolder(base, 0700) && MakeFolder(base + "/files", 0700) && MakeFolder(base + "/info", 0700);
}

bool ChooseTrash(const std::string& path, dev_t device, TTrash& trash) {
  const TShellRoots roots = ShellRoots();
  const std::string home = roots.DataHome + "/Trash";
  // Created first so that the stat below can succeed on a fresh account.
  ForceDirectories(roots.DataHome);
  struct stat status {};
  // The user's trash is used only when it lies on Path's device, because the move into it is a
  // rename and cannot cross file systems.
  if (::stat(roots.DataHome.c_str(), &status) == 0 && status.st_dev == device && PrepareTrash(home)) {
    trash = {home, path};
    return true;
  }
  const std::string top = TopFolderOf(path, device);
  const std::string uid = std::to_string(::geteuid());
  // At the root the prefix is empty, so "/x/y" gives the relative Path= value "x/y". Under
  // /media/usb, "/media/usb/x/y" gives "x/y".
  const std::string prefix = top == "/" ? "" : top;
  const std::string relative = path.substr(prefix.size() + 1);
  // An administrator's shared trash counts only when it is a real, sticky folder.
  const std::string shared = prefix + "/.Trash";
  struct stat link {};
  // lstat, so a ".Trash" that is a symbolic link is never followed or used.
  if (::lstat(shared.c_str(), &link) == 0 && S_ISDIR(link.st_mode) && (link.st_mode & S_ISVTX) &&
      PrepareTrash(shared + "/" + uid)) {
    trash = {shared + "/" + uid, relative};
    return true;
  }
  const std::string own = prefix + "/.Trash-" + uid;
  if (PrepareTrash(own)) {
    trash = {own, relative};
    return true;
  }
  return false;
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

constexpr std::string_view kInfoSuffix = ".trashinfo";

// The longest entry name Folder's file system takes, in bytes.
std::size_t NameLimitOf(const std::string& folder) {
  // pathconf answers -1 on failure or when there is no limit, and 255 is then assumed.
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

}  // namespace

std::string TrashEntryName(const std::string& Name, int Attempt, std::size_t NameLimit) {
  GCC12_STRING_COPY_WARNINGS_OFF
  const std::string suffix = Attempt <= 1 ? std::string() : "." + std::to_string(Attempt);
  GCC12_STRING_COPY_WARNINGS_ON
  const std::size_t reserved = kInfoSuffix.size() + suffix.size();
  // For example, NameLimit 255 and Attempt 2 reserve ".trashinfo" (10) plus ".2" (2), which leaves
  // a room of 243 bytes.
  const std::size_t room = NameLimit > reserved ? NameLimit - reserved : 0;
  if (Name.size() <= room) return Name + suffix;
  // Too long for the info file: the start of the name (whole characters) and its extension.
  const std::size_t dot = Name.find_last_of('.');
  // The extension is kept only when it is at most 16 bytes, strictly shorter than the room, and
  // not a leading dot. A hidden name such as ".profile" is cut as a whole.
  const bool keepExtension = dot != std::string::npos && dot > 0 && Name.size() - dot <= 16 && Name.size() - dot < room;
  const std::string extension = keepExtension ? Name.substr(dot) : std::string();
  const std::string stem = Name.substr(0, Name.size() - extension.size());
  // With room 243 and a 300-byte "….txt", the stem is cut to 239 bytes. Adding ".txt" and ".2"
  // gives 245 bytes, and the info file's name is exactly 255.
  return std::string(Utf8Truncate(stem, room - extension.size())) + extension + suffix;
}

namespace {

// Creates info/<entry>.trashinfo exclusively for the first free entry name and answers it.
bool ReserveTrashName(const TTrash& trash, const std::string& name, std::string& chosen, std::string& infoFile) {
  // Written once before the loop: every attempt records the same original path and deletion time.
  const std::string content =
      "[Trash Info]\nPath=" + PercentEncode(trash.InfoPath) + "\nDeletionDate=" + DeletionDate() + "\n";
  const std::size_t limit = NameLimitOf(trash.Base + "/info");
  for (int n = 1; n < 10000; ++n) {
    chosen = TrashEntryName(name, n, limit);
    infoFile = trash.Base + "/info/" + chosen + std::string(kInfoSuffix);
    // O_EXCL makes creating the info file the atomic claim on the name. A concurrent trasher that
    // takes it first makes this attempt fail with EEXIST, and the next number is tried.
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    const bool closed = ::close(fd) == 0;
    struct stat status {};
    // An entry under "files" without an info file still blocks the name. The claim is then dropped
    // and the next number tried.
    const bool free = ::lstat((trash.Base + "/files/" + chosen).c_str(), &status) != 0;
    if (written && closed && free) return true;
    ::unlink(infoFile.c_str());
    // A failed write or close ends the search, because further numbers would fail the same way.
    if (!written || !closed) return false;
  }
  // Set so the caller's error text tells that every name up to 9999 was taken.
  errno = EEXIST;
  return false;
}

// "name (2).ext", "name (3).ext" … in Folder, the first that is free.
std::string FreeNameIn(const std::string& folder, const std::string& name) {
  std::string target = folder + "/" + name;
  struct stat status {};
  // lstat, so a dangling link still counts as a taken name.
  if (::lstat(target.c_str(), &status) != 0) return target;
  const std::size_t dot = name.find_last_of('.');
  // A leading dot is not an extension: ".bashrc" becomes ".bashrc (2)", while "report.txt" becomes
  // "report (2).txt".
  const bool hasExt = dot != std::string::npos && dot > 0;
  const std::string stem = hasExt ? name.substr(0, dot) : name;
  const std::string ext = hasExt ? name.substr(dot) : "";
  for (int n = 2;; ++n) {
    target = folder + "/" + stem + " (" + std::to_string(n) + ")" + ext;
    if (::lstat(target.c_str(), &status) != 0) return target;
  }
}

// True when Outer's components are a prefix of Inner's, compared component by component, so /a/b
// is inside /a but /ab is not. Inner equal to Outer counts as inside.
bool IsInside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(inner, ec), b = fs::weakly_canonical(outer, ec);
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai)
    if (ai == a.end() || *ai != *bi) return false;
  return true;
}

bool CopyEntry(const std::string& source, const std::string& target, std::string* error) {
  std::error_code ec;
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    SetError(error, ErrorText("Cannot copy", source, ec.value()));
    fs::remove_all(target, ec);  // only what this copy made: the name was free before
    return false;
  }
  return true;
}

}  // namespace

bool MoveToTrash(const std::string& Path, std::string* Error) {
  // Only absolute paths other than the root are accepted; anything else fails with EINVAL.
  if (Path.empty() || Path[0] != '/' || Path == "/") {
    SetError(Error, ErrorText("Cannot move to the Trash", Path, EINVAL));
    return false;
  }
  struct stat status {};
  // lstat, so a symbolic link is itself trashed and its device is the one of the link.
  if (::lstat(Path.c_str(), &status) != 0) {
    SetError(Error, ErrorText("Cannot move to the Trash", Path, errno));
    return false;
  }
  TTrash trash;
  std::string chosen, infoFile;
  if (!ChooseTrash(Path, status.st_dev, trash) || !ReserveTrashName(trash, ExtractFileName(Path), chosen, infoFile)) {
    SetError(Error, ErrorText("Cannot make a trash for", Path, errno));
    return false;
  }
  const int moved = RenameNoReplace(Path, trash.Base + "/files/" + chosen);
  if (moved != 0) {
    ::unlink(infoFile.c_str());
    SetError(Error, ErrorText("Cannot move to the Trash", Path, moved));
    return false;
  }
  return true;
}

bool ParseClipboardFileList(const std::string& Text, std::vector<std::string>& Files, bool& Cut) {
  Files.clear();
  Cut = false;
  std::size_t start = 0;
  bool first = true;
  while (start < Text.size()) {
    // A last line without '\n' is still read; start then passes the end and the loop stops.
    std::size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only the first meaningful line may be "copy" or "cut". Comments and blank lines before it do
    // not count as that first line.
    if (first && (line == "copy" || line == "cut")) {
      Cut = line == "cut";
      first = false;
      continue;
    }
    first = false;
    std::string path;
    if (line.compare(0, 7, "file://") == 0) {
      std::string_view rest = std::string_view(line).substr(7);
      // Only an empty host or "localhost" is accepted. Any other host leaves a non-'/' character,
      // and the whole list is refused.
      if (rest.compare(0, 9, "localhost") == 0) rest.remove_prefix(9);
      if (rest.empty() || rest[0] != '/' || !PercentDecode(rest, path)) return false;
    } else if (line[0] == '/') {
      path = line;
    } else {
      return false;
    }
    struct stat status {};
    // One missing file refuses the whole list rather than returning the others.
    if (::lstat(path.c_str(), &status) != 0) return false;
    Files.push_back(path);
  }
  return !Files.empty();
}

bool PasteFiles(const std::vector<std::string>& Sources, const std::string& Folder, bool Move, std::string* Error) {
  bool all = true;
  for (const std::string& source : Sources) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) {
      SetError(Error, ErrorText("Cannot paste", source, errno));
      all = false;
      continue;
    }
    // Folder lying inside the source would make a recursive copy descend into its own output, so
    // such a source is refused.
    if (S_ISDIR(status.st_mode) && IsInside(Folder, source)) {
      SetError(Error, ErrorText("Cannot paste a folder into itself:", source, EINVAL));
      all = false;
      continue;
    }
    // Moving into the folder the file already sits in is a no-op, not a renamed duplicate. A copy
    // into the same folder gets "name (2)".
    if (Move && ExtractFileDir(source) == Folder) continue;  // already there
    const std::string target = FreeNameIn(Folder, ExtractFileName(source));
    if (Move) {
      const int moved = RenameNoReplace(source, target);
      if (moved == 0) continue;
      // Only a cross-device failure (EXDEV) falls through to copying; any other rename error fails
      // this source.
      if (moved != EXDEV) {
        SetError(Error, ErrorText("Cannot move", source, moved));
        all = false;
        continue;
      }
    }
    if (!CopyEntry(source, target, Error)) {
      all = false;
      continue;
    }
    if (Move) {
      std::error_code ec;
      // Removal happens only after CopyEntry succeeded, so a failed copy never loses the source.
      fs::remove_all(source, ec);
      if (ec) {
        SetError(Error, ErrorText("Copied, but cannot remove", source, ec.value()));
        all = false;
      }
    }
  }
  return all;
}
