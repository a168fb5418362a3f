/*
 * A list box that keeps its own items, selection, caret, anchor and top row, and answers the LB_*
 * messages itself in HandleNative. When the window exists, messages reach HandleNative through
 * DefaultHandler; without a window, setters call it directly. TItemStrings sends edits as messages
 * when a window exists, else calls InsertItem, DeleteItem and ResetItems. PaintItems builds a
 * DRAWITEMSTRUCT per visible item; owner-draw items go to the parent as WM_DRAWITEM, and the
 * others go to WndProc as CN_DRAWITEM, ending in DrawItem. With columns_ > 0 the items flow down
 * columns of RowsShown rows and scroll horizontally by whole columns.
 */
#include "platform/controls/ListBox.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/core/SysUtils.h"
#include "platform/windowing/WindowTree.h"

// The items of a list box, kept by the list box itself (through its messages when it has a
// window, so hooks see them).
class TCustomListBox::TItemStrings final : public TStrings {
 public:
  explicit TItemStrings(TCustomListBox* Owner) : owner_(Owner) {}
  // The count comes straight from the storage, with no message, in both the windowed and the
  // windowless case.
  int Count() const override { return static_cast<int>(owner_->items_.size()); }
  // Through the window's messages when it has one, else straight to the storage.
  int AddObject(const std::string& S, TObject* AObject) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;

 protected:
  std::string Get(int Index) const override {
    // Out-of-range indexes go to RaiseIndexError before the vector is touched.
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
    return owner_->items_[static_cast<std::size_t>(Index)].text;
  }
  void Put(int Index, const std::string& S) override {
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
    // The object and the selection are read first because Delete drops both. The text is then
    // replaced by deleting the item and inserting it again at the same index.
    TObject* o = GetObject(Index);
    bool sel = owner_->Selected(Index);
    Delete(Index);
    InsertObject(Index, S, o);
    if (sel) owner_->SetSelected(Index, true);
  }
  TObject* GetObject(int Index) const override {
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
    return owner_->items_[static_cast<std::size_t>(Index)].object;
  }
  void PutObject(int Index, TObject* AObject) override {
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
    owner_->items_[static_cast<std::size_t>(Index)].object = AObject;
  }

 private:
  TCustomListBox* owner_;
};

namespace {

// Counter for the window ids given to list boxes whose window has none; each CreateWnd that needs
// one takes the next value.
std::atomic<int> g_next_id{0x4C00};

// The high bit of GetKeyState is set while the key is down.
bool IsKeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

TPoint PointOf(LPARAM l) {
  // Casting to short keeps the sign of coordinates left of or above the client area, which arrive
  // during capture. Example: a low word of 0xFFFF becomes -1.
  return {static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))), static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)))};
}

}  // namespace

// ---- Rows and columns ----

int TCustomListBox::RowsShown() const { return std::max(1, ClientHeight() / std::max(item_height_, 1)); }

// Kept at least 1, so ItemAtPos never divides by zero. Example: a 300 px client with columns_ = 3
// gives 100.
int TCustomListBox::ColumnWidth() const { return std::max(1, ClientWidth() / std::max(columns_, 1)); }

int TCustomListBox::ColumnCount() const {
  int rows = RowsShown();
  // Rounds up. Example: 25 items in 10 rows need 3 columns.
  return (static_cast<int>(items_.size()) + rows - 1) / rows;
}

int TCustomListBox::MaxTopIndex() const {
  int n = static_cast<int>(items_.size());
  if (columns_ > 0) {
    int rows = RowsShown();
    // The last top is the start of the column that still fills columns_ columns. Example: 25
    // items, 10 rows and 2 columns give (3 − 2) × 10 = 10. In single-column mode, 25 items and 10
    // rows give 15.
    return std::max(0, ColumnCount() - columns_) * rows;
  }
  return std::max(0, n - RowsShown());
}

// ---- The view ----

void TCustomListBox::UpdateScrollBars() {
  if (!HandleAllocated() || updating_scroll_) return;
  // Guards against re-entry: showing or hiding a scroll bar resizes the client area, and WMSize
  // skips its refresh while this flag is set.
  updating_scroll_ = true;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  const int n = static_cast<int>(items_.size());
  if (columns_ > 0) {
    si.nMin = 0;
    // In multi-column mode the range and the page are counted in columns, and the position is the
    // column of the top item.
    si.nMax = std::max(0, ColumnCount() - 1);
    si.nPage = static_cast<UINT>(columns_);
    si.nPos = top_index_ / RowsShown();
    SetScrollInfo(handle_, SB_HORZ, &si, TRUE);
  } else {
    si.nMin = 0;
    si.nMax = std::max(0, n - 1);
    si.nPage = static_cast<UINT>(RowsShown());
    si.nPos = top_index_;
    SetScrollInfo(handle_, SB_VERT, &si, TRUE);
  }
  updating_scroll_ = false;
}

