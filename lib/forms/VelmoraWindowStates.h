#pragma once
// TvlVelmoraWindowStates: how a skinned form takes its window states. The form does not use the
// platform's states: minimized it shrinks to its caption bar at the first free place at the
// bottom of the work area (an MDI child: of the MDI client area), maximized it fills the work
// area (or the whole monitor with MaximizeOnFullScreen; an MDI child the client area), restored
// it goes back to the bounds it had before. Rolled up, it shrinks to its caption and keeps the
// height to unroll to. It also remembers whether the form still waits for the placement of its
// first show. Owned by its TvlVelmora, which keeps the state itself (WindowState, RollUpState)
// and calls in here; GUI thread only.

#include "platform/controls/Forms.h"
#include "platform/core/Types.h"

class TvlVelmora;

class TvlVelmoraWindowStates {
 public:
  explicit TvlVelmoraWindowStates(TvlVelmora& Owner) : V(Owner) {}
  TvlVelmoraWindowStates(const TvlVelmoraWindowStates&) = delete;
  TvlVelmoraWindowStates& operator=(const TvlVelmoraWindowStates&) = delete;

  // The application's main form minimizes the application, a form with MinimizeDefault takes
  // the platform's state; any other shrinks to its caption bar at MinimizedPlace.
  void Minimize();
  void Maximize();
  void Restore();
  // The free place of the caption bar at the bottom of the work area (or MDI client area).
  [[nodiscard]] TPoint MinimizedPlace() const;

  // Rolls the form up to its caption (only with biRollUp, not while minimized) or down to the
  // height it had (or ClientHeight); a form rolled up before it was maximized cannot be unrolled
  // while maximized.
  void SetRollUp(bool Value);
  // The roll-up around a maximize: maximizing remembers whether the form was rolled up; leaving
  // the maximized state for the normal one (from Old) unrolls a form rolled up while maximized.
  void RollUpBeforeMaximize();
  void RollUpBeforeRestore(TWindowState Old);
  [[nodiscard]] bool MaxRollUp() const { return MaxRollUpState; }
  [[nodiscard]] int UnrolledHeight() const { return OldHeight; }
  void SetUnrolledHeight(int Value) { OldHeight = Value; }

  // The form was not placed by a first show yet; FirstShowDone marks it placed.
  [[nodiscard]] bool FirstShowPending() const { return FStartShow; }
  void FirstShowDone() { FStartShow = false; }

 private:
  void MaximizeMDIChild();

  TvlVelmora& V;
  // The bounds before leaving the normal state; empty while in it.
  TRect OldBoundsRect{};
  bool FStartShow = true;
  // The height to unroll to; rolled up while maximized; rolled up when it was maximized.
  int OldHeight = 0;
  bool MaxRollUpState = false;
  bool FRollUpBeforeMaximize = false;
};
