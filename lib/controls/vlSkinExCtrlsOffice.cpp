// The office items, the office list box and its drop-down form.

#include "lib/controls/vlSkinExCtrlsOffice.h"

#include <algorithm>

#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "lib/data/vlSkinLookup.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/WindowTree.h"

using namespace vlskinctrls_detail;

namespace {

// The text colours of a skin's standard palette, or the system's without one.
TvlSkinColors* ColoursOf(TvlSkinData* SD) { return SD ? SD->SkinColors() : nullptr; }

// The rect is taken by value, so any change DrawTextWide makes to it never reaches the caller.
void DrawTextIn(TCanvas* C, const std::string& Text, TRect R, UINT Flags) { DrawTextWide(C, Text, R, Flags); }

}  // namespace

// ---- Items ----------------------------------------------------------------------------------------

TvlSkinOfficeItem::TvlSkinOfficeItem(TCollection* Collection) : TCollectionItem(Collection) {
  // A new item is marked active when its index equals the list's current ItemIndex.
  if (auto* items = dynamic_cast<TvlSkinOfficeItems*>(Collection); items && items->OfficeListBox)
    Active = Index() == items->OfficeListBox->ItemIndex();
}

void TvlSkinOfficeItem::SetHeader(bool Value) {
  // Each setter reports through Changed(false), which reaches TvlSkinOfficeItems::Update and so
  // ItemsChanged.
  FHeader = Value;
  Changed(false);
}

void TvlSkinOfficeItem::SetEnabled(bool Value) {
  FEnabled = Value;
  Changed(false);
}

void TvlSkinOfficeItem::SetTitle(const std::string& Value) {
  FTitle = Value;
  Changed(false);
}

void TvlSkinOfficeItem::SetCaption(const std::string& Value) {
  FCaption = Value;
  Changed(false);
}

void TvlSkinOfficeItem::SetImageIndex(int Value) {
  FImageIndex = Value;
  Changed(false);
}

void TvlSkinOfficeItem::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TvlSkinOfficeItem*>(Source)) {
    // Only the stored properties are copied, with no Changed report; Active, ItemRect and OnClick
    // stay as they were.
    FImageIndex = other->FImageIndex;
    FCaption = other->FCaption;
    FTitle = other->FTitle;
    FEnabled = other->FEnabled;
    FHeader = other->FHeader;
    return;
  }
  TCollectionItem::Assign(Source);
}

TvlSkinOfficeItems::TvlSkinOfficeItems(TvlSkinOfficeListBox* AListBox)
    : TOwnedCollection(AListBox, CollectionItemClass<TvlSkinOfficeItem>()), OfficeListBox(AListBox) {}

TvlSkinOfficeItem* TvlSkinOfficeItems::Add() {
  // The new item joins while it is still being built: its report waits until it is complete.
  BeginUpdate();
  TCollectionItem* item = nullptr;
  try {
    item = TCollection::Add();
  } catch (...) {
    // EndUpdate runs on both paths, so a throwing Add leaves the update count balanced.
    EndUpdate();
    throw;
  }
  EndUpdate();
  return static_cast<TvlSkinOfficeItem*>(item);
}

TvlSkinOfficeItem* TvlSkinOfficeItems::Insert(int Index) {
  if (Index < 0 || Index > Count()) return static_cast<TvlSkinOfficeItem*>(TCollection::Insert(Index));  // raises
  // The item is appended and then moved. For example, Insert(0) on three items adds at index 3 and
  // moves it to 0.
  TvlSkinOfficeItem* item = Add();
  item->SetIndex(Index);
  return item;
}

void TvlSkinOfficeItems::Update(TCollectionItem* /*Item*/) {
  // Any item change repaints the whole list and recomputes its scroll range.
  if (OfficeListBox) OfficeListBox->ItemsChanged();
}

// ---- Office list box ------------------------------------------------------------------------------

TvlSkinOfficeListBox::TvlSkinOfficeListBox(TComponent* AOwner)
    : TvlSkinCustomControl(AOwner), FItems(std::make_unique<TvlSkinOfficeItems>(this)) {
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csAcceptsControls,
                                                 TControlStyleFlag::csReplicatable});
  // A new list is 150 by 150 pixels.
  SetBounds(Left(), Top(), 150, 150);
  SetSkinDataName("listbox");
}

