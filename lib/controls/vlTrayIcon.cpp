// The notification-area icon: the shell record, the mouse on the icon, the popup menu, the icon
// cycle, balloons, and hiding the application to the notification area and back.

#include "lib/controls/vlTrayIcon.h"

#include "lib/menus/vlSkinMenus.h"
#include "lib/drawing/vlUtils.h"
#include "platform/controls/Application.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Icon.h"
#include "platform/controls/ImageList.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Screen.h"
#include "platform/controls/Timers.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"
#include "platform/core/Utf8.h"

namespace {

// Keeps one notification-area icon described by a shell record whose window is a hidden message
// window, and turns the shell's callbacks into mouse, click, double-click and balloon events.
// Every add, delete or modify call first refreshes the icon handle and tip in the record, and
// FIconVisible follows the add and delete calls. A hook on the application window adds the icon
// again when the notification area is recreated, and hides the main form on minimize when
// MinimizeToTray is set; a hook on the owner form handles activation and showing. A click timer
// set to the double-click time separates single from double clicks, and an animate timer steps the
// icon through an image list.
constexpr UINT kIconId = 1;
// These are the flags for ordinary updates; a balloon adds NIF_INFO for one update only.
constexpr UINT kIconFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

// Texts of the record are cut to their field sizes, counted in characters.
std::string Cut(const std::string& Text, std::size_t Chars) { return std::string(Utf8Left(Text, Chars)); }

TShiftState AsyncShift() {
  TShiftState s;
  // A negative result means the key is down at the time of the callback, not at the time the
  // message was queued.
  if (GetAsyncKeyState(VK_SHIFT) < 0) s.Include(TShiftStateFlag::ssShift);
  if (GetAsyncKeyState(VK_CONTROL) < 0) s.Include(TShiftStateFlag::ssCtrl);
  if (GetAsyncKeyState(VK_MENU) < 0) s.Include(TShiftStateFlag::ssAlt);
  return s;
}

// The result is null when there is no main form or it is not a form.
TCustomForm* MainForm() { return dynamic_cast<TCustomForm*>(Application()->MainForm()); }

}  // namespace

// ---- Life -------------------------------------------------------------------------------------

TvlTrayIcon::TvlTrayIcon(TComponent* AOwner) : TComponent(AOwner) {
  // The shell broadcasts this registered message when the notification area is recreated;
  // AppWndProc listens for it.
  FTaskbarCreated = RegisterWindowMessage("TaskbarCreated");
  FIcon = std::make_unique<TIcon>();
  // The hidden window is created before the record is filled, because its handle is where the
  // shell sends callbacks.
  FHandle = AllocateHWnd([this](TMessage& M) { TrayWndProc(M); });
  FIconData.hWnd = FHandle;
  FIconData.uID = kIconId;
  FIconData.uFlags = kIconFlags;
  FIconData.uCallbackMessage = WM_vlTrayIconCallback;
  AnimateTimer = vlNewStoppedTimer(this, FAnimateTimerInterval, [this](TObject*) { AnimateTimerProc(); });
  // The click timer runs for the system double-click time, and a single click is reported only
  // after it ends without a double click.
  ClickTimer = vlNewStoppedTimer(this, GetDoubleClickTime(), [this](TObject*) { ClickTimerProc(); });
  if (TApplication* app = Application()) {
    if (FIcon->Empty() && DefaultToApplicationIcon()) {
      if (TIcon* appIcon = app->Icon(); appIcon && !appIcon->Empty()) FIcon->Assign(appIcon);
    }
    // The application window is made now: it is the one that hears the notification area come
    // back.
    (void)app->Handle();
    // The hook returns false, so the application window still handles every message itself.
    app->HookMainWindow([this](TMessage& M) { return AppWndProc(M); }, this);
  }
  if (auto* owner = OwnerControl())
    FFormHookId = owner->AddWindowProcHook([this](TMessage& M, const TWndMethod& Next) { FormWndProc(M, Next); });
}

