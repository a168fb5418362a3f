// The tool button that opens a skinned popup menu (TvlSkinMenuSpeedButton).
//
// Its looks, by element name:
//   "toolbutton", "bigtoolbutton"         tool style: every part of the image stretched
//   "resizebutton", "resizetoolbutton"    resize style: nine parts with the element's corners
//   "resizetoolbutton" with NewStyle       new style: the button element and a track element
//   any other ("toolmenubutton")           the tool button's own look; the skin image carries
//                                          the marker, and while its menu shows in track mode
//                                          the track part takes the pressed image
// In the first three the track part is the 15-pixel strip at the right (or, new style, the
// bottom), holding the drop-down arrow:
//
//   +----------------------------+------+
//   |  [image] caption           |  v   |  <- 15 pixels
//   +----------------------------+------+

#include "lib/controls/vlSkinCtrlsMenuButton.h"

#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/menus/vlSkinMenusImages.h"
#include "lib/data/vlSkinLookup.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/DispatchGuard.h"

using namespace vlskinctrls_detail;

namespace {

// The width (or, for a bottom track, the height) of the track strip in every built-in and
// named-element look.
constexpr int kTrack = 15;

bool IsOneOf(const std::string& Name, std::initializer_list<const char*> Names) {
  for (const char* n : Names)
    if (Name == n) return true;
  return false;
}

// The image of a state, falling back hover to normal and pressed to hover.
TRect StateRect(const TvlDataSkinButtonControl& E, bool AActive, bool ADown) {
  const TRect active = IsNullRect(E.ActiveSkinRect) ? E.SkinRect : E.ActiveSkinRect;
  if (ADown && AActive) return IsNullRect(E.DownSkinRect) ? active : E.DownSkinRect;
  return AActive ? active : E.SkinRect;
}

}  // namespace

TvlSkinMenuSpeedButton::TvlSkinMenuSpeedButton(TComponent* AOwner) : TvlSkinSpeedButton(AOwner) {
  SkinDataName = "toolmenubutton";
}

// ---- Properties --------------------------------------------------------------------------------

void TvlSkinMenuSpeedButton::SetSkinPopupMenu(TvlSkinPopupMenu* Value) { ReplaceReference(FSkinPopupMenu, Value); }

void TvlSkinMenuSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinSpeedButton::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FSkinPopupMenu) FSkinPopupMenu = nullptr;
}

void TvlSkinMenuSpeedButton::SetTrackButtonMode(bool Value) {
  FTrackButtonMode = Value;
  // Only the built-in look (FIndex -1) repaints here.
  if (FIndex == -1) Repaint();
}

void TvlSkinMenuSpeedButton::SetNewStyle(bool Value) {
  FNewStyle = Value;
  // Turning the new style on switches to the "resizetoolbutton" element; turning it off keeps the
  // current name.
  if (Value) SkinDataName = "resizetoolbutton";
}

void TvlSkinMenuSpeedButton::SetTrackPosition(TvlTrackPosition Value) {
  FTrackPosition = Value;
  Repaint();
}

void TvlSkinMenuSpeedButton::GetSkinData() {
  TvlSkinSpeedButton::GetSkinData();
  // TrackButtonRect is refreshed only when the element found is a menu button element; otherwise
  // it keeps its last value.
  if (auto* d = FIndex == -1 ? nullptr : dynamic_cast<TvlDataSkinMenuButtonControl*>(vlControlElement(FSD, FIndex)))
    TrackButtonRect = d->TrackButtonRect;
}

// ---- The track part and the menu ----------------------------------------------------------------

bool TvlSkinMenuSpeedButton::NamedElement() const {
  // These four names get the fixed 15-pixel strip in place of the element's own track rectangle.
  return IsOneOf(SkinDataName, {"resizebutton", "resizetoolbutton", "toolbutton", "bigtoolbutton"});
}

