// The skinned scroll bar (TvlSkinScrollBar).

#include "lib/controls/vlSkinCtrlsScrollBar.h"

#include <algorithm>

#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windowing/MessageQueue.h"

using namespace vlskinctrls_detail;
using vlutils_detail::RoundEven;

namespace {

// Timer id 1 is the only timer this bar uses. The first repeat comes after 500 ms, and later
// repeats every 50 ms.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstDelay = 500;
constexpr UINT kRepeatInterval = 50;
// The built-in arrow buttons and thumb.
constexpr int kBuiltinButton = 16;
// The built-in thumb is 16 px long when there is no page, and never shorter than that otherwise.
constexpr int kBuiltinThumb = 16;

// Arrow directions of DrawArrowGlyph.
constexpr int kLeft = 1, kRight = 2, kUp = 3, kDown = 4;

}  // namespace

TvlSkinScrollBar::TvlSkinScrollBar(TComponent* AOwner) : TvlSkinCustomControl(AOwner) {
  SetTabStop(false);
  SetBounds(Left(), Top(), 200, 19);
  // The default height matches the 19 px set in SetBounds.
  FDefaultHeight = 19;
  FSkinDataName = "hscrollbar";
}

// The repeat timer is killed before the window goes away.
TvlSkinScrollBar::~TvlSkinScrollBar() { StopTimer(); }

// ---- Range and position ------------------------------------------------------------------------

int TvlSkinScrollBar::Clamped(int Value) const {
  // The end of the range a position may take: Max without a page, Max - PageSize + 1 with one.
  const long long end = FPageSize > 0 ? static_cast<long long>(FMax) - FPageSize + 1 : FMax;
  // The arithmetic is done in 64 bits so that Max - PageSize + 1 cannot overflow. Min is applied
  // last and wins if the range is inverted. Example: Min 0, Max 100, PageSize 10 gives an end of
  // 91, so 95 becomes 91 and -5 becomes 0.
  long long v = Value;
  if (v > end) v = end;
  if (v < FMin) v = FMin;
  return static_cast<int>(v);
}

void TvlSkinScrollBar::SetPosition(int Value) {
  // Events fire only on a real change, so setting a value that is clamped to the current position
  // does nothing.
  Value = Clamped(Value);
  if (Value == FPosition) return;
  FPosition = Value;
  Repaint();
  if (OnChange) OnChange(this);
}

void TvlSkinScrollBar::SetMin(int Value) {
  FMin = Value;
  // Raising Min only pulls Position up. The upper end is not checked again here.
  if (FPosition < FMin) FPosition = FMin;
  Repaint();
}

void TvlSkinScrollBar::SetMax(int Value) {
  FMax = Value;
  // The same rule as Position's, whatever Min is.
  FPosition = Clamped(FPosition);
  Repaint();
}

void TvlSkinScrollBar::SetPageSize(int Value) {
  // A page fits while the present position can keep it: Position + Value - 1 <= Max.
  if (static_cast<long long>(FPosition) + Value <= static_cast<long long>(FMax) + 1) FPageSize = Value;
  Repaint();
}

// The steps do not show: nothing to repaint.
void TvlSkinScrollBar::SetSmallChange(int Value) { FSmallChange = Value; }

// Large changes are used only by PageStep.
void TvlSkinScrollBar::SetLargeChange(int Value) { FLargeChange = Value; }

void TvlSkinScrollBar::SetRange(int AMin, int AMax, int APosition, int APageSize) {
  // The old values are saved so the repaint can be skipped when nothing changed.
  const int min = FMin, max = FMax, page = FPageSize, position = FPosition;
  FMin = AMin;
  FMax = AMax;
  FPageSize = APageSize;
  // Position is clamped against the new range and page all at once, so the order of the arguments
  // does not matter. No OnChange is fired.
  FPosition = Clamped(APosition);
  // Views hand their state over after every change; an unchanged bar is not painted again.
  if (min != FMin || max != FMax || page != FPageSize || position != FPosition) Repaint();
}

void TvlSkinScrollBar::SimplySetPosition(int AValue) {
  // This clamps like SetPosition but fires no OnChange, for callers that follow the view's own
  // scrolling.
  AValue = Clamped(AValue);
  if (AValue == FPosition) return;
  FPosition = AValue;
  Repaint();
}

// ---- Look --------------------------------------------------------------------------------------

void TvlSkinScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  Repaint();
}

