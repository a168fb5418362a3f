// How a skinned form behaves besides its frame: the first-show placement, the fade-in when it is
// shown, snapping to the work area's edges while dragged, the frame following a sizing
// rectangle, the overlay over an inactive form's client area, the drop shadow and the two form
// style operations.

#include "lib/forms/Velmora.h"
#include "lib/controls/vlClientInActivePanel.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/controls/vlSkinCtrls.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/Forms.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Screen.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

TRect MonitorArea(TCustomForm* Form, bool WorkArea) {
  TRect area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetMonitorWorkArea(Form->HandleAllocated() ? Form->Handle() : nullptr, WorkArea, area);
  return area;
}

// The main form's MDI client area in screen coordinates (an MDI child snaps to its edges).
TRect MDIClientAreaOnScreen() {
  // The moving rectangles are in screen coordinates; the client area is the main form's.
  TRect area = TvlVelmoraMDIFamily::MDIClientArea();
  auto* main = dynamic_cast<TCustomForm*>(Application()->MainForm());
  if (main == nullptr || !main->HandleAllocated()) return area;
  const TPoint origin = main->ClientToScreen(TPoint{0, 0});
  return TRect{area.Left + origin.X, area.Top + origin.Y, area.Right + origin.X, area.Bottom + origin.Y};
}

}  // namespace

// ---- First show ---------------------------------------------------------------------------------

TPoint TvlVelmora::GetPositionInMonitor(int AX, int AY, int AW, int AH) const {
  if (PositionInMonitor == TvlPositionInMonitor::vlpDefault) return TPoint{AX, AY};
  const TRect area = MonitorArea(FForm, PositionInMonitor == TvlPositionInMonitor::vlpDesktopCenter);
  return TPoint{area.Left + area.Width() / 2 - AW / 2, area.Top + area.Height() / 2 - AH / 2};
}