void TCustomListBox::RefreshView() {
  UpdateScrollBars();
  // Passing TRUE erases too, so the background comes from EraseBackground before the items are
  // painted.
  if (HandleAllocated()) InvalidateRect(handle_, nullptr, TRUE);
}

// Multi-column example: 10 rows, 2 columns, top 0, Index 35 gives column 3. That is past the shown
// columns 0 and 1, so top becomes (3 − 2 + 1) × 10 = 20. Single-column example: top 0, 10 rows,
// Index 12 gives top 3.
void TCustomListBox::ScrollIntoView(int Index) {
  if (Index < 0) return;
  int& top = top_index_;
  int old = top;
  if (columns_ > 0) {
    int rows = RowsShown();
    int col = Index / rows, first = top / rows;
    if (col < first) top = col * rows;
    else if (col >= first + columns_) top = (col - columns_ + 1) * rows;
  } else {
    if (Index < top) top = Index;
    else if (Index >= top + RowsShown()) top = Index - RowsShown() + 1;
  }
  // The clamp keeps the bottom rule: no blank rows or columns after the last item.
  top = std::clamp(top, 0, MaxTopIndex());
  if (top != old && HandleAllocated()) RefreshView();
}

void TCustomListBox::ScrollByCode(bool Vertical, int Code) {
  // Only the scroll bar of the current mode acts: the vertical one with a single column, the
  // horizontal one with several.
  const bool mine = Vertical ? columns_ == 0 : columns_ > 0;
  if (!mine) return;
  const int unit = columns_ > 0 ? RowsShown() : 1;  // a line is a column in multi-column mode
  // A page is every item shown, columns_ × rows in multi-column mode, or one screen of rows.
  const int page = columns_ > 0 ? columns_ * unit : RowsShown();
  int top = top_index_;
  switch (Code) {
    case SB_LINEUP: top -= unit; break;
    case SB_LINEDOWN: top += unit; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = MaxTopIndex(); break;
    default: return;  // thumb codes are read by the caller; SB_ENDSCROLL does nothing
  }
  top_index_ = std::clamp(top, 0, MaxTopIndex());
  RefreshView();
}

void TCustomListBox::MoveFocusTo(int Index, bool Extend, bool Toggle) {
  const int n = static_cast<int>(items_.size());
  if (n == 0) return;
  // Keyboard targets past either end are clamped. Example: End on 5 items goes to 4, and Up from 0
  // stays at 0.
  Index = std::clamp(Index, 0, n - 1);
  if (!multi_select_) {
    // In single selection, no notification is sent when the focus lands on the item already
    // selected.
    bool changed = cur_sel_ != Index;
    cur_sel_ = caret_index_ = Index;
    ScrollIntoView(Index);
    Invalidate();
    if (changed) TellSelChange();
    return;
  }
  caret_index_ = Index;
  ChangeSelection(Index, Extend, Toggle);
  ScrollIntoView(Index);
  Invalidate();
  // Multi-select notifies on every move, even when no flag changed.
  TellSelChange();
}

// Without extended select (LBS_MULTIPLESEL), only Toggle changes anything and Extend is ignored.
// With extended select, Extend and an anchor select exactly the range between them and clear the
// rest (anchor 2, Index 5 selects 2 to 5). Toggle flips one item and moves the anchor. A plain
// move selects only Index. Extend without an anchor falls to the later branches.
void TCustomListBox::ChangeSelection(int Index, bool Extend, bool Toggle) {
  auto selectedAt = [this](int I) -> bool& { return items_[static_cast<std::size_t>(I)].selected; };
  int& anchor = anchor_index_;
  if (!extended_select_) {
    if (Toggle) selectedAt(Index) = !selectedAt(Index);
  } else if (Extend && anchor >= 0) {
    for (int i = 0, n = static_cast<int>(items_.size()); i < n; ++i) {
      selectedAt(i) = i >= std::min(anchor, Index) && i <= std::max(anchor, Index);
    }
  } else if (Toggle) {
    selectedAt(Index) = !selectedAt(Index);
    anchor = Index;
  } else {
    for (auto& i : items_) i.selected = false;  // only the focused item
    selectedAt(Index) = true;
    anchor = Index;
  }
}

