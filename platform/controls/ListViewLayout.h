#pragma once
// Where a list view's items sit and how far the view is scrolled, per view style:
//   report   rows under the column header; the vertical position counts rows, the horizontal
//            one pixels
//   list     columns of items, filled top to bottom; the horizontal position counts columns
//   icons    a grid of cells filled row by row; the vertical position counts pixels
// The layout keeps both positions and the width of a column of items in list style, holds the
// positions inside the content, and keeps the window's scroll bars and the header in step with
// them. It belongs to its view and reads the view's items, columns, images and client size.
// GUI thread only.

#include "platform/core/Types.h"
#include "platform/windowing/ScrollBars.h"

class TCustomListView;
enum class TDisplayCode;

class TListViewLayout {
 public:
  explicit TListViewLayout(TCustomListView& View);
  TListViewLayout(const TListViewLayout&) = delete;
  TListViewLayout& operator=(const TListViewLayout&) = delete;

  // Report: the first row shown; icons: pixels scrolled down; list: 0.
  [[nodiscard]] int TopPos() const { return top_pos_; }
  // Report and icons: pixels scrolled sideways; list: the first column of items shown.
  [[nodiscard]] int HorzPos() const { return horz_pos_; }
  // Back to the start, without laying out (the caller does).
  void Rewind() { top_pos_ = horz_pos_ = 0; }
  // List style: the width of a column of items (LVM_SETCOLUMNWIDTH); setting lays out again.
  [[nodiscard]] int ListColumnWidth() const { return list_column_width_; }
  void SetListColumnWidth(int Width);

  // ---- Geometry
  // The first item shown (report: the top row; list: the top of the first column shown).
  [[nodiscard]] int TopIndex() const;
  [[nodiscard]] int TotalColumnWidth() const;
  [[nodiscard]] int ItemsPerColumn() const;
  // List style: columns of items that fit the client width (at least 1).
  [[nodiscard]] int PageColumns() const;
  [[nodiscard]] TSize IconCell() const;
  [[nodiscard]] int IconColumns() const;
  // Items a page holds: rows in report view, whole columns in list view, all in the icon views.
  [[nodiscard]] int CountPerPage() const;
  [[nodiscard]] TScrollBarState ScrollInfo(int Bar) const;
  [[nodiscard]] TRect ItemRect(int Index, TDisplayCode Code) const;
  // The item under a client point, -1 for none.
  [[nodiscard]] int IndexAt(TPoint Pos) const;

  // ---- Scrolling
  void ScrollTo(int TopPos, int HorzPos);
  // By pixels, vertically rounded to whole rows in report and list style.
  void ScrollBy(int DX, int DY);
  // A WM_VSCROLL / WM_HSCROLL request (SB_* code, thumb position).
  void ScrollRequest(int Bar, int Code, int Thumb);
  // Scrolls just enough to bring the item in.
  void MakeVisible(int Index);
  // Holds the positions inside the content, sets the scroll bars and places the header; does
  // nothing while the view's items are being updated.
  void Update();

 private:
  [[nodiscard]] int ListColumns() const;
  [[nodiscard]] int ContentHeight() const;
  [[nodiscard]] int MaxTopPos() const;
  [[nodiscard]] int MaxHorzPos() const;
  [[nodiscard]] TRect ReportItemRect(int Index, TDisplayCode Code) const;
  // Icon styles: the cell of the item in the grid.
  [[nodiscard]] TRect GridCell(int Index) const;
  void ClampPositions();
  void UpdateScrollBars();

  TCustomListView& v_;
  int top_pos_ = 0;
  int horz_pos_ = 0;
  int list_column_width_;
  bool in_update_ = false;  // a bar shown or hidden resizes the client while laying out
};