// Switching Both on saves the current skin name so it can be restored when Both is switched off.
void TvlSkinScrollBar::SetBoth(bool Value) {
  if (Value == FBoth) return;
  FBoth = Value;
  if (Value) {
    FNormalSkinDataName = FSkinDataName;
    FSkinDataName = FBothSkinDataName;
  } else if (!FNormalSkinDataName.empty()) {
    FSkinDataName = FNormalSkinDataName;
  }
  // The skin is looked up again under the new name. Only a found element needs the full skin
  // change.
  GetSkinData();
  if (FIndex == -1)
    Repaint();
  else
    ChangeSkinData();
}

void TvlSkinScrollBar::SetBothMarkerWidth(int Value) {
  // Negative widths are ignored.
  if (Value < 0) return;
  FBothMarkerWidth = Value;
  // Only the built-in layout subtracts the marker width, so only the built-in look needs a
  // repaint.
  if (FIndex == -1) Repaint();
}

void TvlSkinScrollBar::SetCanFocused(bool Value) {
  FCanFocused = Value;
  SetTabStop(Value);
}

// ---- Skin --------------------------------------------------------------------------------------

void TvlSkinScrollBar::GetSkinData() {
  TvlSkinCustomControl::GetSkinData();
  // FScrollElement records whether the skin supplied scroll-bar data. Without it, the skin fields
  // keep their old values.
  auto* d = FIndex == -1 ? nullptr : dynamic_cast<TvlDataSkinScrollBarControl*>(vlControlElement(FSD, FIndex));
  FScrollElement = d != nullptr;
  if (!d) return;
  TrackArea = d->TrackArea;
  UpButtonRect = d->UpButtonRect;
  ActiveUpButtonRect = d->ActiveUpButtonRect;
  // A missing pressed rect falls back to the active rect, and a missing active rect to the normal
  // one. For the thumb, Down falls back to Active and Active to ThumbRect.
  DownUpButtonRect = IsNullRect(d->DownUpButtonRect) ? ActiveUpButtonRect : d->DownUpButtonRect;
  DownButtonRect = d->DownButtonRect;
  ActiveDownButtonRect = d->ActiveDownButtonRect;
  DownDownButtonRect = IsNullRect(d->DownDownButtonRect) ? ActiveDownButtonRect : d->DownDownButtonRect;
  ThumbRect = d->ThumbRect;
  ActiveThumbRect = IsNullRect(d->ActiveThumbRect) ? ThumbRect : d->ActiveThumbRect;
  DownThumbRect = IsNullRect(d->DownThumbRect) ? ActiveThumbRect : d->DownThumbRect;
  ThumbOffset1 = d->ThumbOffset1;
  ThumbOffset2 = d->ThumbOffset2;
  ThumbTransparent = d->ThumbTransparent;
  ThumbTransparentColor = d->ThumbTransparentColor;
  GlyphRect = d->GlyphRect;
  ActiveGlyphRect = IsNullRect(d->ActiveGlyphRect) ? GlyphRect : d->ActiveGlyphRect;
  DownGlyphRect = IsNullRect(d->DownGlyphRect) ? ActiveGlyphRect : d->DownGlyphRect;
  GlyphTransparent = d->GlyphTransparent;
  GlyphTransparentColor = d->GlyphTransparentColor;
  ThumbStretchEffect = d->ThumbStretchEffect;
  ThumbMinSize = d->ThumbMinSize;
  ThumbMinPageSize = d->ThumbMinPageSize;
}

void TvlSkinScrollBar::CalcSize(int& AWidth, int& AHeight) {
  TvlSkinCustomControl::CalcSize(AWidth, AHeight);
  Layout();
}

// ---- Layout ------------------------------------------------------------------------------------