void TCustomListBox::TellSelChange() {
  // With a framework control as parent, the change goes out as WM_COMMAND LBN_SELCHANGE, carrying
  // the id in the low word and the code in the high word. Otherwise Click is called here.
  HWND parent = GetParent(handle_);
  if (parent && FindControl(parent)) {
    auto id = static_cast<WORD>(GetWindowLongPtr(handle_, GWL_ID));
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(id) | (static_cast<WPARAM>(LBN_SELCHANGE) << 16),
                reinterpret_cast<LPARAM>(handle_));
  } else {
    Click();
  }
}

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), strings_(std::make_unique<TItemStrings>(this)), canvas_(std::make_unique<TCanvas>()) {
  // No click from the mouse itself: OnClick comes from the selection change (LBN_SELCHANGE).
  SetControlStyle(TControlStyle{TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks,
                                TControlStyleFlag::csCaptureMouse});
  // The default size is 121 × 97 px.
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  color_ = clWindow;
  SetParentColor(false);
}

TCustomListBox::~TCustomListBox() = default;

TStrings* TCustomListBox::Items() const { return strings_.get(); }
void TCustomListBox::SetItems(TStrings* Value) { strings_->Assign(Value); }
void TCustomListBox::Clear() { strings_->Clear(); }

void TCustomListBox::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  // LBS_NOINTEGRALHEIGHT keeps the height as set; RowsShown counts only whole rows.
  P.Style |= WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
  if (sorted_) P.Style |= LBS_SORT;
  if (multi_select_) P.Style |= extended_select_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (style_ == TListBoxStyle::lbOwnerDrawFixed) P.Style |= LBS_OWNERDRAWFIXED;
  if (columns_ > 0) P.Style |= LBS_MULTICOLUMN | WS_HSCROLL;
  // No full redraw on resize; WMSize refreshes the view itself.
  P.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
  P.WinClassName = "ListBox";
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  // An id of its own, so the parent can hand WM_DRAWITEM back to it.
  if (GetWindowLongPtr(handle_, GWL_ID) == 0) SetWindowLongPtr(handle_, GWL_ID, g_next_id++);
  // The top row set before the window had its size is judged again against the rows it shows.
  top_index_ = std::clamp(top_index_, 0, MaxTopIndex());
  UpdateScrollBars();
}

void TCustomListBox::DestroyWnd() { TWinControl::DestroyWnd(); }

// ---- Properties ----

int TCustomListBox::ItemIndex() const { return multi_select_ ? caret_index_ : cur_sel_; }

void TCustomListBox::SetItemIndex(int Value) {
  // Both paths end in the same LB_SETCARETINDEX or LB_SETCURSEL answer, so the rules for the index
  // are the same with or without a window.
  if (HandleAllocated()) {
    if (multi_select_) SendMessage(handle_, LB_SETCARETINDEX, static_cast<WPARAM>(Value), 0);
    else SendMessage(handle_, LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
    return;
  }
  TMessage m{multi_select_ ? LB_SETCARETINDEX : LB_SETCURSEL, static_cast<WPARAM>(Value), 0, 0};
  HandleNative(m);
}

void TCustomListBox::SetTopIndex(int Value) {
  if (HandleAllocated()) {
    SendMessage(handle_, LB_SETTOPINDEX, static_cast<WPARAM>(Value), 0);
    return;
  }
  // Without a window yet the same rule holds: no blank rows below the last item.
  TMessage m{LB_SETTOPINDEX, static_cast<WPARAM>(Value), 0, 0};
  HandleNative(m);
}

void TCustomListBox::SetItemHeight(int Value) {
  // The accepted range is 1 to 255, the same as AnswerSetItemHeight; other values are silently
  // ignored.
  if (Value <= 0 || Value > 255) return;
  item_height_ = Value;
  if (HandleAllocated()) RefreshView();
}

void TCustomListBox::SetMultiSelect(bool Value) {
  if (multi_select_ == Value) return;
  multi_select_ = Value;
  // Switching the mode either way drops every selection. The window is recreated because the
  // selection style bits come from CreateParams.
  for (auto& i : items_) i.selected = false;
  cur_sel_ = -1;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value) {
  if (extended_select_ == Value) return;
  extended_select_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

bool TCustomListBox::Selected(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(items_.size())) {
    throw EListError(Format("List index out of bounds (%d)", Index));
  }
  // In single selection an item is selected exactly when it is cur_sel_.
  return multi_select_ ? items_[static_cast<std::size_t>(Index)].selected : cur_sel_ == Index;
}

void TCustomListBox::SetSelected(int Index, bool Value) {
  if (Index < 0 || Index >= static_cast<int>(items_.size())) {
    throw EListError(Format("List index out of bounds (%d)", Index));
  }
  if (multi_select_) {
    items_[static_cast<std::size_t>(Index)].selected = Value;
  } else if (Value) {
    cur_sel_ = Index;
  } else if (cur_sel_ == Index) {
    cur_sel_ = -1;
  }
  if (HandleAllocated()) Invalidate();
}

int TCustomListBox::SelCount() const {
  // Returns -1 for a single-selection list, matching what the platform answers.
  if (!multi_select_) return -1;  // as the platform answers for a single-selection list
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; }));
}

