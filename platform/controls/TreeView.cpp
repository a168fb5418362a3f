/*
 * Implements the tree view. TTreeNode holds one node's text, images, data and its owned children.
 * TTreeNodes inserts and deletes nodes for the view. TCustomTreeView lays the shown nodes out as
 * rows, scrolls, paints, and handles keys, the mouse and label editing. Every change to which
 * nodes are shown goes through ShapeChanged: it drops the cached row list that Rows rebuilds on
 * demand, clamps scrolling and repaints, unless a BeginUpdate/EndUpdate pair is open. Expanding,
 * collapsing and selecting go through DoExpand and SetSelected, which ask the Can* events first
 * and guard the view while handlers run.
 */
#include "platform/controls/TreeView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/controls/DispatchGuard.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/core/SysUtils.h"

namespace {

// The expand button of a node with children: a box with a minus, or a plus while collapsed.
void DrawExpandButton(TCanvas* Canvas, TColor Back, int CX, int CY, bool Expanded) {
  Canvas->Brush()->SetColor(Back);
  Canvas->Pen()->SetColor(clBtnShadow);
  // The box is centred on (CX, CY). The horizontal bar is the minus; a collapsed node also gets
  // the vertical bar, making a plus.
  Canvas->Rectangle(CX - 4, CY - 4, CX + 5, CY + 5);
  Canvas->Pen()->SetColor(clWindowText);
  Canvas->MoveTo(CX - 2, CY);
  Canvas->LineTo(CX + 3, CY);
  if (!Expanded) {
    Canvas->MoveTo(CX, CY - 2);
    Canvas->LineTo(CX, CY + 3);
  }
}

// TVM_GETIMAGELIST / TVM_SETIMAGELIST, the message form of Images/StateImages: the list that was
// in the slot (0 for a slot the tree has not), which a set replaces.
LRESULT ImageListMessage(TCustomTreeView& Tree, bool Set, WPARAM Which, HIMAGELIST List) {
  // Only the two slot values are known; any other WParam answers 0 and changes nothing, even for a
  // set.
  const bool state = Which == TVSIL_STATE;
  if (!state && Which != TVSIL_NORMAL) return 0;
  TCustomImageList* old = state ? Tree.StateImages() : Tree.Images();
  // The old list's handle is read before a set replaces it, so a set answers the previous list.
  const LRESULT result = old ? reinterpret_cast<LRESULT>(old->Handle()) : 0;
  if (Set) {
    TCustomImageList* list = TCustomImageList::FromHandle(List);
    if (state) {
      Tree.SetStateImages(list);
    } else {
      Tree.SetImages(list);
    }
  }
  return result;
}

// Room between a label's edge and its text.
constexpr int kLabelPadding = 2;

// Measures label texts in a font without a window: a memory DC, released at scope end.
class TLabelMeasure {
 public:
  explicit TLabelMeasure(TFont* Font);
  ~TLabelMeasure();
  TLabelMeasure(const TLabelMeasure&) = delete;
  TLabelMeasure& operator=(const TLabelMeasure&) = delete;
  // The width of a label showing Text, padding included.
  [[nodiscard]] int Width(const std::string& Text) const;

 private:
  HDC dc_;
};

TLabelMeasure::TLabelMeasure(TFont* Font) : dc_(CreateCompatibleDC(nullptr)) {
  // Text extents then come from this font, the same one Paint selects into its canvas.
  SelectObject(dc_, Font->Handle());
}

TLabelMeasure::~TLabelMeasure() { DeleteDC(dc_); }

int TLabelMeasure::Width(const std::string& Text) const {
  TSize size;
  GetTextExtentPoint32(dc_, Text, &size);
  // Padding counts on both sides: text 40 pixels wide gives a 44-pixel label.
  return size.cx + 2 * kLabelPadding;
}

}  // namespace

// ---- TTreeNode --------------------------------------------------------------------------------

TTreeNode::~TTreeNode() = default;

std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::Siblings() const {
  // A top-level node has no parent and lives in the owning TTreeNodes' roots_. Either way the
  // result is the vector that owns this node.
  return parent_ != nullptr ? parent_->children_ : tree_->items_->roots_;
}

// Text and images do not change which rows are shown; only a repaint is due.
void TTreeNode::Changed() {
  // Inside a BeginUpdate/EndUpdate pair the repaint is left to EndUpdate, which calls
  // ShapeChanged.
  if (tree_->update_count_ == 0) tree_->Invalidate();
}