TRect TvlSkinMenuSpeedButton::MappedTrackRect() const {
  TRect r = TrackButtonRect;
  // TrackButtonRect is in skin-image coordinates and moves with the part that grows: right by the
  // width difference in resize mode 2, down by the height difference in mode 3. For example, a
  // 60-pixel skin on a 100-pixel button shifts it 40 pixels right.
  if (ResizeMode == 2) r = TRect{r.Left + Width() - SkinRect.Width(), r.Top, r.Right + Width() - SkinRect.Width(), r.Bottom};
  if (ResizeMode == 3)
    r = TRect{r.Left, r.Top + Height() - SkinRect.Height(), r.Right, r.Bottom + Height() - SkinRect.Height()};
  return r;
}

TRect TvlSkinMenuSpeedButton::TrackStrip(const TRect& R) const {
  if (BottomTrack()) return TRect{R.Left, R.Bottom - kTrack, R.Right, R.Bottom};
  return TRect{R.Right - kTrack, R.Top, R.Right, R.Bottom};
}

bool TvlSkinMenuSpeedButton::InTrackPart(int X, int Y) const {
  // With no menu of either kind, the press is never a track press. Outside track-button mode, a
  // press anywhere opens the menu.
  if (!FSkinPopupMenu && !SkinImagesMenu()) return false;
  if (!FTrackButtonMode) return true;
  // Without an element the built-in look marks the strip, which then opens the menu.
  const TRect r = NamedElement() || FIndex == -1 ? TrackStrip(TRect{0, 0, Width(), Height()}) : MappedTrackRect();
  return r.Contains(TPoint{X, Y});
}

void TvlSkinMenuSpeedButton::ShowTrackMenu() {
  // The press calls it inside the button's dispatch, the program outside any: the handlers may
  // free the button.
  TDispatchGuard guard(this);
  const TPoint origin = ClientOrigin();
  // The button's rectangle in screen coordinates, which both popup calls take.
  const TRect r{origin.X, origin.Y, origin.X + Width(), origin.Y + Height()};
  if (FSkinPopupMenu) {
    if (OnShowTrackMenu) OnShowTrackMenu(this);
    // The show handler may clear the menu, so it is tested again.
    if (FSkinPopupMenu) FSkinPopupMenu->PopupFromRect2(this, r, false);
  }
  if (TvlSkinImagesMenu* images = SkinImagesMenu()) {
    if (OnShowTrackMenu) {
      OnShowTrackMenu(this);
      // The handler may also remove the images menu; in that case nothing is shown.
      if (!(images = SkinImagesMenu())) return;
    }
    // The menu may outlive the button, and it closes outside any dispatch of the button.
    images->OnInternalMenuClose = [button = TWeak<TvlSkinMenuSpeedButton>(this)](TObject*) {
      // A weak reference, so a menu closing after the button is freed does nothing.
      TvlSkinMenuSpeedButton* b = button.Get();
      if (!b) return;
      TDispatchGuard guard(b);
      b->MenuClosed(true);
    };
    images->PopupFromRect(r);
  }
}

bool TvlSkinMenuSpeedButton::MenuShowing() const {
  // Either menu counts: the popup menu while it shows, the images menu while it has a popup
  // window.
  return (FSkinPopupMenu && FSkinPopupMenu->Showing()) || (SkinImagesMenu() && SkinImagesMenu()->PopupWindow());
}

void TvlSkinMenuSpeedButton::MenuClosed(bool MouseLeftLast) {
  // With MouseLeftLast false, FMouseIn is cleared before OnHideTrackMenu runs; with true, only
  // after it, so the handler still sees the mouse as in.
  FMenuTracked = false;
  SetDown(false);
  if (!MouseLeftLast) FMouseIn = false;
  if (OnHideTrackMenu) OnHideTrackMenu(this);
  if (MouseLeftLast) FMouseIn = false;
  Repaint();
}

void TvlSkinMenuSpeedButton::Dispatch(TMessage& Message) {
  // The skin menu's closing message ends tracking before normal dispatch.
  if (Message.Msg == WM_vlSkinMenuClosed) {
    MenuClosed();
    return;
  }
  TvlSkinSpeedButton::Dispatch(Message);
}

