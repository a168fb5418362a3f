#include "platform/controls/MouseTracker.h"

#include "platform/controls/Controls.h"
#include "platform/controls/HintController.h"
#include "platform/windowing/Input.h"

void TMouseTracker::SetCaptureControl(TControl* Control) {
  TControl* old = capture_control_.Get();
  capture_control_ = Control;
  if (Control) {
    auto* w = dynamic_cast<TWinControl*>(Control);
    TWinControl* holder = w ? w : Control->Parent();
    if (holder) SetCapture(holder->Handle());
    hints_.Cancel();
  } else if (old) {
    ReleaseCapture();
    // The control the pointer reached while the mouse was held hears its enter now.
    if (TControl* under = mouse_control_.Get(); under && !mouse_control_entered_) {
      mouse_control_entered_ = true;
      under->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(under));
    }
  }
}

void TMouseTracker::CrossEdges(TControl* Old, bool OldEntered, const TWeak<TControl>& Target) {
  TControl* capture = capture_control_.Get();
  if (Old && OldEntered && (!capture || Old == capture)) Old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(Old));
  if (Target && (!capture || Target.Get() == capture)) {
    mouse_control_entered_ = true;
    Target->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(Target.Get()));
  }
}

void TMouseTracker::NoteMouseControl(TControl* Target, TWinControl* Window) {
  TControl* old = mouse_control_.Get();
  if (old == Target) {
    if (Target) hints_.CheckCursorRect();
    return;
  }
  hints_.ForgetCursorRect();
  const bool oldEntered = mouse_control_entered_;
  mouse_control_ = Target;
  mouse_control_entered_ = false;
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = Window->Handle();
  TrackMouseEvent(&tme);
  TWeak<TControl> target(Target);
  CrossEdges(old, oldEntered, target);
  if (target) hints_.MouseMovedTo(target.Get());
}

void TMouseTracker::NoteMouseLeft(TWinControl* Window) {
  TControl* old = mouse_control_.Get();
  if (!old || !(old == Window || old->Parent() == Window)) return;
  mouse_control_ = nullptr;
  if (mouse_control_entered_) old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
  mouse_control_entered_ = false;
  hints_.MouseLeft();
}

void TMouseTracker::ControlDestroyed(TControl* Control) {
  if (capture_control_.Get() == Control) {
    capture_control_ = nullptr;
    ReleaseCapture();
  }
  hints_.ControlDestroyed(Control);
  if (mouse_control_.Get() == Control) {
    mouse_control_ = nullptr;
    mouse_control_entered_ = false;
  }
}
