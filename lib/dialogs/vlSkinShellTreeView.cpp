// The shell tree view (TvlCustomShellTreeView).
#include "lib/dialogs/vlSkinShellTreeView.h"

#include <sys/stat.h>

#include <cstdint>

#include "lib/dialogs/vlShellActions.h"
#include "lib/dialogs/vlShellGuards.h"
#include "lib/dialogs/vlSkinShellComboBox.h"
#include "lib/dialogs/vlSkinShellListView.h"
#include "platform/controls/Application.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/controls/Edit.h"
#include "platform/shell/DesktopOpener.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/shell/ShellIcons.h"
#include "platform/core/SysUtils.h"

namespace {

// BeginUpdate/EndUpdate of a node collection, ended on every path.
class TNodesUpdate {
 public:
  // Starts a batched update of the node collection; the destructor ends it, so an early return or
  // an exception from the enumeration or the shell still ends the batch.
  explicit TNodesUpdate(TTreeNodes* Nodes) : nodes_(Nodes) { nodes_->BeginUpdate(); }
  ~TNodesUpdate() { nodes_->EndUpdate(); }
  // Copying is deleted because each copy would call EndUpdate once more than BeginUpdate was
  // called.
  TNodesUpdate(const TNodesUpdate&) = delete;
  TNodesUpdate& operator=(const TNodesUpdate&) = delete;

 private:
  TTreeNodes* nodes_;
};

// Anything (a file, a folder, a link) is at Path.
bool AnythingAt(const std::string& Path) {
  // lstat does not follow a symbolic link, so a link whose target is gone still counts as
  // something at the path; an empty path counts as nothing.
  struct stat status {};
  return !Path.empty() && ::lstat(Path.c_str(), &status) == 0;
}

}  // namespace

TvlCustomShellTreeView::TvlCustomShellTreeView(TComponent* AOwner) : TvlSkinCustomTreeView(AOwner) {
  SetShowRoot(false);
  SetRightClickSelect(true);
  // With SHGFI_SYSICONINDEX the call returns the handle of the system's small icon list, which
  // this tree shares with every other user of that list rather than owning it.
  FImages = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(DesktopItemList(), 0, nullptr, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  ImageList_SetBkColor(FImages, CLR_NONE);
  FNotifier = new TvlShellChangeNotifier(this);
  // Goes through ApplyRoot and LoadRootNode, which return early while the component is still
  // loading; then Loaded or CreateWnd builds the nodes.
  SetRoot("rfDesktop");
  // Left false after construction so that CreateWnd will load the root node and reapply the path.
  FLoadingRoot = false;
}

TvlCustomShellTreeView::~TvlCustomShellTreeView() {
  // The links must not call back into a half-destroyed tree.
  if (FListView) FListView->SetTreeViewLink(nullptr);
  if (FComboBox) FComboBox->SetTreeViewLink(nullptr);
  // The nodes go with the window; their objects are freed while the tree is still whole.
  FreeAllNodes();
  // Freed only after FreeAllNodes, so no node object outlives the tree while the root folder is
  // already gone.
  FRootFolder.reset();
}

// A node's Data is the TvlShellFolder the tree owns for it; a null node or a node whose data was
// cleared gives nullptr.
TvlShellFolder* TvlCustomShellTreeView::NodeObject(const TTreeNode* Node) {
  return Node ? static_cast<TvlShellFolder*>(Node->Data()) : nullptr;
}

TvlShellFolder* TvlCustomShellTreeView::SelectedFolder() const { return NodeObject(Selected()); }

// The path of the selected node, which can be a file when ObjectTypes includes non-folders.
std::string TvlCustomShellTreeView::Path() const {
  TvlShellFolder* folder = SelectedFolder();
  return folder ? folder->PathName() : std::string();
}

// ---- Nodes --------------------------------------------------------------------------------------

void TvlCustomShellTreeView::FreeAllNodes() {
  TNodesUpdate update(Items());
  // GetNext walks the tree in preorder, so every node's object is freed before Clear drops the
  // nodes.
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) {
    delete NodeObject(n);
    n->SetData(nullptr);
  }
  Items()->Clear();
}

void TvlCustomShellTreeView::ClearNodes() { FreeAllNodes(); }

// Frees the node's object first and clears the pointer, so nothing can reach the freed object
// through the node while the base class deletes it.
void TvlCustomShellTreeView::Delete(TTreeNode* Node) {
  delete NodeObject(Node);
  Node->SetData(nullptr);
  TvlSkinCustomTreeView::Delete(Node);
}