void TvlSkinScrollBar::ThumbMeasure(int TrackLength, int& Length, double& Ratio) const {
  // The range is computed in double, so Max - Min cannot overflow.
  const double range = static_cast<double>(FMax) - FMin;
  const int image = Horizontal() ? ThumbRect.Width() : ThumbRect.Height();
  const bool skinned = Skinned();
  // With no page, the thumb has a fixed length from the skin (min page size, min size or image
  // size), and its place is the position's share of Max - Min.
  if (FPageSize == 0) {
    if (!skinned)
      Length = kBuiltinThumb;
    else
      Length = ThumbMinPageSize != 0 ? ThumbMinPageSize : (ThumbMinSize != 0 ? ThumbMinSize : image);
    Ratio = range == 0 ? 0 : (static_cast<double>(FPosition) - FMin) / range;
    return;
  }
  const double divisor = range + 1;
  // With a page, the thumb length is the page's share of the track. Example: track 160, Min 0, Max
  // 99, PageSize 20 gives 160 * 20 / 100 = 32 px. The divisor is 0 only when Max is Min - 1.
  Length = divisor == 0 ? 0 : RoundEven(static_cast<double>(TrackLength) * FPageSize / divisor);
  const int least = !skinned ? kBuiltinThumb : (ThumbMinSize != 0 ? ThumbMinSize : image);
  Length = std::max(Length, least);
  // Travel is how far the position can move: 99 - 20 + 1 = 80 in the example, so Position 40 gives
  // a ratio of 0.5.
  const double travel = range - FPageSize + 1;
  // A thumb longer than the travel lies at the end of a horizontal track, the start of a
  // vertical one.
  Ratio = travel > 0 ? (static_cast<double>(FPosition) - FMin) / travel : (Horizontal() ? 1.0 : 0.0);
}

void TvlSkinScrollBar::Layout() {
  TRect track, up, down;
  const int w = Width(), h = Height();
  if (!Skinned()) {
    // In a horizontal Both bar, the marker width is kept free at the right end for the corner.
    const int usable = Horizontal() && FBoth ? w - FBothMarkerWidth : w;
    // Built-in buttons are 17 px including the 1 px edge. Example: a horizontal bar 200 by 19 gets
    // Down {1,1,17,18}, Up {183,1,199,18} and track {17,1,183,18}.
    const int b = kBuiltinButton + 1;
    if (Horizontal()) {
      down = TRect{1, 1, b, h - 1};
      up = TRect{usable - b, 1, usable - 1, h - 1};
      track = TRect{b, 1, usable - b, h - 1};
    } else {
      down = TRect{1, 1, w - 1, b};
      up = TRect{1, h - b, w - 1, h - 1};
      track = TRect{1, b, w - 1, h - b};
    }
  } else {
    // The skinned track stretches by the size difference. Buttons at or past the skin's corner
    // point move with the far end.
    track = TrackArea;
    up = UpButtonRect;
    down = DownButtonRect;
    if (Horizontal()) {
      const int dW = w - SkinRect.Width();
      track.Right += dW;
      // A button from the right-top corner point on lies in the part that moves.
      for (TRect* r : {&up, &down})
        if (r->Left >= RTPt.X) *r = TRect{r->Left + dW, r->Top, r->Right + dW, r->Bottom};
    } else {
      const int dH = h - SkinRect.Height();
      track.Bottom += dH;
      for (TRect* r : {&up, &down})
        if (r->Top >= LBPt.Y) *r = TRect{r->Left, r->Top + dH, r->Right, r->Bottom + dH};
    }
  }
  // NewTrackArea and the button rects are what PartAt, MouseDown and drawing read.
  NewTrackArea = track;
  FButtons[kUpButton].R = up;
  FButtons[kDownButton].R = down;

  const int start = Horizontal() ? track.Left : track.Top, end = Horizontal() ? track.Right : track.Bottom;
  int length = 0;
  double ratio = 0;
  ThumbMeasure(end - start, length, ratio);
  const int half = length / 2;
  // Offset1 and Offset2 are the lowest and highest thumb centres. BOffset is the centre's distance
  // from Offset1. Example: track 17 to 183 with a 16 px thumb gives Offset1 25 and Offset2 175.
  // Ratio 0.5 then gives BOffset 75 and a thumb from 92 to 108.
  Offset1 = start + half;
  Offset2 = end - half;
  BOffset = RoundEven(ratio * (Offset2 - Offset1));
  const int from = Offset1 + BOffset - half, to = Offset1 + BOffset + half;
  // Across the axis the built-in thumb fills the track; the skin's keeps its breadth, centred.
  int across0 = Horizontal() ? track.Top : track.Left, across1 = Horizontal() ? track.Bottom : track.Right;
  if (Skinned()) {
    const int breadth = Horizontal() ? ThumbRect.Height() : ThumbRect.Width();
    // The skinned thumb is centred across the track and keeps the breadth of its image.
    across0 = across0 + (across1 - across0) / 2 - breadth / 2;
    across1 = across0 + breadth;
  }
  FButtons[kThumb].R = Horizontal() ? TRect{from, across0, to, across1} : TRect{across0, from, across1, to};
}

