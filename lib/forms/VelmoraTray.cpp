// A skinned form's way to the notification area and back (see VelmoraTray.h).

#include "lib/forms/VelmoraTray.h"

#include "lib/menus/vlSkinMenus.h"
#include "lib/controls/vlTrayIcon.h"
#include "platform/controls/Application.h"
#include "platform/controls/DispatchGuard.h"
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
  // Called by the program, a caption button, a menu item or the icon, inside no dispatch of the
  // skinner: the application's handlers may free the form, so the skinner and its form are held
  // until the way is done.
  TDispatchGuard guard(V.HostComponent());
  FIcon->MinimizeToTray = true;
  Application()->Minimize();
  V.MinimizedToTray();
}

void TvlVelmoraTray::RestoreFromTray() {
  if (!FIcon) return;
  TDispatchGuard guard(V.HostComponent());  // as in MinimizeToTray
  // The icon is not held: the main form's handlers may free it as it is shown.
  TWeak<TvlTrayIcon> tray(FIcon);
  FIcon->MinimizeToTray = false;
  FIcon->ShowMainForm();
  if (!tray) return;
  if (Application()->Minimized()) Application()->Restore();
  if (!V.KeepsTrayIcon() && FIcon) FIcon->SetIconVisible(false);
  V.RestoredFromTray();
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
