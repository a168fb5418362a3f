/*
 * Implements the tab control's layout, painting, tab messages and mouse selection, and the page
 * control that turns its sheets into tabs. Every setting change ends in LayoutTabs, which fills
 * rects_ and band_, shows or hides the up-down scroller for an overflowing single row, repaints,
 * and then calls TabsLaidOut so a page control can place its sheets. A user's pick goes through
 * SelectTabByUser (CanChange, then SetTabIndex, then Change); SetTabIndex and TCM_SETCURSEL select
 * with no events. TPageControl and TTabSheet keep pages_, each sheet's page_control_ and active_
 * in step through InsertPage, RemovePage and UpdateTabs, which rebuilds the captions from the
 * sheets whose tab is visible.
 */
#include "platform/controls/TabControl.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"
#include "platform/core/SysUtils.h"
#include "platform/controls/UpDown.h"

namespace {

// Space between the tab band and the display area, for the border drawn around it.
constexpr int kBorder = 2;
// Padding either side of a tab's caption.
constexpr int kTabPadding = 6;

// Measures with a memory DC compatible with the screen, so it does not need the control's window
// handle.
int TextWidthIn(TFont* Font, const std::string& Text) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, Font->Handle());
  TSize size;
  GetTextExtentPoint32(dc, Text, &size);
  DeleteDC(dc);
  return size.cx;
}

}  // namespace

// ---- TCustomTabControl ------------------------------------------------------------------------

TCustomTabControl::TCustomTabControl(TComponent* AOwner)
    : TCustomControl(AOwner), tabs_(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
  // Clamps the selection to the new count without firing events: with tab 4 selected and the list
  // cut to 3, tab_index_ becomes 2; emptying the list gives -1; filling an empty list selects tab
  // 0.
  tabs_->OnChange = [this](TObject*) {
    if (tab_index_ >= tabs_->Count()) tab_index_ = tabs_->Count() - 1;
    if (tab_index_ < 0 && tabs_->Count() > 0) tab_index_ = 0;
    LayoutTabs();
  };
}

// The handler captures this, so it is detached before tabs_ is destroyed after the destructor
// body.
TCustomTabControl::~TCustomTabControl() { tabs_->OnChange = nullptr; }

void TCustomTabControl::SetTabIndex(int Value) {
  // -1 (none) is accepted; selecting the current tab does nothing, not even a layout.
  if (Value < -1 || Value >= tabs_->Count() || Value == tab_index_) return;
  tab_index_ = Value;
  LayoutTabs();
}

void TCustomTabControl::SetTabPosition(TTabPosition Value) {
  tab_position_ = Value;
  LayoutTabs();
}
void TCustomTabControl::SetStyle(TTabStyle Value) {
  style_ = Value;
  LayoutTabs();
}
void TCustomTabControl::SetMultiLine(bool Value) {
  multi_line_ = Value;
  // first_tab_ only has a meaning in a single row, so switching modes restarts from the first tab.
  first_tab_ = 0;
  LayoutTabs();
}
void TCustomTabControl::SetTabHeight(int Value) {
  // Negative sizes clamp to 0, which means the size comes from the font or the caption.
  tab_height_ = std::max(0, Value);
  LayoutTabs();
}
void TCustomTabControl::SetTabWidth(int Value) {
  tab_width_ = std::max(0, Value);
  LayoutTabs();
}

void TCustomTabControl::SetImages(TCustomImageList* Value) {
  ReplaceReference(images_, Value);
  LayoutTabs();
}

void TCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Drops the pointers when the image list or the scroller is destroyed, so later layouts and
  // paints do not reach them.
  if (Operation == TOperation::opRemove && AComponent == images_) images_ = nullptr;
  if (Operation == TOperation::opRemove && AComponent == scroller_) scroller_ = nullptr;
}

