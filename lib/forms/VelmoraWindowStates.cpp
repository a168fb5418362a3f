// The skinned window states of a form (see VelmoraWindowStates.h).

#include "lib/forms/VelmoraWindowStates.h"

#include "lib/forms/Velmora.h"
#include "lib/forms/VelmoraLayer.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/controls/vlSkinCtrlsBars.h"
#include "platform/controls/Application.h"
#include "platform/windowing/Screen.h"
#include "platform/controls/Timers.h"

namespace {

bool IsNull(const TRect& R) { return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0; }

// An MDI child's place of size W x H at the bottom of the MDI client area: the first free one
// from the left, a row higher when a row is full.
TPoint FindMinimizedMDIPlace(const TCustomForm* Self, int W, int H) {
  TCustomForm* main = dynamic_cast<TCustomForm*>(Application()->MainForm());
  const TRect area = TvlVelmora::GetMDIClientArea();
  const int aw = area.Width(), ah = area.Height();
  const auto taken = [&](int x, int y) {
    for (int i = 0; main != nullptr && i < main->MDIChildCount(); ++i) {
      TCustomForm* f = main->MDIChildren(i);
      if (f == Self || !f->Visible()) continue;
      TvlVelmora* v = vlFindSkinForm(f);
      if (v && v->WindowState() == TWindowState::wsMinimized && f->Left() == x && f->Top() == y) return true;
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

void TvlVelmoraWindowStates::Minimize() {
  TCustomForm* form = V.Form();
  TWeak<TvlVelmora> alive(&V);
  if (Application()->MainForm() == form) {
    Application()->Minimize();
  } else if (V.MinimizeDefault) {
    form->SetWindowState(TWindowState::wsMinimized);
  } else {
    if (IsNull(OldBoundsRect)) OldBoundsRect = form->BoundsRect();
    const TPoint at = MinimizedPlace();
    form->SetBounds(at.X, at.Y, V.GetMinWidth(), V.GetMinHeight());
    if (alive && V.IsMDIChild()) V.MDIFamily().TellMainForm(WM_vlMDIChildRestored);
  }
  if (alive && V.OnMinimize) V.OnMinimize(&V);
}

TPoint TvlVelmoraWindowStates::MinimizedPlace() const {
  TCustomForm* form = V.Form();
  const int w = V.GetMinWidth(), h = V.GetMinHeight();
  if (V.IsMDIChild()) return FindMinimizedMDIPlace(form, w, h);
  TRect area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetMonitorWorkArea(form->HandleAllocated() ? form->Handle() : nullptr, true, area);
  const auto taken = [&](int x, int y) {
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* f = Screen()->Forms(i);
      if (f == form || f == Application()->MainForm() || !f->Visible()) continue;
      TvlVelmora* v = vlFindSkinForm(f);
      if (v && v->WindowState() == TWindowState::wsMinimized && f->Left() == x && f->Top() == y) return true;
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
  TCustomForm* form = V.Form();
  if (IsNull(OldBoundsRect)) OldBoundsRect = form->BoundsRect();
  if (V.IsMDIChild()) {
    MaximizeMDIChild();
    return;
  }
  TRect monitor{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  TRect r = monitor;
  GetMonitorWorkArea(form->HandleAllocated() ? form->Handle() : nullptr, !V.MaximizeOnFullScreen, r);
  if (!V.MaximizeOnFullScreen) {
    TRect whole = monitor;
    GetMonitorWorkArea(form->HandleAllocated() ? form->Handle() : nullptr, false, whole);
    // A work area that is the whole screen (no task bar) keeps a pixel free on every side.
    if (r == whole && whole == monitor) r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  TWeak<TvlVelmora> alive(&V);
  form->SetBoundsRect(r);
  if (!alive) return;
  if (V.StatusBar() && V.StatusBar()->SizeGrip()) V.StatusBar()->SetShowGrip(false);
  if (V.OnMaximize) V.OnMaximize(&V);
}

void TvlVelmoraWindowStates::MaximizeMDIChild() {
  TCustomForm* form = V.Form();
  V.MouseTimer->SetEnabled(false);
  TWeak<TvlVelmora> alive(&V);
  V.TestActiveObject(-1, -1, false);
  if (!alive) return;
  const TRect area = TvlVelmora::GetMDIClientArea();
  if (form->Width() == area.Width() && form->Height() == area.Height() && form->Left() == 0 && form->Top() == 0)
    V.RefreshFrameSize();
  else
    form->SetBounds(0, 0, area.Width(), area.Height());
  if (!alive) return;
  V.MDIFamily().TellMainForm(WM_vlMDIChildMaximized);
  if (!alive) return;
  if (V.StatusBar() && V.StatusBar()->SizeGrip()) V.StatusBar()->SetShowGrip(false);
  if (V.OnMaximize) V.OnMaximize(&V);
}

void TvlVelmoraWindowStates::Restore() {
  TCustomForm* form = V.Form();
  MaxRollUpState = false;
  const int w = form->Width(), h = form->Height();
  TRect to = IsNull(OldBoundsRect) ? form->BoundsRect() : OldBoundsRect;
  TWeak<TvlVelmora> alive(&V);
  if (FStartShow) {
    // Not placed by a first show yet (it was shown minimized or maximized): placed now.
    FStartShow = false;
    const TPoint at = V.GetPositionInMonitor(to.Left, to.Top, to.Width(), to.Height());
    to = TRect{at.X, at.Y, at.X + to.Width(), at.Y + to.Height()};
  } else if (V.UseLayeredBorder() && V.FBorderLayer->Visible()) {
    V.FBorderLayer->SetBoundsWithForm3(to.Left, to.Top, to.Width(), to.Height());
  }
  form->SetBoundsRect(to);
  if (!alive) return;
  V.MouseTimer->SetEnabled(true);
  if (w == to.Width() && h == to.Height()) V.RefreshFrameSize();
  V.RepaintForm();
  if (V.IsMDIChild() && V.FWindowState != TWindowState::wsMaximized) {
    V.MDIFamily().TellMainForm(WM_vlMDIChildRestored);
    if (!alive) return;
  }
  OldBoundsRect = TRect{0, 0, 0, 0};
  if (V.StatusBar() && V.StatusBar()->SizeGrip()) V.StatusBar()->SetShowGrip(true);
  if (V.OnRestore) V.OnRestore(&V);
}


// ---- Roll-up --------------------------------------------------------------------------------------

void TvlVelmoraWindowStates::SetRollUp(bool Value) {
  if (!V.BorderIcons().Contains(TvlBorderIcon::biRollUp) || V.FWindowState == TWindowState::wsMinimized) return;
  if (V.FRollUpState && V.FWindowState == TWindowState::wsMaximized && !MaxRollUpState) return;
  if (V.FWindowState == TWindowState::wsMaximized) MaxRollUpState = Value;
  V.FRollUpState = Value;
  TCustomForm* form = V.Form();
  TWeak<TvlVelmora> alive(&V);
  if (Value) {
    OldHeight = form->Height();
    form->SetHeight(V.GetMinHeight());
  } else if (V.ClientHeight != 0) {
    form->SetClientHeight(V.ClientHeight);
  } else {
    form->SetHeight(OldHeight);
  }
  if (alive && V.OnChangeRollUpState) V.OnChangeRollUpState(&V);
}

void TvlVelmoraWindowStates::RollUpBeforeMaximize() { FRollUpBeforeMaximize = V.FRollUpState; }

void TvlVelmoraWindowStates::RollUpBeforeRestore(TWindowState Old) {
  if (Old == TWindowState::wsMaximized && V.FRollUpState && !FRollUpBeforeMaximize) {
    // Unrolled as the form leaves the maximized state it was rolled up in.
    V.FRollUpState = false;
    MaxRollUpState = false;
  }
  FRollUpBeforeMaximize = false;
}