// ---- Mouse -------------------------------------------------------------------------------------

void TvlSkinMenuSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::mbLeft) {
    // Each left press decides anew whether it is a track press. FMouseIn is set because the press
    // itself is proof of the mouse being over the button.
    FMenuTracked = InTrackPart(X, Y);
    FMouseIn = true;
    if (FMenuTracked) {
      if (!Down()) SetDown(true);
      ShowTrackMenu();
      // A menu that showed nothing will never report its end: the button comes up at once (the
      // release of this press still belongs to the menu).
      if (FMenuTracked && !MenuShowing()) {
        MenuClosed();
        // The flag makes MouseUp swallow exactly one following left release.
        FReleaseOfEmptyMenu = true;
      }
      return;
    }
  }
  TvlSkinSpeedButton::MouseDown(Button, Shift, X, Y);
}

void TvlSkinMenuSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // While the menu is tracked, releases are ignored, so no click fires.
  if (FMenuTracked) return;
  if (FReleaseOfEmptyMenu && Button == TMouseButton::mbLeft) {
    FReleaseOfEmptyMenu = false;
    return;
  }
  TvlSkinSpeedButton::MouseUp(Button, Shift, X, Y);
}

void TvlSkinMenuSpeedButton::CMMouseEnter(TMessage& Message) {
  // While tracked, hover is only recorded, so the base handler does not repaint the button out of
  // its pressed look.
  if (FMenuTracked) {
    FMouseIn = true;
    return;
  }
  TvlSkinSpeedButton::CMMouseEnter(Message);
}

void TvlSkinMenuSpeedButton::CMMouseLeave(TMessage& Message) {
  if (FMenuTracked) {
    FMouseIn = false;
    return;
  }
  TvlSkinSpeedButton::CMMouseLeave(Message);
}

// ---- Painting ----------------------------------------------------------------------------------

TColor TvlSkinMenuSpeedButton::DrawStateContent(TCanvas* C, const TRect& R, bool Pressed, bool Hover) {
  // Precedence: the default font's colour when enabled without the skin colour, then the disabled,
  // down and active colours, else the element's normal colour. The chosen colour is returned so
  // the arrow can match the text.
  TColor colour = Look.FontColor;
  if (Enabled() && !UseSkinFontColor)
    colour = FDefaultFont->Color();
  else if (!Enabled())
    colour = Look.DisabledFontColor;
  else if (Pressed)
    colour = Look.DownFontColor;
  else if (Hover)
    colour = Look.ActiveFontColor;
  ApplyElementFont(C->Font(), FSD, Look.FontName, Look.FontStyle, Look.FontHeight, colour, FDefaultFont.get(),
                   FUseSkinFont);
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  SetBkMode(C->Handle(), TRANSPARENT);
  DrawContent(C, R, Pressed, Down(), FMouseIn);
  return colour;
}

void TvlSkinMenuSpeedButton::DrawArrow(TCanvas* C, const TRect& R, TColor Colour, bool Hover, bool Down) {
  // The standard glyph wins, then the element's menu marker, then a drop-down arrow, which turns
  // to the down colour while the menu is tracked.
  if (FDrawStandardArrow)
    DrawArrowGlyph(C, R, Colour, FArrowType);
  else if (!IsNullRect(Look.MenuMarkerRect))
    DrawMenuMarker(C, R, Hover, Down, false);
  else
    DrawDropDownArrow(C, R, FMenuTracked ? Look.DownFontColor : Colour);
}

