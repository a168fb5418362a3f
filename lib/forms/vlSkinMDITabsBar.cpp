// The MDI tabs bar: its tabs, layout, pointer handling (hover, switching, close buttons,
// dragging to reorder, the child's system menu) and the two list menus. The drawing is in
// vlSkinMDITabsBarPaint.cpp.

#include "lib/forms/vlSkinMDITabsBar.h"

#include <algorithm>

#include "lib/forms/VelmoraMDIFamily.h"
#include "lib/forms/vlFindFormHost.h"
#include "lib/data/vlDataSkinControls.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/controls/vlSkinCtrlsMenuButton.h"
#include "lib/data/vlSkinData.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/drawing/vlUtils.h"
#include "platform/controls/Application.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Graphic.h"
#include "platform/windowing/Input.h"
#include "platform/controls/Menus.h"

using namespace vlskinctrls_detail;

namespace {

// The list buttons are this wide. LayoutTabs starts the first tab after one such width, and it
// keeps one more free at the right when tabs overflow.
constexpr int kListButtonWidth = 15;
// Every list menu item is named after its child's Name plus one of these suffixes. ChildNameOf
// takes the suffix off again to find the child.
constexpr const char* kListSuffix = "_VMRCHILDITEMBAR";
constexpr const char* kHideListSuffix = "_VMRCHILDITEMBARHIDE";

// nullptr without an application object, or when its main form is not a TCustomForm.
TCustomForm* MainForm() {
  return Application() != nullptr ? dynamic_cast<TCustomForm*>(Application()->MainForm()) : nullptr;
}

// The child name of a list item: its name with the suffix taken off (the longer suffix first).
std::string ChildNameOf(const std::string& ItemName) {
  // The hide suffix starts with the plain one, so it is tried first. Otherwise
  // "Doc1_VMRCHILDITEMBARHIDE" would lose only the plain part and keep "HIDE". The first place the
  // suffix occurs is cut out, and whatever follows it is kept.
  for (const char* suffix : {kHideListSuffix, kListSuffix}) {
    const std::size_t at = ItemName.find(suffix);
    if (at != std::string::npos) return ItemName.substr(0, at) + ItemName.substr(at + std::string(suffix).size());
  }
  return ItemName;
}

}  // namespace

// ---- Tabs --------------------------------------------------------------------------------------------

TvlMDITab::TvlMDITab(TvlSkinMDITabsBar* AParentBar, TCustomForm* AChild) : TabsBar(AParentBar), FChild(AChild) {}

// Both popup menus are owned by the bar and refill their items each time they pop up, so they
// always list the tabs of that moment.
TvlSkinMDITabsBar::TvlSkinMDITabsBar(TComponent* AOwner)
    : TvlSkinControl(AOwner), FDefaultFont(std::make_unique<TFont>()) {
  FSkinDataName = "tab";
  FDefaultFont->SetName("Arial");
  FDefaultFont->SetHeight(14);
  FDefaultFont->SetStyle(TFontStyles{});
  // The default size is 150 wide by FDefaultHeight (21).
  SetBounds(0, 0, 150, FDefaultHeight);
  FListMenu = new TvlSkinPopupMenu(this);
  FListMenu->OnPopup = [this](TObject*) { RebuildListMenu(); };
  FHideListMenu = new TvlSkinPopupMenu(this);
  FHideListMenu->OnPopup = [this](TObject*) { RebuildHideListMenu(); };
}

// Each child still tabbed stops notifying the bar. Dropping the skinner reference clears VMR and
// FVelmoraComponent.
TvlSkinMDITabsBar::~TvlSkinMDITabsBar() {
  for (auto& t : ObjectList)
    if (TCustomForm* c = t->Child()) c->RemoveFreeNotification(this);
  SetVelmora(nullptr);
}

