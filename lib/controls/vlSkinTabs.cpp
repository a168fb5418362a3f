/*
 * Implements the skinned tab sheets and page control. A sheet paints its background from its
 * wallpaper, from the page control's skin, or with the button face. The page control copies its
 * tab element's values in GetSkinData and applies the font and strip sizes in ChangeSkinData. It
 * places every page in PagesRect and, while the tabs are shifted, moves mouse coordinates and item
 * rectangles by TabsOffset. FStrip sizes and scrolls the tabs through the control's THost answers,
 * so GetSkinData must run before the copied fields are read.
 */
#include "lib/controls/vlSkinTabs.h"

#include <algorithm>
#include <utility>

#include "lib/data/vlDataSkinControls.h"
#include "lib/controls/vlSkinBoxCtrls.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/controls/ImageList.h"

using namespace vlskinctrls_detail;

namespace {

// The tab element at Index of the skin, nullptr when there is none of that class.
TvlDataSkinTabControl* TabElement(TvlSkinData* SD, int Index) {
  // vlControlElement's result is kept only when it is a tab-control element; any other class
  // yields nullptr.
  return dynamic_cast<TvlDataSkinTabControl*>(vlControlElement(SD, Index));
}

// Background of the pages area of PC (the sheets' and the control's own erase): the skin's
// background picture or the element's client part, stretched or tiled over W x H; the button face
// without either.
void PaintPagesBG(TvlSkinPageControl* PC, TCanvas* C, int W, int H) {
  // Refreshes PC's copied fields and SkinIndex so the picture and rectangles read below match the
  // current skin.
  PC->GetSkinData();
  TBitmap piece;
  // The skin's background picture is preferred; the element's client part is used only when there
  // is no such picture.
  if (PC->SkinIndex() >= 0) {
    TBitmap* bg = vlSkinPicture(PC->SkinData(), PC->BGPictureIndex);
    bool have = false;
    if (bg != nullptr) {
      piece.Assign(bg);
      have = true;
    } else if (PC->Picture != nullptr) {
      const TRect &sr = PC->SkinRect, &cr = PC->ClRect;
      // ClRect is relative to SkinRect: SkinRect at (10,20) with ClRect {4,4,60,40} gives the
      // piece {14,24,70,60} of Picture.
      const TRect cl{sr.Left + cr.Left, sr.Top + cr.Top, sr.Left + cr.Right, sr.Top + cr.Bottom};
      have = CopyPiece(&piece, PC->Picture, cl);
    }
    if (have) {
      TBitmap over;
      // StretchEffect chooses stretching by StretchType over W x H; otherwise the piece is tiled.
      if (PC->StretchEffect) StretchOver(&over, &piece, W, H, PC->StretchType);
      else TileOver(&over, &piece, W, H);
      C->Draw(0, 0, &over);
      return;
    }
  }
  // Reached without an element, or when neither picture gave a piece.
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(TRect{0, 0, W, H});
}

}  // namespace

// ---- Tab sheet -----------------------------------------------------------------------------------

TvlSkinCustomTabSheet::TvlSkinCustomTabSheet(TComponent* AOwner)
    : TTabSheet(AOwner), FWallPaper(std::make_unique<TBitmap>()) {
  TControlStyle s = ControlStyle();
  s.Include(TControlStyleFlag::csAcceptsControls);
  s.Include(TControlStyleFlag::csNoDesignVisible);
  SetControlStyle(s);
  // The sheet starts hidden.
  SetVisible(false);
}

// Leaves its page control before the sheet goes.
TvlSkinCustomTabSheet::~TvlSkinCustomTabSheet() { SetPageControl(nullptr); }

// A Value is copied into the present bitmap; nullptr swaps in a new empty one, so FWallPaper is
// never null.
void TvlSkinCustomTabSheet::SetWallPaper(TBitmap* Value) {
  if (Value != nullptr) FWallPaper->Assign(Value);
  else FWallPaper = std::make_unique<TBitmap>();
}

TvlSkinPageControl* TvlSkinCustomTabSheet::SkinPageControl() const {
  return dynamic_cast<TvlSkinPageControl*>(PageControl());
}