void TvlCustomShellTreeView::SetShellImages(TTreeNode* Node, TItemIDSpan ID) {
  Node->SetImageIndex(ShellImageIndex(ID, false, false));
  // The selected index asks for the shell's open variant of the icon.
  Node->SetSelectedIndex(ShellImageIndex(ID, false, true));
}

void TvlCustomShellTreeView::LoadRootNode() {
  if (Loading()) return;
  std::string failure;
  try {
    // A failure is only recorded here; the tree is still rebuilt from whatever root folder
    // ResolveRoot leaves, and the error is raised once that is done.
    ResolveRoot(FRootFolder, FOldRoot, FRoot);
  } catch (const Exception& e) {
    failure = e.Message;
  }
  if (FRootFolder) {
    // While FLoadingRoot is set, SelectAbsoluteID and CreateWnd's reload do nothing, so adding and
    // selecting the root node cannot start another load.
    TvlFlagScope loading(FLoadingRoot);
    if (Items()->Count() > 0) FreeAllNodes();
    // The node gets its own object with no parent; FRootFolder keeps its own, and the two are
    // freed separately.
    auto object = std::make_unique<TvlShellFolder>(nullptr, FRootFolder->AbsoluteID(), FRootFolder->ShellFolder());
    TTreeNode* node = Items()->Add(nullptr, "");
    node->SetData(object.get());
    // Ownership passes to the node only after Add succeeded; if Add throws, the unique_ptr still
    // frees the object.
    TvlShellFolder* folder = object.release();
    node->SetText(ItemDisplayName(DesktopFolderInterface().get(), folder->AbsoluteID(), SHGDN_NORMAL));
    if (FUseShellImages && !HasOwnImages()) SetShellImages(node, folder->AbsoluteID());
    node->SetHasChildren(folder->SubFolders());
    // Expanding goes through CanExpand, which fills the root's children on first use.
    node->Expand(false);
    SetSelected(node);
  }
  // Raised only after the nodes are rebuilt, so callers see the failure while the tree shows the
  // root that was kept.
  if (!failure.empty()) throw Exception(failure);
}

bool TvlCustomShellTreeView::SetupChildNode(TTreeNode* N, TTreeNode* P, TItemIDSpan ID) {
  TvlShellFolder* parent = NodeObject(P);
  // The bound interface may be empty (an item that is not a folder); the check below allows for
  // that.
  std::shared_ptr<IShellFolder> sf = BindFolderInterface(parent->ShellFolder().get(), ID, nullptr);
  auto* folder = new TvlShellFolder(parent, ID, sf);
  N->SetData(folder);
  N->SetText(folder->DisplayName());
  if (FUseShellImages && !HasOwnImages()) SetShellImages(N, folder->AbsoluteID());
  // An index of 0 is treated as no distinct open icon, so the selected node shows its normal icon.
  if (N->SelectedIndex() == 0) N->SetSelectedIndex(N->ImageIndex());
  N->SetHasChildren(folder->SubFolders());
  if (FObjectTypes.Contains(TShellObjectType::otNonFolders) && folder->ShellFolder())
    N->SetHasChildren(FolderHasItems(folder->ShellFolder().get(), ObjectTypesToEnumFlags(FObjectTypes)));
  bool canAdd = true;
  if (OnAddFolder) OnAddFolder(this, folder, canAdd);
  // A vetoed node is deleted at once and the caller learns this from the false result.
  if (!canAdd) N->Delete();
  return canAdd;
}

void TvlCustomShellTreeView::FillChildren(TTreeNode* Node) {
  TvlShellFolder* parent = NodeObject(Node);
  if (!parent || !parent->ShellFolder()) return;
  TvlBusyCursor busy;
  TNodesUpdate update(Items());
  std::unique_ptr<IEnumIDList> items;
  try {
    // Anything but S_OK (S_FALSE included) or a missing enumerator leaves the node without
    // children.
    if (parent->ShellFolder()->EnumObjects(Application()->Handle(), ObjectTypesToEnumFlags(FObjectTypes), items) != S_OK ||
        !items)
      return;
  } catch (const std::exception&) {
    return;  // a folder that cannot be read shows no children
  }
  for (TItemIDList item; items->Next(item) == S_OK;)
    SetupChildNode(Items()->AddChild(Node, ""), Node, item);
  // The shell's own order: the low 16 bits of its comparison, as a signed number.
  Node->CustomSort(
      [](TTreeNode* A, TTreeNode* B, std::intptr_t) {
        // Nodes without objects compare equal. Example: a comparison result whose code is 0xFFFF
        // becomes -1 through the 16-bit cast, putting A first; 0x0001 becomes 1.
        TvlShellFolder* a = NodeObject(A);
        TvlShellFolder* b = NodeObject(B);
        if (!a || !b) return 0;
        return static_cast<int>(static_cast<std::int16_t>(
            HRESULT_CODE(a->ParentShellFolder()->CompareIDs(0, a->RelativeID(), b->RelativeID()))));
      },
      0);
}

