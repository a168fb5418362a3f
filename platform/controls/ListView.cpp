#include "platform/controls/ListView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/Clock.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/core/SysUtils.h"
#include "platform/windowing/WindowTree.h"

namespace {

// Typed characters further apart than this start a new search.
constexpr DWORD kFindTimeoutMs = 1000;

// The first item from Start (wrapping) whose caption begins with Prefix, ignoring case; -1 for
// none.
int ScanCaptions(const TListItems& Items, int Start, const std::string& Prefix) {
  const int count = Items.Count();
  if (count == 0 || Prefix.empty()) return -1;
  Start = std::clamp(Start, 0, count - 1);
  for (int step = 0; step < count; ++step) {
    const int i = (Start + step) % count;
    const std::string& caption = Items.Item(i)->Caption();
    if (caption.size() >= Prefix.size() && AnsiSameText(caption.substr(0, Prefix.size()), Prefix)) return i;
  }
  return -1;
}

}  // namespace

// ---- TListColumn ------------------------------------------------------------------------------

void TListColumn::SetCaption(const std::string& Value) {
  caption_ = Value;
  Changed();
}
void TListColumn::SetWidth(int Value) {
  width_ = std::max(0, Value);
  Changed();
}
void TListColumn::SetMaxWidth(int Value) {
  max_width_ = std::max(0, Value);
  Changed();
}
void TListColumn::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  Changed();
}
int TListColumn::Index() const { return owner_->Columns()->IndexOf(this); }
void TListColumn::Changed() { owner_->header_.ColumnsChanged(); }

// ---- TListColumns -----------------------------------------------------------------------------

TListColumn* TListColumns::Add() {
  columns_.emplace_back(new TListColumn(owner_));
  owner_->header_.ColumnsChanged();
  return columns_.back().get();
}

TListColumn* TListColumns::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  return columns_[static_cast<std::size_t>(Index)].get();
}

void TListColumns::Delete(int Index) {
  (void)Items(Index);
  columns_.erase(columns_.begin() + Index);
  owner_->header_.ColumnsChanged();
}

void TListColumns::Clear() {
  columns_.clear();
  owner_->header_.ColumnsChanged();
}

int TListColumns::IndexOf(const TListColumn* Column) const {
  for (int i = 0; i < Count(); ++i)
    if (columns_[static_cast<std::size_t>(i)].get() == Column) return i;
  return -1;
}

// ---- TListItem --------------------------------------------------------------------------------

TListItem::TListItem(TCustomListView* Owner) : owner_(Owner), sub_items_(std::make_unique<TStringList>()) {}
TListItem::~TListItem() = default;

void TListItem::SetCaption(const std::string& Value) {
  caption_ = Value;
  Changed(TItemChange::ctText);
}
void TListItem::SetImageIndex(int Value) {
  image_index_ = Value;
  Changed(TItemChange::ctImage);
}
bool TListItem::Selected() const { return owner_->IsItemSelected(index_); }
void TListItem::SetSelected(bool Value) { owner_->SelectItem(index_, Value); }
bool TListItem::Focused() const { return index_ >= 0 && owner_->ItemIndex() == index_; }
void TListItem::SetFocused(bool Value) {
  if (Value) {
    owner_->SetFocusedIndex(index_);
  } else if (Focused()) {
    owner_->SetFocusedIndex(-1);
  }
}
TRect TListItem::DisplayRect(TDisplayCode Code) const { return owner_->ItemRect(index_, Code); }
void TListItem::Delete() { owner_->Items()->Delete(index_); }
bool TListItem::EditCaption() { return owner_->StartEditing(index_); }
void TListItem::MakeVisible(bool) { owner_->layout_.MakeVisible(index_); }

void TListItem::Changed(TItemChange Change) {
  if (index_ < 0 || owner_->owner_data_) return;
  if (owner_->update_count_ == 0) owner_->Invalidate();
  owner_->Change(this, Change);
}

// ---- TListItems -------------------------------------------------------------------------------

TListItems::~TListItems() = default;

TListItem* TListItems::Add() { return Insert(static_cast<int>(items_.size())); }

TListItem* TListItems::Insert(int Index) {
  if (owner_->OwnerData()) throw EListError("Items of an owner-data list view are set by count");
  if (Index < 0 || Index > static_cast<int>(items_.size()))
    throw EListError(Format("List index out of bounds (%d)", Index));
  items_.emplace(items_.begin() + Index, new TListItem(owner_));
  Renumber(Index);
  Inserted(Index);
  return items_[static_cast<std::size_t>(Index)].get();
}

