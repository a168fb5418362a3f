// The skinned slider (TvlSkinCustomSlider, TvlSkinSlider).

#include "lib/controls/vlSkinCtrlsSlider.h"

#include <algorithm>
#include <cmath>

#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/core/Resources.h"

using namespace vlskinctrls_detail;
using vlutils_detail::RoundEven;

namespace {

// Provides a slider control that draws either from a skin element or from its own thumb and ruler
// bitmaps, and turns clicks, drags, ruler holds and keys into value changes. RebuildLayout builds
// the ruler bitmap for the current orientation and places the thumb, ruler and tick band; every
// later step reads that layout. OffsetOfValue and ValueOfOffset convert between values and pixel
// positions along the axis, and MoveThumbTo snaps the thumb to the position of a value. A press on
// the ruler repeats jumps on a timer until the thumb reaches the pointer. OnChange fires when the
// value moves, and OnChanged fires when a drag, ruler hold or key press ends.
constexpr UINT_PTR kRepeatTimer = 1;
// Milliseconds between repeated jumps while the mouse is held on the ruler; the first jump comes
// at once, without waiting for the timer.
constexpr UINT kRepeatInterval = 400;
// The ruler starts this far from the slider's edge; the thumb starts there too.
constexpr int kInset = 6;

// Turns an image kind into its index in FImages and in the built-in resource name table.
std::size_t Slot(TvlSliderImage Which) { return static_cast<std::size_t>(Which); }

// Distance of the ruler's start from the slider's edge along the axis.
int AxisStart(const TRect& Slider, bool Horizontal) { return (Horizontal ? Slider.Left : Slider.Top) + kInset; }

// Loads the built-in picture of an own image. A program without the picture keeps an empty
// image: the slider then has no thumb or ruler of its own, and still works.
void LoadBuiltinImage(TBitmap* Image, TvlSliderImage Which) {
  // Any previous content is dropped first, so a failed lookup or load leaves the image empty
  // rather than stale.
  const char* name = kvlSliderImageResources[Slot(Which)];
  Image->Assign(nullptr);
  if (!FindResourceData(name, RT_BITMAP)) return;
  try {
    Image->LoadFromResourceName(HInstance(), name);
  } catch (const Exception&) {
    Image->Assign(nullptr);
  }
}

// The own ruler of Length: the image's ends kept, its middle repeated (or, with no middle, the
// image stretched).
void BuildOwnRuler(TBitmap* Ruler, TBitmap* Image, int EdgeSize, bool Horizontal, int Length) {
  // Length and breadth are taken along and across the axis, so one routine serves both
  // orientations.
  const int imageLength = Horizontal ? Image->Width() : Image->Height();
  const int breadth = Horizontal ? Image->Height() : Image->Width();
  if (Image->Empty() || Length <= 0) {
    Ruler->Assign(nullptr);
    return;
  }
  // With no image or no length the ruler is emptied, and the layout then has a zero-sized ruler.
  PrepareBitmap(Ruler, Horizontal ? Length : breadth, Horizontal ? breadth : Length);
  if (Ruler->Empty()) return;
  // Transparent drawing keys on the image's own corner colour, so the background is that colour.
  Ruler->Canvas()->Brush()->SetStyle(TBrushStyle::bsSolid);
  Ruler->Canvas()->Brush()->SetColor(Image->TransparentColor());
  Ruler->Canvas()->FillRect(TRect{0, 0, Ruler->Width(), Ruler->Height()});
  // Copies the image span [from, from+length) along the axis to position at on the ruler; a span
  // of zero or less copies nothing.
  auto piece = [&](int from, int length, int at) {
    if (length <= 0) return;
    const TRect src = Horizontal ? TRect{from, 0, from + length, breadth} : TRect{0, from, breadth, from + length};
    const TRect dst = Horizontal ? TRect{at, 0, at + length, breadth} : TRect{0, at, breadth, at + length};
    Ruler->Canvas()->CopyRect(dst, Image->Canvas(), src);
  };
  // e is the end piece kept at each side and t the repeatable middle; an edge of half the image or
  // more leaves no middle, so the whole image is stretched.
  const int e = EdgeSize, t = imageLength - 2 * e;
  if (t <= 0) {
    Ruler->Canvas()->StretchDraw(TRect{0, 0, Ruler->Width(), Ruler->Height()}, Image);
    return;
  }
  // Example: image length 20, e 4, t 12, Length 50 gives n 3 and r 6. The ruler gets image 0..16
  // at 0, middles at 16 and 28, then image 10..20 at 40, filling exactly 50 pixels. With n equal
  // to 0 only the first piece is drawn.
  const int n = (Length - 2 * e) / t, r = (Length - 2 * e) % t;
  piece(0, imageLength - e, 0);
  for (int i = 1; i < n; ++i) piece(e, t, e + i * t);
  if (n >= 1) piece(imageLength - r - e, r + e, e + n * t);
}

// The skin's ruler of Length: the element's ruler piece with its ends kept.
void BuildSkinRuler(TBitmap* Ruler, TBitmap* Picture, int EdgeSize, const TRect& Piece, bool Horizontal, int Length) {
  // Cleared first, so a zero length leaves an empty ruler rather than the previous one.
  Ruler->Assign(nullptr);
  if (Length <= 0) return;
  if (Horizontal)
    ComposeSkinStrip(EdgeSize, EdgeSize, Ruler, Picture, Piece, Length, Piece.Height(), false);
  else
    ComposeSkinStripVert(EdgeSize, EdgeSize, Ruler, Picture, Piece, Piece.Width(), Length, false);
}

// The jump a ruler click at P asks for: toward the pointer, none on the thumb's band.
TvlJumpMode JumpDirection(const TRect& Thumb, bool Horizontal, TPoint P) {
  // Horizontally, left of the thumb means a lower value. Vertically the axis is mirrored, so above
  // the thumb means a higher value.
  if (Horizontal) {
    if (P.X < Thumb.Left) return TvlJumpMode::jmPrior;
    if (P.X >= Thumb.Right) return TvlJumpMode::jmNext;
  } else {
    if (P.Y < Thumb.Top) return TvlJumpMode::jmNext;
    if (P.Y >= Thumb.Bottom) return TvlJumpMode::jmPrior;
  }
  return TvlJumpMode::jmNone;
}

// One state of a thumb picture whose States lie side by side in Whole (the second is the
// pressed or disabled one), drawn at X, Y.
void DrawThumbState(TCanvas* C, int X, int Y, TBitmap* Source, const TRect& Whole, int States, bool Second,
                    bool Transparent) {
  // With two states the left half is the normal look and the right half the second look; any odd
  // pixel of width is left out.
  TRect state = Whole;
  if (States == 2) {
    const int half = Whole.Width() / 2;
    state = Second ? TRect{Whole.Left + half, Whole.Top, Whole.Left + 2 * half, Whole.Bottom}
                   : TRect{Whole.Left, Whole.Top, Whole.Left + half, Whole.Bottom};
  }
  TBitmap piece;
  if (!CopyPiece(&piece, Source, state)) return;
  piece.SetTransparent(Transparent);
  C->Draw(X, Y, &piece);
}

// A tick point of Length across the band, at Centre along the axis.
void DrawTick(TCanvas* C, const TRect& Band, bool Horizontal, int Centre, int Length) {
  // The tick starts at the band's near edge (top or left) and runs Length pixels into it.
  if (Horizontal) {
    C->MoveTo(Centre, Band.Top);
    C->LineTo(Centre, Band.Top + Length);
  } else {
    C->MoveTo(Band.Left, Centre);
    C->LineTo(Band.Left + Length, Centre);
  }
}

}  // namespace