void TCustomListBox::SelectAll() {
  if (!multi_select_) return;
  for (auto& i : items_) i.selected = true;
  if (HandleAllocated()) Invalidate();
}

void TCustomListBox::ClearSelection() {
  for (auto& i : items_) i.selected = false;
  cur_sel_ = -1;
  if (HandleAllocated()) Invalidate();
}

void TCustomListBox::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  sorted_ = Value;
  if (Value) {
    // The sort is case-insensitive (CompareText) and stable, so equal texts keep their order.
    // Per-item selected flags move with their items; cur_sel_ is dropped because its position
    // changed.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return CompareText(a.text, b.text) < 0; });
    cur_sel_ = -1;
  }
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetColumns(int Value) {
  Value = std::max(Value, 0);
  if (columns_ == Value) return;
  columns_ = Value;
  // Top goes back to 0 because top_index_ means a row in one mode and a column start in the other.
  top_index_ = 0;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

// ---- Geometry ----

TRect TCustomListBox::ItemRect(int Index) const {
  if (columns_ > 0) {
    int rows = RowsShown();
    int rel = Index - top_index_;
    // Floor division, so items before the top get negative columns. Example: 10 rows and rel = −3
    // give col −1 and row 7.
    int col = rel >= 0 ? rel / rows : -((-rel + rows - 1) / rows);
    int row = rel - col * rows;
    return Bounds(col * ColumnWidth(), row * item_height_, ColumnWidth(), item_height_);
  }
  return Bounds(0, (Index - top_index_) * item_height_, ClientWidth(), item_height_);
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
  int n = static_cast<int>(items_.size());
  int index;
  if (columns_ > 0) {
    int rows = RowsShown();
    // A point outside the rows answers -1 when Existing, else n (past the end).
    if (Pos.Y < 0 || Pos.X < 0 || Pos.Y >= rows * item_height_) return Existing ? -1 : n;
    index = top_index_ + (Pos.X / ColumnWidth()) * rows + Pos.Y / item_height_;
  } else {
    if (Pos.Y < 0) return Existing ? -1 : 0;
    index = top_index_ + Pos.Y / item_height_;
  }
  // The rectangle check rejects points beside the item horizontally, such as a negative X or the
  // leftover pixels past the last column.
  if (index < n && ItemRect(index).Contains(Pos)) return index;
  return Existing ? -1 : n;
}

// ---- Framework side ----

void TCustomListBox::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CN_COMMAND:
      if (HIWORD(M.WParam) == LBN_SELCHANGE) {
        // OnClick comes from here, when a selection change reaches the control as CN_COMMAND.
        Click();
        return;
      }
      if (HIWORD(M.WParam) == LBN_DBLCLK) return;  // DblClick ran from the mouse message
      break;
    case CN_DRAWITEM: {
      // Turns the platform item state into TOwnerDrawState and calls DrawItem on canvas_ bound to
      // the item's DC. Result TRUE means the item was drawn.
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
      if (!dis) return;
      TOwnerDrawState state;
      if (dis->itemState & ODS_SELECTED) state.Include(TOwnerDrawStateFlag::odSelected);
      if (dis->itemState & ODS_FOCUS) state.Include(TOwnerDrawStateFlag::odFocused);
      if (dis->itemState & ODS_DISABLED) state.Include(TOwnerDrawStateFlag::odDisabled);
      {
        // The scope binds canvas_ to the item's DC only until the closing brace, before the result
        // is set.
        TCanvasPaintScope scope(canvas_.get(), dis->hDC, Font());
        canvas_->Brush()->SetColor(Color());
        DrawItem(static_cast<int>(dis->itemID), dis->rcItem, state);
      }
      M.Result = TRUE;
      return;
    }
    default:
      break;
  }
  TWinControl::WndProc(M);
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // OnDrawItem is used only for lbOwnerDrawFixed; any other style gets the default highlight, text
  // and focus drawing.
  if (OnDrawItem && style_ == TListBoxStyle::lbOwnerDrawFixed) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  const bool selected = State.Contains(TOwnerDrawStateFlag::odSelected);
  canvas_->Brush()->SetColor(selected ? clHighlight : Color());
  canvas_->FillRect(Rect);
  canvas_->Font()->SetColor(selected ? clHighlightText : Font()->Color());
  if (Index >= 0 && Index < static_cast<int>(items_.size())) {
    canvas_->TextRect(Rect, Rect.Left + 2, Rect.Top, items_[static_cast<std::size_t>(Index)].text);
  }
  if (State.Contains(TOwnerDrawStateFlag::odFocused)) canvas_->DrawFocusRect(Rect);
}

