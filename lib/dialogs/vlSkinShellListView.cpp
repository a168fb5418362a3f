// The shell list view (TvlCustomShellListView).
#include "lib/dialogs/vlSkinShellListView.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "lib/dialogs/vlShellActions.h"
#include "lib/dialogs/vlShellGuards.h"
#include "lib/dialogs/vlSkinShellComboBox.h"
#include "lib/dialogs/vlSkinShellTreeView.h"
#include "platform/controls/Application.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/controls/Edit.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/Forms.h"
#include "platform/shell/Masks.h"
#include "platform/controls/Menus.h"
#include "platform/shell/ShellIcons.h"
#include "platform/core/SysUtils.h"

namespace {

// BeginUpdate/EndUpdate of the items, ended on every path.
class TItemsUpdate {
 public:
  // Holds the list items in update mode for one scope and ends it on every path, exceptions
  // included.
  explicit TItemsUpdate(TListItems* Items) : items_(Items) { items_->BeginUpdate(); }
  ~TItemsUpdate() { items_->EndUpdate(); }
  TItemsUpdate(const TItemsUpdate&) = delete;
  TItemsUpdate& operator=(const TItemsUpdate&) = delete;

 private:
  TListItems* items_;
};

// The shell's own order of two items of one folder: the low 16 bits of its comparison.
int ShellOrder(const TvlShellFolder& A, const TvlShellFolder& B) {
  // Both items must belong to one folder: A's parent interface orders B too; without a parent the
  // two count as equal.
  std::shared_ptr<IShellFolder> parent = A.ParentShellFolder();
  if (!parent) return 0;
  // The low 16 bits read as signed, so 0xFFFF means A comes first.
  return static_cast<std::int16_t>(HRESULT_CODE(parent->CompareIDs(0, A.RelativeID(), B.RelativeID())));
}

// A file's size as people read it: whole kilobytes (rounded up, as the desktop's file managers
// do) below a megabyte, then megabytes and gigabytes with one decimal.
std::string SizeText(std::int64_t Bytes) {
  // A negative size, such as the -1 for detail text that cannot be read, gives an empty cell.
  if (Bytes < 0) return {};
  constexpr std::int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  // Rounded up to whole kilobytes: 0 bytes is "0 KB", 1 byte "1 KB", 1536 bytes "2 KB"; 1572864
  // bytes falls through to "1.5 MB".
  if (Bytes < kMB) return IntToStr((Bytes + kKB - 1) / kKB) + " KB";
  char text[32];
  if (Bytes < kGB)
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(Bytes) / kMB);
  else
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(Bytes) / kGB);
  return text;
}

// The default columns: text key, alignment, width in widths of "X".
struct TDefaultColumn {
  const char* Key;
  TAlignment Alignment;
  int Chars;
};
// AddDefaultColumns takes the first one to four of these in this order, so the name column is
// always present.
constexpr TDefaultColumn kDefaultColumns[] = {
    {"FLV_NAME", TAlignment::taLeftJustify, 25},
    {"FLV_SIZE", TAlignment::taRightJustify, 10},
    {"FLV_TYPE", TAlignment::taLeftJustify, 10},
    {"FLV_MODIFIED", TAlignment::taLeftJustify, 14},
};

// What a column sort compares of one row, read once before the rows move.
struct TSortKey {
  // Only the fields the sorted column needs are filled; the others keep their defaults.
  const TvlShellFolder* Item = nullptr;
  bool Folder = false;
  std::string Name;
  std::int64_t Size = 0;
  std::string Type;
  std::uint64_t Written = 0;
};

}  // namespace

TvlCustomShellListView::TvlCustomShellListView(TComponent* AOwner) : TvlSkinCustomListView(AOwner) {
  // The view keeps no items of its own: it sets only a count, and OwnerDataFetch fills each row
  // from FFolders on demand.
  SetOwnerData(true);
  FSmallImages = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfo(DesktopItemList(), 0, nullptr, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  // Without SHGFI_SMALLICON the call returns the system list of large icons, used for the icon
  // style.
  FLargeImages = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(DesktopItemList(), 0, nullptr, SHGFI_SYSICONINDEX));
  // Sets the root and loads it; Populate skips the enumeration while the view is loading without a
  // window.
  SetRoot("rfDesktop");
}

