#pragma once
// The shell namespace on the Linux file system: the desktop, Computer, the mounts and the
// folders and files below them, each named by an item-ID list (ItemIDList.h) and served by a
// folder object with the operations the shell views were written against (enumerate, bind,
// name, attributes, compare, rename, context menu).
//
// The tree:
//   Desktop (shown as "桌面"; the empty list; parsing name: the desktop directory of the user's
//   XDG settings, the home folder when it has none)
//   ├── Computer ("::{…}"; shown as "计算机")
//   │   ├── "/" (shown as "文件系统")
//   │   └── the user-visible mounts (Mounts.h), shown by their disk label
//   ├── Home (the home folder, shown as "主文件夹")
//   └── the desktop directory's entries
// Below every folder of the file system lie its entries. An item of this layer is a kind byte
// followed by the raw name bytes, so a name that is not valid UTF-8 keeps its bytes in the list
// and in every parsing name (a path), while display names show such bytes as U+FFFD.
//
// Parsing a path gives its canonical list: Computer, then the deepest user-visible mount that
// holds it (or "/"), then one item per component. The desktop's own entries and the home item
// are other routes to the same files.
//
// Nothing here changes the process's current folder; relative paths are refused. GUI thread
// (the folder objects keep no state beyond their own path, but the context menu shows dialogs).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/shell/ContextMenu.h"
#include "platform/shell/ShellItemInfo.h"
#include "platform/shell/ShellResult.h"
#include "platform/shell/ItemIDList.h"
#include "platform/core/Types.h"

// ---- Flags -------------------------------------------------------------------------------------

// Forms of a display name.
constexpr DWORD SHGDN_NORMAL = 0x0000;  // the name alone, as a user reads it
constexpr DWORD SHGDN_INFOLDER = 0x0001;  // relative to the folder (with FORPARSING: the raw name)
constexpr DWORD SHGDN_FOREDITING = 0x1000;
constexpr DWORD SHGDN_FORADDRESSBAR = 0x4000;
constexpr DWORD SHGDN_FORPARSING = 0x8000;  // the path, or "::{…}" for a virtual folder

// What an enumeration delivers.
constexpr DWORD SHCONTF_FOLDERS = 0x0020;
constexpr DWORD SHCONTF_NONFOLDERS = 0x0040;
constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x0080;  // names that start with "."

// Special folders. Desktop, Computer and the XDG folders (desktop directory, documents, config,
// templates, fonts, applications, autostart, trash) exist; the others fail with E_FAIL.
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_INTERNET = 1;
constexpr int CSIDL_PROGRAMS = 2;  // the user's applications
constexpr int CSIDL_CONTROLS = 3;
constexpr int CSIDL_PRINTERS = 4;
constexpr int CSIDL_PERSONAL = 5;  // documents
constexpr int CSIDL_FAVORITES = 6;
constexpr int CSIDL_STARTUP = 7;  // autostart
constexpr int CSIDL_RECENT = 8;
constexpr int CSIDL_SENDTO = 9;
constexpr int CSIDL_BITBUCKET = 10;  // the trash's files
constexpr int CSIDL_STARTMENU = 11;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_DRIVES = 17;  // Computer
constexpr int CSIDL_NETWORK = 18;
constexpr int CSIDL_FONTS = 20;
constexpr int CSIDL_TEMPLATES = 21;
constexpr int CSIDL_COMMON_STARTMENU = 22;
constexpr int CSIDL_COMMON_PROGRAMS = 23;
constexpr int CSIDL_COMMON_STARTUP = 24;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
constexpr int CSIDL_APPDATA = 26;  // the XDG config folder
constexpr int CSIDL_PRINTHOOD = 27;

// The parsing name of Computer.
extern const char* const kComputerParsingName;
// The names a user reads for the places that are no folder of their own name.
extern const char* const kDesktopName, *const kComputerName, *const kHomeName, *const kFileSystemName;

// ---- Records -----------------------------------------------------------------------------------

constexpr UINT STRRET_WSTR = 0;    // pOleStr holds the text
constexpr UINT STRRET_OFFSET = 1;  // the text starts uOffset bytes into the item's list
constexpr UINT STRRET_CSTR = 2;    // cStr holds the text

