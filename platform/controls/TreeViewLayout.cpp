/*
 * Computes where each shown node of a tree view sits and how far the view is scrolled. The rows
 * come from a depth-first walk of the expanded tree and are cached until RowsChanged. Every
 * rectangle, hit test and scroll limit is worked out from a row index, the view's row height and
 * indent, and the two scroll positions. Label widths are measured in a memory DC that holds the
 * view's font. ScrollTo and UpdateScrollBars keep both positions clamped and copy the bar state to
 * the window.
 */
#include "platform/controls/TreeViewLayout.h"

#include <algorithm>

#include "platform/controls/TreeView.h"
#include "platform/graphics/Gdi.h"

TTreeViewLayout::TLabelMeasure::TLabelMeasure(TFont* Font) : dc_(CreateCompatibleDC(nullptr)) {
  SelectObject(dc_, Font->Handle());
}

TTreeViewLayout::TLabelMeasure::~TLabelMeasure() { DeleteDC(dc_); }

int TTreeViewLayout::TLabelMeasure::Width(const std::string& Text) const {
  TSize size;
  GetTextExtentPoint32(dc_, Text, &size);
  return size.cx + 2 * kLabelPadding;
}

const std::vector<TTreeNode*>& TTreeViewLayout::Rows() const {
  if (rows_valid_) return rows_;
  rows_.clear();
  std::vector<TTreeNode*> stack;
  const auto& roots = v_.items_->roots_;
  // Roots are pushed in reverse so the first root is popped first, and children are pushed the
  // same way. This gives preorder: a node's row comes before the rows of its shown descendants,
  // and those come before its next sibling.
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

int TTreeViewLayout::RowOf(const TTreeNode* Node) const {
  const auto& rows = Rows();
  auto it = std::find(rows.begin(), rows.end(), Node);
  // A linear search through the rows, so each call costs time in proportion to the number of shown
  // rows.
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int TTreeViewLayout::NodeLeft(const TTreeNode* Node) const {
  // Example: a level-2 node with show_root_ set, an indent of 19 and horz_pos_ 10 gives
  // (2+1)*19-10 = 47.
  return (Node->Level() + (v_.show_root_ ? 1 : 0)) * v_.indent_ - horz_pos_;
}

TRect TTreeViewLayout::LabelRect(const TTreeNode* Node, int Y, int Width) const {
  int x = NodeLeft(Node);
  if (v_.state_images_ != nullptr && Node->state_index_ >= 0) x += v_.state_images_->Width();
  if (v_.images_ != nullptr) x += v_.images_->Width() + 1;
  return {x, Y, x + Width, Y + v_.RowHeight()};
}

TRect TTreeViewLayout::DisplayRect(const TTreeNode* Node, bool TextOnly) const {
  const int row = RowOf(Node);
  if (row < 0) return {};
  // The y value is measured from the first visible row, so a row above top_row_ gets a negative y.
  const int y = (row - top_row_) * v_.RowHeight();
  if (!TextOnly) return {0, y, v_.ClientWidth(), y + v_.RowHeight()};
  // Each call builds a TLabelMeasure, which creates a memory DC and deletes it again.
  return LabelRect(Node, y, TLabelMeasure(v_.Font()).Width(Node->text_));
}

int TTreeViewLayout::ContentWidth() const {
  const TLabelMeasure measure(v_.Font());
  int width = 0;
  // Adding horz_pos_ back cancels the scroll offset that NodeLeft subtracts, so the content width
  // does not change as the view scrolls.
  for (TTreeNode* n : Rows()) width = std::max(width, LabelRect(n, 0, measure.Width(n->text_)).Right + horz_pos_);
  return width;
}

int TTreeViewLayout::MaxTopRow() const {
  // Example: with 30 rows and 10 visible, the largest top row is 20. A VisibleCount of 0 counts as
  // 1.
  return std::max(0, static_cast<int>(Rows().size()) - std::max(1, v_.VisibleCount()));
}

int TTreeViewLayout::MaxHorzPos() const { return std::max(0, ContentWidth() - v_.ClientWidth()); }

TScrollBarState TTreeViewLayout::ScrollInfo(int Bar) const {
  // The vertical range runs from 0 to the last row's index, and a page is the visible row count.
  // The horizontal range is in pixels.
  if (Bar == SB_VERT) return {0, std::max(0, static_cast<int>(Rows().size()) - 1), v_.VisibleCount(), top_row_};
  return {0, ContentWidth(), v_.ClientWidth(), horz_pos_};
}

TTreeNode* TTreeViewLayout::NodeAt(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= v_.ClientWidth() || Y >= v_.ClientHeight()) return nullptr;
  // Uses integer division. Example: with RowHeight 16, Y 40 and top_row_ 5, the result is row 5 +
  // 2 = 7.
  const int row = top_row_ + Y / v_.RowHeight();
  const auto& rows = Rows();
  return row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
}

void TTreeViewLayout::ScrollTo(int TopRow, int HorzPos) {
  TopRow = std::clamp(TopRow, 0, MaxTopRow());
  HorzPos = std::clamp(HorzPos, 0, MaxHorzPos());
  // When neither position changes after clamping, the scroll bars are not reset and nothing is
  // repainted.
  if (TopRow == top_row_ && HorzPos == horz_pos_) return;
  top_row_ = TopRow;
  horz_pos_ = HorzPos;
  UpdateScrollBars();
  v_.Invalidate();
}

void TTreeViewLayout::ScrollRequest(int Bar, int Code, int Thumb) {
  // A line step is one row on the vertical bar and one indent, in pixels, on the horizontal bar.
  const int line = Bar == SB_VERT ? 1 : v_.indent_;
  const std::optional<int> pos = ScrollRequestPos(ScrollInfo(Bar), Code, Thumb, line);
  if (!pos) return;
  if (Bar == SB_VERT) ScrollTo(*pos, horz_pos_);
  else ScrollTo(top_row_, *pos);
}

void TTreeViewLayout::MakeRowVisible(int Row) {
  const int page = std::max(1, v_.VisibleCount());
  int top = top_row_;
  if (Row < top) top = Row;
  // Example: with top_row_ 3, a page of 10 and Row 15, the new top is 6, which makes row 15 the
  // last visible row.
  if (Row >= top + page) top = Row - page + 1;
  ScrollTo(top, horz_pos_);
}

void TTreeViewLayout::ClampTopRow() { top_row_ = std::clamp(top_row_, 0, MaxTopRow()); }

void TTreeViewLayout::UpdateScrollBars() {
  // in_scroll_update_ stops nested calls while the bars are being set. With no window, or while
  // the view is in an update, the bars are left as they are.
  if (!v_.HandleAllocated() || in_scroll_update_ || v_.update_count_ > 0) return;
  in_scroll_update_ = true;
  // Twice: showing or hiding one bar changes the page of the other.
  for (int pass = 0; pass < 2; ++pass) {
    ClampTopRow();
    horz_pos_ = std::clamp(horz_pos_, 0, MaxHorzPos());
    for (int bar : {SB_HORZ, SB_VERT}) SetScrollBarState(v_.handle_, bar, ScrollInfo(bar));
  }
  in_scroll_update_ = false;
}
