/*
 * Implements the shell items and the free operations around them. A root text becomes an absolute
 * list through the special-folder table or the desktop's parser, and CreateRootItem wraps that
 * list with its bound folder object. Each TvlShellFolder asks its parent's folder object for names
 * and attributes, and asks the desktop for its parsing path. The context menu keeps the open menu
 * in one process-wide slot for as long as the popup is tracked. Find data feeds the detail
 * columns, so LoadColumnDetails must run before DetailText.
 */
#include "lib/dialogs/vlShellNamespace.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <new>
#include <optional>

#include "lib/controls/vlSkinCtrls.h"
#include "lib/dialogs/vlShellActions.h"
#include "platform/controls/WinControl.h"
#include "platform/core/DateTime.h"
#include "platform/controls/Menus.h"
#include "platform/shell/ShellIcons.h"
#include "platform/core/SysUtils.h"
#include "platform/controls/DispatchGuard.h"

namespace {

// Pairs a TRootFolder value name with its special-folder identifier; kRootFolders is indexed by
// the enum's value, so its order must follow the enum.
struct TRootFolderName {
  const char* Name;
  int Csidl;
};

// In TRootFolder's value order.
constexpr std::array<TRootFolderName, 23> kRootFolders = {{
    {"rfDesktop", CSIDL_DESKTOP},
    {"rfMyComputer", CSIDL_DRIVES},
    {"rfNetwork", CSIDL_NETWORK},
    {"rfRecycleBin", CSIDL_BITBUCKET},
    {"rfAppData", CSIDL_APPDATA},
    {"rfCommonDesktopDirectory", CSIDL_COMMON_DESKTOPDIRECTORY},
    {"rfCommonPrograms", CSIDL_COMMON_PROGRAMS},
    {"rfCommonStartMenu", CSIDL_COMMON_STARTMENU},
    {"rfCommonStartup", CSIDL_COMMON_STARTUP},
    {"rfControlPanel", CSIDL_CONTROLS},
    {"rfDesktopDirectory", CSIDL_DESKTOPDIRECTORY},
    {"rfFavorites", CSIDL_FAVORITES},
    {"rfFonts", CSIDL_FONTS},
    {"rfInternet", CSIDL_INTERNET},
    {"rfPersonal", CSIDL_PERSONAL},
    {"rfPrinters", CSIDL_PRINTERS},
    {"rfPrintHood", CSIDL_PRINTHOOD},
    {"rfPrograms", CSIDL_PROGRAMS},
    {"rfRecent", CSIDL_RECENT},
    {"rfSendTo", CSIDL_SENDTO},
    {"rfStartMenu", CSIDL_STARTMENU},
    {"rfStartup", CSIDL_STARTUP},
    {"rfTemplates", CSIDL_TEMPLATES},
}};

// The one slot for the menu being tracked; TrackedContextMenu reads it and the popup guard in
// ShowItemContextMenu clears it on every exit.
std::shared_ptr<IContextMenu>& TrackedMenu() {
  static std::shared_ptr<IContextMenu> menu;
  return menu;
}

// Request masks of the attribute queries.
constexpr ULONG kCapabilityMask = 0x177;
constexpr ULONG kFirstPropertyMask = 0xFC000;

// The request is passed in and the folder narrows it to the bits that hold; a nil folder or a
// failed query gives 0, so every bit test by the callers reads false.
ULONG Attributes(IShellFolder* folder, TItemIDSpan id, ULONG request) {
  if (!folder) return 0;
  ULONG attributes = request;
  return SUCCEEDED(folder->GetAttributesOf(id, attributes)) ? attributes : 0;
}

}  // namespace

// Folder must be a declared TRootFolder value; its value is used directly as the index into
// kRootFolders.
int RootFolderCsidl(TRootFolder Folder) { return kRootFolders[static_cast<std::size_t>(Folder)].Csidl; }

// ---- Item-ID lists ---------------------------------------------------------------------------------

TItemIDList ItemListAlloc(std::size_t Size) { return ILAlloc(Size); }
TItemIDSpan ItemListNext(TItemIDSpan Item) { return ILGetNext(Item); }
void ItemListDropLast(TItemIDList& List) { ILRemoveLastID(List); }
int ItemListCount(TItemIDSpan List) { return ILGetCount(List); }
std::size_t ItemListSize(TItemIDSpan List) { return ILGetSize(List); }
TItemIDList ItemListCopy(TItemIDSpan List) { return ILClone(List); }
TItemIDList ItemListJoin(TItemIDSpan First, TItemIDSpan Second) { return ILCombine(First, Second); }
TItemIDList ItemListLastItem(TItemIDSpan List) { return ILCloneLast(List); }

