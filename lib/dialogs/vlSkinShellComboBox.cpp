// The shell combo box (TvlCustomShellComboBox).
#include "lib/dialogs/vlSkinShellComboBox.h"

#include <algorithm>
#include <cstdint>

#include "lib/dialogs/vlShellGuards.h"
#include "lib/dialogs/vlSkinShellListView.h"
#include "lib/dialogs/vlSkinShellTreeView.h"
#include "platform/shell/ShellIcons.h"
#include "platform/core/SysUtils.h"

namespace {

// BeginUpdate/EndUpdate of the item collection, ended on every path.
class TItemsExUpdate {
 public:
  // While any of these lives, FItemsEx.Updating() is true and ItemIndexChanged returns at once, so
  // index changes made while the items are rebuilt never move the linked views; nested guards are
  // counted.
  explicit TItemsExUpdate(TvlItemsEx& Items) : items_(Items) { items_.BeginUpdate(); }
  ~TItemsExUpdate() { items_.EndUpdate(); }
  TItemsExUpdate(const TItemsExUpdate&) = delete;
  TItemsExUpdate& operator=(const TItemsExUpdate&) = delete;

 private:
  TvlItemsEx& items_;
};

}  // namespace

// ---- TvlItemsEx -------------------------------------------------------------------------------------

TvlItemEx* TvlItemsEx::GetItem(int Index) const {
  // Count() is an int, so the check covers both ends; a negative index raises rather than reaching
  // the vector.
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  return items_[static_cast<std::size_t>(Index)].get();
}

TvlItemEx* TvlItemsEx::Insert(int Index) {
  // Any index is accepted: a negative one inserts at the front, one past Count() or beyond
  // appends.
  Index = std::clamp(Index, 0, Count());
  return items_.insert(items_.begin() + Index, std::make_unique<TvlItemEx>())->get();
}

TvlItemEx* TvlItemsEx::AddItem(const std::string& ACaption, int AImageIndex, int ASelectedIndex, int AIndent,
                               std::unique_ptr<TvlShellFolder> AFolder) {
  // Appends by inserting at Count(); the item takes ownership of AFolder.
  TvlItemEx* item = Insert(Count());
  item->Caption = ACaption;
  item->ImageIndex = AImageIndex;
  item->SelectedImageIndex = ASelectedIndex;
  item->Indent = AIndent;
  item->Data = std::move(AFolder);
  return item;
}

// ---- TvlCustomShellComboBox ---------------------------------------------------------------------------

