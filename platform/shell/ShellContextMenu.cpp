/*
 * Builds the context menu of a shell item that has a file-system path, carries out its commands,
 * and sends every dialog the shell shows through one replaceable message box. A folder creates the
 * menu from the item's info and the attribute flags it computed. QueryContextMenu inserts the
 * commands those flags allow, and InvokeCommand later maps a verb or an offset back to the same
 * kVerbs table and runs open, paste, delete or properties. The menu keeps its own copy of the item
 * and of the flags given at creation, so every command acts on that snapshot. Dialogs and failure
 * messages use the installed box when one is set and the platform box otherwise.
 */
#include "platform/shell/ShellContextMenu.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/controls/Application.h"
#include "platform/x11/Clipbrd.h"
#include "platform/core/DateTime.h"
#include "platform/shell/DesktopOpener.h"
#include "platform/shell/FileFindData.h"
#include "platform/shell/FileOperations.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/shell/MimeTypes.h"
#include "platform/shell/Mounts.h"
#include "platform/core/SysUtils.h"

namespace {

// A function-local static, so the slot exists on first use whatever order statics start in. An
// empty function here means no box is installed.
TShellMessageBox& InstalledBox() {
  static TShellMessageBox box;
  return box;
}

// A menu command: the verb string that InvokeCommand and GetCommandString match, and the caption
// the menu shows.
struct TVerb {
  const char* Verb;
  const char* Caption;
};

// The commands in menu order; a command's offset is its index here.
constexpr std::array<TVerb, 5> kVerbs = {{
    {"open", "打开(&O)"},
    {"paste", "粘贴(&P)"},
    {"delete", "删除(&D)"},
    {"rename", "重命名(&M)"},
    {"properties", "属性(&R)"},
}};
// Offsets that name kVerbs entries by position, so the enum and the table must keep the same
// order.
enum : UINT { kOpen, kPaste, kDelete, kRename, kProperties };

// The name of an item's path; "/" names itself.
std::string LastComponent(const std::string& path) { return path == "/" ? path : ExtractFileName(path); }

// The name as a person reads it (bytes that are not UTF-8 shown as replacement characters).
std::string ReadableName(const std::string& path) { return Utf16ToUtf8(Utf8ToUtf16(LastComponent(path))); }

// Mounts and the file-system root are described by their drive type, and a file by the MIME type
// its name suggests. Every other kind (folder, home, desktop, computer) is shown as a folder.
std::string KindText(const TShellItemInfo& item) {
  using K = TShellItemInfo::TKind;
  switch (item.Kind) {
    case K::FileSystemRoot:
    case K::Mount:
      switch (item.DriveType) {
        case DRIVE_REMOVABLE: return "可移动驱动器";
        case DRIVE_REMOTE: return "网络驱动器";
        case DRIVE_CDROM: return "光盘驱动器";
        case DRIVE_RAMDISK: return "内存盘";
        default: return "驱动器";
      }
    case K::File: return MimeTypeOfFileName(LastComponent(item.Path));
    default: return "文件夹";
  }
}

// Fills the nine slots from the permission bits in user, group, other order, and i % 3 picks r, w
// or x. For mode 0754 the text is rwxr-xr--.
std::string PermissionText(mode_t mode) {
  std::string text = "---------";
  const mode_t bits[9] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
  for (int i = 0; i < 9; ++i)
    if (mode & bits[i]) text[static_cast<std::size_t>(i)] = "rwx"[i % 3];
  return text;
}

// The place line shows the whole path. The size, time and rights lines need stat to succeed, and
// stat follows links, so a dangling link shows only name, kind and place.
std::string PropertiesText(const TShellItemInfo& item) {
  std::string text = "名称：" + ReadableName(item.Path) + "\n";
  text += "类型：" + KindText(item) + (item.IsLink ? "（链接）" : "") + "\n";
  text += "位置：" + Utf16ToUtf8(Utf8ToUtf16(item.Path)) + "\n";
  struct stat status {};
  if (::stat(item.Path.c_str(), &status) == 0) {
    // Folders get no size line.
    if (!S_ISDIR(status.st_mode)) text += Format("大小：%s 字节\n", IntToStr(static_cast<std::int64_t>(status.st_size)));
    WIN32_FIND_DATA data;
    FILETIME local;
    WORD date = 0, time = 0;
    // The write time is made local, packed as a DOS date and time, then rebuilt as a date-time. If
    // any step fails, the line is left out rather than showing a wrong time.
    if (GetFileFindData(item.Path, data) && FileTimeToLocalFileTime(data.ftLastWriteTime, local) &&
        FileTimeToDosDateTime(local, date, time))
      text += "修改时间：" + DateTimeToStr(FileDateToDateTime((static_cast<int>(date) << 16) | time)) + "\n";
    text += "权限：" + PermissionText(status.st_mode);
  }
  return text;
}

class TShellItemMenu : public IContextMenu {
 public:
  TShellItemMenu(TShellItemInfo item, ULONG attributes) : item_(std::move(item)), attributes_(attributes) {}

