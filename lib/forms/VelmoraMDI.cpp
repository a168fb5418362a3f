// The MDI support of the form skinner: arranging the children of a skinned MDI parent (tile,
// cascade, the whole-family state commands), the procedure of the hooked MDI client window that
// paints the skinned background, and the children's entries in the window menu and the MDI tabs
// bar. The family bookkeeping (watched children, the client hook, a child's news) is
// TvlVelmoraMDIFamily's.

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/forms/Velmora.h"
#include "lib/controls/vlSkinBoxCtrlsCombo.h"
#include "lib/controls/vlSkinBoxCtrlsEdit.h"
#include "lib/data/vlSkinData.h"
#include "lib/forms/vlSkinMDITabsBar.h"
#include "lib/forms/vlSkinMainMenuBar.h"
#include "platform/controls/Application.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

// Yields nullptr when there is no application object or when its main form is not a TCustomForm,
// so every caller below must check the result.
TCustomForm* MainForm() {
  return Application() != nullptr ? dynamic_cast<TCustomForm*>(Application()->MainForm()) : nullptr;
}

// The MDI children of the parent with a form skinner, in the parent's order.
std::vector<TCustomForm*> Children(TCustomForm* Parent) {
  // Every MDI child is taken, skinned or not; callers that need the skinner look it up with
  // vlFindSkinForm and skip a nullptr. The vector is a snapshot, so children added or freed while
  // a caller loops over it are not seen.
  std::vector<TCustomForm*> out;
  for (int i = 0; i < Parent->MDIChildCount(); ++i) out.push_back(Parent->MDIChildren(i));
  return out;
}

// Integer division rounded up, e.g. CeilDiv(5, 2) = 3; a divisor of zero or less gives 0 instead
// of dividing by it.
int CeilDiv(int A, int B) { return B <= 0 ? 0 : (A + B - 1) / B; }

}  // namespace

// Returns the skinner of the first maximized child in the main form's child order, or nullptr
// without a main form or a skinned maximized child.
TvlVelmora* vlFindMaximizedMDIChildSkinForm() {
  TCustomForm* main = MainForm();
  if (main == nullptr) return nullptr;
  for (TCustomForm* c : Children(main))
    if (TvlVelmora* v = vlFindSkinForm(c); v != nullptr && v->WindowState() == TWindowState::wsMaximized) return v;
  return nullptr;
}

// Returns nullptr when there is no main form or no active child, or when the active child has no
// skinner.
TvlVelmora* vlFindActiveMDIChildSkinForm() {
  TCustomForm* main = MainForm();
  if (main == nullptr || main->ActiveMDIChild() == nullptr) return nullptr;
  return vlFindSkinForm(main->ActiveMDIChild());
}

TRect TvlVelmora::GetMDIClientArea() { return TvlVelmoraMDIFamily::MDIClientArea(); }

void TvlVelmora::MinimizeAll() {
  if (!IsMDIParent()) return;
  for (TCustomForm* c : Children(FForm))
    if (TvlVelmora* v = vlFindSkinForm(c)) v->SetWindowState(TWindowState::wsMinimized);
}

void TvlVelmora::MaximizeAll() {
  if (!IsMDIParent()) return;
  for (TCustomForm* c : Children(FForm))
    if (TvlVelmora* v = vlFindSkinForm(c)) v->SetWindowState(TWindowState::wsMaximized);
}

// Children already in the normal state are left as they are. A rolled-up child is unrolled only if
// the state change really left it normal.
void TvlVelmora::RestoreAll() {
  if (!IsMDIParent()) return;
  for (TCustomForm* c : Children(FForm)) {
    TvlVelmora* v = vlFindSkinForm(c);
    if (v == nullptr || v->WindowState() == TWindowState::wsNormal) continue;
    v->SetWindowState(TWindowState::wsNormal);
    if (v->WindowState() == TWindowState::wsNormal && v->RollUpState()) v->SetRollUpState(false);
  }
}