void TvlSkinCustomTabSheet::PaintBG(HDC DC) {
  // Nothing is drawn for an empty size or without a parent.
  if (Width() < 1 || Height() < 1 || Parent() == nullptr) return;
  TvlSkinPageControl* pc = SkinPageControl();
  TBitmap b;
  // Everything is composed in b first, then drawn onto DC in a single Draw.
  PrepareBitmap(&b, Width(), Height());
  if (!FWallPaper->Empty()) {
    TileOver(&b, FWallPaper.get(), Width(), Height());
  } else if (pc != nullptr) {
    PaintPagesBG(pc, b.Canvas(), Width(), Height());
  } else {
    b.Canvas()->Brush()->SetColor(clBtnFace);
    b.Canvas()->FillRect(TRect{0, 0, Width(), Height()});
  }
  TCanvas c;
  c.SetHandle(DC);
  c.Draw(0, 0, &b);
  // The canvas is detached from the caller's DC before c is destroyed.
  c.SetHandle(nullptr);
}

void TvlSkinCustomTabSheet::WMEraseBkgnd(TMessage& Message) {
  PaintBG(reinterpret_cast<HDC>(Message.WParam));
  // Nonzero tells the platform the background is erased.
  Message.Result = 1;
}

void TvlSkinCustomTabSheet::WndProc(TMessage& Message) {
  // Answered here without reaching TTabSheet.
  if (Message.Msg == WM_vlPaintFrameToDC) {
    Message.Result = vlPaintFrameToDCAnswer;
    return;
  }
  TTabSheet::WndProc(Message);
  // After the base handles the resize the page repaints. With a stretched skin background, which
  // depends on the size, each child window with a handle is told through WM_vlParentMoved.
  if (Message.Msg == WM_SIZE) {
    Invalidate();
    TvlSkinPageControl* pc = SkinPageControl();
    if (pc != nullptr && pc->SkinIndex() >= 0 && pc->StretchEffect)
      for (int i = 0; i < ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(Controls(i)); w != nullptr && w->HandleAllocated())
          w->Perform(WM_vlParentMoved, 0, 0);
  }
}

// ---- Page control: skin --------------------------------------------------------------------------

TvlSkinPageControl::TvlSkinPageControl(TComponent* AOwner)
    : TPageControl(AOwner), FDefaultFont(std::make_unique<TFont>()) {
  FDefaultFont->SetName("Arial");
  FDefaultFont->SetStyle({});
  FDefaultFont->SetColor(clBtnText);
  FDefaultFont->SetHeight(14);
  Font()->Assign(FDefaultFont.get());
  // This calls the platform's SetImages, bypassing this class's own, so the tab control gets the
  // strip's reservation list while FImages keeps the user's list. FStrip is constructed before
  // this body runs.
  TPageControl::SetImages(FStrip.ReservedRoomList());
}

TvlSkinPageControl::~TvlSkinPageControl() {
  // Detaches the strip's list before FStrip, which owns it, is destroyed after this body.
  TPageControl::SetImages(nullptr);
}

void TvlSkinPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TPageControl::Notification(AComponent, Operation);
  // Only removals matter. Dropping the user's images through SetImages also shrinks the reserved
  // room, and the strip drops its up-down if that was the component removed.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FSD) FSD = nullptr;
  if (AComponent == FImages) SetImages(nullptr);
  FStrip.Forget(AComponent);
}

void TvlSkinPageControl::SetSkinData(TvlSkinData* Value) {
  // The free notification moves to the new skin. Clearing the skin, or setting one whose Empty is
  // set, applies nothing.
  if (FSD != nullptr) FSD->RemoveFreeNotification(this);
  FSD = Value;
  if (FSD != nullptr) FSD->FreeNotification(this);
  if (FSD != nullptr && !FSD->Empty) ChangeSkinData();
}