  // Commands are inserted one after another from IndexMenu, and a command whose id would pass
  // IdCmdLast is left out. The result's code is one past the largest offset inserted, which is the
  // count of ids the caller must reserve. A deletable, renamable file with CMF_CANRENAME gets
  // open, delete, rename and properties, and code 5.
  HRESULT QueryContextMenu(HMENU Menu, UINT IndexMenu, UINT IdCmdFirst, UINT IdCmdLast, UINT Flags) override {
    const bool folder = (attributes_ & SFGAO_FOLDER) != 0;
    UINT position = IndexMenu;
    UINT highest = 0;
    bool any = false;
    auto add = [&](UINT offset, UINT flags) {
      if (IdCmdFirst + offset > IdCmdLast) return;
      InsertMenu(Menu, position++, MF_BYPOSITION | MF_STRING | flags, IdCmdFirst + offset, kVerbs[offset].Caption);
      highest = std::max(highest, offset + 1);
      any = true;
    };
    // A separator is only added after a command has been inserted, so the menu never starts with
    // one.
    auto separator = [&] {
      if (any) InsertMenu(Menu, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    };
    add(kOpen, MF_DEFAULT);
    if (folder && (attributes_ & SFGAO_DROPTARGET)) {
      separator();
      // The clipboard is read while the menu is built. Paste stays visible but greyed when the
      // clipboard names no files.
      add(kPaste, ClipboardHasFiles() ? 0 : MF_GRAYED);
    }
    const bool canDelete = (attributes_ & SFGAO_CANDELETE) != 0;
    // Rename needs both the item's attribute and the caller's flag, because the view, not this
    // menu, edits the name.
    const bool canRename = (attributes_ & SFGAO_CANRENAME) && (Flags & CMF_CANRENAME);
    if (canDelete || canRename) separator();
    if (canDelete) add(kDelete, 0);
    if (canRename) add(kRename, 0);
    separator();
    add(kProperties, 0);
    return MAKE_HRESULT(0, 0, highest);
  }

  // A verb, when given, wins over the offset. An unknown verb becomes kVerbs.size() and, like an
  // offset past the table, ends in E_INVALIDARG.
  HRESULT InvokeCommand(const CMINVOKECOMMANDINFO& Info) override {
    UINT command = Info.idCmdOffset;
    if (!Info.lpVerb.empty()) {
      command = static_cast<UINT>(kVerbs.size());
      for (UINT i = 0; i < kVerbs.size(); ++i)
        if (SameText(Info.lpVerb, kVerbs[i].Verb)) command = i;
    }
    // The no-UI flag is passed to the commands so they skip confirmations and failure messages.
    const bool quiet = (Info.fMask & CMIC_MASK_FLAG_NO_UI) != 0;
    switch (command) {
      case kOpen: return Open(Info.hwnd, quiet);
      case kPaste: return Paste(Info.hwnd, quiet);
      case kDelete: return Delete(Info.hwnd, quiet);
      case kRename: return E_NOTIMPL;  // the view edits the name in place
      case kProperties:
        ShellMessageBox(Info.hwnd, PropertiesText(item_), "属性", MB_OK | MB_ICONINFORMATION);
        return S_OK;
      default: return E_INVALIDARG;
    }
  }

  // Answers the verb for offsets 0 to 4, whatever string type is asked for.
  HRESULT GetCommandString(UINT_PTR IdCmd, UINT, std::string& Name) override {
    if (IdCmd >= kVerbs.size()) return E_INVALIDARG;
    Name = kVerbs[IdCmd].Verb;
    return S_OK;
  }

  HRESULT HandleMenuMsg(UINT, WPARAM, LPARAM) override { return S_OK; }

 private:
  // Only whether the clipboard parses as a file list counts; the names and the cut flag are
  // discarded.
  static bool ClipboardHasFiles() {
    std::vector<std::string> files;
    bool cut = false;
    return ParseClipboardFileList(Clipboard()->AsText(), files, cut);
  }

  // The reason first, then the system's own text under 详细信息.
  HRESULT Fail(HWND owner, bool quiet, const std::string& caption, const std::string& reason, const std::string& error) {
    // A quiet call still fails with E_FAIL. The detail paragraph is added only when the system
    // gave some text.
    if (!quiet) ShellMessageBox(owner, error.empty() ? reason : reason + "\n\n详细信息：" + error, caption, MB_OK | MB_ICONERROR);
    return E_FAIL;
  }

  HRESULT Open(HWND owner, bool quiet) {
    std::string error;
    if (OpenWithDesktop(item_.Path, &error)) return S_OK;
    return Fail(owner, quiet, "打开",
                "无法打开“" + ReadableName(item_.Path) + "”。请确认系统中装有能打开这类文件的程序，或在文件管理器中打开它。",
                error);
  }

  HRESULT Paste(HWND owner, bool quiet) {
    // Checked again because a verb can invoke paste on an item whose menu never showed it.
    if (!(attributes_ & SFGAO_FOLDER)) return E_INVALIDARG;
    std::vector<std::string> files;
    bool cut = false;
    if (!ParseClipboardFileList(Clipboard()->AsText(), files, cut))
      return Fail(owner, quiet, "粘贴", "剪贴板中没有文件。请先在文件管理器中复制或剪切文件，再粘贴到这里。", "");
    std::string error;
    // cut turns the paste into a move. The file names come from the clipboard as it parses at
    // invoke time, not when the menu was built.
    if (PasteFiles(files, item_.Path, cut, &error)) return S_OK;
    return Fail(owner, quiet, "粘贴",
                "有文件没能粘贴到“" + ReadableName(item_.Path) +
                    "”。请确认这些文件仍在、这个文件夹可以写入并且空间足够，再粘贴一次。",
                error);
  }

  HRESULT Delete(HWND owner, bool quiet) {
    // Invoking by verb bypasses the menu, so the attribute is checked again here.
    if (!(attributes_ & SFGAO_CANDELETE)) return HRESULT_FROM_WIN32(EACCES);
    const std::string name = ReadableName(item_.Path);
    // Any answer but IDYES cancels with ECANCELED, and nothing is moved.
    if (!quiet && ShellMessageBox(owner, "要把“" + name + "”移到回收站吗？以后可以从回收站把它还原。", "删除",
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
      return HRESULT_FROM_WIN32(ECANCELED);
    std::string error;
    if (MoveToTrash(item_.Path, &error)) return S_OK;
    return Fail(owner, quiet, "删除",
                "无法把“" + name + "”移到回收站，它仍在原处。请确认它所在的文件夹可以写入后再试。", error);
  }

  TShellItemInfo item_;
  ULONG attributes_;
};

}  // namespace

// Swaps the installed box and hands back the old one, so a caller or a test can put it back later.
TShellMessageBox SetShellMessageBox(TShellMessageBox Box) {
  TShellMessageBox previous = std::move(InstalledBox());
  InstalledBox() = std::move(Box);
  return previous;
}

int ShellMessageBox(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags) {
  // An empty function falls through to the platform box, which is not given the owner window.
  if (InstalledBox()) return InstalledBox()(Owner, Text, Caption, Flags);
  return ShowMessageBox(Text, Caption, Flags);
}

// The menu holds a copy of Item and the attributes as they are now. Later changes on disk do not
// alter which commands it shows.
std::shared_ptr<IContextMenu> CreateShellItemContextMenu(const TShellItemInfo& Item, ULONG Attributes) {
  return std::make_shared<TShellItemMenu>(Item, Attributes);
}
