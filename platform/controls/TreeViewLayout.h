#pragma once
// Where a tree view's nodes sit and how far the view is scrolled: one row per shown node (a
// node whose ancestors are all expanded), indented by level; the vertical position counts rows,
// the horizontal one pixels. The layout keeps the shown rows (rebuilt after the tree changes
// shape), both positions held inside the content, and the window's scroll bars in step. It
// belongs to its view and reads the view's nodes, font, images and client size. GUI thread only.

#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/windowing/ScrollBars.h"

class TCustomTreeView;
class TFont;
class TTreeNode;

class TTreeViewLayout {
 public:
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
  // Room between a label's edge and its text.
  static constexpr int kLabelPadding = 2;

  explicit TTreeViewLayout(TCustomTreeView& View) : v_(View) {}
  TTreeViewLayout(const TTreeViewLayout&) = delete;
  TTreeViewLayout& operator=(const TTreeViewLayout&) = delete;

  [[nodiscard]] int TopRow() const { return top_row_; }
  [[nodiscard]] int HorzPos() const { return horz_pos_; }

  // Shown nodes in order; rebuilt on the first use after RowsChanged.
  [[nodiscard]] const std::vector<TTreeNode*>& Rows() const;
  void RowsChanged() { rows_valid_ = false; }
  // The row showing Node, -1 while it is hidden.
  [[nodiscard]] int RowOf(const TTreeNode* Node) const;
  // Where the node's row content starts (its expand button lies one indent to the left).
  [[nodiscard]] int NodeLeft(const TTreeNode* Node) const;
  // The node's label on the row starting at Y, its text Width wide (padding included): after
  // the state image and the image.
  [[nodiscard]] TRect LabelRect(const TTreeNode* Node, int Y, int Width) const;
  // Client coordinates of the node's row (TextOnly: of its label); empty while it is hidden.
  [[nodiscard]] TRect DisplayRect(const TTreeNode* Node, bool TextOnly) const;
  [[nodiscard]] TScrollBarState ScrollInfo(int Bar) const;
  // The node on a client point's row, nullptr for none.
  [[nodiscard]] TTreeNode* NodeAt(int X, int Y) const;

  void ScrollTo(int TopRow, int HorzPos);
  // A WM_VSCROLL / WM_HSCROLL request (SB_* code, thumb position).
  void ScrollRequest(int Bar, int Code, int Thumb);
  // Scrolls just enough to bring the row in.
  void MakeRowVisible(int Row);
  // Holds the first row inside the rows (the tree changed shape).
  void ClampTopRow();
  // Holds both positions inside the content and sets the scroll bars (not while the view has no
  // window or is being updated).
  void UpdateScrollBars();

 private:
  [[nodiscard]] int ContentWidth() const;
  [[nodiscard]] int MaxTopRow() const;
  [[nodiscard]] int MaxHorzPos() const;

  TCustomTreeView& v_;
  int top_row_ = 0;
  int horz_pos_ = 0;
  bool in_scroll_update_ = false;
  mutable bool rows_valid_ = false;
  mutable std::vector<TTreeNode*> rows_;
};