void TvlSkinPageControl::GetSkinData() {
  // Reset first so a failed lookup leaves no stale background picture. The other copied fields
  // keep their old values when FIndex becomes -1.
  BGPictureIndex = -1;
  FIndex = vlFindControlElement(FSD, FSkinDataName);
  TvlDataSkinTabControl* e = TabElement(FSD, FIndex);
  if (e == nullptr) {
    FIndex = -1;
    return;
  }
  Picture = vlSkinPicture(FSD, e->PictureIndex);
  SkinRect = e->SkinRect;
  ClRect = e->ClRect;
  TabRect = e->TabRect;
  // Empty rectangles fall back in a chain: active to normal, focus to active (possibly already
  // normal).
  ActiveTabRect = IsNullRect(e->ActiveTabRect) ? e->TabRect : e->ActiveTabRect;
  FocusTabRect = IsNullRect(e->FocusTabRect) ? ActiveTabRect : e->FocusTabRect;
  MouseInTabRect = e->MouseInTabRect;
  TabsBGRect = e->TabsBGRect;
  LTPoint = e->LTPoint, RTPoint = e->RTPoint, LBPoint = e->LBPoint, RBPoint = e->RBPoint;
  TabLeftOffset = e->TabLeftOffset, TabRightOffset = e->TabRightOffset;
  FontName = e->FontName, FontStyle = e->FontStyle, FontHeight = e->FontHeight;
  FontColor = e->FontColor, ActiveFontColor = e->ActiveFontColor;
  FocusFontColor = e->FocusFontColor, MouseInFontColor = e->MouseInFontColor;
  UpDown = e->UpDown;
  BGPictureIndex = e->BGPictureIndex;
  TabStretchEffect = e->TabStretchEffect;
  ShowFocus = e->ShowFocus, FocusOffsetX = e->FocusOffsetX, FocusOffsetY = e->FocusOffsetY;
  StretchEffect = e->StretchEffect, StretchType = e->StretchType;
  LeftStretch = e->LeftStretch, TopStretch = e->TopStretch, RightStretch = e->RightStretch;
  BottomStretch = e->BottomStretch;
  // The fallbacks of the hover and pressed close images stay with this control: the skin's
  // description is shared and is written back as it was read.
  CloseButtonRect = e->CloseButtonRect;
  // The same chain for the close images: hover falls back to normal, pressed to hover.
  ClosebuttonActiveRect = IsNullRect(e->CloseButtonActiveRect) ? CloseButtonRect : e->CloseButtonActiveRect;
  CloseButtonDownRect = IsNullRect(e->CloseButtonDownRect) ? ClosebuttonActiveRect : e->CloseButtonDownRect;
  ButtonTransparent = e->ButtonTransparent;
  ButtonTransparentColor = e->ButtonTransparentColor;
}

void TvlSkinPageControl::ChangeSkinData() {
  GetSkinData();
  TvlDataSkinTabControl* e = TabElement(FSD, FIndex);
  if (FShowCloseButtons) {
    // With close buttons on, the reserved close room becomes the width of the element's close
    // picture, or 14 without one.
    FStrip.SetCloseSize((e != nullptr && !IsNullRect(CloseButtonRect)) ? RectWidth(CloseButtonRect) : 14);
  }
  if (e == nullptr) {
    Font()->Assign(FDefaultFont.get());
    ApplySkinCharset(Font(), FSD, FDefaultFont.get());
  } else {
    ApplyElementFont(Font(), FSD, FontName, FontStyle, FontHeight, FontColor, FDefaultFont.get(), UseSkinFont);
    Font()->SetColor(FontColor);
  }
  // Order matters: item size first, then the old up-down goes and the pages are placed, and only
  // then is the need for an up-down checked again.
  FStrip.SetItemSize();
  FStrip.DropUpDown();
  PlacePages();
  FStrip.CheckUpDown();
  Invalidate();
  if (ActivePage() != nullptr) ActivePage()->Invalidate();
}

void TvlSkinPageControl::UpDateTabs() {
  FStrip.SetItemSize();
  // Only a single row scrolls, so a multi-line strip never keeps an up-down.
  if (MultiLine()) FStrip.DropUpDown();
  PlacePages();
}

void TvlSkinPageControl::SetDefaultItemHeight(int Value) {
  FDefaultItemHeight = Value;
  // The default height belongs to the built-in look, so it takes effect at once only while no
  // element is found.
  if (FIndex < 0) {
    FStrip.SetItemSize();
    PlacePages();
  }
}