void TTreeNode::SetText(const std::string& Value) {
  text_ = Value;
  Changed();
}
void TTreeNode::SetImageIndex(int Value) {
  image_index_ = Value;
  Changed();
}
void TTreeNode::SetSelectedIndex(int Value) {
  selected_index_ = Value;
  Changed();
}
void TTreeNode::SetStateIndex(int Value) {
  state_index_ = Value;
  Changed();
}

void TTreeNode::SetHasChildren(bool Value) {
  has_children_ = Value;
  // A node with neither children nor the mark cannot stay expanded. Its row set may change, hence
  // ShapeChanged.
  if (!HasChildren()) expanded_ = false;
  tree_->ShapeChanged();
}

void TTreeNode::SetExpanded(bool Value) { tree_->DoExpand(this, Value); }

void TTreeNode::Expand(bool Recurse) {
  // Each node expands before its children are visited, so an OnExpanding that fills them lets the
  // recursion reach them. The index loop re-reads the size on every pass.
  tree_->DoExpand(this, true);
  if (!Recurse) return;
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  // Children collapse before this node, from the leaves up.
  if (Recurse)
    for (auto& child : children_) child->Collapse(true);
  tree_->DoExpand(this, false);
}

int TTreeNode::Level() const {
  int level = 0;
  // Counts ancestors: a top node is level 0 and its child level 1.
  for (TTreeNode* p = parent_; p != nullptr; p = p->parent_) ++level;
  return level;
}

TTreeNode* TTreeNode::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  return children_[static_cast<std::size_t>(Index)].get();
}

int TTreeNode::Index() const {
  const auto& siblings = Siblings();
  // Linear search of the sibling list by pointer.
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  const auto& siblings = Siblings();
  // For the last of 3 siblings (index 2), i is 3, past the end, so the result is nullptr.
  std::size_t i = static_cast<std::size_t>(Index()) + 1;
  return i < siblings.size() ? siblings[i].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  int i = Index();
  return i > 0 ? Siblings()[static_cast<std::size_t>(i - 1)].get() : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  // Pre-order: the first child if any, else the next sibling of this node or of the nearest
  // ancestor that has one. For A with children A1 and A2 and next sibling B, A2 gives B.
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n != nullptr; n = n->parent_)
    if (TTreeNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

TTreeNode* TTreeNode::GetNextVisible() const {
  // Uses the row list, so a hidden node (row -1) and the last row both give nullptr.
  int row = tree_->RowOf(this);
  const auto& rows = tree_->Rows();
  return row >= 0 && row + 1 < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row + 1)] : nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  int row = tree_->RowOf(this);
  return row > 0 ? tree_->Rows()[static_cast<std::size_t>(row - 1)] : nullptr;
}

bool TTreeNode::HasAsParent(const TTreeNode* Value) const {
  // Walks ancestors only, so a node is never its own parent.
  for (TTreeNode* p = parent_; p != nullptr; p = p->parent_)
    if (p == Value) return true;
  return false;
}

bool TTreeNode::Selected() const { return tree_->selected_ == this; }

void TTreeNode::SetSelected(bool Value) {
  // Clearing deselects only when this node holds the selection; clearing an unselected node leaves
  // the selection alone.
  if (Value) tree_->SetSelected(this);
  else if (Selected()) tree_->SetSelected(nullptr);
}

bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = parent_; p != nullptr; p = p->parent_)
    if (!p->expanded_) return false;
  return true;
}

void TTreeNode::MakeVisible() {
  std::vector<TTreeNode*> chain;
  // Ancestors are collected child-first and then expanded from the top down, so each DoExpand
  // works on a node that is already shown. If an expansion is refused or comes back empty, the
  // node stays hidden, row is -1, and nothing scrolls.
  for (TTreeNode* p = parent_; p != nullptr; p = p->parent_) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) tree_->DoExpand(*it, true);
  const int row = tree_->RowOf(this);
  if (row >= 0) tree_->MakeRowVisible(row);
}

TRect TTreeNode::DisplayRect(bool TextOnly) const { return tree_->NodeRect(this, TextOnly); }

void TTreeNode::CustomSort(const TTVCompare& Compare, std::intptr_t Data, bool Recurse) {
  // stable_sort keeps nodes the comparer calls equal in their old order; only a result below 0
  // counts as before.
  std::stable_sort(children_.begin(), children_.end(), [&](const auto& a, const auto& b) {
    return Compare(a.get(), b.get(), Data) < 0;
  });
  if (Recurse)
    for (auto& child : children_) child->CustomSort(Compare, Data, true);
  // A new order changes the rows, so the cache is dropped even for a non-recursive sort.
  tree_->ShapeChanged();
}