// Linear search. A nullptr Child matches a tab whose child is already gone, since Child() then
// returns nullptr.
int TvlSkinMDITabsBar::IndexOfChild(const TCustomForm* Child) const {
  for (std::size_t i = 0; i < ObjectList.size(); ++i)
    if (ObjectList[i]->Child() == Child) return static_cast<int>(i);
  return -1;
}

// nullptr and an already tabbed child are ignored. The free notification lets Notification drop
// the tab if the child is freed without DeleteTab. The list button is made with the first tab
// only.
void TvlSkinMDITabsBar::AddTab(TCustomForm* Child) {
  if (Child == nullptr || IndexOfChild(Child) != -1) return;
  ObjectList.push_back(std::make_unique<TvlMDITab>(this, Child));
  Child->FreeNotification(this);
  if (FListButton == nullptr) CreateListButton();
  Repaint();
}

void TvlSkinMDITabsBar::DeleteTab(TCustomForm* Child) {
  const int index = IndexOfChild(Child);
  if (index == -1) return;
  // OnTabMouseLeave may free the bar or change the list, so the bar's life is checked and the
  // child's index is looked up again after it.
  TWeak<TvlSkinMDITabsBar> alive(this);
  if (ActiveTabIndex == index) {
    if (OnTabMouseLeave) OnTabMouseLeave(ObjectList[static_cast<std::size_t>(index)].get());
    if (!alive) return;
    ActiveTabIndex = OldTabIndex = -1;
  } else if (ActiveTabIndex > index) {
    --ActiveTabIndex;
    OldTabIndex = ActiveTabIndex;
  }
  // The list may have changed in the handler.
  const int now = IndexOfChild(Child);
  if (now == -1) return;
  if (Child != nullptr) Child->RemoveFreeNotification(this);
  ObjectList.erase(ObjectList.begin() + now);
  // A press or drag in progress is dropped, because DragIndex may now name another tab.
  if (IsDrag || FDown) {
    IsDrag = FDown = false;
    DragIndex = -1;
    TabDX = 0;
  }
  // The list button goes with the last tab.
  if (ObjectList.empty()) {
    delete FListButton;
    FListButton = nullptr;
  }
  Repaint();
}

void TvlSkinMDITabsBar::UpdateActiveTab() {
  TCustomForm* main = MainForm();
  TCustomForm* active = main != nullptr ? main->ActiveMDIChild() : nullptr;
  // Without an active MDI child the tabs keep their Active flags and nothing is repainted.
  if (active == nullptr) return;
  for (auto& t : ObjectList) t->Active = t->Child() == active;
  Repaint();
}

void TvlSkinMDITabsBar::RedrawTab(TCustomForm* Child) {
  const int index = IndexOfChild(Child);
  // The index check only skips the repaint for a child the bar has no tab for.
  if (index == -1 || !HandleAllocated()) return;
  // One tab is drawn over the bar's off-screen image: the whole bar is composed at once.
  Repaint();
}

TvlMDITab* TvlSkinMDITabsBar::GetTab(int X, int Y) const {
  const int i = GetTabIndex(X, Y);
  return i == -1 ? nullptr : ObjectList[static_cast<std::size_t>(i)].get();
}

// Adjacent tabs share an edge (tab i's Right equals tab i+1's Left), and the first match wins. A
// point on that edge belongs to the lower index. Hidden tabs are never hit.
int TvlSkinMDITabsBar::GetTabIndex(int X, int Y) const {
  for (std::size_t i = 0; i < ObjectList.size(); ++i) {
    const TvlMDITab& t = *ObjectList[i];
    const TRect& r = t.ObjectRect;
    if (t.Visible && X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom) return static_cast<int>(i);
  }
  return -1;
}

// The element's close image decides the width, and 14 stands in without it.
int TvlSkinMDITabsBar::GetCloseSize() const {
  if (FIndex == -1 || IsNullRect(CloseButtonRect)) return 14;
  return CloseButtonRect.Width();
}

