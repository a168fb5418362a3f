// The frame of a skinned form at its current size: geometry, mask strips and region, and the
// geometric parts of hit testing.

#include "lib/forms/VelmoraFrameGeometry.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "lib/data/vlSkinData.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/Surface.h"
#include "platform/windowing/WindowTree.h"

namespace {

// The pixel of a mask strip; a point outside the strip is not black.
bool MaskBlack(const TBitmap* Mask, int X, int Y) {
  // A null or empty strip reports no black pixel, so after SetRegion empties the strips, every
  // point outside NewMaskRectArea tests as not solid.
  if (!Mask || Mask->Empty()) return false;
  const std::shared_ptr<PixelSurface>& s = Mask->Surface();
  if (X < 0 || Y < 0 || X >= s->Width() || Y >= s->Height()) return false;
  // Only the low three bytes (RGB) are compared and the top byte is ignored, so 0xFF000000 counts
  // as black and 0x00010000 does not.
  return (s->PixelAt(X, Y) & 0x00FFFFFFu) == 0;
}

// The region of a mask strip's black pixels at (X, Y); nullptr for an empty strip.
HRGN StripRegion(TBitmap* Strip, int X, int Y) {
  if (!Strip || Strip->Empty()) return nullptr;
  const std::vector<std::uint8_t> data = BuildMaskRegionData(Strip, X, Y);
  // An empty data buffer is treated like an empty strip, so SetRegion simply skips that strip.
  if (data.empty()) return nullptr;
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

}  // namespace

TvlVelmoraFrameGeometry::TvlVelmoraFrameGeometry()
    : RMTop(std::make_unique<TBitmap>()),
      RMBottom(std::make_unique<TBitmap>()),
      RMLeft(std::make_unique<TBitmap>()),
      RMRight(std::make_unique<TBitmap>()) {}

TvlVelmoraFrameGeometry::~TvlVelmoraFrameGeometry() = default;

// ---- Geometry ---------------------------------------------------------------------------------------

void TvlVelmoraFrameGeometry::Calc(const TvlSkinData& S, int W, int H) {
  // dx and dy are the form size minus the skin picture size. For example, with a 200-wide picture
  // on a 260-wide form, dx is 60, so an RTPoint.X of 180 becomes 240. Left and top coordinates
  // never move.
  const int pw = S.FPicture->Width();
  const int dx = W - pw, dy = H - S.FPicture->Height();
  NewLTPoint = S.LTPoint;
  NewRTPoint = TPoint{S.RTPoint.X + dx, S.RTPoint.Y};
  NewLBPoint = TPoint{S.LBPoint.X, S.LBPoint.Y + dy};
  NewRBPoint = TPoint{S.RBPoint.X + dx, S.RBPoint.Y + dy};
  NewClRect = TRect{S.ClRect.Left, S.ClRect.Top, S.ClRect.Right + dx, S.ClRect.Bottom + dy};
  NewCaptionRect = S.CaptionRect;
  // A null caption rectangle stays null instead of gaining a width of dx.
  if (!IsNullRect(NewCaptionRect)) NewCaptionRect.Right += dx;
  NewButtonsRect = S.ButtonsRect;
  NewButtonsInLeft = S.CapButtonsInLeft;
  // A button row on the right half of the picture stays with the right edge.
  if (!IsNullRect(NewButtonsRect) && pw / 2 < NewButtonsRect.Left) {
    NewButtonsRect.Left += dx;
    NewButtonsRect.Right += dx;
  }
  NewButtonsOffset = S.ButtonsOffset;
  NewHitTestLTPoint = S.HitTestLTPoint;
  NewHitTestRTPoint = TPoint{S.HitTestRTPoint.X + dx, S.HitTestRTPoint.Y};
  NewHitTestLBPoint = TPoint{S.HitTestLBPoint.X, S.HitTestLBPoint.Y + dy};
  NewHitTestRBPoint = TPoint{S.HitTestRBPoint.X + dx, S.HitTestRBPoint.Y + dy};
  NewMaskRectArea = TRect{S.MaskRectArea.Left, S.MaskRectArea.Top, S.MaskRectArea.Right + dx, S.MaskRectArea.Bottom + dy};
}

// The zones are the four corner areas of the skin picture in picture coordinates. dx and dy come
// from NewRBPoint, so Calc must already have run for the form's size.
TRect TvlVelmoraFrameGeometry::RelocateSkinRect(const TvlSkinData& S, const TRect& R) const {
  const int pw = S.FPicture->Width(), ph = S.FPicture->Height();
  const TPoint lt = S.LTPoint, rt = S.RTPoint, lb = S.LBPoint, rb = S.RBPoint;
  const TRect tlZone{0, 0, lt.X, lt.Y}, trZone{rt.X, 0, pw, rt.Y}, blZone{0, lb.Y, lb.X, ph}, brZone{rb.X, rb.Y, pw, ph};
  const int dx = NewRBPoint.X - rb.X, dy = NewRBPoint.Y - rb.Y;
  const auto moved = [](TRect r, int mx, int my) { return TRect{r.Left + mx, r.Top + my, r.Right + mx, r.Bottom + my}; };
  const TPoint a{R.Left, R.Top}, b{R.Right, R.Bottom};
  // A rectangle that lies inside one zone is handled before the spanning cases, and a rectangle
  // that matches none of the patterns is returned unchanged.
  if (IsRectInRect(R, tlZone)) return R;
  if (IsRectInRect(R, trZone)) return moved(R, dx, 0);
  if (IsRectInRect(R, blZone)) return moved(R, 0, dy);
  if (IsRectInRect(R, brZone)) return moved(R, dx, dy);
  // Example: lt (10,10), rb (190,190), picture 200x200, R {5,5,195,195}, dx 60, dy 20. R fits in
  // no single zone but runs from the top-left zone to the bottom-right one, so it becomes
  // {5,5,255,215}.
  if (tlZone.Contains(a) && brZone.Contains(b)) return TRect{R.Left, R.Top, R.Right + dx, R.Bottom + dy};
  if (tlZone.Contains(a) && trZone.Contains(b)) return TRect{R.Left, R.Top, R.Right + dx, R.Bottom};
  if (blZone.Contains(a) && brZone.Contains(b)) return TRect{R.Left, R.Top + dy, R.Right + dx, R.Bottom + dy};
  if (tlZone.Contains(a) && blZone.Contains(b)) return TRect{R.Left, R.Top, R.Right, R.Bottom + dy};
  if (trZone.Contains(a) && brZone.Contains(b)) return TRect{R.Left + dx, R.Top, R.Right + dx, R.Bottom + dy};
  return R;
}

void TvlVelmoraFrameGeometry::ComposeBorders(const TvlSkinData& S, TBitmap* Picture, const TvlBorderPieces& Pieces,
                                             int W, int H) const {
  // The skin's own points and the New* points are passed together so the pieces can be stretched
  // from picture layout to form layout; this relies on Calc having run for W x H.
  ComposeSkinBorders(TvlNinePartGeometry{S.LTPoint, S.RTPoint, S.LBPoint, S.RBPoint, S.ClRect, NewLTPoint, NewRTPoint,
                                         NewLBPoint, NewRBPoint, NewClRect},
                     Pieces, Picture, TRect{0, 0, Picture->Width(), Picture->Height()}, W, H,
                     TvlStretchSides{S.LeftStretch, S.TopStretch, S.RightStretch, S.BottomStretch});
}

// ---- Hit testing --------------------------------------------------------------------------------------

bool TvlVelmoraFrameGeometry::IsMaskPointSolid(TPoint P) const {
  const TRect& a = NewMaskRectArea;
  // Anything inside the mask area is solid without looking at the strips.
  if (a.Contains(P)) return true;
  // The offsets mirror where SetRegion placed the strips: top at (0,0), left at (0,Top), right at
  // (Right,Top), bottom at (0,Bottom).
  if (P.Y <= a.Top) return MaskBlack(RMTop.get(), P.X, P.Y);
  if (P.Y < a.Bottom) {
    if (P.X >= a.Right) return MaskBlack(RMRight.get(), P.X - a.Right, P.Y - a.Top);
    // Every remaining point in the middle band, including points left of the area, is looked up in
    // the left strip.
    return MaskBlack(RMLeft.get(), P.X, P.Y - a.Top);
  }
  return MaskBlack(RMBottom.get(), P.X, P.Y - a.Bottom);
}

bool TvlVelmoraFrameGeometry::IsNearFrameEdge(const TvlSkinData& S, TPoint P, int W, int H) const {
  const int b = S.BorderW;
  // The probes are the points BorderW pixels to the left, above, right and below P.
  const TPoint probes[] = {{P.X - b, P.Y}, {P.X, P.Y - b}, {P.X + b, P.Y}, {P.X, P.Y + b}};
  if (S.FMask->Empty()) {
    const TRect form{0, 0, W, H};
    // Without a mask, the form rectangle is the shape. With BorderW 4 and W 300, P.X 298 gives a
    // probe at 302, which is outside, so the result is true.
    return std::any_of(std::begin(probes), std::end(probes), [&](TPoint q) { return !form.Contains(q); });
  }
  // A point inside the mask area never counts as near the edge, whatever its probes would say.
  if (NewMaskRectArea.Contains(P)) return false;
  return std::any_of(std::begin(probes), std::end(probes), [&](TPoint q) { return !IsMaskPointSolid(q); });
}

LRESULT TvlVelmoraFrameGeometry::SizingHit(TPoint P, int W, int H) const {
  const int x = P.X, y = P.Y;
  // The corners are tested before the bands, so a point beyond both thresholds of a corner gets
  // the corner code. The bands lie between the hit-test corners and the client rectangle's edges,
  // and W and H close off the right and bottom bands.
  if (x <= NewHitTestLTPoint.X && y <= NewHitTestLTPoint.Y) return HTTOPLEFT;
  if (x >= NewHitTestRTPoint.X && y <= NewHitTestRTPoint.Y) return HTTOPRIGHT;
  if (x <= NewHitTestLBPoint.X && y >= NewHitTestLBPoint.Y) return HTBOTTOMLEFT;
  if (x >= NewHitTestRBPoint.X && y >= NewHitTestRBPoint.Y) return HTBOTTOMRIGHT;
  if (TRect{NewHitTestLTPoint.X, 0, NewHitTestRTPoint.X, NewClRect.Top}.Contains(P)) return HTTOP;
  if (TRect{NewHitTestLBPoint.X, NewClRect.Bottom, NewHitTestRBPoint.X, H}.Contains(P)) return HTBOTTOM;
  if (TRect{0, NewHitTestLTPoint.Y, NewClRect.Left, NewHitTestLBPoint.Y}.Contains(P)) return HTLEFT;
  if (TRect{NewClRect.Right, NewHitTestRTPoint.Y, W, NewHitTestRBPoint.Y}.Contains(P)) return HTRIGHT;
  return HTNOWHERE;
}

LRESULT TvlVelmoraFrameGeometry::DefaultSizingHit(TPoint P, int W, int H) {
  // e is 2. With W 100, x >= 98 is the right edge; the corner tests come first, so (1,1) is
  // HTTOPLEFT.
  const int x = P.X, y = P.Y, e = kDefFrame - 1;
  if (x <= e && y <= e) return HTTOPLEFT;
  if (x >= W - e && y <= e) return HTTOPRIGHT;
  if (x <= e && y >= H - e) return HTBOTTOMLEFT;
  if (x >= W - e && y >= H - e) return HTBOTTOMRIGHT;
  if (x <= e) return HTLEFT;
  if (y <= e) return HTTOP;
  if (x >= W - e) return HTRIGHT;
  if (y >= H - e) return HTBOTTOM;
  return HTNOWHERE;
}

TRect TvlVelmoraFrameGeometry::DefaultClientRect(int CaptionHeight, int W, int H) {
  // Example: caption 20 on a 300x200 form gives {3,23,297,197}.
  return TRect{kDefFrame, CaptionHeight + kDefFrame, W - kDefFrame, H - kDefFrame};
}

TRect TvlVelmoraFrameGeometry::ClientOfWindow(TRect Window, const TvlSkinData* Skin, int CaptionHeight) {
  // r refers to the by-value parameter, so the caller's rectangle is untouched.
  TRect& r = Window;
  if (Skin) {
    const TRect& cl = Skin->ClRect;
    r.Left += cl.Left;
    r.Top += cl.Top;
    // The right margin is the picture width minus ClRect.Right. With a 200-wide picture and
    // ClRect.Right 190, 10 pixels come off the right.
    r.Right -= Skin->FPicture->Width() - cl.Right;
    r.Bottom -= Skin->FPicture->Height() - cl.Bottom;
  } else {
    r.Left += kDefFrame;
    r.Top += CaptionHeight + kDefFrame;
    r.Right -= kDefFrame;
    r.Bottom -= kDefFrame;
  }
  // When the margins exceed the window, the client collapses to zero width or height at its left
  // or top edge.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// ---- Window region ----------------------------------------------------------------------------------

void TvlVelmoraFrameGeometry::SetRegion(HWND Wnd, const TvlSkinData* Mask, bool EmptyStrips, int W, int H) {
  // With no Mask the strips are not rebuilt, so unless EmptyStrips is set they keep the previous
  // build for IsMaskPointSolid.
  if (EmptyStrips)
    for (TBitmap* strip : {RMTop.get(), RMBottom.get(), RMLeft.get(), RMRight.get()}) strip->SetSize(0, 0);
  HRGN rgn = nullptr;
  if (!Mask) {
    rgn = CreateRectRgn(0, 0, W, H);
  } else {
    const TvlSkinData& s = *Mask;
    const TvlNinePartGeometry g{s.LTPoint,  s.RTPoint,  s.LBPoint,  s.RBPoint,  s.MaskRectArea,
                                NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewMaskRectArea};
    // The four strips are filled from the skin's mask, laid out for the current New* geometry.
    ComposeMaskBorders(g, s.FMask.get(),
                       TvlBorderPieces{.Left = RMLeft.get(), .Top = RMTop.get(), .Right = RMRight.get(), .Bottom = RMBottom.get()},
                       W);
    // The region starts as the solid mask area, and each strip's black pixels are then ORed in at
    // the strip's offset.
    rgn = CreateRectRgnIndirect(&NewMaskRectArea);
    const std::pair<TBitmap*, TPoint> strips[] = {{RMTop.get(), {0, 0}},
                                                  {RMBottom.get(), {0, NewMaskRectArea.Bottom}},
                                                  {RMLeft.get(), {0, NewMaskRectArea.Top}},
                                                  {RMRight.get(), {NewMaskRectArea.Right, NewMaskRectArea.Top}}};
    for (const auto& [strip, at] : strips) {
      HRGN piece = StripRegion(strip, at.X, at.Y);
      if (!piece) continue;
      CombineRgn(rgn, rgn, piece, RGN_OR);
      // CombineRgn writes the union into rgn, so the strip's own region is no longer needed and is
      // deleted.
      DeleteObject(piece);
    }
  }
  // The window takes the region over.
  SetWindowRgn(Wnd, rgn, TRUE);
  FRegionSet = true;
}

void TvlVelmoraFrameGeometry::RemoveRegion(HWND Wnd) {
  // The flag is cleared even when Wnd is null, so a later call does not try to remove the region
  // again.
  if (FRegionSet && Wnd) SetWindowRgn(Wnd, nullptr, TRUE);
  FRegionSet = false;
}
