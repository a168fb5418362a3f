#pragma once
// TvlVelmora: the component that skins one form. Placed on a form (its owner), it hooks the
// form's window procedure (the form's keyed hook chain, AddWindowProcHook) and from then on
// draws the form's non-client frame from the skin of its SkinData - or, without a skin, in a
// built-in look - answers the form's non-client size and hit tests, gives the form a window
// region cut from the skin mask, paints the client background, and follows the skin
// container's change messages: every skinned control of the form that uses the changing
// container is re-skinned, whatever container the form itself uses.
//
// The frame (geometry, size limits, hit testing, painting, region, backgrounds) is in
// VelmoraFrame.cpp; the objects laid out on it in VelmoraObjects.h. The skinner's parts own their
// state and get what they need from it through the narrow interfaces it implements (each part's
// THost): the move-and-size tracker (what holds the mouse, where the form was last seen), the
// layered border, the fade-in, the window states, the tray, the MDI family and the menus; the
// caption objects, the main menu bar and the MDI tabs bar likewise.
//
// A form has at most one such component; other parts of the skin library find it as the first
// TvlVelmora among the form's components (vlFindSkinForm). GUI thread only.

#include <memory>
#include <string>
#include <vector>

#include "lib/data/vlSkinData.h"
#include "lib/forms/Forward.h"
#include "lib/forms/VelmoraBorderLayer.h"
#include "lib/forms/VelmoraCaption.h"
#include "lib/forms/VelmoraFadeIn.h"
#include "lib/forms/VelmoraFrameGeometry.h"
#include "lib/forms/VelmoraMDIFamily.h"
#include "lib/forms/VelmoraMenus.h"
#include "lib/forms/VelmoraObjects.h"
#include "lib/forms/VelmoraSizeMove.h"
#include "lib/forms/VelmoraSnap.h"
#include "lib/forms/VelmoraTray.h"
#include "lib/forms/VelmoraTypes.h"
#include "lib/forms/VelmoraWindowStates.h"
#include "lib/forms/vlSkinMDITabsBar.h"
#include "lib/forms/vlSkinMainMenuBar.h"
#include "lib/menus/vlSkinMenus.h"
#include "platform/controls/Component.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/windowing/Messages.h"
#include "platform/core/Set.h"
#include "platform/core/Types.h"

class TBitmap;
class TCanvas;
class TCustomImageList;
class TFont;
class TMainMenu;
class TMenu;
class TPopupMenu;
class TTimer;
class TvlClientInActivePanel;
class TvlLayerManager;
class TvlSkinHint;
class TvlSkinMenu;
class TvlSkinPopupMenu;
class TvlSkinStatusBar;
class TvlTrayIcon;

// ---- The form skinner -----------------------------------------------------------------------------