bool TCustomListBox::WantsKey(WORD Key) {
  return Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_HOME || Key == VK_END ||
         Key == VK_PRIOR || Key == VK_NEXT;
}

// Both go to DefaultHandler, so HandleNative paints and erases.
void TCustomListBox::WMPaint(TMessage& M) { DefaultHandler(M); }
void TCustomListBox::WMEraseBkgnd(TMessage& M) { DefaultHandler(M); }

void TCustomListBox::WMSize(TMessage& M) {
  TWinControl::WMSize(M);
  if (HandleAllocated() && !updating_scroll_) {
    // A new size changes RowsShown, so top_index_ is pulled back to the new MaxTopIndex before
    // repainting.
    top_index_ = std::min(top_index_, MaxTopIndex());
    RefreshView();
  }
}

void TCustomListBox::WMLButtonDown(TMessage& M) {
  NativeFirst(M, [&] { TWinControl::WMLButtonDown(M); });
}
void TCustomListBox::WMLButtonDblClk(TMessage& M) {
  NativeFirst(M, [&] { TWinControl::WMLButtonDblClk(M); });
}
void TCustomListBox::WMMouseMove(TMessage& M) {
  NativeFirst(M, [&] { TWinControl::WMMouseMove(M); });
}
void TCustomListBox::WMLButtonUp(TMessage& M) {
  NativeFirst(M, [&] { TWinControl::WMLButtonUp(M); });
}

void TCustomListBox::DefaultHandler(TMessage& M) {
  // HandleNative is the window's own handling; only messages it declines reach the base.
  if (HandleAllocated() && HandleNative(M)) return;
  TWinControl::DefaultHandler(M);
}

// ---- The window's own handling ----

// ---- Answers to the LB_* messages ----

LRESULT TCustomListBox::AnswerGetText(int Index, std::string* Out) const {
  // Returns the text length. Out is optional, so LB_GETTEXTLEN shares this path with a null
  // pointer.
  if (!ValidIndex(Index)) return LB_ERR;
  const std::string& text = items_[static_cast<std::size_t>(Index)].text;
  if (Out) *Out = text;
  return static_cast<LRESULT>(text.size());
}

LRESULT TCustomListBox::AnswerSetItemData(int Index, TObject* Object) {
  if (!ValidIndex(Index)) return LB_ERR;
  items_[static_cast<std::size_t>(Index)].object = Object;
  return 0;
}

LRESULT TCustomListBox::AnswerItemRect(int Index, TRect* Out) const {
  if (!ValidIndex(Index)) return LB_ERR;
  if (Out) *Out = ItemRect(Index);
  return 1;
}

LRESULT TCustomListBox::AnswerSetItemHeight(LPARAM Height) {
  if (Height <= 0 || Height > 255) return LB_ERR;
  SetItemHeight(static_cast<int>(Height));
  return 0;
}

LRESULT TCustomListBox::TurnWheel(short Delta) {
  // Each wheel message scrolls three lines whatever its size; only the sign counts, and a positive
  // delta scrolls up. In multi-column mode a line is a column, on the horizontal bar.
  for (int k = 0; k < 3; ++k) ScrollByCode(columns_ == 0, Delta > 0 ? SB_LINEUP : SB_LINEDOWN);
  return 0;
}

LRESULT TCustomListBox::EraseBackground(HDC DC) {
  TRect r = ClientRect();
  // Fills the whole client area with the control's brush; returning 1 marks the background as
  // erased.
  FillRect(DC, &r, Brush()->Handle());
  return 1;
}

LRESULT TCustomListBox::AnswerSetCurSel(int Index) {
  if (multi_select_) return LB_ERR;
  // An invalid index, such as -1, clears the selection and still answers LB_ERR.
  cur_sel_ = ValidIndex(Index) ? Index : -1;
  caret_index_ = cur_sel_;
  if (cur_sel_ >= 0) ScrollIntoView(cur_sel_);
  if (HandleAllocated()) Invalidate();
  return ValidIndex(Index) ? Index : LB_ERR;
}

LRESULT TCustomListBox::AnswerSetSel(bool Select, int Index) {
  if (!multi_select_) return LB_ERR;
  // Index -1 applies Select to every item.
  if (Index == -1) {
    for (auto& it : items_) it.selected = Select;
  } else if (ValidIndex(Index)) {
    items_[static_cast<std::size_t>(Index)].selected = Select;
  } else {
    return LB_ERR;
  }
  if (HandleAllocated()) Invalidate();
  return 0;
}

LRESULT TCustomListBox::AnswerSetCaretIndex(int Index) {
  if (!ValidIndex(Index)) return LB_ERR;
  caret_index_ = Index;
  // In single selection the caret and the selection move together.
  if (!multi_select_) cur_sel_ = Index;
  ScrollIntoView(Index);
  if (HandleAllocated()) Invalidate();
  return 0;
}