void TListItems::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  if (owner_->OwnerData()) {
    --virtual_count_;
  } else {
    items_.erase(items_.begin() + Index);
    Renumber(Index);
  }
  Deleted(Index);
}

void TListItems::Clear() {
  BeginUpdate();
  items_.clear();
  virtual_count_ = 0;
  owner_->selected_.clear();
  owner_->focused_ = owner_->anchor_ = -1;
  owner_->layout_.Rewind();
  EndUpdate();
}

int TListItems::Count() const {
  return owner_->OwnerData() ? virtual_count_ : static_cast<int>(items_.size());
}

void TListItems::SetCount(int Value) {
  if (!owner_->OwnerData()) return;
  virtual_count_ = std::max(0, Value);
  owner_->selected_.resize(static_cast<std::size_t>(virtual_count_), false);
  if (owner_->focused_ >= virtual_count_) owner_->focused_ = -1;
  if (owner_->anchor_ >= virtual_count_) owner_->anchor_ = -1;
  owner_->ItemsChanged();
}

TListItem* TListItems::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  if (!owner_->OwnerData()) return items_[static_cast<std::size_t>(Index)].get();
  auto& scratch = owner_->scratch_;
  if (!scratch) scratch.reset(new TListItem(owner_));
  scratch->caption_.clear();
  scratch->sub_items_->Clear();
  scratch->image_index_ = -1;
  scratch->data_ = nullptr;
  scratch->index_ = Index;
  (void)owner_->OwnerDataFetch(scratch.get(), TItemRequest{TItemRequestKind::irText, TItemRequestKind::irImage,
                                                            TItemRequestKind::irParam, TItemRequestKind::irState});
  return scratch.get();
}

void TListItems::BeginUpdate() { owner_->BeginUpdate(); }
void TListItems::EndUpdate() { owner_->EndUpdate(); }

int TListItems::IndexOf(const TListItem* Item) const {
  if (Item == nullptr || Item->owner_ != owner_) return -1;
  return Item->index_;
}

void TListItems::Renumber(int From) {
  for (std::size_t i = static_cast<std::size_t>(std::max(0, From)); i < items_.size(); ++i)
    items_[i]->index_ = static_cast<int>(i);
}

void TListItems::Inserted(int Index) {
  TCustomListView& v = *owner_;
  v.selected_.insert(v.selected_.begin() + Index, false);
  if (v.focused_ >= Index) ++v.focused_;
  if (v.anchor_ >= Index) ++v.anchor_;
  if (v.editing_ >= Index) ++v.editing_;
  v.ItemsChanged();
}

void TListItems::Deleted(int Index) {
  TCustomListView& v = *owner_;
  if (v.editing_ == Index) v.EndEditing(false);
  else if (v.editing_ > Index) --v.editing_;
  if (Index < static_cast<int>(v.selected_.size())) v.selected_.erase(v.selected_.begin() + Index);
  if (v.focused_ == Index) v.focused_ = -1;
  else if (v.focused_ > Index) --v.focused_;
  if (v.anchor_ == Index) v.anchor_ = -1;
  else if (v.anchor_ > Index) --v.anchor_;
  v.ItemsChanged();
}

// ---- TCustomListView: properties --------------------------------------------------------------

TCustomListView::TCustomListView(TComponent* AOwner)
    : TCustomControl(AOwner),
      columns_(std::make_unique<TListColumns>(this)),
      items_(std::make_unique<TListItems>(this)),
      editor_(this, [this](bool Accept) { EndEditing(Accept); }) {
  SetBounds(0, 0, 250, 150);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
}

TCustomListView::~TCustomListView() {
  header_.Drop();
  // Items call back into the view while they go; let them go while it is still whole.
  items_.reset();
}

void TCustomListView::SetViewStyle(TViewStyle Value) {
  if (view_style_ == Value) return;
  view_style_ = Value;
  layout_.Rewind();
  header_.Update();
  ItemsChanged();
}

void TCustomListView::SetRowSelect(bool Value) {
  row_select_ = Value;
  Invalidate();
}
void TCustomListView::SetGridLines(bool Value) {
  grid_lines_ = Value;
  Invalidate();
}