TvlSkinOfficeListBox::~TvlSkinOfficeListBox() {
  // The items go first: their removal must not reach a half-destroyed list.
  auto items = std::move(FItems);
  items.reset();
}

void TvlSkinOfficeListBox::ItemsChanged() {
  // FItems is empty while the destructor clears the items, so their removal reports do nothing.
  if (!FItems) return;
  Invalidate();
  UpdateScrollInfo();
}

void TvlSkinOfficeListBox::SetItems(TvlSkinOfficeItems* Value) {
  // The given collection's items are copied in; the list keeps its own collection.
  FItems->Assign(Value);
  Invalidate();
  UpdateScrollInfo();
}

void TvlSkinOfficeListBox::SetImages(TCustomImageList* Value) {
  // Free notification lets Notification clear FImages when the image list is destroyed.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = Value;
  if (FImages) FImages->FreeNotification(this);
}

void TvlSkinOfficeListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinCustomControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FImages) FImages = nullptr;
}

void TvlSkinOfficeListBox::SetShowItemTitles(bool Value) {
  if (FShowItemTitles == Value) return;
  FShowItemTitles = Value;
  Invalidate();
}

void TvlSkinOfficeListBox::SetItemHeight(int Value) {
  if (FItemHeight == Value) return;
  FItemHeight = Value;
  Invalidate();
}

void TvlSkinOfficeListBox::SetHeaderHeight(int Value) {
  if (FHeaderHeight == Value) return;
  FHeaderHeight = Value;
  Invalidate();
}

void TvlSkinOfficeListBox::SetShowLines(bool Value) {
  if (FShowLines == Value) return;
  FShowLines = Value;
  Invalidate();
}

// ---- Geometry ----

void TvlSkinOfficeListBox::CalcItemRects() {
  // Rows stack down from FItemsRect.Top, each FHeaderHeight or FItemHeight tall, shifted up by
  // FScrollOffset. For example, Top 2, height 20, three items and offset 10 give rows −8..12,
  // 12..32 and 32..52, with FMax 62.
  FRealMax = 0;
  if (FIndex == -1)
    FItemsRect = TRect{2, 2, Width() - 2, Height() - 2};
  else
    FItemsRect = NewClRect;
  // The bar's width is taken from the item area, so items never run under it.
  if (ScrollBar) FItemsRect.Right -= ScrollBar->Width();
  int top = FItemsRect.Top;
  for (int i = 0; i < FItems->Count(); ++i) {
    TvlSkinOfficeItem* item = FItems->Items(i);
    const int h = item->Header() ? FHeaderHeight : FItemHeight;
    item->ItemRect = TRect{FItemsRect.Left, top - FScrollOffset, FItemsRect.Right, top + h - FScrollOffset};
    const TRect& r = item->ItemRect;
    // A row counts as visible if it overlaps the area vertically or spans all of it.
    item->IsVisible = RectVertOverlaps(r, FItemsRect) || (r.Top <= FItemsRect.Top && r.Bottom >= FItemsRect.Bottom);
    // FRealMax ends as the bottom of the last visible row.
    if (item->IsVisible) FRealMax = r.Bottom;
    top += h;
  }
  // FMax is the unscrolled bottom of the last row.
  FMax = top;
}

int TvlSkinOfficeListBox::CalcHeight(int AItemCount) {
  // Every row is counted at FItemHeight, headers included. For example, the built-in look with 5
  // rows of 20 gives 105.
  const int n = std::min(AItemCount, FItems->Count());
  GetSkinData();
  if (FIndex == -1) return n * FItemHeight + 5;
  // In the skinned look the frame is the control's height less the client rect's height, plus one.
  return n * FItemHeight + Height() - NewClRect.Height() + 1;
}

int TvlSkinOfficeListBox::ItemAtPos(int X, int Y) {
  // Rows are recomputed first, so hits follow the current scroll. Disabled rows are never hit;
  // headers can be, and callers check for them.
  CalcItemRects();
  for (int i = 0; i < FItems->Count(); ++i) {
    TvlSkinOfficeItem* item = FItems->Items(i);
    if (item->Enabled() && item->ItemRect.Contains(TPoint{X, Y})) return i;
  }
  return -1;
}