LRESULT TCustomListBox::AnswerSetTopIndex(int Index) {
  const int n = static_cast<int>(items_.size());
  // An empty list accepts any non-negative index, which the clamp below turns into 0.
  if (Index < 0 || (Index >= n && n > 0)) return LB_ERR;
  if (columns_ > 0) {
    int rows = RowsShown();
    // Multi-column tops are rounded down to a column start. Example: 10 rows and Index 27 give 20,
    // then capped at MaxTopIndex.
    top_index_ = std::min((Index / rows) * rows, MaxTopIndex());
  } else {
    top_index_ = std::min(Index, MaxTopIndex());
  }
  RefreshView();
  return 0;
}

LRESULT TCustomListBox::AnswerScroll(bool Vertical, int Code, WORD ThumbPos) {
  // ScrollByCode returns early on thumb codes, so those are handled below from the thumb position.
  ScrollByCode(Vertical, Code);
  const bool mine = Vertical ? columns_ == 0 : columns_ > 0;
  if (mine && (Code == SB_THUMBPOSITION || Code == SB_THUMBTRACK)) {
    int pos = ScrollThumbPos(handle_, columns_ > 0 ? SB_HORZ : SB_VERT, ThumbPos);
    // The thumb position counts columns in multi-column mode, so it is multiplied by the row
    // count.
    int top = columns_ > 0 ? pos * RowsShown() : pos;
    top_index_ = std::clamp(top, 0, MaxTopIndex());
    RefreshView();
  }
  return 0;
}

namespace {
const char* TextParam(LPARAM l) { return l ? reinterpret_cast<const char*>(l) : ""; }
}  // namespace

bool TCustomListBox::HandleNative(TMessage& M) {
  // WParam is read as signed, so a -1 index stays -1.
  const int w = static_cast<int>(static_cast<std::intptr_t>(M.WParam));
  switch (M.Msg) {
    // -2 asks InsertItem for the sorted position; -1 appends.
    case LB_ADDSTRING: M.Result = InsertItem(sorted_ ? -2 : -1, TextParam(M.LParam)); return true;
    case LB_INSERTSTRING: M.Result = InsertItem(w, TextParam(M.LParam)); return true;
    case LB_DELETESTRING: M.Result = DeleteItem(w); return true;
    case LB_RESETCONTENT: ResetItems(); return true;
    case LB_GETCOUNT: M.Result = static_cast<int>(items_.size()); return true;
    case LB_GETTEXT: M.Result = AnswerGetText(w, reinterpret_cast<std::string*>(M.LParam)); return true;
    case LB_GETTEXTLEN: M.Result = AnswerGetText(w, nullptr); return true;
    case LB_GETITEMDATA:
      M.Result = ValidIndex(w) ? reinterpret_cast<LRESULT>(items_[static_cast<std::size_t>(w)].object) : LB_ERR;
      return true;
    case LB_SETITEMDATA: M.Result = AnswerSetItemData(w, reinterpret_cast<TObject*>(M.LParam)); return true;
    case LB_SETCURSEL: M.Result = AnswerSetCurSel(w); return true;
    case LB_GETCURSEL: M.Result = multi_select_ ? caret_index_ : cur_sel_; return true;
    // For LB_SETSEL the flag is in WParam and the index, -1 for all, is in LParam.
    case LB_SETSEL: M.Result = AnswerSetSel(M.WParam != 0, static_cast<int>(M.LParam)); return true;
    case LB_GETSEL: M.Result = ValidIndex(w) ? (Selected(w) ? 1 : 0) : LB_ERR; return true;
    case LB_GETSELCOUNT: M.Result = multi_select_ ? SelCount() : LB_ERR; return true;
    case LB_SETCARETINDEX: M.Result = AnswerSetCaretIndex(w); return true;
    case LB_GETCARETINDEX: M.Result = caret_index_; return true;
    case LB_GETTOPINDEX: M.Result = top_index_; return true;
    case LB_SETTOPINDEX: M.Result = AnswerSetTopIndex(w); return true;
    case LB_GETITEMRECT: M.Result = AnswerItemRect(w, reinterpret_cast<TRect*>(M.LParam)); return true;
    case LB_SETITEMHEIGHT: M.Result = AnswerSetItemHeight(M.LParam); return true;
    case LB_GETITEMHEIGHT: M.Result = item_height_; return true;
    case LB_FINDSTRING: M.Result = FindItem(w, TextParam(M.LParam)); return true;
    // The list takes arrows and characters from dialog navigation.
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
    case WM_VSCROLL:
    case WM_HSCROLL: M.Result = AnswerScroll(M.Msg == WM_VSCROLL, LOWORD(M.WParam), HIWORD(M.WParam)); return true;
    case WM_MOUSEWHEEL: M.Result = TurnWheel(static_cast<short>(HIWORD(M.WParam))); return true;
    case WM_KEYDOWN: HandleKey(static_cast<WORD>(M.WParam)); return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: HandleMouse(M.Msg, PointOf(M.LParam), M.WParam); return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (caret_index_ >= 0) Invalidate();
      // Returns false so the base still handles focus, after invalidating so the focus mark of the
      // caret item is redrawn.
      return false;
    case WM_ERASEBKGND: M.Result = EraseBackground(reinterpret_cast<HDC>(M.WParam)); return true;
    case WM_PAINT:
      PaintNative(M, [this](HDC DC) { PaintItems(DC); });
      M.Result = 0;
      return true;
    default: return false;
  }
}