void TCustomListView::SetMultiSelect(bool Value) {
  if (multi_select_ == Value) return;
  multi_select_ = Value;
  if (!Value) {
    // Only the focused item (or the first selected one) stays selected.
    int keep = IsItemSelected(focused_) ? focused_ : (Selected() ? Selected()->Index() : -1);
    for (int i = 0; i < static_cast<int>(selected_.size()); ++i)
      if (i != keep) SelectItem(i, false);
  }
}

void TCustomListView::SetShowColumnHeaders(bool Value) {
  if (show_column_headers_ == Value) return;
  show_column_headers_ = Value;
  header_.Update();
  ItemsChanged();
}

void TCustomListView::SetOwnerData(bool Value) {
  if (owner_data_ == Value) return;
  items_->Clear();
  owner_data_ = Value;
  ItemsChanged();
}

void TCustomListView::SetSmallImages(TCustomImageList* Value) {
  ReplaceReference(small_images_, Value, large_images_);
  ItemsChanged();
}

void TCustomListView::SetLargeImages(TCustomImageList* Value) {
  ReplaceReference(large_images_, Value, small_images_);
  ItemsChanged();
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == small_images_) small_images_ = nullptr;
  if (AComponent == large_images_) large_images_ = nullptr;
}

void TCustomListView::BeginUpdate() { ++update_count_; }

void TCustomListView::EndUpdate() {
  if (update_count_ > 0 && --update_count_ == 0) ItemsChanged();
}

// ---- Selection --------------------------------------------------------------------------------

bool TCustomListView::IsItemSelected(int Index) const {
  return Index >= 0 && Index < static_cast<int>(selected_.size()) && selected_[static_cast<std::size_t>(Index)];
}

TListItem* TCustomListView::Selected() const {
  for (int i = 0; i < static_cast<int>(selected_.size()); ++i)
    if (selected_[static_cast<std::size_t>(i)]) return items_->Item(i);
  return nullptr;
}

int TCustomListView::SelCount() const {
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListView::SelectItem(int Index, bool Value) {
  if (Index < 0 || Index >= static_cast<int>(selected_.size()) || IsItemSelected(Index) == Value) return;
  if (Value && !multi_select_) {
    for (int i = 0; i < static_cast<int>(selected_.size()); ++i)
      if (i != Index) SelectItem(i, false);
  }
  selected_[static_cast<std::size_t>(Index)] = Value;
  Invalidate();
  TWeak<TControl> self(this);
  TListItem* item = items_->Item(Index);
  Change(item, TItemChange::ctState);
  if (!self) return;
  if (OnSelectItem) OnSelectItem(this, items_->Item(Index), Value);
}

void TCustomListView::SelectAll() {
  if (!multi_select_) return;
  TWeak<TControl> self(this);
  for (int i = 0; i < static_cast<int>(selected_.size()) && self; ++i) SelectItem(i, true);
}

void TCustomListView::ClearSelection() {
  for (int i = 0; i < static_cast<int>(selected_.size()); ++i) SelectItem(i, false);
}

void TCustomListView::SetItemIndex(int Value) {
  if (Value < 0 || Value >= items_->Count()) {
    ClearSelection();
    focused_ = -1;
    return;
  }
  for (int i = 0; i < static_cast<int>(selected_.size()); ++i)
    if (i != Value) SelectItem(i, false);
  SetFocusedIndex(Value);
  anchor_ = Value;
  SelectItem(Value, true);
}

void TCustomListView::SetSelected(TListItem* Item) {
  SetItemIndex(Item == nullptr ? -1 : items_->IndexOf(Item));
}

void TCustomListView::SetFocusedIndex(int Index) {
  if (Index == focused_) return;
  focused_ = Index;
  Invalidate();
}

// ---- Items changing ---------------------------------------------------------------------------

void TCustomListView::ItemsChanged() {
  if (update_count_ > 0) return;
  layout_.Update();
  Invalidate();
}

void TCustomListView::Change(TListItem* Item, TItemChange Change) {
  if (OnChange) OnChange(this, Item, Change);
}

// ---- Geometry ---------------------------------------------------------------------------------

int TCustomListView::RowHeight() const {
  int h = std::abs(Font()->Height()) + 6;
  if (small_images_ != nullptr && view_style_ != TViewStyle::vsIcon) h = std::max(h, small_images_->Height() + 1);
  return h;
}

int TCustomListView::HeaderHeight() const {
  return header_.Handle() != nullptr ? std::abs(Font()->Height()) + 9 : 0;
}

int TCustomListView::TopIndex() const { return layout_.TopIndex(); }

int TCustomListView::VisibleRowCount() const {
  return std::max(0, (ClientHeight() - HeaderHeight()) / RowHeight());
}

TCustomListView::TScrollState TCustomListView::ScrollInfo(int Bar) const { return layout_.ScrollInfo(Bar); }

TRect TCustomListView::ItemRect(int Index, TDisplayCode Code) const { return layout_.ItemRect(Index, Code); }

int TCustomListView::IndexAt(TPoint Pos) const { return layout_.IndexAt(Pos); }

TListItem* TCustomListView::GetItemAt(int X, int Y) const {
  int index = IndexAt({X, Y});
  return index < 0 ? nullptr : items_->Item(index);
}

int TCustomListView::FindCaption(int Start, const std::string& Prefix) {
  if (owner_data_) {
    if (items_->Count() == 0 || Prefix.empty()) return -1;
    const int found = OwnerDataFind(TItemFind::ifPartialString, Prefix, TPoint{0, 0}, nullptr,
                                    std::clamp(Start, 0, items_->Count() - 1), TSearchDirection::sdAll, true);
    return found >= 0 && found < items_->Count() ? found : -1;
  }
  return ScanCaptions(*items_, Start, Prefix);
}

// ---- Scrolling --------------------------------------------------------------------------------

void TCustomListView::Scroll(int DX, int DY) { layout_.ScrollBy(DX, DY); }

void TCustomListView::BoundsChanged(const TRect& OldBounds) {
  TCustomControl::BoundsChanged(OldBounds);
  layout_.Update();
}

// ---- Window -----------------------------------------------------------------------------------

void TCustomListView::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
  Params.WinClassName = "SysListView32";
}