// ---- Page control: properties --------------------------------------------------------------------

void TvlSkinPageControl::SetTabExtendedDraw(bool Value) {
  FTabExtendedDraw = Value;
  Invalidate();
}

void TvlSkinPageControl::SetTabMargin(int Value) {
  // -1 is accepted; anything below it is ignored, as is an unchanged value.
  if (Value == FTabMargin || Value < -1) return;
  FTabMargin = Value;
  Invalidate();
}

void TvlSkinPageControl::SetTabSpacing(int Value) {
  if (Value == FTabSpacing) return;
  FTabSpacing = Value;
  Invalidate();
}

void TvlSkinPageControl::SetTabLayout(TvlButtonLayout Value) {
  if (Value == FTabLayout) return;
  FTabLayout = Value;
  Invalidate();
}

void TvlSkinPageControl::SetTextInHorizontal(bool Value) {
  FTextInHorizontal = Value;
  Invalidate();
}

void TvlSkinPageControl::SetTabsBGTransparent(bool Value) {
  if (Value == FTabsBGTransparent) return;
  FTabsBGTransparent = Value;
  Invalidate();
}

void TvlSkinPageControl::SetTabsInCenter(bool Value) {
  // Refused while TabWidth is 0. Turning it on forces top tabs, one row and a transparent strip;
  // turning it off only clears the flag.
  if (TabWidth() == 0) return;
  FTabsInCenter = Value;
  if (Value) {
    SetTabPosition(TTabPosition::tpTop);
    SetMultiLine(false);
    FTabsBGTransparent = true;
  }
  Invalidate();
}

void TvlSkinPageControl::SetTabsOffset(int Value) {
  FTabsOffset = Value;
  if (Value > 0) {
    SetTabPosition(TTabPosition::tpTop);
    SetMultiLine(false);
    FTabsBGTransparent = true;
  }
  Invalidate();
}

int TvlSkinPageControl::TabsOffset() const {
  if (FTabsOffset > 0) return FTabsOffset;
  if (TabWidth() == 0) return 0;
  // Example: Width 400 with 3 visible tabs of TabWidth 80 gives 200 - 240/2 = 80. Tabs wider than
  // the control give 0.
  return std::max(0, Width() / 2 - (FStrip.VisibleTabCount() * TabWidth()) / 2);
}

void TvlSkinPageControl::SetShowCloseButtons(bool Value) {
  if (Value == FShowCloseButtons) return;
  FShowCloseButtons = Value;
  // The room along every tab grows or shrinks by the close size.
  FStrip.SetReservedRoom(Value ? FStrip.CloseSize() : -FStrip.CloseSize());
  Invalidate();
}

void TvlSkinPageControl::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  // The room changes by the difference of the lists' extent along the tabs (height for vertical
  // tabs, width otherwise). For instance, 16-wide images replaced by 24-wide ones add 8 px.
  const bool vertical = FStrip.Vertical();
  const int old = FImages == nullptr ? 0 : (vertical ? FImages->Height() : FImages->Width());
  if (FImages != nullptr) FImages->RemoveFreeNotification(this);
  FImages = Value;
  if (FImages != nullptr) FImages->FreeNotification(this);
  const int now = FImages == nullptr ? 0 : (vertical ? FImages->Height() : FImages->Width());
  FStrip.SetReservedRoom(now - old);
  Invalidate();
}

// ---- Page control: tabs ----------------------------------------------------------------------------

void TvlSkinPageControl::HideTabs() {
  // FOldTabHeight of -1 means the tabs are shown. A second hide, or a control with no visible
  // tabs, does nothing.
  if (FOldTabHeight != -1 || FStrip.VisibleTabCount() == 0) return;
  FHideTabs = true;
  FOLdTabPosition = TabPosition();
  FOldMultiLine = MultiLine();
  if (FStrip.Vertical()) SetTabPosition(TTabPosition::tpTop);
  SetMultiLine(false);
  FOldTabHeight = TabHeight();
  // Height 1 shrinks the band while the saved position, row mode and height wait for ShowTabs.
  SetTabHeight(1);
  FStrip.DropUpDown();
  PlacePages();
}

