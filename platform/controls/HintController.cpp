/*
 * Runs the application's hints: the mouse tracker's calls move the pointer state, timers on the
 * host's timer window decide when a hint appears and goes, and the host answers questions and owns
 * the window. PointerReached starts the show timer. When it fires, TimerExpired calls Activate,
 * which finds the control with a hint, asks it and OnShowHint through AskForHint, and then
 * ShowWindowFor makes or reuses the window and may start the hide timer. control_, showing_,
 * recent_ and cursor_rect_ are shared by these paths. Hide stops both timers and hides the window;
 * Cancel also forgets the control and the rectangle.
 */
#include "platform/controls/HintController.h"

#include <algorithm>

#include "platform/controls/DispatchGuard.h"
#include "platform/controls/HintWindow.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Screen.h"

namespace {
// The two timer ids on the host's timer window; TimerExpired tells the show timer from the hide
// timer by them.
constexpr std::uintptr_t kHintShowTimer = 1;
constexpr std::uintptr_t kHintHideTimer = 2;
}  // namespace

THintController::THintController(THost& Host) : host_(Host), color_(clInfoBk) {}

void THintController::SetShowHint(bool Value) {
  show_hint_ = Value;
  // Turning hints off also hides a shown hint and forgets the control, so a pending show timer
  // cannot bring one back.
  if (!Value) Cancel();
}

// ---- Hint window classes ----------------------------------------------------------------------

const THintWindowClass& THintController::WindowClass() const {
  // The newest installed class wins. Example: after installing A under k1 and B under k2, B is
  // used; removing k2 brings back A, and removing k1 too brings back base_class_.
  return classes_.empty() ? base_class_ : classes_.back().cls;
}

void THintController::WindowClassChanging() {
  // The window in use was made by the class that is going: the next hint makes a new one.
  Cancel();
  delete window_;
  window_ = nullptr;
}

void THintController::SetWindowClass(THintWindowClass Value) {
  // The base class is only in use while nothing is installed, so only then does the current window
  // have to go.
  if (classes_.empty()) WindowClassChanging();
  base_class_ = std::move(Value);
}

void THintController::InstallWindowClass(THintWindowClass Value, const void* Key) {
  WindowClassChanging();
  // Installing again under a key already present moves that entry to the end, so it becomes the
  // class in use and each key appears once.
  std::erase_if(classes_, [Key](const ClassEntry& e) { return e.key == Key; });
  classes_.push_back({Key, std::move(Value)});
}

void THintController::RemoveWindowClass(const void* Key) {
  auto it = std::find_if(classes_.begin(), classes_.end(), [Key](const ClassEntry& e) { return e.key == Key; });
  if (it == classes_.end()) return;
  // Only the last entry is in use, so removing an earlier one keeps the current window.
  if (std::next(it) == classes_.end()) WindowClassChanging();  // the class in use goes
  classes_.erase(it);
}

// ---- Timers -----------------------------------------------------------------------------------

void THintController::StartTimer(int Ms) {
  // Make is true so the timer window exists. The hide timer is killed because a new show pause
  // replaces whatever was pending.
  HWND window = host_.HintTimerWindow(true);
  KillTimer(window, kHintHideTimer);
  // A pause of 0 or less still goes through the timer, as 1 ms.
  SetTimer(window, kHintShowTimer, static_cast<UINT>(std::max(Ms, 1)), nullptr);
}

void THintController::StopTimer() {
  HWND window = host_.HintTimerWindow(false);
  // Without a timer window no timer can be running, and passing false avoids making one just to
  // stop timers.
  if (!window) return;
  KillTimer(window, kHintShowTimer);
  KillTimer(window, kHintHideTimer);
}

void THintController::TimerExpired(std::uintptr_t Id) {
  // Both timers fire once: each is killed on its first expiry.
  KillTimer(host_.HintTimerWindow(true), Id);
  if (Id == kHintShowTimer) {
    TPoint p;
    GetCursorPos(&p);
    Activate(p);
  } else if (Id == kHintHideTimer) {
    Hide();
  }
}

// ---- Showing and hiding -----------------------------------------------------------------------

TControl* THintController::ControlWithHint(TControl* Control) {
  // The hint of a control without one comes from the nearest parent that has one.
  for (TControl* c = Control; c; c = c->Parent()) {
    // Example: a button with an empty Hint on a panel whose Hint is "Save|Saves the file" yields
    // the panel.
    if (!c->Hint().empty()) return c;
  }
  return nullptr;
}

bool THintController::AskForHint(TControl* Control, TPoint CursorPos, THintInfo& Info) {
  Info.HintControl = Control;
  Info.CursorPos = Control->ScreenToClient(CursorPos);
  Info.CursorRect = Control->ClientRect();
  // The hint sits below the cursor: half the cursor height plus 4 px. With a 32 px cursor at y =
  // 100, HintPos.Y = 100 + 16 + 4 = 120.
  Info.HintPos = Point(CursorPos.X, CursorPos.Y + GetSystemMetrics(SM_CYCURSOR) / 2 + 4);
  Info.HintMaxWidth = GetSystemMetrics(SM_CXSCREEN);  // the screen's width
  Info.HintColor = color_;
  Info.HideTimeout = hide_pause_;
  Info.HintStr = GetShortHint(Control->Hint());
  // Any field of Info may have been changed by the handler. A nonzero answer refuses the hint
  // before OnShowHint is asked.
  const bool refused = Control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info)) != 0;
  if (refused) return false;
  // A control that narrows the rectangle (a list's row) is asked again once the pointer leaves it.
  const TPoint from = Control->ClientToScreen(TPoint{Info.CursorRect.Left, Info.CursorRect.Top}),
               to = Control->ClientToScreen(TPoint{Info.CursorRect.Right, Info.CursorRect.Bottom});
  // Kept in screen coordinates so PointerMovedWithin can compare it with GetCursorPos. It is
  // stored even if OnShowHint then refuses.
  cursor_rect_ = TRect{from.X, from.Y, to.X, to.Y};
  bool canShow = true;
  host_.AskShowHint(Info.HintStr, canShow, Info);
  // A text emptied by OnShowHint also counts as refused.
  return canShow && !Info.HintStr.empty();
}

