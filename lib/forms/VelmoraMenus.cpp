// The form skinner's side of its menus (see VelmoraMenus.h): the system and tray menus, how
// popups open and close, the routing of keys and the wheel to the open menus, the keyboard menu
// mode of the main menu bar, the form's shortcuts, and the closing of menus and caption hints on
// outside input. The skinner's menu members hand on to its TvlVelmoraMenus.

#include "lib/forms/VelmoraMenus.h"

#include <cstdint>
#include <vector>

#include "lib/data/vlSkinData.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/controls/vlSkinHint.h"
#include "lib/forms/VelmoraObjects.h"
#include "lib/forms/vlFindFormHost.h"
#include "lib/forms/vlSkinMainMenuBar.h"
#include "platform/controls/Application.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/windowing/Input.h"
#include "platform/controls/Menus.h"

namespace {

// The run-time system-menu items: name, interface-text key, built-in caption.
struct TSystemItem {
  const char* Name;
  const char* Key;
  const char* Caption;
};
constexpr TSystemItem kMinimizeItem{"VMR_MINITEM", "MI_MINCAPTION", "Mi&nimize"};
constexpr TSystemItem kMaximizeItem{"VMR_MAXITEM", "MI_MAXCAPTION", "Ma&ximize"};
constexpr TSystemItem kRestoreItem{"VMR_RESTORE", "MI_RESTORECAPTION", "&Restore"};
constexpr TSystemItem kRollUpItem{"VMR_ROLLUP", "MI_ROLLUPCAPTION", "Ro&llUp"};
constexpr TSystemItem kMinToTrayItem{"VMR_MINTOTRAY", "MI_MINTOTRAYCAPTION", "Minimize to &Tray"};
constexpr TSystemItem kCloseItem{"VMR_CLOSE", "MI_CLOSECAPTION", "&Close"};
constexpr TSystemItem kTrayRestoreItem{"TRAY_VMR_RESTORE", "MI_RESTORECAPTION", "&Restore"};
constexpr TSystemItem kTrayCloseItem{"TRAY_VMR_CLOSE", "MI_CLOSECAPTION", "&Close"};

// The interface text of Key when the container has a table (even an empty one), else Fallback.
std::string InterfaceText(TvlSkinData* SD, const char* Key, const char* Fallback) {
  if (SD && SD->ResourceStrData()) return SD->ResourceStrData()->GetResStr(Key);
  return Fallback;
}

TMenuItem* NewItem(TComponent* Owner, const std::string& Name, const std::string& Caption, TNotifyEvent OnClick) {
  auto* i = new TMenuItem(Owner);
  if (!Name.empty()) i->SetName(Name);
  i->SetCaption(Caption);
  i->OnClick = std::move(OnClick);
  return i;
}

bool IsRunTimeSystemItem(const std::string& Name) {
  for (const TSystemItem* s : {&kMinimizeItem, &kMaximizeItem, &kCloseItem, &kMinToTrayItem, &kRollUpItem, &kRestoreItem})
    if (Name == s->Name) return true;
  return false;
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------------------

namespace {

// The skinner of the application's main form, when it is another form's.
TvlVelmoraMenus::THost* MainFormHost(const TvlVelmoraMenus::THost& Self) {
  auto* main = vlFindFormHost<TvlVelmoraMenus::THost>(dynamic_cast<TCustomForm*>(Application()->MainForm()));
  return main == &Self ? nullptr : main;
}

}  // namespace

TvlVelmoraMenus::TvlVelmoraMenus(THost& Host) : V(Host), FLayer(new TvlLayerManager(Host.HostComponent())) {}

bool TvlVelmoraMenus::Busy() const { return FInMenu || FInMainMenu || V.MenuChain()->FVisible; }

void TvlVelmoraMenus::HideLayer() {
  if (FLayer->IsVisible) FLayer->Hide();
}

void TvlVelmoraMenus::Forget(const TComponent* AComponent) {
  if (AComponent == FBar) FBar = nullptr;
  if (AComponent == FMainMenu) FMainMenu = nullptr;
}

// ---- Routing ------------------------------------------------------------------------------------------

void TvlVelmoraMenus::HookAppMessages() {
  if (FInAppHook) return;
  // Keyed: taken out by this key alone, whatever hooks others add or remove meanwhile.
  Application()->AddMessageHook([this](MSG& Msg, bool& Handled) { AppMessageHook(Msg, Handled); }, V.HostComponent());
  FInAppHook = true;
}

void TvlVelmoraMenus::UnhookAppMessages() {
  if (!FInAppHook) return;
  FInAppHook = false;
  Application()->RemoveMessageHook(V.HostComponent());
}

void TvlVelmoraMenus::AppMessageHook(MSG& Msg, bool& Handled) {
  if (Msg.message == WM_KEYDOWN) {
    const auto key = static_cast<WORD>(Msg.wParam);
    DropCharacterOfKey(Msg);
    Msg.message = 0;
    Handled = true;
    KeyDown(key);
  } else if (Msg.message == WM_MOUSEWHEEL) {
    // The wheel does nothing while a menu is open.
    Msg.message = 0;
    Handled = true;
  }
}

void TvlVelmoraMenus::DropCharacterOfKey(const MSG& Key) {
  // The display posts a key's character right behind the key. Left in the queue it would reach
  // the focused control once the key had closed the menu: Escape or Enter in a dialog's edit
  // would then press its cancel or default button as well.
  MSG next;
  if (!PeekMessage(&next, nullptr, 0, 0, PM_NOREMOVE) || next.hwnd != Key.hwnd) return;
  if (next.message == WM_CHAR || next.message == WM_SYSCHAR)
    PeekMessage(&next, next.hwnd, next.message, next.message, PM_REMOVE);
}

// ---- Opening and closing ---------------------------------------------------------------------------

void TvlVelmoraMenus::Opened() {
  if (!FInMainMenu) HookAppMessages();
  if (FInMenu) return;
  FInMenu = true;
  V.NotifyMenuOpen();
}

bool TvlVelmoraMenus::ReleaseMenuObject() {
  for (const auto& o : V.Objects()) {
    if (auto* b = dynamic_cast<TvlSkinButtonObject*>(o.get()); b && b->MenuItem && b->FDown) {
      TWeak<TComponent> alive(V.HostComponent());
      b->SetDown(false);
      return static_cast<bool>(alive);
    }
    if (auto* a = dynamic_cast<TvlSkinAnimateObject*>(o.get()); a && a->MenuItem && a->FMenuTracking) {
      // The animation runs back from its last frame.
      a->Active = true;
      a->FFrame = a->CountFrames;
      a->FDown = false;
      a->FMenuTracking = false;
      a->Increment = false;
      V.ObjectServices().AnimateTimer->SetEnabled(true);
      return true;
    }
  }
  return true;
}

void TvlVelmoraMenus::Closed() {
  HideLayer();
  FInMenu = false;
  if (!ReleaseMenuObject()) return;
  TWeak<TComponent> alive(V.HostComponent());
  UnhookAppMessages();
  V.NotifyMenuClose();
  if (!alive) return;
  if (FInMainMenu) {
    FInMainMenu = false;
    if (FBar) FBar->EndKeyboardMenu();
    V.NotifyMainMenuExit();
  }
}

void TvlVelmoraMenus::LeaveMainMenu() {
  TWeak<TComponent> alive(V.HostComponent());
  FInMainMenu = false;
  if (V.MenuChain()->FVisible) {
    V.MenuChain()->Hide();
    if (!alive) return;
  }
  if (FBar) FBar->EndKeyboardMenu();
  UnhookAppMessages();
  V.NotifyMainMenuExit();
}

void TvlVelmoraMenus::EndMenuInMainMenu() {
  FInMenu = false;
  if (FBar) FBar->ReturnToBar();
  V.NotifyMenuClose();
}

void TvlVelmoraMenus::KeyMenu() {
  if (FInMainMenu) {
    LeaveMainMenu();
    return;
  }
  TWeak<TComponent> alive(V.HostComponent());
  if (V.MenuChain()->FVisible) {
    V.MenuChain()->Hide();
    if (!alive) return;
  }
  if (FInMenu) {
    V.SkinMenuClose();
    if (!alive) return;
  }
  if (FBar) FBar->BeginKeyboardMenu();
}

void TvlVelmoraMenus::CloseOnInput(UINT Msg) {
  if (!IsMenuCloseMessage(Msg)) return;
  if (V.IsMDIParent() && !V.MenuChain()->FVisible) {
    // Input on the parent also closes what the active child's skinner has open.
    auto* main = dynamic_cast<TCustomForm*>(Application()->MainForm());
    THost* child = main != nullptr ? vlFindFormHost<THost>(main->ActiveMDIChild()) : nullptr;
    TWeak<TComponent> alive(V.HostComponent());
    if (child != nullptr && child != &V) child->Menus().CloseOnInput(Msg);
    if (!alive) return;
  }
  V.HideObjectHint();
  if (FInMainMenu && !FInMenu) {
    LeaveMainMenu();
  } else if (V.MenuChain()->FVisible) {
    V.MenuChain()->Hide();
  } else if (FInMenu) {
    V.SkinMenuClose();
  }
  if (V.IsMDIParent()) V.SendCancelModeToMDIControls();
}

// ---- Keys in the menus ----------------------------------------------------------------------------------

bool TvlVelmoraMenus::IsMenuBarKey(WORD Key) { return FBar && FBar->ActivateItemByAccel(Key); }

bool TvlVelmoraMenus::MenuBarEnterKey() { return FBar && FBar->OpenSelectedItem(); }

// The menus of an MDI child are the main form's: a key goes there while they are open.
bool TvlVelmoraMenus::HandedToMainForm(WORD Key) {
  if (!V.IsMDIChild()) return false;
  THost* main = MainFormHost(V);
  if (!main || !main->Menus().Busy()) return false;
  main->Menus().KeyDown(Key);
  return true;
}

bool TvlVelmoraMenus::IsTopPopupLevel() const { return V.MenuChain()->LevelCount() <= 1; }

// No popup is open, or the row selected in the deepest one has no submenu.
bool TvlVelmoraMenus::CanMoveRightInMenu() const {
  TvlSkinPopupWindow* last = V.MenuChain()->LastLevel();
  if (!last) return true;
  const int a = last->ActiveItem;
  TvlSkinMenuItem* row =
      a >= 0 && a < static_cast<int>(last->ItemList.size()) ? last->ItemList[static_cast<std::size_t>(a)].get() : nullptr;
  return !row || !row->MenuItem() || row->MenuItem()->Count() == 0;
}

void TvlVelmoraMenus::KeyToDeepestLevel(WORD Key) {
  if (!V.MenuChain()->FVisible) return;
  if (TvlSkinPopupWindow* level = V.MenuChain()->LastLevel()) level->PopupKeyDown(Key);
}

void TvlVelmoraMenus::KeyDown(WORD Key) {
  // Reached from the application's message hook (or by the program, or from a child's skinner),
  // outside any dispatch of this skinner: the menus' handlers may free the form, so the skinner
  // and its form are held until the key is done.
  TDispatchGuard guard(V.HostComponent());
  if (HandedToMainForm(Key)) return;
  if (FInMainMenu && IsMenuBarKey(Key)) return;
  if (Key == VK_ESCAPE && FInMainMenu && !FInMenu) {
    LeaveMainMenu();
    return;
  }
  if (Key == VK_LEFT && FInMainMenu && IsTopPopupLevel()) {
    if (FBar) FBar->SelectPriorItem();
    return;
  }
  if (Key == VK_RIGHT && FInMainMenu && CanMoveRightInMenu()) {
    if (FBar) FBar->SelectNextItem();
    return;
  }
  if (Key == VK_RETURN || Key == VK_DOWN) {
    if (MenuBarEnterKey()) return;
    KeyToDeepestLevel(Key);
    return;
  }
  KeyToDeepestLevel(Key);
  if (Key == VK_ESCAPE && V.MenuChain()->LevelCount() == 0) {
    if (FInMainMenu)
      EndMenuInMainMenu();
    else
      V.SkinMenuClose();
  }
}

// ---- Shortcuts -----------------------------------------------------------------------------------------

TMainMenu* TvlVelmoraMenus::ShortCutMenu() const {
  return FBar && FBar->MainMenu() ? FBar->MainMenu() : FMainMenu;
}

void TvlVelmoraMenus::FormShortCut(TMessage& Msg, bool& Handled) {
  // The application asks the form for a shortcut before the key reaches any dispatch: the
  // handlers may free the form, so the skinner and its form are held until the key is answered.
  TDispatchGuard guard(V.HostComponent());
  if (V.RunOnShortCut(Msg, Handled) && Handled) return;
  const auto key = static_cast<WORD>(Msg.WParam);
  // Alt as the key was pressed (the key data), Shift and Ctrl from the keyboard state.
  TShiftState shift = KeyboardStateToShiftState();
  if ((static_cast<std::uintptr_t>(Msg.LParam) & (std::uintptr_t{1} << 29)) != 0) shift.Include(TShiftStateFlag::ssAlt);
  const bool altAlone = shift == TShiftState{TShiftStateFlag::ssAlt};
  if (altAlone && key == VK_SPACE) {
    PopupSystemMenuAtButton();
    FInShortCut = false;
    Handled = true;
    return;
  }
  if (FInShortCut) {
    FInShortCut = false;
    Handled = false;
  }
  if (TMainMenu* menu = ShortCutMenu()) {
    if (altAlone && key != VK_F4 && IsMenuBarKey(key)) {
      Handled = true;
      return;
    }
    FInShortCut = menu->IsShortCut(key, shift);
    Handled = FInShortCut;
  }
  if (FInShortCut || !FBar) return;
  ChildMenuShortCut(key, shift, altAlone, Handled);
}

// The merged menu of an MDI child on the bar: Alt with a bar accelerator, else its shortcuts.
// Under FormShortCut's guard.
void TvlVelmoraMenus::ChildMenuShortCut(WORD Key, TShiftState Shift, bool AltAlone, bool& Handled) {
  TMainMenu* child = FBar->GetChildMainMenu();
  if (!child) return;
  if (AltAlone && IsMenuBarKey(Key)) {
    Handled = true;
    return;
  }
  FInShortCut = child->IsShortCut(Key, Shift);
  Handled = FInShortCut;
}

// ---- The system menu ------------------------------------------------------------------------------------

TMenuItem* TvlVelmoraMenus::SystemMenuItems() {
  if (TPopupMenu* own = V.SystemMenu()) {
    RebuildSystemMenu();
    return own->Items();
  }
  BuildDefaultSystemMenu();
  return FSysMenu->Items();
}

namespace {

// One run-time item of the system menu: shown in the current state or not, and its command.
struct TSystemEntry {
  const TSystemItem* Item;
  bool Shown;
  TNotifyEvent OnClick;
};

// The state-dependent items, in the built-in menu's order: minimize, maximize, restore, roll up,
// minimize to tray.
std::vector<TSystemEntry> StateEntries(TvlVelmoraMenus::THost* V) {
  const TWindowState state = V->WindowState();
  const TvlBorderIcons icons = V->BorderIcons();
  const bool maximizedChild =
      V->Form()->FormStyle() == TFormStyle::fsMDIChild && state == TWindowState::wsMaximized;
  return {
      {&kMinimizeItem, state != TWindowState::wsMinimized && icons.Contains(TvlBorderIcon::biMinimize),
       [V](TObject*) {
         if (V->MinimizesToTray())
           V->MinimizeToTray();
         else
           V->SetWindowState(TWindowState::wsMinimized);
       }},
      {&kMaximizeItem, state != TWindowState::wsMaximized && icons.Contains(TvlBorderIcon::biMaximize),
       [V](TObject*) { V->SetWindowState(TWindowState::wsMaximized); }},
      {&kRestoreItem, state != TWindowState::wsNormal || V->RollUpState(),
       [V](TObject*) {
         if (V->MaxRollUpState() || (V->RollUpState() && V->WindowState() == TWindowState::wsNormal))
           V->SetRollUpState(false);
         else
           V->SetWindowState(TWindowState::wsNormal);
       }},
      {&kRollUpItem,
       icons.Contains(TvlBorderIcon::biRollUp) && !V->RollUpState() && state != TWindowState::wsMinimized &&
           !maximizedChild,
       [V](TObject*) { V->SetRollUpState(true); }},
      {&kMinToTrayItem, icons.Contains(TvlBorderIcon::biMinimizeToTray), [V](TObject*) { V->MinimizeToTray(); }},
  };
}

// A run-time system-menu item of Menu with the interface text of V's skin (and, for close, the
// shortcut).
TMenuItem* NewSystemItem(TvlVelmoraMenus::THost* V, TMenu* Menu, const TSystemItem& Item, TNotifyEvent OnClick) {
  TMenuItem* i = NewItem(Menu, Item.Name, InterfaceText(V->SkinData(), Item.Key, Item.Caption), std::move(OnClick));
  if (&Item == &kCloseItem || &Item == &kTrayCloseItem)
    i->SetShortCut(TextToShortCut(V->Form()->FormStyle() == TFormStyle::fsMDIChild ? "Ctrl+F4" : "Alt+F4"));
  return i;
}

// The close item's command. The menus go with the skinner, which goes with its form.
TNotifyEvent CloseForm(TvlVelmoraMenus::THost& V) {
  return [form = V.Form()](TObject*) { form->Close(); };
}

}  // namespace

void TvlVelmoraMenus::BuildDefaultSystemMenu() {
  TMenuItem* root = FSysMenu->Items();
  while (root->Count() > 0) delete root->Items(root->Count() - 1);
  for (TSystemEntry& e : StateEntries(&V))
    if (e.Shown) root->Add(NewSystemItem(&V, FSysMenu, *e.Item, std::move(e.OnClick)));
  if (root->Count() > 0) root->Add(NewItem(FSysMenu, "", "-", nullptr));
  root->Add(NewSystemItem(&V, FSysMenu, kCloseItem, CloseForm(V)));
}

void TvlVelmoraMenus::RebuildSystemMenu() {
  TPopupMenu* own = V.SystemMenu();
  if (!V.CompletesSystemMenu() || !own) return;
  TMenuItem* root = own->Items();
  for (int i = 0; i < root->Count();) {
    if (IsRunTimeSystemItem(root->Items(i)->Name())) {
      delete root->Items(i);
      i = 0;  // the search starts again after each removal
    } else {
      ++i;
    }
  }
  // Ahead of the application's items: minimize, restore, maximize, roll up, minimize to tray.
  std::vector<TSystemEntry> entries = StateEntries(&V);
  std::swap(entries[1], entries[2]);
  int at = 0;
  for (TSystemEntry& e : entries)
    if (e.Shown) root->Insert(at++, NewSystemItem(&V, own, *e.Item, std::move(e.OnClick)));
  root->Add(NewSystemItem(&V, own, kCloseItem, CloseForm(V)));
}

void TvlVelmoraMenus::PopupSystemMenuFromRect(TRect R) {
  TMenuItem* items = SystemMenuItems();
  THost* shower = &V;
  if (V.IsMDIChild()) {
    // An MDI child's menu shows through the main form's skinner; none without one.
    shower = MainFormHost(V);
    if (!shower) return;
  }
  // Opened by the program, a caption button or Alt+Space, inside no dispatch of the showing
  // skinner: its handlers may free the form, so the skinner and its form are held meanwhile.
  TDispatchGuard guard(shower->HostComponent());
  shower->SkinMenuOpen();
  TvlSkinData* skin = shower->MenusSkinData() ? shower->MenusSkinData() : shower->SkinData();
  shower->MenuChain()->Popup(nullptr, skin, 0, R, items, false);
}

void TvlVelmoraMenus::PopupSystemMenuAtButton() {
  for (const auto& o : V.Objects()) {
    if (!o->Enabled) continue;
    TvlStdCommand command = TvlStdCommand::cmDefault;
    if (auto* b = dynamic_cast<TvlSkinStdButtonObject*>(o.get()))
      command = b->Command;
    else if (auto* a = dynamic_cast<TvlSkinAnimateObject*>(o.get()))
      command = a->Command;
    if (command != TvlStdCommand::cmSysMenu) continue;
    PopupSystemMenuFromRect(o->ScreenRect());
    return;
  }
}

void TvlVelmoraMenus::PopupSkinMenu(TMenu* Menu, TRect R, bool PopupUp) {
  if (!Menu) return;
  TDispatchGuard guard(V.HostComponent());  // as in PopupSystemMenuFromRect
  V.SkinMenuOpen();
  V.MenuChain()->Popup(nullptr, V.MenusSkinData() ? V.MenusSkinData() : V.SkinData(), 0, R, Menu->Items(), PopupUp);
}

void TvlVelmoraMenus::DoPopupMenu(TPopupMenu* Menu, int X, int Y) {
  if (!Menu) return;
  TDispatchGuard guard(V.HostComponent());  // as in PopupSystemMenuFromRect
  if (Menu->OnPopup) Menu->OnPopup(V.HostComponent());
  if (V.MenuChain()->FVisible) V.SkinMenuClose();
  V.SkinMenuOpen();
  V.MenuChain()->Popup(nullptr, V.SkinData(), 0, TRect{X, Y, X, Y}, Menu->Items(), false);
}

// ---- The tray menu ---------------------------------------------------------------------------------------

void TvlVelmoraMenus::CreateMenus() {
  FSysMenu = new TPopupMenu(V.HostComponent());
  FTrayMenu = new TvlSkinPopupMenu(V.HostComponent());
  FTrayMenu->FComponentForm = V.Form();
  // Filled before any skin is set: the built-in captions.
  TMenuItem* root = FTrayMenu->Items();
  THost* v = &V;
  root->Add(NewSystemItem(v, FTrayMenu, kTrayRestoreItem, [v](TObject*) { v->RestoreFromTray(); }));
  root->Add(NewItem(FTrayMenu, "", "-", nullptr));
  root->Add(NewSystemItem(v, FTrayMenu, kTrayCloseItem, CloseForm(V)));
}