void TTreeNode::AlphaSort(bool Recurse) {
  // Compares node texts with AnsiCompareText; Data is unused.
  CustomSort([](TTreeNode* a, TTreeNode* b, std::intptr_t) { return AnsiCompareText(a->Text(), b->Text()); }, 0,
             Recurse);
}

void TTreeNode::Delete() { tree_->items_->Delete(this); }

bool TTreeNode::EditText() { return tree_->StartEditing(this); }

void TTreeNode::DeleteChildren() {
  while (!children_.empty()) tree_->items_->Delete(children_.back().get());
}

TTreeNodes* TTreeNode::Owner() const { return tree_->items_.get(); }

// ---- TTreeNodes -------------------------------------------------------------------------------

TTreeNodes::~TTreeNodes() = default;

TTreeNode* TTreeNodes::InsertAt(TTreeNode* Parent, int Index, const std::string& S, void* Ptr) {
  auto& list = Parent != nullptr ? Parent->children_ : roots_;
  // Clamping makes -1 insert first and a value past the end append: with 3 siblings, 10 becomes 3.
  Index = std::clamp(Index, 0, static_cast<int>(list.size()));
  auto* node = new TTreeNode(owner_, Parent);
  // The list's unique_ptr takes ownership of the new node.
  list.emplace(list.begin() + Index, node);
  node->text_ = S;
  node->data_ = Ptr;
  owner_->ShapeChanged();
  return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddObject(Sibling, S, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  TTreeNode* parent = Sibling != nullptr ? Sibling->parent_ : nullptr;
  // Appending: the index is the current size of the sibling list.
  return InsertAt(parent, parent != nullptr ? parent->Count() : static_cast<int>(roots_.size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  return InsertAt(Sibling != nullptr ? Sibling->parent_ : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) { return AddChildObject(Parent, S, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
  return InsertAt(Parent, Parent != nullptr ? Parent->Count() : static_cast<int>(roots_.size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) { return InsertAt(Parent, 0, S, nullptr); }

TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
  if (Sibling == nullptr) return InsertAt(nullptr, static_cast<int>(roots_.size()), S, nullptr);
  // Using Sibling's own index puts the new node just before it and shifts Sibling one place on.
  return InsertAt(Sibling->parent_, Sibling->Index(), S, nullptr);
}

void TTreeNodes::Delete(TTreeNode* Node) {
  // Nodes of another view, and nullptr, are ignored.
  if (Node == nullptr || Node->tree_ != owner_) return;
  TCustomTreeView* view = owner_;
  TTreeNode* selected = view->selected_;
  // The selection is lost when it is Node itself or anywhere in Node's subtree.
  const bool selectionGoes = selected != nullptr && (selected == Node || selected->HasAsParent(Node));
  TTreeNode* replacement = nullptr;
  if (selectionGoes) {
    // The selection moves to a neighbour the way the native control moves it.
    replacement = Node->GetNextSibling();
    if (replacement == nullptr) replacement = Node->GetPrevSibling();
    if (replacement == nullptr) replacement = Node->parent_;
    // Cleared before the announcements, so OnDeletion handlers see no selection pointing into the
    // subtree. The replacement is set afterwards without asking OnChanging.
    view->selected_ = nullptr;
  }
  // Announces the whole subtree before erase frees it, so OnDeletion still gets live nodes.
  Removing(Node);
  TTreeNode* parent = Node->parent_;
  auto& siblings = Node->Siblings();
  // Erasing the unique_ptr frees Node and its whole subtree.
  siblings.erase(siblings.begin() + Node->Index());
  // A parent left without children and without the mark can no longer expand, so it is closed.
  if (parent != nullptr && parent->children_.empty() && !parent->has_children_) parent->expanded_ = false;
  view->ShapeChanged();
  // During destruction no new selection is set or reported.
  if (replacement != nullptr && !view->destroying_) {
    view->selected_ = replacement;
    view->Change(replacement);
  }
}

void TTreeNodes::Removing(TTreeNode* Node) {
  if (owner_->editing_ == Node) owner_->EndEditing(false);
  // The recursion announces the deepest nodes first, so a parent's Delete comes after those of all
  // its children.
  for (auto& child : Node->children_) Removing(child.get());
  owner_->Delete(Node);
}

void TTreeNodes::Clear() {
  BeginUpdate();
  while (!roots_.empty()) Delete(roots_.back().get());
  EndUpdate();
}

int TTreeNodes::Count() const {
  int count = 0;
  // Walks every node in pre-order, hidden nodes included, so the cost grows with the whole tree.
  for (TTreeNode* n = GetFirstNode(); n != nullptr; n = n->GetNext()) ++count;
  return count;
}

TTreeNode* TTreeNodes::Item(int Index) const {
  int i = 0;
  // Negative indexes skip the walk and throw. The depth-first position counts hidden nodes too.
  if (Index >= 0)
    for (TTreeNode* n = GetFirstNode(); n != nullptr; n = n->GetNext(), ++i)
      if (i == Index) return n;
  throw EListError(Format("List index out of bounds (%d)", Index));
}

void TTreeNodes::BeginUpdate() { ++owner_->update_count_; }

void TTreeNodes::EndUpdate() {
  // An EndUpdate at zero does nothing; only the last of nested pairs calls ShapeChanged.
  if (owner_->update_count_ > 0 && --owner_->update_count_ == 0) owner_->ShapeChanged();
}

// ---- TCustomTreeView --------------------------------------------------------------------------

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TCustomControl(AOwner),
      items_(std::make_unique<TTreeNodes>(this)),
      editor_(this, [this](bool Accept) { EndEditing(Accept); }) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
}

TCustomTreeView::~TCustomTreeView() {
  // Every node is announced (OnDeletion) while the view is still whole.
  destroying_ = true;
  // destroying_ makes Delete skip picking a new selection and makes EndEditing return before Edit.
  items_->Clear();
}

void TCustomTreeView::SetShowRoot(bool Value) {
  show_root_ = Value;
  ShapeChanged();
}
void TCustomTreeView::SetShowButtons(bool Value) {
  show_buttons_ = Value;
  Invalidate();
}
void TCustomTreeView::SetIndent(int Value) {
  // Negative indents become 0.
  indent_ = std::max(0, Value);
  ShapeChanged();
}

void TCustomTreeView::SetImages(TCustomImageList* Value) {
  ReplaceReference(images_, Value, state_images_);
  // The image width moves every label, and RowHeight depends on the image height, so the rows are
  // laid out anew rather than just repainted.
  ShapeChanged();
}

void TCustomTreeView::SetStateImages(TCustomImageList* Value) {
  ReplaceReference(state_images_, Value, images_);
  ShapeChanged();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Only removals matter: a freed image list is dropped so Paint and the layout stop using it.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == images_) images_ = nullptr;
  if (AComponent == state_images_) state_images_ = nullptr;
}

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  // allow starts true, so with no handler every change is allowed.
  bool allow = true;
  if (OnChanging) OnChanging(this, Node, allow);
  return allow;
}
void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}
bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, Node, allow);
  return allow;
}
void TCustomTreeView::Expand(TTreeNode* Node) {
  if (OnExpanded) OnExpanded(this, Node);
}
bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, Node, allow);
  return allow;
}
void TCustomTreeView::Collapse(TTreeNode* Node) {
  if (OnCollapsed) OnCollapsed(this, Node);
}
void TCustomTreeView::Delete(TTreeNode* Node) {
  if (OnDeletion) OnDeletion(this, Node);
}
void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
  if (OnGetImageIndex) OnGetImageIndex(this, Node);
}
void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

