#pragma once
// The skinned page control's tab strip: the tabs' places and sizes, the room every tab reserves
// for an image and a close button, the tab under the mouse and its close button, the closing of
// a page by it, and the skinned up-down that scrolls a single row of tabs. The page control owns
// one and keeps the strip's state in it. GUI thread only.

#include <memory>

#include "platform/core/Types.h"
#include "lib/controls/Forward.h"

class TComponent;
class TCustomImageList;
class TObject;

class TvlSkinTabStrip {
 public:
  explicit TvlSkinTabStrip(TvlSkinPageControl& Control);
  ~TvlSkinTabStrip();
  TvlSkinTabStrip(const TvlSkinTabStrip&) = delete;
  TvlSkinTabStrip& operator=(const TvlSkinTabStrip&) = delete;

  // ---- Places and sizes ----
  // Item rectangle of visible tab Index as the tab control reports it (with the tabs offset).
  [[nodiscard]] TRect ItemRect(int Index) const;
  // The selected tab's rectangle grown by the active piece's extra height toward the pages.
  [[nodiscard]] TRect SelectedTabRect() const;
  // A tab height set from outside (0 when the strip's own size stands).
  [[nodiscard]] int RequestedTabHeight() const;
  [[nodiscard]] int ItemHeightNow() const;
  // Hands the item height to the tab control (nothing while the tabs are hidden).
  void SetItemSize();

  // The tabs sit shifted (centred or offset): the tab control sees the mouse with the offset
  // taken away, and reports item rectangles with it.
  [[nodiscard]] bool Shifted() const;
  // The item x of a mouse x the tab control saw.
  [[nodiscard]] int ItemX(int X) const;

  // ---- Reserved room ----
  // The private list handed to the tab control: every tab reserves room for one of its images.
  [[nodiscard]] TCustomImageList* ReservedRoomList() const { return FTempImages.get(); }
  [[nodiscard]] int CloseSize() const { return FCloseSize; }
  // Grows (or shrinks) the room along the tabs by Delta pixels.
  void SetReservedRoom(int Delta);
  // The room for a close button of Size pixels in place of the present one.
  void SetCloseSize(int Size);

  // ---- The up-down of a single row ----
  [[nodiscard]] TvlSkinUpDown* UpDown() const { return FSkinUpDown; }
  // Made while a single row of top or bottom tabs does not fit, dropped when it does.
  void CheckUpDown();
  // CheckUpDown after the tab control laid its tabs out (never re-entered from there).
  void CheckUpDownAfterLayout();
  void DropUpDown();
  // The up-down was freed elsewhere.
  void Forget(TComponent* AComponent);

  // ---- The tab under the mouse and its close button ----
  // Visible-tab index of the tab under the mouse, -1 none.
  [[nodiscard]] int HotTabIndex() const { return FActiveTabIndex; }
  // Follows the mouse at (X, Y) (item coordinates): the hot tab and the hover of its close button.
  void TrackTab(int X, int Y);
  [[nodiscard]] bool PointOnCloseButton(int X, int Y) const;
  // A press at (X, Y) on the hot tab's close button: pressed, true (the page stays).
  bool PressCloseButton(int X, int Y);
  // A release at (X, Y): on the pressed close button it closes the page.
  void ReleaseCloseButton(int X, int Y);
  // Asks OnClose, hides (or frees) the active page and shows the page that took its place.
  void CloseActivePage();

 private:
  void UpDownChange(TObject* Sender);
  void ClearCloseButtons();

  TvlSkinPageControl& pc_;
  std::unique_ptr<TCustomImageList> FTempImages;
  int FCloseSize = 14;
  int FItemHeightSet = 0;
  TvlSkinUpDown* FSkinUpDown = nullptr;
  bool FCheckingUpDown = false;
  int FActiveTab = -1, FOldActiveTab = -1, FActiveTabIndex = -1, FOldActiveTabIndex = -1;
};