TvlCustomShellListView::~TvlCustomShellListView() {
  // No change may reach a view that is going.
  delete FNotifier;
  FNotifier = nullptr;
  // The links must not call back into a half-destroyed view.
  if (FTreeView) FTreeView->SetListViewLink(nullptr);
  if (FComboBox) FComboBox->SetListViewLink(nullptr);
  FRootFolder.reset();
  FFolders.clear();
}

// ---- Rows ------------------------------------------------------------------------------------------

TvlShellFolder* TvlCustomShellListView::FolderAt(int Index) const {
  // Null outside the rows, so stale indexes from the control give no row.
  if (Index < 0 || Index >= FolderCount()) return nullptr;
  return FFolders[static_cast<std::size_t>(Index)].get();
}

void TvlCustomShellListView::FreeFolders() {
  // The count drops to zero before the rows are freed, so the control asks for no row that is
  // gone; the control is left alone while the view is being destroyed.
  if (!ComponentState().Contains(TComponentStateFlag::csDestroying)) Items()->SetCount(0);
  FFolders.clear();
}

bool TvlCustomShellListView::MatchesFileMask(const std::string& Name, const std::string& Mask) {
  std::size_t start = 0;
  // Patterns are separated by ";" or "|": "*.txt;*.log" tries "*.txt", then "*.log".
  while (start <= Mask.size()) {
    std::size_t end = Mask.find_first_of(";|", start);
    if (end == std::string::npos) end = Mask.size();
    const std::string pattern = Mask.substr(start, end - start);
    // "*.*" is every file, with an extension or without, as the file dialogs read it.
    if (pattern == "*" || pattern == "*.*") return true;
    // A pattern without a dot is skipped; an empty Mask therefore matches nothing, and only
    // folders are listed.
    if (pattern.find('.') != std::string::npos) {
      try {
        if (MatchesMask(Name, pattern)) return true;
      } catch (const EMaskException&) {
        // A pattern that cannot be read matches nothing; the others still count.
      }
    }
    start = end + 1;
  }
  return false;
}

void TvlCustomShellListView::Populate() {
  // No rows while loading without a window or without a root; Loaded and CreateWnd populate later.
  if ((Loading() && !HandleAllocated()) || !FRootFolder) return;
  TItemsUpdate update(Items());
  // The old rows are freed before the enumeration, so a folder that cannot be read leaves the view
  // empty.
  FreeFolders();
  TvlBusyCursor busy;
  std::unique_ptr<IEnumIDList> items;
  try {
    if (!FRootFolder->ShellFolder() ||
        FRootFolder->ShellFolder()->EnumObjects(Application()->Handle(), ObjectTypesToEnumFlags(FObjectTypes), items) !=
            S_OK ||
        !items)
      return;
  } catch (const std::exception&) {
    return;  // a folder that cannot be read shows no rows
  }
  std::vector<std::unique_ptr<TvlShellFolder>> rows;
  for (TItemIDList item; items->Next(item) == S_OK;) {
    std::shared_ptr<IShellFolder> sf = BindFolderInterface(FRootFolder->ShellFolder().get(), item, nullptr);
    auto folder = std::make_unique<TvlShellFolder>(FRootFolder.get(), item, sf);
    // Folders are always listed, files only when the name matches FMask; OnAddFolder can overrule
    // both ways.
    bool include = folder->IsFolder() || MatchesFileMask(ExtractFileName(folder->FullObjectName()), FMask);
    if (OnAddFolder) OnAddFolder(this, folder.get(), include);
    if (include) rows.push_back(std::move(folder));
  }
  if (FSorted)
    std::stable_sort(rows.begin(), rows.end(), [](const auto& A, const auto& B) {
      if (A->IsFolder() != B->IsFolder()) return A->IsFolder();
      return ShellOrder(*A, *B) < 0;
    });
  FFolders = std::move(rows);
  FitListColumns();
  // The count is set last, when FFolders holds every row the control may ask for.
  Items()->SetCount(FolderCount());
}

void TvlCustomShellListView::FitListColumns() {
  // In list style every column of names is as wide as the widest name (within bounds), so names
  // are not cut while there is room.
  constexpr int kLeast = 120, kMost = 360, kMargins = 14;
  TBitmap measure;
  measure.Canvas()->Font()->Assign(Font());
  int widest = 0;
  for (const auto& folder : FFolders) widest = std::max(widest, measure.Canvas()->TextWidth(folder->DisplayName()));
  const int icon = SmallImages() ? SmallImages()->Width() + 2 : 0;
  const int width = std::clamp(widest + icon + kMargins, kLeast, kMost);
  // The width is applied only in list style; SetViewStyle calls this again when the style turns to
  // list.
  if (ViewStyle() == TViewStyle::vsList) Perform(LVM_SETCOLUMNWIDTH, 0, width);
}