// In the tab kind, the bottom FBottomOffset rows are a band under the tabs. In the button kind,
// the tabs use the full height.
int TvlSkinMDITabsBar::TabAreaHeight() const {
  return FTabKind == TvlSkinMDITabKind::vltkButton ? Height() : Height() - FBottomOffset;
}

// Example: Width 400, 3 tabs, default width 100. w = min(385/3 = 128, 100) = 100, so the tabs span
// 15-115, 115-215 and 215-315. With Width 200, w = min(61, 100) = 61 and the last tab is stretched
// to 200.
void TvlSkinMDITabsBar::LayoutTabs() {
  FInVisibleCount = 0;
  const int count = static_cast<int>(ObjectList.size());
  if (count == 0) return;
  const int h = TabAreaHeight();
  const int w = std::min((Width() - kListButtonWidth) / count, FDefaultTabWidth);
  int limit = Width();
  // Overflow layout when tabs would be narrower than FMinTabWidth. With Width 200 and a minimum of
  // 80: n = (200 - 30) / 80 = 2, so two tabs show, the third is hidden with an empty rect, and
  // FInVisibleCount is 1. A zero minimum never takes this path.
  if (FMinTabWidth != 0 && w < FMinTabWidth) {
    const int n = (Width() - 2 * kListButtonWidth) / FMinTabWidth;
    for (int i = 0; i < count; ++i) {
      TvlMDITab& t = *ObjectList[static_cast<std::size_t>(i)];
      if (i < n) {
        t.ObjectRect = TRect{kListButtonWidth + i * FMinTabWidth, 0, kListButtonWidth + (i + 1) * FMinTabWidth, h};
        t.Visible = true;
      } else {
        t.ObjectRect = TRect{};
        t.Visible = false;
        ++FInVisibleCount;
      }
    }
    // The dragged tab may then not reach the right list button width.
    limit = Width() - kListButtonWidth;
  } else {
    for (int i = 0; i < count; ++i) {
      TvlMDITab& t = *ObjectList[static_cast<std::size_t>(i)];
      t.ObjectRect = TRect{kListButtonWidth + i * w, 0, kListButtonWidth + (i + 1) * w, h};
      t.Visible = true;
    }
    // Integer division leaves spare pixels. When tabs are shrunk, the last one takes them so the
    // row ends at the bar's right edge.
    if (w < FDefaultTabWidth) ObjectList.back()->ObjectRect.Right = Width();
  }
  // The dragged tab is shifted by TabDX and clamped to [0, limit - width]. A tab at 115, 100 wide,
  // dragged by -200, lands at 0.
  if (IsDrag && DragIndex >= 0 && DragIndex < count) {
    // The dragged tab follows the pointer, kept inside the bar.
    TRect& r = ObjectList[static_cast<std::size_t>(DragIndex)]->ObjectRect;
    const int width = r.Width();
    const int left = std::clamp(r.Left + TabDX, 0, std::max(0, limit - width));
    r = TRect{left, r.Top, left + width, r.Bottom};
  }
}

// ---- Properties ----------------------------------------------------------------------------------------

void TvlSkinMDITabsBar::SetShowCloseButtons(bool Value) {
  // The setters only store the value and repaint; the layout is recomputed from it when drawing.
  FShowCloseButtons = Value;
  Repaint();
}

void TvlSkinMDITabsBar::SetTabKind(TvlSkinMDITabKind Value) {
  FTabKind = Value;
  // Realign is only needed with a skin element, because only then does AdjustClientRect cut the
  // band off for the tab kind.
  if (FIndex != -1) {
    Realign();
    Repaint();
  }
}

void TvlSkinMDITabsBar::SetVelmora(THost* Value) {
  // The skinner's component is kept beside VMR so Notification can recognise the skinner being
  // freed by comparing pointers.
  ReplaceReference(FVelmoraComponent, Value ? Value->HostComponent() : nullptr);
  VMR = Value;
}

void TvlSkinMDITabsBar::SetUseSkinSize(bool Value) {
  FUseSkinSize = Value;
  Repaint();
}