// Strips the last item from a working copy until nothing is left to strip, saving each prefix; for
// X/Y/Z this collects X/Y, X, then the empty list, and the reverse puts the desktop first.
std::vector<TItemIDList> ItemListAncestors(TItemIDSpan List) {
  std::vector<TItemIDList> ancestors;
  TItemIDList level = ILClone(List);
  if (!level) return ancestors;
  while (ILRemoveLastID(level)) {
    TItemIDList copy = ILClone(level);
    // A failed copy drops every level already collected, so callers see either all ancestors or
    // none.
    if (!copy) return {};
    ancestors.push_back(std::move(copy));
  }
  std::reverse(ancestors.begin(), ancestors.end());
  return ancestors;
}

bool ItemListsEqual(TItemIDSpan A, TItemIDSpan B) {
  // A nil list is never equal to anything, not even another nil list.
  if (A.IsNil() || B.IsNil()) return false;
  return DesktopFolderInterface()->CompareIDs(0, A, B) == 0;
}

TItemIDList DesktopItemList() {
  TItemIDList list;
  OleCheck(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, list));
  return list;
}

// ---- Folders and items -------------------------------------------------------------------------

std::shared_ptr<IShellFolder> DesktopFolderInterface() {
  std::shared_ptr<IShellFolder> desktop;
  OleCheck(SHGetDesktopFolder(desktop));
  return desktop;
}

// The linear search returns the table index, which equals the TRootFolder value because the table
// follows the enum's order.
int RootFolderIndex(const std::string& Text) {
  for (std::size_t i = 0; i < kRootFolders.size(); ++i)
    if (SameText(Text, kRootFolders[i].Name)) return static_cast<int>(i);
  return -1;
}

int ShellImageIndex(TItemIDSpan List, bool Large, bool Open) {
  SHFILEINFO info;
  // Small icons unless Large is set; the open form only when Open is set.
  const UINT flags = SHGFI_PIDL | SHGFI_SYSICONINDEX | (Open ? SHGFI_OPENICON : 0) | (Large ? 0 : SHGFI_SMALLICON);
  return SHGetFileInfo(List, 0, &info, flags) != 0 ? info.iIcon : -1;
}

// A single query with the capability mask is made; each returned SFGAO bit maps to one capability,
// and a nil or failing folder gives the empty set.
TvlShellFolderCapabilities ItemCapabilities(IShellFolder* ParentFolder, TItemIDSpan ID) {
  const ULONG a = Attributes(ParentFolder, ID, kCapabilityMask);
  using C = TvlShellFolderCapability;
  TvlShellFolderCapabilities result;
  if (a & SFGAO_CANCOPY) result.Include(C::fcCanCopy);
  if (a & SFGAO_CANDELETE) result.Include(C::fcCanDelete);
  if (a & SFGAO_CANLINK) result.Include(C::fcCanLink);
  if (a & SFGAO_CANMOVE) result.Include(C::fcCanMove);
  if (a & SFGAO_CANRENAME) result.Include(C::fcCanRename);
  if (a & SFGAO_DROPTARGET) result.Include(C::fcDropTarget);
  if (a & SFGAO_HASPROPSHEET) result.Include(C::fcHasPropSheet);
  return result;
}

TvlShellFolderProperties ItemProperties(IShellFolder* ParentFolder, TItemIDSpan ID) {
  using P = TvlShellFolderProperty;
  TvlShellFolderProperties result;
  if (!ParentFolder) return result;
  const ULONG first = Attributes(ParentFolder, ID, kFirstPropertyMask);
  if (first & SFGAO_GHOSTED) result.Include(P::fpCut);
  if (first & SFGAO_LINK) result.Include(P::fpIsLink);
  if (first & SFGAO_READONLY) result.Include(P::fpReadOnly);
  if (first & SFGAO_SHARE) result.Include(P::fpShared);
  // The second query sends an empty request, and whatever bits the folder sets in its answer are
  // read.
  const ULONG second = Attributes(ParentFolder, ID, 0);
  if (second & SFGAO_FILESYSTEM) result.Include(P::fpFileSystem);
  if (second & SFGAO_FILESYSANCESTOR) result.Include(P::fpFileSystemAncestor);
  if (second & SFGAO_REMOVABLE) result.Include(P::fpRemovable);
  if (second & SFGAO_VALIDATE) result.Include(P::fpValidate);
  return result;
}