TvlCustomShellComboBox::TvlCustomShellComboBox(TComponent* AOwner) : TvlSkinCustomComboBox(AOwner) {
  // With SHGFI_SYSICONINDEX the call returns the system image list of small icons, which
  // ShellImageIndex numbers refer to; the list is shared and not destroyed here.
  FImages = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfo(DesktopItemList(), 0, nullptr, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  ImageList_GetIconSize(FImages, &FImageWidth, &FImageHeight);
  // An emptied FRoot makes SetRoot's same-text check fail, so the desktop root is always applied
  // once.
  FRoot.clear();
  SetRoot("rfDesktop");
  // The drop-down list draws with indentation, the edit part without.
  SetOnListBoxDrawItem([this](TCanvas* C, int Index, int, int, const TRect& R, TOwnerDrawState) {
    DrawItem(C, Index, R, true);
  });
  OnComboBoxDrawItem = [this](TCanvas* C, int Index, int, int, const TRect& R, TOwnerDrawState) {
    DrawItem(C, Index, R, false);
  };
}

TvlCustomShellComboBox::~TvlCustomShellComboBox() {
  // The linked views keep only a back pointer to this box, so it is cleared before the box goes.
  if (FTreeView) FTreeView->SetComboBoxLink(nullptr);
  if (FListView) FListView->SetComboBoxLink(nullptr);
  FItemsEx.Clear();
  FRootFolder.reset();
}

TvlShellFolder* TvlCustomShellComboBox::FolderAt(int Index) const {
  if (FItemsEx.Count() == 0) return nullptr;
  // A negative index gives the first item and an index past the end the last, so callers with a
  // stale index still get a folder.
  return FItemsEx.GetItem(std::clamp(Index, 0, FItemsEx.Count() - 1))->Data.get();
}

int TvlCustomShellComboBox::FolderImageIndex(const TvlShellFolder& Folder) const {
  // -1 means no icon: DrawItem then starts the text at the indent.
  return FUseShellImages ? ShellImageIndex(Folder.AbsoluteID(), false, false) : -1;
}

std::string TvlCustomShellComboBox::Path() const {
  if (ItemIndex() < 0) return {};
  TvlShellFolder* folder = FolderAt(ItemIndex());
  return folder ? folder->PathName() : std::string();
}

// ---- Items -------------------------------------------------------------------------------------------

void TvlCustomShellComboBox::SyncItemTexts() {
  // Items strings are rebuilt as a whole from the captions, one per item, so string i always
  // belongs to item i; EndUpdate runs on the error path too.
  Items()->BeginUpdate();
  try {
    Items()->Clear();
    for (int i = 0; i < FItemsEx.Count(); ++i) Items()->Add(FItemsEx.GetItem(i)->Caption);
  } catch (...) {
    Items()->EndUpdate();
    throw;
  }
  Items()->EndUpdate();
}

void TvlCustomShellComboBox::ClearFolderItems() {
  {
    TItemsExUpdate update(FItemsEx);
    FItemsEx.Clear();
  }
  SyncItemTexts();
}

std::unique_ptr<TvlShellFolder> TvlCustomShellComboBox::CreateChildFolder(TvlShellFolder* Parent,
                                                                          TItemIDSpan ID) const {
  // Binds the child's own shell folder interface below Parent so that its children can be
  // enumerated later.
  std::shared_ptr<IShellFolder> sf = BindFolderInterface(Parent->ShellFolder().get(), ID, nullptr);
  return std::make_unique<TvlShellFolder>(Parent, ID, sf);
}

void TvlCustomShellComboBox::InsertFolderItem(int Index, std::unique_ptr<TvlShellFolder> Folder) {
  TvlItemEx* item = FItemsEx.Insert(Index);
  item->Caption = Folder->DisplayName();
  // The folder's depth becomes the indent DrawItem uses in the list.
  item->Indent = Folder->Level();
  item->ImageIndex = FolderImageIndex(*Folder);
  item->SelectedImageIndex = item->ImageIndex;
  item->Data = std::move(Folder);
}

void TvlCustomShellComboBox::AddChildItems(int Index, TvlShellFolder* Parent) {
  // A parent without a shell folder interface has nothing to enumerate.
  if (!Parent || !Parent->ShellFolder()) return;
  std::unique_ptr<IEnumIDList> items;
  // OleCheck raises on a failed enumeration; which objects are listed follows FObjectTypes.
  OleCheck(Parent->ShellFolder()->EnumObjects(nullptr, ObjectTypesToEnumFlags(FObjectTypes), items));
  if (!items) return;
  std::vector<TItemIDList> children;
  for (TItemIDList item; items->Next(item) == S_OK;) children.push_back(std::move(item));
  std::shared_ptr<IShellFolder> sort = Parent->ShellFolder();
  // CompareIDs puts its result in the low 16 bits; read as signed, 0xFFFF is -1, so "A before B"
  // means a negative code.
  std::stable_sort(children.begin(), children.end(), [&](const TItemIDList& A, const TItemIDList& B) {
    return static_cast<std::int16_t>(HRESULT_CODE(sort->CompareIDs(0, A, B))) < 0;
  });
  TItemsExUpdate update(FItemsEx);
  int k = 0;
  // The k-th sorted child goes to Index + k: children of the item at 4 land at 5, 6, 7 … directly
  // below their parent in sorted order.
  for (const TItemIDList& child : children) InsertFolderItem(Index + ++k, CreateChildFolder(Parent, child));
}

int TvlCustomShellComboBox::IndexOfID(TItemIDSpan ID) const {
  // Searches from the end, so when one folder is listed twice the later item is returned.
  for (int i = FItemsEx.Count() - 1; i >= 0; --i) {
    const TvlShellFolder* folder = FItemsEx.GetItem(i)->Data.get();
    if (folder && ItemListsEqual(folder->AbsoluteID(), ID)) return i;
  }
  return -1;
}

void TvlCustomShellComboBox::AddRootChildren() {
  TItemsExUpdate update(FItemsEx);
  // The root is always item 0; its children follow at 1, 2, ….
  AddChildItems(0, FolderAt(0));
  // Only the desktop root written as the name itself shows Computer's children as well.
  if (FRoot == "rfDesktop") {
    TItemIDList computer;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, computer))) {
      const int at = IndexOfID(computer);
      if (at >= 0) AddChildItems(at, FolderAt(at));
    }
  }
}

