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
class TListBoxStrings final : public TStrings {
 public:
  explicit TListBoxStrings(TCustomListBox* Owner) : owner_(Owner) {}
  int Count() const override { return static_cast<int>(owner_->items_.size()); }
  // Through the window's messages when it has one, else straight to the storage.
  int AddObject(const std::string& S, TObject* AObject) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;

 protected:
  std::string Get(int Index) const override {
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
    return owner_->items_[static_cast<std::size_t>(Index)].text;
  }
  void Put(int Index, const std::string& S) override {
    if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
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

std::atomic<int> g_next_id{0x4C00};

bool IsKeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

TPoint PointOf(LPARAM l) {
  return {static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))), static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)))};
}

}  // namespace

// The list's rows and columns as its window shows them.
class TListBoxGeometry {
 public:
  explicit TListBoxGeometry(const TCustomListBox& Box) : b_(Box) {}

  // Whole rows in the client height (at least 1).
  [[nodiscard]] int RowsShown() const { return std::max(1, b_.ClientHeight() / std::max(b_.item_height_, 1)); }
  [[nodiscard]] int ColumnWidth() const { return std::max(1, b_.ClientWidth() / std::max(b_.columns_, 1)); }
  // The columns the items fill.
  [[nodiscard]] int ColumnCount() const {
    int rows = RowsShown();
    return (static_cast<int>(b_.items_.size()) + rows - 1) / rows;
  }
  // The last top index that leaves no blank rows (columns) below the last item.
  [[nodiscard]] int MaxTopIndex() const {
    int n = static_cast<int>(b_.items_.size());
    if (b_.columns_ > 0) {
      int rows = RowsShown();
      return std::max(0, ColumnCount() - b_.columns_) * rows;
    }
    return std::max(0, n - RowsShown());
  }

 private:
  const TCustomListBox& b_;
};

// What moves the list's view and selection: scrolling and the scroll bar, the focused item and
// the selection it carries, and the notification of a change.
class TListBoxView {
 public:
  explicit TListBoxView(TCustomListBox& Box) : b_(Box), geometry_(Box) {}

  void UpdateScrollBars() {
    if (!b_.HandleAllocated() || b_.updating_scroll_) return;
    b_.updating_scroll_ = true;
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    const int n = static_cast<int>(b_.items_.size());
    if (b_.columns_ > 0) {
      si.nMin = 0;
      si.nMax = std::max(0, geometry_.ColumnCount() - 1);
      si.nPage = static_cast<UINT>(b_.columns_);
      si.nPos = b_.top_index_ / geometry_.RowsShown();
      SetScrollInfo(b_.handle_, SB_HORZ, &si, TRUE);
    } else {
      si.nMin = 0;
      si.nMax = std::max(0, n - 1);
      si.nPage = static_cast<UINT>(geometry_.RowsShown());
      si.nPos = b_.top_index_;
      SetScrollInfo(b_.handle_, SB_VERT, &si, TRUE);
    }
    b_.updating_scroll_ = false;
  }
  void RedrawWithErase() {
    if (b_.HandleAllocated()) InvalidateRect(b_.handle_, nullptr, TRUE);
  }
  // The items or the top index changed: the bar and the window follow.
  void Refresh() {
    UpdateScrollBars();
    RedrawWithErase();
  }
  void ScrollIntoView(int Index) {
    if (Index < 0) return;
    int& top = b_.top_index_;
    int old = top;
    if (b_.columns_ > 0) {
      int rows = geometry_.RowsShown();
      int col = Index / rows, first = top / rows;
      if (col < first) top = col * rows;
      else if (col >= first + b_.columns_) top = (col - b_.columns_ + 1) * rows;
    } else {
      if (Index < top) top = Index;
      else if (Index >= top + geometry_.RowsShown()) top = Index - geometry_.RowsShown() + 1;
    }
    top = std::clamp(top, 0, geometry_.MaxTopIndex());
    if (top != old && b_.HandleAllocated()) Refresh();
  }
  // A line or page code of the bar that scrolls the items (the other bar's codes do nothing).
  void Scroll(bool Vertical, int Code) {
    const bool mine = Vertical ? b_.columns_ == 0 : b_.columns_ > 0;
    if (!mine) return;
    const int unit = b_.columns_ > 0 ? geometry_.RowsShown() : 1;  // a line is a column in multi-column mode
    const int page = b_.columns_ > 0 ? b_.columns_ * unit : geometry_.RowsShown();
    int top = b_.top_index_;
    switch (Code) {
      case SB_LINEUP: top -= unit; break;
      case SB_LINEDOWN: top += unit; break;
      case SB_PAGEUP: top -= page; break;
      case SB_PAGEDOWN: top += page; break;
      case SB_TOP: top = 0; break;
      case SB_BOTTOM: top = geometry_.MaxTopIndex(); break;
      default: return;  // thumb codes are read by the caller; SB_ENDSCROLL does nothing
    }
    b_.top_index_ = std::clamp(top, 0, geometry_.MaxTopIndex());
    Refresh();
  }
  // Moves the focus to Index as the user does: Extend selects from the anchor, Toggle flips the
  // item (multiple selection); a single-selection list selects it.
  void MoveFocusTo(int Index, bool Extend, bool Toggle) {
    const int n = static_cast<int>(b_.items_.size());
    if (n == 0) return;
    Index = std::clamp(Index, 0, n - 1);
    if (!b_.multi_select_) {
      bool changed = b_.cur_sel_ != Index;
      b_.cur_sel_ = b_.caret_index_ = Index;
      ScrollIntoView(Index);
      b_.Invalidate();
      if (changed) TellSelChange();
      return;
    }
    b_.caret_index_ = Index;
    ChangeSelection(Index, Extend, Toggle);
    ScrollIntoView(Index);
    b_.Invalidate();
    TellSelChange();
  }

