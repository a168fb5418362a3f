// The skinned up-down: two arrow buttons stepping Position, once per click and repeated while
// a button is held (window timer 1: a 500 ms wait, then a step every 100 ms).

#include <algorithm>

#include "lib/controls/vlSkinBoxCtrls.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/WindowTree.h"
#include "platform/controls/Timers.h"

using namespace vlskinctrls_detail;

namespace {

// Arrow directions of DrawArrowGlyph.
constexpr int kArrowLeft = 1, kArrowRight = 2, kArrowUp = 3, kArrowDown = 4;
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstWait = 500, kRepeatInterval = 100, kResumeInterval = 50;

}  // namespace

// The control starts 50 by 25 pixels and reads its skin from the element named "hupdown".
TvlSkinUpDown::TvlSkinUpDown(TComponent* AOwner) : TvlSkinCustomControl(AOwner) {
  FSkinDataName = "hupdown";
  SetBounds(Left(), Top(), 50, 25);
}

// A value outside FMin..FMax is dropped rather than clamped, so with FMin 0, FMax 10, FPosition 9
// and a step of 2, the 11 is ignored and Position stays 9. A value inside the range fires OnChange
// even when it equals the current one. OnChange is held back only at design time.
void TvlSkinUpDown::SetPosition(int Value) {
  if (Value > FMax || Value < FMin) return;
  FPosition = Value;
  if (!ComponentState().Contains(TComponentStateFlag::csDesigning) && OnChange) OnChange(this);
}

// The position is pulled into the new range directly, so this adjustment fires no OnChange.
void TvlSkinUpDown::SetMin(int Value) {
  FMin = Value;
  if (FPosition < FMin) FPosition = FMin;
}

void TvlSkinUpDown::SetMax(int Value) {
  FMax = Value;
  if (FPosition > FMax) FPosition = FMax;
}

// Orientation only changes the layout when the buttons are split from the control's own size, not
// when skin rectangles are used.
void TvlSkinUpDown::SetOrientation(TUDOrientation Value) {
  FOrientation = Value;
  CalcButtonRects();
  Repaint();
}

// ---- Skin and layout ---------------------------------------------------------------------------

void TvlSkinUpDown::GetSkinData() {
  TvlSkinCustomControl::GetSkinData();
  // With no element, or an element of another type, the button rectangles keep their earlier
  // values.
  if (auto* d = FIndex == -1 ? nullptr : dynamic_cast<TvlDataSkinUpDownControl*>(vlControlElement(FSD, FIndex))) {
    UpButtonRect = d->UpButtonRect;
    ActiveUpButtonRect = d->ActiveUpButtonRect;
    // A skin without a pressed picture shows the hover picture while the button is held.
    DownUpButtonRect = IsNullRect(d->DownUpButtonRect) ? d->ActiveUpButtonRect : d->DownUpButtonRect;
    DownButtonRect = d->DownButtonRect;
    ActiveDownButtonRect = d->ActiveDownButtonRect;
    DownDownButtonRect = IsNullRect(d->DownDownButtonRect) ? d->ActiveDownButtonRect : d->DownDownButtonRect;
    LTPt = RTPt = LBPt = RBPt = TPoint{0, 0};
    ClRect = TRect{};
  }
  // The buttons are recomputed after every skin load, because their layout depends on FIndex and
  // UseSkinSize.
  CalcButtonRects();
}

void TvlSkinUpDown::CalcButtonRects() {
  const int w = Width(), h = Height();
  // Index 0 is always the increasing button. Without skin sizes a vertical 50x25 control gets up
  // {0,0,50,12} and down {0,12,50,25}. A horizontal one puts down on the left {0,0,25,25} and up
  // on the right {25,0,50,25}.
  if (FIndex != -1 && UseSkinSize) {
    Buttons[0].R = UpButtonRect;
    Buttons[1].R = DownButtonRect;
  } else if (FOrientation == TUDOrientation::udVertical) {
    Buttons[0].R = TRect{0, 0, w, h / 2};
    Buttons[1].R = TRect{0, h / 2, w, h};
  } else {
    Buttons[1].R = TRect{0, 0, w / 2, h};
    Buttons[0].R = TRect{w / 2, 0, w, h};
  }
}

// Without skin size, the requested width and height are left as given.
void TvlSkinUpDown::CalcSize(int& AWidth, int& AHeight) {
  if (UseSkinSize) TvlSkinCustomControl::CalcSize(AWidth, AHeight);
}

// Without skin size, any window region set earlier is removed, so the whole rectangle shows.
// FRgnSet records whether such a region is in place.
void TvlSkinUpDown::SetControlRegion() {
  if (UseSkinSize) {
    TvlSkinCustomControl::SetControlRegion();
  } else if (FRgnSet && HandleAllocated()) {
    SetWindowRgn(Handle(), nullptr, TRUE);
    FRgnSet = false;
  }
}

// ---- Painting ----------------------------------------------------------------------------------

