/*
 * Works out where a list view's items sit and how far the view is scrolled, for each view style,
 * from the item count, the columns, the row height and the client size. Two positions are kept,
 * top_pos_ and horz_pos_, whose units depend on the style. ScrollBy, ScrollRequest and MakeVisible
 * all end in ScrollTo, which clamps the positions into 0..MaxTopPos and 0..MaxHorzPos and then
 * calls Update. Update sets both scroll bars and moves the header, and does nothing while the
 * view's items are being updated.
 */
#include "platform/controls/ListViewLayout.h"

#include <algorithm>

#include "platform/controls/ListView.h"
#include "platform/windowing/WindowTree.h"

namespace {

// Width of a column of items in list style (until LVM_SETCOLUMNWIDTH) and of a cell in
// small-icon style (pixels).
constexpr int kListColumnWidth = 120;
// A large-icon cell.
constexpr TSize kIconCell{76, 72};
// Report view: pixels one step of the horizontal bar scrolls.
constexpr int kReportLineWidth = 8;

// The room an item's small image takes before its label.
int SmallImageWidth(const TCustomImageList* Images) { return Images != nullptr ? Images->Width() + 2 : 0; }

// A part of a cell laid out as a row: the icon at its left, the label after it.
TRect RowCellPart(const TRect& Cell, int IconWidth, TDisplayCode Code) {
  // With a cell spanning 0..120 and 18 pixels of icon room, drIcon is 0..18 and drLabel is
  // 18..120; drBounds and drSelectBounds give the whole cell.
  if (Code == TDisplayCode::drIcon) return {Cell.Left, Cell.Top, Cell.Left + IconWidth, Cell.Bottom};
  if (Code == TDisplayCode::drLabel) return {Cell.Left + IconWidth, Cell.Top, Cell.Right, Cell.Bottom};
  return Cell;
}

// A part of a large-icon cell: the icon on top, the label under it.
TRect LargeIconCellPart(const TRect& Cell, const TCustomImageList* Images, TDisplayCode Code) {
  // Without large images the icon is taken as 32 pixels high. The icon part runs from 2 below the
  // cell top to 4 plus the icon height, and the label fills the rest of the cell.
  const int iconHeight = Images != nullptr ? Images->Height() : 32;
  if (Code == TDisplayCode::drIcon) return {Cell.Left, Cell.Top + 2, Cell.Right, Cell.Top + 4 + iconHeight};
  if (Code == TDisplayCode::drLabel) return {Cell.Left, Cell.Top + 4 + iconHeight, Cell.Right, Cell.Bottom};
  return Cell;
}

}  // namespace

TListViewLayout::TListViewLayout(TCustomListView& View) : v_(View), list_column_width_(kListColumnWidth) {}

void TListViewLayout::SetListColumnWidth(int Width) {
  // An unchanged width returns early, so there is no layout and no repaint.
  if (Width == list_column_width_) return;
  list_column_width_ = Width;
  Update();
  v_.Invalidate();
}

// ---- Geometry ---------------------------------------------------------------------------------

int TListViewLayout::TopIndex() const {
  // List style: each column shown holds ItemsPerColumn items, so 10 per column with horz_pos_ 3
  // gives item 30. Icon styles turn the pixel offset into whole grid rows: top_pos_ 150 with
  // 72-pixel cells and 4 columns gives row 2, item 8.
  switch (v_.view_style_) {
    case TViewStyle::vsReport: return top_pos_;
    case TViewStyle::vsList: return horz_pos_ * ItemsPerColumn();
    default: return (top_pos_ / IconCell().cy) * IconColumns();
  }
}

int TListViewLayout::TotalColumnWidth() const {
  int total = 0;
  for (int i = 0; i < v_.columns_->Count(); ++i) total += v_.columns_->Items(i)->Width();
  return total;
}

// This counts whole rows of the full client height and is never below 1, which keeps the divisions
// by it in ListColumns, ItemRect and IndexAt defined.
int TListViewLayout::ItemsPerColumn() const { return std::max(1, v_.ClientHeight() / v_.RowHeight()); }

int TListViewLayout::PageColumns() const { return std::max(1, v_.ClientWidth() / list_column_width_); }