bool ItemIsFolder(IShellFolder* ParentFolder, TItemIDSpan ID) {
  return (Attributes(ParentFolder, ID, SFGAO_FOLDER) & SFGAO_FOLDER) != 0;
}

bool ItemHasSubFolders(IShellFolder* ParentFolder, TItemIDSpan ID) {
  return (Attributes(ParentFolder, ID, SFGAO_HASSUBFOLDER) & SFGAO_HASSUBFOLDER) != 0;
}

// Only an exact S_OK from EnumObjects counts; a single Next call then decides, so at most one item
// is fetched.
bool FolderHasItems(IShellFolder* Folder, DWORD Flags) {
  if (!Folder) return false;
  std::unique_ptr<IEnumIDList> items;
  if (Folder->EnumObjects(nullptr, Flags, items) != S_OK || !items) return false;
  TItemIDList first;
  return items->Next(first) == S_OK;
}

std::string NameRecordToString(TItemIDSpan List, const STRRET& Name) {
  std::string text;
  switch (Name.uType) {
    case STRRET_WSTR: text = Name.pOleStr; break;
    case STRRET_OFFSET: {
      // The first item's bytes from the offset to its end; nothing for an offset beyond it.
      const std::size_t count = List.FirstItemCount();
      // With a first item of 20 bytes and offset 6, this takes the 14 bytes from 6 on; an offset
      // of 20 or more gives an empty text.
      if (Name.uOffset < count) text.assign(reinterpret_cast<const char*>(List.Data()) + Name.uOffset, count - Name.uOffset);
      break;
    }
    // The fixed buffer is cut at its first NUL.
    case STRRET_CSTR: text = Name.cStr.substr(0, Name.cStr.find('\0')); break;
    default: break;
  }
  // The rule strips every "?", not just the leading one: "?5ab?c" becomes "5abc".
  if (text.size() >= 2 && text[0] == '?' && std::isdigit(static_cast<unsigned char>(text[1])))
    text.erase(std::remove(text.begin(), text.end(), '?'), text.end());
  return text;
}

std::string ItemDisplayName(IShellFolder* Folder, TItemIDSpan List, DWORD Flags) {
  // A fixed text instead of an exception, so callers always get a string.
  if (!Folder) return "parentfolder = nil";
  STRRET name;
  (void)Folder->GetDisplayNameOf(List, Flags, name);
  std::string text = NameRecordToString(List, name);
  // A parsing name that starts with "::{" is replaced by asking again for the normal form.
  if (text.compare(0, 3, "::{") == 0) {
    STRRET normal;
    (void)Folder->GetDisplayNameOf(List, SHGDN_NORMAL, normal);
    text = NameRecordToString(List, normal);
  }
  return text;
}

// Each SHCONTF flag is a separate bit, so adding them works like OR'ing them.
DWORD ObjectTypesToEnumFlags(TShellObjectTypes Types) {
  DWORD flags = 0;
  if (Types.Contains(TShellObjectType::otFolders)) flags += SHCONTF_FOLDERS;
  if (Types.Contains(TShellObjectType::otNonFolders)) flags += SHCONTF_NONFOLDERS;
  if (Types.Contains(TShellObjectType::otHidden)) flags += SHCONTF_INCLUDEHIDDEN;
  return flags;
}

std::shared_ptr<IShellFolder> BindFolderInterface(IShellFolder* Folder, TItemIDSpan List, HWND) {
  // An item is bound only in the folder it belongs to: the same bytes would name another object
  // in the desktop, so the desktop is asked only when no folder is given.
  std::shared_ptr<IShellFolder> bound;
  IShellFolder* in = Folder;
  std::shared_ptr<IShellFolder> desktop;
  if (!in) {
    desktop = DesktopFolderInterface();
    in = desktop.get();
  }
  // A failed bind resets bound so the caller gets nil.
  if (FAILED(in->BindToObject(List, bound))) bound.reset();
  return bound;
}

// Binding the empty list, which is the desktop itself, yields nothing, so the desktop's own folder
// object is used in its place.
std::unique_ptr<TvlShellFolder> CreateRootItem(TItemIDSpan List) {
  std::shared_ptr<IShellFolder> desktop = DesktopFolderInterface();
  std::shared_ptr<IShellFolder> folder = BindFolderInterface(desktop.get(), List, nullptr);
  if (!folder) folder = desktop;
  return std::make_unique<TvlShellFolder>(SharedDesktopFolder(), List, std::move(folder));
}

