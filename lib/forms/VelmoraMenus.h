#pragma once
// TvlVelmoraMenus: the menus of one form skinner. It keeps the built-in system menu, the tray
// menu and the glow layer of caption objects that open menus; it opens and closes popups through
// the skinner's chain of popup levels (TvlVelmora::SkinMenu), routes keys and the wheel to the
// open menus through a keyed hook of the application's message loop, runs the keyboard menu mode
// of the main menu bar and answers the form's shortcuts. The open state itself (InMenu,
// InMainMenu) stays on the skinner, where the menu bar sets it. Owned by its TvlVelmora, whose
// menu members hand on to it; GUI thread only.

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
class TvlVelmora;

class TvlVelmoraMenus {
 public:
  // Makes the glow layer of the menu-opening caption objects (owned by the skinner).
  explicit TvlVelmoraMenus(TvlVelmora& Owner);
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
  [[nodiscard]] TMainMenu* MainMenu() const { return FMainMenu; }
  void Forget(const TComponent* AComponent);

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
  friend class TvlVelmora;  // sets FBar and FMainMenu with their free notifications

  void AppMessageHook(MSG& Msg, bool& Handled);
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

  TvlVelmora& V;
  TvlLayerManager* FLayer = nullptr;      // the menu glow layer
  TPopupMenu* FSysMenu = nullptr;         // the built-in system menu
  TvlSkinPopupMenu* FTrayMenu = nullptr;  // restore, a separator, close
  TvlSkinMainMenuBar* FBar = nullptr;
  TMainMenu* FMainMenu = nullptr;
  bool FInAppHook = false;                // the application's message hook is ours
  bool FInShortCut = false;               // the last key was a menu shortcut
};
