#pragma once
// The skinned page control's tab strip as the platform's tab control lays it out: the tabs'
// item rectangles and height, the room every tab reserves for an image and a close button, the
// counts of visible, scrolled-out and cut-off tabs, and the skinned up-down that scrolls a
// single row of tabs. The page control owns one, hands it the platform control whose tabs it
// steers and answers the skin values it sizes by through THost. GUI thread only.

#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "lib/controls/Forward.h"
#include "lib/data/Forward.h"

class TComponent;
class TCustomImageList;
class TObject;
class TPageControl;

class TvlSkinTabStrip {
 public:
  // What the strip asks of the skinned page control beyond the platform's page control.
  class THost {
   public:
    // The tab height of the built-in look, and the up-down's side.
    [[nodiscard]] virtual int DefaultItemHeight() const = 0;
    // The height of the element's tab picture; 0 without an element.
    [[nodiscard]] virtual int SkinTabHeight() const = 0;
    // While the tabs are hidden no item size is handed over and no up-down is made.
    [[nodiscard]] virtual bool TabsHidden() const = 0;
    // The skin and the element name the up-down takes.
    [[nodiscard]] virtual TvlSkinData* SkinData() const = 0;
    [[nodiscard]] virtual const std::string& UpDownSkinName() const = 0;

   protected:
    ~THost() = default;
  };

  // Control is the page control whose tabs the strip lays out, Host its skinned side; both
  // outlive the strip (the page control owns it).
  TvlSkinTabStrip(TPageControl& Control, THost& Host);
  ~TvlSkinTabStrip();
  TvlSkinTabStrip(const TvlSkinTabStrip&) = delete;
  TvlSkinTabStrip& operator=(const TvlSkinTabStrip&) = delete;

  // ---- Counting the tabs (a tab is visible-indexed: pages whose tab is hidden have none) ----
  // Tabs on the left or right.
  [[nodiscard]] bool Vertical() const;
  [[nodiscard]] int VisibleTabCount() const;
  // Tabs scrolled out on the left, and tabs not fully inside the control (3 px kept on the right).
  [[nodiscard]] int HiddenOnTheLeft() const;
  [[nodiscard]] int NotFullyShown() const;

  // ---- Places and sizes ----
  // Item rectangle of visible tab Index as the tab control reports it (with the tabs offset).
  [[nodiscard]] TRect ItemRect(int Index) const;
  // A tab height set from outside (0 when the strip's own size stands).
  [[nodiscard]] int RequestedTabHeight() const;
  [[nodiscard]] int ItemHeightNow() const;
  // Hands the item height to the tab control (nothing while the tabs are hidden).
  void SetItemSize();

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

 private:
  void UpDownChange(TObject* Sender);

  TPageControl& FControl;
  THost& FHost;
  std::unique_ptr<TCustomImageList> FTempImages;
  int FCloseSize = 14;
  int FItemHeightSet = 0;
  TvlSkinUpDown* FSkinUpDown = nullptr;  // owned as the page control's component; nullptr while not needed
  bool FCheckingUpDown = false;
};
