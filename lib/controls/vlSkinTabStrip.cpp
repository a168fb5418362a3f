/*
 * Manages the tab row of a platform page control for a skinned host. It counts the visible tabs
 * and those scrolled out of view, sets the tab size from a height asked for from outside, the
 * skin's height or the host's default, and reserves room in each tab by resizing a stand-alone
 * image list it hands to the control. For a single horizontal row that does not fit, it keeps a
 * skinned up-down at the row's end whose position scrolls the tabs through WM_HSCROLL.
 */
#include "lib/controls/vlSkinTabStrip.h"

#include <algorithm>

#include "lib/controls/vlSkinBoxCtrls.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/TabControl.h"

TvlSkinTabStrip::TvlSkinTabStrip(TPageControl& Control, THost& Host)
    : FControl(Control), FHost(Host), FTempImages(std::make_unique<TCustomImageList>(nullptr)) {
  // The list starts at 1 x 1; its size is the room the tab control leaves in every tab.
  FTempImages->SetSize(1, 1);
}

TvlSkinTabStrip::~TvlSkinTabStrip() = default;

// ---- Counting the tabs -----------------------------------------------------------------------------

bool TvlSkinTabStrip::Vertical() const {
  return FControl.TabPosition() == TTabPosition::tpLeft || FControl.TabPosition() == TTabPosition::tpRight;
}

int TvlSkinTabStrip::VisibleTabCount() const {
  int n = 0;
  for (int i = 0; i < FControl.PageCount(); ++i)
    if (FControl.Pages(i)->TabVisible()) ++n;
  return n;
}

int TvlSkinTabStrip::HiddenOnTheLeft() const {
  int n = 0;
  for (int i = 0; i < VisibleTabCount(); ++i)
    if (FControl.TabRect(i).Right <= 0) ++n;
  return n;
}

int TvlSkinTabStrip::NotFullyShown() const {
  int n = 0;
  for (int i = 0; i < VisibleTabCount(); ++i) {
    const int right = FControl.TabRect(i).Right;
    // Counts tabs that are scrolled off on the left or that pass Width - 3 on the right.
    if (right <= 0 || right > FControl.Width() - 3) ++n;
  }
  return n;
}

// ---- Places and sizes ------------------------------------------------------------------------------

TRect TvlSkinTabStrip::ItemRect(int Index) const {
  TRect r{};
  FControl.Perform(TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  return r;
}

int TvlSkinTabStrip::RequestedTabHeight() const {
  // The tab control keeps the size set last as its TabHeight; only a height set from outside
  // counts as asked for.
  return FControl.TabHeight() == FItemHeightSet ? 0 : FControl.TabHeight();
}

int TvlSkinTabStrip::ItemHeightNow() const {
  if (RequestedTabHeight() > 0) return RequestedTabHeight();
  const int skinned = FHost.SkinTabHeight();
  return skinned > 0 ? skinned : FHost.DefaultItemHeight();
}

void TvlSkinTabStrip::SetItemSize() {
  if (FHost.TabsHidden()) return;
  const int h = ItemHeightNow();
  FItemHeightSet = h;
  // The width stays TabWidth; both values are packed as WORDs into one LPARAM.
  FControl.Perform(TCM_SETITEMSIZE, 0, MAKELPARAM(static_cast<WORD>(FControl.TabWidth()), static_cast<WORD>(h)));
}

// ---- Reserved room ---------------------------------------------------------------------------------

void TvlSkinTabStrip::SetReservedRoom(int Delta) {
  const bool vertical = Vertical();
  int w = FTempImages->Width(), h = FTempImages->Height();
  // Never below 1. A width of 1 with Delta 16 becomes 17, and Delta -16 brings it back to 1.
  if (vertical) h = std::max(1, h + Delta);
  else w = std::max(1, w + Delta);
  FTempImages->SetSize(w, h);
  // The platform control's own image list (the skinned control's Images are the tabs' pictures).
  FControl.SetImages(nullptr);
  FControl.SetImages(FTempImages.get());
}

void TvlSkinTabStrip::SetCloseSize(int Size) {
  // Only the difference is applied, so a repeated call with the same size changes nothing.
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
  // Clears the pointer when the up-down is freed elsewhere, so DropUpDown never deletes it twice.
  if (AComponent == FSkinUpDown) FSkinUpDown = nullptr;
}

void TvlSkinTabStrip::CheckUpDown() {
  const int notShown = NotFullyShown();
  // The up-down is removed when every tab fits or the tabs wrap into several rows.
  if (notShown == 0 || FControl.MultiLine()) DropUpDown();
  if (notShown > 0 && !FControl.MultiLine() && FSkinUpDown == nullptr && !FHost.TabsHidden() && !Vertical()) {
    FSkinUpDown = new TvlSkinUpDown(&FControl);
    FSkinUpDown->SetParent(&FControl);
    FSkinUpDown->UseSkinSize = false;
    FSkinUpDown->SetOrientation(TUDOrientation::udHorizontal);
    FSkinUpDown->SetMin(0);
    FSkinUpDown->SetMax(notShown);
    FSkinUpDown->Increment = 1;
    FSkinUpDown->SetBounds(0, 0, 2 * FHost.DefaultItemHeight(), FHost.DefaultItemHeight());
    if (!FHost.UpDownSkinName().empty()) FSkinUpDown->SetSkinDataName(FHost.UpDownSkinName());
    FSkinUpDown->SetSkinData(FHost.SkinData());
    // The up-down starts at the number of tabs already scrolled off on the left.
    FSkinUpDown->SetPosition(HiddenOnTheLeft());
    FSkinUpDown->OnChange = [this](TObject* Sender) { UpDownChange(Sender); };
  }
  if (FSkinUpDown != nullptr) {
    FSkinUpDown->SetMax(notShown);
    // With the tabs on top, the up-down sits at the top right; otherwise it sits at the bottom
    // right.
    const int top = FControl.TabPosition() == TTabPosition::tpTop ? 0 : FControl.Height() - FSkinUpDown->Height();
    FSkinUpDown->SetBounds(FControl.Width() - FSkinUpDown->Width(), top, FSkinUpDown->Width(), FSkinUpDown->Height());
    FSkinUpDown->Show();
  }
}

void TvlSkinTabStrip::CheckUpDownAfterLayout() {
  // FCheckingUpDown keeps a layout pass started from within CheckUpDown from calling it again.
  if (FControl.MultiLine() || !FControl.HandleAllocated() || FCheckingUpDown) return;
  FCheckingUpDown = true;
  CheckUpDown();
  FCheckingUpDown = false;
}

void TvlSkinTabStrip::UpDownChange(TObject*) {
  if (FSkinUpDown == nullptr) return;
  FSkinUpDown->SetMax(NotFullyShown());
  // SB_THUMBPOSITION goes in the low word and the up-down's position in the high word.
  FControl.Perform(WM_HSCROLL,
                   static_cast<WPARAM>(MAKELPARAM(SB_THUMBPOSITION, static_cast<WORD>(FSkinUpDown->Position()))), 0);
}