 private:
  [[nodiscard]] bool& SelectedAt(int Index) { return b_.items_[static_cast<std::size_t>(Index)].selected; }
  // The selection of a multiple-selection list after the focus moved to Index.
  void ChangeSelection(int Index, bool Extend, bool Toggle) {
    int& anchor = b_.anchor_index_;
    if (!b_.extended_select_) {
      if (Toggle) SelectedAt(Index) = !SelectedAt(Index);
    } else if (Extend && anchor >= 0) {
      for (int i = 0, n = static_cast<int>(b_.items_.size()); i < n; ++i) {
        SelectedAt(i) = i >= std::min(anchor, Index) && i <= std::max(anchor, Index);
      }
    } else if (Toggle) {
      SelectedAt(Index) = !SelectedAt(Index);
      anchor = Index;
    } else {
      for (auto& i : b_.items_) i.selected = false;  // only the focused item
      SelectedAt(Index) = true;
      anchor = Index;
    }
  }
  void TellSelChange() {
    HWND parent = GetParent(b_.handle_);
    if (parent && FindControl(parent)) {
      auto id = static_cast<WORD>(GetWindowLongPtr(b_.handle_, GWL_ID));
      SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(id) | (static_cast<WPARAM>(LBN_SELCHANGE) << 16),
                  reinterpret_cast<LPARAM>(b_.handle_));
    } else {
      b_.Click();
    }
  }

  TCustomListBox& b_;
  TListBoxGeometry geometry_;
};

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), strings_(std::make_unique<TListBoxStrings>(this)), canvas_(std::make_unique<TCanvas>()) {
  // No click from the mouse itself: OnClick comes from the selection change (LBN_SELCHANGE).
  SetControlStyle(TControlStyle{TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks,
                                TControlStyleFlag::csCaptureMouse});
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
  P.Style |= WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
  if (sorted_) P.Style |= LBS_SORT;
  if (multi_select_) P.Style |= extended_select_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (style_ == TListBoxStyle::lbOwnerDrawFixed) P.Style |= LBS_OWNERDRAWFIXED;
  if (columns_ > 0) P.Style |= LBS_MULTICOLUMN | WS_HSCROLL;
  P.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
  P.WinClassName = "ListBox";
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  // An id of its own, so the parent can hand WM_DRAWITEM back to it.
  if (GetWindowLongPtr(handle_, GWL_ID) == 0) SetWindowLongPtr(handle_, GWL_ID, g_next_id++);
  // The top row set before the window had its size is judged again against the rows it shows.
  top_index_ = std::clamp(top_index_, 0, TListBoxGeometry(*this).MaxTopIndex());
  TListBoxView(*this).UpdateScrollBars();
}

