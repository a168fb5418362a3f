// The MDI family bookkeeping of a form skinner: the parent's watch over its children and its
// hook of the MDI client window, and what a child tells the parent's skinner.

#include "lib/forms/VelmoraMDIFamily.h"

#include <algorithm>

#include "lib/forms/VelmoraTypes.h"
#include "lib/forms/vlFindFormHost.h"
#include "lib/forms/vlSkinMainMenuBar.h"
#include "platform/controls/Application.h"
#include "platform/controls/Component.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/WindowTree.h"

namespace {

// The skinner of the application's main form when that is an MDI parent.
TvlVelmoraMDIFamily::THost* MainFormSkinner() {
  auto* f = dynamic_cast<TCustomForm*>(Application() != nullptr ? Application()->MainForm() : nullptr);
  return f != nullptr && f->FormStyle() == TFormStyle::fsMDIForm ? vlFindFormHost<TvlVelmoraMDIFamily::THost>(f)
                                                                   : nullptr;
}

// The procedure the hooked client windows share: the skinner is found through the client's
// parent form, so no table of hooks is kept.
LRESULT HookedClientProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* form = dynamic_cast<TCustomForm*>(FindControl(GetParent(Wnd)));
  if (auto* v = vlFindFormHost<TvlVelmoraMDIFamily::THost>(form); v != nullptr && v->MDIFamily().HookedClient() == Wnd)
    return v->MDIClientWindowProc(Wnd, Msg, WParam, LParam);
  return DefWindowProc(Wnd, Msg, WParam, LParam);
}

}  // namespace

TRect TvlVelmoraMDIFamily::MDIClientArea() {
  auto* main = dynamic_cast<TCustomForm*>(Application() != nullptr ? Application()->MainForm() : nullptr);
  if (main == nullptr) return {};
  TRect r{0, 0, main->ClientWidth(), main->ClientHeight()};
  for (int i = 0; i < main->ControlCount(); ++i) {
    TControl* c = main->Controls(i);
    if (!c->Visible()) continue;
    switch (c->Align()) {
      case TAlign::alLeft: r.Left = std::max(r.Left, c->Left() + c->Width()); break;
      case TAlign::alTop: r.Top = std::max(r.Top, c->Top() + c->Height()); break;
      case TAlign::alRight: r.Right = std::min(r.Right, c->Left()); break;
      case TAlign::alBottom: r.Bottom = std::min(r.Bottom, c->Top()); break;
      default: break;
    }
  }
  return r;
}

void TvlVelmoraMDIFamily::ShowChild(TCustomForm* Child) {
  if (Child == nullptr) return;
  TWeak<TCustomForm> alive(Child);
  THost* v = vlFindFormHost<THost>(Child);
  if (v != nullptr && v->WindowState() == TWindowState::wsMinimized) v->SetWindowState(TWindowState::wsNormal);
  if (!alive) return;
  Child->Show();
  if (!alive) return;
  // A child already shown comes to the top of the client area, which makes it the active one.
  if (Child->HandleAllocated())
    SetWindowPos(Child->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  auto* mainForm = dynamic_cast<TCustomForm*>(Application() != nullptr ? Application()->MainForm() : nullptr);
  if (THost* main = vlFindFormHost<THost>(mainForm)) {
    TWeak<TComponent> mainAlive(main->HostComponent());
    main->UpDateChildActiveInMenu();
    if (mainAlive) main->RefreshMDITabsBar();
    if (mainAlive) main->RefreshMainMenuBar();
  }
}

// ---- On the parent ------------------------------------------------------------------------------------

void TvlVelmoraMDIFamily::Watch(TCustomForm* Child) {
  if (Child == nullptr || std::find(FWatchedChildren.begin(), FWatchedChildren.end(), Child) != FWatchedChildren.end())
    return;
  FWatchedChildren.push_back(Child);
  Child->FreeNotification(V.HostComponent());
}

bool TvlVelmoraMDIFamily::ChildGone(TComponent* AComponent) {
  const auto it = std::find(FWatchedChildren.begin(), FWatchedChildren.end(), AComponent);
  if (it == FWatchedChildren.end()) return false;
  FWatchedChildren.erase(it);
  // The child is half gone (it left the family list already): nothing of it is used. A freed
  // window sends no destroy message to its skinner, so the parent notices here that a maximized
  // child may be gone.
  if (V.HostComponent()->ComponentState().Contains(TComponentStateFlag::csDestroying)) return true;
  FChildMaximized = V.FindMaximizedMDIChild() != nullptr;
  V.SendNCPaint();
  if (V.MainMenuBar() != nullptr) V.MainMenuBar()->UpdateChildButtons();
  return true;
}

void TvlVelmoraMDIFamily::FamilyMessage(UINT Msg) {
  switch (Msg) {
    case WM_vlMDIChildFitClient:
      if (V.IsMaximizedMDIChild()) {
        const TRect area = MDIClientArea();
        V.Form()->SetBounds(0, 0, area.Width(), area.Height());
      }
      return;
    case WM_vlMDIChildMaximized:
      FChildMaximized = true;
      V.SendNCPaint();
      if (V.MainMenuBar() != nullptr) V.MainMenuBar()->ShowChildButtons();
      return;
    case WM_vlMDIChildRestored:
      if (V.FindMaximizedMDIChild() == nullptr) FChildMaximized = false;
      V.SendNCPaint();
      if (V.MainMenuBar() != nullptr) V.MainMenuBar()->UpdateChildButtons();
      return;
    default: return;
  }
}

void TvlVelmoraMDIFamily::HookClient() {
  TCustomForm* form = V.Form();
  if (!V.IsMDIParent() || !form->HandleAllocated()) return;
  HWND client = form->ClientHandle();
  if (client == nullptr || client == FClientWnd) return;
  // A client window made anew (the form's window was recreated) is hooked afresh; the old one
  // went with the old window.
  FClientWnd = client;
  FPrevClientProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(client, GWLP_WNDPROC));
  SetWindowLongPtr(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookedClientProc));
  V.RefreshFrameSize();
}

