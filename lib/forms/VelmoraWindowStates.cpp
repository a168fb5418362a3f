// The skinned window states of a form (see VelmoraWindowStates.h).

#include "lib/forms/VelmoraWindowStates.h"

#include "lib/drawing/vlLayerManager.h"
#include "lib/forms/VelmoraBorderLayer.h"
#include "lib/forms/VelmoraMDIFamily.h"
#include "lib/forms/vlFindFormHost.h"
#include "platform/controls/Application.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/windowing/Screen.h"
#include "platform/controls/Timers.h"

namespace {

bool IsNull(const TRect& R) { return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0; }

// F is skinned and minimized at (X, Y).
bool MinimizedAt(TCustomForm* F, int X, int Y) {
  auto* v = vlFindFormHost<TvlVelmoraWindowStates::THost>(F);
  return v && v->WindowStates().State() == TWindowState::wsMinimized && F->Left() == X && F->Top() == Y;
}

// An MDI child's place of size W x H at the bottom of the MDI client area: the first free one
// from the left, a row higher when a row is full.
TPoint FindMinimizedMDIPlace(const TCustomForm* Self, const TRect& area, int W, int H) {
  TCustomForm* main = dynamic_cast<TCustomForm*>(Application()->MainForm());
  const int aw = area.Width(), ah = area.Height();
  const auto taken = [&](int x, int y) {
    for (int i = 0; main != nullptr && i < main->MDIChildCount(); ++i) {
      TCustomForm* f = main->MDIChildren(i);
      if (f != Self && f->Visible() && MinimizedAt(f, x, y)) return true;
    }
    return false;
  };
  int x = 0, y = ah - H;
  while (taken(x, y)) {
    const int oldX = x;
    x += W;
    if (oldX + 2 * W > aw) {
      x = 0;
      y -= H;
    }
    if (y < 0) return TPoint{x, ah - H};
  }
  return TPoint{x, y};
}

}  // namespace

void TvlVelmoraWindowStates::SetState(TWindowState Value) {
  if (Value == FWindowState) return;
  const TWindowState old = FWindowState;
  TCustomForm* form = V.Form();
  const bool keepState =
      Value == TWindowState::wsMinimized && (Application()->MainForm() == form || V.MinimizesByPlatform());
  if (!keepState) FWindowState = Value;
  switch (Value) {
    case TWindowState::wsNormal:
      RollUpBeforeRestore(old);
      Restore();
      break;
    case TWindowState::wsMinimized: Minimize(); break;
    case TWindowState::wsMaximized:
      RollUpBeforeMaximize();
      Maximize();
      break;
  }
}

void TvlVelmoraWindowStates::Minimize() {
  // Called by the program, a caption button, a menu item or the MDI parent, inside no dispatch
  // of the skinner: its handlers may free the form, so the skinner and its form are held until
  // the state is taken.
  TDispatchGuard guard(V.HostComponent());
  TCustomForm* form = V.Form();
  if (Application()->MainForm() == form) {
    Application()->Minimize();
  } else if (V.MinimizesByPlatform()) {
    form->SetWindowState(TWindowState::wsMinimized);
  } else {
    if (IsNull(OldBoundsRect)) OldBoundsRect = form->BoundsRect();
    const TPoint at = MinimizedPlace();
    form->SetBounds(at.X, at.Y, V.GetMinWidth(), V.GetMinHeight());
    if (V.IsMDIChild()) V.MDIFamily().TellMainForm(WM_vlMDIChildRestored);
  }
  V.NotifyMinimize();
}

TPoint TvlVelmoraWindowStates::MinimizedPlace() const {
  TCustomForm* form = V.Form();
  const int w = V.GetMinWidth(), h = V.GetMinHeight();
  if (V.IsMDIChild()) return FindMinimizedMDIPlace(form, V.MDIFamily().MDIClientArea(), w, h);
  TRect area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetMonitorWorkArea(form->HandleAllocated() ? form->Handle() : nullptr, true, area);
  const auto taken = [&](int x, int y) {
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* f = Screen()->Forms(i);
      if (f != form && f != Application()->MainForm() && f->Visible() && MinimizedAt(f, x, y)) return true;
    }
    return false;
  };
  int x = area.Left, y = area.Bottom - h;
  while (taken(x, y)) {
    const int oldX = x;
    x += w;
    if (oldX + 2 * w > area.Right) {
      x = area.Left;
      y -= h;
    }
    if (y < area.Top) return TPoint{x, area.Bottom - h};
  }
  return TPoint{x, y};
}