void TvlSkinOfficeListBox::CreateWnd() {
  TvlSkinCustomControl::CreateWnd();
  // The window is made at its size: later sizes compare with this one.
  FOldHeight = Height();
}

void TvlSkinOfficeListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TvlSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // A list without a window (a drop-down before its first showing) gets no WM_SIZE.
  if (ScrollBar) AdjustScrollBar();
}

// ---- Scrolling ----

void TvlSkinOfficeListBox::GetScrollInfo(int& AMin, int& AMax, int& APage, int& APosition) {
  // For example, FMax 262 and Top 2 give AMax 260; an area 146 high gives page 146, so the bar is
  // needed.
  CalcItemRects();
  AMin = 0;
  AMax = FMax - FItemsRect.Top;
  APage = FItemsRect.Height();
  // Zero in both means everything fits, which UpdateScrollInfo reads as no bar.
  if (AMax <= APage) AMax = APage = 0;
  APosition = FScrollOffset;
}

void TvlSkinOfficeListBox::UpdateScrollInfo() {
  int min = 0, max = 0, page = 0, pos = 0;
  GetScrollInfo(min, max, page, pos);
  if (max != 0) {
    // The bar is made only when first needed.
    if (!ScrollBar) ShowScrollbar();
    ScrollBar->SetRange(min, max, pos, page);
    ScrollBar->SetLargeChange(page);
  } else if (ScrollBar) {
    HideScrollBar();
  }
}

void TvlSkinOfficeListBox::ShowScrollbar() {
  if (ScrollBar) return;
  // The bar is owned and parented by the list and deleted in HideScrollBar.
  ScrollBar = new TvlSkinScrollBar(this);
  ScrollBar->SetVisible(false);
  ScrollBar->SetParent(this);
  ScrollBar->SetDefaultHeight(0);
  ScrollBar->SetDefaultWidth(19);
  ScrollBar->SetSmallChange(FItemHeight);
  ScrollBar->SetLargeChange(FItemHeight);
  ScrollBar->SetSkinDataName("vscrollbar");
  ScrollBar->SetKind(TScrollBarKind::sbVertical);
  ScrollBar->SetSkinData(SkinData());
  // Moving the bar sets the offset; Scroll then sends the new range and position back to the bar.
  ScrollBar->OnChange = [this](TObject*) { Scroll(ScrollBar->Position()); };
  AdjustScrollBar();
  ScrollBar->SetVisible(true);
  Invalidate();
}

void TvlSkinOfficeListBox::HideScrollBar() {
  if (!ScrollBar) return;
  TvlSkinScrollBar* bar = ScrollBar;
  // The field is cleared before the bar is deleted, so calls made during deletion see no bar.
  ScrollBar = nullptr;
  bar->SetVisible(false);
  delete bar;
  // Without the bar the items may fit: nothing stays scrolled then.
  FScrollOffset = 0;
  Invalidate();
}

void TvlSkinOfficeListBox::AdjustScrollBar() {
  if (!ScrollBar) return;
  GetSkinData();
  // The same area CalcItemRects starts from, before the bar's width is taken off. The bar sits at
  // its right edge, full height.
  const TRect area = FIndex == -1 ? TRect{2, 2, Width() - 2, Height() - 2} : NewClRect;
  const int w = ScrollBar->Width();
  ScrollBar->SetBounds(area.Right - w, area.Top, w, area.Height());
}

void TvlSkinOfficeListBox::Scroll(int AScrollOffset) {
  // The offset is not clamped here; UpdateScrollInfo passes it to the bar with the range.
  FScrollOffset = AScrollOffset;
  Invalidate();
  UpdateScrollInfo();
}