int TvlSkinScrollBar::PartAt(int X, int Y) const {
  const TPoint p{X, Y};
  // The thumb is tested first, so it wins where it overlaps an arrow button.
  for (int part : {kThumb, kUpButton, kDownButton})
    if (FButtons[static_cast<std::size_t>(part)].R.Contains(p)) return part;
  return kNoPart;
}

// ---- Repetition --------------------------------------------------------------------------------

void TvlSkinScrollBar::StartTimer(UINT Interval) {
  // The timer needs a window. Calling SetTimer again with the same id replaces the interval.
  if (!HandleAllocated()) return;
  SetTimer(Handle(), kRepeatTimer, Interval, nullptr);
  FTimerRunning = true;
}

void TvlSkinScrollBar::StopTimer() {
  if (FTimerRunning && HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
  FTimerRunning = false;
  // Stopping also clears the repeat mode, so a later tick does nothing.
  TimerMode = 0;
}

void TvlSkinScrollBar::Step(int Part) {
  if (Part == kUpButton) {
    // A handler replaces the default step completely. The up button adds SmallChange and the down
    // button subtracts it.
    if (OnUpButtonClick)
      OnUpButtonClick(this);
    else
      SetPosition(FPosition + FSmallChange);
  } else {
    if (OnDownButtonClick)
      OnDownButtonClick(this);
    else
      SetPosition(FPosition - FSmallChange);
  }
}

void TvlSkinScrollBar::PageStep(bool TowardStart) {
  SetPosition(TowardStart ? FPosition - FLargeChange : FPosition + FLargeChange);
  // Page events fire after the position change, even if clamping left the position where it was.
  if (TowardStart && OnPageUp) OnPageUp(this);
  if (!TowardStart && OnPageDown) OnPageDown(this);
}

void TvlSkinScrollBar::TimerTick() {
  // WaitMode is set by MouseDown. The first tick, after 500 ms, switches to the 50 ms interval
  // without stepping.
  if (WaitMode) {
    // The first tick only ends the delay.
    WaitMode = false;
    StartTimer(kRepeatInterval);
    return;
  }
  const TRect& thumb = FButtons[kThumb].R;
  // Mode 1 repeats the down button and mode 2 the up button. Modes 3 and 4 page toward the start
  // or the end until the thumb reaches the pointer, and then the timer stops.
  switch (TimerMode) {
    case 1: Step(kDownButton); break;
    case 2: Step(kUpButton); break;
    case 3:
      // The hover state is refreshed from the last pointer position, because the thumb has moved.
      TrackHover(MX, MY);
      if (Horizontal() ? MX < thumb.Left : MY < thumb.Top)
        PageStep(true);
      else
        StopTimer();
      break;
    case 4:
      TrackHover(MX, MY);
      if (Horizontal() ? MX > thumb.Right : MY > thumb.Bottom)
        PageStep(false);
      else
        StopTimer();
      break;
    default: StopTimer(); break;
  }
}

// ---- Mouse -------------------------------------------------------------------------------------

void TvlSkinScrollBar::TrackHover(int X, int Y) {
  OldActiveButton = ActiveButton;
  ActiveButton = PartAt(X, Y);
  // While a part is captured, only that part can be active. Hovering over any other part counts as
  // hovering over none.
  if (CaptureButton != kNoPart && CaptureButton != ActiveButton) ActiveButton = kNoPart;
  if (ActiveButton == OldActiveButton) return;
  if (OldActiveButton != kNoPart) {
    Part& old = FButtons[static_cast<std::size_t>(OldActiveButton)];
    old.MouseIn = false;
    Repaint();
    // Off a held arrow button the repetition pauses.
    if (OldActiveButton != kThumb && old.Down) {
      if (FTimerRunning && HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
      FTimerRunning = false;
    }
  }
  if (ActiveButton != kNoPart) {
    Part& now = FButtons[static_cast<std::size_t>(ActiveButton)];
    now.MouseIn = true;
    Repaint();
    // Coming back to a held arrow resumes at the repeat interval, without the first delay.
    if (ActiveButton != kThumb && now.Down) StartTimer(kRepeatInterval);
  }
}

void TvlSkinScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  MouseD = true;
  MX = X;
  MY = Y;
  // Layout runs first so PartAt tests the current rects.
  Layout();
  TimerMode = 0;
  // Every new press starts in wait mode, so the first timer tick only sets the repeat interval.
  WaitMode = true;
  const int part = PartAt(X, Y);
  if (part != kNoPart) {
    CaptureButton = part;
    Part& p = FButtons[static_cast<std::size_t>(part)];
    p.Down = true;
    if (part == kThumb) {
      // A thumb drag stores the pointer and the thumb offset. DragTo measures movement from these.
      OMPos = Horizontal() ? X : Y;
      OldBOffset = BOffset;
      FDown = true;
      Repaint();
      return;
    }
    Repaint();
    TimerMode = part == kUpButton ? 2 : 1;
    // The timer runs even when the step changed nothing (a bar at its end).
    StartTimer(kFirstDelay);
    // The first step happens right away. The timer only supplies the repeats.
    Step(part);
    return;
  }
  // A click outside the track that hits no part does nothing.
  if (!NewTrackArea.Contains(TPoint{X, Y})) return;
  const TRect& thumb = FButtons[kThumb].R;
  // A click before the thumb pages toward the start, and a click after it pages toward the end.
  const bool towardStart = Horizontal() ? X < thumb.Left : Y < thumb.Top;
  TimerMode = towardStart ? 3 : 4;
  StartTimer(kFirstDelay);
  PageStep(towardStart);
}

void TvlSkinScrollBar::DragTo(int X, int Y) {
  Layout();
  const int d = (Horizontal() ? X : Y) - OMPos;
  const int span = Offset2 - Offset1;
  // Example: span 160, OldBOffset 80 and a pointer moved 40 give a ratio of 0.75. Min 0, Max 99
  // and PageSize 20 give a range of 80, so Position becomes 60.
  double ratio = span > 0 ? static_cast<double>(d + OldBOffset) / span : 0;
  ratio = std::clamp(ratio, 0.0, 1.0);
  const double range = static_cast<double>(FMax) - FMin - (FPageSize > 0 ? FPageSize - 1 : 0);
  SetPosition(static_cast<int>(FMin + static_cast<long long>(RoundEven(range * ratio))));
}

void TvlSkinScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
  MX = X;
  MY = Y;
  // While the thumb is dragged, hover tracking pauses.
  if (FDown)
    DragTo(X, Y);
  else
    TrackHover(X, Y);
  TvlSkinCustomControl::MouseMove(Shift, X, Y);
}

void TvlSkinScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinCustomControl::MouseUp(Button, Shift, X, Y);
  MouseD = false;
  // Paging stops on any button release. Arrow repeats stop below, with their captured part.
  if (TimerMode >= 3) StopTimer();
  const int captured = CaptureButton;
  if (captured != kNoPart) {
    Part& p = FButtons[static_cast<std::size_t>(captured)];
    p.Down = false;
    // The hover look is kept only if the pointer is still over the part that was pressed.
    if (captured != ActiveButton) p.MouseIn = false;
    Repaint();
    if (captured == kThumb)
      FDown = false;
    else
      StopTimer();
  }
  CaptureButton = kNoPart;
  // OnLastChange fires once, when a left-button thumb drag ends.
  if (Button == TMouseButton::mbLeft && captured == kThumb && OnLastChange) OnLastChange(this);
}

void TvlSkinScrollBar::CMMouseLeave(TMessage& Message) {
  TvlSkinCustomControl::CMMouseLeave(Message);
  // A captured part or a drag keeps its look when the pointer leaves.
  if (ActiveButton != kNoPart && CaptureButton == kNoPart && !FDown) {
    FButtons[static_cast<std::size_t>(ActiveButton)].MouseIn = false;
    ActiveButton = kNoPart;
    Repaint();
  }
  // Only paging toward the end stops on leaving. Paging toward the start and arrow repeats keep
  // their timers.
  if (MouseD && TimerMode == 4) StopTimer();
}

// ---- Keys, focus, messages ---------------------------------------------------------------------

void TvlSkinScrollBar::KeyDown(WORD& Key, TShiftState Shift) {
  TvlSkinCustomControl::KeyDown(Key, Shift);
  // Arrow keys work only on a focusable bar. Left and Up decrease the position, Right and Down
  // increase it.
  if (!FCanFocused) return;
  if (Key == VK_LEFT || Key == VK_UP) SetPosition(FPosition - FSmallChange);
  if (Key == VK_RIGHT || Key == VK_DOWN) SetPosition(FPosition + FSmallChange);
}

