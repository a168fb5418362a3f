/*
 * Drives the caret's blink with a single window timer: gaining the focus restarts it in the on
 * phase, losing the focus kills the timer and hides it, and each firing of that timer flips the
 * phase.
 */
#include "platform/controls/EditCaret.h"

#include "platform/windowing/MessageQueue.h"

namespace {
constexpr UINT_PTR kCaretTimer = 0xCA7;
constexpr UINT kCaretBlinkMs = 530;
}  // namespace

void TEditCaret::SetFocused(bool Value, HWND Window) {
  focused_ = Value;
  if (Value) Restart(Window);
  else Stop(Window);
}

void TEditCaret::Restart(HWND Window) {
  if (!focused_ || !Window) return;
  on_ = true;
  SetTimer(Window, kCaretTimer, kCaretBlinkMs, nullptr);
}

void TEditCaret::Stop(HWND Window) {
  on_ = false;
  if (Window) KillTimer(Window, kCaretTimer);
}

bool TEditCaret::Blink(WPARAM Id) {
  if (Id != kCaretTimer) return false;
  on_ = !on_;
  return true;
}