void TCustomListBox::DestroyWnd() { TWinControl::DestroyWnd(); }

// ---- Properties ----

int TCustomListBox::ItemIndex() const { return multi_select_ ? caret_index_ : cur_sel_; }

void TCustomListBox::SetItemIndex(int Value) {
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
  if (Value <= 0 || Value > 255) return;
  item_height_ = Value;
  if (HandleAllocated()) TListBoxView(*this).Refresh();
}

void TCustomListBox::SetMultiSelect(bool Value) {
  if (multi_select_ == Value) return;
  multi_select_ = Value;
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
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return CompareText(a.text, b.text) < 0; });
    cur_sel_ = -1;
  }
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetColumns(int Value) {
  Value = std::max(Value, 0);
  if (columns_ == Value) return;
  columns_ = Value;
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
    const TListBoxGeometry geometry(*this);
    int rows = geometry.RowsShown();
    int rel = Index - top_index_;
    int col = rel >= 0 ? rel / rows : -((-rel + rows - 1) / rows);
    int row = rel - col * rows;
    return Bounds(col * geometry.ColumnWidth(), row * item_height_, geometry.ColumnWidth(), item_height_);
  }
  return Bounds(0, (Index - top_index_) * item_height_, ClientWidth(), item_height_);
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
  int n = static_cast<int>(items_.size());
  int index;
  if (columns_ > 0) {
    const TListBoxGeometry geometry(*this);
    int rows = geometry.RowsShown();
    if (Pos.Y < 0 || Pos.X < 0 || Pos.Y >= rows * item_height_) return Existing ? -1 : n;
    index = top_index_ + (Pos.X / geometry.ColumnWidth()) * rows + Pos.Y / item_height_;
  } else {
    if (Pos.Y < 0) return Existing ? -1 : 0;
    index = top_index_ + Pos.Y / item_height_;
  }
  if (index < n && ItemRect(index).Contains(Pos)) return index;
  return Existing ? -1 : n;
}

// ---- Framework side ----