// A name as a folder answers it.
struct STRRET {
  UINT uType = STRRET_WSTR;
  std::string pOleStr;
  UINT uOffset = 0;
  std::string cStr;
};

// ---- Folders -------------------------------------------------------------------------------------

class IEnumIDList {
 public:
  virtual ~IEnumIDList() = default;
  // S_OK with the next item's one-item list in Item; S_FALSE (Item nil) at the end.
  virtual HRESULT Next(TItemIDList& Item) = 0;
};

// A folder of the namespace. Item arguments are relative to the folder (one item or several,
// which then lead through subfolders); a broken or foreign item gives E_INVALIDARG.
class IShellFolder {
 public:
  virtual ~IShellFolder() = default;
  // The list, relative to this folder, of a name (the desktop: an absolute path or "::{…}"; a
  // file-system folder: a relative path). Fails for a name that names nothing.
  virtual HRESULT ParseDisplayName(HWND Owner, const std::string& Name, TItemIDList& Result) = 0;
  // The folder's items as Flags ask (SHCONTF_*), read when this is called.
  virtual HRESULT EnumObjects(HWND Owner, DWORD Flags, std::unique_ptr<IEnumIDList>& Enum) = 0;
  // The folder object of a subfolder item.
  virtual HRESULT BindToObject(TItemIDSpan Item, std::shared_ptr<IShellFolder>& Folder) = 0;
  // The order of two items (column 0: by name), in the low 16 bits of a success code: negative
  // when A comes first. Folders come first, then names in a case-insensitive locale order; names
  // that differ only in case are told apart by their bytes, so 0 means the same item.
  virtual HRESULT CompareIDs(LPARAM Column, TItemIDSpan A, TItemIDSpan B) = 0;
  // The item's attributes (SFGAO_*). Cheap ones are always answered; SFGAO_HASSUBFOLDER (a scan
  // that stops at the first subfolder) only when InOut asks for it.
  virtual HRESULT GetAttributesOf(TItemIDSpan Item, ULONG& InOut) = 0;
  virtual HRESULT GetDisplayNameOf(TItemIDSpan Item, DWORD Flags, STRRET& Name) = 0;
  // Renames the item in place (never replacing an existing name); NewItem gets its new list. A
  // file-system folder refuses a taken name with EEXIST, an empty name, ".", ".." and a name with
  // "/" with EINVAL, a name over 255 bytes with ENAMETOOLONG (as HRESULT_FROM_WIN32 codes).
  virtual HRESULT SetNameOf(HWND Owner, TItemIDSpan Item, const std::string& Name, DWORD Flags, TItemIDList* NewItem) = 0;
  // The item's context menu.
  virtual HRESULT GetUIObjectOf(HWND Owner, TItemIDSpan Item, std::shared_ptr<IContextMenu>& Menu) = 0;
};

HRESULT SHGetDesktopFolder(std::shared_ptr<IShellFolder>& Folder);
// The absolute list of a special folder (CSIDL_*); fails for a folder that does not exist.
HRESULT SHGetSpecialFolderLocation(HWND Owner, int Folder, TItemIDList& List);
// The file-system path of an absolute list; FALSE for Computer and broken lists.
BOOL SHGetPathFromIDList(TItemIDSpan List, std::string& Path);

// What an absolute list names (ShellItemInfo.h); false for a broken list.
bool GetShellItemInfo(TItemIDSpan Absolute, TShellItemInfo& Info);

// ---- Starting items ----------------------------------------------------------------------------

constexpr ULONG SEE_MASK_INVOKEIDLIST = 0x0000000C;

struct SHELLEXECUTEINFO {
  ULONG fMask = 0;
  HWND hwnd = nullptr;
  std::string lpVerb;  // "open" or empty
  std::string lpFile;  // used without SEE_MASK_INVOKEIDLIST
  TItemIDSpan lpIDList;
  int nShow = 1;
  HINSTANCE hInstApp = nullptr;  // above 32 on success, else SE_ERR_*
};
// Opens the item (lpIDList with SEE_MASK_INVOKEIDLIST, else lpFile) with the desktop's opener
// (DesktopOpener.h). FALSE for another verb, an item without a path, or an opener that fails.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* Info);