// Children are enumerated lazily: only the first expansion of a node that claims children and has
// none fills it; later expansions reuse the nodes.
bool TvlCustomShellTreeView::CanExpand(TTreeNode* Node) {
  bool allowed = true;
  if (OnExpanding) OnExpanding(this, Node, allowed);
  if (allowed) {
    TvlShellFolder* folder = NodeObject(Node);
    if (folder && folder->IsFolder()) {
      if (Node->HasChildren() && Node->Count() == 0) FillChildren(Node);
    } else if (folder) {
      // A file listed with the folders: expanding it starts it.
      const std::string path = folder->PathName();
      // The item's own folder is passed as the working folder, so the process's current folder is
      // left alone.
      ShellExecute(HandleAllocated() ? Handle() : nullptr, nullptr, path.c_str(), nullptr, ExtractFileDir(path).c_str(), 0);
    }
  }
  // Runs whether or not expansion was allowed; a folder whose enumeration produced no nodes loses
  // its expand button here.
  Node->SetHasChildren(Node->Count() > 0);
  return allowed;
}

// Scans Start and its descendants in preorder, stopping at the first node at Start's level or
// above; only nodes already filled in are found, and IDs are compared through the desktop folder.
TTreeNode* TvlCustomShellTreeView::FindNodeByID(TItemIDSpan ID, TTreeNode* Start) const {
  if (!Start) return nullptr;
  const int level = Start->Level();
  std::shared_ptr<IShellFolder> desktop = DesktopFolderInterface();
  for (TTreeNode* n = Start; n && (n == Start || n->Level() > level); n = n->GetNext()) {
    TvlShellFolder* folder = NodeObject(n);
    if (folder && desktop->CompareIDs(0, folder->AbsoluteID(), ID) == 0) return n;
  }
  return nullptr;
}

void TvlCustomShellTreeView::SelectAbsoluteID(TItemIDSpan ID) {
  if (FLoadingRoot || Loading()) return;
  // Selecting the folder already shown does nothing, so the linked views are not told again.
  if (TvlShellFolder* selected = SelectedFolder(); selected && ItemListsEqual(selected->AbsoluteID(), ID)) return;
  TvlFlagScope updating(FUpdating);
  TNodesUpdate update(Items());
  const std::vector<TItemIDList> ancestors = ItemListAncestors(ID);
  TTreeNode* current = Items()->GetFirstNode();
  // Each ancestor found is expanded (filling its children) and becomes the start of the next
  // search; an ancestor not found leaves the search where it was.
  for (const TItemIDList& ancestor : ancestors) {
    if (TTreeNode* found = FindNodeByID(ancestor, current)) {
      found->Expand(false);
      current = found;
    }
  }
  TTreeNode* target = FindNodeByID(ID, current);
  // Outside the root's subtree FindNodeByID gives nullptr, and the selection is cleared.
  SetSelected(target);
  if (TvlShellFolder* folder = NodeObject(target)) {
    // The linked views get a copy, independent of the node's object, which a later Refresh can
    // free.
    TItemIDList id = ItemListCopy(folder->AbsoluteID());
    if (FListView) FListView->FollowID(id);
    if (FComboBox) FComboBox->FollowID(id);
  }
}

bool TvlCustomShellTreeView::CanChange(TTreeNode* Node) {
  const bool allowed = TvlSkinCustomTreeView::CanChange(Node);
  if (allowed && !FUpdating && Node) {
    const bool autoRefresh = FAutoRefresh;
    // Removes the current notifier; after following, the saved setting is restored with
    // FNodeToMonitor pointing at the new node, so the recreated notifier watches that node's
    // folder instead of the root.
    SetAutoRefresh(false);
    FollowNode(Node);
    // The notifier watches the node's folder.
    FNodeToMonitor = Node;
    try {
      SetAutoRefresh(autoRefresh);
    } catch (...) {
      // Cleared on both paths, so later SetAutoRefresh calls watch the root folder again.
      FNodeToMonitor = nullptr;
      throw;
    }
    FNodeToMonitor = nullptr;
  }
  return allowed;
}