void TCustomListBox::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CN_COMMAND:
      if (HIWORD(M.WParam) == LBN_SELCHANGE) {
        Click();
        return;
      }
      if (HIWORD(M.WParam) == LBN_DBLCLK) return;  // DblClick ran from the mouse message
      break;
    case CN_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
      if (!dis) return;
      TOwnerDrawState state;
      if (dis->itemState & ODS_SELECTED) state.Include(TOwnerDrawStateFlag::odSelected);
      if (dis->itemState & ODS_FOCUS) state.Include(TOwnerDrawStateFlag::odFocused);
      if (dis->itemState & ODS_DISABLED) state.Include(TOwnerDrawStateFlag::odDisabled);
      {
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

void TCustomListBox::WMPaint(TMessage& M) { DefaultHandler(M); }
void TCustomListBox::WMEraseBkgnd(TMessage& M) { DefaultHandler(M); }

void TCustomListBox::WMSize(TMessage& M) {
  TWinControl::WMSize(M);
  if (HandleAllocated() && !updating_scroll_) {
    top_index_ = std::min(top_index_, TListBoxGeometry(*this).MaxTopIndex());
    TListBoxView(*this).Refresh();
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
  if (HandleAllocated() && HandleNative(M)) return;
  TWinControl::DefaultHandler(M);
}

// ---- The window's own handling ----

// The list box's answers to its LB_* messages and to the input of the window it draws itself,
// one handler per message; each works on the list as it stood when the message arrived.
class TListBoxMessages {
 public:
  explicit TListBoxMessages(TCustomListBox& Box) : b_(Box), n_(static_cast<int>(Box.items_.size())) {}

  LRESULT GetText(int Index, std::string* Out) const {
    if (!Valid(Index)) return LB_ERR;
    const std::string& text = b_.items_[static_cast<std::size_t>(Index)].text;
    if (Out) *Out = text;
    return static_cast<LRESULT>(text.size());
  }
  LRESULT GetTextLen(int Index) const {
    return Valid(Index) ? static_cast<LRESULT>(b_.items_[static_cast<std::size_t>(Index)].text.size()) : LB_ERR;
  }
  LRESULT GetItemData(int Index) const {
    return Valid(Index) ? reinterpret_cast<LRESULT>(b_.items_[static_cast<std::size_t>(Index)].object) : LB_ERR;
  }
  LRESULT SetItemData(int Index, TObject* Object) {
    if (!Valid(Index)) return LB_ERR;
    b_.items_[static_cast<std::size_t>(Index)].object = Object;
    return 0;
  }
  LRESULT SetCurSel(int Index) {
    if (b_.multi_select_) return LB_ERR;
    b_.cur_sel_ = Valid(Index) ? Index : -1;
    b_.caret_index_ = b_.cur_sel_;
    if (b_.cur_sel_ >= 0) TListBoxView(b_).ScrollIntoView(b_.cur_sel_);
    if (b_.HandleAllocated()) b_.Invalidate();
    return Valid(Index) ? Index : LB_ERR;
  }
  // One item's selection, or every item's for index -1 (multiple selection only).
  LRESULT SetSel(bool Select, int Index) {
    if (!b_.multi_select_) return LB_ERR;
    if (Index == -1) {
      for (auto& it : b_.items_) it.selected = Select;
    } else if (Valid(Index)) {
      b_.items_[static_cast<std::size_t>(Index)].selected = Select;
    } else {
      return LB_ERR;
    }
    if (b_.HandleAllocated()) b_.Invalidate();
    return 0;
  }
  LRESULT GetSel(int Index) const { return Valid(Index) ? (b_.Selected(Index) ? 1 : 0) : LB_ERR; }
  LRESULT SetCaretIndex(int Index) {
    if (!Valid(Index)) return LB_ERR;
    b_.caret_index_ = Index;
    if (!b_.multi_select_) b_.cur_sel_ = Index;
    TListBoxView(b_).ScrollIntoView(Index);
    if (b_.HandleAllocated()) b_.Invalidate();
    return 0;
  }
  // The top item; with columns, the first item of the column holding it.
  LRESULT SetTopIndex(int Index) {
    if (Index < 0 || (Index >= n_ && n_ > 0)) return LB_ERR;
    const TListBoxGeometry geometry(b_);
    if (b_.columns_ > 0) {
      int rows = geometry.RowsShown();
      b_.top_index_ = std::min((Index / rows) * rows, geometry.MaxTopIndex());
    } else {
      b_.top_index_ = std::min(Index, geometry.MaxTopIndex());
    }
    TListBoxView(b_).Refresh();
    return 0;
  }
  LRESULT GetItemRect(int Index, TRect* Out) const {
    if (!Valid(Index)) return LB_ERR;
    if (Out) *Out = b_.ItemRect(Index);
    return 1;
  }
  LRESULT SetItemHeight(LPARAM Height) {
    if (Height <= 0 || Height > 255) return LB_ERR;
    b_.SetItemHeight(static_cast<int>(Height));
    return 0;
  }
  // The line and page codes scroll; the thumb codes of the bar that scrolls the items move the
  // top to the thumb (the full value from the bar while it is dragged, else the 16 bits).
  LRESULT Scroll(bool Vertical, int Code, WORD ThumbPos) {
    TListBoxView(b_).Scroll(Vertical, Code);
    const bool mine = Vertical ? b_.columns_ == 0 : b_.columns_ > 0;
    if (mine && (Code == SB_THUMBPOSITION || Code == SB_THUMBTRACK)) {
      const TListBoxGeometry geometry(b_);
      int pos = ScrollThumbPos(b_.handle_, b_.columns_ > 0 ? SB_HORZ : SB_VERT, ThumbPos);
      int top = b_.columns_ > 0 ? pos * geometry.RowsShown() : pos;
      b_.top_index_ = std::clamp(top, 0, geometry.MaxTopIndex());
      TListBoxView(b_).Refresh();
    }
    return 0;
  }
  // Three lines a notch, along the axis the items scroll.
  LRESULT MouseWheel(short Delta) {
    for (int k = 0; k < 3; ++k) TListBoxView(b_).Scroll(b_.columns_ == 0, Delta > 0 ? SB_LINEUP : SB_LINEDOWN);
    return 0;
  }
  LRESULT EraseBackground(HDC DC) {
    TRect r = b_.ClientRect();
    FillRect(DC, &r, b_.Brush()->Handle());
    return 1;
  }
  // The storage: an index of -1 adds at the end, -2 at the sorted place; the index used.
  int Insert(int Index, const std::string& S);
  // The number of items left, or LB_ERR.
  int Delete(int Index);
  void Reset();
  // The first item after After (wrapping) whose text starts with Prefix, or LB_ERR.
  [[nodiscard]] int Find(int After, const std::string& Prefix) const;
  // Pressing selects (with Shift and Ctrl as the selection mode allows); dragging follows.
  void Mouse(UINT Msg, TPoint P, WPARAM Keys);
  void Key(WORD Key);
  // Each item shown, through CN_DRAWITEM (or WM_DRAWITEM to the parent when owner-drawn).
  void Paint(HDC DC);

 private:
  bool Valid(int Index) const { return Index >= 0 && Index < n_; }

  TCustomListBox& b_;
  const int n_;
};

namespace {
const char* TextParam(LPARAM l) { return l ? reinterpret_cast<const char*>(l) : ""; }
}  // namespace

bool TCustomListBox::HandleNative(TMessage& M) {
  TListBoxMessages on(*this);
  const int w = static_cast<int>(static_cast<std::intptr_t>(M.WParam));
  switch (M.Msg) {
    case LB_ADDSTRING: M.Result = on.Insert(sorted_ ? -2 : -1, TextParam(M.LParam)); return true;
    case LB_INSERTSTRING: M.Result = on.Insert(w, TextParam(M.LParam)); return true;
    case LB_DELETESTRING: M.Result = on.Delete(w); return true;
    case LB_RESETCONTENT: on.Reset(); return true;
    case LB_GETCOUNT: M.Result = static_cast<int>(items_.size()); return true;
    case LB_GETTEXT: M.Result = on.GetText(w, reinterpret_cast<std::string*>(M.LParam)); return true;
    case LB_GETTEXTLEN: M.Result = on.GetTextLen(w); return true;
    case LB_GETITEMDATA: M.Result = on.GetItemData(w); return true;
    case LB_SETITEMDATA: M.Result = on.SetItemData(w, reinterpret_cast<TObject*>(M.LParam)); return true;
    case LB_SETCURSEL: M.Result = on.SetCurSel(w); return true;
    case LB_GETCURSEL: M.Result = multi_select_ ? caret_index_ : cur_sel_; return true;
    case LB_SETSEL: M.Result = on.SetSel(M.WParam != 0, static_cast<int>(M.LParam)); return true;
    case LB_GETSEL: M.Result = on.GetSel(w); return true;
    case LB_GETSELCOUNT: M.Result = multi_select_ ? SelCount() : LB_ERR; return true;
    case LB_SETCARETINDEX: M.Result = on.SetCaretIndex(w); return true;
    case LB_GETCARETINDEX: M.Result = caret_index_; return true;
    case LB_GETTOPINDEX: M.Result = top_index_; return true;
    case LB_SETTOPINDEX: M.Result = on.SetTopIndex(w); return true;
    case LB_GETITEMRECT: M.Result = on.GetItemRect(w, reinterpret_cast<TRect*>(M.LParam)); return true;
    case LB_SETITEMHEIGHT: M.Result = on.SetItemHeight(M.LParam); return true;
    case LB_GETITEMHEIGHT: M.Result = item_height_; return true;
    case LB_FINDSTRING: M.Result = on.Find(w, TextParam(M.LParam)); return true;
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
    case WM_VSCROLL:
    case WM_HSCROLL: M.Result = on.Scroll(M.Msg == WM_VSCROLL, LOWORD(M.WParam), HIWORD(M.WParam)); return true;
    case WM_MOUSEWHEEL: M.Result = on.MouseWheel(static_cast<short>(HIWORD(M.WParam))); return true;
    case WM_KEYDOWN: on.Key(static_cast<WORD>(M.WParam)); return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: on.Mouse(M.Msg, PointOf(M.LParam), M.WParam); return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (caret_index_ >= 0) Invalidate();
      return false;
    case WM_ERASEBKGND: M.Result = on.EraseBackground(reinterpret_cast<HDC>(M.WParam)); return true;
    case WM_PAINT:
      PaintNative(M, [&on](HDC DC) { on.Paint(DC); });
      M.Result = 0;
      return true;
    default: return false;
  }
}

// ---- Storage, input and painting of the window ----

int TListBoxMessages::Insert(int Index, const std::string& S) {
  auto& items = b_.items_;
  int n = static_cast<int>(items.size());
  if (Index == -2) {  // sorted add
    Index = static_cast<int>(std::upper_bound(items.begin(), items.end(), S, [](const std::string& s, const TCustomListBox::Item& i) {
                                return CompareText(s, i.text) < 0;
                              }) - items.begin());
  }
  if (Index < 0 || Index > n) Index = n;
  items.insert(items.begin() + Index, TCustomListBox::Item{S, nullptr, false});
  if (b_.cur_sel_ >= Index) ++b_.cur_sel_;
  if (b_.caret_index_ >= Index) ++b_.caret_index_;
  if (b_.HandleAllocated()) TListBoxView(b_).Refresh();
  return Index;
}

int TListBoxMessages::Delete(int Index) {
  auto& items = b_.items_;
  int n = static_cast<int>(items.size());
  if (Index < 0 || Index >= n) return static_cast<int>(LB_ERR);
  items.erase(items.begin() + Index);
  if (b_.cur_sel_ == Index) b_.cur_sel_ = -1;
  else if (b_.cur_sel_ > Index) --b_.cur_sel_;
  if (b_.caret_index_ >= static_cast<int>(items.size())) b_.caret_index_ = static_cast<int>(items.size()) - 1;
  b_.top_index_ = std::min(b_.top_index_, TListBoxGeometry(b_).MaxTopIndex());
  if (b_.HandleAllocated()) TListBoxView(b_).Refresh();
  return static_cast<int>(items.size());
}

void TListBoxMessages::Reset() {
  b_.items_.clear();
  b_.cur_sel_ = b_.caret_index_ = b_.anchor_index_ = -1;
  b_.top_index_ = 0;
  if (b_.HandleAllocated()) TListBoxView(b_).Refresh();
}

int TListBoxMessages::Find(int After, const std::string& Prefix) const {
  int n = static_cast<int>(b_.items_.size());
  if (n == 0) return static_cast<int>(LB_ERR);
  int start = (After < 0 || After >= n) ? 0 : After + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const std::string& t = b_.items_[static_cast<std::size_t>(i)].text;
    if (t.size() >= Prefix.size() && CompareText(t.substr(0, Prefix.size()), Prefix) == 0) return i;
  }
  return static_cast<int>(LB_ERR);
}

void TListBoxMessages::Mouse(UINT Msg, TPoint P, WPARAM Keys) {
  const bool ctrl = (Keys & MK_CONTROL) != 0, shift = (Keys & MK_SHIFT) != 0;
  TListBoxView view(b_);
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != b_.handle_ && b_.CanFocus()) b_.SetFocus();
      int i = b_.ItemAtPos(P, true);
      if (i >= 0) {
        if (b_.multi_select_ && !b_.extended_select_) view.MoveFocusTo(i, false, true);
        else view.MoveFocusTo(i, shift, ctrl);
      }
      b_.tracking_ = true;
      SetCapture(b_.handle_);
      break;
    }
    case WM_MOUSEMOVE:
      if (b_.tracking_ && (!b_.multi_select_ || b_.extended_select_)) {
        int i = b_.ItemAtPos(P, true);
        if (i >= 0 && i != b_.ItemIndex()) view.MoveFocusTo(i, b_.multi_select_, false);
      }
      break;
    case WM_LBUTTONUP:
      if (b_.tracking_) {
        b_.tracking_ = false;
        if (GetCapture() == b_.handle_) ReleaseCapture();
      }
      break;
    default:
      break;
  }
}