void TCustomListView::CreateWnd() {
  TCustomControl::CreateWnd();
  header_.Update();
  layout_.Update();
}

void TCustomListView::DestroyWnd() {
  header_.Drop();
  TCustomControl::DestroyWnd();
}

// The list view's answers to its LVM_* messages and scrolling, one handler per message that
// takes more than a line.
class TListViewMessages {
 public:
  explicit TListViewMessages(TCustomListView& View) : v_(View) {}

  // LVM_GETCOLUMNWIDTH / LVM_SETCOLUMNWIDTH: in list style only column 0, the width of every
  // column of items; otherwise the report column's width.
  LRESULT ColumnWidth(bool Set, int Column, int Width) {
    if (v_.view_style_ == TViewStyle::vsList) {
      if (Column != 0) return Set ? FALSE : 0;
      if (!Set) return v_.layout_.ListColumnWidth();
      if (Width < 1) return FALSE;
      v_.layout_.SetListColumnWidth(Width);
      return TRUE;
    }
    if (Column < 0 || Column >= v_.columns_->Count()) return Set ? FALSE : 0;
    if (!Set) return v_.columns_->Items(Column)->Width();
    v_.columns_->Items(Column)->SetWidth(std::max(Width, 0));
    return TRUE;
  }
  // The message form of SmallImages/LargeImages (the state list is not kept): the list that
  // was in the slot, which a set replaces.
  LRESULT ImageList(bool Set, WPARAM Which, HIMAGELIST List) {
    TCustomImageList* TCustomListView::*slot = Which == LVSIL_SMALL    ? &TCustomListView::small_images_
                                               : Which == LVSIL_NORMAL ? &TCustomListView::large_images_
                                                                       : nullptr;
    TCustomImageList* old = slot ? v_.*slot : nullptr;
    const LRESULT result = old ? reinterpret_cast<LRESULT>(old->Handle()) : 0;
    if (Set && slot) {
      TCustomImageList* list = TCustomImageList::FromHandle(List);
      if (slot == &TCustomListView::small_images_) {
        v_.SetSmallImages(list);
      } else {
        v_.SetLargeImages(list);
      }
    }
    return result;
  }
  LRESULT RedrawItems(int First, int Last) {
    const int first = std::max(0, First);
    const int last = std::min(v_.items_->Count() - 1, Last);
    for (int i = first; i <= last; ++i) {
      const TRect r = v_.ItemRect(i, TDisplayCode::drBounds);
      InvalidateRect(v_.handle_, &r, TRUE);
    }
    return TRUE;
  }
  // Starts editing an item's label (the editor's window is the result); a negative index ends
  // the edit under way, throwing it away.
  LRESULT EditLabel(int Index) {
    if (Index < 0) {
      if (v_.IsEditing()) v_.EndEditing(false);
      return 0;
    }
    TEdit* edit = v_.StartEditing(Index) ? v_.editor_.Edit() : nullptr;
    return edit ? reinterpret_cast<LRESULT>(edit->Handle()) : 0;
  }
  // The part of an item the rectangle's Left names, into the rectangle.
  LRESULT GetItemRect(int Index, TRect* Rect) const {
    if (Rect == nullptr || Index < 0 || Index >= v_.items_->Count()) return FALSE;
    TDisplayCode code = Rect->Left == LVIR_ICON    ? TDisplayCode::drIcon
                        : Rect->Left == LVIR_LABEL ? TDisplayCode::drLabel
                                                   : TDisplayCode::drBounds;
    *Rect = v_.ItemRect(Index, code);
    return TRUE;
  }
  LRESULT Scroll(int Bar, int Code, WORD ThumbPos) {
    v_.layout_.ScrollRequest(Bar, Code, ScrollThumbPos(v_.handle_, Bar, ThumbPos));
    return 0;
  }
  // A list view runs its columns sideways: the wheel turns them one column a notch.
  LRESULT MouseWheel(WPARAM W) {
    const TWheelScroll wheel = WheelScroll(W);
    const bool sideways = v_.view_style_ == TViewStyle::vsList;
    for (int i = 0; i < (sideways ? 1 : wheel.Lines); ++i)
      v_.layout_.ScrollRequest(sideways ? SB_HORZ : SB_VERT, wheel.Code, 0);
    return 0;
  }