void TvlVelmora::CloseAll() {
  if (!IsMDIParent()) return;
  // The children are listed before any is closed, and closed from last to first. The weak
  // reference skips a child that an earlier Close has already freed.
  const std::vector<TCustomForm*> children = Children(FForm);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    TWeak<TComponent> alive(*it);
    if (alive) (*it)->Close();
  }
}

void TvlVelmora::Tile() {
  if (!IsMDIParent()) return;
  // Restoring first means minimized, maximized and rolled-up children are all tiled at normal
  // size.
  RestoreAll();
  const std::vector<TCustomForm*> children = Children(FForm);
  const int count = static_cast<int>(children.size());
  // Columns are the whole square root of the count. With 5 children there are 2 columns of
  // ceil(5/2) = 3 rows. With no children n is 0 and nothing is done.
  int n = static_cast<int>(std::sqrt(static_cast<double>(count)));
  if (n < 1) return;
  int rows = CeilDiv(count, n);
  const TRect area = GetMDIClientArea();
  const int w = area.Width(), h = area.Height();
  const int cw = w / n;
  int rh = h / rows;
  int xr = w, yb = h;
  // Children are placed from the last to the first, filling columns from right to left and each
  // column from bottom to top. Example: 5 children in 600 x 300 give cw = 300 and rh = 100.
  // Children 4, 3 and 2 go to the right column at y 200, 100 and 0. Then yb would go below zero,
  // so the left column holds children 1 and 0 with rh = 150.
  for (int k = count; k >= 1; --k) {
    children[static_cast<std::size_t>(k - 1)]->SetBounds(std::max(xr - cw, 0), std::max(yb - rh, 0), cw, rh);
    yb -= rh;
    if (yb - rh < 0) {
      // No room for another row in this column: the next column to the left.
      yb = h;
      xr -= cw;
      // The k - 1 children still unplaced share one column fewer, and their row height is
      // recomputed. At least one column and one row are kept so that the division stays defined.
      n = std::max(1, n - 1);
      rows = std::max(1, CeilDiv(k - 1, n));
      rh = h / rows;
    }
  }
}

void TvlVelmora::Cascade() {
  if (!IsMDIParent()) return;
  RestoreAll();
  const std::vector<TCustomForm*> children = Children(FForm);
  const int count = static_cast<int>(children.size());
  if (count == 0) return;
  const TRect area = GetMDIClientArea();
  const int w = area.Width(), h = area.Height();
  // The cascade step is the skin frame's caption depth, or the default caption height plus 3
  // without a skin. A step of zero or less would divide by zero below, so it returns.
  const int s = FSkinSupport ? FFrame.NewClRect.Top : DefCaptionHeight() + 3;
  if (s <= 0) return;
  // The number of steps that fit in the outer 20% of the width. Example: w = 800 and s = 25 give
  // (800 - 640) / 25 = 6. With 3 children this is capped to 2 steps, so the size is 800 - 50 = 750
  // wide, and never below the minimum size.
  const int d = (w - static_cast<int>(std::lround(w * 0.8))) / s;
  const int steps = d > count ? count - 1 : d;
  const int cw = std::max(w - s * steps, GetMinWidth()), ch = std::max(h - s * steps, GetMinHeight());
  int o = 0;
  // Children go from last to first, each offset s further down and right. A child that would pass
  // the right or bottom edge starts again at offset 0. Children with a bsSingle border keep their
  // own size.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    TCustomForm* c = *it;
    const bool single = c->BorderStyle() == TFormBorderStyle::bsSingle;
    const int cwi = single ? c->Width() : cw, chi = single ? c->Height() : ch;
    if (o + cwi > w || o + chi > h) o = 0;
    c->SetBounds(o, o, cwi, chi);
    o += s;
  }
}

// ---- Window menu ------------------------------------------------------------------------------------