class TvlVelmora final : public TComponent,
                         public TvlActiveSkinObject::THost,
                         public TvlVelmoraMenus::THost,
                         public TvlSkinMainMenuBar::THost,
                         public TvlSkinMDITabsBar::THost,
                         public TvlVelmoraMDIFamily::THost,
                         public TvlVelmoraWindowStates::THost,
                         public TvlVelmoraTray::THost,
                         public TvlVelmoraFadeIn::THost,
                         public TvlVelmoraBorderLayer::THost {
 public:
  // AOwner must be a form (EInvalidCast otherwise). Empties the form's own border icons, switches
  // its AutoSize and AutoScroll off, hooks its window procedure and makes its window anew.
  explicit TvlVelmora(TComponent* AOwner);
  // Unhooks the form's window procedure (a form being destroyed is left alone) and gives a live
  // form its platform frame back.
  ~TvlVelmora() override;

  // ---- Properties with behaviour ----

  [[nodiscard]] TvlSkinData* SkinData() const override { return FSD; }
  // Stores the container (cleared when it is freed); the form follows the container's
  // SkinnableForm unless it is an MDI child; the skin is applied at once.
  void SetSkinData(TvlSkinData* Value);
  // The container the form's menus use; SkinData when not set.
  [[nodiscard]] TvlSkinData* MenusSkinData() const override { return FMSD; }
  void SetMenusSkinData(TvlSkinData* Value);
  [[nodiscard]] bool UseRibbon() const { return FUseRibbon; }
  // True switches the skinned frame off (the platform frame is used).
  void SetUseRibbon(bool Value);
  [[nodiscard]] bool AlphaBlend() const override { return FAlphaBlend; }
  // Makes the form window layered with opacity AlphaBlendValue, or plain again.
  void SetAlphaBlend(bool Value);
  [[nodiscard]] BYTE AlphaBlendValue() const override { return FAlphaBlendValue; }
  void SetAlphaBlendValue(BYTE Value);
  // The menu settings are handed to the form's skin menu.
  [[nodiscard]] bool MenusAlphaBlend() const { return FMenusAlphaBlend; }
  void SetMenusAlphaBlend(bool Value);
  [[nodiscard]] bool MenusAlphaBlendAnimation() const { return FMenusAlphaBlendAnimation; }
  void SetMenusAlphaBlendAnimation(bool Value);
  [[nodiscard]] BYTE MenusAlphaBlendValue() const { return FMenusAlphaBlendValue; }
  void SetMenusAlphaBlendValue(BYTE Value);
  // The skin menu's item height and font of the built-in look, and whether rows take the
  // skin's font.
  [[nodiscard]] int DefMenuItemHeight() const;
  void SetDefMenuItemHeight(int Value);
  [[nodiscard]] TFont* DefMenuItemFont() const;
  void SetDefMenuItemFont(TFont* Value);  // copies the font
  [[nodiscard]] bool UseSkinFontInMenu() const;
  void SetUseSkinFontInMenu(bool Value);
  // The hint component the form's caption objects show their hints through (cleared when it is
  // freed).
  [[nodiscard]] TvlSkinHint* SkinHint() const override { return FSkinHint; }
  void SetSkinHint(TvlSkinHint* Value);
  [[nodiscard]] TvlBorderIcons BorderIcons() const override { return FBorderIcons; }
  // Stores the set and repaints the frame.
  void SetBorderIcons(TvlBorderIcons Value);
  [[nodiscard]] bool ShowIcon() const override { return FShowIcon; }
  void SetShowIcon(bool Value);
  [[nodiscard]] int MaxMenuItemsInWindow() const { return FMaxMenuItemsInWindow; }
  void SetMaxMenuItemsInWindow(int Value);  // negative values are ignored; handed to the skin menu
  // The built-in look's caption fonts (active and inactive); writes copy the font and repaint a
  // frame drawn without a skin.
  [[nodiscard]] TFont* DefCaptionFont() const override { return FDefCaptionFont.get(); }
  void SetDefCaptionFont(TFont* Value);
  [[nodiscard]] TFont* DefInActiveCaptionFont() const { return FDefInActiveCaptionFont.get(); }
  void SetDefInActiveCaptionFont(TFont* Value);
  // Drawn in the middle of the client background; writes copy the picture.
  [[nodiscard]] TBitmap* LogoBitMap() const { return FLogoBitMap.get(); }
  void SetLogoBitMap(TBitmap* Value);
  [[nodiscard]] TCustomImageList* QuickImageList() const override { return FQuickImageList; }
  void SetQuickImageList(TCustomImageList* Value);
  // The caption's quick buttons (owned); any change repaints the frame.
  [[nodiscard]] TvlQuickButtonItems* QuickButtons() const override { return FQuickButtons.get(); }
  void SetQuickButtons(TvlQuickButtonItems* Value);  // copies the items
  [[nodiscard]] TPopupMenu* SystemMenu() const override { return FSystemMenu; }
  void SetSystemMenu(TPopupMenu* Value);
  [[nodiscard]] bool SkinnableForm() const { return FSkinnableForm; }
  [[nodiscard]] bool GetSkinnableForm() const { return FSkinnableForm; }
  // Switches between the skinned frame and the platform frame at run time; every skinned
  // control of the form is re-skinned.
  void SetSkinnableForm(bool Value);
  [[nodiscard]] TWindowState WindowState() const override { return FStates->State(); }
  [[nodiscard]] bool RollUpState() const override { return FStates->RolledUp(); }
  // The height before a roll-up while rolled up, else the frame's height.
  [[nodiscard]] int RealHeight() const { return RollUpState() ? FStates->UnrolledHeight() : FTracker.Height(); }
  void SetRealHeight(int Value) { FStates->SetUnrolledHeight(Value); }
  // The form was rolled up while maximized.
  [[nodiscard]] bool MaxRollUpState() const override { return FStates->MaxRollUp(); }

  // ---- Plain properties ----

  bool QuickButtonsShowHint = false;
  bool ClientInActiveEffect = false;
  TvlClientInActiveEffect ClientInActiveEffectType = TvlClientInActiveEffect::vlieSemiTransparent;
  bool DisableSystemMenu = false;
  bool AlwaysResize = false;  // sizing borders also on forms whose border style cannot size
  TvlPositionInMonitor PositionInMonitor = TvlPositionInMonitor::vlpDefault;
  bool UseFormCursorInNCArea = false;  // the form's cursor over the frame, except on sizing borders
  int ClientWidth = 0;                 // applied to the form after each skin, when above 0
  int ClientHeight = 0;
  bool HideCaptionButtons = false;
  bool AlwaysShowInTray = false;
  bool LogoBitMapTransparent = false;
  bool AlwaysMinimizeToTray = false;
  bool MaximizeOnFullScreen = false;  // the size limit is the whole monitor, not its work area
  bool AlphaBlendAnimation = false;
  bool ShowObjectHint = false;
  bool UseDefaultObjectHint = true;
  bool UseDefaultSysMenu = true;
  int MinHeight = 0, MinWidth = 0, MaxHeight = 0, MaxWidth = 0;  // 0: from the skin or the monitor
  bool Magnetic = false;
  BYTE MagneticSize = 5;
  bool MinimizeDefault = false;
  // Set by the skin chooser on its preview form: the form counts as always active.
  bool PreviewMode = false;
  // True forbids the layered outer border.
  bool AlwaysDisableLayeredFrames = false;

  // ---- Events ----

  TvlCaptionPaintEvent OnCaptionPaint;  // draws the built-in caption in place of the component
  TNotifyEvent OnChangeSkinData;        // a skin was applied to the form
  TNotifyEvent OnBeforeChangeSkinData;  // the form's container is about to change its skin
  TNotifyEvent OnAfterChangeSkinData;   // any container finished a change
  TvlMouseUpEvent OnMouseUpEvent;
  TvlMouseDownEvent OnMouseDownEvent;
  TvlMouseMoveEvent OnMouseMoveEvent;
  TvlMouseEnterEvent OnMouseEnterEvent;
  TvlMouseLeaveEvent OnMouseLeaveEvent;
  TvlPaintEvent OnPaintEvent;
  TNotifyEvent OnActivate, OnDeActivate;
  TNotifyEvent OnSkinMenuOpen, OnSkinMenuClose;
  TNotifyEvent OnChangeRollUpState;
  TNotifyEvent OnMainMenuEnter, OnMainMenuExit;
  TNotifyEvent OnMinimizeToTray, OnRestoreFromTray;
  TvlActivateCustomObjectEvent OnActivateCustomObject;
  TNotifyEvent OnMinimize, OnRestore, OnMaximize;
  TShortCutEvent OnShortCut;
  TvlOnAcceptToMDITabsBar OnAcceptToMDITabsBar;

  // ---- Frame (VelmoraFrame.cpp) ----

  // Paints the skinned (or built-in) frame into ADC when AUseExternalDC, else into the form's
  // window device context.
  void PaintNCSkin(HDC ADC, bool AUseExternalDC);
  void PaintNCDefault(HDC ADC, bool AUseExternalDC);
  // The built-in caption rectangle and the built-in buttons' places.
  void CalcDefRects();
  // Client backgrounds into DC (nothing for a DC of 0): from the skin picture's client part,
  // from the skin's background picture, from its MDI background picture, in clBtnFace, in
  // clAppWorkSpace.
  void PaintBG(HDC DC);
  void PaintBG2(HDC DC);
  void PaintBG3(HDC DC);
  void PaintBGDefault(HDC DC);
  void PaintMDIBGDefault(HDC DC);
  // Size limits in pixels.
  [[nodiscard]] int GetMinWidth() override;
  [[nodiscard]] int GetMinHeight() override;
  [[nodiscard]] int GetMaxWidth() override;
  [[nodiscard]] int GetMaxHeight() override;

  // The skin's frame geometry moved to the current form size.
  void CalcSkinGeometry();
  // Places the caption objects on the frame (button row, fixed places).
  void LayoutCaptionObjects();
  // Geometry, object places and region after a size or skin change.
  void UpdateSkinLayout();
  // The window region: cut from the skin mask, a rectangle without one, none for a form that is
  // not skinnable or has no border.
  void UpdateFormRegion();
  // Hit codes (HTCLIENT, HTCAPTION, sizing codes, HTOBJECT) of a point in window coordinates.
  [[nodiscard]] LRESULT SkinHitTest(TPoint P);
  [[nodiscard]] LRESULT DefaultHitTest(TPoint P);
  // True when P (window coordinates) lies on the caption text, where the form is dragged.
  [[nodiscard]] bool CaptionObjectHit(TPoint P);
  // True when P (window coordinates) lies on the opaque part of the mask for the current size;
  // points beyond a mask strip are outside.
  [[nodiscard]] bool IsMaskPointSolid(TPoint P);
  void PaintLogo(TCanvas* Canvas);
  [[nodiscard]] int DefCaptionHeight() const override;
  [[nodiscard]] int DefButtonSize() const;
  [[nodiscard]] bool CanResizeForm() const;
  // A screen point into window coordinates.
  void ScreenToFormPoint(TPoint& P);

  // The frame's mask area and built-in caption rectangle at the current size.
  [[nodiscard]] const TRect& NewMaskRectArea() const { return FFrame.NewMaskRectArea; }
  [[nodiscard]] const TRect& NewDefCaptionRect() const { return FFrame.NewDefCaptionRect; }
  // The layered outer border's side of the window procedure's handlers.
  [[nodiscard]] TvlVelmoraBorderLayer& BorderLayer() { return *FBorder; }
  // What holds the form's mouse and where the form was last seen.
  [[nodiscard]] const TvlVelmoraSizeMove& Tracker() const { return FTracker; }

  // ---- Caption objects (VelmoraCaptionHost.cpp) ----

  // Frees every object.
  void ClearObjects();
  // The index of the first object named exactly AIDName, -1 when none.
  [[nodiscard]] int GetIndex(const std::string& AIDName) const;
  // One object per form-frame object of the skin, in the skin's order.
  void CreateSkinObjects();
  // The six caption buttons of the built-in look: close, maximize, minimize, roll-up, system
  // menu, tray.
  void CreateDefaultObjects();
  // Enables and shows the standard buttons by BorderIcons (HideCaptionButtons hides the row),
  // asks OnActivateCustomObject about the others, then the hints.
  void UpdateCaptionButtons();
  // The standard buttons' hints from the interface texts (or the built-in English ones).
  void LoadCaptionHints();
  // No object hovered or morphing (a move or size loop starts, the form is activated).
  void ResetObjectStates();
  // The caption object follows the form's activation, animated (Animate) or at once.
  void UpdateCaptionActive(bool Animate);
  // The object under a window point (MouseIn false: none) becomes the active one; the old one
  // hears MouseLeave, the new one MouseEnter, and their hints follow.
  void TestActiveObject(int X, int Y, bool MouseIn) override;
  // The mouse reaches the objects (window coordinates).
  void ObjectMouseDown(TMouseButton Button, int X, int Y);
  void ObjectMouseUp(TMouseButton Button, int X, int Y);
  void ObjectMouseMove(int X, int Y);
  void ObjectDblClick();
  // Draws one object on the window at once (not for a maximized MDI child or a form without
  // border).
  void DrawSkinObject(TvlActiveSkinObject* AObject) override;
  // By name; a name not found does nothing.
  void UserObjectDraw(const std::string& AIDName);
  void SetEnabled(const std::string& AIDName, bool Value);
  void LinkMenu(const std::string& AIDName, TMenu* AMenu, bool APopupUp);
  // The events of the objects (each fires only when assigned).
  void FireObjectPaint(const std::string& IDName, TCanvas* Canvas, TRect ObjectRect) override;
  void FireObjectMouseUp(const std::string& IDName, int X, int Y, TRect ObjectRect, TMouseButton Button) override;
  void FireObjectMouseDown(const std::string& IDName, int X, int Y, TRect ObjectRect, TMouseButton Button) override;
  void FireObjectMouseMove(const std::string& IDName, int X, int Y, TRect ObjectRect) override;
  void FireObjectMouseEnter(const std::string& IDName) override;
  void FireObjectMouseLeave(const std::string& IDName) override;
  // The form's small icon (made once from the form's, the application's or the system's icon),
  // drawn at (X, Y).
  void CreateFormIcon();
  void DrawFormIcon(TCanvas* Canvas, int X, int Y) override;
  static void GetSmallIconSize(int& W, int& H);
  // The timers' steps.
  void MouseTimerTick();
  void MorphTimerTick();
  void AnimateTimerTick();
  // The items of the system menu: SystemMenu's when set, else the built-in system menu's.
  [[nodiscard]] TMenuItem* GetSystemMenuItems() override;
  // The form's caption as shown (an MDI main form adds its maximized child's).
  [[nodiscard]] std::string DefaultCaptionText() const override;

  // ---- MDI arrangement (VelmoraMDI.cpp; each does nothing unless the form is an MDI parent) ----

  // Restores every child, then lays them out in columns (the square root of the count, rounded
  // down) from the bottom right, the last child first.
  void Tile();
  // Restores every child, then stacks them from the top left by one caption height, the last
  // child first; a child with a single border keeps its size.
  void Cascade();
  void MinimizeAll();
  void MaximizeAll();
  // Children not in the normal state return to it; rolled-up ones unroll.
  void RestoreAll();
  // Closes the children from the last to the first.
  void CloseAll();
  // The part of the application main form's client area left free by its visible aligned
  // controls (its whole client area when nothing is aligned; empty without a main form).
  [[nodiscard]] static TRect GetMDIClientArea();
  // The main form's window menu lists the shown MDI children: one item per child, named the
  // child's Name + "_VMRCHILDITEM", captioned with its caption, checked for the active child, owned
  // by the child's skinner. Each does nothing without a main form skinner and window menu.
  void AddChildToMenu(TCustomForm* Child) override;
  void DeleteChildFromMenu(TCustomForm* Child) override;
  void UpDateChildCaptionInMenu(TCustomForm* Child) override;
  void UpDateChildActiveInMenu() override;
  // Shows (restoring a minimized one first) the child the clicked item names.
  void MDIItemClick(TObject* Sender);
  // Brings an MDI child to the top of the client area as the active one (a minimized child is
  // restored first) and marks it in the window menu and the tabs bar.
  static void ShowMDIChild(TCustomForm* Child);
  // The main form's MDI tabs bar lists the shown MDI children: a child joins it unless its
  // skinner's OnAcceptToMDITabsBar refuses. Each does nothing without a main form skinner and
  // tabs bar.
  void AddChildToBar(TCustomForm* Child) override;
  void DeleteChildFromBar(TCustomForm* Child) override;
  // Redraws the child's tab (its caption changed).
  void RefreshMDIBarTab(TCustomForm* Child) override;
  // The tabs bar marks the active child again (a child was activated or destroyed).
  void RefreshMDITabsBar() override;
  // The menu bar rebuilds its items when a child's menu is merged into it.
  void RefreshMainMenuBar() override;
  // The active child when maximized, else the first maximized child; nullptr when none.
  [[nodiscard]] TCustomForm* FindMaximizedMDIChild() const override;
  // Every child fits the client area again (a maximized one takes all of it) and every
  // minimized child moves to its place at the bottom (after a skin change and a client resize).
  void RefitMDIChildren();
  void ArrangeMinimizedChildren();
  // An open drop-down list of the parent's skinned combo boxes and edits closes
  // (CM_CANCELMODE), after a mouse or focus input on a shown MDI parent.
  void SendCancelModeToMDIControls() override;
  // The procedure installed on the MDI client window (MDIFamily hooks it once the parent is
  // shown); Wnd is the hooked client. The skinner paints its background and refits the children
  // when it is resized.
  LRESULT MDIClientWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) override;
  [[nodiscard]] HWND HookedMDIClient() const { return FMDIFamily->HookedClient(); }
  // The family bookkeeping: the parent's watched children and client hook, a child's news.
  [[nodiscard]] TvlVelmoraMDIFamily& MDIFamily() override { return *FMDIFamily; }
  // A child is maximized (an MDI parent's).
  [[nodiscard]] bool MDIChildMaximized() const { return FMDIFamily->ChildMaximized(); }

  // ---- Window states (VelmoraStates.cpp) ----

  // The skinned window state: the form moves and sizes itself (minimized to its caption bar at a
  // free place at the bottom of the work area, maximized to the work area). A form that is not
  // skinnable takes the state itself.
  void SetWindowState(TWindowState Value) override;
  // Rolls the form up to its caption (only with biRollUp, not while minimized).
  void SetRollUpState(bool Value) override;
  // The application hides to the notification area through the tray icon, and comes back;
  // both do nothing without a tray icon.
  void MinimizeToTray() override;
  void RestoreFromTray() override;
  // The tray icon the form minimizes to (cleared when it is freed). Setting one hides its icon
  // unless AlwaysShowInTray, gives it the tray menu when it has no menu and a double click that
  // restores when it has no handler.
  [[nodiscard]] TvlTrayIcon* TrayIcon() const { return FTray->Icon(); }
  void SetTrayIcon(TvlTrayIcon* Value);
  // The skinned state and its steps; WindowStates().Record takes a state without moving the form.
  [[nodiscard]] TvlVelmoraWindowStates& WindowStates() override { return *FStates; }

  // ---- Form behaviour (VelmoraBehaviour.cpp) ----

  // Where a form of AW x AH goes by PositionInMonitor: centred in the work area
  // (vlpDesktopCenter) or the whole monitor (vlpScreenCenter); (AX, AY) for vlpDefault.
  [[nodiscard]] TPoint GetPositionInMonitor(int AX, int AY, int AW, int AH) const override;
  // Moves the form there, keeping its size.
  void ApplyPositionInMonitor();
  // The snapping of a dragged form to the work area's edges (Magnetic): Left and Top of the
  // moving rectangle of a Width x Height form, changed in place.
  void MagneticMove(int& Left, int& Top, int Height, int Width);
  // The snap's state: the move loop tells it where the pointer began.
  [[nodiscard]] TvlVelmoraSnap& Snap() { return *FSnap; }
  // The overlay over the client area of an inactive form (a blurred or veiled copy), and its
  // removal.
  void ShowClientInActiveEffect();
  void HideClientInActiveEffect();
  [[nodiscard]] TvlClientInActivePanel* InActivePanel() const { return FInActivePanel; }
  // The form's window class gets or loses the drop shadow (the form hidden and shown around the
  // change when AHideFormBefore).
  void EnableShadow(bool AShowShadow, bool AHideFormBefore);
  [[nodiscard]] bool HasShadow() const { return FHaveShadow; }
  // Only fsNormal and fsStayOnTop are taken; the form's controls are re-skinned.
  void SetFormStyle(TFormStyle Value);
  void SetFormBorderStyle(TFormBorderStyle Value);
  // The opacity the fade-in reached; -1 when no fade-in runs.
  [[nodiscard]] int FadeAlpha() const { return FFadeIn->Alpha(); }
  // The status bar whose size grip is hidden while the form is maximized (cleared when it is
  // freed).
  [[nodiscard]] TvlSkinStatusBar* StatusBar() const { return FStatusBar; }
  void SetStatusBar(TvlSkinStatusBar* Value);

  // ---- Menus (VelmoraMenus.cpp) ----

  // The skinned main menu bar of the form (cleared when it is freed); it takes the keyboard's
  // menu mode (Alt, F10) and the Alt accelerators.
  [[nodiscard]] TvlSkinMainMenuBar* MainMenuBar() const override { return FMenus->Bar(); }
  void SetMainMenuBar(TvlSkinMainMenuBar* Value);
  // The MDI tabs bar the children are listed in (cleared when it is freed).
  [[nodiscard]] TvlSkinMDITabsBar* MDITabsBar() const { return FMDITabsBar; }
  void SetMDITabsBar(TvlSkinMDITabsBar* Value);
  // The menu searched for shortcuts when the bar has no menu (cleared when it is freed).
  [[nodiscard]] TMainMenu* MainMenu() const { return FMenus->MainMenu(); }
  void SetMainMenu(TMainMenu* Value);
  // The menu of the tray icon: restore, a separator and close (owned).
  [[nodiscard]] TvlSkinPopupMenu* SysTrayMenu() const override;
  // The menus' own state and steps: the system and tray menus, the routing, the menu mode.
  [[nodiscard]] TvlVelmoraMenus& Menus() override { return *FMenus; }
  // A skin popup menu of this form is open; the main menu bar is in menu mode (the bar sets
  // both).
  [[nodiscard]] bool InMenu() const override { return FMenus->InMenu(); }
  void SetInMenu(bool Value) override { FMenus->SetInMenu(Value); }
  [[nodiscard]] bool InMainMenu() const override { return FMenus->InMainMenu(); }
  void SetInMainMenu(bool Value) override { FMenus->SetInMainMenu(Value); }

  // A skin popup menu of this form opens: outside the main-menu mode the application's keys and
  // wheel are routed to the open menus; OnSkinMenuOpen fires once.
  void SkinMenuOpen() override;
  // The popup chain has closed: a caption object that opened it is released, the routing ends,
  // OnSkinMenuClose fires, and the main-menu mode ends as well.
  void SkinMenuClose() override;
  // Ends the main-menu mode: the open popups close, the bar's highlight goes, the routing ends,
  // OnMainMenuExit fires.
  void LeaveMainMenu() override;
  // The bar's open popup closed (Escape): its item is highlighted again, the menu mode goes on.
  void EndSkinMenuInMainMenu();
  // While a menu or the menu mode is on: a key for the menus (the bar's accelerators, Escape,
  // the arrows between the bar's items, Enter and Down to open; the rest to the deepest level).
  void MenuKeyDown(WORD Key);
  // The first step of the window procedure: the messages of IsMenuCloseMessage close the open
  // skin menu (or leave the menu mode) and the caption hint.
  void CloseMenusOnInput(UINT Msg);
  // The form's shortcut handler (installed as its OnShortCut): OnShortCut first, Alt+Space opens
  // the system menu at its caption button, Alt with a letter opens a bar item, then the main
  // menu's shortcuts.
  void FormShortCut(TMessage& Msg, bool& Handled);
  // The bar's accelerator and Enter handling; false without a bar.
  bool IsMenuBarKey(WORD Key);
  bool MenuBarEnterKey();
  // The routing of keys and the wheel to the open menus: a keyed hook of the application's
  // message loop, taken out by its key whatever hooks came after it.
  void HookAppMessages() override;
  void UnhookAppMessages();

  // The built-in system menu for the current state: minimize, maximize, restore, roll up,
  // minimize to tray (each as the state and BorderIcons allow), a separator, close.
  void BuildDefaultSystemMenu();
  // The application's SystemMenu completed with the same items around its own (only with
  // UseDefaultSysMenu); earlier run-time items are replaced, never doubled.
  void RebuildSystemMenu();
  // The system menu at a screen point or next to a screen rectangle (an MDI child's through the
  // main form's skinner).
  void PopupSystemMenu(int X, int Y);
  void PopupSystemMenuFromRect(TRect R);
  // Below the enabled system-menu caption object (Alt+Space); nothing without one.
  void PopupSystemMenuAtButton();
  // A menu through the form's skin menu at a point or next to a rectangle.
  void PopupSkinMenu(TMenu* Menu, TPoint P);
  void PopupSkinMenu1(TMenu* Menu, TRect R, bool PopupUp);
  // A popup menu's OnPopup, then its items at (X, Y) (an open menu closes first).
  void DoPopupMenu(TPopupMenu* Menu, int X, int Y);


  // ---- State ----

  // True in PreviewMode; the kept activation state for MDI forms; else the form's own.
  [[nodiscard]] bool GetFormActive() const override;
  // Re-sends the size and frame messages by changing the width by one pixel and back; the form
  // is painted at its real width only.
  void RefreshFrameSize() override;
  // Facts about the form and requests the skinner's parts share.
  void SendNCPaint() override;
  void RepaintForm() override;
  [[nodiscard]] bool IsMDIChild() const override;
  [[nodiscard]] bool IsMDIParent() const override;
  [[nodiscard]] bool IsMaximizedMDIChild() const override;
  [[nodiscard]] bool HasBorder() const;
  // A skin with a frame picture is in use.
  [[nodiscard]] bool SkinUsable() const;
  // True when a skin is in use and the form keeps a layered outer border.
  [[nodiscard]] bool UseLayeredBorder() const override;
  // A non-empty skin is in use (not between a change of the form's container and the new skin).
  [[nodiscard]] bool SkinSupport() const { return FSkinSupport; }
  // Painting waits for the new skin: between SkinChangeBegin and SkinChanged of the container.
  [[nodiscard]] bool PaintingStopped() const { return FStopPainting; }
  [[nodiscard]] std::string GetProductVersion() const;
  [[nodiscard]] TCustomForm* Form() const override { return FForm; }
  // The form's chain of popup levels (owned).
  [[nodiscard]] TvlSkinMenu* MenuChain() const override { return SkinMenu; }
  [[nodiscard]] TComponent* HostComponent() override { return this; }

  // The frame (skinned or built-in) into DC, for a form with a border that is not a maximized
  // MDI child.
  void PaintFrameToDC(HDC DC);
  // The mouse messages reach the caption objects after the form's own procedure.
  void RouteObjectMouse(const TMessage& M);

  // The form's window procedure while the component skins it. Next is the procedure the form
  // had before (OldWindowProc).
  void SkinFormWindowProc(TMessage& Message, const TWndMethod& Next);

  // What the caption objects take from the skinner's own parts (glow layers, timers, client
  // rectangle of the current frame size).
  [[nodiscard]] TvlCaptionObjectServices ObjectServices() const override {
    return TvlCaptionObjectServices{FLayerManager, FMenus->Layer(), FMorphTimer, FAnimateTimer, FFrame.NewClRect};
  }
  // The caption objects (owned), in the skin's order, and the one under the mouse (-1: none).
  [[nodiscard]] const std::vector<std::unique_ptr<TvlActiveSkinObject>>& Objects() const override { return ObjectList; }
  [[nodiscard]] int ActiveObjectIndex() const { return ActiveObject; }
  // The caption objects' 50 ms pointer watch and 25 ms morph timer (owned, created stopped).
  [[nodiscard]] TTimer* MouseTimer() const { return FMouseTimer; }
  [[nodiscard]] TTimer* MorphTimer() const { return FMorphTimer; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // ---- What the parts ask through their interfaces (THost), beyond the public members ----

  [[nodiscard]] bool MinimizesToTray() const override { return AlwaysMinimizeToTray; }
  [[nodiscard]] bool ShowsQuickButtonHints() const override { return QuickButtonsShowHint; }
  bool RunOnCaptionPaint(TCanvas* Canvas, TRect R, bool Active) override;
  void HideObjectHint() override;
  void NotifyMenuOpen() override;
  void NotifyMenuClose() override;
  void NotifyMainMenuExit() override;
  bool NotifyMainMenuEnter(TObject* Bar) override;
  bool RunOnShortCut(TMessage& Msg, bool& Handled) override;
  [[nodiscard]] bool CompletesSystemMenu() const override { return UseDefaultSysMenu; }
  [[nodiscard]] bool MinimizesByPlatform() const override { return MinimizeDefault; }
  [[nodiscard]] bool MaximizesOnFullScreen() const override { return MaximizeOnFullScreen; }
  [[nodiscard]] int UnrolledClientHeight() const override { return ClientHeight; }
  void StopObjectTracking() override;
  void StartObjectTracking() override;
  void ShowSizeGrip(bool Show) override;
  void NotifyMinimize() override;
  void NotifyMaximize() override;
  void NotifyRestore() override;
  void NotifyRollUpChange() override;
  [[nodiscard]] bool KeepsTrayIcon() const override { return AlwaysShowInTray; }
  void MinimizedToTray() override;
  void RestoredFromTray() override;
  [[nodiscard]] bool AlphaBlendAnimates() const override { return AlphaBlendAnimation; }
  [[nodiscard]] bool AllowsLayeredBorder() const override;
  [[nodiscard]] bool FormActiveKept() const override { return FFormActive; }
  [[nodiscard]] bool ResizableFromBorder() const override;
  void TakeNormalState() override { FStates->Record(TWindowState::wsNormal); }

  // The steps of the window procedure (Velmora.cpp).
  void ApplySkin();
  void UpdateFormBorderIcons();
  void WMShowWindow(TMessage& M, const TWndMethod& Next);
  void WMSize(TMessage& M, const TWndMethod& Next);
  void WMNCActivate(TMessage& M, const TWndMethod& Next);
  void WMEraseBkgnd(TMessage& M);
  void SkinChangeBegin(TvlSkinData* Container);
  void SkinChanged(TvlSkinData* Container);
  void SkinChangeEnd(TvlSkinData* Container);
  void Hook();
  void Unhook();
  // Form behaviour (VelmoraBehaviour.cpp).
  void WMShowWindowBefore(const TMessage& M);
  void WMShowWindowAfter(const TMessage& M);
  void WMMoving(TMessage& M);
  void WMSizing(TMessage& M, const TWndMethod& Next);
  void CaptionDoubleClick();
  // Window states (VelmoraStates.cpp): handed to the owned TvlVelmoraWindowStates.
  void DoMinimize();
  void DoMaximize();
  void DoRestore();
  [[nodiscard]] TPoint FindMinimizedPlace();
  // The move-and-size loop and the form's position (the tracker records, the frame and the
  // layered border follow).
  void WMEnterSizeMove();
  void WMExitSizeMove();
  void WMWindowPosChanged(const WINDOWPOS* Pos);
  // The rest of the window procedure's handlers, one per message or family of messages; each
  // ends in Next unless it answers the message alone.
  void WMDestroy(TMessage& M, const TWndMethod& Next);
  void WMActivate(TMessage& M, const TWndMethod& Next);
  void WMSetText(TMessage& M, const TWndMethod& Next);
  void WMSetCursor(TMessage& M);
  void WMNCCalcSize(TMessage& M, const TWndMethod& Next);
  void WMGetMinMaxInfo(TMessage& M);
  void WMDisplayChange();
  void WMNCHitTest(TMessage& M, const TWndMethod& Next);
  void WMNCPaint(TMessage& M, const TWndMethod& Next);
  void WMSyncPaint(TMessage& M, const TWndMethod& Next);
  void WMSysCommand(TMessage& M, const TWndMethod& Next);
  void WMMouseActivate(TMessage& M, const TWndMethod& Next);
  void SkinnableFormChanged(WPARAM Container);
  [[nodiscard]] LRESULT SkinFrameQueryAnswer() const;
  void WMPaintFrameToDC(TMessage& M, const TWndMethod& Next);
  void WMPaintFrameToDCEx(TMessage& M, const TWndMethod& Next);
  [[nodiscard]] bool Designing() const;
  // The client rectangle of the built-in frame at the current size.
  [[nodiscard]] TRect FrameClientRect() const;


  bool FInChangeSkinData = false;
  bool FClientInActiveDraw = false;
  HICON FIcon = nullptr;  // the small form icon (owned), made on first use
  // The caption objects (owned), in the skin's order; indexes into it, -1 for none.
  std::vector<std::unique_ptr<TvlActiveSkinObject>> ObjectList;
  int ActiveObject = -1, OldActiveObject = -1;
  // The caption glow layer (owned) and the caption objects' timers: the 50 ms pointer watch, the
  // 25 ms morph and animation steps (owned, created stopped).
  TvlLayerManager* FLayerManager = nullptr;
  TTimer* FMouseTimer = nullptr;
  TTimer* FMorphTimer = nullptr;
  TTimer* FAnimateTimer = nullptr;
  // The form's chain of popup levels (owned).
  TvlSkinMenu* SkinMenu = nullptr;
  // What holds the form's mouse (the move-or-size loop, a caption object) and where the form was
  // last seen.
  TvlVelmoraSizeMove FTracker;
  // The frame at the current size: its geometry, mask strips and region (VelmoraFrameGeometry.h).
  TvlVelmoraFrameGeometry FFrame;
  // The layered outer border's placing, showing and hiding (VelmoraBorderLayer.h).
  std::unique_ptr<TvlVelmoraBorderLayer> FBorder;
  bool FSkinSupport = false;   // a non-empty skin is in use
  bool FStopPainting = false;  // between SkinChangeBegin and SkinChanged of the form's container
  // While RefreshFrameSize passes through its in-between width: the layout's repaints only
  // invalidate, and the return to the real width paints the form once.
  bool FPassingSize = false;
  bool FHaveShadow = false;
  bool FFormActive = false;  // the activation kept from WM_NCACTIVATE (MDI forms go by it)
  // Platform facts taken once.
  bool FIsVistaOs = false;
  bool FIsLayerEnabled = false;
  // The menus: the system and tray menus, the menu glow layer, the routing of keys.
  std::unique_ptr<TvlVelmoraMenus> FMenus;

  TCustomForm* FForm = nullptr;
  int FHookId = 0;  // the form's window-procedure hook, 0 when none
  TvlSkinData* FSD = nullptr;
  TvlSkinData* FMSD = nullptr;
  TCustomImageList* FQuickImageList = nullptr;
  std::unique_ptr<TvlQuickButtonItems> FQuickButtons;
  TPopupMenu* FSystemMenu = nullptr;
  TvlSkinHint* FSkinHint = nullptr;
  TvlSkinMDITabsBar* FMDITabsBar = nullptr;
  std::unique_ptr<TvlVelmoraMDIFamily> FMDIFamily;
  TvlSkinStatusBar* FStatusBar = nullptr;
  TvlClientInActivePanel* FInActivePanel = nullptr;  // owned (a component owned by this one)
  std::unique_ptr<TvlVelmoraFadeIn> FFadeIn;
  std::unique_ptr<TvlVelmoraSnap> FSnap = std::make_unique<TvlVelmoraSnap>();
  std::unique_ptr<TvlVelmoraWindowStates> FStates;
  std::unique_ptr<TvlVelmoraTray> FTray = std::make_unique<TvlVelmoraTray>(*this);
  bool FUseRibbon = false;
  bool FSkinnableForm = true;
  bool FAlphaBlend = false;
  BYTE FAlphaBlendValue = 200;
  bool FMenusAlphaBlend = false;
  bool FMenusAlphaBlendAnimation = false;
  BYTE FMenusAlphaBlendValue = 200;
  bool FShowIcon = false;
  int FMaxMenuItemsInWindow = 0;
  TvlBorderIcons FBorderIcons{TvlBorderIcon::biSystemMenu, TvlBorderIcon::biMinimize, TvlBorderIcon::biMaximize,
                              TvlBorderIcon::biRollUp};
  std::unique_ptr<TFont> FDefCaptionFont, FDefInActiveCaptionFont;
  std::unique_ptr<TBitmap> FLogoBitMap;
};

// The form skinner of a form: the first TvlVelmora among its components, nullptr when none.
[[nodiscard]] TvlVelmora* vlFindSkinForm(TCustomForm* Form);
// The form skinner of the application main form's first MDI child whose skinned state is
// maximized, and of its active MDI child; nullptr when there is none.
[[nodiscard]] TvlVelmora* vlFindMaximizedMDIChildSkinForm();
[[nodiscard]] TvlVelmora* vlFindActiveMDIChildSkinForm();