 private:
  TCustomListView& v_;
};

void TCustomListView::WndProc(TMessage& Message) {
  TListViewMessages on(*this);
  const WPARAM w = Message.WParam;
  const LPARAM l = Message.LParam;
  switch (Message.Msg) {
    case LVM_GETITEMCOUNT: Message.Result = items_->Count(); return;
    case LVM_GETTOPINDEX: Message.Result = TopIndex(); return;
    case LVM_GETCOUNTPERPAGE: Message.Result = layout_.CountPerPage(); return;
    case LVM_GETHEADER: Message.Result = reinterpret_cast<LRESULT>(HeaderHandle()); return;
    case LVM_GETCOLUMNWIDTH:
    case LVM_SETCOLUMNWIDTH:
      Message.Result = on.ColumnWidth(Message.Msg == LVM_SETCOLUMNWIDTH, static_cast<int>(w), static_cast<int>(l));
      return;
    case LVM_GETIMAGELIST:
    case LVM_SETIMAGELIST:
      Message.Result = on.ImageList(Message.Msg == LVM_SETIMAGELIST, w, reinterpret_cast<HIMAGELIST>(l));
      return;
    case LVM_REDRAWITEMS: Message.Result = on.RedrawItems(static_cast<int>(w), static_cast<int>(l)); return;
    case LVM_EDITLABEL: Message.Result = on.EditLabel(static_cast<int>(w)); return;
    case LVM_SCROLL:
      Scroll(static_cast<int>(w), static_cast<int>(l));
      Message.Result = TRUE;
      return;
    case LVM_GETITEMRECT: Message.Result = on.GetItemRect(static_cast<int>(w), reinterpret_cast<TRect*>(l)); return;
    case WM_VSCROLL:
    case WM_HSCROLL:
      Message.Result = on.Scroll(Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(w), HIWORD(w));
      return;
    case WM_MOUSEWHEEL: Message.Result = on.MouseWheel(w); return;
    default: break;
  }
  TCustomControl::WndProc(Message);
  if (Message.Msg == WM_SIZE) layout_.Update();
  // Selected items and the focus mark look different with and without the focus.
  if ((Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) && HandleAllocated()) Invalidate();
}

// ---- Input ------------------------------------------------------------------------------------

// The list view's answers to the mouse and the arrow keys: which items a click or a move selects.
class TListViewInput {
 public:
  explicit TListViewInput(TCustomListView& View) : v_(View) {}

