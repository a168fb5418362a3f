#pragma once
// TMouseTracker: which control is under the mouse, which one holds it, and the cursor set for
// the whole screen. The windowed controls tell the tracker of the current application about
// every move and leave; the tracker sends CM_MOUSEENTER and CM_MOUSELEAVE, moves the capture and
// tells its listener (the application's hints) where the pointer went. GUI thread.

#include "platform/controls/Component.h"
#include "platform/controls/Forward.h"

class TMouseTracker {
 public:
  // Hears where the pointer went (the application's hint machinery).
  class TListener {
   public:
    // A control took the mouse.
    virtual void CaptureTaken() = 0;
    // The pointer moved within the control under it.
    virtual void PointerMovedWithin() = 0;
    // The pointer is about to reach another control (nullptr: none of the window's).
    virtual void PointerLeavingControl() = 0;
    // The pointer reached Target (not nullptr), which heard its enter if it could.
    virtual void PointerReached(TControl* Target) = 0;
    // The pointer left the program's windows.
    virtual void PointerLeft() = 0;
    virtual void ControlDestroyed(TControl* Control) = 0;

   protected:
    ~TListener() = default;
  };

  // The tracker becomes the current one (Current) until it is destroyed, when the one before
  // it is current again; the application owns one and is its Listener.
  explicit TMouseTracker(TListener* Listener);
  ~TMouseTracker();
  TMouseTracker(const TMouseTracker&) = delete;
  TMouseTracker& operator=(const TMouseTracker&) = delete;

  // The tracker of the current application; before any application exists, one of its own that
  // tells nobody.
  [[nodiscard]] static TMouseTracker& Current();

  // Told by the windowed control Window that saw the move: Target is the control under the
  // mouse (nullptr: none of Window's). While a control holds the mouse only that control hears
  // CM_MOUSELEAVE and CM_MOUSEENTER as the pointer crosses its edge; a control the pointer
  // reached meanwhile hears its enter when the capture ends.
  void NoteMouseControl(TControl* Target, TWinControl* Window);
  // The pointer left Window.
  void NoteMouseLeft(TWinControl* Window);
  [[nodiscard]] TControl* MouseControl() const { return mouse_control_.Get(); }
  // The control that holds the mouse while a button is down (its window has the capture).
  [[nodiscard]] TControl* CaptureControl() const { return capture_control_.Get(); }
  void SetCaptureControl(TControl* Control);
  // Forgets a control that is being destroyed (the listener forgets it too).
  void ControlDestroyed(TControl* Control);
  // The cursor set for the whole screen (crDefault, 0: each control's own).
  [[nodiscard]] int ScreenCursor() const { return screen_cursor_; }
  void SetScreenCursor(int Value) { screen_cursor_ = Value; }

 private:
  // Sends the leave to the control the pointer left and the enter to Target, as far as the
  // capture lets them hear it.
  void CrossEdges(TControl* Old, bool OldEntered, const TWeak<TControl>& Target);

  struct TStandIn {};
  // The tracker Current answers before an application exists: never current, tells nobody.
  explicit TMouseTracker(TStandIn) : listener_(nullptr), previous_(nullptr) {}

  TListener* listener_;
  TMouseTracker* previous_;
  TWeak<TControl> mouse_control_;
  // Whether mouse_control_ heard its CM_MOUSEENTER (it does not while another control holds
  // the mouse; it hears it when the capture ends).
  bool mouse_control_entered_ = false;
  TWeak<TControl> capture_control_;
  int screen_cursor_ = 0;
};