bool TCustomTreeView::DoExpand(TTreeNode* Node, bool Value) {
  // Already being in the requested state counts as success and raises no events.
  if (Node == nullptr || Node->expanded_ == Value) return true;
  // Program code expands nodes outside the view's dispatch too: the handlers may free the view.
  TDispatchGuard guard(this);
  if (Value) {
    // A node without children or the mark cannot expand. OnExpanding may refuse, or fill in the
    // children.
    if (!Node->HasChildren() || !CanExpand(Node)) return false;
    if (Node->children_.empty()) {
      // Asked to be filled and still empty: the button goes.
      Node->has_children_ = false;
      ShapeChanged();
      return false;
    }
    // expanded_ is set only after OnExpanding has returned, so the rows rebuilt after ShapeChanged
    // include any children it added.
    Node->expanded_ = true;
    ShapeChanged();
    Expand(Node);
    return true;
  }
  if (!CanCollapse(Node)) return false;
  Node->expanded_ = false;
  ShapeChanged();
  // A selection inside the closed subtree would be hidden, so it moves up to Node through
  // SetSelected, and so through OnChanging.
  if (selected_ != nullptr && selected_->HasAsParent(Node)) SetSelected(Node);
  Collapse(Node);
  return true;
}

void TCustomTreeView::SetSelected(TTreeNode* Node) {
  // Reselecting the same node raises no events.
  if (Node == selected_) return;
  TDispatchGuard guard(this);  // OnChanging and OnChange may free the view
  if (!CanChange(Node)) return;
  selected_ = Node;
  // MakeVisible expands the ancestors and scrolls the row in before OnChange reports the change.
  if (Node != nullptr) Node->MakeVisible();
  Invalidate();
  Change(Node);
}