void TvlVelmora::ApplyPositionInMonitor() {
  if (PositionInMonitor == TvlPositionInMonitor::vlpDefault) return;
  const TPoint p = GetPositionInMonitor(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
  FForm->SetBounds(p.X, p.Y, FForm->Width(), FForm->Height());
}

// ---- Showing, hiding and the fade-in ------------------------------------------------------------------

void TvlVelmora::WMShowWindowBefore(const TMessage& M) {
  const bool shown = M.WParam != 0;
  if (!FSkinnableForm) {
    if (shown && FStates->FirstShowPending()) {
      FStates->FirstShowDone();
      ApplyPositionInMonitor();
    }
    return;
  }
  if (!shown) {
    if (FLayerManager->IsVisible) FLayerManager->Hide();
    FMenus->HideLayer();
    return;
  }
  if (FStates->FirstShowPending()) {
    if (PositionInMonitor == TvlPositionInMonitor::vlpDefault) {
      FStates->FirstShowDone();
    } else if (WindowState() == TWindowState::wsNormal) {
      FStates->FirstShowDone();
      ApplyPositionInMonitor();
    }
  }
  if (FSD && FSD->AnimationForAllWindows && FAlphaBlendValue == 0) FAlphaBlendValue = 255;
  if (FFadeIn->Wanted() && FForm->HandleAllocated()) FFadeIn->Start();
  if (!IsMDIParent()) RefreshFrameSize();
  // The skinned menu bar stands in for the platform's menu.
  if (FForm->Menu()) FForm->SetMenu(nullptr);
}

void TvlVelmora::WMShowWindowAfter(const TMessage& M) {
  if (M.WParam == 0) {
    FBorder->Hide();
    return;
  }
  if (FFadeIn->Wanted() || !UseLayeredBorder()) return;
  if (FForm->Visible() || FForm->Tag == TvlVelmoraTray::kMark) FBorder->ShowActive();
}

// ---- Moving and sizing ----------------------------------------------------------------------------------

void TvlVelmora::WMMoving(TMessage& M) {
  if (!FSkinnableForm) return;
  auto* r = reinterpret_cast<TRect*>(M.LParam);
  if (!r) return;
  if (WindowState() == TWindowState::wsMaximized && !IsMDIChild()) {
    // A maximized form cannot be dragged.
    *r = FForm->BoundsRect();
    return;
  }
  if (!Magnetic) return;
  int left = r->Left, top = r->Top;
  MagneticMove(left, top, FForm->Height(), FForm->Width());
  *r = TRect{left, top, left + FForm->Width(), top + FForm->Height()};
}

void TvlVelmora::MagneticMove(int& Left, int& Top, int Height, int Width) {
  const TRect area = IsMDIChild() ? MDIClientAreaOnScreen() : MonitorArea(FForm, true);
  // The layered border counts as part of the form.
  const TvlVelmoraSnap::TBorder border = FBorder->SnapBorder();
  TPoint cursor{};
  GetCursorPos(&cursor);
  FSnap->Move(Left, Top, Height, Width, area, MagneticSize, cursor, border);
}

void TvlVelmora::WMSizing(TMessage& M, const TWndMethod& Next) {
  if (!FTracker.LiveDrag()) {
    Next(M);
    return;
  }
  TWeak<TvlVelmora> alive(this);
  FTracker.BeginSizing();
  FBorder->EndResizing();
  FSnap->Release();
  Next(M);
  if (!alive) return;
  const auto* r = reinterpret_cast<const TRect*>(M.LParam);
  if (!r) return;
  FTracker.TakeSize(r->Width(), r->Height());
  if (!FSD || (FSD->Empty && FSkinnableForm)) {
    UpdateFormRegion();
    return;
  }
  if (!FSkinnableForm || FForm->Width() < GetMinWidth() || FForm->Height() < GetMinHeight()) return;
  if (FForm->Width() == FTracker.Width() && FForm->Height() == FTracker.Height()) return;
  FBorder->FollowSizing();
  FTracker.Settle();
  // The frame and region follow the sizing rectangle before the window is resized.
  UpdateSkinLayout();
}

// ---- The inactive overlay ---------------------------------------------------------------------------------

void TvlVelmora::ShowClientInActiveEffect() {
  HideClientInActiveEffect();
  FInActivePanel = new TvlClientInActivePanel(this);
  FClientInActiveDraw = true;
  FInActivePanel->ShowPanel(FForm, ClientInActiveEffectType);
  FClientInActiveDraw = false;
}

void TvlVelmora::HideClientInActiveEffect() {
  if (!FInActivePanel) return;
  FInActivePanel->HidePanel();
  delete FInActivePanel;
  FInActivePanel = nullptr;
}

// ---- Shadow and styles ----------------------------------------------------------------------------------------

void TvlVelmora::EnableShadow(bool AShowShadow, bool AHideFormBefore) {
  if (!FIsLayerEnabled || AShowShadow == FHaveShadow) return;
  FHaveShadow = AShowShadow;
  const bool wasVisible = FForm->Visible();
  if (AHideFormBefore && wasVisible) FForm->Hide();
  HWND h = FForm->Handle();
  const DWORD style = GetClassLong(h, GCL_STYLE);
  SetClassLong(h, GCL_STYLE, static_cast<LONG>(AShowShadow ? (style | CS_DROPSHADOW) : (style & ~CS_DROPSHADOW)));
  if (AHideFormBefore && wasVisible) FForm->Show();
}

void TvlVelmora::SetFormStyle(TFormStyle Value) {
  if (Value != TFormStyle::fsNormal && Value != TFormStyle::fsStayOnTop) return;
  FForm->SetFormStyle(Value);
  vlChangeChildrenSkinData(nullptr, FForm);
}

void TvlVelmora::SetFormBorderStyle(TFormBorderStyle Value) {
  FForm->SetBorderStyle(Value);
  vlChangeChildrenSkinData(nullptr, FForm);
}