  // A press on the item at Index (-1: empty space). The left button picks: alone, Ctrl toggling
  // one item, Shift the run from the anchor; the other buttons pick only an unselected item.
  void Press(TMouseButton Button, TShiftState Shift, int Index) {
    if (Index < 0) {
      if (Button == TMouseButton::mbLeft) v_.ClearSelection();
      return;
    }
    if (Button != TMouseButton::mbLeft && v_.IsItemSelected(Index)) return;
    const bool ctrl = Shift.Contains(TShiftStateFlag::ssCtrl), shift = Shift.Contains(TShiftStateFlag::ssShift);
    if (v_.multi_select_ && ctrl && Button == TMouseButton::mbLeft) {
      v_.SetFocusedIndex(Index);
      v_.anchor_ = Index;
      v_.SelectItem(Index, !v_.IsItemSelected(Index));
    } else if (v_.multi_select_ && shift && v_.anchor_ >= 0) {
      SelectRun(Index);
    } else {
      v_.SetItemIndex(Index);
    }
  }

  // Moves the focus Delta items on: with Shift selecting the run from the anchor, with Ctrl
  // moving the focus only (both in multi-select views), else selecting the item alone.
  void MoveBy(int Delta, TShiftState Shift) {
    const int count = v_.items_->Count();
    if (count == 0) return;
    const int target = v_.focused_ < 0 ? 0 : std::clamp(v_.focused_ + Delta, 0, count - 1);
    if (v_.multi_select_ && Shift.Contains(TShiftStateFlag::ssShift)) {
      if (v_.anchor_ < 0) v_.anchor_ = std::max(v_.focused_, 0);
      SelectRun(target);
    } else if (v_.multi_select_ && Shift.Contains(TShiftStateFlag::ssCtrl)) {
      v_.SetFocusedIndex(target);  // moves the focus only
    } else {
      v_.SetItemIndex(target);
    }
    v_.items_->Item(target)->MakeVisible(false);
  }

 private:
  // Selects the items from the anchor to Target and no others, focusing Target.
  void SelectRun(int Target) {
    const int lo = std::min(v_.anchor_, Target), hi = std::max(v_.anchor_, Target);
    for (int i = 0; i < v_.items_->Count(); ++i)
      if (i < lo || i > hi) v_.SelectItem(i, false);
    v_.SetFocusedIndex(Target);
    for (int i = lo; i <= hi; ++i) v_.SelectItem(i, true);
  }

  TCustomListView& v_;
};

void TCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus() && !Focused()) SetFocus();
  TListViewInput(*this).Press(Button, Shift, IndexAt({X, Y}));
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TCustomListView::WantsKey(WORD Key) {
  switch (Key) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
      return true;
    default:
      return TCustomControl::WantsKey(Key);
  }
}

void TCustomListView::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const int count = items_->Count();
  int page = std::max(1, VisibleRowCount() - 1);
  int across = view_style_ == TViewStyle::vsList ? layout_.ItemsPerColumn()
               : view_style_ == TViewStyle::vsReport ? 0 : 1;
  int down = view_style_ == TViewStyle::vsIcon || view_style_ == TViewStyle::vsSmallIcon ? layout_.IconColumns() : 1;
  TListViewInput input(*this);
  switch (Key) {
    case VK_UP: input.MoveBy(-down, Shift); break;
    case VK_DOWN: input.MoveBy(down, Shift); break;
    case VK_LEFT: if (across > 0) input.MoveBy(-across, Shift); else layout_.ScrollRequest(SB_HORZ, SB_LINELEFT, 0); break;
    case VK_RIGHT: if (across > 0) input.MoveBy(across, Shift); else layout_.ScrollRequest(SB_HORZ, SB_LINERIGHT, 0); break;
    case VK_PRIOR: input.MoveBy(-page, Shift); break;
    case VK_NEXT: input.MoveBy(page, Shift); break;
    case VK_HOME: input.MoveBy(-count, Shift); break;
    case VK_END: input.MoveBy(count, Shift); break;
    case VK_F2: if (focused_ >= 0) StartEditing(focused_); break;
    case 'A':
      if (!multi_select_ || !Shift.Contains(TShiftStateFlag::ssCtrl)) return;
      SelectAll();
      break;
    default: return;
  }
  Key = 0;
}

