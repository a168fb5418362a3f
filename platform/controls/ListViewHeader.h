#pragma once
// The report view's column header as its list view sees it: the header window is made while
// the view shows a report with column headers and has a window, dropped otherwise; it shows
// the view's columns, slides sideways with the rows under it, and reports back a divider
// dragged (the column's new width) and a section clicked (ColumnClick). It belongs to its view.
// GUI thread only.

#include <memory>

#include "platform/controls/Header.h"

class TCustomListView;

class TListViewHeader {
 public:
  explicit TListViewHeader(TCustomListView& View) : v_(View) {}
  TListViewHeader(const TListViewHeader&) = delete;
  TListViewHeader& operator=(const TListViewHeader&) = delete;

  // The header window, nullptr while there is none.
  [[nodiscard]] HWND Handle() const { return window_ ? window_->Handle() : nullptr; }
  // Makes or drops the header window as the view's style, column-header setting and window ask.
  void Update();
  void Drop() { window_.reset(); }
  // The columns changed: the header shows them anew and the view lays out and repaints.
  void ColumnsChanged();
  // Moves the header window (view client coordinates, at the top).
  void Place(int Left, int Width, int Height);

 private:
  void Create();

  TCustomListView& v_;
  std::unique_ptr<THeaderWindow> window_;
};