bool TCustomTabControl::CanChange() {
  bool allow = true;
  // allow starts true; a handler that sets it false refuses the change.
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TCustomTabControl::SelectTabByUser(int Index) {
  // Out-of-range and same-tab picks return before OnChanging, so it is asked only about a real
  // change.
  if (Index < 0 || Index >= tabs_->Count() || Index == tab_index_) return;
  if (!CanChange()) return;
  SetTabIndex(Index);
  Change();
}

bool TCustomTabControl::Vertical() const {
  return tab_position_ == TTabPosition::tpLeft || tab_position_ == TTabPosition::tpRight;
}

// cx is the length along the side and cy the depth. With tab_width_ 0, a 40-pixel caption and
// 16-pixel images: 40 + 2*6 + 16 + 3 = 71; a font height of -11 gives a depth of 11 + 8 = 19.
TSize TCustomTabControl::TabSize(int Index) const {
  int along = tab_width_;
  if (along == 0) {
    along = TextWidthIn(Font(), tabs_->Strings(Index)) + 2 * kTabPadding;
    if (images_ != nullptr) along += images_->Width() + 3;
  }
  int across = tab_height_ != 0 ? tab_height_ : std::abs(Font()->Height()) + 8;
  return {along, across};
}

namespace {

// A tab's rectangle: `along` pixels from the side's start, `w` long, in the row starting
// `rowStart` pixels from the outer edge of the band of tabs on the given side.
TRect PlaceTab(TTabPosition side, int along, int w, int rowStart, int across, int band, int clientWidth, int clientHeight) {
  switch (side) {
    case TTabPosition::tpTop: return {along, rowStart, along + w, rowStart + across};
    // For the bottom and right sides the band starts band pixels in from the far edge, and rows
    // are counted from there.
    case TTabPosition::tpBottom: return {along, clientHeight - band + rowStart, along + w, clientHeight - band + rowStart + across};
    case TTabPosition::tpLeft: return {rowStart, along, rowStart + across, along + w};
    case TTabPosition::tpRight: return {clientWidth - band + rowStart, along, clientWidth - band + rowStart + across, along + w};
  }
  // Reached only for a value outside the four enumerators.
  return {};
}

}  // namespace

void TCustomTabControl::LayoutTabs() {
  // A call made while a layout is running returns at once instead of rebuilding rects_ halfway
  // through.
  if (laying_out_) return;
  laying_out_ = true;
  const int count = tabs_->Count();
  rects_.assign(static_cast<std::size_t>(count), TRect{});
  const int length = Vertical() ? ClientHeight() : ClientWidth();
  // Depth does not depend on the tab, so tab 0's serves every row; with no tabs the depth is still
  // worked out for the scroller.
  const int across = count > 0 ? TabSize(0).cy : (tab_height_ != 0 ? tab_height_ : std::abs(Font()->Height()) + 8);
  // Positions along the side, row by row (row 0 at the outer edge).
  std::vector<int> row(static_cast<std::size_t>(count), 0), pos(static_cast<std::size_t>(count), 0);
  int total = 0;
  for (int i = 0; i < count; ++i) total += TabSize(i).cx;
  // Only a single horizontal row of two or more tabs can overflow: three tabs of 71 in a 200-pixel
  // width total 213, which overflows.
  const bool overflow = !multi_line_ && !Vertical() && total > length && count > 1;
  int rows = count > 0 ? 1 : 0;
  int x = 0;
  for (int i = 0; i < count; ++i) {
    int w = TabSize(i).cx;
    // A tab that does not fit starts a new row unless it already starts one, so a tab longer than
    // the side still gets its own row. With width 200 and tabs of 71, the third tab (x 142, 142 +
    // 71 > 200) starts row 2 at x 0.
    if (multi_line_ && x > 0 && x + w > length) {
      ++rows;
      x = 0;
    }
    // Tabs before first_tab_ get pos -1 and keep an empty rectangle; the row then starts at x 0
    // with first_tab_.
    if (!multi_line_ && i < first_tab_) {
      pos[static_cast<std::size_t>(i)] = -1;
      continue;
    }
    row[static_cast<std::size_t>(i)] = rows - 1;
    pos[static_cast<std::size_t>(i)] = x;
    x += w;
  }
  if (!overflow) first_tab_ = 0;
  // Two rows of depth 19 give a band of 38, which DisplayRect removes from the client area.
  band_ = rows * across;
  for (int i = 0; i < count; ++i) {
    if (pos[static_cast<std::size_t>(i)] < 0 && !multi_line_ && i < first_tab_) continue;
    int p = pos[static_cast<std::size_t>(i)], w = TabSize(i).cx, r = row[static_cast<std::size_t>(i)];
    // Row r starts r * across pixels into the band.
    rects_[static_cast<std::size_t>(i)] = PlaceTab(tab_position_, p, w, r * across, across, band_, ClientWidth(), ClientHeight());
  }
  UpdateScroller(overflow, count, across);
  laying_out_ = false;
  Invalidate();
  TabsLaidOut();
}

// The scroller of an overflowing row sits at its end; without overflow it hides.
void TCustomTabControl::UpdateScroller(bool Overflow, int Count, int Across) {
  // The scroller is only created once a window handle exists; CreateWnd lays out again, so an
  // overflow found before then gets its scroller later.
  if (Overflow && HandleAllocated()) {
    if (scroller_ == nullptr) {
      // Owned as a component of this control; Notification clears scroller_ when it goes.
      scroller_ = new TUpDown(this);
      scroller_->SetOrientation(TUDOrientation::udHorizontal);
      scroller_->SetParent(this);
    }
    scroller_->SetMin(0);
    // The up-down's position is the first tab shown, from 0 up to the last tab.
    scroller_->SetMax(Count - 1);
    scroller_->SetPosition(first_tab_);
    // Vertical sides never overflow, so the scroller sits in either the top or the bottom row.
    // With depth 19 it is 38 by 19, at the right end of the row.
    int top = tab_position_ == TTabPosition::tpTop ? 0 : ClientHeight() - Across;
    scroller_->SetBounds(ClientWidth() - 2 * Across, top, 2 * Across, Across);
    scroller_->Show();
  } else if (scroller_ != nullptr) {
    scroller_->Hide();
  }
}

HWND TCustomTabControl::ScrollerHandle() const {
  // nullptr whenever the scroller is missing, hidden or has no window handle.
  return scroller_ != nullptr && scroller_->Visible() && scroller_->HandleAllocated() ? scroller_->Handle() : nullptr;
}

TRect TCustomTabControl::TabRect(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(rects_.size())) return {};
  return rects_[static_cast<std::size_t>(Index)];
}