void TvlCustomShellTreeView::FollowNode(TTreeNode* Node) {
  TvlShellFolder* folder = NodeObject(Node);
  // A file node is followed by its parent folder, since the linked views show folders.
  if (folder && !folder->IsFolder()) folder = folder->Parent();
  if (!folder || (!FListView && !FComboBox)) return;
  TItemIDList id = ItemListCopy(folder->AbsoluteID());
  // While set, CanChange and ApplyRoot here do not follow again while the linked views answer.
  TvlFlagScope updating(FUpdating);
  if (FComboBox) FComboBox->FollowID(id);
  if (FListView) FListView->FollowID(id);
}

// ---- Path and root ------------------------------------------------------------------------------

void TvlCustomShellTreeView::SetPath(const std::string& Value) {
  FPath = Value;
  try {
    TItemIDList list;
    // OleCheck raises EOleSysError for a failed parse, which is turned into EInvalidPath below.
    OleCheck(DesktopFolderInterface()->ParseDisplayName(nullptr, Value, list));
    SelectAbsoluteID(list);
    if (TTreeNode* node = Selected()) {
      node->Expand(false);
      // The notifier follows even when the selection did not move.
      CanChange(node);
    }
    FPath = Value;
  } catch (const EOleSysError&) {
    throw EInvalidPath(Format("Error setting path: \"%s\"", Value));
  }
}

void TvlCustomShellTreeView::ExpandMyComputer() {
  TItemIDList list;
  // A failure to get the drives folder silently leaves the tree as it was.
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, list))) return;
  SelectAbsoluteID(list);
  if (TTreeNode* node = Selected()) node->Expand(false);
}

void TvlCustomShellTreeView::SetRoot(const TRoot& Value) {
  // A root differing only in case is the same root and causes no reload.
  if (SameText(Value, FRoot)) return;
  // The previous root is kept and passed with the new one to ResolveRoot in LoadRootNode.
  FOldRoot = FRoot;
  FRoot = Value;
  ApplyRoot();
}

void TvlCustomShellTreeView::ApplyRoot() {
  // A call back into ApplyRoot while it runs (for instance from a linked view) returns at once.
  if (FUpdating) return;
  TvlFlagScope updating(FUpdating);
  LoadRootNode();
  // Not reached when LoadRootNode raises, so the list view keeps its root on failure.
  if (FListView) FListView->SetRoot(FRoot);
}

// ---- Links ---------------------------------------------------------------------------------------

void TvlCustomShellTreeView::SetShellListView(TvlCustomShellListView* Value) {
  if (vlLinkShellPeer(this, FListView, Value, &TvlCustomShellListView::SetTreeViewLink, FRoot)) ReplaceReference(FListView, Value);
}

void TvlCustomShellTreeView::SetShellComboBox(TvlCustomShellComboBox* Value) {
  if (vlLinkShellPeer(this, FComboBox, Value, &TvlCustomShellComboBox::SetTreeViewLink, FRoot)) ReplaceReference(FComboBox, Value);
}

void TvlCustomShellTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomTreeView::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FListView) FListView = nullptr;
  if (AComponent == FComboBox) FComboBox = nullptr;
  // The owned notifier also sends a removal notice, so SetAutoRefresh never deletes it twice.
  if (AComponent == FNotifier) FNotifier = nullptr;
}

void TvlCustomShellTreeView::SetObjectTypes(TShellObjectTypes Value) {
  FObjectTypes = Value;
  // Any change of ObjectTypes rebuilds the whole tree from the root.
  ApplyRoot();
}

// ---- Refresh --------------------------------------------------------------------------------------

