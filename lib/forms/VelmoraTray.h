#pragma once
// TvlVelmoraTray: a skinned form's way to the notification area and back, through the tray icon
// its skinner names (TvlVelmora::TrayIcon). The application hides behind the icon and comes back
// from it; a main form the icon showed again is brought to the foreground together with the
// first stay-on-top form, so that its layered border is not left behind. Owned by its
// TvlVelmora, which holds the icon's free notification and hands on to it, and which it asks the
// rest through THost; GUI thread only.

#include <cstdint>

#include "lib/controls/vlTrayIcon.h"

class TComponent;
class TCustomForm;
class TvlSkinPopupMenu;

class TvlVelmoraTray {
 public:
  // What the way to the tray asks of its form's skinner.
  class THost {
   public:
    [[nodiscard]] virtual TCustomForm* Form() const = 0;
    // The skinner as a component, to know it is still alive after the application ran handlers.
    [[nodiscard]] virtual TComponent* HostComponent() = 0;
    // The icon stays shown while the form is (AlwaysShowInTray).
    [[nodiscard]] virtual bool KeepsTrayIcon() const = 0;
    [[nodiscard]] virtual TvlSkinPopupMenu* SysTrayMenu() const = 0;
    [[nodiscard]] virtual bool UseLayeredBorder() const = 0;
    // OnMinimizeToTray and OnRestoreFromTray fire.
    virtual void MinimizedToTray() = 0;
    virtual void RestoredFromTray() = 0;

   protected:
    ~THost() = default;
  };

  // The tray icon's mark on the main form's Tag: it hid or showed the form.
  static constexpr std::intptr_t kMark = vlTrayIconFormMark;

  explicit TvlVelmoraTray(THost& Host) : V(Host) {}
  TvlVelmoraTray(const TvlVelmoraTray&) = delete;
  TvlVelmoraTray& operator=(const TvlVelmoraTray&) = delete;

  [[nodiscard]] TvlTrayIcon* Icon() const { return FIcon; }
  // A new icon the form minimizes to (the skinner sets it and holds its free notification): it
  // is hidden unless AlwaysShowInTray, gets the tray menu when it has no menu and a double click
  // that restores when it has no handler.
  void SetIcon(TvlTrayIcon* Icon);
  // The icon was freed.
  void Forget(const TComponent* AComponent);

  // Both do nothing without an icon; both hold the skinner and its form (a TDispatchGuard) while
  // they run.
  void MinimizeToTray();
  void RestoreFromTray();
  // The icon showed the main form again (posted): it comes to the front.
  void RestoreForeground();

 private:
  THost& V;
  TvlTrayIcon* FIcon = nullptr;
};