void TvlSkinMDITabsBar::SetDefaultHeight(int Value) {
  FDefaultHeight = Value;
  // With a skin element the height comes from ChangeSkinData, so the new default only applies
  // without one.
  if (FIndex == -1 && Value > 0) SetHeight(Value);
}

void TvlSkinMDITabsBar::SetDefaultFont(TFont* Value) {
  FDefaultFont->Assign(Value);
  Repaint();
}

void TvlSkinMDITabsBar::SetDefaultTabWidth(int Value) {
  // Kept at least 1 so that LayoutTabs' min() never yields zero-width tabs.
  FDefaultTabWidth = std::max(1, Value);
  Repaint();
}

void TvlSkinMDITabsBar::SetMinTabWidth(int Value) {
  // 0 turns the overflow layout off.
  FMinTabWidth = std::max(0, Value);
  Repaint();
}

void TvlSkinMDITabsBar::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // Compared only: a skinner being freed is no longer whole enough to ask.
  if (AComponent == FVelmoraComponent) {
    VMR = nullptr;
    FVelmoraComponent = nullptr;
  }
  if (AComponent == FListButton) FListButton = nullptr;
  if (AComponent == FHideListButton) FHideListButton = nullptr;
  if (AComponent == FListMenu) FListMenu = nullptr;
  if (AComponent == FHideListMenu) FHideListMenu = nullptr;
  // Picture was taken from FSD, so it is dropped with it.
  if (AComponent == FSD) Picture = nullptr;
  // A child freed without being hidden first takes its tab with it. The form is half gone
  // here: it is only compared, never used.
  const auto gone = std::find_if(ObjectList.begin(), ObjectList.end(), [AComponent](const auto& t) {
    return static_cast<TComponent*>(t->Child()) == AComponent;
  });
  // Hover and drag indices may have shifted with the erase, so they are reset rather than
  // adjusted. The invalidate is skipped while the bar itself is being destroyed.
  if (gone != ObjectList.end()) {
    ObjectList.erase(gone);
    ActiveTabIndex = OldTabIndex = -1;
    IsDrag = FDown = false;
    DragIndex = -1;
    if (ObjectList.empty() && FListButton != nullptr) {
      delete FListButton;
      FListButton = nullptr;
    }
    if (HandleAllocated() && !ComponentState().Contains(TComponentStateFlag::csDestroying)) Invalidate();
  }
}

// ---- Skin ----------------------------------------------------------------------------------------------

void TvlSkinMDITabsBar::GetSkinData() {
  TvlSkinControl::GetSkinData();
  auto* e = dynamic_cast<TvlDataSkinTabControl*>(vlControlElement(FSD, FIndex));
  // Without a tab element the bar falls back to its built-in look with no band and no active-tab
  // offset.
  if (e == nullptr) {
    FIndex = -1;
    Picture = nullptr;
    FBottomOffset = 0;
    FActiveTabOffset = 0;
    return;
  }
  Picture = vlSkinPicture(FSD, e->PictureIndex);
  TabRect = e->TabRect;
  // An empty hover or active tab image falls back to the normal tab image.
  ActiveTabRect = IsNullRect(e->ActiveTabRect) ? TabRect : e->ActiveTabRect;
  MouseInTabRect = IsNullRect(e->MouseInTabRect) ? TabRect : e->MouseInTabRect;
  TabsBGRect = e->TabsBGRect;
  TabLeftOffset = e->TabLeftOffset;
  TabRightOffset = e->TabRightOffset;
  FontName = e->FontName;
  FontStyle = e->FontStyle;
  FontHeight = e->FontHeight;
  FontColor = e->FontColor;
  ActiveFontColor = e->ActiveFontColor;
  MouseInFontColor = e->MouseInFontColor;
  UpDown = e->UpDown;
  TabStretchEffect = e->TabStretchEffect;
  // The hover and pressed close images fall back in the bar's own copies; the skin's
  // description is shared and stays as it was read.
  CloseButtonRect = e->CloseButtonRect;
  // A chain of fallbacks: an empty pressed close image takes the hover one, and an empty hover
  // image takes the normal one.
  ClosebuttonActiveRect = IsNullRect(e->CloseButtonActiveRect) ? CloseButtonRect : e->CloseButtonActiveRect;
  CloseButtonDownRect = IsNullRect(e->CloseButtonDownRect) ? ClosebuttonActiveRect : e->CloseButtonDownRect;
  ButtonTransparent = e->ButtonTransparent;
  ButtonTransparentColor = e->ButtonTransparentColor;
  LTPoint = e->LTPoint, RTPoint = e->RTPoint, LBPoint = e->LBPoint, RBPoint = e->RBPoint;
  ClRect = e->ClRect;
  SkinRect = e->SkinRect;
  LeftStretch = e->LeftStretch, TopStretch = e->TopStretch, RightStretch = e->RightStretch;
  BottomStretch = e->BottomStretch;
  StretchEffect = e->StretchEffect;
  StretchType = e->StretchType;
  // A negative ClRect.Top gives no band.
  FBottomOffset = std::max(0, ClRect.Top);
  FActiveTabOffset = ActiveTabRect.Height() - TabRect.Height();
}