void TCustomListView::KeyPress(char32_t& Key) {
  TCustomControl::KeyPress(Key);
  if (Key < 32 || Key == 127) return;
  DWORD now = GetTickCount();
  if (now - find_time_ > kFindTimeoutMs) find_buffer_.clear();
  find_time_ = now;
  find_buffer_ += Utf8Encode(Key);
  // The same letter typed again steps to the next item starting with it; a longer prefix keeps
  // the current item while it still matches.
  std::string first = Utf8Encode(Key);
  bool repeated = find_buffer_.size() > first.size();
  for (std::size_t i = 0; repeated && i < find_buffer_.size(); i += first.size())
    repeated = find_buffer_.compare(i, first.size(), first) == 0;
  std::string prefix = repeated ? first : find_buffer_;
  int start = find_buffer_.size() == first.size() || repeated ? focused_ + 1 : std::max(focused_, 0);
  int found = FindCaption(start < 0 ? 0 : start, prefix);
  if (found >= 0) {
    SetItemIndex(found);
    if (found < items_->Count()) items_->Item(found)->MakeVisible(false);
  }
  Key = 0;
}

// ---- Label editing ----------------------------------------------------------------------------

bool TCustomListView::StartEditing(int Index) {
  if (read_only_ || Index < 0 || Index >= items_->Count() || !HandleAllocated()) return false;
  if (IsEditing()) EndEditing(true);
  TWeak<TControl> self(this);
  TListItem* item = items_->Item(Index);
  bool allow = true;
  if (OnEditing) OnEditing(this, item, allow);
  if (!self || !allow) return false;
  item->MakeVisible(false);
  editing_ = Index;
  const TRect label = ItemRect(Index, TDisplayCode::drLabel);
  editor_.Open(Bounds(label.Left, label.Top, std::max(label.Width(), 40), label.Height()), items_->Item(Index)->Caption());
  return true;
}

void TCustomListView::EndEditing(bool Accept) {
  if (!IsEditing()) return;
  const int index = editing_;
  editing_ = -1;  // first: hiding the edit moves the focus, which must not end it twice
  std::string text = editor_.Close(true);
  if (index >= items_->Count()) return;
  Edit(index, Accept ? &text : nullptr);
}

void TCustomListView::Edit(int ItemIndex, const std::string* Text) {
  if (Text == nullptr || ItemIndex < 0 || ItemIndex >= items_->Count()) return;
  std::string text = *Text;
  TWeak<TControl> self(this);
  if (OnEdited) OnEdited(this, items_->Item(ItemIndex), text);
  if (self && !owner_data_ && ItemIndex < items_->Count()) items_->Item(ItemIndex)->SetCaption(text);
}

bool TCustomListView::OwnerDataFetch(TListItem* Item, TItemRequest Request) {
  (void)Request;  // the base hands every request to OnData
  if (OnData) OnData(this, Item);
  return true;
}

int TCustomListView::OwnerDataFind(TItemFind Find, const std::string& FindString, TPoint FindPosition, void* FindData,
                                   int StartIndex, TSearchDirection Direction, bool Wrap) {
  if (!OnDataFind) return ScanCaptions(*items_, StartIndex, FindString);
  int index = -1;
  OnDataFind(this, Find, FindString, FindPosition, FindData, StartIndex, Direction, Wrap, index);
  return index;
}

void TCustomListView::ColumnClick(TListColumn* Column) {
  if (OnColumnClick) OnColumnClick(this, Column);
}

// ---- Painting ---------------------------------------------------------------------------------

TListSelectionLook TCustomListView::SelectionLook(bool HasFocus) const {
  return HasFocus ? TListSelectionLook{clHighlight, clHighlightText} : TListSelectionLook{clBtnFace, Font()->Color()};
}

// Paints a list view: the background, every item that shows (its highlight, image, caption
// and, in report view, sub-items) and the report's grid lines.
class TListViewPainter {
 public:
  TListViewPainter(TCustomListView& View, TCanvas* Canvas) : v_(View), canvas_(Canvas) {}

  void Paint() {
    canvas_->Brush()->SetColor(v_.Color());
    canvas_->FillRect(v_.ClientRect());
    const int count = v_.items_->Count();
    int first = 0, last = count - 1;
    if (v_.view_style_ == TViewStyle::vsReport) {
      first = v_.layout_.TopPos();
      last = std::min(count - 1, first + v_.VisibleRowCount());
    }
    for (int i = first; i <= last; ++i) {
      const TRect bounds = v_.ItemRect(i, TDisplayCode::drBounds);
      if (bounds.Bottom < 0 || bounds.Top >= v_.ClientHeight() || bounds.Right < 0 || bounds.Left >= v_.ClientWidth())
        continue;
      Item(i);
    }
    if (v_.grid_lines_ && v_.view_style_ == TViewStyle::vsReport) GridLines();
  }