// Does nothing while the form is loading; Loaded builds the items afterwards.
void TvlCustomShellComboBox::BuildRootItems() {
  if (Loading()) return;
  TItemsExUpdate update(FItemsEx);
  ClearFolderItems();
  // May raise for a root that cannot be resolved, leaving the items cleared.
  ResolveRoot(FRootFolder, FOldRoot, FRoot);
  // Item 0 gets a folder object of its own with the root's ID and interface, so FRootFolder stays
  // valid when the items are cleared.
  auto root = std::make_unique<TvlShellFolder>(nullptr, FRootFolder->AbsoluteID(), FRootFolder->ShellFolder());
  const int image = FolderImageIndex(*root);
  const std::string caption = root->DisplayName();
  FItemsEx.AddItem(caption, image, image, 0, std::move(root));
  AddRootChildren();
  SyncItemTexts();
  // The root is selected after every rebuild; ExpandToID then moves the selection further.
  SetItemIndex(0);
}

namespace {
// The item below the root that names the same file-system folder as ID by a name of its own
// (the home folder, shown as "主文件夹"), else -1.
int IndexOfPlaceFor(const TvlItemsEx& Items, TItemIDSpan ID) {
  // The parsing name tells whether ID is a file-system folder: only a name beginning with "/" is
  // compared.
  const std::string path = ItemDisplayName(DesktopFolderInterface().get(), ID, SHGDN_FORPARSING);
  if (path.empty() || path[0] != '/') return -1;
  // Only level-1 items, the ones below the root, are searched, from index 1 on.
  for (int i = 1; i < Items.Count(); ++i) {
    const TvlShellFolder* folder = Items.GetItem(i)->Data.get();
    if (folder && folder->Level() == 1 && folder->PathName() == path) return i;
  }
  return -1;
}
}  // namespace

void TvlCustomShellComboBox::ExpandToID(TItemIDSpan ID) {
  TItemsExUpdate update(FItemsEx);
  // Every expansion starts from the root items, so the chain of a previously shown folder
  // disappears.
  BuildRootItems();
  // A folder that is not listed but has a root child under its own name is shown through that
  // child instead of a chain of levels.
  if (IndexOfID(ID) < 0)
    if (const int place = IndexOfPlaceFor(FItemsEx, ID); place >= 0) {
      SyncItemTexts();
      SetItemIndex(place);
      return;
    }
  const std::vector<TItemIDList> ancestors = ItemListAncestors(ID);
  int i = -1;
  std::size_t j = 0;
  // Walks the ancestors from the last towards the first and stops at the first one already listed;
  // j keeps its position.
  for (std::size_t a = ancestors.size(); a-- > 0;) {
    i = IndexOfID(ancestors[a]);
    if (i >= 0) {
      j = a;
      break;
    }
  }
  // When no ancestor is listed the items stay rebuilt with the root selected.
  if (i < 0) return;
  // Each missing level is inserted directly below the previous one: with the listed ancestor at 5
  // and two missing levels, they go to 6 and 7 and the folder itself to 8.
  for (std::size_t a = j + 1; a < ancestors.size(); ++a) {
    TItemIDList last = ItemListLastItem(ancestors[a]);
    InsertFolderItem(i + 1, CreateChildFolder(FolderAt(i), last));
    ++i;
  }
  int target = IndexOfID(ID);
  if (target < 0) {
    TItemIDList last = ItemListLastItem(ID);
    InsertFolderItem(i + 1, CreateChildFolder(FolderAt(i), last));
    target = i + 1;
  }
  SyncItemTexts();
  SetItemIndex(target);
}

void TvlCustomShellComboBox::FollowID(TItemIDSpan ID) {
  // FUpdating is set while this box moves the others, so the echo from a linked view is dropped
  // here.
  if (FUpdating) return;
  if (ItemIndex() >= 0)
    if (TvlShellFolder* folder = FolderAt(ItemIndex()); folder && ItemListsEqual(folder->AbsoluteID(), ID)) return;
  TvlFlagScope updating(FUpdating);
  ExpandToID(ID);
}

void TvlCustomShellComboBox::ItemIndexChanged() {
  // Index changes made by ExpandToID or BuildRootItems, which hold the update guard, are not
  // passed on.
  if (FItemsEx.Updating()) return;
  TvlSkinCustomComboBox::ItemIndexChanged();
  // While the drop-down is open, moving through the list does not move the views; the choice
  // counts once it closes.
  if (ItemIndex() < 0 || FUpdating || IsPopupVisible()) return;
  TvlFlagScope updating(FUpdating);
  TvlShellFolder* folder = FolderAt(ItemIndex());
  if (!folder) return;
  // The combo box rebuilds its items when the linked views follow: the list is copied first.
  TItemIDList id = ItemListCopy(folder->AbsoluteID());
  if (FTreeView) FTreeView->SelectAbsoluteID(id);
  if (FListView) FListView->FollowID(id);
}

