// The skinned window states a form's caption buttons switch: minimized (the caption bar alone,
// lined up with other minimized forms at the bottom of the work area), maximized (the work area)
// and restored, and the roll-up to the caption. A skinned form does not use the platform's
// states: it moves and sizes itself, so that the frame, the region and the layered border follow.
// An MDI child does the same inside the main form's MDI client area and tells the main form when
// it enters or leaves the maximized state.

#include "lib/forms/Velmora.h"
#include "lib/controls/vlSkinCtrlsBars.h"
#include "lib/controls/vlTrayIcon.h"


void TvlVelmora::SetWindowState(TWindowState Value) {
  if (!FSkinnableForm) {
    FForm->SetWindowState(Value);
    return;
  }
  FStates->SetState(Value);
}

void TvlVelmora::DoMinimize() { FStates->Minimize(); }

TPoint TvlVelmora::FindMinimizedPlace() { return FStates->MinimizedPlace(); }

void TvlVelmora::DoMaximize() { FStates->Maximize(); }

void TvlVelmora::DoRestore() { FStates->Restore(); }

void TvlVelmora::SetRollUpState(bool Value) { FStates->SetRollUp(Value); }

void TvlVelmora::SetStatusBar(TvlSkinStatusBar* Value) { ReplaceReference(FStatusBar, Value); }

void TvlVelmora::MinimizeToTray() { FTray->MinimizeToTray(); }

void TvlVelmora::RestoreFromTray() { FTray->RestoreFromTray(); }

void TvlVelmora::SetTrayIcon(TvlTrayIcon* Value) {
  TvlTrayIcon* icon = FTray->Icon();
  ReplaceReference(icon, Value);
  FTray->SetIcon(icon);
}