void TvlSkinPageControl::ShowTabs() {
  if (FOldTabHeight == -1) return;
  SetTabPosition(FOLdTabPosition);
  SetMultiLine(FOldMultiLine);
  FHideTabs = false;
  const int old = FOldTabHeight;
  // Cleared before SetTabHeight so the control counts as shown while its height is restored.
  FOldTabHeight = -1;
  SetTabHeight(old);
  // A saved height of 0 or less means the strip sized itself, so the skin and item size are taken
  // again.
  if (old <= 0) {
    GetSkinData();
    FStrip.SetItemSize();
  }
  if (!MultiLine()) FStrip.CheckUpDown();
  PlacePages();
}

// Saves no previous state. ShowBorderAndTabs restores tabs only if HideTabs saved them.
void TvlSkinPageControl::HideBorderAndTabs() {
  SetTabPosition(TTabPosition::tpTop);
  FHideTabs = true;
  FHideBorder = true;
  FStrip.DropUpDown();
  PlacePages();
}

void TvlSkinPageControl::ShowBorderAndTabs() {
  FHideTabs = false;
  FHideBorder = false;
  ShowTabs();
  PlacePages();
}

// ---- Page control: geometry ------------------------------------------------------------------------

TRect TvlSkinPageControl::FrameRect() const {
  TRect band = DisplayRect();
  // The platform keeps a 2-pixel margin inside the tab band's edge.
  band = TRect{band.Left - 2, band.Top - 2, band.Right + 2, band.Bottom + 2};
  // Hidden tabs or border make the whole client area the frame.
  if (FHideTabs || FHideBorder) band = ClientRect();
  return band;
}

TRect TvlSkinPageControl::PagesRect() const {
  if (FHideBorder) return ClientRect();
  const TRect f = FrameRect();
  if (FIndex >= 0) {
    // r and b are the element's right and bottom borders. SkinRect 100x80 with ClRect {5,25,95,75}
    // gives r=5 and b=5, so the pages are inset 5,25 at the top-left and 5,5 at the bottom-right.
    const int r = RectWidth(SkinRect) - ClRect.Right, b = RectHeight(SkinRect) - ClRect.Bottom;
    return TRect{f.Left + ClRect.Left, f.Top + ClRect.Top, f.Right - r, f.Bottom - b};
  }
  // Without an element the pages sit 1 px inside the frame.
  return TRect{f.Left + 1, f.Top + 1, f.Right - 1, f.Bottom - 1};
}

bool TvlSkinPageControl::TabsShifted() const { return FTabsInCenter || FTabsOffset > 0; }

int TvlSkinPageControl::ItemX(int X) const { return TabsShifted() ? X + TabsOffset() : X; }

TvlSkinCustomTabSheet* TvlSkinPageControl::PageOfTab(int VisibleIndex) const {
  for (int i = 0; i < PageCount(); ++i)
    if (Pages(i)->TabIndex() == VisibleIndex) return dynamic_cast<TvlSkinCustomTabSheet*>(Pages(i));
  return nullptr;
}

int TvlSkinPageControl::SkinTabHeight() const { return FIndex < 0 ? 0 : RectHeight(TabRect); }

void TvlSkinPageControl::PlacePages() {
  // Setting bounds can lead back into PlacePages; the flag stops that recursion. Pages already in
  // place are not touched.
  if (FPlacing) return;
  FPlacing = true;
  const TRect r = PagesRect();
  for (int i = 0; i < PageCount(); ++i)
    if (Pages(i)->BoundsRect() != r) Pages(i)->SetBoundsRect(r);
  FPlacing = false;
  Invalidate();
}

void TvlSkinPageControl::TabsLaidOut() {
  TPageControl::TabsLaidOut();
  // The skinned up-down stands in for the platform's scroller.
  if (const HWND scroller = ScrollerHandle(); scroller != nullptr)
    for (int i = 0; i < ControlCount(); ++i)
      if (auto* w = dynamic_cast<TWinControl*>(Controls(i)); w != nullptr && w != FStrip.UpDown() &&
                                                             w->HandleAllocated() && w->Handle() == scroller)
        w->Hide();
  // Picks up the element when the skin was set before an element could be found.
  if (FIndex < 0 && FSD != nullptr) GetSkinData();
  PlacePages();
  // Uses the strip's guarded check because this runs inside the tab control's layout.
  FStrip.CheckUpDownAfterLayout();
}