namespace {

// A child's menu item is named after the child with this suffix added; ChildNameOf removes it
// again.
constexpr const char* kChildSuffix = "_VMRCHILDITEM";

// The child name an item stands for; false for an item of another kind.
bool ChildNameOf(const TMenuItem* Item, std::string& Name) {
  const std::string& n = Item->Name();
  const std::size_t at = n.find(kChildSuffix);
  if (at == std::string::npos) return false;
  Name = n.substr(0, at) + n.substr(at + std::string(kChildSuffix).size());
  return true;
}

// There is no window menu to keep unless the main form has a skinner.
TMenuItem* WindowMenu() {
  TCustomForm* main = MainForm();
  return main != nullptr && vlFindSkinForm(main) != nullptr ? main->WindowMenu() : nullptr;
}

}  // namespace

void TvlVelmora::AddChildToMenu(TCustomForm* Child) {
  TMenuItem* menu = WindowMenu();
  if (menu == nullptr || Child == nullptr) return;
  TvlVelmora* owner = vlFindSkinForm(Child);
  // The item is owned by the child's skinner when the child has one, otherwise by the child
  // itself. Its click goes to the main form's skinner, which is captured now.
  auto* item = new TMenuItem(owner != nullptr ? static_cast<TComponent*>(owner) : Child);
  item->SetName(Child->Name() + kChildSuffix);
  item->SetCaption(Child->Caption());
  TvlVelmora* main = vlFindSkinForm(MainForm());
  item->OnClick = [main](TObject* Sender) { main->MDIItemClick(Sender); };
  menu->Add(item);
  UpDateChildActiveInMenu();
}

void TvlVelmora::DeleteChildFromMenu(TCustomForm* Child) {
  TMenuItem* menu = WindowMenu();
  if (menu == nullptr || Child == nullptr) return;
  std::string name;
  // Only the first item carrying the child's name is removed. The loop stops at once, so the
  // shifted indexes after the delete are never used.
  for (int i = 0; i < menu->Count(); ++i)
    if (ChildNameOf(menu->Items(i), name) && name == Child->Name()) {
      delete menu->Items(i);
      break;
    }
  TCustomForm* main = MainForm();
  bool shown = false;
  for (int i = 0; main != nullptr && i < main->MDIChildCount(); ++i)
    if (main->MDIChildren(i) != Child && main->MDIChildren(i)->Visible()) shown = true;
  // When no other child is visible, the first remaining child item of any name is removed as well.
  if (!shown)
    for (int i = 0; i < menu->Count(); ++i)
      if (ChildNameOf(menu->Items(i), name)) {
        delete menu->Items(i);
        break;
      }
}

void TvlVelmora::UpDateChildCaptionInMenu(TCustomForm* Child) {
  TMenuItem* menu = WindowMenu();
  if (menu == nullptr || Child == nullptr) return;
  std::string name;
  for (int i = 0; i < menu->Count(); ++i)
    if (ChildNameOf(menu->Items(i), name) && name == Child->Name()) {
      menu->Items(i)->SetCaption(Child->Caption());
      return;
    }
}

void TvlVelmora::UpDateChildActiveInMenu() {
  TMenuItem* menu = WindowMenu();
  if (menu == nullptr) return;
  // WindowMenu is non-null only when MainForm() is, so this dereference is covered.
  TCustomForm* active = MainForm()->ActiveMDIChild();
  std::string name;
  for (int i = 0; i < menu->Count(); ++i)
    if (ChildNameOf(menu->Items(i), name)) menu->Items(i)->SetChecked(active != nullptr && name == active->Name());
}

void TvlVelmora::MDIItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TCustomForm* main = MainForm();
  std::string name;
  if (item == nullptr || main == nullptr || !ChildNameOf(item, name)) return;
  // Every child with the item's name is gathered as a weak reference before any is shown, because
  // showing one may free another. The skinner itself is checked before the menu is refreshed.
  std::vector<TWeak<TCustomForm>> named;
  for (TCustomForm* c : Children(main))
    if (c->Name() == name) named.emplace_back(c);
  TWeak<TvlVelmora> alive(this);
  for (auto& c : named)
    if (c) ShowMDIChild(c.Get());
  if (alive) UpDateChildActiveInMenu();
}