void TvlSkinScrollBar::CMWantSpecialKey(TMessage& Message) {
  const WORD key = static_cast<WORD>(Message.WParam);
  // A nonzero result asks to receive the arrow keys rather than have them move focus. This happens
  // only when the bar can take focus.
  Message.Result = FCanFocused && (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) ? 1 : 0;
}

void TvlSkinScrollBar::WndProc(TMessage& Message) {
  if (FCanFocused) {
    switch (Message.Msg) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (!FocusForPress(this, FClicksDisabled)) return;
        break;
      case CN_COMMAND:
        // While clicks are disabled, command notifications are dropped.
        if (FClicksDisabled) return;
        break;
      default: break;
    }
  }
  TvlSkinCustomControl::WndProc(Message);
}

void TvlSkinScrollBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_TIMER:
      // The base sees the timer first, and then the repeat id drives TimerTick.
      TvlSkinCustomControl::Dispatch(Message);
      if (Message.WParam == kRepeatTimer) TimerTick();
      return;
    case WM_MOUSEWHEEL:
      if (FCanFocused && Focused()) {
        const auto delta = static_cast<short>(HIWORD(static_cast<DWORD>(Message.WParam)));
        // Each wheel message moves one SmallChange: up decreases the position, down increases it.
        // The size of the delta is ignored.
        SetPosition(delta > 0 ? FPosition - FSmallChange : FPosition + FSmallChange);
        Message.Result = 0;
        return;
      }
      break;
    default: break;
  }
  TvlSkinCustomControl::Dispatch(Message);
}

void TvlSkinScrollBar::WMSetFocus(TMessage& Message) {
  TvlSkinCustomControl::WMSetFocus(Message);
  // A focused bar shows its thumb in the pressed look, so a focus change needs a repaint.
  if (FCanFocused) Repaint();
}

void TvlSkinScrollBar::WMKillFocus(TMessage& Message) {
  TvlSkinCustomControl::WMKillFocus(Message);
  if (FCanFocused) Repaint();
}

void TvlSkinScrollBar::CMEnabledChanged(TMessage& Message) {
  TvlSkinCustomControl::CMEnabledChanged(Message);
  Repaint();
}

void TvlSkinScrollBar::WMEraseBkgnd(TMessage& Message) {
  if (!FromWMPaint && Message.WParam) PaintWindow(reinterpret_cast<HDC>(Message.WParam));
  Message.Result = 1;
}

// ---- Drawing -----------------------------------------------------------------------------------

void TvlSkinScrollBar::DrawSkinThumb(TBitmap* B) {
  const Part& thumb = FButtons[kThumb];
  // The thumb looks pressed while it is held, and also whenever the focusable bar has focus.
  const bool pressedLook = thumb.Down || (FCanFocused && Focused());
  const TRect image = pressedLook ? DownThumbRect : (thumb.MouseIn ? ActiveThumbRect : ThumbRect);
  const TRect glyph = pressedLook ? DownGlyphRect : (thumb.MouseIn ? ActiveGlyphRect : GlyphRect);
  const int w = thumb.R.Width(), h = thumb.R.Height();
  // If the thumb has no area or its image lies outside the skin picture, nothing is drawn.
  if (w <= 0 || h <= 0 || !RectInsidePicture(image, Picture)) return;
  TBitmap face;
  // A paged thumb, or one with a minimum page size, is stretched to its length between
  // ThumbOffset1 and ThumbOffset2. Otherwise the image is copied at the thumb's size.
  if (FPageSize > 0 || ThumbMinPageSize != 0) {
    if (Horizontal())
      ComposeSkinStrip(ThumbOffset1, ThumbOffset2, &face, Picture, image, w, h, ThumbStretchEffect);
    else
      ComposeSkinStripVert(ThumbOffset1, ThumbOffset2, &face, Picture, image, w, h, ThumbStretchEffect);
  } else {
    PrepareBitmap(&face, w, h);
    if (!face.Empty()) face.Canvas()->CopyRect(TRect{0, 0, w, h}, Picture->Canvas(), image);
  }
  if (face.Empty()) return;
  const int glyphLength = Horizontal() ? glyph.Width() : glyph.Height();
  const int thumbLength = Horizontal() ? face.Width() : face.Height();
  TBitmap piece;
  // The grip glyph is centred on the thumb, and only when it is shorter than the thumb along the
  // bar.
  if (!IsNullRect(glyph) && glyphLength < thumbLength && CopyPiece(&piece, Picture, glyph)) {
    if (GlyphTransparent) {
      piece.SetTransparentMode(TTransparentMode::tmFixed);
      piece.SetTransparentColor(GlyphTransparentColor);
      piece.SetTransparent(true);
    }
    face.Canvas()->Draw(face.Width() / 2 - piece.Width() / 2, face.Height() / 2 - piece.Height() / 2, &piece);
  }
  if (ThumbTransparent) {
    face.SetTransparentMode(TTransparentMode::tmFixed);
    face.SetTransparentColor(ThumbTransparentColor);
    face.SetTransparent(true);
  }
  B->Canvas()->Draw(thumb.R.Left, thumb.R.Top, &face);
}