void TvlSkinPageControl::Change() {
  // Keeps the up-down's position equal to the count of tabs scrolled out on the left before the
  // base reports the change.
  if (FStrip.UpDown() != nullptr) FStrip.UpDown()->SetPosition(FStrip.HiddenOnTheLeft());
  TPageControl::Change();
  PlacePages();
  if (ActivePage() != nullptr) ActivePage()->Invalidate();
}

// ---- Page control: messages ------------------------------------------------------------------------

void TvlSkinPageControl::WndProc(TMessage& Message) {
  // Taken before the base runs so both halves use the same state.
  const bool shifted = TabsShifted();
  switch (Message.Msg) {
    case WM_vlPaintFrameToDC: Message.Result = vlPaintFrameToDCAnswer; return;
    case WM_vlParentMoved:
      if (FTabsBGTransparent) Invalidate();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (shifted) {
        const auto lp = static_cast<std::uintptr_t>(Message.LParam);
        // The signed short casts keep negative coordinates. With offset 80, a click at x=130
        // reaches the tab control as x=50.
        const int x = static_cast<short>(LOWORD(lp)) - TabsOffset(), y = static_cast<short>(HIWORD(lp));
        Message.LParam = MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
      }
      break;
    case TCM_HITTEST:
      if (shifted && Message.LParam != 0) reinterpret_cast<TCHITTESTINFO*>(Message.LParam)->pt.X -= TabsOffset();
      break;
    // Copied values are refreshed before the base resizes.
    case WM_SIZE: GetSkinData(); break;
    default: break;
  }
  TPageControl::WndProc(Message);
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (shifted) Invalidate();
      break;
    case TCM_GETITEMRECT:
      // Only top tabs are shifted, and only when the base found the item.
      if (Message.Result != 0 && shifted && TabPosition() == TTabPosition::tpTop) {
        auto* r = reinterpret_cast<TRect*>(Message.LParam);
        const int dx = TabsOffset();
        *r = TRect{r->Left + dx, r->Top, r->Right + dx, r->Bottom};
      }
      break;
    case TCM_SETCURSEL:
      if (!Loading()) Invalidate();
      break;
    case WM_SIZE:
      if (!MultiLine()) FStrip.CheckUpDown();
      PlacePages();
      break;
    case WM_HSCROLL: Invalidate(); break;
    case WM_MOUSEWHEEL: {
      if (!FMouseWheelSupport) break;
      const int delta = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(Message.WParam)));
      const int from = ActivePageIndex();
      // Wheel toward the user (negative delta) moves to the next page. Pages with hidden tabs are
      // skipped, and the search stops at either end without wrapping: from page 2, with page 3's
      // tab hidden, it lands on page 4.
      const int step = delta < 0 ? 1 : -1;
      if (delta == 0 || from < 0) break;
      for (int i = from + step; i >= 0 && i < PageCount(); i += step)
        if (Pages(i)->TabVisible()) {
          SetActivePageIndex(i);
          break;
        }
      break;
    }
    default: break;
  }
}

void TvlSkinPageControl::WMEraseBkgnd(TMessage& Message) {
  // An active page with a visible tab covers the pages area, so erasing is only reported done.
  if (ActivePage() != nullptr && ActivePage()->TabVisible()) {
    Message.Result = 1;
    return;
  }
  GetSkinData();
  // Without an element the platform's erase runs.
  if (FIndex < 0) {
    TPageControl::WMEraseBkgnd(Message);
    return;
  }
  TBitmap b;
  PrepareBitmap(&b, Width(), Height());
  PaintPagesBG(this, b.Canvas(), Width(), Height());
  TCanvas c;
  c.SetHandle(reinterpret_cast<HDC>(Message.WParam));
  c.Draw(0, 0, &b);
  c.SetHandle(nullptr);
  Message.Result = 1;
}
