#pragma once
// TEditCaret: the blinking caret of an edit. It is on while the edit has the focus and blinks
// on a timer of the edit's window; every edit or move restarts it in the on phase. GUI thread.

#include "platform/core/Types.h"

class TEditCaret {
 public:
  [[nodiscard]] bool Focused() const { return focused_; }
  // Drawn now: focused and in the on phase of the blink.
  [[nodiscard]] bool Shown() const { return focused_ && on_; }
  // The focus came (the caret restarts) or went (it stops).
  void SetFocused(bool Value, HWND Window);
  // Shows the caret and starts the blink afresh (nothing without the focus or a window).
  void Restart(HWND Window);
  void Stop(HWND Window);
  // The window's timer Id fired: true when it was the blink, which flips the phase.
  bool Blink(WPARAM Id);

 private:
  bool focused_ = false;
  bool on_ = false;
};
