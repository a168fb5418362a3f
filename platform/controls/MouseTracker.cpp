#include "platform/controls/MouseTracker.h"

#include "platform/controls/WinControl.h"
#include "platform/windowing/Input.h"

namespace {
// The tracker of the current application (GUI thread).
TMouseTracker* g_current = nullptr;
}  // namespace

TMouseTracker::TMouseTracker(TListener* Listener) : listener_(Listener), previous_(g_current) { g_current = this; }

TMouseTracker::~TMouseTracker() {
  if (g_current == this) g_current = previous_;
}

TMouseTracker& TMouseTracker::Current() {
  if (g_current) return *g_current;
  // Never freed, as the application Application() makes: controls may still go after exit.
  static TMouseTracker* stand_in = new TMouseTracker(TStandIn{});
  return *stand_in;
}

void TMouseTracker::SetCaptureControl(TControl* Control) {
  TControl* old = capture_control_.Get();
  capture_control_ = Control;
  if (Control) {
    auto* w = dynamic_cast<TWinControl*>(Control);
    TWinControl* holder = w ? w : Control->Parent();
    if (holder) SetCapture(holder->Handle());
    if (listener_) listener_->CaptureTaken();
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
    if (Target && listener_) listener_->PointerMovedWithin();
    return;
  }
  if (listener_) listener_->PointerLeavingControl();
  const bool oldEntered = mouse_control_entered_;
  mouse_control_ = Target;
  mouse_control_entered_ = false;
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = Window->Handle();
  TrackMouseEvent(&tme);
  TWeak<TControl> target(Target);
  CrossEdges(old, oldEntered, target);
  // Target is not held by the dispatch of the move (a windowless child, or another window's
  // control under a capture): its enter handler may have freed it.
  if (target && listener_) listener_->PointerReached(target.Get());
}

void TMouseTracker::NoteMouseLeft(TWinControl* Window) {
  TControl* old = mouse_control_.Get();
  if (!old || !(old == Window || old->Parent() == Window)) return;
  mouse_control_ = nullptr;
  if (mouse_control_entered_) old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
  mouse_control_entered_ = false;
  if (listener_) listener_->PointerLeft();
}

void TMouseTracker::ControlDestroyed(TControl* Control) {
  if (capture_control_.Get() == Control) {
    capture_control_ = nullptr;
    ReleaseCapture();
  }
  if (listener_) listener_->ControlDestroyed(Control);
  if (mouse_control_.Get() == Control) {
    mouse_control_ = nullptr;
    mouse_control_entered_ = false;
  }
}
