#pragma once
// TvlVelmoraFrameGeometry: a skinned form's frame at its current size. It holds the skin's frame
// geometry moved to the form's size (corner points, client, caption and button-row rectangles,
// hit-test corners, mask area), the four mask strips and the window region cut from them, and
// answers the geometric questions of hit testing: is a point on the mask, near the frame's edge,
// on a sizing corner or band. The built-in look (no skin) has its margins here as well.
//
// Window coordinates throughout (origin at the window's top-left corner); dx, dy are the form's
// size minus the skin picture's. The geometry is recomputed (Calc) before each use. Owned by its
// TvlVelmora, which decides when each piece applies; GUI thread only.

#include <memory>

#include "platform/core/Types.h"
#include "platform/windowing/Messages.h"

class TBitmap;
class TvlSkinData;
struct TvlBorderPieces;

class TvlVelmoraFrameGeometry {
 public:
  // The built-in look: a frame this wide on every side, caption buttons this far from the top.
  static constexpr int kDefFrame = 3;
  static constexpr int kDefButtonTop = 4;

  TvlVelmoraFrameGeometry();
  ~TvlVelmoraFrameGeometry();
  TvlVelmoraFrameGeometry(const TvlVelmoraFrameGeometry&) = delete;
  TvlVelmoraFrameGeometry& operator=(const TvlVelmoraFrameGeometry&) = delete;

  // The skin's frame (its picture set) moved to a form of W x H: the right corners move by dx,
  // the lower ones by dy, the client and mask areas grow by both, a caption rectangle grows by
  // dx and a button row on the right half of the picture moves with the right edge.
  void Calc(const TvlSkinData& S, int W, int H);
  // A rectangle of the skin picture placed on the form: it moves with the corner zone it lies
  // in, and one spanning two zones stretches between them.
  [[nodiscard]] TRect RelocateSkinRect(const TvlSkinData& S, const TRect& R) const;
  // The four border pieces of the frame at W x H composed from Picture (the skin's active or
  // inactive frame picture).
  void ComposeBorders(const TvlSkinData& S, TBitmap* Picture, const TvlBorderPieces& Pieces, int W, int H) const;

  // ---- Hit testing ----

  // P lies on the opaque part of the mask of the last region build; points beyond a strip are
  // outside.
  [[nodiscard]] bool IsMaskPointSolid(TPoint P) const;
  // One of the four points the skin's border width away from P lies off the form (W x H) or,
  // with a mask, off its opaque part.
  [[nodiscard]] bool IsNearFrameEdge(const TvlSkinData& S, TPoint P, int W, int H) const;
  // The sizing code of P on the skinned frame's corners or bands (HTTOPLEFT .. HTBOTTOMRIGHT);
  // HTNOWHERE when it is on none.
  [[nodiscard]] LRESULT SizingHit(TPoint P, int W, int H) const;
  // The same for the built-in frame of a W x H form: its outer two pixels.
  [[nodiscard]] static LRESULT DefaultSizingHit(TPoint P, int W, int H);
  // The built-in frame's client rectangle for a W x H form with a caption CaptionHeight high.
  [[nodiscard]] static TRect DefaultClientRect(int CaptionHeight, int W, int H);
  // The client part of a window rectangle (WM_NCCALCSIZE): inside the skin picture's margins
  // around its client rectangle (Skin set, its picture not empty), else inside the built-in
  // frame under a caption CaptionHeight high. A window too small for the frame gets an empty
  // client at the client's top-left corner.
  [[nodiscard]] static TRect ClientOfWindow(TRect Window, const TvlSkinData* Skin, int CaptionHeight);

  // ---- Window region ----

  // Gives Wnd the region for a W x H form: cut from the skin's mask for the current geometry
  // when Mask is set (the strips are kept for IsMaskPointSolid), else the whole rectangle. With
  // EmptyStrips the strips of an earlier build are emptied. The window owns the region.
  void SetRegion(HWND Wnd, const TvlSkinData* Mask, bool EmptyStrips, int W, int H);
  // Takes a region of ours off Wnd (when it has one and Wnd is set).
  void RemoveRegion(HWND Wnd);
  [[nodiscard]] bool RegionSet() const { return FRegionSet; }

  // ---- The frame for the current size ----

  TPoint NewLTPoint{}, NewRBPoint{}, NewRTPoint{}, NewLBPoint{};
  TRect NewClRect{}, NewCaptionRect{}, NewButtonsRect{};
  int NewButtonsOffset = 0;
  bool NewButtonsInLeft = false;
  TPoint NewHitTestLTPoint{}, NewHitTestRTPoint{}, NewHitTestLBPoint{}, NewHitTestRBPoint{};
  TRect NewMaskRectArea{};
  TRect NewDefCaptionRect{};  // the built-in caption rectangle

 private:
  // The four mask strips of the last region build.
  std::unique_ptr<TBitmap> RMTop, RMBottom, RMLeft, RMRight;
  bool FRegionSet = false;  // the window has a region of ours (the window owns it)
};
