#pragma once
// TMouseTracker: which control is under the mouse and which one holds it. The windowed controls
// tell the application about every move and leave; the tracker sends CM_MOUSEENTER and
// CM_MOUSELEAVE, moves the capture and tells the hint controller where the pointer went. The
// application owns one and forwards to it (GUI thread).

#include "platform/controls/Component.h"

class TControl;
class TWinControl;
class THintController;

class TMouseTracker {
 public:
  explicit TMouseTracker(THintController& Hints) : hints_(Hints) {}
  TMouseTracker(const TMouseTracker&) = delete;
  TMouseTracker& operator=(const TMouseTracker&) = delete;

  // See TApplication::NoteMouseControl.
  void NoteMouseControl(TControl* Target, TWinControl* Window);
  void NoteMouseLeft(TWinControl* Window);
  [[nodiscard]] TControl* MouseControl() const { return mouse_control_.Get(); }
  [[nodiscard]] TControl* CaptureControl() const { return capture_control_.Get(); }
  void SetCaptureControl(TControl* Control);
  // Forgets a control that is being destroyed (the hints forget it too).
  void ControlDestroyed(TControl* Control);

 private:
  // Sends the leave to the control the pointer left and the enter to Target, as far as the
  // capture lets them hear it.
  void CrossEdges(TControl* Old, bool OldEntered, const TWeak<TControl>& Target);

  THintController& hints_;
  TWeak<TControl> mouse_control_;
  // Whether mouse_control_ heard its CM_MOUSEENTER (it does not while another control holds
  // the mouse; it hears it when the capture ends).
  bool mouse_control_entered_ = false;
  TWeak<TControl> capture_control_;
};
