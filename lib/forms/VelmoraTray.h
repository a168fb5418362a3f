#pragma once
// TvlVelmoraTray: a skinned form's way to the notification area and back, through the tray icon
// its skinner names (TvlVelmora::TrayIcon). The application hides behind the icon and comes back
// from it; a main form the icon showed again is brought to the foreground together with the
// first stay-on-top form, so that its layered border is not left behind. Owned by its
// TvlVelmora, which holds the icon's free notification and hands on to it; GUI thread only.

#include <cstdint>

#include "lib/controls/vlTrayIcon.h"

class TComponent;
class TvlVelmora;

class TvlVelmoraTray {
 public:
  // The tray icon's mark on the main form's Tag: it hid or showed the form.
  static constexpr std::intptr_t kMark = vlTrayIconFormMark;

  explicit TvlVelmoraTray(TvlVelmora& Owner) : V(Owner) {}
  TvlVelmoraTray(const TvlVelmoraTray&) = delete;
  TvlVelmoraTray& operator=(const TvlVelmoraTray&) = delete;

  [[nodiscard]] TvlTrayIcon* Icon() const { return FIcon; }
  // A new icon the form minimizes to (the skinner sets it): it is hidden unless
  // AlwaysShowInTray, gets the tray menu when it has no menu and a double click that restores
  // when it has no handler.
  void IconSet();
  // The icon was freed.
  void Forget(const TComponent* AComponent);

  // Both do nothing without an icon.
  void MinimizeToTray();
  void RestoreFromTray();
  // The icon showed the main form again (posted): it comes to the front.
  void RestoreForeground();

 private:
  friend class TvlVelmora;  // sets FIcon with its free notification

  TvlVelmora& V;
  TvlTrayIcon* FIcon = nullptr;
};