TvlTrayIcon::~TvlTrayIcon() {
  // The icon is taken out of the notification area before the window that receives its callbacks
  // is destroyed.
  SetIconVisible(false);
  SetDesignPreview(false);
  ReplaceReference(FPopupMenu, static_cast<TvlSkinPopupMenu*>(nullptr));
  ReplaceReference(FIconList, static_cast<TCustomImageList*>(nullptr));
  if (FHandle) DeallocateHWnd(FHandle);
  FHandle = nullptr;
  if (Application()) Application()->UnhookMainWindow(this);
  TWinControl* owner = OwnerControl();
  // The hook is removed only while the owner is not itself being destroyed.
  if (owner && FFormHookId && !owner->ComponentState().Contains(TComponentStateFlag::csDestroying))
    owner->RemoveWindowProcHook(FFormHookId);
}

TWinControl* TvlTrayIcon::OwnerControl() const { return dynamic_cast<TWinControl*>(Owner()); }

void TvlTrayIcon::Loaded() {
  TComponent::Loaded();
  if (OwnerControl() && MinimizedOnStart) {
    // Starting minimized shows only the icon: the main form is not shown and the application
    // window is hidden.
    FIconVisible = true;
    MinimizeToTray = true;
    Application()->ShowMainForm = false;
    ShowWindow(Application()->Handle(), SW_HIDE);
  }
  ModifyTrayIcon();
  // The shell record is then made to match FIconVisible.
  if (FIconVisible)
    AddTrayIcon();
  else
    DeleteTrayIcon();
}

void TvlTrayIcon::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // The pointers are cleared so that a freed menu or list is never used.
  if (AComponent == FPopupMenu) FPopupMenu = nullptr;
  if (AComponent == FIconList) FIconList = nullptr;
}

// ---- The shell record --------------------------------------------------------------------------

void TvlTrayIcon::RefreshIconData() {
  FIconData.hIcon = FIcon->Empty() ? nullptr : FIcon->Handle();
  // The tip is empty when hints are off or the hint text is empty.
  FIconData.szTip = FShowHint && !FHint.empty() ? Cut(FHint, kNotifyTipChars) : std::string();
}

bool TvlTrayIcon::AddTrayIcon() {
  // While SettingPreview is set, the visible flag is left unchanged.
  if (!SettingPreview) FIconVisible = true;
  RefreshIconData();
  return Shell_NotifyIcon(NIM_ADD, &FIconData) != FALSE;
}

bool TvlTrayIcon::DeleteTrayIcon() {
  if (!SettingPreview) FIconVisible = false;
  RefreshIconData();
  return Shell_NotifyIcon(NIM_DELETE, &FIconData) != FALSE;
}

bool TvlTrayIcon::ModifyTrayIcon() {
  RefreshIconData();
  return Shell_NotifyIcon(NIM_MODIFY, &FIconData) != FALSE;
}

// ---- Properties ----------------------------------------------------------------------------------

void TvlTrayIcon::SetIcon(TIcon* Value) {
  if (Value)
    FIcon->Assign(Value);
  else
    FIcon = std::make_unique<TIcon>();
  ModifyTrayIcon();
}

void TvlTrayIcon::SetIconVisible(bool Value) {
  if (Value)
    AddTrayIcon();
  else
    DeleteTrayIcon();
}

void TvlTrayIcon::SetHint(const std::string& Value) {
  FHint = Value;
  ModifyTrayIcon();
}

void TvlTrayIcon::SetShowHint(bool Value) {
  FShowHint = Value;
  ModifyTrayIcon();
}

void TvlTrayIcon::SetPopupMenu(TvlSkinPopupMenu* Value) { ReplaceReference(FPopupMenu, Value); }

void TvlTrayIcon::SetIconIndex(int Value) {
  if (FIconList && FIconList->Count() > 0) {
    // For example, with 3 icons an index of 7 gives 2 and an index of -1 gives 0. With no icons
    // the index is 0 and the current icon stays.
    FIconIndex = std::clamp(Value, 0, FIconList->Count() - 1);
    FIconList->GetIcon(FIconIndex, FIcon.get());
  } else {
    FIconIndex = 0;
  }
  ModifyTrayIcon();
}