// ---- Column sort ---------------------------------------------------------------------------------

void TvlCustomShellListView::ColumnClick(TListColumn* Column) {
  TvlSkinCustomListView::ColumnClick(Column);
  const int index = Column ? Column->Index() : 0;
  // With fewer than four columns only the name column sorts.
  if (Columns()->Count() < 4 && index != 0) return;
  FOldSortColumn = FSortColumn;
  FSortColumn = index;
  // Clicking the sorted column again reverses the direction; any other column starts ascending.
  FSortDirection = (FSortColumn == FOldSortColumn && FSortColumn != -1) ? !FSortDirection : false;
  SortByColumn();
}

void TvlCustomShellListView::SortByColumn() {
  // Every key is read before a row moves: a file that changes or goes meanwhile cannot make the
  // comparison inconsistent, and a file whose details cannot be read stops the sort before it
  // starts (EInvalidPath), leaving the rows as they were.
  const int column = FSortColumn;
  std::vector<TSortKey> keys(FFolders.size());
  for (std::size_t i = 0; i < FFolders.size(); ++i) {
    const TvlShellFolder& f = *FFolders[i];
    TSortKey& k = keys[i];
    k.Item = &f;
    k.Folder = f.IsFolder();
    if (column == 0) k.Name = f.DisplayName();
    if (column == 1 || column == 3) {
      WIN32_FIND_DATA data;
      // May raise for a file whose details cannot be read, before any row has moved.
      f.ReadFindData(data);
      k.Size = FindDataSize(data);
      // The two halves of the write time form one 64-bit count, so later times compare greater.
      k.Written = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                  data.ftLastWriteTime.dwLowDateTime;
    }
    // Folders have no type key and compare by the shell's order only against each other in the
    // default case.
    if (column == 2 && !k.Folder) k.Type = ExtractFileExt(f.FullObjectName());
  }
  std::vector<std::size_t> order(FFolders.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const bool descending = FSortDirection;
  auto compare = [&](std::size_t a, std::size_t b) {
    const TSortKey& A = keys[a];
    const TSortKey& B = keys[b];
    int r = 0;
    // Folders come before files ascending; since the direction flips the whole result, descending
    // puts them after the files.
    if (A.Folder != B.Folder) {
      r = A.Folder ? -1 : 1;
    } else {
      switch (column) {
        case 0: r = AnsiCompareText(A.Name, B.Name); break;
        // Two folders have no size: they keep the shell's order.
        case 1: r = A.Folder ? ShellOrder(*A.Item, *B.Item) : (A.Size == B.Size ? 0 : (A.Size > B.Size ? 1 : -1)); break;
        case 2: r = AnsiCompareText(A.Type, B.Type); break;
        case 3: r = A.Written == B.Written ? 0 : (A.Written > B.Written ? 1 : -1); break;
        default: r = ShellOrder(*A.Item, *B.Item); break;
      }
    }
    // A strict comparison either way, as stable_sort needs; equal keys keep their current order.
    return descending ? r > 0 : r < 0;
  };
  std::stable_sort(order.begin(), order.end(), compare);
  std::vector<std::unique_ptr<TvlShellFolder>> sorted;
  sorted.reserve(order.size());
  // Rows move into their new order; the old slots are left empty and replaced at once.
  for (std::size_t i : order) sorted.push_back(std::move(FFolders[i]));
  TItemsUpdate update(Items());
  FFolders = std::move(sorted);
  // The count is unchanged, so a repaint shows the new order.
  Invalidate();
}

// ---- Owner data ----------------------------------------------------------------------------------

bool TvlCustomShellListView::OwnerDataFetch(TListItem* Item, TItemRequest Request) {
  TvlShellFolder* f = FolderAt(Item->Index());
  // A row that is not in FFolders is answered as handled with nothing filled.
  if (!f) return true;
  if (Request.Contains(TItemRequestKind::irText)) Item->SetCaption(f->DisplayName());
  if (Request.Contains(TItemRequestKind::irImage)) Item->SetImageIndex(f->ImageIndex(ViewStyle() == TViewStyle::vsIcon));
  if (ViewStyle() == TViewStyle::vsReport && Columns()->Count() > 1) {
    try {
      // Detail columns are read only in report style with more than the name column, per row when
      // the control asks.
      f->LoadColumnDetails(FRootFolder.get(), HandleAllocated() ? Handle() : nullptr, Columns()->Count());
      for (int i = 1; i < Columns()->Count(); ++i) {
        std::string text = f->DetailText(i);
        // A folder has no size of its own: its cell stays empty.
        if (i == 1) text = f->IsFolder() ? std::string() : SizeText(StrToInt64Def(text, -1));
        Item->SubItems()->Add(text);
      }
    } catch (const Exception&) {
      // An item that went meanwhile shows its name without details until the next refresh.
    }
  }
  return true;
}

int TvlCustomShellListView::OwnerDataFind(TItemFind Find, const std::string& FindString, TPoint, void*, int StartIndex,
                                          TSearchDirection, bool Wrap) {
  // Only text searches are answered, partial and exact alike, both as a case-insensitive prefix
  // match.
  if ((Find != TItemFind::ifPartialString && Find != TItemFind::ifExactString) || StartIndex == -1) return -1;
  const std::string prefix = AnsiUpperCase(FindString);
  const int count = FolderCount();
  if (count == 0) return -1;
  int i = StartIndex;
  // Each row is visited at most once: with 5 rows, start 3 and Wrap the order is 3, 4, 0, 1, 2;
  // without Wrap it stops after 4.
  for (int visited = 0; visited < count; ++visited, ++i) {
    if (i >= count) {
      if (!Wrap) return -1;
      i = 0;
    }
    if (AnsiUpperCase(FFolders[static_cast<std::size_t>(i)]->DisplayName()).starts_with(prefix)) return i;
  }
  return -1;
}

// ---- Columns -------------------------------------------------------------------------------------

void TvlCustomShellListView::AddColumn(const char* Key, TAlignment Alignment, int Chars) {
  TListColumn* column = Columns()->Add();
  // The caption is looked up by key in the skin's interface text table.
  column->SetCaption(vlInterfaceText(FSD, Key));
  column->SetAlignment(Alignment);
  // Measured on a bitmap of its own: the view's canvas draws only while it paints.
  TBitmap measure;
  measure.SetWidth(1);
  measure.SetHeight(1);
  measure.Canvas()->SetFont(Font());
  // Width in characters times the width of "X": 25 characters of a 7-pixel "X" are 175 pixels.
  column->SetWidth(Chars * measure.Canvas()->TextWidth("X"));
}

void TvlCustomShellListView::AddDefaultColumns(int Count) {
  // Count is clamped to 1 to 4, matching the four entries of kDefaultColumns.
  for (int i = 0; i < std::clamp(Count, 1, 4); ++i)
    AddColumn(kDefaultColumns[i].Key, kDefaultColumns[i].Alignment, kDefaultColumns[i].Chars);
}

void TvlCustomShellListView::BuildColumns() {
  // Without a root interface the columns stay as they are.
  if (!FRootFolder || !FRootFolder->ShellFolder()) return;
  Columns()->Clear();
  FRootFolder->SetViewHandle(HandleAllocated() ? Handle() : nullptr);
  // The namespace has no column handlers of its own: a file-system folder shows the find-data
  // columns, any other folder its names alone.
  AddDefaultColumns(FRootFolder->Properties().Contains(TvlShellFolderProperty::fpFileSystem) ? 4 : 1);
}

void TvlCustomShellListView::SetViewStyle(TViewStyle Value) {
  TvlSkinCustomListView::SetViewStyle(Value);
  // Report style needs the columns of the current folder; list style needs the name column fitted.
  if (Value == TViewStyle::vsReport) BuildColumns();
  if (Value == TViewStyle::vsList) FitListColumns();
}

// ---- Opening folders -----------------------------------------------------------------------------

std::string TvlCustomShellListView::Path() const { return FRootFolder ? FRootFolder->PathName() : std::string(); }

void TvlCustomShellListView::OpenID(TItemIDSpan ID) {
  if (FUpdating) return;
  // Nothing happens while the view moves the others or when ID is the current folder.
  if (FRootFolder && ItemListsEqual(FRootFolder->AbsoluteID(), ID)) return;
  // The new root is made before the old one is freed, since ID may point into the old root's data.
  std::unique_ptr<TvlShellFolder> next = CreateRootItem(ID);
  FRootFolder = std::move(next);
  // A plain open moves the linked views to the folder rather than handing them a new root.
  FSettingRoot = false;
  ReloadFolder();
  // Fires after the rows and columns of the new folder are loaded.
  if (OnPathChanged) OnPathChanged(this);
}

void TvlCustomShellListView::FollowID(TItemIDSpan ID) {
  if (FUpdating) return;
  if (!FRootFolder || !ItemListsEqual(FRootFolder->AbsoluteID(), ID)) OpenID(ID);
}

void TvlCustomShellListView::Back() {
  if (!FRootFolder) return;
  // The parent is the current ID without its last element.
  TItemIDList parent = ItemListCopy(FRootFolder->AbsoluteID());
  ItemListDropLast(parent);
  OpenID(parent);
}

void TvlCustomShellListView::SetPath(const std::string& Value) {
  try {
    TItemIDList list;
    OleCheck(DesktopFolderInterface()->ParseDisplayName(nullptr, Value, list));
    // A parse failure turns into EInvalidPath with the text; the view stays where it was.
    OpenID(list);
  } catch (const EOleSysError&) {
    throw EInvalidPath(Format("Error setting path: \"%s\"", Value));
  }
}

void TvlCustomShellListView::DblClick() {
  TvlShellFolder* selected = SelectedFolder();
  if (FAutoNavigate && selected && selected->IsFolder()) {
    // The ID is copied because OpenID frees the rows and with them the selected folder.
    TItemIDList id = ItemListCopy(selected->AbsoluteID());
    OpenID(id);
  }
  TvlSkinCustomListView::DblClick();
}

void TvlCustomShellListView::KeyDown(WORD& Key, TShiftState Shift) {
  TvlSkinCustomListView::KeyDown(Key, Shift);
  if (!FAutoNavigate) return;
  switch (Key) {
    case VK_BACK:
      // Backspace goes up a level except while a label is being edited.
      if (!IsEditing()) Back();
      break;
    case VK_RETURN:
      if (TvlShellFolder* selected = SelectedFolder()) {
        if (Shift.Contains(TShiftStateFlag::ssAlt)) {
          TvlSkinnedShellMessages skinned(this, SkinData());
          (void)InvokeItemVerb(selected, "properties");
          Key = 0;
        } else if (selected->IsFolder()) {
          TItemIDList id = ItemListCopy(selected->AbsoluteID());
          OpenID(id);
        }
      }
      break;
    case VK_F5: Refresh(); break;
    default: break;
  }
}

// ---- Root and reloading --------------------------------------------------------------------------

void TvlCustomShellListView::LoadRoot() { ResolveRoot(FRootFolder, FOldRoot, FRoot); }

void TvlCustomShellListView::SetRoot(const TRoot& Value) {
  if (SameText(Value, FRoot)) return;
  FOldRoot = FRoot;
  FRoot = Value;
  LoadRoot();
  // The flag makes SyncLinkedViews hand the new root to the tree instead of selecting a folder.
  FSettingRoot = true;
  ReloadFolder();
}

void TvlCustomShellListView::ReloadFolder() {
  // A reload triggered by a linked view while this one is updating is dropped, which breaks the
  // loop between the views.
  if (FUpdating) return;
  TvlFlagScope updating(FUpdating);
  const bool autoRefresh = FAutoRefresh;
  // The watcher is removed during the reload and made again for the new folder when the setting is
  // restored.
  SetAutoRefresh(false);
  SyncLinkedViews();
  Populate();
  if (ViewStyle() == TViewStyle::vsReport) BuildColumns();
  SetAutoRefresh(autoRefresh);
}

void TvlCustomShellListView::SyncLinkedViews() {
  // The flag is read and cleared at once, so only the reload that follows SetRoot hands the root
  // over.
  const bool settingRoot = FSettingRoot;
  FSettingRoot = false;
  if (settingRoot) {
    if (FTreeView) FTreeView->SetRoot(FRoot);
  } else if (FRootFolder) {
    TItemIDList id = ItemListCopy(FRootFolder->AbsoluteID());
    if (FTreeView) FTreeView->SelectAbsoluteID(id);
    // The ID is a copy because the linked views may reload and free data this view refers to.
    if (FComboBox) FComboBox->FollowID(id);
  }
}

void TvlCustomShellListView::SetObjectTypes(TShellObjectTypes Value) {
  FObjectTypes = Value;
  // While loading, only the value is stored.
  if (!Loading()) ReloadFolder();
}

void TvlCustomShellListView::SetMask(const std::string& Value) {
  // An unchanged mask causes no reload.
  if (Value == FMask) return;
  FMask = Value;
  ReloadFolder();
}

void TvlCustomShellListView::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  // Only the rows are read again; the linked views are not moved.
  Populate();
}