void TvlSkinMenuSpeedButton::DrawToolOrResizeStyle(TBitmap* B, bool ADown, bool AMouseIn, bool Resize) {
  const int w = Width(), h = Height();
  const bool pressed = ADown && AMouseIn, hover = AMouseIn;
  const TRect normal = SkinRect, active = Look.ActiveSkinRect, down = Look.DownSkinRect;
  TCanvas* c = B->Canvas();
  const auto compose = [&](const TRect& Source, const TRect& Part) {
    TBitmap piece;
    // Resize style grows the nine-part geometry by the part's size difference from SkinRect; tool
    // style stretches the whole source over the part.
    if (Resize) {
      ComposeSkinImage(TvlNinePartGeometry::Grown(LTPt, RTPt, LBPt, RBPt, ClRect, Part.Width() - SkinRect.Width(),
                                                  Part.Height() - SkinRect.Height()),
                       &piece, Picture, Source, Part.Width(), Part.Height(),
                       TvlStretchSides{LeftStretch, TopStretch, RightStretch, BottomStretch},
                       TvlClientFill{true, StretchEffect, StretchType});
    } else {
      PrepareBitmap(&piece, Part.Width(), Part.Height());
      ComposeStretchedSkinImage(&piece, Picture, Source, ClRect, true);
    }
    if (!piece.Empty()) c->Draw(Part.Left, Part.Top, &piece);
  };
  // 1. Background: the button part and the track part apart in track-button mode.
  const TRect whole{0, 0, w, h}, button{0, 0, w - kTrack, h}, track{w - kTrack, 0, w, h};
  if (FTrackButtonMode) {
    const TRect* looks[2] = {nullptr, nullptr};
    // While tracked, the button part shows the hover image and the track part the pressed image. A
    // flat button at rest draws no background.
    if (FMenuTracked) {
      looks[0] = &active, looks[1] = &down;
    } else if (pressed) {
      looks[0] = looks[1] = &down;
    } else if (hover) {
      looks[0] = looks[1] = &active;
    } else if (!Flat()) {
      looks[0] = looks[1] = &normal;
    }
    if (looks[0]) compose(*looks[0], button);
    if (looks[1]) compose(*looks[1], track);
  } else if (pressed) {
    compose(down, whole);
  } else if (hover) {
    compose(active, whole);
  } else if (!Flat()) {
    compose(normal, whole);
  }
  // 2 - 4. Content beside the track part.
  const TRect content{0, 0, w - kTrack, h};
  const TColor colour = DrawStateContent(c, content, pressed, hover);
  // 5, 6. The arrow, pressed in with the button or while the menu shows.
  TRect arrow{w - kTrack, content.Top, w, content.Bottom};
  // Pressed or tracked, the arrow moves 2 pixels down and starts 2 pixels into the strip (w - 13).
  if (pressed || FMenuTracked) {
    arrow.Top += 2;
    arrow.Left = w - 13;
  }
  DrawArrow(c, arrow, colour, hover, pressed || FMenuTracked);
}

void TvlSkinMenuSpeedButton::DrawElement(const TvlDataSkinButtonControl& E, TCanvas* C, const TRect& R, bool AActive,
                                         bool ADown) {
  TBitmap* picture = vlSkinPicture(FSD, E.PictureIndex);
  if (!picture || IsNullRect(R)) return;
  TBitmap b;
  ComposeSkinImage(TvlNinePartGeometry::Grown(E.LTPoint, E.RTPoint, E.LBPoint, E.RBPoint, E.ClRect,
                                              R.Width() - E.SkinRect.Width(), R.Height() - E.SkinRect.Height()),
                   &b, picture, StateRect(E, AActive, ADown), R.Width(), R.Height(),
                   TvlStretchSides{E.LeftStretch, E.TopStretch, E.RightStretch, E.BottomStretch},
                   TvlClientFill{true, E.StretchEffect, E.StretchType});
  if (!b.Empty()) C->Draw(R.Left, R.Top, &b);
}

