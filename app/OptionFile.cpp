/*
 * Decides, on every access, what stands under the settings file's name, then reads or writes one
 * key to suit it. Look resolves the name with ResolveWriteTarget and tries FileReadsAsIni on a
 * regular file or a link to one, giving a TFound kind that Read and Write switch on. Read returns
 * a value only for Settings. Write moves a Foreign target aside first, reports a Folder through
 * the notice, refuses an Unreadable one, and otherwise hands the key to a freshly opened TIniFile.
 * The notice and the told-folder flag live in shared_, so copies of one instance say the folder
 * text only once between them.
 */
#include "app/OptionFile.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/StringCopyWarnings.h"
#include "platform/core/SysUtils.h"
#include "platform/shell/FileOperations.h"

namespace {

// Turns an errno value into the system's own message. It serves as the detail for unreachable
// targets and refused renames.
std::string SystemReason(int Error) { return std::error_code(Error, std::system_category()).message(); }

// An empty detail yields nothing, so a message without detail ends with no empty "详细信息：" heading.
std::string DetailsBlock(const std::string& Detail) { return Detail.empty() ? std::string() : "\n\n详细信息：\n" + Detail; }

}  // namespace

// What stands under the file's name.
struct TOptionFile::TFound {
  enum class TKind { Missing, Settings, Folder, Foreign, Unreadable } Kind = TKind::Missing;
  // Kept so that the messages can name a link's text or the file a link points to.
  TWriteTarget Target;
  std::string Detail;  // why an unreadable file could not be read
  int Error = 0;       // and the system's error number for it, when known
};

TOptionFile::TOptionFile(std::string FileName, TNotice Notice)
    : file_(std::move(FileName)), shared_(std::make_shared<TShared>(TShared{std::move(Notice), false})) {}

bool TOptionFile::Exists() const { return FileExists(file_); }

TOptionFile::TFound TOptionFile::Look() const {
  using enum TFound::TKind;
  TFound found;
  found.Target = ResolveWriteTarget(file_);
  switch (found.Target.Kind) {
    case TWriteTargetKind::Missing:
      found.Kind = Missing;
      break;
    case TWriteTargetKind::Folder:
      found.Kind = Folder;
      break;
    case TWriteTargetKind::Regular:
    case TWriteTargetKind::LinkToRegular:
      try {
        found.Kind = FileReadsAsIni(file_) ? Settings : Foreign;
      } catch (const Exception& E) {
        found.Kind = Unreadable;
        found.Detail = E.Message;
        // The errno of a failed read-permission check. When access succeeds, the parse failed for
        // another reason and Error stays 0, which WriteRefusedText answers with its general
        // advice.
        found.Error = ::access(file_.c_str(), R_OK) != 0 ? errno : 0;
      }
      break;
    // These are never parsed: they always count as Foreign, so the next Write renames them aside.
    case TWriteTargetKind::LinkElsewhere:
    case TWriteTargetKind::Other:
      found.Kind = Foreign;
      break;
    case TWriteTargetKind::Unreachable:
      found.Kind = Unreadable;
      found.Detail = SystemReason(found.Target.Error);
      found.Error = found.Target.Error;
      break;
  }
  return found;
}

std::string TOptionFile::Read(const std::string& Section, const std::string& Key) const {
  // Missing, Folder, Foreign and Unreadable all read as kMissing without the file being opened.
  if (Look().Kind != TFound::TKind::Settings) return kMissing;
  try {
    const TIniFile ini(file_);
    // Whole, however long: a value cut short would name something the user never chose (a
    // folder named by the start of a long path, say).
    return ini.ReadString(Section, Key, kMissing);
  } catch (const Exception&) {
    return kMissing;
  }
}

std::string TOptionFile::PathFromFile(const std::string& Stored) const {
  // Empty and absolute values are returned unchanged. With file_ "/opt/app/option.ini" and Stored
  // "out/../video" the result is "/opt/app/video"; a relative file_ is first made absolute from
  // the current folder.
  if (Stored.empty() || Stored[0] == '/') return Stored;
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(file_).parent_path();
  const fs::path base = folder.is_absolute() ? folder : fs::absolute(folder);
  return (base / Stored).lexically_normal().string();
}

std::string TOptionFile::WriteRefusedText(const std::string& FileName, const std::string& Detail, int Error) {
  // Whether the name exists at this moment picks the ending: for an existing file the message says
  // it is kept as it was.
  std::string text = "无法保存设置文件“" + FileName + (FileExists(FileName) ? "”，它保持原样。" : "”。");
  // The advice follows the system's error number; the system's words are only the detail.
  switch (Error) {
    case ENOSPC:
    case EDQUOT:
      text += "磁盘空间不足：请清理出一些空间，然后再试一次。";
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      text += "请确认该文件所在的文件夹可以写入、文件本身不是只读的，然后再试一次。";
      break;
    case ENOENT:
    case ENOTDIR:
      text += "它所在的文件夹已不存在：请确认本程序所在的文件夹还在原处，然后重新启动本程序。";
      break;
    case EEXIST:
      text += "另一个程序（或同时运行的本程序）一直在改写这个文件：请稍等片刻，然后再试一次。";
      break;
    default:
      text += "请稍后再试一次；如果仍然无法保存，请查看下面的详细信息。";
      break;
  }
  return text + DetailsBlock(Detail);
}