void TvlCustomShellListView::Refresh() {
  const TListItem* selected = Selected();
  const int index = selected ? selected->Index() : -1;
  ClearSelection();
  if (!FRootFolder) return;
  TItemIDList id = ItemListCopy(FRootFolder->AbsoluteID());
  // Dropping the root makes OpenID's same-folder check fail, so the folder is read again;
  // OnPathChanged fires as well.
  FRootFolder.reset();
  OpenID(id);
  // The former selection is restored by position, when that row still exists.
  if (index >= 0 && index < Items()->Count()) SetItemIndex(index);
}

void TvlCustomShellListView::SetAutoRefresh(bool Value) {
  FAutoRefresh = Value;
  // While loading only the value is stored; Loaded applies it.
  if (Loading()) return;
  delete FNotifier;
  FNotifier = nullptr;
  // Any previous watcher is freed first, so at most one watches the current folder.
  if (!Value || !FRootFolder) return;
  const std::string path = FRootFolder->FullObjectName();
  if (path.empty()) return;  // a folder outside the file system cannot be watched
  FNotifier = new TvlShellChangeNotifier(this);
  // Only the folder itself is watched, not its subfolders; any change reloads it through Refresh.
  FNotifier->SetWatchSubTree(false);
  FNotifier->SetRoot(path);
  FNotifier->SetOnChange([this] { Refresh(); });
}