// ---- Storage, input and painting of the window ----

int TCustomListBox::InsertItem(int Index, const std::string& S) {
  auto& items = items_;
  int n = static_cast<int>(items.size());
  if (Index == -2) {  // sorted add
    // upper_bound puts the new text after equal ones, ignoring case. Example: inserting "B" into
    // "a","b","b","c" gives index 3.
    Index = static_cast<int>(std::upper_bound(items.begin(), items.end(), S, [](const std::string& s, const Item& i) {
                                return CompareText(s, i.text) < 0;
                              }) - items.begin());
  }
  // Any index outside 0..n, including -1, appends.
  if (Index < 0 || Index > n) Index = n;
  items.insert(items.begin() + Index, Item{S, nullptr, false});
  // Shifts the indexes so they keep naming the same items after the insertion.
  if (cur_sel_ >= Index) ++cur_sel_;
  if (caret_index_ >= Index) ++caret_index_;
  if (HandleAllocated()) RefreshView();
  return Index;
}

int TCustomListBox::DeleteItem(int Index) {
  auto& items = items_;
  int n = static_cast<int>(items.size());
  if (Index < 0 || Index >= n) return static_cast<int>(LB_ERR);
  items.erase(items.begin() + Index);
  // Deleting the selected item leaves no selection.
  if (cur_sel_ == Index) cur_sel_ = -1;
  else if (cur_sel_ > Index) --cur_sel_;
  // The caret is pulled back to the last item, or -1 once the list is empty.
  if (caret_index_ >= static_cast<int>(items.size())) caret_index_ = static_cast<int>(items.size()) - 1;
  top_index_ = std::min(top_index_, MaxTopIndex());
  if (HandleAllocated()) RefreshView();
  // Answers the remaining count, as LB_DELETESTRING does.
  return static_cast<int>(items.size());
}

void TCustomListBox::ResetItems() {
  items_.clear();
  cur_sel_ = caret_index_ = anchor_index_ = -1;
  top_index_ = 0;
  if (HandleAllocated()) RefreshView();
}

int TCustomListBox::FindItem(int After, const std::string& Prefix) const {
  int n = static_cast<int>(items_.size());
  if (n == 0) return static_cast<int>(LB_ERR);
  // The search starts after After and wraps around. Example: with n = 5 and After = 3, it checks
  // 4, 0, 1, 2, 3. An out-of-range After starts at 0.
  int start = (After < 0 || After >= n) ? 0 : After + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const std::string& t = items_[static_cast<std::size_t>(i)].text;
    // Case-insensitive prefix match; an empty prefix matches the first item checked.
    if (t.size() >= Prefix.size() && CompareText(t.substr(0, Prefix.size()), Prefix) == 0) return i;
  }
  return static_cast<int>(LB_ERR);
}

void TCustomListBox::HandleMouse(UINT Msg, TPoint P, WPARAM Keys) {
  const bool ctrl = (Keys & MK_CONTROL) != 0, shift = (Keys & MK_SHIFT) != 0;
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != handle_ && CanFocus()) SetFocus();
      int i = ItemAtPos(P, true);
      if (i >= 0) {
        // In multiple selection without extended select, a click toggles. Otherwise Shift extends
        // from the anchor and Ctrl toggles.
        if (multi_select_ && !extended_select_) MoveFocusTo(i, false, true);
        else MoveFocusTo(i, shift, ctrl);
      }
      // The mouse is captured even for a click past the items, so the button-up still ends
      // tracking.
      tracking_ = true;
      SetCapture(handle_);
      break;
    }
    case WM_MOUSEMOVE:
      // Dragging moves the focus, extending from the anchor in extended select. Plain multiple
      // selection does not track.
      if (tracking_ && (!multi_select_ || extended_select_)) {
        int i = ItemAtPos(P, true);
        // Skipped while the item is unchanged, so each mouse move does not send another
        // notification.
        if (i >= 0 && i != ItemIndex()) MoveFocusTo(i, multi_select_, false);
      }
      break;
    case WM_LBUTTONUP:
      if (tracking_) {
        tracking_ = false;
        if (GetCapture() == handle_) ReleaseCapture();
      }
      break;
    default:
      break;
  }
}