void TvlSkinOfficeListBox::ScrollToItem(int Index) {
  CalcItemRects();
  if (Index < 0 || Index >= FItems->Count()) {
    // An index outside the items only refreshes the bar.
    UpdateScrollInfo();
    return;
  }
  // The row is put back into unscrolled coordinates; scrolledTop and scrolledBottom are its
  // current place on screen.
  TRect u = FItems->Items(Index)->ItemRect;
  u.Top += FScrollOffset;
  u.Bottom += FScrollOffset;
  const int scrolledTop = u.Top - FScrollOffset, scrolledBottom = u.Bottom - FScrollOffset;
  const int old = FScrollOffset;
  if (scrolledTop <= FItemsRect.Top) {
    // A row at or above the top edge is brought to the top, except row 1 under a header row 0,
    // which scrolls fully up so the header shows.
    FScrollOffset = (Index == 1 && FItems->Items(0)->Header()) ? 0 : u.Top - FItemsRect.Top;
  } else if (scrolledBottom >= FItemsRect.Bottom) {
    // A row at or below the bottom is brought to the bottom. For example, Top 2, Height 150 and
    // unscrolled bottom 202 give 202 + 2 − 150 + 1 = 55.
    FScrollOffset = u.Bottom + FItemsRect.Top - Height() + 1;
  }
  FScrollOffset = std::max(0, FScrollOffset);
  if (FScrollOffset != old) {
    CalcItemRects();
    Invalidate();
  }
  UpdateScrollInfo();
}

// ---- Selection ----

bool TvlSkinOfficeListBox::Selectable(int Index) const {
  const TvlSkinOfficeItem* item = FItems->Items(Index);
  return !item->Header() && item->Enabled();
}

void TvlSkinOfficeListBox::SetItemIndex(int Value) {
  // Any index outside the items, also one at or beyond the count, means no selection.
  if (Value < 0 || Value >= FItems->Count()) Value = -1;
  FItemIndex = Value;
  bool matched = false;
  for (int i = 0; i < FItems->Count(); ++i) {
    TvlSkinOfficeItem* item = FItems->Items(i);
    item->Active = i == Value;
    matched = matched || item->Active;
  }
  Invalidate();
  // Events fire on every call with a valid index, the same index again included, but never at
  // design time. Headers and disabled rows can be chosen through this setter directly.
  if (!matched) return;
  ScrollToItem(Value);
  if (ComponentState().Contains(TComponentStateFlag::csDesigning)) return;
  TvlSkinOfficeItem* item = FItems->Items(Value);
  if (item->OnClick) item->OnClick(this);
  if (OnItemClick) OnItemClick(this);
}

void TvlSkinOfficeListBox::SetActiveItem(int Index) {
  // Highlights and scrolls without range checks and without firing any event; the mouse handlers
  // use this while the button is down.
  FItemIndex = Index;
  for (int i = 0; i < FItems->Count(); ++i) FItems->Items(i)->Active = i == Index;
  Invalidate();
  ScrollToItem(Index);
}

void TvlSkinOfficeListBox::FindUp() {
  if (FItemIndex < 0) return;
  // Searches upward from the row above the selection; min with the count guards an index past the
  // end. With no selection nothing happens.
  for (int i = std::min(FItemIndex, FItems->Count()) - 1; i >= 0; --i) {
    if (Selectable(i)) {
      SetItemIndex(i);
      return;
    }
  }
}

void TvlSkinOfficeListBox::FindDown() {
  // With no selection the search starts at row 0.
  const int start = FItemIndex < 0 ? 0 : FItemIndex + 1;
  for (int i = start; i < FItems->Count(); ++i) {
    if (Selectable(i)) {
      SetItemIndex(i);
      return;
    }
  }
}

int TvlSkinOfficeListBox::RowsPerPage() const {
  // For example, an area 146 high with rows of 20 gives 7; the result is never below 1.
  const int rows = FItemHeight > 0 ? FItemsRect.Height() / FItemHeight : 0;
  return rows == 0 ? 1 : rows;
}

void TvlSkinOfficeListBox::PageWalk(int From, int To, int Step) {
  int farthest = -1;
  bool passedHeader = false;
  // Walks from From to To inclusive, remembering the farthest selectable row. Once a header has
  // been passed, the first selectable row after it is chosen at once. For example, walking up from
  // 9 to 2 with a header at 5 chooses row 4.
  for (int i = From; Step > 0 ? i <= To : i >= To; i += Step) {
    const TvlSkinOfficeItem* item = FItems->Items(i);
    if (item->Header()) {
      passedHeader = true;
      continue;
    }
    if (!item->Enabled()) continue;
    if (passedHeader) {
      SetItemIndex(i);
      return;
    }
    farthest = i;
  }
  if (farthest >= 0) SetItemIndex(farthest);
}