std::string TOptionFile::FolderText(const std::string& FileName) {
  return "“" + FileName +
         "”是一个文件夹，而本程序的设置文件要用这个名称，所以设置无法保存。本程序这次使用默认设置运行，"
         "所做的设置更改在退出后不会保留。要保存设置，请把这个文件夹改名或移走，然后重新启动本程序。";
}

void TOptionFile::Tell(const std::string& Text) const {
  // Without a notice nothing is said; Write handles the folder case itself by throwing instead.
  if (shared_->notice) shared_->notice(Text);
}

namespace {

// Why the thing under the file's name is not settings.
std::string ForeignWhat(const std::string& FileName, const TWriteTarget& Target) {
  // The default branch covers a regular file whose text is not settings.
  switch (Target.Kind) {
    case TWriteTargetKind::LinkToRegular:
      return "设置文件“" + FileName + "”是指向“" + Target.File + "”的链接，而那个文件不是本程序的设置";
    case TWriteTargetKind::LinkElsewhere:
      return "设置文件“" + FileName + "”是指向“" + Target.LinkText + "”的链接，而那里不是普通文件";
    case TWriteTargetKind::Other:
      return "“" + FileName + "”不是普通文件";
    default:
      return "设置文件“" + FileName + "”的内容不是本程序的设置";
  }
}

bool IsLink(const TWriteTarget& Target) {
  return Target.Kind == TWriteTargetKind::LinkToRegular || Target.Kind == TWriteTargetKind::LinkElsewhere;
}

// The text after a file was moved aside: what it was, that nothing was written into it, what it
// is called now and what to do with it.
std::string MovedAsideText(const std::string& FileName, const TWriteTarget& Target, const std::string& Aside) {
  std::string text = ForeignWhat(FileName, Target) + "，本程序没有写入它。";
  if (IsLink(Target))
    text += "这个链接已改名为“" + Aside + "”，它指向的内容原样未动；";
  else
    text += "它已原样改名为“" + Aside + "”；";
  text += "新的设置文件已按默认设置建立。如果需要原来的内容，请查看“" + Aside + "”；不需要时可以把它删除。";
  return text;
}

std::string MoveRefusedText(const std::string& FileName, const TWriteTarget& Target, const std::string& Detail) {
  return ForeignWhat(FileName, Target) +
         "，本程序不会写入它，也无法把它改名保留，所以设置无法保存。请把它移走或改名，然后再试一次。" +
         DetailsBlock(Detail);
}

}  // namespace

void TOptionFile::MoveAside(const TFound& Found) const {
  // Tries option.ini.bad, then .bad.1 up to .bad.999. A taken name (EEXIST from RenameNoReplace)
  // moves on to the next; any other error stops at once.
  for (int n = 0; n < 1000; ++n) {
    GCC12_STRING_COPY_WARNINGS_OFF
    const std::string aside = file_ + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
    GCC12_STRING_COPY_WARNINGS_ON
    const int error = RenameNoReplace(file_, aside);
    if (error == 0) {
      Tell(MovedAsideText(file_, Found.Target, aside));
      return;
    }
    if (error != EEXIST) throw EIniFileException(MoveRefusedText(file_, Found.Target, SystemReason(error)));
  }
  // All 1000 names were taken, so the refusal reports EEXIST.
  throw EIniFileException(MoveRefusedText(file_, Found.Target, SystemReason(EEXIST)));
}

void TOptionFile::Write(const std::string& Section, const std::string& Key, const std::string& Value) const {
  const TFound found = Look();
  switch (found.Kind) {
    case TFound::TKind::Folder:
      // Without a notice a folder throws on every write. With one, only the first write speaks,
      // and toldFolder, shared by copies, keeps the rest silent; nothing is written either way.
      if (!shared_->notice) throw EIniFileException(FolderText(file_));
      if (!shared_->toldFolder) Tell(FolderText(file_));
      shared_->toldFolder = true;
      return;
    case TFound::TKind::Unreadable:
      // A file that cannot be read is never written over: its other keys would be lost.
      throw EIniFileException(WriteRefusedText(file_, found.Detail, found.Error), found.Error);
    case TFound::TKind::Foreign:
      // If the rename fails, MoveAside throws before anything is written; otherwise control falls
      // through and fresh settings are written under the freed name.
      MoveAside(found);
      break;
    case TFound::TKind::Missing:
    case TFound::TKind::Settings:
      break;
  }
  try {
    TIniFile ini(file_);
    ini.WriteString(Section, Key, Value);
  } catch (const EIniFileException& E) {
    throw EIniFileException(WriteRefusedText(file_, E.Message, E.ErrorCode), E.ErrorCode);
  } catch (const Exception& E) {
    throw EIniFileException(WriteRefusedText(file_, E.Message, 0));
  }
}