// List style: the columns the items fill.
int TListViewLayout::ListColumns() const { return (v_.items_->Count() + ItemsPerColumn() - 1) / ItemsPerColumn(); }

TSize TListViewLayout::IconCell() const {
  // Small-icon cells are one list column wide and one row high. Large-icon cells have a fixed
  // size.
  return v_.view_style_ == TViewStyle::vsIcon ? kIconCell : TSize{kListColumnWidth, v_.RowHeight()};
}

int TListViewLayout::IconColumns() const { return std::max(1, v_.ClientWidth() / IconCell().cx); }

int TListViewLayout::ContentHeight() const {
  // The row count rounds up: 9 items over 4 columns make 3 rows, which is 216 pixels with 72-pixel
  // cells.
  const int rows = (v_.items_->Count() + IconColumns() - 1) / IconColumns();
  return rows * IconCell().cy;
}

int TListViewLayout::CountPerPage() const {
  if (v_.view_style_ == TViewStyle::vsReport) return v_.VisibleRowCount();
  if (v_.view_style_ == TViewStyle::vsList) return ItemsPerColumn() * PageColumns();
  return v_.items_->Count();
}

int TListViewLayout::MaxTopPos() const {
  switch (v_.view_style_) {
    // In report style the top row may go no further than leaves a full page shown: 100 items at 20
    // rows per page give 80. The page counts as at least one row, so the last item can still reach
    // the top. List style never scrolls vertically.
    case TViewStyle::vsReport: return std::max(0, v_.items_->Count() - std::max(1, v_.VisibleRowCount()));
    case TViewStyle::vsList: return 0;
    default: return std::max(0, ContentHeight() - v_.ClientHeight());
  }
}

int TListViewLayout::MaxHorzPos() const {
  switch (v_.view_style_) {
    case TViewStyle::vsReport: return std::max(0, TotalColumnWidth() - v_.ClientWidth());
    // List style counts columns of items: 25 items at 10 per column fill 3 columns, so with 2
    // columns per page the maximum is 1.
    case TViewStyle::vsList: return std::max(0, ListColumns() - PageColumns());
    default: return 0;
  }
}

TScrollBarState TListViewLayout::ScrollInfo(int Bar) const {
  TScrollBarState s;
  switch (v_.view_style_) {
    case TViewStyle::vsReport:
      // The report's vertical range is 0..Count-1 with a page of rows; its horizontal range spans
      // the columns' total width in pixels. List style leaves its vertical state default-built,
      // and the icon styles report an empty horizontal range.
      if (Bar == SB_VERT) s = {0, std::max(0, v_.items_->Count() - 1), v_.VisibleRowCount(), top_pos_};
      else s = {0, TotalColumnWidth(), v_.ClientWidth(), horz_pos_};
      break;
    case TViewStyle::vsList:
      if (Bar == SB_HORZ) s = {0, std::max(0, ListColumns() - 1), PageColumns(), horz_pos_};
      break;
    default:
      if (Bar == SB_VERT) s = {0, ContentHeight(), v_.ClientHeight(), top_pos_};
      else s = {0, 0, v_.ClientWidth(), 0};
      break;
  }
  return s;
}

TRect TListViewLayout::ItemRect(int Index, TDisplayCode Code) const {
  // An index outside the items gives an empty rectangle.
  if (Index < 0 || Index >= v_.items_->Count()) return {};
  switch (v_.view_style_) {
    case TViewStyle::vsReport: return ReportItemRect(Index, Code);
    case TViewStyle::vsIcon: return LargeIconCellPart(GridCell(Index), v_.large_images_, Code);
    case TViewStyle::vsList: {
      const int perColumn = ItemsPerColumn();
      // The x position is the item's column minus the first column shown: item 25 at 10 per column
      // with horz_pos_ 1 sits in the second column shown, at row 5.
      const int x = (Index / perColumn - horz_pos_) * list_column_width_;
      const int y = (Index % perColumn) * v_.RowHeight();
      return RowCellPart({x, y, x + list_column_width_, y + v_.RowHeight()}, SmallImageWidth(v_.small_images_), Code);
    }
    default: return RowCellPart(GridCell(Index), SmallImageWidth(v_.small_images_), Code);
  }
}