void TvlSkinOfficeListBox::FindPageUp() {
  // Paging up starts one row above the selection.
  const int from = std::min(FItemIndex, FItems->Count()) - 1;
  if (FItemIndex < 0 || from < 0) return;
  CalcItemRects();
  PageWalk(from, std::max(0, from - RowsPerPage()), -1);
}

void TvlSkinOfficeListBox::FindPageDown() {
  const int start = FItemIndex < 0 ? 0 : FItemIndex + 1;
  if (start >= FItems->Count()) return;
  CalcItemRects();
  // The walk ends a page past the start, clipped to the last row.
  PageWalk(start, std::min(FItems->Count() - 1, start + RowsPerPage()), 1);
}

// ---- Input ----

void TvlSkinOfficeListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseDown(Button, Shift, X, Y);
  const int i = ItemAtPos(X, Y);
  // A press only highlights the row; FMouseDown lets MouseMove follow the pointer.
  if (Button == TMouseButton::mbLeft && i >= 0 && !FItems->Items(i)->Header()) {
    SetActiveItem(i);
    FMouseDown = true;
    FMouseActive = i;
  }
}

void TvlSkinOfficeListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseMove(Shift, X, Y);
  const int i = ItemAtPos(X, Y);
  // MouseMoveChangeIndex lets hovering move the highlight without a button held.
  if (i >= 0 && !FItems->Items(i)->Header() && (FMouseDown || MouseMoveChangeIndex) && i != FMouseActive) {
    SetActiveItem(i);
    FMouseActive = i;
  }
}

void TvlSkinOfficeListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseUp(Button, Shift, X, Y);
  FMouseDown = false;
  const int i = ItemAtPos(X, Y);
  // The selection, and its events, come on release over a non-header row, which may differ from
  // the row pressed.
  if (Button == TMouseButton::mbLeft && i >= 0 && !FItems->Items(i)->Header()) SetItemIndex(i);
}

void TvlSkinOfficeListBox::KeyDown(WORD& Key, TShiftState Shift) {
  TvlSkinCustomControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_NEXT: FindPageDown(); break;
    case VK_PRIOR: FindPageUp(); break;
    case VK_UP:
    case VK_LEFT: FindUp(); break;
    case VK_DOWN:
    case VK_RIGHT: FindDown(); break;
    default: break;
  }
}

void TvlSkinOfficeListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // Asking for arrow keys keeps dialog navigation from taking them before KeyDown.
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // When unfocused outside design time, the press is dropped if FocusForPress returns false.
      if (!Focused() && !ComponentState().Contains(TComponentStateFlag::csDesigning) &&
          !FocusForPress(this, FClicksDisabled))
        return;
      break;
    case CN_COMMAND:
      if (FClicksDisabled) return;
      break;
    case CM_FOCUSCHANGED:
      TvlSkinCustomControl::Dispatch(Message);
      Invalidate();
      return;
    case WM_SIZE: {
      TvlSkinCustomControl::Dispatch(Message);
      if (FOldHeight != -1 && FOldHeight != Height()) {
        CalcItemRects();
        // After a height change, if the area now reaches past the last visible row, the offset is
        // pulled back by the gap. For example, offset 40, area bottom 148 and FRealMax 128 give
        // offset 20.
        if (FItemsRect.Bottom >= FRealMax && FScrollOffset > 0) {
          FScrollOffset = std::max(0, FScrollOffset - (FItemsRect.Bottom - FRealMax));
          CalcItemRects();
          Invalidate();
        }
      }
      AdjustScrollBar();
      UpdateScrollInfo();
      FOldHeight = Height();
      return;
    }
    case WM_MOUSEWHEEL: {
      TvlSkinCustomControl::Dispatch(Message);
      if (ScrollBar) {
        // Truncating WParam to 32 bits keeps the wheel delta in the high word, so its sign is the
        // sign of the result. Each message moves one SmallChange: down for a negative delta, up
        // otherwise.
        const auto delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(Message.WParam));
        ScrollBar->SetPosition(ScrollBar->Position() + (delta < 0 ? ScrollBar->SmallChange() : -ScrollBar->SmallChange()));
      }
      return;
    }
    default: break;
  }
  TvlSkinCustomControl::Dispatch(Message);
}