void TvlTrayIcon::SetIconList(TCustomImageList* Value) {
  ReplaceReference(FIconList, Value);
  SetIconIndex(0);
}

void TvlTrayIcon::SetCycleIcons(bool Value) {
  FCycleIcons = Value;
  if (Value) SetIconIndex(0);
  // The timer runs only when cycling is on and the interval is not zero.
  AnimateTimer->SetEnabled(Value && FAnimateTimerInterval > 0);
}

void TvlTrayIcon::SetAnimateTimerInterval(unsigned Value) {
  FAnimateTimerInterval = Value;
  AnimateTimer->SetInterval(Value);
  AnimateTimer->SetEnabled(FCycleIcons && Value > 0);
}

void TvlTrayIcon::SetDesignPreview(bool Value) {
  FDesignPreview = Value;
  SettingPreview = true;
  // The preview is a design-time aid: at run time nothing is added or removed by it.
  SettingPreview = false;
}

// ---- Events -----------------------------------------------------------------------------------------

void TvlTrayIcon::DoClick() {
  if (OnClick) OnClick(this);
}
void TvlTrayIcon::DoDblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TvlTrayIcon::DoCycle() {
  if (!OnCycle) return;
  int next = 0;
  // The next index wraps around: with 3 icons, index 2 is followed by 0. Without a list it is 0.
  if (FIconList) next = FIconIndex < FIconList->Count() - 1 ? FIconIndex + 1 : 0;
  OnCycle(this, next);
}
void TvlTrayIcon::DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TvlTrayIcon::DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TvlTrayIcon::DoMouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TvlTrayIcon::DoMinimizeToTray() {
  // NOTE: the application hides only when the icon is there: without a notification area the
  // hidden main form could never be reached again.
  if (AddTrayIcon()) HideMainForm();
}

// ---- The hidden window ----------------------------------------------------------------------------------

void TvlTrayIcon::TrayWndProc(TMessage& M) {
  if (M.Msg == WM_vlTrayIconCallback) {
    // The guard keeps the component alive while its event handlers run.
    TDispatchGuard guard(this);  // the icon's events may free it or its owner
    if (Enabled) IconMouse(static_cast<UINT>(M.LParam));
    return;
  }
  switch (M.Msg) {
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case WM_QUIT:
    case WM_USERCHANGED:
    // These messages are answered with 1 and are not passed to the default procedure, so the
    // hidden window does not close itself. For WM_QUERYENDSESSION, a result of 1 lets the session
    // end.
    case WM_NCDESTROY: M.Result = 1; return;
    default: M.Result = DefWindowProc(FHandle, M.Msg, M.WParam, M.LParam);
  }
}