void TvlSkinUpDown::CreateControlDefaultImage(TBitmap* B) {
  CalcButtonRects();
  DrawUpDownButton(B->Canvas(), 0);
  DrawUpDownButton(B->Canvas(), 1);
}

void TvlSkinUpDown::CreateControlSkinImage(TBitmap* B) {
  // With skin size, the buttons' state pictures go over the element's background. Otherwise each
  // button is drawn whole from the "resizebutton" element.
  if (UseSkinSize) {
    TvlSkinCustomControl::CreateControlSkinImage(B);
    DrawUpDownButton(B->Canvas(), 0);
    DrawUpDownButton(B->Canvas(), 1);
  } else {
    DrawResizeButton(B->Canvas(), 0);
    DrawResizeButton(B->Canvas(), 1);
  }
}

namespace {

// Button 0 points up or right and button 1 points down or left, matching the increasing and
// decreasing steps.
int ArrowOf(int Index, TUDOrientation Orientation) {
  const bool vertical = Orientation == TUDOrientation::udVertical;
  if (Index == 0) return vertical ? kArrowUp : kArrowRight;
  return vertical ? kArrowDown : kArrowLeft;
}

}  // namespace

void TvlSkinUpDown::DrawUpDownButton(TCanvas* C, int Index) {
  const TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  // A button whose rectangle is empty is not drawn at all.
  if (IsNullRect(b.R)) return;
  // The pressed look needs both Down and MouseIn. A held button with the pointer moved off it is
  // drawn in its normal face.
  if (FIndex == -1 || !Picture) {
    if (b.Down && b.MouseIn)
      DrawBuiltinFace(C, b.R, clNavy, kBuiltinDownFill);
    else if (b.MouseIn)
      DrawBuiltinFace(C, b.R, clNavy, kBuiltinHoverFill);
    else
      DrawBuiltinFace(C, b.R, clBtnShadow, clBtnFace);
    DrawArrowGlyph(C, b.R, clBlack, ArrowOf(Index, FOrientation));
    return;
  }
  TRect source{};
  if (b.Down && b.MouseIn)
    source = Index == 0 ? DownUpButtonRect : DownDownButtonRect;
  else if (b.MouseIn)
    source = Index == 0 ? ActiveUpButtonRect : ActiveDownButtonRect;
  // The normal state is the element picture's own.
  if (RectInsidePicture(source, Picture)) C->CopyRect(b.R, Picture->Canvas(), source);
}

void TvlSkinUpDown::DrawResizeButton(TCanvas* C, int Index) {
  const TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  // Without a "resizebutton" element or its picture, only the freshly prepared bitmap is drawn,
  // with no arrow.
  TBitmap bitmap;
  PrepareBitmap(&bitmap, b.R.Width(), b.R.Height());
  auto* e = dynamic_cast<TvlDataSkinButtonControl*>(vlControlElement(FSD, vlFindControlElement(FSD, "resizebutton")));
  TBitmap* picture = e ? vlSkinPicture(FSD, e->PictureIndex) : nullptr;
  if (!e || !picture) {
    if (!bitmap.Empty()) C->Draw(b.R.Left, b.R.Top, &bitmap);
    return;
  }
  const TRect normal = e->SkinRect;
  // A missing hover rectangle falls back to the normal one, and a missing pressed rectangle falls
  // back to the hover one.
  const TRect active = IsNullRect(e->ActiveSkinRect) ? normal : e->ActiveSkinRect;
  const TRect down = IsNullRect(e->DownSkinRect) ? active : e->DownSkinRect;
  TRect image = normal;
  TColor arrow = e->FontColor;
  if (b.Down && b.MouseIn) {
    image = down;
    arrow = e->DownFontColor;
  } else if (b.MouseIn) {
    image = active;
    arrow = e->ActiveFontColor;
  }
  if (!bitmap.Empty()) {
    DrawButtonElementFace(&bitmap, picture, *e, image);
    C->Draw(b.R.Left, b.R.Top, &bitmap);
  }
  // While pressed, the arrow is shifted 2 pixels right and down.
  TRect r = b.R;
  if (b.Down && b.MouseIn) {
    r.Left += 2;
    r.Top += 2;
  }
  DrawArrowGlyph(C, r, arrow, ArrowOf(Index, FOrientation));
}

// ---- Mouse and repetition ----------------------------------------------------------------------

void TvlSkinUpDown::TestActiveButton(int X, int Y) {
  // The first button containing the point becomes active.
  OldActiveButton = ActiveButton;
  ActiveButton = -1;
  for (int i = 0; i < 2 && ActiveButton == -1; ++i)
    if (IsPointInRect(Buttons[static_cast<std::size_t>(i)].R, TPoint{X, Y})) ActiveButton = i;
  // While a button is captured, pointing at the other button counts as pointing at none. Leave and
  // enter run only when the active button changes.
  if (CaptureButton != -1 && ActiveButton != -1 && ActiveButton != CaptureButton) ActiveButton = -1;
  if (ActiveButton == OldActiveButton) return;
  if (OldActiveButton != -1) ButtonLeave(OldActiveButton);
  if (ActiveButton != -1) ButtonEnter(ActiveButton);
}