// ---- Look, geometry and tracking -----------------------------------------------------------------

bool TvlSkinCustomSlider::Horizontal() const { return FOrientation == TvlSliderOrientation::soHorizontal; }

// The skinned look needs a skin index, a slider element found by GetSkinData and a picture; if any
// is missing, the control falls back to its own images.
bool TvlSkinCustomSlider::SkinnedLook() const { return FIndex != -1 && FSliderElement && Picture; }

// A skinned look can still use its own thumb images when UseSkinThumb is off.
bool TvlSkinCustomSlider::SkinThumb() const { return SkinnedLook() && UseSkinThumb; }

TBitmap* TvlSkinCustomSlider::OwnThumb() const {
  return FImages[Slot(Horizontal() ? TvlSliderImage::siHThumb : TvlSliderImage::siVThumb)].get();
}

TBitmap* TvlSkinCustomSlider::OwnRuler() const {
  return FImages[Slot(Horizontal() ? TvlSliderImage::siHRuler : TvlSliderImage::siVRuler)].get();
}

int TvlSkinCustomSlider::Start() const { return AxisStart(GetSliderRect(), Horizontal()); }

// A skin thumb rectangle holds both states side by side, so its width is halved. An own thumb is
// split into FNumThumbStates pictures.
TSize TvlSkinCustomSlider::ThumbSize() const {
  if (SkinThumb()) {
    const TRect& r = Horizontal() ? HThumbRect : VThumbRect;
    return TSize{std::max(0, r.Width() / 2), std::max(0, r.Height())};
  }
  TBitmap* image = OwnThumb();
  return TSize{image->Width() / FNumThumbStates, image->Height()};
}