void TvlSkinOfficeListBox::ChangeSkinData() {
  if (!SkinData()) return;
  TvlSkinCustomControl::ChangeSkinData();
  auto* edit = dynamic_cast<TvlDataSkinEditControl*>(vlControlElement(SkinData(), vlFindControlElement(SkinData(), "edit")));
  TvlSkinColors* colours = ColoursOf(SkinData());
  // The disabled colour comes from the skin's edit element, else the skin's button shadow, else
  // the system's.
  FDisabledFontColor = edit ? edit->DisabledFontColor : (colours ? colours->FcBtnShadow : clBtnShadow);
  if (ScrollBar) {
    ScrollBar->SetSkinData(SkinData());
    AdjustScrollBar();
  }
  CalcItemRects();
  Invalidate();
}

// ---- Painting ----

void TvlSkinOfficeListBox::CreateControlDefaultImage(TBitmap* B) {
  // The built-in frame is drawn before the items.
  DrawBuiltinFace(B->Canvas(), TRect{0, 0, B->Width(), B->Height()}, clBtnShadow, clWindow);
  DrawItems(B);
}

void TvlSkinOfficeListBox::CreateControlSkinImage(TBitmap* B) {
  TvlSkinCustomControl::CreateControlSkinImage(B);
  DrawItems(B);
}

void TvlSkinOfficeListBox::DrawItems(TBitmap* B) {
  CalcItemRects();
  for (int i = 0; i < FItems->Count(); ++i) {
    TvlSkinOfficeItem* item = FItems->Items(i);
    if (!item->IsVisible) continue;
    // Each item is drawn in a bitmap of its own over what lies under it, then put back inside
    // the items area only.
    const TRect r = item->ItemRect;
    TBitmap ib;
    PrepareBitmap(&ib, r.Width(), r.Height());
    if (ib.Empty()) continue;
    ib.Canvas()->CopyRect(TRect{0, 0, r.Width(), r.Height()}, B->Canvas(), r);
    const TRect saved = item->ItemRect;
    // ItemRect is set to the bitmap's own frame so DrawItem draws at 0,0, then restored.
    item->ItemRect = TRect{0, 0, r.Width(), r.Height()};
    DrawItem(i, ib.Canvas());
    item->ItemRect = saved;
    // Only the part inside the items area is copied back. For example, a row from −8 to 12 with
    // area top 2 copies rows 10 to 20 of the bitmap.
    const TRect visible{std::max(r.Left, FItemsRect.Left), std::max(r.Top, FItemsRect.Top),
                        std::min(r.Right, FItemsRect.Right), std::min(r.Bottom, FItemsRect.Bottom)};
    if (IsNullRect(visible)) continue;
    B->Canvas()->CopyRect(visible, ib.Canvas(),
                          TRect{visible.Left - r.Left, visible.Top - r.Top, visible.Right - r.Left, visible.Bottom - r.Top});
  }
}

void TvlSkinOfficeListBox::DrawItem(int Index, TCanvas* Cnvs) {
  if (FIndex == -1)
    DefaultDrawItem(Index, Cnvs);
  else
    SkinDrawItem(Index, Cnvs);
}

void TvlSkinOfficeListBox::DrawItemContent(int Index, TCanvas* Cnvs, TRect R, bool SkinLook) {
  TvlSkinOfficeItem* item = FItems->Items(Index);
  Cnvs->Brush()->SetStyle(TBrushStyle::bsClear);
  SetBkMode(Cnvs->Handle(), TRANSPARENT);
  if (OnDrawItem) {
    // The hook gets R in the skinned look and the item's ItemRect otherwise.
    OnDrawItem(Cnvs, Index, SkinLook ? R : item->ItemRect);
    return;
  }
  // The title takes one bold line above the caption and pushes the caption down.
  if (!item->Title().empty() && FShowItemTitles) {
    Cnvs->Font()->SetStyle(Cnvs->Font()->Style() + TFontStyles{TFontStyle::fsBold});
    TRect t = R;
    t.Bottom = R.Top + Cnvs->TextHeight(item->Title());
    DrawTextIn(Cnvs, item->Title(), t, 0);
    Cnvs->Font()->SetStyle(Cnvs->Font()->Style() - TFontStyles{TFontStyle::fsBold});
    R.Top = t.Bottom;
  }
  if (FImages && item->ImageIndex() >= 0 && item->ImageIndex() < FImages->Count()) {
    DrawImageAndCaptionOnOneLine(Cnvs, R, item->Caption(), item->ImageIndex(), FImages, item->Enabled());
    return;
  }
  // A caption without an image is indented 10 pixels when titles show, measured with word breaks,
  // and centred vertically without rising above R.Top.
  if (FShowItemTitles) R.Left += 10;
  TRect m{0, 0, R.Width(), R.Height()};
  DrawTextWide(Cnvs, item->Caption(), m, DT_CALCRECT | DT_WORDBREAK);
  const int top = std::max(R.Top, R.Top + (R.Height() - m.Height()) / 2);
  TRect place{R.Left, top, R.Left + m.Width(), top + m.Height()};
  DrawTextIn(Cnvs, item->Caption(), place, DT_WORDBREAK | (SkinLook ? DT_EXPANDTABS : 0));
}