void TvlCustomShellTreeView::Refresh(TTreeNode* Node) {
  TvlShellFolder* old = NodeObject(Node);
  if (!old || !old->ShellFolder()) return;
  // The top and selected items are kept as ID copies, because the objects they come from are freed
  // below.
  TItemIDList top;
  if (TvlShellFolder* folder = NodeObject(TopItem())) top = ItemListCopy(folder->AbsoluteID());
  TItemIDList selected;
  if (TvlShellFolder* folder = SelectedFolder()) selected = ItemListCopy(folder->AbsoluteID());
  TNodesUpdate update(Items());
  TvlBusyCursor busy;

  // Inserted before the old node, so the rebuilt node keeps its place among its siblings.
  TTreeNode* fresh = Items()->Insert(Node, "");
  fresh->SetData(new TvlShellFolder(NodeObject(Node->Parent()), old->RelativeID(), old->ShellFolder()));
  TvlShellFolder* folder = NodeObject(fresh);
  FillChildren(fresh);
  SetShellImages(fresh, folder->AbsoluteID());
  fresh->SetHasChildren(folder->SubFolders());
  fresh->SetText(folder->DisplayName());

  // Parents come before their children, so nested expansion comes back level by level.
  const int level = Node->Level();
  // Each expanded node of the old subtree is looked up by ID in the rebuilt one and expanded
  // there, which fills its children before deeper levels are reached.
  for (TTreeNode* n = Node; n && (n == Node || n->Level() > level); n = n->GetNext()) {
    if (!n->Expanded()) continue;
    if (TvlShellFolder* object = NodeObject(n))
      if (TTreeNode* found = FindNodeByID(object->AbsoluteID(), fresh)) found->Expand(false);
  }
  delete old;
  // Data is cleared so the Delete override does not free the object a second time.
  Node->SetData(nullptr);
  Node->Delete();

  // A selection or top item that no longer exists after the rebuild is set to nullptr.
  if (!selected.IsNil()) SetSelected(FindNodeByID(selected, Items()->GetFirstNode()));
  if (!top.IsNil()) SetTopItem(FindNodeByID(top, Items()->GetFirstNode()));
}

void TvlCustomShellTreeView::RefreshSelected() {
  if (Selected()) Refresh(Selected());
}

// While loading only the setting is stored; otherwise the old notifier is always destroyed and,
// when enabled, a new one watches a single folder without its subtree.
void TvlCustomShellTreeView::SetAutoRefresh(bool Value) {
  FAutoRefresh = Value;
  if (Loading()) return;
  delete FNotifier;
  FNotifier = nullptr;
  if (!Value) return;
  FNotifier = new TvlShellChangeNotifier(this);
  FNotifier->SetWatchSubTree(false);
  TvlShellFolder* watched = FNodeToMonitor ? NodeObject(FNodeToMonitor) : FRootFolder.get();
  if (!watched) return;  // nothing to watch yet
  FNotifier->SetRoot(watched->PathName());
  // Refreshes the node selected when the change arrives, not necessarily the watched one.
  FNotifier->SetOnChange([this] { RefreshSelected(); });
}

// ---- Commands and editing ---------------------------------------------------------------------

void TvlCustomShellTreeView::ExecuteCommand(const std::string& Verb, bool& Handled) {
  // "open" runs with the process's current folder left alone: the shell's opener takes the
  // item's own folder.
  if (SameText(Verb, "rename") && Selected()) {
    // Only "rename" is taken over, by starting the label editor; other verbs are left unhandled
    // for the shell.
    Selected()->EditText();
    Handled = true;
  }
}

void TvlCustomShellTreeView::CommandCompleted(const std::string& Verb, bool Succeeded) {
  TTreeNode* node = Selected();
  if (!Succeeded || !node) return;
  if (SameText(Verb, "delete")) {
    // A cancelled deletion leaves the item (file or folder) in place, and then its node.
    TvlShellFolder* folder = NodeObject(node);
    // The node goes only when nothing remains at the item's path, which also covers a deletion the
    // user cancelled.
    if (folder && !AnythingAt(folder->PathName())) node->Delete();
  } else if (SameText(Verb, "paste")) {
    Refresh(node);
  }
}