void TCustomTreeView::FullExpand() {
  // Only the top nodes are walked here; Expand(true) covers each subtree.
  for (TTreeNode* n = items_->GetFirstNode(); n != nullptr; n = n->GetNextSibling()) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = items_->GetFirstNode(); n != nullptr; n = n->GetNextSibling()) n->Collapse(true);
}

void TCustomTreeView::CustomSort(const TTVCompare& Compare, std::intptr_t Data, bool Recurse) {
  auto& roots = items_->roots_;
  // Sorts the top nodes the same way TTreeNode::CustomSort sorts children; a recursive sort
  // continues below each root.
  std::stable_sort(roots.begin(), roots.end(),
                   [&](const auto& a, const auto& b) { return Compare(a.get(), b.get(), Data) < 0; });
  if (Recurse)
    for (auto& root : roots) root->CustomSort(Compare, Data, true);
  ShapeChanged();
}

void TCustomTreeView::AlphaSort(bool Recurse) {
  CustomSort([](TTreeNode* a, TTreeNode* b, std::intptr_t) { return AnsiCompareText(a->Text(), b->Text()); }, 0,
             Recurse);
}

// ---- Rows and geometry ------------------------------------------------------------------------

const std::vector<TTreeNode*>& TCustomTreeView::Rows() const {
  // The cache is mutable so const lookups can rebuild it; ShapeChanged clears rows_valid_.
  if (rows_valid_) return rows_;
  rows_.clear();
  std::vector<TTreeNode*> stack;
  const auto& roots = items_->roots_;
  // An explicit stack filled in reverse yields pre-order: for roots A and B, with A expanded
  // holding A1, the rows are A, A1, B. Children of collapsed nodes are never pushed.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    TTreeNode* n = stack.back();
    stack.pop_back();
    rows_.push_back(n);
    if (n->expanded_)
      for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
  }
  rows_valid_ = true;
  return rows_;
}

int TCustomTreeView::RowOf(const TTreeNode* Node) const {
  const auto& rows = Rows();
  // Linear search over the rows; -1 when the node is hidden or absent.
  auto it = std::find(rows.begin(), rows.end(), Node);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int TCustomTreeView::NodeLeft(const TTreeNode* Node) const {
  // With ShowRoot every level shifts one more indent, leaving room for the top nodes' buttons. For
  // indent 19, level 1, ShowRoot and horz_pos_ 0, the result is 38.
  return (Node->Level() + (show_root_ ? 1 : 0)) * indent_ - horz_pos_;
}

TRect TCustomTreeView::LabelRect(const TTreeNode* Node, int Y, int Width) const {
  int x = NodeLeft(Node);
  // The state image takes room only on nodes with a state index. The normal image slot, plus a
  // one-pixel gap, is kept on every node, even one with no image.
  if (state_images_ != nullptr && Node->state_index_ >= 0) x += state_images_->Width();
  if (images_ != nullptr) x += images_->Width() + 1;
  return {x, Y, x + Width, Y + RowHeight()};
}

TRect TCustomTreeView::NodeRect(const TTreeNode* Node, bool TextOnly) const {
  const int row = RowOf(Node);
  if (row < 0) return {};
  // Rows above top_row_ get a negative y.
  const int y = (row - top_row_) * RowHeight();
  if (!TextOnly) return {0, y, ClientWidth(), y + RowHeight()};
  // The temporary measure holds its DC only while this expression runs.
  return LabelRect(Node, y, TLabelMeasure(Font()).Width(Node->text_));
}

int TCustomTreeView::ContentWidth() const {
  const TLabelMeasure measure(Font());
  int width = 0;
  // Adding horz_pos_ back undoes NodeLeft's scroll offset, so the width is measured from the
  // content start and does not depend on the current scroll.
  for (TTreeNode* n : Rows()) width = std::max(width, LabelRect(n, 0, measure.Width(n->text_)).Right + horz_pos_);
  return width;
}

int TCustomTreeView::MaxTopRow() const {
  // The last top row that still fills a page: 30 rows with 10 visible gives 20. At least one row
  // counts as visible, so a client shorter than a row can scroll to the last row.
  return std::max(0, static_cast<int>(Rows().size()) - std::max(1, VisibleCount()));
}

int TCustomTreeView::MaxHorzPos() const { return std::max(0, ContentWidth() - ClientWidth()); }

TCustomTreeView::TScrollState TCustomTreeView::ScrollInfo(int Bar) const {
  // The vertical range counts rows 0 to count-1, with the visible row count as the page. The
  // horizontal range counts pixels of content width.
  if (Bar == SB_VERT) return {0, std::max(0, static_cast<int>(Rows().size()) - 1), VisibleCount(), top_row_};
  return {0, ContentWidth(), ClientWidth(), horz_pos_};
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight()) return nullptr;
  // Integer division picks the row: with RowHeight 18, Y 40 is the third row from top_row_.
  const int row = top_row_ + Y / RowHeight();
  const auto& rows = Rows();
  return row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
}