// ---- Links ---------------------------------------------------------------------------------------

void TvlCustomShellListView::SetShellTreeView(TvlCustomShellTreeView* Value) {
  // The reference is replaced only when vlLinkShellPeer reports that the link was made.
  if (vlLinkShellPeer(this, FTreeView, Value, &TvlCustomShellTreeView::SetListViewLink, FRoot)) ReplaceReference(FTreeView, Value);
}

void TvlCustomShellListView::SetShellComboBox(TvlCustomShellComboBox* Value) {
  if (vlLinkShellPeer(this, FComboBox, Value, &TvlCustomShellComboBox::SetListViewLink, FRoot)) ReplaceReference(FComboBox, Value);
}

void TvlCustomShellListView::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomListView::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FTreeView) FTreeView = nullptr;
  if (AComponent == FComboBox) FComboBox = nullptr;
  // A watcher freed elsewhere clears its pointer so SetAutoRefresh does not free it again.
  if (AComponent == FNotifier) FNotifier = nullptr;
}

// ---- Selection -----------------------------------------------------------------------------------

TvlShellFolder* TvlCustomShellListView::SelectedFolder() const {
  const TListItem* item = Selected();
  return item ? FolderAt(item->Index()) : nullptr;
}

std::string TvlCustomShellListView::GetSelectedFile() const {
  TvlShellFolder* f = SelectedFolder();
  // Empty when a folder, or nothing, is selected.
  return f && !f->IsFolder() ? f->FullObjectName() : std::string();
}