void TvlVelmoraMDIFamily::UnhookClient() {
  if (FClientWnd != nullptr && IsWindow(FClientWnd) &&
      GetWindowLongPtr(FClientWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&HookedClientProc))
    SetWindowLongPtr(FClientWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FPrevClientProc));
  FClientWnd = nullptr;
  FPrevClientProc = nullptr;
}

LRESULT TvlVelmoraMDIFamily::CallPrevClientProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) const {
  return CallWindowProc(FPrevClientProc, Wnd, Msg, WParam, LParam);
}

// ---- On a child ---------------------------------------------------------------------------------------

void TvlVelmoraMDIFamily::TellMainForm(UINT Msg) const {
  TCustomForm* main = dynamic_cast<TCustomForm*>(Application() != nullptr ? Application()->MainForm() : nullptr);
  if (main != nullptr && main != V.Form() && main->HandleAllocated() &&
      !main->ComponentState().Contains(TComponentStateFlag::csDestroying))
    SendMessage(main->Handle(), Msg, 0, 0);
}

bool TvlVelmoraMDIFamily::ChildDestroyed() {
  TWeak<TComponent> alive(V.HostComponent());
  V.TakeNormalState();
  TellMainForm(WM_vlMDIChildRestored);
  if (!alive) return false;
  if (THost* main = MainFormSkinner()) {
    main->RefreshMainMenuBar();
    main->RefreshMDITabsBar();
  }
  return static_cast<bool>(alive);
}

void TvlVelmoraMDIFamily::ChildActivated() const {
  if (THost* main = MainFormSkinner()) {
    main->UpDateChildActiveInMenu();
    main->RefreshMDITabsBar();
    main->RefreshMainMenuBar();
  }
}

void TvlVelmoraMDIFamily::ChildCaptionChanged() const {
  if (THost* main = MainFormSkinner()) {
    main->UpDateChildCaptionInMenu(V.Form());
    main->RefreshMDIBarTab(V.Form());
  }
}

void TvlVelmoraMDIFamily::ChildShown(bool Shown) const {
  THost* main = MainFormSkinner();
  if (main == nullptr) return;
  TWeak<TComponent> alive(V.HostComponent());
  TWeak<TComponent> mainAlive(main->HostComponent());
  if (Shown) main->MDIFamily().Watch(V.Form());
  if (Shown) main->AddChildToMenu(V.Form());
  else main->DeleteChildFromMenu(V.Form());
  if (!mainAlive || !alive) return;
  if (Shown) main->AddChildToBar(V.Form());
  else main->DeleteChildFromBar(V.Form());
}

void TvlVelmoraMDIFamily::ChildNCActivated() const {
  if (V.IsMaximizedMDIChild()) TellMainForm(WM_NCPAINT);
  if (THost* main = MainFormSkinner()) {
    TWeak<TComponent> mainAlive(main->HostComponent());
    main->RefreshMainMenuBar();
    if (mainAlive) main->RefreshMDITabsBar();
    if (mainAlive) main->UpDateChildActiveInMenu();
  }
}