void TCustomTreeView::ScrollTo(int TopRow, int HorzPos) {
  // Both positions clamp to their ranges; an unchanged result skips the scroll bar update and the
  // repaint.
  TopRow = std::clamp(TopRow, 0, MaxTopRow());
  HorzPos = std::clamp(HorzPos, 0, MaxHorzPos());
  if (TopRow == top_row_ && HorzPos == horz_pos_) return;
  top_row_ = TopRow;
  horz_pos_ = HorzPos;
  UpdateScrollBars();
  Invalidate();
}

void TCustomTreeView::ScrollRequest(int Bar, int Code, int Thumb) {
  // A line step is one row vertically and one indent horizontally.
  const int line = Bar == SB_VERT ? 1 : indent_;
  const std::optional<int> pos = ScrollRequestPos(ScrollInfo(Bar), Code, Thumb, line);
  // No position from ScrollRequestPos means nothing moves.
  if (!pos) return;
  if (Bar == SB_VERT) ScrollTo(*pos, horz_pos_);
  else ScrollTo(top_row_, *pos);
}

void TCustomTreeView::MakeRowVisible(int Row) {
  const int page = std::max(1, VisibleCount());
  int top = top_row_;
  // A row above the view becomes the top. A row below ends up on the last whole line: with page
  // 10, row 25 gives top 16.
  if (Row < top) top = Row;
  if (Row >= top + page) top = Row - page + 1;
  ScrollTo(top, horz_pos_);
}

void TCustomTreeView::ClampTopRow() { top_row_ = std::clamp(top_row_, 0, MaxTopRow()); }

void TCustomTreeView::UpdateScrollBars() {
  // in_scroll_update_ stops re-entry: showing or hiding a bar can resize the client and, through
  // WM_SIZE and ShapeChanged, call back here.
  if (!HandleAllocated() || in_scroll_update_ || update_count_ > 0) return;
  in_scroll_update_ = true;
  // Twice: showing or hiding one bar changes the page of the other.
  for (int pass = 0; pass < 2; ++pass) {
    ClampTopRow();
    horz_pos_ = std::clamp(horz_pos_, 0, MaxHorzPos());
    for (int bar : {SB_HORZ, SB_VERT}) SetScrollBarState(handle_, bar, ScrollInfo(bar));
  }
  in_scroll_update_ = false;
}

int TCustomTreeView::RowHeight() const {
  // The absolute value is used because the font height may be negative. A row is the font height
  // plus 5, and at least the image height plus 1.
  int h = std::abs(Font()->Height()) + 5;
  if (images_ != nullptr) h = std::max(h, images_->Height() + 1);
  return h;
}

// Counts whole rows only: a client height of 100 with rows of 18 gives 5.
int TCustomTreeView::VisibleCount() const { return std::max(0, ClientHeight() / RowHeight()); }

TTreeNode* TCustomTreeView::TopItem() const {
  const auto& rows = Rows();
  const int top = top_row_;
  // A top_row_ past the rows gives nullptr.
  return top < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(top)] : nullptr;
}

void TCustomTreeView::SetTopItem(TTreeNode* Node) {
  const int row = RowOf(Node);
  if (row >= 0) ScrollTo(row, horz_pos_);
}

void TCustomTreeView::ShapeChanged() {
  rows_valid_ = false;
  // rows_valid_ is cleared even during an update, so Rows still rebuilds; the clamp, scroll bars
  // and repaint wait for EndUpdate.
  if (update_count_ > 0) return;
  ClampTopRow();
  UpdateScrollBars();
  Invalidate();
}