void TvlVelmora::ShowMDIChild(TCustomForm* Child) { TvlVelmoraMDIFamily::ShowChild(Child); }

// ---- MDI tabs bar -----------------------------------------------------------------------------------

namespace {

TvlSkinMDITabsBar* TabsBar() {
  TvlVelmora* main = vlFindSkinForm(MainForm());
  return main != nullptr ? main->MDITabsBar() : nullptr;
}

}  // namespace

void TvlVelmora::SetMDITabsBar(TvlSkinMDITabsBar* Value) { ReplaceReference(FMDITabsBar, Value); }

void TvlVelmora::AddChildToBar(TCustomForm* Child) {
  TvlSkinMDITabsBar* bar = TabsBar();
  if (bar == nullptr || Child == nullptr) return;
  bool accept = true;
  // The child's handler can veto the tab by clearing accept. The handler may free the bar, so the
  // bar is checked before it is used again.
  if (TvlVelmora* v = vlFindSkinForm(Child); v != nullptr && v->OnAcceptToMDITabsBar) {
    TWeak<TvlSkinMDITabsBar> alive(bar);
    v->OnAcceptToMDITabsBar(accept);
    if (!alive) return;
  }
  if (!accept) return;
  bar->AddTab(Child);
  // The child shown is the active one unless another stays on top.
  bar->UpdateActiveTab();
}

void TvlVelmora::DeleteChildFromBar(TCustomForm* Child) {
  TvlSkinMDITabsBar* bar = TabsBar();
  if (bar == nullptr || Child == nullptr) return;
  TWeak<TvlSkinMDITabsBar> alive(bar);
  // Deleting the tab may free the bar, so its active tab is refreshed only if it still exists.
  bar->DeleteTab(Child);
  if (alive) bar->UpdateActiveTab();
}

void TvlVelmora::RefreshMDIBarTab(TCustomForm* Child) {
  if (TvlSkinMDITabsBar* bar = TabsBar(); bar != nullptr && Child != nullptr) bar->RedrawTab(Child);
}

void TvlVelmora::RefreshMDITabsBar() {
  if (TvlSkinMDITabsBar* bar = TabsBar()) bar->UpdateActiveTab();
}

void TvlVelmora::RefreshMainMenuBar() {
  TvlVelmora* main = vlFindSkinForm(MainForm());
  TvlSkinMainMenuBar* bar = main != nullptr ? main->MainMenuBar() : nullptr;
  // The items are rebuilt only while a child's main menu is merged into the bar or ChildMenuIn is
  // set.
  if (bar != nullptr && (bar->GetChildMainMenu() != nullptr || bar->ChildMenuIn)) bar->UpDateItems();
}

// ---- Family messages ---------------------------------------------------------------------------------

TCustomForm* TvlVelmora::FindMaximizedMDIChild() const {
  TCustomForm* main = MainForm();
  if (main == nullptr) return nullptr;
  const auto maximized = [](TCustomForm* F) {
    TvlVelmora* v = vlFindSkinForm(F);
    return v != nullptr && v->WindowState() == TWindowState::wsMaximized;
  };
  // The active child wins when it is maximized; otherwise the first maximized child in order is
  // taken.
  if (TCustomForm* active = main->ActiveMDIChild(); active != nullptr && maximized(active)) return active;
  for (TCustomForm* c : Children(main))
    if (maximized(c)) return c;
  return nullptr;
}

void TvlVelmora::RefitMDIChildren() {
  if (!IsMDIParent()) return;
  TWeak<TvlVelmora> alive(this);
  // A child's handling may free another child: each is checked before it is told.
  std::vector<TWeak<TCustomForm>> children;
  for (TCustomForm* c : Children(FForm)) children.emplace_back(c);
  for (auto& c : children) {
    // Children without a window handle are skipped. If a child's handling frees this skinner, the
    // loop ends before it touches freed members.
    if (c && c->HandleAllocated()) SendMessage(c->Handle(), WM_vlMDIChildFitClient, 0, 0);
    if (!alive) return;
  }
  ArrangeMinimizedChildren();
}