// A row across every column; its icon and label lie in the first column.
TRect TListViewLayout::ReportItemRect(int Index, TDisplayCode Code) const {
  // Rows count down from top_pos_ below the header. The row starts at -horz_pos_, so it slides
  // sideways with the header. The label runs from after the icon to the first column's right edge.
  const int y = v_.HeaderHeight() + (Index - top_pos_) * v_.RowHeight();
  const int captionWidth = v_.columns_->Count() > 0 ? v_.columns_->Items(0)->Width() : TotalColumnWidth();
  const TRect bounds{-horz_pos_, y, TotalColumnWidth() - horz_pos_, y + v_.RowHeight()};
  const int iconWidth = SmallImageWidth(v_.small_images_);
  if (Code == TDisplayCode::drBounds || Code == TDisplayCode::drSelectBounds) return bounds;
  if (Code == TDisplayCode::drIcon) return {bounds.Left + 2, y, bounds.Left + 2 + iconWidth, bounds.Bottom};
  return {bounds.Left + 2 + iconWidth, y, bounds.Left + captionWidth, bounds.Bottom};
}

TRect TListViewLayout::GridCell(int Index) const {
  const TSize cell = IconCell();
  // Cells are filled row by row: with 4 columns, item 9 sits in column 1 of row 2. Only y takes
  // the scroll offset.
  const int x = (Index % IconColumns()) * cell.cx;
  const int y = (Index / IconColumns()) * cell.cy - top_pos_;
  return {x, y, x + cell.cx, y + cell.cy};
}

int TListViewLayout::IndexAt(TPoint Pos) const {
  const int count = v_.items_->Count();
  // A point outside the client area hits no item.
  if (Pos.X < 0 || Pos.Y < 0 || Pos.X >= v_.ClientWidth() || Pos.Y >= v_.ClientHeight()) return -1;
  switch (v_.view_style_) {
    case TViewStyle::vsReport: {
      if (Pos.Y < v_.HeaderHeight()) return -1;
      const int index = top_pos_ + (Pos.Y - v_.HeaderHeight()) / v_.RowHeight();
      if (index >= count) return -1;
      // Without whole-row selection only the caption column is the item.
      const TRect hit = v_.row_select_ ? ItemRect(index, TDisplayCode::drBounds)
                                       : TRect{ItemRect(index, TDisplayCode::drBounds).Left, 0,
                                               ItemRect(index, TDisplayCode::drLabel).Right, v_.ClientHeight()};
      // The row is already chosen from Y, so only X is tested. Without row select, the hit area
      // ends at the caption column's label edge.
      return Pos.X >= hit.Left && Pos.X < hit.Right ? index : -1;
    }
    case TViewStyle::vsList: {
      const int column = Pos.X / list_column_width_ + horz_pos_;
      const int row = Pos.Y / v_.RowHeight();
      // A partial row at the bottom counts as empty space, as does an index past the count.
      if (row >= ItemsPerColumn()) return -1;
      const int index = column * ItemsPerColumn() + row;
      return index < count ? index : -1;
    }
    default: {
      const TSize cell = IconCell();
      // A point to the right of the last whole grid column misses. Y adds the pixel offset to find
      // the grid row.
      const int column = Pos.X / cell.cx;
      if (column >= IconColumns()) return -1;
      const int index = ((Pos.Y + top_pos_) / cell.cy) * IconColumns() + column;
      return index < count ? index : -1;
    }
  }
}

// ---- Scrolling --------------------------------------------------------------------------------

void TListViewLayout::ScrollTo(int TopPos, int HorzPos) {
  // Requests past either end stop at that end. An unchanged position skips the layout and the
  // repaint.
  TopPos = std::clamp(TopPos, 0, MaxTopPos());
  HorzPos = std::clamp(HorzPos, 0, MaxHorzPos());
  if (TopPos == top_pos_ && HorzPos == horz_pos_) return;
  top_pos_ = TopPos;
  horz_pos_ = HorzPos;
  Update();
  v_.Invalidate();
}

