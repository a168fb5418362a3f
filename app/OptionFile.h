#pragma once
// "option.ini" beside the program: sections [OutPath], [Options], [Skin] and [SnapShot] of
// key=value lines. Every key is read or written on its own, the file opened anew each time, so
// nothing is cached between two accesses and changes made meanwhile by others are kept. GUI
// thread only.
//
// Only a file that reads as settings is read or rewritten: a regular file of INI text, or a
// link to one (whose target is then replaced, the link kept). Anything else under the name is
// never written into:
//   - a file that is not INI text (binary, or lines that are not settings), a link to such a
//     file or to anything but a regular file, a pipe or a device reads as holding no keys; the
//     first write moves it (the link itself, never its target) aside to "option.ini.bad" (or
//     "option.ini.bad.1", … : never over an existing name), writes fresh settings and says so
//     once through the notice;
//   - a folder is left alone: the program runs on its defaults, and the first write says once
//     through the notice that the settings cannot be saved (later writes do nothing).
// Every write replaces the file safely (platform/core/SafeWrite.h): a refused write leaves it
// as it was. Instances started together write the file at once: a write that loses the race
// reads the file again and makes its change on what the other wrote (TIniFile), silently.

#include <functional>
#include <memory>
#include <string>

class TOptionFile {
 public:
  // What the user is told about the file once (a file moved aside, a folder in its place).
  using TNotice = std::function<void(const std::string& Text)>;

  // Copies share the notice and what it has already said.
  explicit TOptionFile(std::string FileName, TNotice Notice = {});

  [[nodiscard]] const std::string& FileName() const { return file_; }
  [[nodiscard]] bool Exists() const;

  // The key's whole value, or "Error" when the key is missing or the file does not read as
  // settings; a value that makes no sense is read as it is.
  [[nodiscard]] std::string Read(const std::string& Section, const std::string& Key) const;
  // Writes one key (moving a file that is not settings aside first, see above). Raises
  // EIniFileException with WriteRefusedText (or MoveRefusedText) when the file, its folder or
  // the disk refuse the change; the file is then left as it was. Without a notice, a folder in
  // the file's place raises FolderText instead of saying it.
  void Write(const std::string& Section, const std::string& Key, const std::string& Value) const;

  // A path as the file holds it: a relative one is taken from the file's folder (the program's
  // folder), not from the current folder.
  [[nodiscard]] std::string PathFromFile(const std::string& Stored) const;

  // A value that counts as not set: empty, or the "Error" a missing key reads as.
  [[nodiscard]] static bool IsMissing(const std::string& Value) { return Value.empty() || Value == kMissing; }

  static constexpr const char* kMissing = "Error";

  // What the user reads when the file refuses a change: the file, what to do about it (by the
  // system's error number Error: the disk, the permissions, a missing folder, other writers that
  // kept replacing the file, or a general advice when it is 0 or another), then "详细信息：" and
  // the system's own words (Detail).
  [[nodiscard]] static std::string WriteRefusedText(const std::string& FileName, const std::string& Detail,
                                                    int Error);
  // A folder stands in the file's place: the settings cannot be saved.
  [[nodiscard]] static std::string FolderText(const std::string& FileName);

 private:
  struct TShared {
    TNotice notice;
    bool toldFolder = false;
  };
  struct TFound;

  [[nodiscard]] TFound Look() const;
  void MoveAside(const TFound& Found) const;
  void Tell(const std::string& Text) const;

  std::string file_;
  std::shared_ptr<TShared> shared_;
};