void TvlCustomShellListView::GetSelectedFiles(TStrings* AFiles) const {
  AFiles->Clear();
  // Every selected row that is not a folder is added as its full name; folders are skipped.
  for (int i = 0; i < FolderCount(); ++i)
    if (IsItemSelected(i) && !FFolders[static_cast<std::size_t>(i)]->IsFolder())
      AFiles->Add(FFolders[static_cast<std::size_t>(i)]->FullObjectName());
}

// ---- Commands and editing ---------------------------------------------------------------------

void TvlCustomShellListView::StartLabelEdit() {
  // Opens the label editor on the selected row; Edit receives the result.
  if (const TListItem* item = Selected()) Perform(LVM_EDITLABEL, static_cast<WPARAM>(item->Index()), 0);
}

void TvlCustomShellListView::ExecuteCommand(const std::string& Verb, bool& Handled) {
  // "open" runs with the process's current folder left alone: the desktop's opener takes the
  // item's own folder.
  if (SameText(Verb, "rename")) {
    StartLabelEdit();
    Handled = true;
  }
}

void TvlCustomShellListView::CommandCompleted(const std::string& Verb, bool Succeeded) {
  // Only a delete or paste that succeeded reloads the folder.
  if (Succeeded && (SameText(Verb, "delete") || SameText(Verb, "paste"))) Refresh();
}