void TvlSkinMDITabsBar::ChangeSkinData() {
  TvlSkinControl::ChangeSkinData();
  GetSkinData();
  FCloseSize = GetCloseSize();
  // Skin size: a TabRect 20 tall with ClRect.Top 3 gives height 23 in the tab kind and 20 in the
  // button kind. Otherwise the default height applies, if it is positive.
  if (FIndex != -1 && FUseSkinSize && TabRect.Height() > 0)
    SetHeight(TabRect.Height() + (FTabKind == TvlSkinMDITabKind::vltkTab ? FBottomOffset : 0));
  else if (FDefaultHeight > 0)
    SetHeight(FDefaultHeight);
  // The list buttons follow the bar's new skin.
  for (TvlSkinMenuSpeedButton* b : {FListButton, FHideListButton})
    if (b != nullptr) b->SetSkinData(FSD);
  Repaint();
  Realign();
}

void TvlSkinMDITabsBar::AdjustClientRect(TRect& Rect) {
  TvlSkinControl::AdjustClientRect(Rect);
  // Excluding the band keeps controls aligned inside the bar, such as the list buttons, within the
  // tab row.
  if (FTabKind == TvlSkinMDITabKind::vltkTab && FIndex != -1) Rect.Bottom -= FBottomOffset;
}

// With a transparent tabs skin the bar repaints when its parent moves, or when it moves itself
// while not aligned, so its look is redrawn at the new place.
void TvlSkinMDITabsBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_vlParentMoved:
      if (FIndex != -1 && FSD != nullptr && FSD->MDITabsTransparent) Repaint();
      return;
    case WM_MOVE:
      TvlSkinControl::Dispatch(Message);
      if (FIndex != -1 && FSD != nullptr && FSD->MDITabsTransparent && Align() == TAlign::alNone) Repaint();
      return;
    default: TvlSkinControl::Dispatch(Message);
  }
}

// ---- List buttons and menus ------------------------------------------------------------------------

namespace {

// The button is owned and parented by the bar, opens Menu from its arrow, and takes the bar's skin
// data. Arrow is passed on as the arrow type unchanged.
TvlSkinMenuSpeedButton* MakeListButton(TvlSkinMDITabsBar* Bar, TAlign Align, int Arrow, TvlSkinPopupMenu* Menu) {
  auto* b = new TvlSkinMenuSpeedButton(Bar);
  b->SkinDataName = "resizetoolbutton";
  b->FDrawStandardArrow = true;
  b->FArrowType = Arrow;
  b->SetSkinPopupMenu(Menu);
  b->SetWidth(kListButtonWidth);
  b->SetAlign(Align);
  b->SetSkinData(Bar->SkinData());
  b->SetParent(Bar);
  return b;
}

}  // namespace

