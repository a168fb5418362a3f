#pragma once
// TvlVelmoraWindowStates: a skinned form's window state, and how the form takes it. The form
// does not use the platform's states: minimized it shrinks to its caption bar at the first free
// place at the bottom of the work area (an MDI child: of the MDI client area), maximized it
// fills the work area (or the whole monitor with MaximizeOnFullScreen; an MDI child the client
// area), restored it goes back to the bounds it had before. Rolled up, it shrinks to its caption
// and keeps the height to unroll to. It also remembers whether the form still waits for the
// placement of its first show. Owned by its TvlVelmora, which hands its WindowState and
// RollUpState on to it and which it asks the rest through THost; GUI thread only.

#include "lib/forms/VelmoraTypes.h"
#include "platform/controls/Forms.h"
#include "platform/core/Types.h"

class TComponent;
class TvlVelmoraBorderLayer;
class TvlVelmoraMDIFamily;

class TvlVelmoraWindowStates {
 public:
  // What taking a state asks of the form's skinner.
  class THost {
   public:
    [[nodiscard]] virtual TCustomForm* Form() const = 0;
    [[nodiscard]] virtual TComponent* HostComponent() = 0;
    [[nodiscard]] virtual bool IsMDIChild() const = 0;
    [[nodiscard]] virtual int GetMinWidth() = 0;
    [[nodiscard]] virtual int GetMinHeight() = 0;
    [[nodiscard]] virtual TvlBorderIcons BorderIcons() const = 0;
    [[nodiscard]] virtual TPoint GetPositionInMonitor(int AX, int AY, int AW, int AH) const = 0;
    [[nodiscard]] virtual TvlVelmoraMDIFamily& MDIFamily() = 0;
    // This helper of the skinner (another form's states are asked through its skinner).
    [[nodiscard]] virtual TvlVelmoraWindowStates& WindowStates() = 0;
    // The settings: MinimizeDefault, MaximizeOnFullScreen, ClientHeight (0: none).
    [[nodiscard]] virtual bool MinimizesByPlatform() const = 0;
    [[nodiscard]] virtual bool MaximizesOnFullScreen() const = 0;
    [[nodiscard]] virtual int UnrolledClientHeight() const = 0;
    // Re-sends the size and frame messages; repaints the form.
    virtual void RefreshFrameSize() = 0;
    virtual void RepaintForm() = 0;
    // The caption objects stop following the mouse (none is hovered any more), or start again.
    virtual void StopObjectTracking() = 0;
    virtual void StartObjectTracking() = 0;
    // The status bar's size grip shows (not while maximized).
    virtual void ShowSizeGrip(bool Show) = 0;
    // OnMinimize, OnMaximize, OnRestore and OnChangeRollUpState fire.
    virtual void NotifyMinimize() = 0;
    virtual void NotifyMaximize() = 0;
    virtual void NotifyRestore() = 0;
    virtual void NotifyRollUpChange() = 0;

   protected:
    ~THost() = default;
  };

  // Host and Border outlive this.
  TvlVelmoraWindowStates(THost& Host, TvlVelmoraBorderLayer& Border) : V(Host), FBorder(Border) {}
  TvlVelmoraWindowStates(const TvlVelmoraWindowStates&) = delete;
  TvlVelmoraWindowStates& operator=(const TvlVelmoraWindowStates&) = delete;

  // The skinned state; rolled up.
  [[nodiscard]] TWindowState State() const { return FWindowState; }
  [[nodiscard]] bool RolledUp() const { return FRollUpState; }
  // The form takes the state (a skinnable form): the same state does nothing; the application's
  // main form and a form with MinimizeDefault keep their state as they minimize.
  void SetState(TWindowState Value);
  // The state is taken as it stands, without moving the form (the form was destroyed, switched
  // frames, or is looked at in a test).
  void Record(TWindowState Value) { FWindowState = Value; }
  void RecordRollUp(bool Value) { FRollUpState = Value; }

  // The application's main form minimizes the application, a form with MinimizeDefault takes
  // the platform's state; any other shrinks to its caption bar at MinimizedPlace. These three and
  // SetRollUp hold the skinner and its form (a TDispatchGuard) while they run: they are called
  // from outside any dispatch of the skinner, and the handlers they fire may free the form.
  void Minimize();
  void Maximize();
  void Restore();
  // The free place of the caption bar at the bottom of the work area (or MDI client area).
  [[nodiscard]] TPoint MinimizedPlace() const;

  // Rolls the form up to its caption (only with biRollUp, not while minimized) or down to the
  // height it had (or ClientHeight); a form rolled up before it was maximized cannot be unrolled
  // while maximized.
  void SetRollUp(bool Value);
  [[nodiscard]] bool MaxRollUp() const { return MaxRollUpState; }
  [[nodiscard]] int UnrolledHeight() const { return OldHeight; }
  void SetUnrolledHeight(int Value) { OldHeight = Value; }

  // The form was not placed by a first show yet; FirstShowDone marks it placed.
  [[nodiscard]] bool FirstShowPending() const { return FStartShow; }
  void FirstShowDone() { FStartShow = false; }

 private:
  void MaximizeMDIChild();
  // The roll-up around a maximize: maximizing remembers whether the form was rolled up; leaving
  // the maximized state for the normal one (from Old) unrolls a form rolled up while maximized.
  void RollUpBeforeMaximize() { FRollUpBeforeMaximize = FRollUpState; }
  void RollUpBeforeRestore(TWindowState Old);

  THost& V;
  TvlVelmoraBorderLayer& FBorder;
  TWindowState FWindowState = TWindowState::wsNormal;
  bool FRollUpState = false;
  // The bounds before leaving the normal state; empty while in it.
  TRect OldBoundsRect{};
  bool FStartShow = true;
  // The height to unroll to; rolled up while maximized; rolled up when it was maximized.
  int OldHeight = 0;
  bool MaxRollUpState = false;
  bool FRollUpBeforeMaximize = false;
};