void TvlVelmora::ArrangeMinimizedChildren() {
  if (!IsMDIParent()) return;
  for (TCustomForm* c : Children(FForm)) {
    TvlVelmora* v = vlFindSkinForm(c);
    if (v == nullptr || v->WindowState() != TWindowState::wsMinimized) continue;
    // Each skinned minimized child moves to the place FindMinimizedPlace gives it and keeps its
    // size.
    const TPoint at = v->FindMinimizedPlace();
    c->SetBounds(at.X, at.Y, c->Width(), c->Height());
  }
}

void TvlVelmora::SendCancelModeToMDIControls() {
  // Nothing is sent while the skinner has any component state set, when the form is not an MDI
  // parent, or when the form is hidden. Only visible, enabled skinned combo boxes and edits owned
  // by the form are told.
  if (!ComponentState().Empty() || !IsMDIParent() || !FForm->Visible()) return;
  std::vector<TWeak<TComponent>> targets;
  for (int i = 0; i < FForm->ComponentCount(); ++i) {
    TComponent* c = FForm->Components(i);
    auto* control = dynamic_cast<TWinControl*>(c);
    if (control == nullptr || !control->Visible() || !control->Enabled()) continue;
    if (dynamic_cast<TvlSkinCustomComboBox*>(c) != nullptr || dynamic_cast<TvlSkinCustomEdit*>(c) != nullptr)
      targets.emplace_back(c);
  }
  // A drop-down closing may free other controls: each is checked before it is told.
  for (auto& t : targets)
    if (auto* control = dynamic_cast<TWinControl*>(t.Get())) control->Perform(CM_CANCELMODE, 0, 0);
}

// ---- The MDI client window -------------------------------------------------------------------------

LRESULT TvlVelmora::MDIClientWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      // The client window keeps no edge and paints none.
      return 0;
    // Reports the activation change as handled without passing it to the previous procedure.
    case WM_NCACTIVATE: return 1;
    case WM_SIZE: {
      // The client window's procedure is reached outside any dispatch of a component: the
      // children's handlers may free the form, so the skinner and its form are held meanwhile.
      TDispatchGuard guard(this);
      // The previous procedure runs first, so the children are refitted to the client's new size.
      const LRESULT result = FMDIFamily->CallPrevClientProc(Wnd, Msg, WParam, LParam);
      RefitMDIChildren();
      // A logo or a stretched background depends on the client's size, so the whole area is erased
      // and repainted. StretchEffect applies when the skin has no MDI background picture;
      // MDIBGStretchEffect applies when it has one.
      const bool stretched =
          SkinUsable() && ((FSD->StretchEffect && FSD->MDIBGPictureIndex == -1) ||
                           (FSD->MDIBGStretchEffect && FSD->MDIBGPictureIndex != -1));
      if (!FLogoBitMap->Empty() || stretched) {
        const TRect r{0, 0, FForm->ClientWidth(), FForm->ClientHeight()};
        RedrawWindow(Wnd, &r, nullptr, RDW_ERASE | RDW_INVALIDATE);
      }
      return result;
    }
    case WM_ERASEBKGND: {
      const auto dc = reinterpret_cast<HDC>(WParam);
      // The choice of painter: no usable skin uses the default, an MDI background picture uses
      // PaintBG3, no background picture uses PaintBG, and otherwise PaintBG2. Returning 1 reports
      // that the background is erased.
      if (!SkinUsable())
        PaintMDIBGDefault(dc);
      else if (FSD->MDIBGPictureIndex != -1)
        PaintBG3(dc);
      else if (FSD->BGPictureIndex == -1)
        PaintBG(dc);
      else
        PaintBG2(dc);
      return 1;
    }
    // Every other message goes to the client window's previous procedure.
    default: return FMDIFamily->CallPrevClientProc(Wnd, Msg, WParam, LParam);
  }
}