// Aligned left, matching the kListButtonWidth gap the layout leaves before the first tab.
void TvlSkinMDITabsBar::CreateListButton() { FListButton = MakeListButton(this, TAlign::alLeft, 4, FListMenu); }

// This reads FInVisibleCount as the last LayoutTabs left it, so it has to run after a layout. The
// button exists exactly while some tab is hidden.
void TvlSkinMDITabsBar::UpdateHideListButton() {
  if (FInVisibleCount > 0 && FHideListButton == nullptr) {
    FHideListButton = MakeListButton(this, TAlign::alRight, 2, FHideListMenu);
  } else if (FInVisibleCount == 0 && FHideListButton != nullptr) {
    delete FHideListButton;
    FHideListButton = nullptr;
  }
}

void TvlSkinMDITabsBar::RebuildListMenu() { FillListMenu(FListMenu, kListSuffix, false); }

void TvlSkinMDITabsBar::RebuildHideListMenu() { FillListMenu(FHideListMenu, kHideListSuffix, true); }

// Freed children are skipped. The checked item marks the active child. Clicks resolve a child by
// Name, so children sharing a Name resolve to the first of them.
void TvlSkinMDITabsBar::FillListMenu(TvlSkinPopupMenu* Menu, const char* Suffix, bool HiddenOnly) {
  if (Menu == nullptr) return;
  Menu->Items()->Clear();
  for (auto& t : ObjectList) {
    TCustomForm* c = t->Child();
    if (c == nullptr || (HiddenOnly && t->Visible)) continue;
    auto* item = new TMenuItem(Menu);
    item->SetName(c->Name() + Suffix);
    item->SetCaption(c->Caption());
    item->SetRadioItem(true);
    item->SetGroupIndex(0);
    item->SetChecked(t->Active);
    item->OnClick = [this](TObject* Sender) { ListItemClick(Sender); };
    Menu->Items()->Add(item);
  }
}

void TvlSkinMDITabsBar::ListItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TCustomForm* main = MainForm();
  if (item == nullptr || main == nullptr) return;
  // The name is matched against the main form's MDI children; nothing happens when none matches.
  const std::string name = ChildNameOf(item->Name());
  for (int i = 0; i < main->MDIChildCount(); ++i)
    if (main->MDIChildren(i)->Name() == name) {
      TvlVelmoraMDIFamily::ShowChild(main->MDIChildren(i));
      return;
    }
}

// ---- Pointer ---------------------------------------------------------------------------------------------

void TvlSkinMDITabsBar::TestActive(int X, int Y) {
  const int count = static_cast<int>(ObjectList.size());
  const int now = GetTabIndex(X, Y);
  const int old = ActiveTabIndex;
  ActiveTabIndex = now;
  bool repaint = false;
  if (now != old) {
    if (old >= 0 && old < count && ObjectList[static_cast<std::size_t>(old)]->Visible) {
      TvlMDITab* t = ObjectList[static_cast<std::size_t>(old)].get();
      t->MouseIn = false;
      repaint = true;
      if (OnTabMouseLeave) OnTabMouseLeave(t);
    }
    if (now >= 0 && now < static_cast<int>(ObjectList.size()) && ObjectList[static_cast<std::size_t>(now)]->Visible) {
      TvlMDITab* t = ObjectList[static_cast<std::size_t>(now)].get();
      t->MouseIn = true;
      repaint = true;
      if (OnTabMouseEnter) OnTabMouseEnter(t);
    }
    // Only the hovered tab's own close button is hit-tested. Other tabs lose their button state
    // only when the hover moved.
    OldTabIndex = now;
  }
  if (FShowCloseButtons) {
    for (std::size_t i = 0; i < ObjectList.size(); ++i) {
      TvlMDITab& t = *ObjectList[i];
      if (static_cast<int>(i) == now) {
        const TRect b = t.ButtonRect;
        // ButtonRect is relative to its tab. A tab at 115 with button {80, 4, 94, 18} tests {195,
        // 4, 209, 18} in bar coordinates.
        const bool in = !IsNullRect(b) && TRect{t.ObjectRect.Left + b.Left, t.ObjectRect.Top + b.Top,
                                                t.ObjectRect.Left + b.Right, t.ObjectRect.Top + b.Bottom}
                                              .Contains(TPoint{X, Y});
        if (in != t.ButtonMouseIn) {
          t.ButtonMouseIn = in;
          // Moving off a pressed close button cancels the press, so releasing elsewhere does not
          // close.
          if (!in) t.ButtonMouseDown = false;
          repaint = true;
        }
      } else if (now != old && (t.ButtonMouseIn || t.ButtonMouseDown)) {
        t.ButtonMouseIn = t.ButtonMouseDown = false;
        repaint = true;
      }
    }
  }
  if (repaint) Repaint();
}

void TvlSkinMDITabsBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinControl::MouseDown(Button, Shift, X, Y);
  const int index = GetTabIndex(X, Y);
  if (index == -1) return;
  TvlMDITab* tab = ObjectList[static_cast<std::size_t>(index)].get();
  TWeak<TCustomForm> child(tab->Child());
  if (Button == TMouseButton::mbLeft) {
    // A press on the close button only marks it pressed and starts no drag. MouseUp closes the
    // child if the release is over the button.
    if (FShowCloseButtons && !IsNullRect(tab->ButtonRect)) {
      const TRect b = tab->ButtonRect;
      const TRect onBar{tab->ObjectRect.Left + b.Left, tab->ObjectRect.Top + b.Top, tab->ObjectRect.Left + b.Right,
                        tab->ObjectRect.Top + b.Bottom};
      if (onBar.Contains(TPoint{X, Y})) {
        FDown = false;
        tab->ButtonMouseDown = tab->ButtonMouseIn = true;
        Repaint();
        return;
      }
    }
    if (child) TvlVelmoraMDIFamily::ShowChild(child.Get());
    FDown = true;
    // ShowChild may change the tabs, so the drag index is found again from the child. With
    // MoveTabs off, no drag is armed.
    DragIndex = MoveTabs ? IndexOfChild(child.Get()) : -1;
    DX = X;
    TabDX = 0;
  } else if (Button == TMouseButton::mbRight && SupportChildMenus && VMR != nullptr && child) {
    // The right click asks the child's own skinner for its system menu items, and the bar's
    // skinner pops them up at the cursor.
    if (THost* cv = vlFindFormHost<THost>(child.Get())) {
      TPoint p{};
      GetCursorPos(&p);
      TMenuItem* items = cv->GetSystemMenuItems();
      TWeak<TComponent> v(VMR->HostComponent());
      VMR->SkinMenuOpen();
      // SkinMenuOpen may free the skinner, so it is checked before the popup.
      if (v && items != nullptr) {
        TvlSkinData* sd = VMR->MenusSkinData() != nullptr ? VMR->MenusSkinData() : VMR->SkinData();
        VMR->MenuChain()->Popup(Parent(), sd, 0, TRect{p.X, p.Y, p.X, p.Y}, items, false);
      }
    }
  }
  const int now = IndexOfChild(child.Get());
  // The tab is found again by its child and skipped if it has gone meanwhile.
  if (OnTabMouseDown && now != -1) OnTabMouseDown(Button, Shift, ObjectList[static_cast<std::size_t>(now)].get());
}

void TvlSkinMDITabsBar::MouseMove(TShiftState Shift, int X, int Y) {
  TvlSkinControl::MouseMove(Shift, X, Y);
  // A drag only starts once the pointer has moved sideways from the press point. While dragging,
  // hover is not tested and only the offset changes.
  if (FDown && DragIndex != -1 && !IsDrag && X != DX) IsDrag = true;
  if (IsDrag) {
    TabDX = X - DX;
    Repaint();
    return;
  }
  TestActive(X, Y);
}

void TvlSkinMDITabsBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FDown = false;
  if (IsDrag) {
    // The layout is refreshed first so the dragged tab's rect holds its dragged, clamped place for
    // DropIndex.
    LayoutTabs();
    const int drop = DropIndex();
    if (drop != -1 && drop != DragIndex && DragIndex >= 0 && DragIndex < static_cast<int>(ObjectList.size())) {
      // Erase, then insert: dragging 0 to 2 shifts tabs 1 and 2 down to 0 and 1, so the dragged
      // tab ends up after both.
      std::unique_ptr<TvlMDITab> moved = std::move(ObjectList[static_cast<std::size_t>(DragIndex)]);
      ObjectList.erase(ObjectList.begin() + DragIndex);
      ObjectList.insert(ObjectList.begin() + drop, std::move(moved));
    }
    IsDrag = false;
    DragIndex = -1;
    TabDX = 0;
    Repaint();
  } else {
    DragIndex = -1;
    if (TvlMDITab* t = GetTab(X, Y); t != nullptr && OnTabMouseUp) {
      OnTabMouseUp(Button, Shift, t);
    }
  }
  // Only the first pressed close button is handled.
  if (FShowCloseButtons && Button == TMouseButton::mbLeft) {
    for (std::size_t i = 0; i < ObjectList.size(); ++i) {
      TvlMDITab& t = *ObjectList[i];
      if (!t.ButtonMouseDown) continue;
      const TRect b = t.ButtonRect;
      const TRect onBar{t.ObjectRect.Left + b.Left, t.ObjectRect.Top + b.Top, t.ObjectRect.Left + b.Right,
                        t.ObjectRect.Top + b.Bottom};
      t.ButtonMouseDown = false;
      if (onBar.Contains(TPoint{X, Y})) {
        TWeak<TCustomForm> child(t.Child());
        // The repaint comes before Close, because closing may remove the tab and the list must not
        // be touched after it.
        Repaint();
        // Closing may hide the child and take its tab (and more) away: nothing of the list after.
        if (child) child->Close();
      } else {
        t.ButtonMouseIn = false;
        Repaint();
      }
      break;
    }
  }
  TvlSkinControl::MouseUp(Button, Shift, X, Y);
}

int TvlSkinMDITabsBar::DropIndex() const {
  const int count = static_cast<int>(ObjectList.size());
  // No offset or no valid drag means no drop.
  if (DragIndex < 0 || DragIndex >= count || TabDX == 0) return -1;
  const TRect dragged = ObjectList[static_cast<std::size_t>(DragIndex)]->ObjectRect;
  const auto middle = [](const TRect& R) { return (R.Left + R.Right) / 2; };
  int drop = -1;
  // Dragging right picks the farthest visible tab whose middle lies left of the dragged tab's
  // right edge. Tabs at 15, 115 and 215, 100 wide, with tab 0 dragged by 120: right edge 235, tab
  // 1's middle 165 qualifies, tab 2's 265 does not, so the drop is 1. Dragging left mirrors this
  // against the left edge.
  if (TabDX > 0) {
    for (int i = DragIndex + 1; i < count; ++i) {
      const TvlMDITab& t = *ObjectList[static_cast<std::size_t>(i)];
      if (t.Visible && middle(t.ObjectRect) < dragged.Right) drop = i;
    }
  } else {
    for (int i = DragIndex - 1; i >= 0; --i) {
      const TvlMDITab& t = *ObjectList[static_cast<std::size_t>(i)];
      if (t.Visible && middle(t.ObjectRect) > dragged.Left) drop = i;
    }
  }
  return drop;
}

void TvlSkinMDITabsBar::CMMouseLeave(TMessage& Message) {
  TvlSkinControl::CMMouseLeave(Message);
  // (-1, -1) hits no tab, so hover and close-button states clear. During a drag they are left
  // alone.
  if (!IsDrag) TestActive(-1, -1);
}