void TvlSkinScrollBar::CreateControlSkinImage(TBitmap* B) {
  // The base draws the bar's own image, including the normal arrow buttons. Only hover and pressed
  // arrows are drawn over it here.
  TvlSkinCustomControl::CreateControlSkinImage(B);
  if (B->Empty()) return;
  Layout();
  for (int part : {kUpButton, kDownButton}) {
    const Part& p = FButtons[static_cast<std::size_t>(part)];
    const bool up = part == kUpButton;
    TRect image{};
    if (p.Down && p.MouseIn)
      image = up ? DownUpButtonRect : DownDownButtonRect;
    else if (p.MouseIn)
      image = up ? ActiveUpButtonRect : ActiveDownButtonRect;
    // The normal state is part of the bar's own image.
    if (RectInsidePicture(image, Picture) && !IsNullRect(p.R)) B->Canvas()->CopyRect(p.R, Picture->Canvas(), image);
  }
  // A disabled bar has no thumb.
  if (Enabled()) DrawSkinThumb(B);
}

void TvlSkinScrollBar::DrawBuiltinPart(TCanvas* C, int Index, int Direction) {
  const Part& p = FButtons[static_cast<std::size_t>(Index)];
  if (IsNullRect(p.R)) return;
  // The thumb is pressed while held or focused. An arrow button is pressed only while held with
  // the pointer over it.
  const bool pressed = (p.Down && p.MouseIn) || (Index == kThumb && (p.Down || (FCanFocused && Focused())));
  if (pressed)
    DrawBuiltinFace(C, p.R, clNavy, kBuiltinDownFill);
  else if (p.MouseIn)
    DrawBuiltinFace(C, p.R, clNavy, kBuiltinHoverFill);
  else
    DrawBuiltinFace(C, p.R, clBtnShadow, clBtnFace);
  if (Direction) DrawArrowGlyph(C, p.R, clBlack, Direction);
}

void TvlSkinScrollBar::CreateControlDefaultImage(TBitmap* B) {
  Layout();
  TCanvas* c = B->Canvas();
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(TRect{0, 0, B->Width(), B->Height()});
  if (Enabled()) DrawBuiltinPart(c, kThumb, 0);
  // The up button gets the right or down arrow, and the down button the left or up arrow, matching
  // their positions in Layout.
  DrawBuiltinPart(c, kUpButton, Horizontal() ? kRight : kDown);
  DrawBuiltinPart(c, kDownButton, Horizontal() ? kLeft : kUp);
}

TvlSkinScrollBar* vlNewDialogScrollBar(TComponent* Owner, TWinControl* Parent, TScrollBarKind Kind) {
  auto* bar = new TvlSkinScrollBar(Owner);
  const bool vertical = Kind == TScrollBarKind::sbVertical;
  // Only a vertical bar changes its kind. A horizontal bar keeps the kind the constructor leaves.
  if (vertical) bar->SetKind(Kind);
  bar->SetParent(Parent);
  if (vertical) {
    bar->SetAlign(TAlign::alRight);
    bar->SetDefaultWidth(19);
  } else {
    bar->SetAlign(TAlign::alBottom);
    bar->SetDefaultHeight(19);
    // The marker width leaves 19 px at the right end, the same as the vertical bar's width, for
    // when Both is set.
    bar->SetBothMarkerWidth(19);
  }
  // The bar starts disabled. Its owner enables it once there is something to scroll.
  bar->SetEnabled(false);
  bar->SetSkinDataName(vertical ? "vscrollbar" : "hscrollbar");
  return bar;
}