// A TRootFolder name takes precedence over a path; an empty text tries neither and keeps
// E_INVALIDARG. Any answer other than S_OK fails, and Root is replaced only after success.
void ResolveRoot(std::unique_ptr<TvlShellFolder>& Root, const TRoot& OldRoot, TRoot& NewRoot) {
  TItemIDList list;
  HRESULT result = E_INVALIDARG;
  const int index = RootFolderIndex(NewRoot);
  if (index >= 0)
    result = SHGetSpecialFolderLocation(nullptr, kRootFolders[static_cast<std::size_t>(index)].Csidl, list);
  else if (!NewRoot.empty())
    result = DesktopFolderInterface()->ParseDisplayName(nullptr, NewRoot, list);
  if (result != S_OK) {
    // The message is built before NewRoot is reset, so it names the rejected text.
    const std::string message = Format("Error setting path: \"%s\"", NewRoot);
    NewRoot = OldRoot;
    throw Exception(message);
  }
  Root = CreateRootItem(list);
}

void ShowItemContextMenu(TWinControl* Owner, TvlShellFolder* Item, int X, int Y) {
  if (!Owner || !Item) return;
  // The menu runs a loop of its own and then the chosen command: the owner view stays whole
  // until both end, also when the program calls this outside any dispatch of the view.
  TDispatchGuard guard(Owner);
  const HWND window = Owner->Handle();
  std::shared_ptr<IContextMenu> menu;
  // An item without a menu returns before any popup is made.
  if (FAILED(Item->ParentShellFolder()->GetUIObjectOf(window, Item->RelativeID(), menu)) || !menu) return;
  const TPoint at = Owner->ClientToScreen(TPoint{X, Y});
  // The command's questions and failures show in the skinned box of a skinned owner.
  auto* skinned = dynamic_cast<TvlSkinClient*>(Owner);
  std::optional<TvlSkinnedShellMessages> messages;
  if (skinned) messages.emplace(Owner, skinned->SkinData());

  // Destroys the popup and clears the tracked menu even when an exception leaves this function.
  struct TPopupGuard {
    HMENU Handle = CreatePopupMenu();
    ~TPopupGuard() {
      DestroyMenu(Handle);
      TrackedMenu().reset();
    }
  } popup;
  // Command ids run from 1 to 0x7FFF, so a return of 0 from TrackPopupMenu means cancel, and
  // command minus 1 is the menu's offset (command 7 is offset 6).
  menu->QueryContextMenu(popup.Handle, 0, 1, 0x7FFF, CMF_EXPLORE | CMF_CANRENAME);
  TrackedMenu() = menu;
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(popup.Handle, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.X, at.Y, 0, window, nullptr));
  // Cleared right after tracking, so the menu is reachable only while the popup is open.
  TrackedMenu().reset();
  if (command == 0) return;

  std::string verb;
  (void)menu->GetCommandString(command - 1, GCS_VERBA, verb);
  auto* sink = dynamic_cast<IShellCommandSink*>(Owner);
  bool handled = false;
  if (sink) sink->ExecuteCommand(verb, handled);
  // A handler may free the owner: it stays whole until this returns, and hears the completion.
  HRESULT result = S_OK;
  if (!handled) {
    CMINVOKECOMMANDINFO info;
    info.hwnd = window;
    info.idCmdOffset = command - 1;
    info.nShow = 1;
    result = menu->InvokeCommand(info);
  }
  // Success is reported when the sink handled the command or the shell answered exactly S_OK.
  if (sink) sink->CommandCompleted(verb, handled || result == S_OK);
}

// No owner window and no menu shown; the verb is passed by name and the shell may complete it
// asynchronously.
HRESULT InvokeItemVerb(TvlShellFolder* Item, const std::string& Verb) {
  if (!Item) return E_INVALIDARG;
  std::shared_ptr<IContextMenu> menu;
  const HRESULT found = Item->ParentShellFolder()->GetUIObjectOf(nullptr, Item->RelativeID(), menu);
  // A successful lookup that still yields no menu answers E_NOTIMPL.
  if (FAILED(found) || !menu) return FAILED(found) ? found : E_NOTIMPL;
  CMINVOKECOMMANDINFO info;
  info.fMask = CMIC_MASK_ASYNCOK;
  info.lpVerb = Verb;
  info.nShow = 1;
  return menu->InvokeCommand(info);
}