void TvlSkinMenuSpeedButton::DrawNewStyle(TBitmap* B, bool ADown, bool AMouseIn) {
  const TRect whole{0, 0, Width(), Height()};
  const TRect track = TrackStrip(whole);
  // The track part is drawn apart only in track-button mode while the mouse is over the button.
  const bool split = FTrackButtonMode && AMouseIn;
  TRect button = whole;
  if (split) button = BottomTrack() ? TRect{0, 0, whole.Right, track.Top} : TRect{0, 0, track.Left, whole.Bottom};
  const auto element = [&](const char* Name) {
    return dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(FSD, vlFindControlElement(FSD, Name)));
  };
  auto* main = dynamic_cast<TvlDataSkinButtonControl*>(
      vlControlElement(FSD, vlFindControlElement(FSD, {"resizetoolbutton", "resizebutton"})));
  if (!main) return;
  TvlDataSkinButtonControl* trackElement = nullptr;
  if (split) {
    trackElement = element(BottomTrack() ? "htracktoolbutton" : "vtracktoolbutton");
    if (trackElement)
      button = whole;  // the track element is drawn over the whole button
    else
      trackElement = main;
  }
  TCanvas* c = B->Canvas();
  // While the menu is tracked in track-button mode, the main part shows hover rather than pressed.
  const bool pressed = ADown && AMouseIn && !(FMenuTracked && FTrackButtonMode);
  DrawElement(*main, c, button, AMouseIn, pressed);
  if (split) DrawElement(*trackElement, c, track, AMouseIn, FMenuTracked);
  const TRect content = BottomTrack() ? TRect{0, 0, whole.Right, track.Top} : TRect{0, 0, track.Left, whole.Bottom};
  const TColor colour = DrawStateContent(c, content, pressed, AMouseIn);
  TRect arrow = track;
  // The arrow moves one pixel right and down: in track-button mode while tracked, otherwise while
  // pressed.
  if (FTrackButtonMode ? FMenuTracked : pressed) arrow = TRect{arrow.Left + 1, arrow.Top + 1, arrow.Right + 1, arrow.Bottom + 1};
  DrawArrow(c, arrow, colour, AMouseIn, pressed || FMenuTracked);
}

void TvlSkinMenuSpeedButton::DrawButtonContent(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn) {
  // Chooses the drawing path by element name in the order of this file's look table; any other
  // name goes to the speed button's own drawing.
  if (SkinDataName == "resizetoolbutton" && FNewStyle) {
    DrawNewStyle(B, ADown, AMouseIn);
  } else if (IsOneOf(SkinDataName, {"toolbutton", "bigtoolbutton"})) {
    DrawToolOrResizeStyle(B, ADown, AMouseIn, false);
  } else if (IsOneOf(SkinDataName, {"resizebutton", "resizetoolbutton"})) {
    DrawToolOrResizeStyle(B, ADown, AMouseIn, true);
  } else if (FMenuTracked && FTrackButtonMode && !IsNullRect(TrackButtonRect) && !IsNullRect(Look.DownSkinRect)) {
    // The hover image, with the track part cut from the pressed image.
    TvlSkinSpeedButton::DrawButtonContent(B, Look.ActiveSkinRect, ADown, AMouseIn);
    // The track rectangle is offset by the pressed image's origin in Picture. For example,
    // TrackButtonRect left 45 with DownSkinRect at x 100 copies from x 145, and the piece is
    // placed at the mapped track rectangle.
    const TRect from{TrackButtonRect.Left + Look.DownSkinRect.Left, TrackButtonRect.Top + Look.DownSkinRect.Top,
                     TrackButtonRect.Right + Look.DownSkinRect.Left, TrackButtonRect.Bottom + Look.DownSkinRect.Top};
    if (Picture && !B->Empty()) B->Canvas()->CopyRect(MappedTrackRect(), Picture->Canvas(), from);
  } else {
    TvlSkinSpeedButton::DrawButtonContent(B, R, ADown, AMouseIn);
  }
}

