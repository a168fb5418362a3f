/*
 * Wraps a system timer in a component. The constructor creates a hidden message window whose
 * handler turns each WM_TIMER into a call of Timer, which raises OnTimer; any exception from the
 * handler goes to the application's handler. Each real change of Enabled or Interval rebuilds the
 * timer through UpdateTimer.
 */
#include "platform/controls/Timers.h"

#include "platform/controls/Application.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Window.h"

namespace {
constexpr UINT_PTR kTimerId = 1;
}  // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  window_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg != WM_TIMER) {
      m.Result = DefWindowProc(window_, m.Msg, m.WParam, m.LParam);
      return;
    }
    TDispatchGuard guard(this);  // OnTimer may free the timer or its owner
    try {
      Timer();
    } catch (...) {
      Application()->HandleException(this);
    }
  });
  UpdateTimer();
}

TTimer::~TTimer() {
  enabled_ = false;
  DeallocateHWnd(window_);  // kills its timer with it
}

void TTimer::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  enabled_ = Value;
  UpdateTimer();
}

void TTimer::SetInterval(UINT Value) {
  if (Value == interval_) return;
  interval_ = Value;
  UpdateTimer();
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

void TTimer::UpdateTimer() {
  // Killing first means a new interval restarts the count, and an interval of zero leaves no timer
  // running.
  KillTimer(window_, kTimerId);
  if (enabled_ && interval_ != 0) SetTimer(window_, kTimerId, interval_, nullptr);
}