void TvlTrayIcon::IconMouse(UINT MouseMessage) {
  TPoint p{};
  // The callback does not say where the mouse is, so the position is the cursor's position in
  // screen coordinates.
  GetCursorPos(&p);
  TShiftState shift = AsyncShift();
  const auto with = [shift](TShiftStateFlag Button) {
    TShiftState s = shift;
    s.Include(Button);
    return s;
  };
  switch (MouseMessage) {
    case WM_MOUSEMOVE: DoMouseMove(shift, p.X, p.Y); break;
    case WM_LBUTTONDOWN:
      ClickTimer->SetEnabled(false);
      // Turning the timer off and on again restarts the double-click window from this press.
      ClickTimer->SetEnabled(true);
      DoMouseDown(TMouseButton::mbLeft, with(TShiftStateFlag::ssLeft), p.X, p.Y);
      FClickStart = true;
      if (PopupByLeftButton) PopupAtCursor();
      break;
    case WM_RBUTTONDOWN:
      DoMouseDown(TMouseButton::mbRight, with(TShiftStateFlag::ssRight), p.X, p.Y);
      PopupAtCursor();
      break;
    case WM_MBUTTONDOWN: DoMouseDown(TMouseButton::mbMiddle, with(TShiftStateFlag::ssMiddle), p.X, p.Y); break;
    case WM_LBUTTONUP:
      if (FClickStart) FClickReady = true;
      // If the timer has already run out because the button was held longer than the double-click
      // time, the click fires now. Otherwise ClickTimerProc fires it.
      if (FClickStart && !ClickTimer->Enabled()) {
        FClickStart = FClickReady = false;
        DoClick();
      }
      FClickStart = false;
      DoMouseUp(TMouseButton::mbLeft, with(TShiftStateFlag::ssLeft), p.X, p.Y);
      break;
    case WM_RBUTTONUP: DoMouseUp(TMouseButton::mbRight, with(TShiftStateFlag::ssRight), p.X, p.Y); break;
    case WM_MBUTTONUP: DoMouseUp(TMouseButton::mbMiddle, with(TShiftStateFlag::ssMiddle), p.X, p.Y); break;
    case WM_LBUTTONDBLCLK:
      // A double click cancels the pending single click.
      FClickReady = false;
      IsDblClick = true;
      DoDblClick();
      // The menu's default item answers a double click when the menu opens by the right button.
      if (FPopupMenu && FPopupMenu->AutoPopup() && !PopupByLeftButton) {
        TMenuItem* root = FPopupMenu->Items();
        for (int i = 0; i < root->Count(); ++i)
          if (root->Items(i)->Default()) {
            root->Items(i)->Click();
            break;
          }
      }
      break;
    case NIN_BALLOONUSERCLICK:
      if (OnBalloonHintClick) OnBalloonHintClick(this);
      break;
    default: break;
  }
}

void TvlTrayIcon::ClickTimerProc() {
  ClickTimer->SetEnabled(false);
  // The pending single click fires only when no double click came during the timer's interval.
  if (!IsDblClick && FClickReady) {
    FClickReady = false;
    DoClick();
  }
  IsDblClick = false;
}

void TvlTrayIcon::PopupAtCursor() {
  if (!FPopupMenu || !FPopupMenu->AutoPopup()) return;
  TPoint p{};
  if (!GetCursorPos(&p)) return;
  TWeak<TvlSkinPopupMenu> menu(FPopupMenu);
  // Pending messages may free the menu, so it is checked again through the weak reference.
  Application()->ProcessMessages();
  if (!menu) return;
  // Bringing a window to the front before the popup and posting WM_NULL after it is the shell's
  // known pattern that lets a notification-area menu close when the user clicks elsewhere.
  SetForegroundWindow(FHandle);
  TWinControl* owner = OwnerControl();
  if (owner && owner->HandleAllocated()) SetForegroundWindow(owner->Handle());
  menu->SetPopupComponent(this);
  menu->Popup(p.X, p.Y);
  if (owner && owner->HandleAllocated()) PostMessage(owner->Handle(), WM_NULL, 0, 0);
}

// ---- The icon cycle and balloons ---------------------------------------------------------------------------

void TvlTrayIcon::AnimateTimerProc() {
  if (!FIconList || FIconList->Count() == 0) return;
  // The icon at the current index is shown, and then SetIconIndex advances with wraparound: with 3
  // icons it goes 0, 1, 2, 0.
  FIconList->GetIcon(std::min(FIconIndex, FIconList->Count() - 1), FIcon.get());
  DoCycle();
  ModifyTrayIcon();
  SetIconIndex(FIconIndex < FIconList->Count() - 1 ? FIconIndex + 1 : 0);
}

bool TvlTrayIcon::ShowBalloonHint(const std::string& Title, const std::string& Text, TvlBalloonHintIcon IconType) {
  // Any balloon already showing is cleared first.
  HideBalloonHint();
  FIconData.uFlags = kIconFlags | NIF_INFO;
  FIconData.szInfo = Cut(Text, kNotifyInfoChars);
  FIconData.szInfoTitle = Cut(Title, kNotifyInfoTitleChars);
  static constexpr DWORD kFlags[] = {NIIF_NONE, NIIF_INFO, NIIF_WARNING, NIIF_ERROR};
  // The ordinal of the icon type selects the shell flag from kFlags.
  FIconData.dwInfoFlags = kFlags[static_cast<int>(IconType)];
  const bool shown = ModifyTrayIcon();
  // NIF_INFO is dropped again, so later modify calls do not show the balloon again.
  FIconData.uFlags = kIconFlags;
  return shown;
}