void TvlCustomShellListView::Edit(int ItemIndex, const std::string* Text) {
  // A null Text or a row outside FFolders changes nothing.
  if (!Text || ItemIndex < 0 || ItemIndex >= FolderCount()) return;
  TDispatchGuard guard(this);  // the refusal box may free the view
  TvlShellFolder* folder = FFolders[static_cast<std::size_t>(ItemIndex)].get();
  // The old name is taken first; RefuseRename uses it to find the row again.
  const std::string before = folder->DisplayName();
  const HRESULT result = folder->Rename(*Text);
  if (FAILED(result)) {
    RefuseRename(before, *Text, result);
    return;
  }
  Perform(LVM_REDRAWITEMS, static_cast<WPARAM>(ItemIndex), ItemIndex);
  // The tree's selected node is refreshed so it shows the new name too.
  if (FTreeView && FTreeView->Selected()) FTreeView->Refresh(FTreeView->Selected());
}

void TvlCustomShellListView::RefuseRename(const std::string& OldName, const std::string& NewName, HRESULT Result) {
  vlShowSkinnedMessage(this, SkinData(), vlRenameRefusalText(OldName, NewName, Result), std::string(),
                       TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  // The message box may take the window away; then there is no label to reopen.
  if (!HandleAllocated()) return;
  // The rows may have been read again meanwhile: the item is found by its name.
  for (int i = 0; i < FolderCount(); ++i) {
    if (FFolders[static_cast<std::size_t>(i)]->DisplayName() != OldName) continue;
    Perform(LVM_EDITLABEL, static_cast<WPARAM>(i), 0);
    if (TEdit* edit = EditControl()) {
      // The label editor opens again with the refused name selected, ready to be corrected.
      edit->SetText(NewName);
      edit->SelectAll();
    }
    return;
  }
}

// ---- Window ---------------------------------------------------------------------------------------

void TvlCustomShellListView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_INITMENUPOPUP:
    case WM_MENUCHAR:
      // Owner-drawn entries and submenus of the shell context menu are served by the menu itself
      // while it is tracked.
      if (IContextMenu* menu = TrackedContextMenu()) menu->HandleMenuMsg(Message.Msg, Message.WParam, Message.LParam);
      Message.Result = 0;
      break;
    case WM_CONTEXTMENU:
      if (FAutoContext && SelectedFolder()) {
        // Screen coordinates are signed 16-bit, so positions on a monitor left of or above the
        // main one stay negative.
        TPoint at{static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam))};
        // (-1, -1) means the menu was asked for from the keyboard; it then opens at the view's
        // top-left corner.
        at = (at.X == -1 && at.Y == -1) ? TPoint{0, 0} : ScreenToClient(at);
        ShowItemContextMenu(this, SelectedFolder(), at.X, at.Y);
        Message.Result = 1;
        // The command chosen may have changed the folder, so it is read again; the default
        // handling is skipped.
        Refresh();
        return;
      }
      break;
    default: break;
  }
  TvlSkinCustomListView::WndProc(Message);
}

void TvlCustomShellListView::CreateWnd() {
  TvlSkinCustomListView::CreateWnd();
  // The image lists belong to the window and are attached again each time it is created.
  if (FSmallImages) Perform(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FSmallImages));
  if (FLargeImages) Perform(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(FLargeImages));
  // A view that has been somewhere keeps its folder; a new one starts at its root.
  if (!FRootFolder) LoadRoot();
  // Reading the folder again refills the rows that DestroyWnd freed.
  ReloadFolder();
}

void TvlCustomShellListView::DestroyWnd() {
  // Rows are tied to the window's item count and are freed with it; CreateWnd reads them again.
  FreeFolders();
  TvlSkinCustomListView::DestroyWnd();
}

void TvlCustomShellListView::Loaded() {
  TvlSkinCustomListView::Loaded();
  // Lists the folder and starts the watcher, both skipped while the view was loading.
  Populate();
  SetAutoRefresh(FAutoRefresh);
}