void TCustomTreeView::BoundsChanged(const TRect& OldBounds) {
  TCustomControl::BoundsChanged(OldBounds);
  ShapeChanged();
}

void TCustomTreeView::CreateWnd() {
  TCustomControl::CreateWnd();
  // Now that there is a window, the scroll bars can be set.
  ShapeChanged();
}

void TCustomTreeView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Answering TVM_GETCOUNT walks the whole tree.
    case TVM_GETCOUNT: Message.Result = items_->Count(); return;
    case TVM_GETVISIBLECOUNT: Message.Result = VisibleCount(); return;
    case TVM_GETIMAGELIST:
    case TVM_SETIMAGELIST:
      Message.Result = ImageListMessage(*this, Message.Msg == TVM_SETIMAGELIST, Message.WParam,
                                        reinterpret_cast<HIMAGELIST>(Message.LParam));
      return;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const int bar = Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
      // LOWORD of WParam is the scroll code, and HIWORD the thumb position handed to
      // ScrollThumbPos.
      ScrollRequest(bar, LOWORD(Message.WParam), ScrollThumbPos(handle_, bar, HIWORD(Message.WParam)));
      Message.Result = 0;
      return;
    }
    case WM_MOUSEWHEEL: {
      const TWheelScroll wheel = WheelScroll(Message.WParam);
      // Each wheel line becomes one scroll request, with the code WheelScroll gives.
      for (int i = 0; i < wheel.Lines; ++i) ScrollRequest(SB_VERT, wheel.Code, 0);
      Message.Result = 0;
      return;
    }
    default: break;
  }
  TCustomControl::WndProc(Message);
  // Once the base has handled WM_SIZE the client size is new, so the page and the clamps are
  // redone.
  if (Message.Msg == WM_SIZE) ShapeChanged();
}