// Travel is the span the thumb's leading edge can move: the ruler length minus the thumb length,
// never negative.
int TvlSkinCustomSlider::Travel() const {
  const TSize thumb = ThumbSize();
  const int t = Horizontal() ? FRuler->Width() - thumb.cx : FRuler->Height() - thumb.cy;
  return std::max(t, 0);
}

// Example: range 0..100, travel 120, start 6 and V 25 give 6 + 30 = 36. Vertically, with slider
// top 0, bottom 200 and thumb height 20, it becomes 200 - 36 - 20 = 144, so higher values sit
// nearer the top.
int TvlSkinCustomSlider::OffsetOfValue(int V) const {
  const int b = Start();
  const long long range = static_cast<long long>(FMaxValue) - FMinValue;
  // No range or no travel: every value sits at the start.
  int o = b;
  // The range is computed in 64 bits so that spans near the int limits do not overflow.
  if (range > 0) o = b + RoundEven(static_cast<double>(Travel()) * (static_cast<double>(V) - FMinValue) / range);
  if (!Horizontal()) {
    const TRect s = GetSliderRect();
    o = s.Top + s.Bottom - o - ThumbSize().cy;
  }
  // The result is never before the ruler start, which also catches a mirrored vertical offset that
  // would fall above it.
  return std::max(o, b);
}

// Inverse of OffsetOfValue: a vertical position is mirrored first. Example: travel 100, range
// 0..100, P 33 gives 27; with increment 10 and no soSmooth, 2.7 rounds to 3, giving 30.
int TvlSkinCustomSlider::ValueOfOffset(int P) const {
  if (!Horizontal()) P = ClientHeight() - P - ThumbSize().cy;
  const int t = Travel();
  const long long range = static_cast<long long>(FMaxValue) - FMinValue;
  long long v = 0;
  if (t > 0) v = RoundEven(static_cast<double>(P - kInset) * static_cast<double>(range) / t);
  if (!FOptions.Contains(TvlSliderOption::soSmooth) && FIncrement > 0)
    v = static_cast<long long>(RoundEven(static_cast<double>(v) / FIncrement)) * FIncrement;
  // Clamped so that the result always lies between FMinValue and FMaxValue.
  v = std::min(std::max(v, 0LL) + FMinValue, static_cast<long long>(FMaxValue));
  return static_cast<int>(v);
}

// Invalidated without erasing; the double-buffered WMPaint repaints the whole area.
void TvlSkinCustomSlider::InvalidateThumb() {
  if (!HandleAllocated()) return;
  TRect r = FThumbRect;
  InvalidateRect(Handle(), &r, FALSE);
}

// The position is clamped to the ruler, turned into a value and turned back into that value's
// offset, so the thumb always rests where a value puts it, snapped to the increment when not
// smooth.
void TvlSkinCustomSlider::MoveThumbTo(int P) {
  const int b = Start(), t = Travel();
  P = std::clamp(P, b, b + t);
  const int v = ValueOfOffset(P);
  P = std::min(OffsetOfValue(v), b + t);
  // Both the old and the new thumb rectangles are invalidated so no trace of the thumb is left
  // behind.
  InvalidateThumb();
  const TSize size = ThumbSize();
  TRect& thumb = FThumbRect;
  if (Horizontal())
    thumb = TRect{P, thumb.Top, P + size.cx, thumb.Top + size.cy};
  else
    thumb = TRect{thumb.Left, P, thumb.Left + size.cx, P + size.cy};
  InvalidateThumb();
  // Only a drag changes FValue here. SetValue stores the value itself before calling this, so
  // OnChange fires once per change.
  if (FSliding && v != FValue) {
    FValue = v;
    NotifyChange();
  }
}

// Setting the value moves the thumb and fires OnChange; a jump that lands on the current value
// does nothing.
void TvlSkinCustomSlider::Jump(TvlJumpMode Mode) {
  const int v = JumpValue(Mode);
  if (v != FValue) SetValue(v);
}

// Called once from MouseDown and then on each timer tick; the timer keeps running until
// StopTracking, but jumps stop once the thumb covers or passes the pointer.
void TvlSkinCustomSlider::RepeatStep() {
  // The thumb passed the pointer: no more jumps.
  if (JumpDirection(FThumbRect, Horizontal(), FMousePos) != FStartJump) return;
  Jump(FStartJump);
  if (!FTimerActive && HandleAllocated()) {
    SetTimer(Handle(), kRepeatTimer, kRepeatInterval, nullptr);
    FTimerActive = true;
  }
}

