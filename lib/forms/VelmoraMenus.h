#pragma once
// TvlVelmoraMenus: the menus of one form skinner. It keeps the built-in system menu, the tray
// menu and the glow layer of caption objects that open menus; it opens and closes popups through
// the skinner's chain of popup levels (its MenuChain), routes keys and the wheel to the open
// menus through a keyed hook of the application's message loop, runs the keyboard menu mode of
// the main menu bar and answers the form's shortcuts. It keeps the open state (InMenu: a popup of
// the chain is open; InMainMenu: the bar is in menu mode), which the menu bar sets through the
// skinner. Owned by its TvlVelmora, whose menu members hand on to it and which it asks the rest
// through THost (another form's skinner through that one's THost); GUI thread only.

#include <memory>
#include <vector>

#include "lib/forms/VelmoraTypes.h"
#include "lib/menus/vlSkinMenus.h"
#include "platform/core/Types.h"
#include "platform/windowing/ShiftState.h"

class TComponent;
class TMainMenu;
class TMenu;
class TMenuItem;
class TPopupMenu;
class TvlLayerManager;
class TvlSkinMainMenuBar;
class TvlSkinPopupMenu;
class TvlSkinPopupWindow;
class TvlActiveSkinObject;
struct TvlCaptionObjectServices;

class TvlVelmoraMenus {
 public:
  // What the menus ask of a form skinner: their own, or the main form's or active MDI child's.
  class THost : public virtual TvlSkinMenuHost {
   public:
    [[nodiscard]] virtual TvlVelmoraMenus& Menus() = 0;
    [[nodiscard]] virtual bool IsMDIParent() const = 0;
    [[nodiscard]] virtual bool IsMDIChild() const = 0;
    // The caption objects (a menu-opening one is let go when its menu closes; Alt+Space opens the
    // system menu below the system-menu button), and their timers.
    [[nodiscard]] virtual const std::vector<std::unique_ptr<TvlActiveSkinObject>>& Objects() const = 0;
    [[nodiscard]] virtual TvlCaptionObjectServices ObjectServices() const = 0;
    // The caption hint goes (with ShowObjectHint and a SkinHint).
    virtual void HideObjectHint() = 0;
    // An open drop-down of the MDI parent's skinned controls closes.
    virtual void SendCancelModeToMDIControls() = 0;
    // OnSkinMenuOpen, OnSkinMenuClose and OnMainMenuExit fire; OnShortCut runs (false when
    // there is none).
    virtual void NotifyMenuOpen() = 0;
    virtual void NotifyMenuClose() = 0;
    virtual void NotifyMainMenuExit() = 0;
    virtual bool RunOnShortCut(TMessage& Msg, bool& Handled) = 0;
    // The system menu's settings (SystemMenu, UseDefaultSysMenu, BorderIcons,
    // AlwaysMinimizeToTray) and the states its items show and take.
    [[nodiscard]] virtual TPopupMenu* SystemMenu() const = 0;
    [[nodiscard]] virtual bool CompletesSystemMenu() const = 0;
    [[nodiscard]] virtual TvlBorderIcons BorderIcons() const = 0;
    [[nodiscard]] virtual bool MinimizesToTray() const = 0;
    [[nodiscard]] virtual TWindowState WindowState() const = 0;
    [[nodiscard]] virtual bool RollUpState() const = 0;
    [[nodiscard]] virtual bool MaxRollUpState() const = 0;
    virtual void SetWindowState(TWindowState Value) = 0;
    virtual void SetRollUpState(bool Value) = 0;
    virtual void MinimizeToTray() = 0;
    virtual void RestoreFromTray() = 0;

   protected:
    ~THost() = default;
  };

  // Makes the glow layer of the menu-opening caption objects (owned by the skinner).
  explicit TvlVelmoraMenus(THost& Host);
  TvlVelmoraMenus(const TvlVelmoraMenus&) = delete;
  TvlVelmoraMenus& operator=(const TvlVelmoraMenus&) = delete;