void TListViewLayout::ScrollBy(int DX, int DY) {
  switch (v_.view_style_) {
    // Report style truncates DY to whole rows, so a DY smaller than a row height does nothing.
    // List style turns DX into columns and ignores DY. The icon styles scroll by pixels.
    case TViewStyle::vsReport: ScrollTo(top_pos_ + DY / v_.RowHeight(), horz_pos_ + DX); break;
    case TViewStyle::vsList: ScrollTo(0, horz_pos_ + DX / list_column_width_); break;
    default: ScrollTo(top_pos_ + DY, horz_pos_ + DX); break;
  }
}

void TListViewLayout::ScrollRequest(int Bar, int Code, int Thumb) {
  const TViewStyle style = v_.view_style_;
  // One line step is a row or a column of items by default. It is kReportLineWidth pixels on the
  // report's horizontal bar and a cell height on the icon styles' vertical bar. ScrollRequestPos
  // turns the SB_* code into a new position, or none.
  int line = 1;
  if (style == TViewStyle::vsReport && Bar == SB_HORZ) line = kReportLineWidth;
  if ((style == TViewStyle::vsIcon || style == TViewStyle::vsSmallIcon) && Bar == SB_VERT) line = IconCell().cy;
  const std::optional<int> pos = ScrollRequestPos(ScrollInfo(Bar), Code, Thumb, line);
  if (!pos) return;
  if (Bar == SB_VERT) ScrollTo(*pos, horz_pos_);
  else ScrollTo(top_pos_, *pos);
}

void TListViewLayout::MakeVisible(int Index) {
  if (Index < 0) return;
  switch (v_.view_style_) {
    case TViewStyle::vsReport: {
      // The top moves just far enough: an item above the page becomes the top row, and one below
      // it becomes the bottom row. With 20 rows per page and top 10, item 35 makes the top 16.
      const int page = std::max(1, v_.VisibleRowCount());
      int top = top_pos_;
      if (Index < top) top = Index;
      if (Index >= top + page) top = Index - page + 1;
      ScrollTo(top, horz_pos_);
      break;
    }
    case TViewStyle::vsList: {
      // The item's column becomes the first or the last column shown, in the same way as the
      // report's rows.
      const int column = Index / ItemsPerColumn();
      int first = horz_pos_;
      if (column < first) first = column;
      if (column >= first + PageColumns()) first = column - PageColumns() + 1;
      ScrollTo(0, first);
      break;
    }
    default: {
      // The pixel offset shifts by as much as the cell sticks out above or below the client area.
      // The horizontal position goes back to 0.
      const TRect r = ItemRect(Index, TDisplayCode::drBounds);
      int top = top_pos_;
      if (r.Top < 0) top += r.Top;
      if (r.Bottom > v_.ClientHeight()) top += r.Bottom - v_.ClientHeight();
      ScrollTo(top, 0);
      break;
    }
  }
}

void TListViewLayout::Update() {
  // in_update_ blocks a nested call while the bars are being set, since showing or hiding a bar
  // resizes the client.
  if (v_.update_count_ > 0 || in_update_) return;
  in_update_ = true;
  // Twice: showing or hiding one bar changes the page of the other.
  for (int pass = 0; pass < 2; ++pass) {
    ClampPositions();
    UpdateScrollBars();
  }
  in_update_ = false;
  // Clamps once more after the last bar change, which may have altered the client size.
  ClampPositions();
  // The header slides with the horizontal scroll, like the rows under it.
  v_.header_.Place(-horz_pos_, std::max(v_.ClientWidth() + horz_pos_, TotalColumnWidth()), v_.HeaderHeight());
}

void TListViewLayout::ClampPositions() {
  top_pos_ = std::clamp(top_pos_, 0, MaxTopPos());
  horz_pos_ = std::clamp(horz_pos_, 0, MaxHorzPos());
}

void TListViewLayout::UpdateScrollBars() {
  // Without a window there are no bars to set; the positions stay clamped all the same.
  if (!v_.HandleAllocated()) return;
  for (int bar : {SB_HORZ, SB_VERT}) SetScrollBarState(v_.handle_, bar, ScrollInfo(bar));
}