// Ends a ruler hold: stops the repeat timer, releases the mouse capture if this control holds it,
// and fires OnChanged. It does nothing when no hold is active.
void TvlSkinCustomSlider::StopTracking() {
  if (!FTracking) return;
  FTracking = false;
  if (FTimerActive && HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
  FTimerActive = false;
  if (Application()->CaptureControl() == this) Application()->SetCaptureControl(nullptr);
  NotifyChanged();
}

// Every image slot gets a bitmap before the built-in pictures load into it. FCreating is cleared
// only after setup, so SetImage and Resize skip layout until the single RebuildLayout at the end.
TvlSkinCustomSlider::TvlSkinCustomSlider(TComponent* AOwner)
    : TvlSkinControl(AOwner), FRuler(std::make_unique<TBitmap>()) {
  SetControlStyle(TControlStyle{TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                                TControlStyleFlag::csClickEvents, TControlStyleFlag::csOpaque,
                                TControlStyleFlag::csDoubleClicks});
  for (auto& image : FImages) image = std::make_unique<TBitmap>();
  for (TvlSliderImage which : {TvlSliderImage::siHThumb, TvlSliderImage::siHRuler, TvlSliderImage::siVThumb,
                               TvlSliderImage::siVRuler})
    LoadBuiltinImage(FImages[Slot(which)].get(), which);
  SetBounds(Left(), Top(), 150, 40);
  SetTabStop(true);
  FSkinDataName = "slider";
  FCreating = false;
  RebuildLayout();
}

// Handlers are cleared first so none is called while the control is torn down, and a running
// repeat timer is stopped.
TvlSkinCustomSlider::~TvlSkinCustomSlider() {
  OnChange = nullptr;
  OnChanged = nullptr;
  OnDrawPoints = nullptr;
  if (FTimerActive && HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
}

// ---- Values ------------------------------------------------------------------------------------

void TvlSkinCustomSlider::SetValue(int Value) {
  // The upper bound is never below the minimum, so clamping stays valid even for a range left
  // inverted while loading.
  Value = std::clamp(Value, FMinValue, std::max(FMinValue, FMaxValue));
  const int old = FValue;
  FValue = Value;
  MoveThumbTo(OffsetOfValue(Value));
  if (FValue != old) NotifyChange();
}

void TvlSkinCustomSlider::SetMinValue(int Value) {
  if (Value != FMinValue) SetRange(Value, FMaxValue);
}

void TvlSkinCustomSlider::SetMaxValue(int Value) {
  if (Value != FMaxValue) SetRange(FMinValue, Value);
}

// While loading, any pair is stored so properties can arrive in any order; otherwise an empty or
// inverted range is ignored.
void TvlSkinCustomSlider::SetRange(int AMin, int AMax) {
  const bool reading = Loading();
  if (AMax <= AMin && !reading) return;
  FMinValue = AMin;
  FMaxValue = AMax;
  // A range smaller than one step takes the range as its step.
  if (!reading && static_cast<long long>(AMax) < static_cast<long long>(AMin) + FIncrement) FIncrement = AMax - AMin;
  if (FOptions.Contains(TvlSliderOption::soShowPoints)) Invalidate();
  // Re-clamps the current value into the new range and moves the thumb to match.
  SetValue(FValue);
  RangeUpdated();
}

void TvlSkinCustomSlider::SetIncrement(int Value) {
  // Zero, negative or unchanged increments are ignored; the value is re-applied so the thumb snaps
  // to the new step.
  if (Value <= 0 || Value == FIncrement) return;
  FIncrement = Value;
  SetValue(FValue);
  Invalidate();
}

// ---- Look --------------------------------------------------------------------------------------

void TvlSkinCustomSlider::SetOrientation(TvlSliderOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  RebuildLayout();
  // Setting the bounds again lets the size-change path run for the new orientation.
  if (!Loading()) SetBounds(Left(), Top(), Width(), Height());
}

void TvlSkinCustomSlider::SetOptions(TvlSliderOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  Invalidate();
}

void TvlSkinCustomSlider::SetTransparent(bool Value) {
  FTransparent = Value;
  Invalidate();
}

void TvlSkinCustomSlider::SetNumThumbStates(int Value) {
  // Only one or two states per thumb picture are supported; any other number is clamped into that
  // range.
  Value = std::clamp(Value, 1, 2);
  if (Value == FNumThumbStates) return;
  FNumThumbStates = Value;
  RebuildLayout();
}

// The edge limit is checked against the own ruler image of the current orientation. Example: a
// ruler image 20 long accepts edges 0 to 9.
void TvlSkinCustomSlider::SetEdgeSize(int Value) {
  TBitmap* ruler = OwnRuler();
  const int length = Horizontal() ? ruler->Width() : ruler->Height();
  // A negative edge would cut pieces from outside the image.
  if (Value == FEdgeSize || Value < 0 || 2 * Value >= length) return;
  FEdgeSize = Value;
  RebuildLayout();
}

TBitmap* TvlSkinCustomSlider::Image(TvlSliderImage Which) const { return FImages[Slot(Which)].get(); }

// A null image restores the built-in picture and drops the matching opaque option, since the
// built-in picture is drawn transparent. A non-null image is copied into the slot and marked as
// the user's own.
void TvlSkinCustomSlider::SetImage(TvlSliderImage Which, TBitmap* Value) {
  if (Value) {
    FImages[Slot(Which)]->Assign(Value);
    FUserImages.Include(Which);
  } else {
    LoadBuiltinImage(FImages[Slot(Which)].get(), Which);
    FUserImages.Exclude(Which);
    if (!Loading()) {
      const bool thumb = Which == TvlSliderImage::siHThumb || Which == TvlSliderImage::siVThumb;
      FOptions.Exclude(thumb ? TvlSliderOption::soThumbOpaque : TvlSliderOption::soRulerOpaque);
      Invalidate();
    }
  }
  if (!FCreating) RebuildLayout();
}

// Each user image is passed back through SetImage from a separate copy, so the source and the
// target slot are never the same bitmap.
void TvlSkinCustomSlider::Loaded() {
  TvlSkinControl::Loaded();
  // The layout follows the images the form gave.
  for (TvlSliderImage which : {TvlSliderImage::siHThumb, TvlSliderImage::siHRuler, TvlSliderImage::siVThumb,
                               TvlSliderImage::siVRuler})
    if (FUserImages.Contains(which)) {
      TBitmap copy;
      copy.Assign(FImages[Slot(which)].get());
      SetImage(which, &copy);
    }
  RebuildLayout();
}

// ---- Skin --------------------------------------------------------------------------------------

void TvlSkinCustomSlider::GetSkinData() {
  TvlSkinControl::GetSkinData();
  // Without a slider element at this index, FSliderElement stays false and SkinnedLook falls back
  // to the own images; the skin fields keep their earlier values.
  auto* d = FIndex == -1 ? nullptr : dynamic_cast<TvlDataSkinSlider*>(vlControlElement(FSD, FIndex));
  FSliderElement = d != nullptr;
  if (!d) return;
  HRulerRect = d->HRulerRect;
  HThumbRect = d->HThumbRect;
  VRulerRect = d->VRulerRect;
  VThumbRect = d->VThumbRect;
  SkinEdgeSize = d->EdgeSize;
  BGColor = d->BGColor;
  PointsColor = d->PointsColor;
  Picture = vlSkinPicture(FSD, d->PictureIndex);
}

void TvlSkinCustomSlider::CheckParentBackground() {
  // A transparent slider shows its parent, so it is repainted when the parent's background
  // changes.
  if (FTransparent) Repaint();
}

// ---- Geometry ----------------------------------------------------------------------------------

TSize TvlSkinCustomSlider::RulerSize() const { return TSize{FRuler->Width(), FRuler->Height()}; }

// Reads the skin first, because the choice of look decides which ruler is built and how large the
// thumb is.
void TvlSkinCustomSlider::RebuildLayout() {
  GetSkinData();
  const int value = FValue;
  const TRect s = GetSliderRect();
  // The ruler spans the slider rect less kInset at each end.
  const int length = std::max(0, (Horizontal() ? s.Width() : s.Height()) - 2 * kInset);
  if (SkinnedLook())
    BuildSkinRuler(FRuler.get(), Picture, SkinEdgeSize, Horizontal() ? HRulerRect : VRulerRect, Horizontal(),
                   length);
  else
    BuildOwnRuler(FRuler.get(), OwnRuler(), FEdgeSize, Horizontal(), length);
  const TSize thumb = ThumbSize();
  const int rw = FRuler->Width(), rh = FRuler->Height();
  const int x0 = s.Left + kInset, y0 = s.Top + kInset;
  // Example, horizontal: thumb height 20, ruler height 8, y0 6. The thumb is taller, so it sits at
  // 6, the ruler at 6 + 6 = 12, and the tick band starts at 6 + 20 + 1 = 27.
  if (Horizontal()) {
    const bool thumbTaller = thumb.cy > rh;
    const int thumbTop = thumbTaller ? y0 : y0 + (rh - thumb.cy) / 2;
    FThumbRect = TRect{x0, thumbTop, x0 + thumb.cx, thumbTop + thumb.cy};
    FRulerOrg = TPoint{x0, thumbTaller ? y0 + (thumb.cy - rh) / 2 : y0};
    const int bandTop = y0 + (thumbTaller ? thumb.cy : rh) + 1;
    FPointsRect = TRect{FRulerOrg.X, bandTop, FRulerOrg.X + rw, s.Bottom - s.Top - 1};
  } else {
    const bool thumbWider = thumb.cx > rw;
    const int thumbLeft = thumbWider ? x0 : x0 + (rw - thumb.cx) / 2;
    FThumbRect = TRect{thumbLeft, y0, thumbLeft + thumb.cx, y0 + thumb.cy};
    FRulerOrg = TPoint{thumbWider ? x0 + (thumb.cx - rw) / 2 : x0, y0};
    const int bandLeft = x0 + (thumbWider ? thumb.cx : rw) + 1;
    FPointsRect = TRect{bandLeft, FRulerOrg.Y, s.Right - s.Left - 1, FRulerOrg.Y + rh};
  }
  // The value stays; the thumb moves to its place on the new ruler.
  FValue = value;
  MoveThumbTo(OffsetOfValue(value));
  Invalidate();
}

// ---- Jumps -------------------------------------------------------------------------------------

int TvlSkinCustomSlider::JumpValue(TvlJumpMode Mode) const {
  // A non-positive increment counts as a step of 1.
  const long long step = FIncrement > 0 ? FIncrement : 1;
  // Jumps first snap the current value to the nearest step, then move one step. Example: step 5
  // and value 10 give nearest 2, so Next gives 15 and Prior gives 5.
  const long long nearest = RoundEven(static_cast<double>(FValue) / static_cast<double>(step));
  long long v = FValue;
  switch (Mode) {
    case TvlJumpMode::jmHome: v = FMinValue; break;
    case TvlJumpMode::jmEnd: v = FMaxValue; break;
    case TvlJumpMode::jmNext: v = step + step * nearest; break;
    case TvlJumpMode::jmPrior: v = step * nearest - step; break;
    case TvlJumpMode::jmNone: return FValue;
  }
  // The result is clamped into the range, so Home and End give exactly the range's ends.
  if (v >= FMaxValue) return FMaxValue;
  if (v <= FMinValue) return FMinValue;
  return static_cast<int>(v);
}

// ---- Events ------------------------------------------------------------------------------------

void TvlSkinCustomSlider::NotifyChange() {
  if (OnChange) OnChange(this);
}

void TvlSkinCustomSlider::NotifyChanged() {
  if (OnChanged) OnChanged(this);
}

// ---- Mouse and keys ----------------------------------------------------------------------------

void TvlSkinCustomSlider::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinControl::MouseDown(Button, Shift, X, Y);
  // Only single left clicks are handled here; double clicks go to the base class alone.
  if (Button != TMouseButton::mbLeft || Shift.Contains(TShiftStateFlag::ssDouble)) return;
  if (CanFocus() && !Focused()) SetFocus();
  const TPoint p{X, Y};
  if (FThumbRect.Contains(p)) {
    ThumbMouseDown(Button, Shift, X, Y);
    return;
  }
  // The ruler's hit area is widened by 3 pixels on each side across the axis, so thin rulers are
  // easier to hit.
  const TRect ruler = Horizontal() ? TRect{FRulerOrg.X, FRulerOrg.Y - 3, FRulerOrg.X + FRuler->Width(),
                                           FRulerOrg.Y + FRuler->Height() + 3}
                                   : TRect{FRulerOrg.X - 3, FRulerOrg.Y, FRulerOrg.X + FRuler->Width() + 3,
                                           FRulerOrg.Y + FRuler->Height()};
  if (!ruler.Contains(p) || !CanModify()) return;
  // The mouse is captured so MouseUp arrives, and ends the hold, even when the pointer leaves the
  // control.
  Application()->SetCaptureControl(this);
  FTracking = true;
  FMousePos = p;
  // The direction is fixed at the press; RepeatStep stops jumping once the direction seen from the
  // current pointer differs.
  FStartJump = JumpDirection(FThumbRect, Horizontal(), p);
  RepeatStep();
}

void TvlSkinCustomSlider::MouseMove(TShiftState Shift, int X, int Y) {
  // While dragging, moves go to the thumb; during a ruler hold they only update the pointer that
  // RepeatStep compares against.
  if (Shift.Contains(TShiftStateFlag::ssLeft) && FSliding)
    ThumbMouseMove(Shift, X, Y);
  else if (FTracking)
    FMousePos = TPoint{X, Y};
  TvlSkinControl::MouseMove(Shift, X, Y);
}

void TvlSkinCustomSlider::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // StopTracking does nothing when no ruler hold is active, so it can be called on every release.
  StopTracking();
  if (FSliding) ThumbMouseUp(Button, Shift, X, Y);
  TvlSkinControl::MouseUp(Button, Shift, X, Y);
}