  // Makes the built-in system menu and the tray menu (owned by the skinner), the tray menu
  // filled with its built-in captions.
  void CreateMenus();
  [[nodiscard]] TvlLayerManager* Layer() const { return FLayer; }
  [[nodiscard]] TvlSkinPopupMenu* TrayMenu() const { return FTrayMenu; }
  // The layer is hidden when it shows.
  void HideLayer();
  // The menu bar linkage: the skinned main menu bar, and the menu searched for shortcuts when the
  // bar has none. The skinner sets them and hears when they are freed (Forget).
  [[nodiscard]] TvlSkinMainMenuBar* Bar() const { return FBar; }
  void SetBar(TvlSkinMainMenuBar* Bar) { FBar = Bar; }
  [[nodiscard]] TMainMenu* MainMenu() const { return FMainMenu; }
  void SetMainMenu(TMainMenu* Menu) { FMainMenu = Menu; }
  void Forget(const TComponent* AComponent);

  // A popup of the chain is open; the main menu bar is in menu mode (the bar sets both as it
  // opens its items and enters or leaves the mode).
  [[nodiscard]] bool InMenu() const { return FInMenu; }
  void SetInMenu(bool Value) { FInMenu = Value; }
  [[nodiscard]] bool InMainMenu() const { return FInMainMenu; }
  void SetInMainMenu(bool Value) { FInMainMenu = Value; }
  // In a menu: a popup open, the menu mode, or the chain showing.
  [[nodiscard]] bool Busy() const;

  // ---- Opening and closing ----

  void Opened();
  void Closed();
  void LeaveMainMenu();
  void EndMenuInMainMenu();
  // Alt or F10 alone: enters the bar's keyboard menu mode, or leaves it.
  void KeyMenu();
  void CloseOnInput(UINT Msg);

  // ---- Keys ----

  void HookAppMessages();
  void UnhookAppMessages();
  // A key for the open menus, and the form's shortcut: each holds the skinner and its form (a
  // TDispatchGuard) while it runs, as do the popups below.
  void KeyDown(WORD Key);
  void FormShortCut(TMessage& Msg, bool& Handled);
  bool IsMenuBarKey(WORD Key);
  bool MenuBarEnterKey();

  // ---- The system menu and popups ----

  [[nodiscard]] TMenuItem* SystemMenuItems();
  void BuildDefaultSystemMenu();
  void RebuildSystemMenu();
  void PopupSystemMenuFromRect(TRect R);
  void PopupSystemMenuAtButton();
  void PopupSkinMenu(TMenu* Menu, TRect R, bool PopupUp);
  void DoPopupMenu(TPopupMenu* Menu, int X, int Y);

 private:
  void AppMessageHook(MSG& Msg, bool& Handled);
  // Takes the character the display posted right behind Key (a key down a menu takes) out of
  // the queue, so it reaches no control.
  static void DropCharacterOfKey(const MSG& Key);
  // The steps of KeyDown.
  bool HandedToMainForm(WORD Key);
  [[nodiscard]] bool IsTopPopupLevel() const;
  [[nodiscard]] bool CanMoveRightInMenu() const;
  void KeyToDeepestLevel(WORD Key);
  // The caption object whose menu was open is let go; false when the skinner was freed meanwhile.
  bool ReleaseMenuObject();
  // The menu whose shortcuts the form answers: the bar's when it has one, else the skinner's
  // MainMenu.
  [[nodiscard]] TMainMenu* ShortCutMenu() const;
  void ChildMenuShortCut(WORD Key, TShiftState Shift, bool AltAlone, bool& Handled);

  THost& V;
  bool FInMenu = false;
  bool FInMainMenu = false;
  TvlLayerManager* FLayer = nullptr;      // the menu glow layer
  TPopupMenu* FSysMenu = nullptr;         // the built-in system menu
  TvlSkinPopupMenu* FTrayMenu = nullptr;  // restore, a separator, close
  TvlSkinMainMenuBar* FBar = nullptr;
  TMainMenu* FMainMenu = nullptr;
  bool FInAppHook = false;                // the application's message hook is ours
  bool FInShortCut = false;               // the last key was a menu shortcut
};