void TvlSkinMenuSpeedButton::CreateControlDefaultImage(TBitmap* B) {
  TCanvas* c = B->Canvas();
  const TRect whole{0, 0, B->Width(), B->Height()};
  const TRect track = TrackStrip(whole);
  const TRect rest = BottomTrack() ? TRect{0, 0, whole.Right, track.Top} : TRect{0, 0, track.Left, whole.Bottom};
  const bool pressed = Down() && FMouseIn, hover = FMouseIn;
  // New style splits only while hovered in track-button mode; the old style splits whenever
  // track-button mode is on.
  const bool split = FNewStyle ? FTrackButtonMode && hover : FTrackButtonMode;
  const auto face = [&](const TRect& R, bool Tracked) {
    if (split && FMenuTracked)
      DrawBuiltinFace(c, R, clNavy, Tracked ? kBuiltinDownFill : kBuiltinHoverFill);
    else if (pressed)
      DrawBuiltinFace(c, R, clNavy, kBuiltinDownFill);
    else if (hover)
      DrawBuiltinFace(c, R, clNavy, kBuiltinHoverFill);
    else if (Flat())
      DrawBuiltinFace(c, R, clBtnFace, clBtnFace);
    else
      DrawBuiltinFace(c, R, clBtnShadow, clBtnFace);
  };
  if (split) {
    face(rest, false);
    face(track, true);
  } else {
    face(whole, false);
  }
  c->Font()->Assign(FDefaultFont.get());
  ApplySkinCharset(c->Font(), FSD, FDefaultFont.get());
  if (!Enabled()) c->Font()->SetColor(clBtnShadow);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  SetBkMode(c->Handle(), TRANSPARENT);
  DrawContent(c, rest, pressed, Down(), FMouseIn);
  // The arrow moves 2 pixels right and down. New style: pressed, and either not in track-button
  // mode or while tracked. Old style: pressed or tracked.
  const bool pushed = FNewStyle ? pressed && (!FTrackButtonMode || FMenuTracked) : pressed || FMenuTracked;
  const TRect arrow = pushed ? TRect{track.Left + 2, track.Top + 2, track.Right + 2, track.Bottom + 2} : track;
  DrawDropDownArrow(c, arrow, clBtnText);
}

void TvlSkinMenuSpeedButton::PaintTransparentAtRest() {
  TCanvas* c = Canvas();
  const TRect whole = ClientRect();
  const TRect strip = TrackStrip(whole);
  TRect content = BottomTrack() ? TRect{0, 0, whole.Right, strip.Top} : TRect{0, 0, strip.Left, whole.Bottom};
  // Other elements take their content rectangle from CalcSize's NewClRect instead of the fixed
  // strip.
  if (FIndex != -1 && !NamedElement()) {
    int w = Width(), h = Height();
    CalcSize(w, h);
    content = NewClRect;
  }
  if (FIndex != -1) {
    TColor colour = FDefaultFont->Color();
    if (!Enabled())
      colour = FSD->SkinColors()->FcBtnShadow;
    else if (UseSkinFontColor)
      colour = FSD->SkinColors()->FcBtnText;
    ApplyElementFont(c->Font(), FSD, Look.FontName, Look.FontStyle, Look.FontHeight, colour, FDefaultFont.get(),
                     FUseSkinFont);
  } else {
    c->Font()->Assign(FDefaultFont.get());
    ApplySkinCharset(c->Font(), FSD, FDefaultFont.get());
  }
  if (!Enabled()) c->Font()->SetColor(clBtnShadow);
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  SetBkMode(c->Handle(), TRANSPARENT);
  DrawContent(c, content, false, false, false);
  // Named elements put the arrow in the strip, others in the area right of the content.
  TRect arrow = NamedElement() ? strip : TRect{content.Right, content.Top, Width(), content.Bottom};
  if (FIndex == -1) {
    DrawDropDownArrow(c, arrow, clBtnText);
    return;
  }
  // Outside resize mode 1, the arrow area starts 2 pixels further left.
  if (ResizeMode != 1) arrow.Left -= 2;
  if (!IsNullRect(Look.MenuMarkerFlatRect))
    DrawMenuMarker(c, arrow, false, false, true);
  else
    DrawDropDownArrow(c, arrow, FSD->SkinColors()->FcBtnText);
}

void TvlSkinMenuSpeedButton::Paint() {
  if (Width() <= 0 || Height() <= 0) return;
  GetSkinData();
  // The full skinned paint runs while hovered, down or tracked, or when opaque; a transparent
  // button at rest draws only its content and arrow.
  if (FMouseIn || Down() || FMenuTracked || !Transparent())
    TvlSkinSpeedButton::Paint();
  else
    PaintTransparentAtRest();
}