void TvlSkinCustomSlider::ThumbMouseDown(TMouseButton Button, TShiftState, int X, int Y) {
  if (CanFocus() && !Focused()) SetFocus();
  if (Button != TMouseButton::mbLeft || !CanModify()) return;
  FSliding = true;
  FThumbDown = true;
  // FHit keeps where inside the thumb it was grabbed, so the thumb moves with the pointer instead
  // of jumping its edge to it.
  FHit = Horizontal() ? X - FThumbRect.Left : Y - FThumbRect.Top;
  InvalidateThumb();
  Update();
}

void TvlSkinCustomSlider::ThumbMouseMove(TShiftState Shift, int X, int Y) {
  if (!Shift.Contains(TShiftStateFlag::ssLeft) || !CanModify()) return;
  MoveThumbTo((Horizontal() ? X : Y) - FHit);
}

void TvlSkinCustomSlider::ThumbMouseUp(TMouseButton Button, TShiftState, int, int) {
  if (Button != TMouseButton::mbLeft) return;
  FSliding = false;
  FThumbDown = false;
  InvalidateThumb();
  Update();
  // OnChanged marks the end of a drag, after OnChange has fired for each value passed.
  if (CanModify()) NotifyChanged();
}

void TvlSkinCustomSlider::KeyDown(WORD& Key, TShiftState Shift) {
  // Only unmodified keys jump. The arrows that do not match the orientation are ignored, and for a
  // vertical slider Up raises the value.
  const bool plain = !Shift.Contains(TShiftStateFlag::ssShift) && !Shift.Contains(TShiftStateFlag::ssCtrl) &&
                     !Shift.Contains(TShiftStateFlag::ssAlt);
  TvlJumpMode mode = TvlJumpMode::jmNone;
  if (plain) {
    switch (Key) {
      case VK_HOME: mode = TvlJumpMode::jmHome; break;
      case VK_END: mode = TvlJumpMode::jmEnd; break;
      case VK_LEFT: if (Horizontal()) mode = TvlJumpMode::jmPrior; break;
      case VK_RIGHT: if (Horizontal()) mode = TvlJumpMode::jmNext; break;
      case VK_UP: if (!Horizontal()) mode = TvlJumpMode::jmNext; break;
      case VK_DOWN: if (!Horizontal()) mode = TvlJumpMode::jmPrior; break;
      default: break;
    }
  }
  if (mode != TvlJumpMode::jmNone && CanModify()) {
    // Clearing Key stops the handled key from being processed again by the base class.
    Key = 0;
    Jump(mode);
    NotifyChanged();
  }
  TvlSkinControl::KeyDown(Key, Shift);
}