void TListBoxMessages::Key(WORD Key) {
  const int n = static_cast<int>(b_.items_.size());
  if (n == 0) return;
  const bool shift = IsKeyHeld(VK_SHIFT);
  const int columns = b_.columns_;
  int at = b_.ItemIndex() < 0 ? 0 : b_.ItemIndex();
  int rows = TListBoxGeometry(b_).RowsShown();
  int to;
  switch (Key) {
    case VK_UP: to = at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_LEFT: to = columns > 0 ? at - rows : at - 1; break;
    case VK_RIGHT: to = columns > 0 ? at + rows : at + 1; break;
    case VK_PRIOR: to = at - (columns > 0 ? rows * columns : rows - 1); break;
    case VK_NEXT: to = at + (columns > 0 ? rows * columns : rows - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      if (b_.multi_select_) TListBoxView(b_).MoveFocusTo(at, false, true);
      return;
    default: return;
  }
  if (b_.ItemIndex() < 0 && (Key == VK_UP || Key == VK_DOWN)) to = 0;
  TListBoxView(b_).MoveFocusTo(to, shift && b_.multi_select_, false);
}

void TListBoxMessages::Paint(HDC DC) {
  const int n = static_cast<int>(b_.items_.size());
  const bool focused = GetFocus() == b_.handle_;
  TRect client = b_.ClientRect();
  HWND parent = GetParent(b_.handle_);
  for (int i = b_.top_index_; i < n; ++i) {
    TRect r = b_.ItemRect(i);
    if (r.Left >= client.Right || r.Top >= client.Bottom) {
      if (b_.columns_ > 0 && r.Left >= client.Right) break;
      if (b_.columns_ == 0) break;
      continue;
    }
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(GetWindowLongPtr(b_.handle_, GWL_ID));
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    if (b_.Selected(i)) dis.itemState |= ODS_SELECTED;
    if (focused && i == b_.caret_index_) dis.itemState |= ODS_FOCUS;
    if (!b_.Enabled()) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = b_.handle_;
    dis.hDC = DC;
    dis.rcItem = r;
    dis.itemData = reinterpret_cast<ULONG_PTR>(b_.items_[static_cast<std::size_t>(i)].object);
    int saved = SaveDC(DC);
    if (b_.style_ == TListBoxStyle::lbOwnerDrawFixed && parent) {
      SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else {
      TMessage m{CN_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis), 0};
      b_.WndProc(m);
    }
    RestoreDC(DC, saved);
  }
}

// ---- The items' storage without a window ----

int TListBoxStrings::AddObject(const std::string& S, TObject* AObject) {
  int i = owner_->HandleAllocated()
              ? static_cast<int>(SendMessage(owner_->Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str())))
              : TListBoxMessages(*owner_).Insert(owner_->sorted_ ? -2 : -1, S);
  if (i >= 0) owner_->items_[static_cast<std::size_t>(i)].object = AObject;
  return i;
}

void TListBoxStrings::Insert(int Index, const std::string& S) {
  if (Index < 0 || Index > Count()) RaiseIndexError(Index);
  if (owner_->HandleAllocated()) {
    SendMessage(owner_->Handle(), LB_INSERTSTRING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str()));
  } else {
    TListBoxMessages(*owner_).Insert(Index, S);
  }
}

void TListBoxStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseIndexError(Index);
  if (owner_->HandleAllocated()) SendMessage(owner_->Handle(), LB_DELETESTRING, static_cast<WPARAM>(Index), 0);
  else TListBoxMessages(*owner_).Delete(Index);
}

void TListBoxStrings::Clear() {
  if (owner_->HandleAllocated()) SendMessage(owner_->Handle(), LB_RESETCONTENT, 0, 0);
  else TListBoxMessages(*owner_).Reset();
}