// Setting the same timer id again replaces the running timer, so a new interval takes effect at
// once.
void TvlSkinUpDown::StartTimer(UINT Interval) {
  if (HandleAllocated()) SetTimer(Handle(), kRepeatTimer, Interval, nullptr);
}

void TvlSkinUpDown::StopTimer() {
  if (HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
  // Mode 0 makes TimerTick step nothing.
  TimerMode = 0;
}

// With Increment 0 there is no repetition. The button still looks pressed, and the click event
// still fires on release. Mode 2 adds Increment and mode 1 subtracts it.
void TvlSkinUpDown::ButtonDown(int Index) {
  TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  b.MouseIn = b.Down = true;
  Repaint();
  if (Increment == 0) return;
  TimerMode = Index == 0 ? 2 : 1;
  WaitMode = true;
  StartTimer(kFirstWait);
}

// A release over the held button adds one more step after the repeated ones. For a 1 s hold: 500
// ms wait, about five ticks at 100 ms, then one step on release.
void TvlSkinUpDown::ButtonUp(int Index) {
  if (Increment != 0) StopTimer();
  TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  b.Down = false;
  // MouseIn survives only if the last hit test left the pointer on this button.
  if (Index != ActiveButton) b.MouseIn = false;
  Repaint();
  if (!b.MouseIn) return;  // released elsewhere: no step, no event
  if (Index == 0) {
    if (Increment != 0) SetPosition(FPosition + Increment);
    if (OnUpButtonClick) OnUpButtonClick(this);
  } else {
    if (Increment != 0) SetPosition(FPosition - Increment);
    if (OnDownButtonClick) OnDownButtonClick(this);
  }
}

void TvlSkinUpDown::ButtonEnter(int Index) {
  // Entering one button clears the hover of the other one (1 - Index).
  Buttons[static_cast<std::size_t>(1 - Index)].MouseIn = false;
  TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  b.MouseIn = true;
  Repaint();
  // Coming back onto a held button restarts the timer at 50 ms. After the first wait, repetition
  // then goes on at 50 ms; during the wait, the next tick switches it to 100 ms.
  if (Increment != 0 && b.Down) StartTimer(kResumeInterval);
}

void TvlSkinUpDown::ButtonLeave(int Index) {
  TvlCBButtonX& b = Buttons[static_cast<std::size_t>(Index)];
  b.MouseIn = false;
  Repaint();
  // Only the timer is stopped. Down and TimerMode stay set, so ButtonEnter can resume the
  // repetition.
  if (Increment != 0 && b.Down && HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
}

void TvlSkinUpDown::TimerTick() {
  // The first tick only ends the 500 ms wait and switches to the 100 ms interval; it makes no
  // step.
  if (WaitMode) {
    WaitMode = false;
    if (HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
    StartTimer(kRepeatInterval);
    return;
  }
  if (TimerMode == 1) SetPosition(FPosition - Increment);
  if (TimerMode == 2) SetPosition(FPosition + Increment);
}

void TvlSkinUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TestActiveButton(X, Y);
  // The button not hit loses its hover. When nothing is hit (-1), button 0 is the one cleared.
  Buttons[ActiveButton == 0 ? 1 : 0].MouseIn = false;
  if (ActiveButton != -1) {
    // CaptureButton holds the pressed button until MouseUp. The hit test uses it to keep the other
    // button inactive.
    CaptureButton = ActiveButton;
    ButtonDown(ActiveButton);
  }
  TvlSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TvlSkinUpDown::MouseMove(TShiftState Shift, int X, int Y) {
  TestActiveButton(X, Y);
  TvlSkinCustomControl::MouseMove(Shift, X, Y);
}

void TvlSkinUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Only a press that began on a button ends in ButtonUp.
  if (CaptureButton != -1) {
    const int captured = CaptureButton;
    CaptureButton = -1;
    ButtonUp(captured);
  }
  TvlSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

void TvlSkinUpDown::CMMouseEnter(TMessage& Message) {
  // Both are reset, so the next hit test treats any button as newly entered.
  ActiveButton = OldActiveButton = -1;
  TvlSkinCustomControl::CMMouseEnter(Message);
}

void TvlSkinUpDown::CMMouseLeave(TMessage& Message) {
  ActiveButton = OldActiveButton = -1;
  TvlSkinCustomControl::CMMouseLeave(Message);
  // As a move off the button would: a held button pauses its repetition.
  for (int i = 0; i < 2; ++i)
    if (Buttons[static_cast<std::size_t>(i)].MouseIn) ButtonLeave(i);
}

void TvlSkinUpDown::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      TvlSkinCustomControl::Dispatch(Message);
      // Button rectangles follow each resize, after the base has handled it.
      CalcButtonRects();
      return;
    case WM_TIMER:
      TvlSkinCustomControl::Dispatch(Message);
      // Every WM_TIMER that reaches the control drives TimerTick, whatever its timer id.
      TimerTick();
      return;
    default: TvlSkinCustomControl::Dispatch(Message); return;
  }
}