// ---- Messages ----------------------------------------------------------------------------------

void TvlSkinCustomSlider::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Other timer ids fall through to the base class.
    case WM_TIMER:
      if (Message.WParam == kRepeatTimer) {
        RepeatStep();
        return;
      }
      break;
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave the arrow keys to the slider rather than use them for
      // focus moves.
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_MOVE:
      TvlSkinControl::Dispatch(Message);
      // A transparent slider shows what lies behind it, so it repaints after it moves.
      if (FTransparent) Repaint();
      return;
    default: break;
  }
  TvlSkinControl::Dispatch(Message);
}

void TvlSkinCustomSlider::Resize() {
  // Every size change, with or without a window, lays the ruler and thumb out again.
  if (!Loading() && !FCreating) RebuildLayout();
  TvlSkinControl::Resize();
}

void TvlSkinCustomSlider::CMFocusChanged(TMessage& Message) {
  // The message carries the control gaining focus; the slider is focused only when that control is
  // itself.
  const bool focused = reinterpret_cast<TWinControl*>(Message.LParam) == this;
  if (focused != FFocused) {
    FFocused = focused;
    if (FOptions.Contains(TvlSliderOption::soShowFocus)) Invalidate();
  }
  TvlSkinControl::CMFocusChanged(Message);
}

