#pragma once
// The list box: a column (or several) of text items with single, multiple or extended
// selection, plain or owner-drawn at a fixed height.
//
// As with the edit, the window's own behaviour (item storage, the LB_* messages, selection by
// mouse and keys, scrolling, painting) sits in DefaultHandler, after the framework chain, so a
// control hooking the window sees every LB_* message. Items changed through `Items` go through
// LB_ADDSTRING / LB_INSERTSTRING / LB_DELETESTRING / LB_RESETCONTENT when the window exists.
//
// Scrolling: one column scrolls by items on the window's vertical bar (range 0..Count-1, page =
// whole rows shown, position = TopIndex); several columns scroll by columns on the horizontal
// bar (range 0..column count-1, page = Columns). Every scroll repaints the whole list with an
// erase (WM_ERASEBKGND), so a control that mirrors the bars can follow. A selection change by
// the user is told to the parent as WM_COMMAND LBN_SELCHANGE, coming back as CN_COMMAND and
// running Click. GUI thread.

#include <string>
#include <vector>

#include "platform/controls/WinControl.h"
#include "platform/core/Strings.h"

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr LRESULT LB_ERR = -1;

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;

constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;

constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

// lParam of WM_DRAWITEM (and CN_DRAWITEM).
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  TRect rcItem;
  ULONG_PTR itemData = 0;
};

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed };
enum class TOwnerDrawStateFlag { odSelected, odGrayed, odDisabled, odChecked, odFocused };
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;
class TCustomListBox;
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  // The items; changes reach the window as LB_* messages.
  [[nodiscard]] TStrings* Items() const;
  void SetItems(TStrings* Value);
  void Clear();

  // The selected item of a single-selection list, the focused one of a multi-selection list;
  // -1 for none. A write selects it (alone) and scrolls it into view.
  [[nodiscard]] int ItemIndex() const;
  void SetItemIndex(int Value);
  [[nodiscard]] int TopIndex() const { return top_index_; }
  void SetTopIndex(int Value);
  [[nodiscard]] int ItemHeight() const { return item_height_; }
  void SetItemHeight(int Value);
  [[nodiscard]] bool MultiSelect() const { return multi_select_; }
  void SetMultiSelect(bool Value);
  [[nodiscard]] bool ExtendedSelect() const { return extended_select_; }
  void SetExtendedSelect(bool Value);
  [[nodiscard]] bool Selected(int Index) const;
  // Raises EListError for an index outside the items.
  void SetSelected(int Index, bool Value);
  [[nodiscard]] int SelCount() const;
  void SelectAll();
  void ClearSelection();
  [[nodiscard]] bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);
  // 0: one column scrolled vertically; n: n columns shown, scrolled by columns.
  [[nodiscard]] int Columns() const { return columns_; }
  void SetColumns(int Value);
  [[nodiscard]] TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle Value);
  [[nodiscard]] TCanvas* Canvas() const { return canvas_.get(); }

  // Client rectangle of an item (where it would be, also when scrolled out of view).
  [[nodiscard]] TRect ItemRect(int Index) const;
  // The item at a client point; with Existing, -1 below the last item, else the index a new
  // item there would get.
  [[nodiscard]] int ItemAtPos(TPoint Pos, bool Existing) const;

  TDrawItemEvent OnDrawItem;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void WMPaint(TMessage& Message) override;
  void WMEraseBkgnd(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void WMLButtonDown(TMessage& Message) override;
  void WMLButtonDblClk(TMessage& Message) override;
  void WMMouseMove(TMessage& Message) override;
  void WMLButtonUp(TMessage& Message) override;
  bool WantsKey(WORD Key) override;
  // Paints one item on Canvas: OnDrawItem when set for an owner-drawn list, else text with the
  // selection colours and a focus frame.
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);

 private:
  // The items as a TStrings (Items): through the window's messages when it has one, else
  // straight to the storage below.
  class TItemStrings;
  struct Item {
    std::string text;
    TObject* object = nullptr;
    bool selected = false;
  };
  // The window's own handling; false when the message is not the list box's.
  bool HandleNative(TMessage& M);

  // ---- The rows and columns as the window shows them ----
  // Whole rows in the client height (at least 1).
  [[nodiscard]] int RowsShown() const;
  [[nodiscard]] int ColumnWidth() const;
  // The columns the items fill.
  [[nodiscard]] int ColumnCount() const;
  // The last top index that leaves no blank rows (columns) below the last item.
  [[nodiscard]] int MaxTopIndex() const;

  // ---- The storage: each works on the list as it stands ----
  // An index of -1 adds at the end, -2 at the sorted place; the index used.
  int InsertItem(int Index, const std::string& S);
  // The number of items left, or LB_ERR.
  int DeleteItem(int Index);
  void ResetItems();
  // The first item after After (wrapping) whose text starts with Prefix, or LB_ERR.
  [[nodiscard]] int FindItem(int After, const std::string& Prefix) const;
  [[nodiscard]] bool ValidIndex(int Index) const { return Index >= 0 && Index < static_cast<int>(items_.size()); }

  // ---- Answers to the LB_* messages ----
  // LB_GETTEXT (Out given) and LB_GETTEXTLEN (Out nullptr): the text's length, or LB_ERR.
  [[nodiscard]] LRESULT AnswerGetText(int Index, std::string* Out) const;
  [[nodiscard]] LRESULT AnswerSetItemData(int Index, TObject* Object);
  [[nodiscard]] LRESULT AnswerItemRect(int Index, TRect* Out) const;
  [[nodiscard]] LRESULT AnswerSetItemHeight(LPARAM Height);
  // Three lines a notch, along the axis the items scroll.
  [[nodiscard]] LRESULT TurnWheel(short Delta);
  [[nodiscard]] LRESULT EraseBackground(HDC DC);
  [[nodiscard]] LRESULT AnswerSetCurSel(int Index);
  // One item's selection, or every item's for index -1 (multiple selection only).
  [[nodiscard]] LRESULT AnswerSetSel(bool Select, int Index);
  [[nodiscard]] LRESULT AnswerSetCaretIndex(int Index);
  // The top item; with columns, the first item of the column holding it.
  [[nodiscard]] LRESULT AnswerSetTopIndex(int Index);
  // The line and page codes scroll; the thumb codes of the bar that scrolls the items move the
  // top to the thumb (the full value from the bar while it is dragged, else the 16 bits).
  [[nodiscard]] LRESULT AnswerScroll(bool Vertical, int Code, WORD ThumbPos);

  // ---- The view: scrolling, the focused item and the selection it carries ----
  void UpdateScrollBars();
  // The items or the top index changed: the bar and the window follow (with an erase).
  void RefreshView();
  void ScrollIntoView(int Index);
  // A line or page code of the bar that scrolls the items (the other bar's codes do nothing).
  void ScrollByCode(bool Vertical, int Code);
  // Moves the focus to Index as the user does: Extend selects from the anchor, Toggle flips the
  // item (multiple selection); a single-selection list selects it.
  void MoveFocusTo(int Index, bool Extend, bool Toggle);
  // The selection of a multiple-selection list after the focus moved to Index.
  void ChangeSelection(int Index, bool Extend, bool Toggle);
  // Tells the parent of a selection change by the user (LBN_SELCHANGE), or clicks without one.
  void TellSelChange();

  // ---- Input and painting of the window ----
  // Pressing selects (with Shift and Ctrl as the selection mode allows); dragging follows.
  void HandleMouse(UINT Msg, TPoint P, WPARAM Keys);
  void HandleKey(WORD Key);
  // Each item shown, through CN_DRAWITEM (or WM_DRAWITEM to the parent when owner-drawn).
  void PaintItems(HDC DC);

  std::unique_ptr<TStrings> strings_;
  std::unique_ptr<TCanvas> canvas_;
  std::vector<Item> items_;
  int cur_sel_ = -1;     // single selection
  int caret_index_ = -1; // focused item
  int anchor_index_ = -1;
  int top_index_ = 0;
  int item_height_ = 16;
  bool multi_select_ = false;
  bool extended_select_ = true;
  bool sorted_ = false;
  int columns_ = 0;
  TListBoxStyle style_ = TListBoxStyle::lbStandard;
  bool tracking_ = false;
  bool updating_scroll_ = false;
};

class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};