void THintController::ShowWindowFor(const THintInfo& Info) {
  if (!window_) {
    const THintWindowClass& cls = WindowClass();
    // An empty class function falls back to the plain THintWindow.
    window_ = cls ? cls(&host_.HintWindowOwner()) : new THintWindow(&host_.HintWindowOwner());
  }
  window_->SetColor(Info.HintColor);
  TRect r = window_->CalcHintRect(Info.HintMaxWidth, Info.HintStr, Info.HintData);
  // Only the size comes from CalcHintRect; the top-left corner is HintPos.
  r = Bounds(Info.HintPos.X, Info.HintPos.Y, r.Width(), r.Height());
  window_->ActivateHintData(r, Info.HintStr, Info.HintData);
  showing_ = true;
  // recent_ outlives Hide, so the next pointer move or control change waits ShortPause instead of
  // Pause.
  recent_ = true;
  // A HideTimeout of 0 starts no hide timer; the hint stays until the pointer leaves or Cancel
  // runs.
  if (Info.HideTimeout > 0) SetTimer(host_.HintTimerWindow(true), kHintHideTimer, static_cast<UINT>(Info.HideTimeout), nullptr);
}

void THintController::Activate(TPoint CursorPos) {
  // After a cancel (a modal window opened, say) the control under the mouse is asked again.
  if (!control_.Get()) control_ = TMouseTracker::Current().MouseControl();
  TControl* control = ControlWithHint(control_.Get());
  // Two switches are needed: the controller's show_hint_ and the ShowHint of the control that
  // carries the hint.
  if (!control || !show_hint_ || !control->ShowHint()) return;
  // The hint timer and program code get here outside any dispatch of the control: its
  // CM_HINTSHOW handler and OnShowHint may free it.
  TDispatchGuard guard(control);
  THintInfo info;
  if (AskForHint(control, CursorPos, info)) ShowWindowFor(info);
}

void THintController::Hide() {
  StopTimer();
  // Hides the window but keeps it for reuse. showing_ stops a second release when nothing is
  // shown.
  if (window_ && showing_) window_->ReleaseHandle();
  showing_ = false;
}

void THintController::Cancel() {
  Hide();
  control_ = nullptr;
  cursor_rect_ = TRect{};
}

// ---- What the mouse tracker tells -------------------------------------------------------------

void THintController::PointerMovedWithin() {
  // An empty rectangle means no hint rectangle is active, for instance after PointerLeavingControl
  // or Cancel.
  if (cursor_rect_.IsEmpty()) return;
  TPoint p;
  GetCursorPos(&p);
  if (cursor_rect_.Contains(p)) return;
  cursor_rect_ = TRect{};
  // Read before Hide, which clears showing_.
  const bool wasShowing = showing_ || recent_;
  Hide();
  // Leaving a row of the same control asks again. Example: with a hint up the wait is ShortPause
  // (50 ms by default), else Pause (500 ms).
  if (show_hint_ && !host_.MouseHeld()) StartTimer(wasShowing ? short_pause_ : pause_);
}

void THintController::PointerReached(TControl* Target) {
  // SetApplicationHint may run code that frees Target, so it is read through a weak pointer from
  // here on.
  TWeak<TControl> target(Target);  // OnHint may free it
  TControl* hintControl = ControlWithHint(Target);
  host_.SetApplicationHint(hintControl ? GetLongHint(hintControl->Hint()) : std::string());
  // Moving between two controls that share the hint control, such as two children of a panel with
  // a Hint, keeps the hint and timer as they are. Two controls without any hint fall through
  // instead, because hintControl must be non-null.
  if (hintControl == ControlWithHint(control_.Get()) && hintControl) {
    control_ = target.Get();
    return;
  }
  const bool wasShowing = showing_ || recent_;
  Hide();
  // recent_ is cleared only after wasShowing has captured it, so one fast move uses ShortPause and
  // the next move after that does not.
  recent_ = false;
  control_ = target.Get();
  if (hintControl && show_hint_ && hintControl->ShowHint() && !host_.MouseHeld()) {
    StartTimer(wasShowing ? short_pause_ : pause_);
  }
}

void THintController::PointerLeft() {
  Cancel();
  host_.SetApplicationHint(std::string());
}

void THintController::ControlDestroyed(TControl* Control) {
  // Only the tracked control matters; destroying any other control leaves the hint state as it is.
  if (control_.Get() == Control) Cancel();
}

// ---- Hint texts -------------------------------------------------------------------------------

std::string GetShortHint(const std::string& Hint) {
  // Splits at the first '|' only: "a|b|c" gives the short part "a" and the long part "b|c".
  const std::size_t bar = Hint.find('|');
  return bar == std::string::npos ? Hint : Hint.substr(0, bar);
}

std::string GetLongHint(const std::string& Hint) {
  const std::size_t bar = Hint.find('|');
  return bar == std::string::npos ? Hint : Hint.substr(bar + 1);
}