void TvlSkinCustomSlider::CMEnabledChanged(TMessage& Message) {
  TvlSkinControl::CMEnabledChanged(Message);
  // The thumb's second picture shows the disabled state, so the thumb is redrawn after the enabled
  // state changes.
  InvalidateThumb();
}

// ---- Painting ----------------------------------------------------------------------------------

void TvlSkinCustomSlider::WMPaint(TMessage& Message) {
  // Painted into a bitmap of the client size, then copied in one operation.
  FromWMPaint = true;
  // Erasing and painting both go into the off-screen bitmap, which is then copied in a single
  // BitBlt, so the screen never shows a half-drawn slider.
  PaintNative(Message, [this](HDC dc) {
    TBitmap buffer;
    PrepareBitmap(&buffer, ClientWidth(), ClientHeight());
    if (buffer.Empty()) return;
    vlutils_detail::SelectedBitmap selected(buffer.Handle());
    HDC off = selected.Get();
    if (!off) return;
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(off), 0);
    PaintWindow(off);
    BitBlt(dc, 0, 0, buffer.Width(), buffer.Height(), off, 0, 0, SRCCOPY);
  });
  FromWMPaint = false;
}

// Draws in layers: background, ruler, focus rectangle, tick points, and the thumb last so it lies
// on top.
void TvlSkinCustomSlider::Paint() {
  GetSkinData();
  TCanvas* c = Canvas();
  const TRect client{0, 0, Width(), Height()};
  if (FTransparent) {
    DrawParentBackground(this, c);
  } else {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(SkinnedLook() ? BGColor : Color());
    c->FillRect(client);
  }
  if (!FRuler->Empty()) {
    // Skinned rulers are always drawn transparent; own rulers only when soRulerOpaque is off.
    FRuler->SetTransparent(SkinnedLook() || !FOptions.Contains(TvlSliderOption::soRulerOpaque));
    c->Draw(FRulerOrg.X, FRulerOrg.Y, FRuler.get());
  }
  if (FOptions.Contains(TvlSliderOption::soShowFocus) && FFocused) {
    const TRect s = GetSliderRect();
    c->Font()->SetColor(SkinnedLook() ? FSD->SkinColors()->FcBtnText : clBtnText);
    DrawDottedFocusRect(c, TRect{s.Left + 2, s.Top + 2, s.Right - 2, s.Bottom - 2});
  }
  if (FOptions.Contains(TvlSliderOption::soShowPoints)) {
    if (OnDrawPoints)
      OnDrawPoints(this);
    else
      DefaultDrawPoints(FIncrement, 3, 5);
  }
  int x = FThumbRect.Left, y = FThumbRect.Top;
  if (ControlState().Contains(TControlStateFlag::csPaintCopy)) {
    // A copy of the control shows the thumb where its value puts it.
    const int o = OffsetOfValue(GetSliderValue());
    (Horizontal() ? x : y) = o;
  }
  // The second state shows both a pressed thumb and a disabled control.
  const bool second = FThumbDown || !Enabled();
  if (SkinThumb()) {
    DrawThumbState(c, x, y, Picture, Horizontal() ? HThumbRect : VThumbRect, 2, second, true);
    return;
  }
  TBitmap* image = OwnThumb();
  if (image->Empty()) return;
  DrawThumbState(c, x, y, image, TRect{0, 0, image->Width(), image->Height()}, FNumThumbStates, second,
                 !FOptions.Contains(TvlSliderOption::soThumbOpaque));
}

