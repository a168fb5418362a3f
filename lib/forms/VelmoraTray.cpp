// A skinned form's way to the notification area and back (see VelmoraTray.h).

#include "lib/forms/VelmoraTray.h"

#include "lib/menus/vlSkinMenus.h"
#include "lib/controls/vlTrayIcon.h"
#include "platform/controls/Application.h"
#include "platform/controls/Forms.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/Screen.h"

void TvlVelmoraTray::SetIcon(TvlTrayIcon* Icon) {
  FIcon = Icon;
  if (!FIcon) return;
  if (!V.KeepsTrayIcon()) {
    FIcon->SetIconVisible(false);
    FIcon->MinimizeToTray = false;
  }
  if (!FIcon->PopupMenu()) FIcon->SetPopupMenu(V.SysTrayMenu());
  if (!FIcon->OnDblClick) {
    // The tray icon may outlive the skinner, and this with it.
    FIcon->OnDblClick = [this, skinner = TWeak<TComponent>(V.HostComponent())](TObject*) {
      if (skinner) RestoreFromTray();
    };
  }
}

void TvlVelmoraTray::Forget(const TComponent* AComponent) {
  if (AComponent == FIcon) FIcon = nullptr;
}

void TvlVelmoraTray::MinimizeToTray() {
  if (!FIcon) return;
  TWeak<TComponent> alive(V.HostComponent());
  FIcon->MinimizeToTray = true;
  Application()->Minimize();
  if (alive) V.MinimizedToTray();
}

void TvlVelmoraTray::RestoreFromTray() {
  if (!FIcon) return;
  TWeak<TComponent> alive(V.HostComponent());
  TWeak<TvlTrayIcon> tray(FIcon);
  FIcon->MinimizeToTray = false;
  FIcon->ShowMainForm();
  if (!alive || !tray) return;
  if (Application()->Minimized()) Application()->Restore();
  if (!V.KeepsTrayIcon()) FIcon->SetIconVisible(false);
  if (alive) V.RestoredFromTray();
}

void TvlVelmoraTray::RestoreForeground() {
  TCustomForm* form = V.Form();
  if (form->Tag != kMark) return;
  if (V.UseLayeredBorder()) {
    if (auto* main = dynamic_cast<TCustomForm*>(Application()->MainForm()); main && main->HandleAllocated())
      SetForegroundWindow(main->Handle());
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* f = Screen()->Forms(i);
      if (f->Visible() && f->FormStyle() == TFormStyle::fsStayOnTop && f->HandleAllocated()) {
        SetForegroundWindow(f->Handle());
        break;
      }
    }
  }
  form->Tag = 0;
}