void TvlVelmoraWindowStates::Maximize() {
  TDispatchGuard guard(V.HostComponent());  // as in Minimize
  TCustomForm* form = V.Form();
  if (IsNull(OldBoundsRect)) OldBoundsRect = form->BoundsRect();
  if (V.IsMDIChild()) {
    MaximizeMDIChild();
    return;
  }
  TRect monitor{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  TRect r = monitor;
  GetMonitorWorkArea(form->HandleAllocated() ? form->Handle() : nullptr, !V.MaximizesOnFullScreen(), r);
  if (!V.MaximizesOnFullScreen()) {
    TRect whole = monitor;
    GetMonitorWorkArea(form->HandleAllocated() ? form->Handle() : nullptr, false, whole);
    // A work area that is the whole screen (no task bar) keeps a pixel free on every side.
    if (r == whole && whole == monitor) r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  form->SetBoundsRect(r);
  V.ShowSizeGrip(false);
  V.NotifyMaximize();
}

void TvlVelmoraWindowStates::MaximizeMDIChild() {
  TCustomForm* form = V.Form();
  V.StopObjectTracking();
  const TRect area = V.MDIFamily().MDIClientArea();
  if (form->Width() == area.Width() && form->Height() == area.Height() && form->Left() == 0 && form->Top() == 0)
    V.RefreshFrameSize();
  else
    form->SetBounds(0, 0, area.Width(), area.Height());
  V.MDIFamily().TellMainForm(WM_vlMDIChildMaximized);
  V.ShowSizeGrip(false);
  V.NotifyMaximize();
}

void TvlVelmoraWindowStates::Restore() {
  TDispatchGuard guard(V.HostComponent());  // as in Minimize
  TCustomForm* form = V.Form();
  MaxRollUpState = false;
  const int w = form->Width(), h = form->Height();
  TRect to = IsNull(OldBoundsRect) ? form->BoundsRect() : OldBoundsRect;
  if (FStartShow) {
    // Not placed by a first show yet (it was shown minimized or maximized): placed now.
    FStartShow = false;
    const TPoint at = V.GetPositionInMonitor(to.Left, to.Top, to.Width(), to.Height());
    to = TRect{at.X, at.Y, at.X + to.Width(), at.Y + to.Height()};
  } else {
    FBorder.FollowRestore(to);
  }
  form->SetBoundsRect(to);
  V.StartObjectTracking();
  if (w == to.Width() && h == to.Height()) V.RefreshFrameSize();
  V.RepaintForm();
  if (V.IsMDIChild() && FWindowState != TWindowState::wsMaximized) {
    V.MDIFamily().TellMainForm(WM_vlMDIChildRestored);
  }
  OldBoundsRect = TRect{0, 0, 0, 0};
  V.ShowSizeGrip(true);
  V.NotifyRestore();
}


// ---- Roll-up --------------------------------------------------------------------------------------

void TvlVelmoraWindowStates::SetRollUp(bool Value) {
  TDispatchGuard guard(V.HostComponent());  // as in Minimize
  if (!V.BorderIcons().Contains(TvlBorderIcon::biRollUp) || FWindowState == TWindowState::wsMinimized) return;
  if (FRollUpState && FWindowState == TWindowState::wsMaximized && !MaxRollUpState) return;
  if (FWindowState == TWindowState::wsMaximized) MaxRollUpState = Value;
  FRollUpState = Value;
  TCustomForm* form = V.Form();
  if (Value) {
    OldHeight = form->Height();
    form->SetHeight(V.GetMinHeight());
  } else if (V.UnrolledClientHeight() != 0) {
    form->SetClientHeight(V.UnrolledClientHeight());
  } else {
    form->SetHeight(OldHeight);
  }
  V.NotifyRollUpChange();
}

void TvlVelmoraWindowStates::RollUpBeforeRestore(TWindowState Old) {
  if (Old == TWindowState::wsMaximized && FRollUpState && !FRollUpBeforeMaximize) {
    // Unrolled as the form leaves the maximized state it was rolled up in.
    FRollUpState = false;
    MaxRollUpState = false;
  }
  FRollUpBeforeMaximize = false;
}