void RaiseFolderDetailsError(const TvlShellFolder* Item, DWORD ErrorCode) {
  // A nil item puts an empty name into the message.
  throw EInvalidPath(Format("Unable to retrieve folder details for \"%s\". Error code $%x",
                            Item ? Item->DisplayName() : std::string(), ErrorCode));
}

// ---- Process-wide objects ------------------------------------------------------------------------

TvlShellFolder* TvlShellFolder::SharedDesktop() {
  // A function-local static, so the desktop is built on the first call and kept until the program
  // ends.
  static const std::unique_ptr<TvlShellFolder> desktop(new TvlShellFolder(TDesktopTag{}));
  return desktop.get();
}

TvlShellFolder* SharedDesktopFolder() { return TvlShellFolder::SharedDesktop(); }

TCriticalSection& ShellControlsLock() {
  static TCriticalSection lock;
  return lock;
}

IContextMenu* TrackedContextMenu() { return TrackedMenu().get(); }

// ---- Items -----------------------------------------------------------------------------------------

TvlShellFolder::TvlShellFolder(TDesktopTag)
    : FPIDL(DesktopItemList()), FFullPIDL(DesktopItemList()), FIShellFolder(DesktopFolderInterface()),
      FDetails(std::make_unique<TStringList>()) {
  // A nil desktop list makes the object unusable, so construction fails instead.
  if (!FPIDL || !FFullPIDL) throw std::bad_alloc();
}

TvlShellFolder::TvlShellFolder(TvlShellFolder* AParent, TItemIDSpan ID, std::shared_ptr<IShellFolder> SF)
    : FIShellFolder(std::move(SF)), FDetails(std::make_unique<TStringList>()) {
  FPIDL = ItemListCopy(ID);
  // The absolute list is the parent's absolute list plus ID; without a parent, ID is joined to the
  // desktop's list.
  FFullPIDL = AParent ? ItemListJoin(AParent->AbsoluteID(), ID) : ItemListJoin(DesktopItemList(), ID);
  if (!FPIDL || !FFullPIDL) throw std::bad_alloc();
  // A weak reference: Parent() reads nullptr once the parent object is gone.
  FParent = AParent ? AParent : SharedDesktopFolder();
  // Counts the ancestors of AParent: for an AParent whose parent is the desktop, the loop visits
  // only the desktop, so FLevel is 1.
  for (TvlShellFolder* ancestor = AParent ? AParent->Parent() : nullptr; ancestor; ancestor = ancestor->Parent())
    ++FLevel;
}

TvlShellFolder::~TvlShellFolder() = default;

std::shared_ptr<IShellFolder> TvlShellFolder::ParentShellFolder() const {
  // Falls back to the desktop when the parent is gone or has no folder object.
  if (TvlShellFolder* parent = Parent(); parent && parent->ShellFolder()) return parent->ShellFolder();
  return DesktopFolderInterface();
}

std::string TvlShellFolder::DisplayName() const {
  return ItemDisplayName(ParentShellFolder().get(), RelativeID(), SHGDN_INFOLDER);
}

// The desktop with the absolute list, in parsing form.
std::string TvlShellFolder::PathName() const {
  return ItemDisplayName(DesktopFolderInterface().get(), AbsoluteID(), SHGDN_FORPARSING);
}

std::string TvlShellFolder::FullObjectName() const {
  std::string path;
  return SHGetPathFromIDList(AbsoluteID(), path) ? path : std::string();
}

TvlShellFolderCapabilities TvlShellFolder::Capabilities() const {
  return ItemCapabilities(ParentShellFolder().get(), RelativeID());
}

TvlShellFolderProperties TvlShellFolder::Properties() const {
  return ItemProperties(ParentShellFolder().get(), RelativeID());
}

bool TvlShellFolder::SubFolders() const { return ItemHasSubFolders(ParentShellFolder().get(), RelativeID()); }

bool TvlShellFolder::IsFolder() const {
  // The extension is upper-cased first, so ".zip" in any letter case is excluded.
  return ItemIsFolder(ParentShellFolder().get(), RelativeID()) && UpperCase(ExtractFileExt(FullObjectName())) != ".ZIP";
}

int TvlShellFolder::ImageIndex(bool LargeIcon) const { return ShellImageIndex(AbsoluteID(), LargeIcon, false); }