void TvlSkinOfficeListBox::DefaultDrawItem(int Index, TCanvas* Cnvs) {
  TvlSkinOfficeItem* item = FItems->Items(Index);
  TColor back = clWindow, text = item->Enabled() ? clWindowText : kDisabledGrey;
  // Headers draw in shadow and highlight colours, the active row in selection colours, and
  // disabled rows in kDisabledGrey.
  if (item->Header()) {
    back = clBtnShadow;
    text = clBtnHighlight;
  } else if (item->Active) {
    back = clHighlight;
    text = clHighlightText;
  }
  Cnvs->Font()->Assign(DefaultFont());
  Cnvs->Font()->SetColor(text);
  const TRect ir = item->ItemRect;
  Cnvs->Brush()->SetStyle(TBrushStyle::bsSolid);
  Cnvs->Brush()->SetColor(back);
  Cnvs->FillRect(ir);
  TRect r{ir.Left + 2, ir.Top + 2, ir.Right - 2, ir.Bottom - 2};
  if (item->Header()) {
    Cnvs->Brush()->SetStyle(TBrushStyle::bsClear);
    DrawTextIn(Cnvs, item->Caption(), r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  } else {
    DrawItemContent(Index, Cnvs, r, false);
    if (FShowLines) {
      const TColor pen = Cnvs->Pen()->Color();
      Cnvs->Pen()->SetColor(clBtnFace);
      Cnvs->MoveTo(ir.Left, ir.Bottom - 1);
      Cnvs->LineTo(ir.Right, ir.Bottom - 1);
      Cnvs->Pen()->SetColor(pen);
    }
  }
  // The focus rectangle marks the active row only while the list has focus.
  if (item->Active && Focused()) {
    Cnvs->Brush()->SetStyle(TBrushStyle::bsSolid);
    Cnvs->DrawFocusRect(ir);
  }
}

void TvlSkinOfficeListBox::SkinDrawItem(int Index, TCanvas* Cnvs) {
  TvlSkinOfficeItem* item = FItems->Items(Index);
  if (item->Header()) {
    SkinDrawHeaderItem(Index, Cnvs);
    return;
  }
  auto* list = dynamic_cast<TvlDataSkinListBox*>(vlControlElement(SkinData(), vlFindControlElement(SkinData(), "listbox")));
  if (!list) return;
  // When both the list's font colour and the disabled colour are 0, disabled rows switch to
  // kDisabledGrey so they still differ from enabled ones.
  if (list->FontColor == FDisabledFontColor && list->FontColor == 0) FDisabledFontColor = kDisabledGrey;
  TvlSkinColors* colours = ColoursOf(SkinData());
  // Only the listbox and memo names use the list element's own text colour; other names take the
  // skin's button text colour.
  const bool ownText = SkinDataName() == "listbox" || SkinDataName() == "memo";
  TColor text = item->Enabled() ? (ownText ? list->FontColor : (colours ? colours->FcBtnText : clBtnText))
                                : FDisabledFontColor;
  const TRect ir = item->ItemRect;
  // An active enabled row is drawn in its own bitmap, from the focus rect when focused or the
  // active rect otherwise, with the matching font colour.
  if (item->Active && item->Enabled()) {
    const bool focused = Focused();
    TBitmap b;
    PrepareBitmap(&b, ir.Width(), ir.Height());
    if (b.Empty()) return;
    // Without a Picture the bitmap keeps what PrepareBitmap gave it.
    if (Picture) ComposeStretchedSkinImage(&b, Picture, focused ? list->FocusItemRect : list->ActiveItemRect,
                                           list->ItemTextRect, true);
    ApplyElementFont(b.Canvas()->Font(), SkinData(), list->FontName, list->FontStyle, list->FontHeight,
                     focused ? list->FocusFontColor : list->ActiveFontColor, DefaultFont(), UseSkinFont());
    DrawItemContent(Index, b.Canvas(), TRect{2, 2, b.Width() - 2, b.Height() - 2}, true);
    Cnvs->Draw(ir.Left, ir.Top, &b);
    return;
  }
  ApplyElementFont(Cnvs->Font(), SkinData(), list->FontName, list->FontStyle, list->FontHeight, text, DefaultFont(),
                   UseSkinFont());
  DrawItemContent(Index, Cnvs, TRect{ir.Left + 2, ir.Top + 2, ir.Right - 2, ir.Bottom - 2}, true);
  if (FShowLines) {
    Cnvs->Pen()->SetColor(colours ? colours->FcBtnShadow : clBtnShadow);
    Cnvs->MoveTo(ir.Left, ir.Bottom - 1);
    Cnvs->LineTo(ir.Right, ir.Bottom - 1);
  }
}

void TvlSkinOfficeListBox::SkinDrawHeaderItem(int Index, TCanvas* Cnvs) {
  TvlSkinOfficeItem* item = FItems->Items(Index);
  auto* label = dynamic_cast<TvlDataSkinLabelControl*>(
      vlControlElement(SkinData(), vlFindControlElement(SkinData(), {"menuheader", "label"})));
  if (!label) return;
  const TRect ir = item->ItemRect;
  TBitmap b;
  PrepareBitmap(&b, ir.Width(), ir.Height());
  if (b.Empty()) return;
  // A header element without a picture shows the item's background with the caption alone.
  b.Canvas()->CopyRect(TRect{0, 0, b.Width(), b.Height()}, Cnvs, ir);
  if (TBitmap* p = vlSkinPicture(SkinData(), label->PictureIndex))
    ComposeStretchedSkinImage(&b, p, label->SkinRect, label->ClRect, true);
  TFont* f = b.Canvas()->Font();
  f->SetName(label->FontName);
  f->SetColor(label->FontColor);
  f->SetHeight(label->FontHeight);
  f->SetStyle(label->FontStyle);
  ApplySkinCharset(f, SkinData(), DefaultFont());
  b.Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawTextIn(b.Canvas(), item->Caption(), TRect{1, 1, b.Width() - 1, b.Height() - 1}, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  Cnvs->Draw(ir.Left, ir.Top, &b);
}

// ---- Drop-down form -------------------------------------------------------------------------------

TvlPopupOfficeListBox::TvlPopupOfficeListBox(TComponent* AOwner) : TvlSkinOfficeListBox(AOwner), FDropDown(this) {
  // The drop-down is hidden on the design surface and starts hidden at run time.
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csAcceptsControls,
                                                 TControlStyleFlag::csNoDesignVisible,
                                                 TControlStyleFlag::csReplicatable});
  SetVisible(false);
}

TvlPopupOfficeListBox::~TvlPopupOfficeListBox() = default;

void TvlPopupOfficeListBox::CreateParams(TCreateParams& Params) {
  TvlSkinOfficeListBox::CreateParams(Params);
  // The drop-down helper adjusts the window parameters for a pop-up belonging to Owner.
  TvlDropDownWindow::PopupParams(Params, Owner());
}

void TvlPopupOfficeListBox::CreateWnd() {
  TvlSkinOfficeListBox::CreateWnd();
  // The helper is told once the window exists.
  FDropDown.WindowCreated();
}

void TvlPopupOfficeListBox::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_MOUSEACTIVATE) {
    // Clicking the drop-down never takes activation away from the window that opened it.
    Message.Result = MA_NOACTIVATE;
    return;
  }
  TvlSkinOfficeListBox::Dispatch(Message);
}

// Owner is cast to the drop-down owner type; an owner of another type is passed as null.
void TvlPopupOfficeListBox::Show(TPoint Origin) { FDropDown.Show(dynamic_cast<TvlDropDownOwner*>(Owner()), Origin); }

void TvlPopupOfficeListBox::Hide() { FDropDown.Hide(); }