void TvlCustomShellComboBox::SetPath(const std::string& Value) {
  try {
    TItemIDList list;
    // A text the desktop cannot parse makes OleCheck raise EOleSysError, which turns into
    // EInvalidPath with the text.
    OleCheck(DesktopFolderInterface()->ParseDisplayName(nullptr, Value, list));
    ExpandToID(list);
  } catch (const EOleSysError&) {
    throw EInvalidPath(Format("Error setting path: \"%s\"", Value));
  }
}

// ---- Root and links ------------------------------------------------------------------------------

void TvlCustomShellComboBox::SetRoot(const TRoot& Value) {
  // The comparison ignores case, so "RFDESKTOP" keeps the current root.
  if (SameText(Value, FRoot)) return;
  // The previous root is kept for ResolveRoot along with the new one.
  FOldRoot = FRoot;
  FRoot = Value;
  ApplyRoot();
}

void TvlCustomShellComboBox::ApplyRoot() {
  // The linked views get the new root while FUpdating is set, so their follow-up calls back into
  // this box return at once.
  TvlFlagScope updating(FUpdating);
  ClearFolderItems();
  BuildRootItems();
  if (FTreeView) FTreeView->SetRoot(FRoot);
  if (FListView) FListView->SetRoot(FRoot);
}

void TvlCustomShellComboBox::SetObjectTypes(TShellObjectTypes Value) {
  // The items are rebuilt even when the value is unchanged.
  FObjectTypes = Value;
  ApplyRoot();
}

void TvlCustomShellComboBox::SetShellTreeView(TvlCustomShellTreeView* Value) {
  // The reference is replaced only when vlLinkShellPeer reports that the link was made.
  if (vlLinkShellPeer(this, FTreeView, Value, &TvlCustomShellTreeView::SetComboBoxLink, FRoot))
    ReplaceReference(FTreeView, Value);
}

void TvlCustomShellComboBox::SetShellListView(TvlCustomShellListView* Value) {
  if (vlLinkShellPeer(this, FListView, Value, &TvlCustomShellListView::SetComboBoxLink, FRoot))
    ReplaceReference(FListView, Value);
}

void TvlCustomShellComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomComboBox::Notification(AComponent, Operation);
  // A linked view that is freed clears its pointer here, so no call reaches it afterwards.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FTreeView) FTreeView = nullptr;
  if (AComponent == FListView) FListView = nullptr;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void TvlCustomShellComboBox::DrawItem(TCanvas* Cnvs, int Index, const TRect& TxtRect, bool Indented) {
  // The drawn index must exist both in the items and in the strings, which can briefly differ
  // while SyncItemTexts runs.
  if (Index < 0 || Index >= FItemsEx.Count() || Index >= Items()->Count()) return;
  const TvlItemEx* item = FItemsEx.GetItem(Index);
  // Half an icon width per level: level 3 with 16-pixel icons indents 24 pixels.
  const int indent = Indented ? item->Indent * FImageWidth / 2 : 0;
  int x = TxtRect.Left + indent;
  if (FImages && item->ImageIndex >= 0) {
    ImageList_Draw(FImages, item->ImageIndex, Cnvs->Handle(), x,
                   TxtRect.Top + (TxtRect.Height() - FImageHeight) / 2, ILD_NORMAL);
    // Four pixels separate the icon from the caption.
    x += FImageWidth + 4;
  }
  Cnvs->Brush()->SetStyle(TBrushStyle::bsClear);
  // The text is centred on the height of "Wg", which covers ascenders and descenders.
  Cnvs->TextOut(x, TxtRect.Top + TxtRect.Height() / 2 - Cnvs->TextHeight("Wg") / 2, Items()->Strings(Index));
}

// ---- Window ----------------------------------------------------------------------------------------

void TvlCustomShellComboBox::CreateWnd() {
  TvlSkinCustomComboBox::CreateWnd();
  // The items live beside the window: a re-created window keeps the folder it showed.
  if (FItemsEx.Count() == 0) BuildRootItems();
}

void TvlCustomShellComboBox::Loaded() {
  TvlSkinCustomComboBox::Loaded();
  // Builds the items that BuildRootItems skipped while the component was loading.
  BuildRootItems();
}