void TvlCustomShellTreeView::Edit(TTreeNode* Node, const std::string* Text) {
  if (!Text || !Node) return;
  std::string name = *Text;
  TDispatchGuard guard(this);  // OnEdited or the refusal box may free the view
  if (OnEdited) OnEdited(this, Node, name);
  TTreeNode* parent = Node->Parent();
  TvlShellFolder* folder = NodeObject(Node);
  if (!folder) return;
  const std::string before = folder->DisplayName();
  // The ID is copied before renaming because Refresh below frees this node and its object; on
  // failure the unchanged ID finds the replacement node.
  const TItemIDList id = ItemListCopy(folder->AbsoluteID());
  const HRESULT result = folder->Rename(name);
  if (SUCCEEDED(result)) Node->SetText(name);
  // Node is invalid after this call, so only the ID is used from here on.
  if (parent) Refresh(parent);  // replaces the parent's node and its children
  if (SUCCEEDED(result)) return;
  // A refused name is explained, and the node's name is edited again holding it.
  vlShowSkinnedMessage(this, SkinData(), vlRenameRefusalText(before, name, result), std::string(),
                       TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  // The message box is modal, and the window may be gone when it returns.
  if (!HandleAllocated()) return;
  TTreeNode* node = FindNodeByID(id, Items()->GetFirstNode());
  if (!node || !node->EditText()) return;
  if (TEdit* edit = EditControl()) {
    edit->SetText(name);
    // The refused name is shown fully selected, so typing replaces it and Esc gives up.
    edit->SelectAll();
  }
}

// ---- Images -------------------------------------------------------------------------------------

bool TvlCustomShellTreeView::HasOwnImages() const {
  TCustomImageList* images = Images();
  // True only when an image list is assigned and it is not the system list this tree uses.
  return images && TCustomImageList::FromHandle(FImages) != images;
}

HIMAGELIST TvlCustomShellTreeView::ImageListChoice() const {
  if (HasOwnImages()) return Images()->Handle();
  return FUseShellImages ? FImages : nullptr;
}

void TvlCustomShellTreeView::SetUseShellImages(bool Value) {
  FUseShellImages = Value;
  // Sent through WndProc, whose TVM_SETIMAGELIST case sends the chosen list once more under
  // FImageListChanging and lets that inner message reach the base class.
  Perform(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(ImageListChoice()));
}

void TvlCustomShellTreeView::GetImageIndex(TTreeNode* Node) {
  // With the system list the indices set by SetShellImages stay, so the base class is asked only
  // for an assigned image list.
  if (HasOwnImages()) TvlSkinCustomTreeView::GetImageIndex(Node);
}
void TvlCustomShellTreeView::GetSelectedIndex(TTreeNode* Node) {
  if (HasOwnImages()) TvlSkinCustomTreeView::GetSelectedIndex(Node);
}

void TvlCustomShellTreeView::ChangeSkinData() {
  TvlSkinCustomTreeView::ChangeSkinData();
  // The system list is shared by every view: it keeps no background of this tree's colour.
  ImageList_SetBkColor(FImages, CLR_NONE);
}

// ---- Window ---------------------------------------------------------------------------------------

void TvlCustomShellTreeView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_INITMENUPOPUP:
    case WM_MENUCHAR:
      // The context menu's owner-drawn messages are its own.
      if (IContextMenu* menu = TrackedContextMenu()) menu->HandleMenuMsg(Message.Msg, Message.WParam, Message.LParam);
      Message.Result = 0;
      return;
    case TVM_SETIMAGELIST:
      // The inner message sent with the flag set reaches the base class unchanged.
      if (FImageListChanging) break;
      {
        // Whatever list arrives, the tree's own choice stays in force.
        TvlFlagScope changing(FImageListChanging);
        Perform(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(ImageListChoice()));
      }
      return;
    case WM_CONTEXTMENU: {
      // A popup menu that pops up by itself takes precedence over the shell's context menu.
      const bool menuPops = PopupMenu() && PopupMenu()->AutoPopup();
      if (FAutoContext && !menuPops) {
        // Coordinates are signed 16-bit values, so positions on a monitor left of or above the
        // primary one stay negative.
        TPoint at{static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam))};
        // (-1, -1) marks a menu asked for from the keyboard; the menu then opens at the tree's top
        // left corner.
        at = (at.X == -1 && at.Y == -1) ? TPoint{0, 0} : ScreenToClient(at);
        ShowItemContextMenu(this, SelectedFolder(), at.X, at.Y);
        Message.Result = 1;
        return;
      }
      break;
    }
    default: break;
  }
  TvlSkinCustomTreeView::WndProc(Message);
}

void TvlCustomShellTreeView::CreateWnd() {
  TvlSkinCustomTreeView::CreateWnd();
  // A recreated window starts from an empty tree; the objects of the old nodes are freed first.
  if (Items()->Count() > 0) FreeAllNodes();
  if (!HasOwnImages()) SetUseShellImages(FUseShellImages);
  if (!FLoadingRoot) {
    LoadRootNode();
    // The stored path is selected again in the new window.
    if (!FPath.empty()) SetPath(FPath);
  }
}

void TvlCustomShellTreeView::DestroyWnd() {
  // Objects are freed while the nodes still exist to reach them.
  FreeAllNodes();
  TvlSkinCustomTreeView::DestroyWnd();
}

void TvlCustomShellTreeView::Loaded() {
  TvlSkinCustomTreeView::Loaded();
  // LoadRootNode returns while loading, so the nodes are built here once loading ends.
  LoadRootNode();
}