bool TvlTrayIcon::HideBalloonHint() {
  FIconData.uFlags = kIconFlags | NIF_INFO;
  // An empty info text with NIF_INFO removes the balloon.
  FIconData.szInfo.clear();
  const bool done = ModifyTrayIcon();
  FIconData.uFlags = kIconFlags;
  return done;
}

bool TvlTrayIcon::BitmapToIcon(TBitmap* Bitmap, TIcon* Icon, TColor MaskColor) {
  if (!Bitmap || !Icon) return false;
  TImageList list(nullptr);
  list.SetWidth(16);
  list.SetHeight(16);
  // The bitmap is added as 16x16 with MaskColor as its transparent colour. True is returned
  // whenever both arguments are given.
  list.AddMasked(Bitmap, MaskColor);
  list.GetIcon(0, Icon);
  return true;
}

// ---- The application hidden and shown --------------------------------------------------------------------------

void TvlTrayIcon::HideMainForm() {
  TCustomForm* main = MainForm();
  if (!OwnerControl() || !main) return;
  main->Hide();
  ShowWindow(Application()->Handle(), SW_HIDE);
  main->Tag = vlTrayIconFormMark;
}

void TvlTrayIcon::ShowMainForm() {
  TCustomForm* main = MainForm();
  if (!OwnerControl() || !main) return;
  // The application window itself never shows here: restoring the application is restoring the
  // forms it minimized.
  if (Application()->Minimized()) Application()->Restore();
  main->Show();
  if (main->WindowState() == TWindowState::wsMinimized) main->SetWindowState(TWindowState::wsNormal);
  main->Tag = vlTrayIconFormMark;
  // The message is posted so the form can bring itself to the front after it has been shown.
  if (main->HandleAllocated()) PostMessage(main->Handle(), WM_vlTrayRestoreForeground, 0, 0);
}

bool TvlTrayIcon::AppWndProc(TMessage& M) {
  if (M.Msg == WM_SIZE && M.WParam == SIZE_MINIMIZED && MinimizeToTray) {
    DoMinimizeToTray();
  } else if (M.Msg == WM_WINDOWPOSCHANGED && SettingMDIForm && MainForm()) {
    if (MainForm()->FormStyle() == TFormStyle::fsMDIForm && MinimizedOnStart)
      ShowWindow(Application()->Handle(), SW_HIDE);
    // This is done only once: the flag is cleared after the first window-position change.
    SettingMDIForm = false;
  } else if (M.Msg == FTaskbarCreated && FIconVisible) {
    // The notification area came back: the icon goes in again.
    AddTrayIcon();
  }
  return false;  // the application window's own procedure goes on
}

void TvlTrayIcon::FormWndProc(TMessage& M, const TWndMethod& Next) {
  if (M.Msg == WM_ACTIVATE && (LOWORD(static_cast<std::uintptr_t>(M.WParam)) == WA_ACTIVE ||
                               LOWORD(static_cast<std::uintptr_t>(M.WParam)) == WA_CLICKACTIVE)) {
    if (TWinControl* active = Screen()->ActiveControl()) {
      // The active control gets focus back, unless the window losing activation is its parent.
      TWinControl* parent = active->Parent() ? active->Parent() : active;
      const auto losing = reinterpret_cast<HWND>(M.LParam);
      if (parent->HandleAllocated() && losing != parent->Handle() && active->CanFocus()) active->SetFocus();
    }
  } else if (M.Msg == WM_SHOWWINDOW && M.WParam != 0 && M.LParam == 0) {
    // Shown by a show call: the application comes back with it, its window to the front.
    if (Application()->Minimized()) Application()->Restore();
    if (TWinControl* owner = OwnerControl(); owner && owner->HandleAllocated()) SetForegroundWindow(owner->Handle());
  }
  // Every message still reaches the form's next procedure.
  Next(M);
}