// Draws a tick for every k-th multiple of PointsStep from the minimum, always ending with a tick
// at the maximum; the end ticks are longer.
void TvlSkinCustomSlider::DefaultDrawPoints(int PointsStep, int PointsHeight, int ExtremePointsHeight) {
  if (PointsStep <= 0) return;
  TCanvas* c = Canvas();
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(SkinnedLook() ? PointsColor : clWindowFrame);
  const int t = Travel();
  const double range = static_cast<double>(FMaxValue) - FMinValue;
  if (range <= 0) return;
  auto marks = [&](long long k) { return static_cast<long long>(RoundEven(range / (static_cast<double>(PointsStep) * k))); };
  // The smallest step multiple k whose points lie at least 4 pixels apart (or as far apart as
  // the travel allows). No k below this bound can pass, so the search starts there.
  long long k = std::max(1LL, static_cast<long long>(range / (PointsStep * (t / 4 + 0.5))) - 1);
  for (;; ++k) {
    const long long m = marks(k);
    const long long spacing = m + 1 > 1 ? t / m : t;
    if (spacing >= 4 || spacing >= t) break;
  }
  const long long count = marks(k) + 1;
  const TSize thumb = ThumbSize();
  for (long long i = 0; i < count; ++i) {
    const bool last = i == count - 1;
    // The last tick is placed at the maximum even when the range is not a whole multiple of the
    // step.
    const long long v = last ? FMaxValue : FMinValue + static_cast<long long>(PointsStep) * k * i;
    if (v > FMaxValue) break;
    const bool extreme = i == 0 || last;
    // Each tick sits under the thumb's centre at that value, not at the thumb's leading edge.
    const int centre = OffsetOfValue(static_cast<int>(v)) + (Horizontal() ? thumb.cx : thumb.cy) / 2;
    DrawTick(c, FPointsRect, Horizontal(), centre, extreme ? ExtremePointsHeight : PointsHeight);
  }
}
