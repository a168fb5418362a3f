// The skinned window states a form's caption buttons switch: minimized (the caption bar alone,
// lined up with other minimized forms at the bottom of the work area), maximized (the work area)
// and restored, and the roll-up to the caption. A skinned form does not use the platform's
// states: it moves and sizes itself, so that the frame, the region and the layered border follow.
// An MDI child does the same inside the main form's MDI client area and tells the main form when
// it enters or leaves the maximized state.

#include "lib/forms/Velmora.h"
#include "lib/forms/VelmoraLayer.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/controls/vlSkinCtrlsBars.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/controls/vlTrayIcon.h"
#include "platform/controls/Application.h"
#include "platform/windowing/Screen.h"
#include "platform/controls/Timers.h"


void TvlVelmora::SetWindowState(TWindowState Value) {
  if (!FSkinnableForm) {
    FForm->SetWindowState(Value);
    return;
  }
  if (Value == FWindowState) return;
  const TWindowState old = FWindowState;
  const bool keepState = Value == TWindowState::wsMinimized && (Application()->MainForm() == FForm || MinimizeDefault);
  if (!keepState) FWindowState = Value;
  switch (Value) {
    case TWindowState::wsNormal:
      if (old == TWindowState::wsMaximized && FRollUpState && !FRollUpBeforeMaximize) {
        // Unrolled as the form leaves the maximized state it was rolled up in.
        FRollUpState = false;
        MaxRollUpState = false;
      }
      FRollUpBeforeMaximize = false;
      DoRestore();
      break;
    case TWindowState::wsMinimized: DoMinimize(); break;
    case TWindowState::wsMaximized:
      FRollUpBeforeMaximize = FRollUpState;
      DoMaximize();
      break;
  }
}

void TvlVelmora::DoMinimize() { FStates->Minimize(); }

TPoint TvlVelmora::FindMinimizedPlace() { return FStates->MinimizedPlace(); }

void TvlVelmora::DoMaximize() { FStates->Maximize(); }

void TvlVelmora::DoRestore() { FStates->Restore(); }

void TvlVelmora::SetRollUpState(bool Value) {
  if (!FBorderIcons.Contains(TvlBorderIcon::biRollUp) || FWindowState == TWindowState::wsMinimized) return;
  if (FRollUpState && FWindowState == TWindowState::wsMaximized && !MaxRollUpState) return;
  if (FWindowState == TWindowState::wsMaximized) MaxRollUpState = Value;
  FRollUpState = Value;
  TWeak<TvlVelmora> alive(this);
  if (Value) {
    OldHeight = FForm->Height();
    FForm->SetHeight(GetMinHeight());
  } else if (ClientHeight != 0) {
    FForm->SetClientHeight(ClientHeight);
  } else {
    FForm->SetHeight(OldHeight);
  }
  if (alive && OnChangeRollUpState) OnChangeRollUpState(this);
}

void TvlVelmora::SetStatusBar(TvlSkinStatusBar* Value) { ReplaceReference(FStatusBar, Value); }

void TvlVelmora::MinimizeToTray() {
  if (!FTrayIcon) return;
  TWeak<TvlVelmora> alive(this);
  FTrayIcon->MinimizeToTray = true;
  Application()->Minimize();
  if (alive && OnMinimizeToTray) OnMinimizeToTray(this);
}

void TvlVelmora::RestoreFromTray() {
  if (!FTrayIcon) return;
  TWeak<TvlVelmora> alive(this);
  TWeak<TvlTrayIcon> tray(FTrayIcon);
  FTrayIcon->MinimizeToTray = false;
  FTrayIcon->ShowMainForm();
  if (!alive || !tray) return;
  if (Application()->Minimized()) Application()->Restore();
  if (!AlwaysShowInTray) FTrayIcon->SetIconVisible(false);
  if (alive && OnRestoreFromTray) OnRestoreFromTray(this);
}

void TvlVelmora::SetTrayIcon(TvlTrayIcon* Value) {
  ReplaceReference(FTrayIcon, Value);
  if (!FTrayIcon) return;
  if (!AlwaysShowInTray) {
    FTrayIcon->SetIconVisible(false);
    FTrayIcon->MinimizeToTray = false;
  }
  if (!FTrayIcon->PopupMenu()) FTrayIcon->SetPopupMenu(FMenus->TrayMenu());
  if (!FTrayIcon->OnDblClick) {
    // The tray icon may outlive this component.
    FTrayIcon->OnDblClick = [skinner = TWeak<TvlVelmora>(this)](TObject*) {
      if (TvlVelmora* v = skinner.Get()) v->RestoreFromTray();
    };
  }
}