// ---- Input ------------------------------------------------------------------------------------

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus() && !Focused()) SetFocus();
  if (TTreeNode* node = GetNodeAt(X, Y)) {
    int left = NodeLeft(node);
    // A top-level node shows a button only with ShowRoot, matching what Paint draws.
    bool hasButton = show_buttons_ && node->HasChildren() && (node->parent_ != nullptr || show_root_);
    // The button zone is the indent column just left of NodeLeft. A left click there toggles the
    // node without selecting it.
    if (Button == TMouseButton::mbLeft && hasButton && X >= left - indent_ && X < left) {
      DoExpand(node, !node->expanded_);
    } else if (Button == TMouseButton::mbLeft || (Button == TMouseButton::mbRight && right_click_select_)) {
      SetSelected(node);
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTreeView::DblClick() {
  // Toggles only a node that has children or the mark, then lets the base raise its event.
  if (selected_ != nullptr && selected_->HasChildren()) DoExpand(selected_, !selected_->expanded_);
  TCustomControl::DblClick();
}

bool TCustomTreeView::WantsKey(WORD Key) {
  switch (Key) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
      return true;
    default:
      return TCustomControl::WantsKey(Key);
  }
}

void TCustomTreeView::SelectRow(int Row) {
  const auto& rows = Rows();
  if (rows.empty()) return;
  // Out-of-range rows clamp to the first or last, so Up on the first row stays there.
  Row = std::clamp(Row, 0, static_cast<int>(rows.size()) - 1);
  SetSelected(rows[static_cast<std::size_t>(Row)]);
}

void TCustomTreeView::KeyDown(WORD& Key, TShiftState Shift) {
  // The base runs first. Key is zeroed only for keys handled here, so others pass on.
  TCustomControl::KeyDown(Key, Shift);
  // -1 when nothing is selected or the selection is hidden; Down then goes to row 0.
  int row = selected_ != nullptr ? RowOf(selected_) : -1;
  // A page moves one row less than the visible count, keeping one row of overlap, and at least one
  // row.
  int page = std::max(1, VisibleCount() - 1);
  switch (Key) {
    case VK_UP: SelectRow(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: SelectRow(row + 1); break;
    case VK_PRIOR: SelectRow(row - page); break;
    case VK_NEXT: SelectRow(row + page); break;
    case VK_HOME: SelectRow(0); break;
    case VK_END: SelectRow(static_cast<int>(Rows().size()) - 1); break;
    case VK_F2: if (selected_ != nullptr) StartEditing(selected_); break;
    case VK_LEFT:
      if (selected_ == nullptr) break;
      // Left closes an open node, else moves to its parent. Right opens a closed node, else moves
      // to its first child.
      if (selected_->expanded_) DoExpand(selected_, false);
      else if (selected_->parent_ != nullptr) SetSelected(selected_->parent_);
      break;
    case VK_RIGHT:
      if (selected_ == nullptr || !selected_->HasChildren()) break;
      if (!selected_->expanded_) DoExpand(selected_, true);
      else SetSelected(selected_->GetFirstChild());
      break;
    default: return;
  }
  Key = 0;
}

// ---- Label editing ----------------------------------------------------------------------------

bool TCustomTreeView::StartEditing(TTreeNode* Node) {
  // The edit needs a window. An edit already in progress is accepted before a new one starts.
  if (read_only_ || Node == nullptr || !HandleAllocated()) return false;
  if (IsEditing()) EndEditing(true);
  TDispatchGuard guard(this);  // OnEditing may free the view
  bool allow = true;
  if (OnEditing) OnEditing(this, Node, allow);
  if (!allow) return false;
  // The label must be shown before its rect is read; DisplayRect of a hidden node is empty.
  Node->MakeVisible();
  editing_ = Node;
  const TRect label = Node->DisplayRect(true);
  // The edit covers the label, 20 pixels wider than it and at least 60 wide.
  editor_.Open(Bounds(label.Left, label.Top, std::max(label.Width() + 20, 60), label.Height()), Node->Text());
  return true;
}

void TCustomTreeView::EndEditing(bool Accept) {
  if (!IsEditing()) return;
  TTreeNode* node = editing_;
  editing_ = nullptr;  // first: hiding the edit moves the focus, which must not end it twice
  std::string text = editor_.Close(!destroying_);
  // During destruction nothing after Close runs, so OnEdited is not raised.
  if (destroying_) return;
  Edit(node, Accept ? &text : nullptr);
}

void TCustomTreeView::Edit(TTreeNode* Node, const std::string* Text) {
  // A cancelled edit raises nothing.
  if (Text == nullptr) return;
  std::string text = *Text;
  TDispatchGuard guard(this);  // OnEdited may free the view
  if (OnEdited) OnEdited(this, Node, text);
  // Only a node still found among the shown rows gets the text; RowOf compares pointers without
  // reading Node.
  if (RowOf(Node) >= 0) Node->SetText(text);
}

// ---- Painting ---------------------------------------------------------------------------------

void TCustomTreeView::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  const auto rows = Rows();  // a copy: image queries may change the tree
  const int rh = RowHeight();
  const TLabelMeasure measure(Font());
  // Stops at the first row starting below the client area, so a partly shown last row is still
  // painted.
  for (int r = top_row_; r < static_cast<int>(rows.size()) && (r - top_row_) * rh < ClientHeight(); ++r) {
    TTreeNode* node = rows[static_cast<std::size_t>(r)];
    const int y = (r - top_row_) * rh;
    int x = NodeLeft(node);
    if (show_buttons_ && node->HasChildren() && (node->parent_ != nullptr || show_root_))
      DrawExpandButton(canvas, Color(), x - indent_ / 2, y + rh / 2, node->expanded_);
    if (state_images_ != nullptr && node->state_index_ >= 0) {
      state_images_->Draw(canvas, x, y + (rh - state_images_->Height()) / 2, node->state_index_);
      x += state_images_->Width();
    }
    if (images_ != nullptr) {
      const bool sel = node == selected_;
      // The index events run before the index is read, so handlers can set it on each paint.
      if (sel) GetSelectedIndex(node);
      else GetImageIndex(node);
      int index = sel ? node->selected_index_ : node->image_index_;
      if (index >= 0) images_->Draw(canvas, x, y + (rh - images_->Height()) / 2, index);
      x += images_->Width() + 1;
    }
    TRect label{x, y, x + measure.Width(node->text_), y + rh};
    HDC dc = canvas->Handle();
    if (node == selected_) {
      // Without focus the selection is filled with the button face colour, and the text keeps the
      // font colour.
      canvas->Brush()->SetColor(Focused() ? clHighlight : clBtnFace);
      canvas->FillRect(label);
    }
    SelectObject(dc, Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(node == selected_ && Focused() ? clHighlightText : Font()->Color()));
    // Text starts after the left padding; the right padding only widens the fill and the focus
    // rectangle.
    TRect text{label.Left + kLabelPadding, label.Top, label.Right, label.Bottom};
    DrawText(dc, node->text_, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (node == selected_ && Focused()) canvas->DrawFocusRect(label);
  }
}