// SEE_MASK_INVOKEIDLIST runs the item's default command through its absolute list; the return
// value is ShellExecuteEx's own.
int TvlShellFolder::ExecuteDefault() {
  SHELLEXECUTEINFO info;
  info.fMask = SEE_MASK_INVOKEIDLIST;
  info.lpIDList = AbsoluteID();
  info.nShow = 5;  // SW_SHOW
  return ShellExecuteEx(&info);
}

HRESULT TvlShellFolder::Rename(const std::string& NewName) {
  // Checked before the folder is asked, so an item without the rename capability is never touched.
  if (!Capabilities().Contains(TvlShellFolderCapability::fcCanRename)) return HRESULT_FROM_WIN32(EPERM);
  TItemIDList renamed;
  const HRESULT result = ParentShellFolder()->SetNameOf(nullptr, RelativeID(), NewName, SHGDN_NORMAL, &renamed);
  if (FAILED(result)) return result;
  // Success without a new list leaves the item unchanged and answers E_OUTOFMEMORY.
  if (!renamed) return E_OUTOFMEMORY;
  // Both new lists are built before either field is replaced, so a failed join leaves the item
  // whole.
  TItemIDList full = Parent() ? ItemListJoin(Parent()->AbsoluteID(), renamed) : ItemListCopy(renamed);
  if (!full) throw std::bad_alloc();
  FPIDL = std::move(renamed);
  FFullPIDL = std::move(full);
  return S_OK;
}

void TvlShellFolder::LoadColumnDetails(TvlShellFolder* RootFolder, HWND ViewHandle, int ColumnCount) {
  // Details already held for at least ColumnCount columns are kept as they are.
  if (ColumnCount <= FDetails->Count()) return;
  FDetails->Clear();
  FViewHandle = ViewHandle;
  // A missing or non-file-system root leaves the details empty, so DetailText will raise.
  if (!RootFolder || !RootFolder->Properties().Contains(TvlShellFolderProperty::fpFileSystem)) return;
  WIN32_FIND_DATA data;
  // May raise after the clear, which leaves the details empty.
  ReadFindData(data);
  // Columns are numbered from 1, so DetailText(Index) reads entry Index - 1.
  for (int column = 1; column <= ColumnCount; ++column) FDetails->Add(FindDataColumnText(data, column));
}

std::string TvlShellFolder::DetailText(int Index) const {
  if (FDetails->Count() == 0) throw Exception(Format("%s: Missing call to LoadColumnDetails", DisplayName()));
  return FDetails->Strings(Index - 1);
}

void TvlShellFolder::ReadFindData(WIN32_FIND_DATA& FindData) const {
  FindData = WIN32_FIND_DATA{};
  const std::string path = PathName();
  // Only a path beginning with "/" is looked up; any other path reports ENOENT, and a failed
  // lookup reports the system's last error.
  if (path.empty() || path[0] != '/' || !GetFileFindData(path, FindData)) {
    const DWORD error = path.empty() || path[0] != '/' ? static_cast<DWORD>(ENOENT) : GetLastError();
    RaiseFolderDetailsError(this, error);
  }
}

// ---- Find-data columns -----------------------------------------------------------------------------

std::int64_t FindDataSize(const WIN32_FIND_DATA& FindData) {
  if (FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  // The two 32-bit halves are joined: a high part of 1 and a low part of 16 give 4294967312.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(FindData.nFileSizeHigh) << 32) | FindData.nFileSizeLow);
}

double FindDataDate(const WIN32_FIND_DATA& FindData) {
  if (FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  FILETIME local;
  WORD date = 0, time = 0;
  // Either failed conversion gives -1, the same as a folder.
  if (!FileTimeToLocalFileTime(FindData.ftLastWriteTime, local) || !FileTimeToDosDateTime(local, date, time)) return -1;
  // The packed date goes in the high 16 bits and the time in the low 16 bits.
  return FileDateToDateTime((static_cast<int>(date) << 16) | time);
}

std::string FindDataColumnText(const WIN32_FIND_DATA& FindData, int Column) {
  switch (Column) {
    // A folder's size of -1 prints as "-1".
    case 1: return IntToStr(FindDataSize(FindData));
    case 2: return ExtractFileExt(FindData.cFileName);
    case 3: {
      const double date = FindDataDate(FindData);
      // The -1 for a folder or an unconvertible time shows as an empty text.
      return date == -1 ? std::string() : DateTimeToStr(date);
    }
    case 4: return IntToStr(FindData.dwFileAttributes);
    default: return {};
  }
}