 private:
  void Item(int Index) {
    const TListItem* item = v_.items_->Item(Index);
    HDC dc = canvas_->Handle();
    SelectObject(dc, v_.Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    const bool selected = v_.IsItemSelected(Index);
    const TListSelectionLook look = v_.SelectionLook(v_.Focused());
    const TRect label = v_.ItemRect(Index, TDisplayCode::drLabel);
    const TRect highlight = v_.row_select_ && v_.view_style_ == TViewStyle::vsReport
                                ? v_.ItemRect(Index, TDisplayCode::drBounds)
                                : label;
    if (selected) {
      canvas_->Brush()->SetColor(look.Fill);
      canvas_->FillRect(highlight);
    }
    Image(Index, item->ImageIndex());
    SetTextColor(dc, ColorToRGB(selected ? look.Text : v_.Font()->Color()));
    TRect r{label.Left + 2, label.Top, label.Right - 2, label.Bottom};
    DrawText(dc, item->Caption(), &r, TextFormat());
    if (v_.view_style_ == TViewStyle::vsReport) SubItems(Index, *item, label, selected);
    if (Index == v_.focused_ && v_.Focused()) canvas_->DrawFocusRect(highlight);
  }

  [[nodiscard]] UINT TextFormat() const {
    if (v_.view_style_ == TViewStyle::vsIcon) return DT_CENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_SINGLELINE;
    return DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  }

  // The item's image, centred across the icon cell in icon view, at its left otherwise.
  void Image(int Index, int ImageIndex) {
    TCustomImageList* images = v_.view_style_ == TViewStyle::vsIcon ? v_.large_images_ : v_.small_images_;
    if (images == nullptr || ImageIndex < 0) return;
    const TRect icon = v_.ItemRect(Index, TDisplayCode::drIcon);
    const int x = v_.view_style_ == TViewStyle::vsIcon ? icon.Left + (icon.Width() - images->Width()) / 2 : icon.Left;
    images->Draw(canvas_, x, icon.Top + (icon.Height() - images->Height()) / 2, ImageIndex);
    HDC dc = canvas_->Handle();
    SelectObject(dc, v_.Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
  }

  // Report view: sub-item k in column k + 1, in the column's alignment.
  void SubItems(int Index, const TListItem& Item, const TRect& Label, bool Selected) {
    HDC dc = canvas_->Handle();
    int x = v_.ItemRect(Index, TDisplayCode::drBounds).Left;
    for (int c = 0; c < v_.columns_->Count(); ++c) {
      const TListColumn* column = v_.columns_->Items(c);
      const int left = x;
      x += column->Width();
      if (c == 0 || column->Width() == 0 || c - 1 >= Item.SubItems()->Count()) continue;
      if (!(Selected && v_.row_select_)) SetTextColor(dc, ColorToRGB(v_.Font()->Color()));
      const UINT align = column->Alignment() == TAlignment::taRightJustify ? DT_RIGHT
                         : column->Alignment() == TAlignment::taCenter     ? DT_CENTER
                                                                           : DT_LEFT;
      TRect cell{left + 6, Label.Top, x - 6, Label.Bottom};
      DrawText(dc, Item.SubItems()->Strings(c - 1), &cell, align | TextFormat());
    }
  }

  void GridLines() {
    const int horz = v_.layout_.HorzPos();
    canvas_->Pen()->SetColor(clBtnFace);
    const int right = v_.layout_.TotalColumnWidth() - horz;
    for (int y = v_.HeaderHeight() + v_.RowHeight() - 1; y < v_.ClientHeight(); y += v_.RowHeight()) {
      canvas_->MoveTo(-horz, y);
      canvas_->LineTo(right, y);
    }
    int x = -horz;
    for (int c = 0; c < v_.columns_->Count(); ++c) {
      const int w = v_.columns_->Items(c)->Width();
      x += w;
      if (w == 0) continue;
      canvas_->MoveTo(x - 1, v_.HeaderHeight());
      canvas_->LineTo(x - 1, v_.ClientHeight());
    }
  }

  TCustomListView& v_;
  TCanvas* canvas_;
};

void TCustomListView::Paint() { TListViewPainter(*this, Canvas()).Paint(); }