int TCustomTabControl::IndexOfTabAt(int X, int Y) const {
  // The scroller lies over the end of the row, so a point on it does not count as a hit on a tab
  // underneath.
  if (ScrollerHandle() != nullptr && scroller_->BoundsRect().Contains({X, Y})) return -1;
  for (int i = 0; i < static_cast<int>(rects_.size()); ++i)
    if (rects_[static_cast<std::size_t>(i)].Contains({X, Y})) return i;
  return -1;
}

// The band comes off the tab side; in tsTabs style 2 more pixels come off each side for the frame
// Paint draws. A 289 by 193 control with a 19-pixel top band gives {2, 21, 287, 191}.
TRect TCustomTabControl::DisplayRect() const {
  TRect r = ClientRect();
  switch (tab_position_) {
    case TTabPosition::tpTop: r.Top += band_; break;
    case TTabPosition::tpBottom: r.Bottom -= band_; break;
    case TTabPosition::tpLeft: r.Left += band_; break;
    case TTabPosition::tpRight: r.Right -= band_; break;
  }
  if (style_ == TTabStyle::tsTabs) r = {r.Left + kBorder, r.Top + kBorder, r.Right - kBorder, r.Bottom - kBorder};
  return r;
}

void TCustomTabControl::CreateWnd() {
  TCustomControl::CreateWnd();
  // Lays out again now that a window handle exists, so an overflowing row can get its scroller.
  LayoutTabs();
}

void TCustomTabControl::BoundsChanged(const TRect& OldBounds) {
  TCustomControl::BoundsChanged(OldBounds);
  LayoutTabs();
}

void TCustomTabControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case TCM_GETITEMCOUNT: Message.Result = tabs_->Count(); return;
    case TCM_GETCURSEL: Message.Result = tab_index_; return;
    case TCM_SETCURSEL: {
      // Answers the previous tab; an out-of-range value leaves the selection alone, and no change
      // events run either way.
      Message.Result = tab_index_;
      SetTabIndex(static_cast<int>(Message.WParam));
      return;
    }
    case TCM_GETITEMRECT: {
      auto* rect = reinterpret_cast<TRect*>(Message.LParam);
      int index = static_cast<int>(Message.WParam);
      // Result is 1 only for a valid tab and a non-null rectangle; a tab scrolled out of the row
      // gets an empty rectangle.
      Message.Result = rect != nullptr && index >= 0 && index < tabs_->Count();
      if (Message.Result) *rect = TabRect(index);
      return;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(Message.LParam);
      if (info == nullptr) {
        Message.Result = -1;
        return;
      }
      int index = IndexOfTabAt(info->pt.X, info->pt.Y);
      info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      Message.Result = index;
      return;
    }
    case TCM_ADJUSTRECT: {
      auto* rect = reinterpret_cast<TRect*>(Message.LParam);
      if (rect == nullptr) return;
      TRect client = ClientRect(), display = DisplayRect();
      // The four margins between the client and the display area. WParam 0 shrinks a window
      // rectangle by them, anything else grows it back: with margins 2, 21, 2, 2, {0, 0, 289, 193}
      // becomes {2, 21, 287, 191}.
      int dl = display.Left - client.Left, dt = display.Top - client.Top;
      int dr = client.Right - display.Right, db = client.Bottom - display.Bottom;
      if (Message.WParam == 0) *rect = {rect->Left + dl, rect->Top + dt, rect->Right - dr, rect->Bottom - db};
      else *rect = {rect->Left - dl, rect->Top - dt, rect->Right + dr, rect->Bottom + db};
      return;
    }
    case TCM_SETITEMSIZE: {
      // The previous size is measured from tab 0 when there is one, else taken from the stored
      // settings; a width or height of 0 in the new size means automatic.
      int oldWidth = tabs_->Count() > 0 ? TabSize(0).cx : tab_width_;
      int oldHeight = tabs_->Count() > 0 ? TabSize(0).cy : tab_height_;
      tab_width_ = LOWORD(static_cast<std::uintptr_t>(Message.LParam));
      tab_height_ = HIWORD(static_cast<std::uintptr_t>(Message.LParam));
      LayoutTabs();
      Message.Result = MAKELPARAM(static_cast<WORD>(oldWidth), static_cast<WORD>(oldHeight));
      return;
    }
    case WM_HSCROLL:
      // Only thumb-position reports move the row. The signed high word is clamped to the tab
      // range, so -3 becomes 0.
      if (LOWORD(Message.WParam) == SB_THUMBPOSITION && !multi_line_) {
        first_tab_ = std::clamp(static_cast<int>(static_cast<short>(HIWORD(Message.WParam))), 0,
                                std::max(0, tabs_->Count() - 1));
        LayoutTabs();
      }
      // Other scroll codes are answered here and never reach the base window procedure.
      Message.Result = 0;
      return;
    default: break;
  }
  TCustomControl::WndProc(Message);
}

void TCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::mbLeft) {
    int index = IndexOfTabAt(X, Y);
    if (index >= 0) {
      // The focus is taken before the change is asked for, so a refused change still leaves the
      // focus here.
      if (CanFocus() && !Focused()) SetFocus();
      SelectTabByUser(index);
    }
  }
  // The base handler runs for every press, on a tab or not.
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTabControl::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  TRect display = DisplayRect();
  if (style_ == TTabStyle::tsTabs) {
    // The frame is the display area widened back by kBorder: highlight on the left and top, shadow
    // on the right and bottom.
    TRect frame{display.Left - kBorder, display.Top - kBorder, display.Right + kBorder, display.Bottom + kBorder};
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->MoveTo(frame.Left, frame.Bottom - 1);
    canvas->LineTo(frame.Left, frame.Top);
    canvas->LineTo(frame.Right - 1, frame.Top);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->LineTo(frame.Right - 1, frame.Bottom - 1);
    canvas->LineTo(frame.Left, frame.Bottom - 1);
  }
  HDC dc = canvas->Handle();
  for (int i = 0; i < tabs_->Count(); ++i) {
    TRect r = TabRect(i);
    // Tabs scrolled out of a single row have empty rectangles and are not drawn.
    if (r.IsEmpty()) continue;
    const bool selected = i == tab_index_;
    // Only the button styles fill the selected tab with the shadow colour; in tsTabs style it
    // stands out by its reversed edges alone.
    canvas->Brush()->SetColor(selected && style_ != TTabStyle::tsTabs ? clBtnShadow : clBtnFace);
    canvas->FillRect(r);
    canvas->Pen()->SetColor(selected ? clBtnShadow : clBtnHighlight);
    canvas->MoveTo(r.Left, r.Bottom - 1);
    canvas->LineTo(r.Left, r.Top);
    canvas->LineTo(r.Right - 1, r.Top);
    canvas->Pen()->SetColor(selected ? clBtnHighlight : clBtnShadow);
    canvas->LineTo(r.Right - 1, r.Bottom - 1);
    int textLeft = r.Left + kTabPadding;
    if (images_ != nullptr) {
      // The image index is the tab index; the caption then moves right by the image width plus 3,
      // as in TabSize.
      images_->Draw(canvas, textLeft, r.Top + (r.Height() - images_->Height()) / 2, i);
      textLeft += images_->Width() + 3;
    }
    SelectObject(dc, Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    TRect text{textLeft, r.Top, r.Right - kTabPadding + 2, r.Bottom};
    DrawText(dc, tabs_->Strings(i), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

// ---- TTabSheet --------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) { SetVisible(false); }

TTabSheet::~TTabSheet() {
  // Removes the sheet from its control so pages_ and active_ are not left holding it.
  if (page_control_ != nullptr) page_control_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  if (Value == page_control_) return;
  // The old control drops the sheet first, then the sheet is reparented, and InsertPage sets
  // page_control_ and may make it the active page.
  if (page_control_ != nullptr) page_control_->RemovePage(this);
  SetParent(Value);
  if (Value != nullptr) Value->InsertPage(this);
}

void TTabSheet::SetTabVisible(bool Value) {
  tab_visible_ = Value;
  if (page_control_ != nullptr) page_control_->UpdateTabs();
}

int TTabSheet::PageIndex() const {
  if (page_control_ == nullptr) return -1;
  const auto& pages = page_control_->pages_;
  // A position in pages_, which counts sheets whose tab is hidden.
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

// Counts only earlier sheets with visible tabs: with A visible, B hidden and C visible, C has page
// index 2 and tab index 1.
int TTabSheet::TabIndex() const {
  if (page_control_ == nullptr || !tab_visible_) return -1;
  int index = 0;
  for (TTabSheet* p : page_control_->pages_) {
    if (p == this) return index;
    if (p->tab_visible_) ++index;
  }
  return -1;
}

void TTabSheet::CMTextChanged(TMessage& Message) {
  TWinControl::CMTextChanged(Message);
  if (page_control_ != nullptr) page_control_->UpdateTabs();
}

// ---- TPageControl -----------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csAcceptsControls});
}

TPageControl::~TPageControl() {
  // The sheets go with the children; they must not call back into a half-destroyed control.
  for (TTabSheet* p : pages_) p->page_control_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

TTabSheet* TPageControl::Pages(int Index) const {
  // Throws EListError for an index outside the pages.
  if (Index < 0 || Index >= PageCount()) throw EListError(Format("List index out of bounds (%d)", Index));
  return pages_[static_cast<std::size_t>(Index)];
}

void TPageControl::InsertPage(TTabSheet* Page) {
  pages_.push_back(Page);
  Page->page_control_ = this;
  UpdateTabs();
  // The first sheet inserted becomes active, unless its tab is hidden, which SetActivePage
  // refuses.
  if (active_ == nullptr) SetActivePage(Page);
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end()) return;
  const std::size_t at = static_cast<std::size_t>(it - pages_.begin());
  pages_.erase(it);
  Page->page_control_ = nullptr;
  if (active_ == Page) {
    // The next sheet with a tab takes over, else the one before.
    active_ = nullptr;
    // Searches forward from the sheet that followed the removed one, then backward: removing the
    // active B from A, B, C activates C, or A when C's tab is hidden.
    for (std::size_t i = at; i < pages_.size() && active_ == nullptr; ++i)
      if (pages_[i]->tab_visible_) active_ = pages_[i];
    for (std::size_t i = at; i-- > 0 && active_ == nullptr;)
      if (pages_[i]->tab_visible_) active_ = pages_[i];
  }
  UpdateTabs();
}

void TPageControl::UpdateTabs() {
  // A sheet whose tab was hidden stops being active.
  if (active_ != nullptr && !active_->tab_visible_) active_ = nullptr;
  Tabs()->BeginUpdate();
  Tabs()->Clear();
  for (TTabSheet* p : pages_)
    if (p->tab_visible_) Tabs()->Add(p->Caption());
  Tabs()->EndUpdate();
  // Selects the active sheet's new tab without events, after the list's handler has clamped the
  // selection to the rebuilt count.
  SetTabIndex(active_ != nullptr ? active_->TabIndex() : -1);
  PlaceSheets();
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  // Sheets of another control and sheets with a hidden tab are ignored; nullptr deselects.
  if (Page != nullptr && (Page->page_control_ != this || !Page->tab_visible_)) return;
  active_ = Page;
  SetTabIndex(Page != nullptr ? Page->TabIndex() : -1);
  PlaceSheets();
}

int TPageControl::ActivePageIndex() const { return active_ != nullptr ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value) {
  SetActivePage(Value >= 0 && Value < PageCount() ? pages_[static_cast<std::size_t>(Value)] : nullptr);
}

void TPageControl::Change() {
  // Finds the sheet whose tab is now selected before OnChange runs, so its handler sees the new
  // ActivePage.
  active_ = nullptr;
  for (TTabSheet* p : pages_)
    if (p->TabIndex() == TabIndex()) active_ = p;
  PlaceSheets();
  TCustomTabControl::Change();
}

void TPageControl::TabsLaidOut() { PlaceSheets(); }

void TPageControl::PlaceSheets() {
  // Every sheet gets the same bounds; only the active one is shown.
  const TRect display = SheetsRect();
  for (TTabSheet* p : pages_) {
    p->SetBoundsRect(display);
    p->SetVisible(p == active_);
  }
}