void TCustomListBox::HandleKey(WORD Key) {
  const int n = static_cast<int>(items_.size());
  if (n == 0) return;
  const bool shift = IsKeyHeld(VK_SHIFT);
  const int columns = columns_;
  // With no current item, movement counts from the first item.
  int at = ItemIndex() < 0 ? 0 : ItemIndex();
  int rows = RowsShown();
  int to;
  switch (Key) {
    case VK_UP: to = at - 1; break;
    case VK_DOWN: to = at + 1; break;
    // In multi-column mode Left and Right jump a whole column (rows items).
    case VK_LEFT: to = columns > 0 ? at - rows : at - 1; break;
    case VK_RIGHT: to = columns > 0 ? at + rows : at + 1; break;
    // A single-column page moves rows − 1 items, so the last row stays in view. Example: 10 rows
    // move 9.
    case VK_PRIOR: to = at - (columns > 0 ? rows * columns : rows - 1); break;
    case VK_NEXT: to = at + (columns > 0 ? rows * columns : rows - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      // Space toggles the caret item in multi-select and does nothing in single selection.
      if (multi_select_) MoveFocusTo(at, false, true);
      return;
    default: return;
  }
  // With no current item, Up and Down land on the first item rather than -1 or 1.
  if (ItemIndex() < 0 && (Key == VK_UP || Key == VK_DOWN)) to = 0;
  MoveFocusTo(to, shift && multi_select_, false);
}

void TCustomListBox::PaintItems(HDC DC) {
  const int n = static_cast<int>(items_.size());
  const bool focused = GetFocus() == handle_;
  TRect client = ClientRect();
  HWND parent = GetParent(handle_);
  for (int i = top_index_; i < n; ++i) {
    TRect r = ItemRect(i);
    // A single column stops at the first row below the client area. Multi-column mode skips rows
    // below the bottom and stops at the first column right of it.
    if (r.Left >= client.Right || r.Top >= client.Bottom) {
      if (columns_ > 0 && r.Left >= client.Right) break;
      if (columns_ == 0) break;
      continue;
    }
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(GetWindowLongPtr(handle_, GWL_ID));
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    if (Selected(i)) dis.itemState |= ODS_SELECTED;
    if (focused && i == caret_index_) dis.itemState |= ODS_FOCUS;
    if (!Enabled()) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = handle_;
    dis.hDC = DC;
    dis.rcItem = r;
    dis.itemData = reinterpret_cast<ULONG_PTR>(items_[static_cast<std::size_t>(i)].object);
    // Drawing code may change the DC; restoring it after each item keeps that from leaking into
    // the next.
    int saved = SaveDC(DC);
    // Owner-drawn items go to the parent with this control's id (see CreateWnd); others go
    // straight to this control's WndProc as CN_DRAWITEM.
    if (style_ == TListBoxStyle::lbOwnerDrawFixed && parent) {
      SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else {
      TMessage m{CN_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis), 0};
      WndProc(m);
    }
    RestoreDC(DC, saved);
  }
}

// ---- The items' storage without a window ----

int TCustomListBox::TItemStrings::AddObject(const std::string& S, TObject* AObject) {
  // With a window, the add goes through LB_ADDSTRING so hooks see it; either way the answer is the
  // new index.
  int i = owner_->HandleAllocated()
              ? static_cast<int>(SendMessage(owner_->Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str())))
              : owner_->InsertItem(owner_->sorted_ ? -2 : -1, S);
  // A negative answer (LB_ERR) stores no object.
  if (i >= 0) owner_->items_[static_cast<std::size_t>(i)].object = AObject;
  return i;
}

void TCustomListBox::TItemStrings::Insert(int Index, const std::string& S) {
  // Index == Count is accepted and appends.
  if (Index < 0 || Index > Count()) RaiseIndexError(Index);
  if (owner_->HandleAllocated()) {
    SendMessage(owner_->Handle(), LB_INSERTSTRING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str()));
  } else {
    owner_->InsertItem(Index, S);
  }
}

void TCustomListBox::TItemStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
  if (owner_->HandleAllocated()) SendMessage(owner_->Handle(), LB_DELETESTRING, static_cast<WPARAM>(Index), 0);
  else owner_->DeleteItem(Index);
}

void TCustomListBox::TItemStrings::Clear() {
  if (owner_->HandleAllocated()) SendMessage(owner_->Handle(), LB_RESETCONTENT, 0, 0);
  else owner_->ResetItems();
}
