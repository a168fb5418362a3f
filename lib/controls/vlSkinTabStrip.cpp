#include "lib/controls/vlSkinTabStrip.h"

#include <algorithm>

#include "lib/controls/vlSkinBoxCtrls.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/controls/vlSkinTabs.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/WindowTree.h"

using namespace vlskinctrls_detail;
using namespace vlskintabs_detail;

TvlSkinTabStrip::TvlSkinTabStrip(TvlSkinPageControl& Control)
    : pc_(Control), FTempImages(std::make_unique<TCustomImageList>(nullptr)) {
  FTempImages->SetSize(1, 1);
}

TvlSkinTabStrip::~TvlSkinTabStrip() = default;

// ---- Places and sizes ------------------------------------------------------------------------------

TRect TvlSkinTabStrip::ItemRect(int Index) const {
  TRect r{};
  pc_.Perform(TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  return r;
}

TRect TvlSkinTabStrip::SelectedTabRect() const {
  const int sel = pc_.TabIndex();
  if (sel < 0 || sel >= pc_.PageCount() || VisibleTabCount(&pc_) == 0 || pc_.ActivePage() == nullptr) return {};
  TRect r = ItemRect(sel);
  const int grow = RectHeight(pc_.ActiveTabRect) - RectHeight(pc_.TabRect);
  switch (pc_.TabPosition()) {
    case TTabPosition::tpTop: r.Bottom += grow; break;
    case TTabPosition::tpBottom: r.Top -= grow; break;
    case TTabPosition::tpLeft: r.Right += grow; break;
    case TTabPosition::tpRight: r.Left -= grow; break;
  }
  return r;
}

int TvlSkinTabStrip::RequestedTabHeight() const {
  // The tab control keeps the size set last as its TabHeight; only a height set from outside
  // counts as asked for.
  return pc_.TabHeight() == FItemHeightSet ? 0 : pc_.TabHeight();
}

int TvlSkinTabStrip::ItemHeightNow() const {
  if (RequestedTabHeight() > 0) return RequestedTabHeight();
  if (pc_.FIndex < 0) return pc_.FDefaultItemHeight;
  return RectHeight(pc_.TabRect) > 0 ? RectHeight(pc_.TabRect) : pc_.FDefaultItemHeight;
}

void TvlSkinTabStrip::SetItemSize() {
  if (pc_.FHideTabs) return;
  const int h = ItemHeightNow();
  FItemHeightSet = h;
  pc_.Perform(TCM_SETITEMSIZE, 0, MAKELPARAM(static_cast<WORD>(pc_.TabWidth()), static_cast<WORD>(h)));
}

bool TvlSkinTabStrip::Shifted() const { return pc_.FTabsInCenter || pc_.FTabsOffset > 0; }

int TvlSkinTabStrip::ItemX(int X) const { return Shifted() ? X + pc_.TabsOffset() : X; }

// ---- Reserved room ---------------------------------------------------------------------------------

void TvlSkinTabStrip::SetReservedRoom(int Delta) {
  const bool vertical = TabsVertical(&pc_);
  int w = FTempImages->Width(), h = FTempImages->Height();
  if (vertical) h = std::max(1, h + Delta);
  else w = std::max(1, w + Delta);
  FTempImages->SetSize(w, h);
  pc_.TPageControl::SetImages(nullptr);
  pc_.TPageControl::SetImages(FTempImages.get());
}

void TvlSkinTabStrip::SetCloseSize(int Size) {
  SetReservedRoom(Size - FCloseSize);
  FCloseSize = Size;
}

// ---- The up-down of a single row -------------------------------------------------------------------

void TvlSkinTabStrip::DropUpDown() {
  if (FSkinUpDown == nullptr) return;
  delete FSkinUpDown;
  FSkinUpDown = nullptr;
}

void TvlSkinTabStrip::Forget(TComponent* AComponent) {
  if (AComponent == FSkinUpDown) FSkinUpDown = nullptr;
}

void TvlSkinTabStrip::CheckUpDown() {
  const int notShown = NotFullyShown(&pc_);
  if (notShown == 0 || pc_.MultiLine()) DropUpDown();
  if (notShown > 0 && !pc_.MultiLine() && FSkinUpDown == nullptr && !pc_.FHideTabs && !TabsVertical(&pc_)) {
    FSkinUpDown = new TvlSkinUpDown(&pc_);
    FSkinUpDown->SetParent(&pc_);
    FSkinUpDown->UseSkinSize = false;
    FSkinUpDown->SetOrientation(TUDOrientation::udHorizontal);
    FSkinUpDown->SetMin(0);
    FSkinUpDown->SetMax(notShown);
    FSkinUpDown->Increment = 1;
    FSkinUpDown->SetBounds(0, 0, 2 * pc_.FDefaultItemHeight, pc_.FDefaultItemHeight);
    if (!pc_.UpDown.empty()) FSkinUpDown->SetSkinDataName(pc_.UpDown);
    FSkinUpDown->SetSkinData(pc_.FSD);
    FSkinUpDown->SetPosition(HiddenOnTheLeft(&pc_));
    FSkinUpDown->OnChange = [this](TObject* Sender) { UpDownChange(Sender); };
  }
  if (FSkinUpDown != nullptr) {
    FSkinUpDown->SetMax(notShown);
    const int top = pc_.TabPosition() == TTabPosition::tpTop ? 0 : pc_.Height() - FSkinUpDown->Height();
    FSkinUpDown->SetBounds(pc_.Width() - FSkinUpDown->Width(), top, FSkinUpDown->Width(), FSkinUpDown->Height());
    FSkinUpDown->Show();
  }
}

void TvlSkinTabStrip::CheckUpDownAfterLayout() {
  if (pc_.MultiLine() || !pc_.HandleAllocated() || FCheckingUpDown) return;
  FCheckingUpDown = true;
  CheckUpDown();
  FCheckingUpDown = false;
}

void TvlSkinTabStrip::UpDownChange(TObject*) {
  if (FSkinUpDown == nullptr) return;
  FSkinUpDown->SetMax(NotFullyShown(&pc_));
  pc_.Perform(WM_HSCROLL, static_cast<WPARAM>(MAKELPARAM(SB_THUMBPOSITION, static_cast<WORD>(FSkinUpDown->Position()))),
              0);
}

// ---- The tab under the mouse and its close button --------------------------------------------------

bool TvlSkinTabStrip::PointOnCloseButton(int X, int Y) const {
  if (!pc_.FShowCloseButtons || FActiveTabIndex < 0) return false;
  TvlSkinCustomTabSheet* page = PageOfTab(&pc_, FActiveTabIndex);
  if (page == nullptr || IsNullRect(page->ButtonRect)) return false;
  const TRect item = ItemRect(FActiveTabIndex);
  const TRect b = page->ButtonRect;
  return TRect{item.Left + b.Left, item.Top + b.Top, item.Left + b.Right, item.Top + b.Bottom}.Contains(TPoint{X, Y});
}

void TvlSkinTabStrip::TrackTab(int X, int Y) {
  if (pc_.FHideTabs) return;
  FOldActiveTabIndex = FActiveTabIndex;
  FOldActiveTab = FActiveTab;
  FActiveTabIndex = -1;
  FActiveTab = -1;
  const int count = VisibleTabCount(&pc_);
  for (int i = 0; i < count; ++i)
    if (ItemRect(i).Contains(TPoint{X, Y})) {
      FActiveTabIndex = i;
      TvlSkinCustomTabSheet* p = PageOfTab(&pc_, i);
      FActiveTab = p == nullptr ? -1 : p->PageIndex();
      break;
    }
  const int selected = pc_.TabIndex();
  if (FActiveTabIndex != FOldActiveTabIndex) {
    if (FOldActiveTabIndex >= 0 && FOldActiveTabIndex != selected)
      if (TvlSkinCustomTabSheet* old = PageOfTab(&pc_, FOldActiveTabIndex); old != nullptr) {
        old->ButtonMouseIn = false;
        old->ButtonMouseDown = false;
      }
    if ((FOldActiveTabIndex >= 0 && FOldActiveTabIndex != selected) ||
        (FActiveTabIndex >= 0 && FActiveTabIndex != selected))
      pc_.Invalidate();
  }
  if (!pc_.FShowCloseButtons || FActiveTabIndex < 0) return;
  TvlSkinCustomTabSheet* p = PageOfTab(&pc_, FActiveTabIndex);
  if (p == nullptr) return;
  const bool on = PointOnCloseButton(X, Y);
  if (on && !p->ButtonMouseIn) {
    p->ButtonMouseIn = true;
    pc_.Invalidate();
  } else if (!on && (p->ButtonMouseIn || p->ButtonMouseDown)) {
    p->ButtonMouseIn = false;
    p->ButtonMouseDown = false;
    pc_.Invalidate();
  }
}

bool TvlSkinTabStrip::PressCloseButton(int X, int Y) {
  if (FActiveTabIndex < 0) return false;
  TvlSkinCustomTabSheet* p = PageOfTab(&pc_, FActiveTabIndex);
  if (p == nullptr) return false;
  const bool on = PointOnCloseButton(X, Y);
  p->ButtonMouseIn = on;
  p->ButtonMouseDown = on;
  if (on) pc_.Invalidate();
  return on;
}

void TvlSkinTabStrip::ClearCloseButtons() {
  for (int i = 0; i < pc_.PageCount(); ++i)
    if (auto* s = dynamic_cast<TvlSkinCustomTabSheet*>(pc_.Pages(i)); s != nullptr) {
      s->ButtonMouseIn = false;
      s->ButtonMouseDown = false;
    }
}

void TvlSkinTabStrip::ReleaseCloseButton(int X, int Y) {
  TvlSkinCustomTabSheet* p = FActiveTabIndex < 0 ? nullptr : PageOfTab(&pc_, FActiveTabIndex);
  if (p == nullptr) {
    // Released away from every tab: no close button stays pressed.
    ClearCloseButtons();
    pc_.Invalidate();
    return;
  }
  const bool wasDown = p->ButtonMouseDown;
  const bool on = PointOnCloseButton(X, Y);
  p->ButtonMouseIn = on;
  p->ButtonMouseDown = false;
  pc_.Invalidate();
  if (!on || !wasDown) return;
  if (p != pc_.ActivePage()) pc_.SetActivePage(p);
  CloseActivePage();
}

void TvlSkinTabStrip::CloseActivePage() {
  auto* page = dynamic_cast<TvlSkinCustomTabSheet*>(pc_.ActivePage());
  if (page == nullptr) return;
  // A page is no owner or parent of the page control: OnClose may free it.
  TWeak<TControl> alive(page);
  bool canClose = true;
  if (pc_.OnClose) pc_.OnClose(page, canClose);
  if (!canClose) {
    if (alive) {
      TPoint p{};
      GetCursorPos(&p);
      if (!pc_.HandleAllocated() || WindowFromPoint(p) != pc_.Handle()) {
        page->ButtonMouseIn = false;
        page->ButtonMouseDown = false;
        pc_.Invalidate();
      }
    }
    return;
  }
  if (!alive) return;
  const int place = page->TabIndex();
  page->ButtonMouseIn = false;
  page->ButtonMouseDown = false;
  page->SetTabVisible(false);
  if (pc_.FFreeOnClose) delete page;
  FActiveTabIndex = FOldActiveTabIndex = -1;
  FActiveTab = FOldActiveTab = -1;
  // The tab that took the closed one's place (or the last one) shows next.
  if (pc_.ActivePage() == nullptr && VisibleTabCount(&pc_) > 0) {
    TvlSkinCustomTabSheet* next = PageOfTab(&pc_, std::min(place, VisibleTabCount(&pc_) - 1));
    if (next != nullptr) pc_.SetActivePage(next);
  }
  pc_.Invalidate();
  if (pc_.OnAfterClose) pc_.OnAfterClose(&pc_);
}
