// The caption buttons of a maximized MDI child on the skinned main menu bar: made when the main
// form hears that a child maximized itself, laid out at the bar's two ends, drawn from the skin's
// button objects or in the built-in caption-button look, and acting on the maximized child.

#include <algorithm>

#include "lib/drawing/vlEffects.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "lib/forms/vlSkinMainMenuBar.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/Forms.h"
#include "platform/windowing/Input.h"

using namespace vlskinctrls_detail;

namespace {

// List order at the head of the bar's objects: system menu, close, restore, minimize.
struct TChildButtonKind {
  // Points at the bar's string member that names the skin object for this place;
  // CreateChildButtons reads it through this->*SkinName, so the name is taken from the skin
  // element at the time the buttons are made.
  std::string TvlSkinMainMenuBar::*SkinName;
  const char* BuiltinName;
  TvlStdCommand Command;
};
// LayoutChildButtons relies on this order: index 0 (system menu) goes to the left end and indexes
// 1 to 3 are placed from the right end inward, so close is rightmost, then restore, then minimize.
constexpr TChildButtonKind kChildButtons[] = {
    {&TvlSkinMainMenuBar::SysMenuButton, "SysMenuButton", TvlStdCommand::cmSysMenu},
    {&TvlSkinMainMenuBar::CloseButton, "CloseButton", TvlStdCommand::cmClose},
    {&TvlSkinMainMenuBar::MaxButton, "MaxButton", TvlStdCommand::cmMaximize},
    {&TvlSkinMainMenuBar::MinButton, "MinButton", TvlStdCommand::cmMinimize},
};

// Only the first object whose IDName matches counts: if it is not a standard button, the result is
// nullptr and the search does not go on. A null or empty skin or an empty name also gives nullptr,
// which means the built-in look.
TvlDataSkinStdButton* FindButtonDescription(TvlSkinData* SD, const std::string& Name) {
  if (SD == nullptr || SD->Empty || Name.empty()) return nullptr;
  for (const auto& d : SD->ObjectList)
    if (d->IDName == Name) return dynamic_cast<TvlDataSkinStdButton*>(d.get());
  return nullptr;
}

}  // namespace

// ---- One button ------------------------------------------------------------------------------------

TvlSkinMainMenuBarButton::TvlSkinMainMenuBarButton(TvlSkinMainMenuBar* AParent, TvlDataSkinStdButton* AData,
                                                   const std::string& AName, TvlStdCommand ACommand)
    : TvlMenuBarObject(AParent, AData), Command(ACommand) {
  IDName = AName;
  // A description replaces the command passed in with its own command and supplies the pressed
  // image. FSkinSupport is set even when the description has no picture; Draw also checks Picture
  // and falls back to DefaultDraw.
  if (AData != nullptr) {
    Command = AData->Command;
    DownRect = AData->DownRect;
    FSkinSupport = true;
  }
}

// The image is chosen in this order: the pressed image while down with the pointer on the button,
// then a morph frame, then the active or normal still image.
void TvlSkinMainMenuBarButton::Draw(TCanvas* Cnvs) {
  if (!FSkinSupport || Picture == nullptr) {
    DefaultDraw(Cnvs);
    return;
  }
  const bool pressed = FDown && FMouseIn;
  if (pressed && !IsNullRect(DownRect)) {
    DrawPieceTransparent(Cnvs, Picture, DownRect, ObjectRect.Left, ObjectRect.Top);
    return;
  }
  // Only the in-between steps 1 to 4 are blended; at step 0 or kMorphSteps the still image below
  // is drawn instead.
  const bool morphing = EnableMorphing() && FMorphStep > 0 && FMorphStep < kMorphSteps;
  if (morphing) {
    TBitmap from, to;
    // The blend needs both pieces copied and of equal size; otherwise control falls through to the
    // still image.
    if (CopyPiece(&from, Picture, SkinRect) && CopyPiece(&to, Picture, ActiveSkinRect) &&
        from.Width() == to.Width() && from.Height() == to.Height()) {
      TBitmap out;
      PrepareBitmap(&out, from.Width(), from.Height());
      vlDrawMorph(out.Canvas(), 0, 0, &from, &to, MorphKf(), MorphKind);
      Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &out);
      return;
    }
  }
  // An Active button with no active image keeps its normal image.
  const TRect img = Active && !IsNullRect(ActiveSkinRect) ? ActiveSkinRect : SkinRect;
  DrawPieceTransparent(Cnvs, Picture, img, ObjectRect.Left, ObjectRect.Top);
}

void TvlSkinMainMenuBarButton::DefaultDraw(TCanvas* Cnvs) {
  const int w = ObjectRect.Width(), h = ObjectRect.Height();
  // A button with no width or height, for example before layout, draws nothing.
  if (w <= 0 || h <= 0) return;
  TBitmap b;
  PrepareBitmap(&b, w, h);
  TCanvas* c = b.Canvas();
  const bool pressed = FDown && FMouseIn;
  const TRect all{0, 0, w, h};
  // The pressed face shows even when the button is disabled; the hover face shows only when it is
  // enabled.
  if (pressed || (FMouseIn && Enabled)) {
    DrawBuiltinFace(c, all, clNavy, pressed ? kBuiltinDownFill : kBuiltinHoverFill);
  } else {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(all);
  }
  // The glyph is centred on a 10 by 8 box. For an 18 by 18 button, x = 9 - 5 = 4 and y = 9 - 4 =
  // 5, and pressing shifts it one pixel right and down.
  const int x = w / 2 - 5 + (pressed ? 1 : 0), y = h / 2 - 4 + (pressed ? 1 : 0);
  const TColor colour = Enabled ? clBtnText : clBtnShadow;
  switch (Command) {
    case TvlStdCommand::cmClose: DrawCloseGlyph(c, x, y, colour); break;
    case TvlStdCommand::cmMaximize: DrawRestoreGlyph(c, x, y, colour); break;
    case TvlStdCommand::cmMinimize: DrawMinimizeGlyph(c, x, y, colour); break;
    case TvlStdCommand::cmSysMenu: DrawSysMenuGlyph(c, x, y, colour); break;
    default: break;
  }
  Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &b);
}

void TvlSkinMainMenuBarButton::MouseEnter() {
  // While the system menu this button opened is showing, hover only updates the flags. No hover
  // effect runs, so the pressed look stays until MenuClosed.
  if (FDown && Command == TvlStdCommand::cmSysMenu) {
    FMouseIn = Active = true;
    return;
  }
  // A pressed button shows pressed again as the pointer comes back (the base redraws it).
  TvlMenuBarObject::MouseEnter();
}

void TvlSkinMainMenuBarButton::MouseLeave() {
  if (FDown && Command == TvlStdCommand::cmSysMenu) {
    // While its menu is open, the morph step is set to full without starting the timer and without
    // a redraw.
    if (EnableMorphing()) SetMorphKf(1);
    FMouseIn = Active = false;
    return;
  }
  TvlMenuBarObject::MouseLeave();
}

void TvlSkinMainMenuBarButton::MouseDown(int, int, TMouseButton Button) {
  // The press is ignored when the button is disabled, when another button was used, or when the
  // button is already down. Only the system-menu button acts on the press; the others act on
  // release.
  if (!Enabled || Button != TMouseButton::mbLeft || FDown) return;
  FDown = true;
  // With a pressed image, the step is set to full so the release morphs back from the active look.
  if (EnableMorphing() && !IsNullRect(DownRect)) SetMorphKf(1);
  Parent->RedrawObject(this);
  if (Command == TvlStdCommand::cmSysMenu) DoCommand();
}

void TvlSkinMainMenuBarButton::MouseUp(int, int, TMouseButton Button) {
  // The system-menu button ignores the release; its FDown is cleared by MenuClosed when its menu
  // closes.
  if (!Enabled || Button != TMouseButton::mbLeft || Command == TvlStdCommand::cmSysMenu) return;
  FDown = false;
  TvlSkinMainMenuBar* bar = Parent;
  if (EnableMorphing())
    StartHoverEffect();
  else
    bar->RedrawObject(this);
  // Active stays true only while the hover logic keeps the pointer on this button, so releasing
  // elsewhere cancels the command.
  if (Active) DoCommand();  // may rebuild the bar's objects: nothing of this one afterwards
}

void TvlSkinMainMenuBarButton::DblClick() {
  if (Command != TvlStdCommand::cmSysMenu) return;
  // The child and the skinner are taken before anything closes. The weak references then guard
  // against either one being freed by Hide or SkinMenuClose before it is used again.
  TvlSkinMainMenuBar::THost* child = TvlSkinMainMenuBar::MaximizedChild();
  TvlSkinMainMenuBar::THost* v = Parent->Velmora();
  if (child == nullptr) return;
  TWeak<TComponent> childAlive(child->HostComponent());
  if (v != nullptr) {
    TWeak<TComponent> alive(v->HostComponent());
    if (v->MenuChain()->FVisible) v->MenuChain()->Hide();
    if (alive) v->SkinMenuClose();
  }
  if (childAlive) child->Form()->Close();
}

// Called when the system menu closes. With Hovered true, the button keeps its hover state and
// returns to the hover look instead of the normal look.
void TvlSkinMainMenuBarButton::MenuClosed(bool Hovered) {
  if (Command != TvlStdCommand::cmSysMenu) return;
  FDown = false;
  if (!Hovered) FMouseIn = Active = false;
  StartHoverEffect();
}

void TvlSkinMainMenuBarButton::DoCommand() {
  // The maximized child is looked up at each call, so the command acts on the child maximized now;
  // with no maximized child, nothing happens. cmMaximize on this bar restores the child to normal.
  TvlSkinMainMenuBar::THost* child = TvlSkinMainMenuBar::MaximizedChild();
  if (child == nullptr) return;
  switch (Command) {
    case TvlStdCommand::cmClose: child->Form()->Close(); break;
    case TvlStdCommand::cmMaximize: child->SetWindowState(TWindowState::wsNormal); break;
    case TvlStdCommand::cmMinimize: child->SetWindowState(TWindowState::wsMinimized); break;
    case TvlStdCommand::cmSysMenu: PopupChildSystemMenu(); break;
    default: break;
  }
}

void TvlSkinMainMenuBarButton::PopupChildSystemMenu() {
  TvlSkinMainMenuBar* bar = Parent;
  TvlSkinMainMenuBar::THost* v = bar->Velmora();
  TvlSkinMainMenuBar::THost* child = TvlSkinMainMenuBar::MaximizedChild();
  // Repainting first shows the pressed button before the popup takes over.
  bar->Repaint();
  if (v == nullptr || child == nullptr) return;
  const TPoint o = bar->ClientOrigin();
  // The popup is anchored to the button's rectangle in screen coordinates.
  const TRect r{o.X + ObjectRect.Left, o.Y + ObjectRect.Top, o.X + ObjectRect.Right, o.Y + ObjectRect.Bottom};
  TMenuItem* items = child->GetSystemMenuItems();
  TWeak<TComponent> alive(v->HostComponent());
  // SkinMenuOpen may free the skinner, so the weak reference is checked before the chain is used.
  v->SkinMenuOpen();
  if (!alive || items == nullptr) return;
  // The skinner's menu skin is preferred; its form skin is used when none is set.
  TvlSkinData* sd = v->MenusSkinData() != nullptr ? v->MenusSkinData() : v->SkinData();
  v->MenuChain()->Popup(bar, sd, 0, r, items, bar->PopupToUp);
}

// ---- The bar's side ----------------------------------------------------------------------------------

void TvlSkinMainMenuBar::ShowChildButtons() {
  // A repeat call does nothing. The indices are reset because inserting at the head shifts every
  // item's index.
  if (FMDIChildMax) return;
  FMDIChildMax = true;
  ActiveObject = OldActiveObject = MouseCaptureObject = -1;
  CreateChildButtons();
  EnableChildButtons();
  Repaint();
}

void TvlSkinMainMenuBar::UpdateChildButtons() {
  // With no maximized child left, the buttons are freed; otherwise only their enabled state
  // follows the child's border icons.
  if (TvlSkinMainMenuBar::MaximizedChild() == nullptr) {
    if (!FMDIChildMax) return;
    FMDIChildMax = false;
    FreeChildButtons();
    Repaint();
    return;
  }
  EnableChildButtons();
  Repaint();
}

void TvlSkinMainMenuBar::CreateChildButtons() {
  // Freeing first keeps repeated calls from stacking a second set of buttons.
  FreeChildButtons();
  // Inserted at the head from the last kind to the first, so the list begins system menu,
  // close, restore, minimize.
  for (auto it = std::rbegin(kChildButtons); it != std::rend(kChildButtons); ++it) {
    std::unique_ptr<TvlSkinMainMenuBarButton> b;
    // Without the bar element, all four buttons use the built-in look.
    if (!FSkinSupport) {
      b = std::make_unique<TvlSkinMainMenuBarButton>(this, nullptr, it->BuiltinName, it->Command);
    } else {
      const std::string& name = this->*(it->SkinName);
      TvlDataSkinStdButton* d = FindButtonDescription(FSD, name);
      // A name the skin lacks gives the built-in button of this place: a missing minimize
      // object must not turn into a second close button.
      b = std::make_unique<TvlSkinMainMenuBarButton>(this, d, name.empty() ? it->BuiltinName : name, it->Command);
    }
    ObjectList.insert(ObjectList.begin(), std::move(b));
  }
  // Exactly four buttons, which is the count LayoutChildButtons checks for.
  ButtonsCount = static_cast<int>(std::size(kChildButtons));
  ActiveObject = OldActiveObject = MouseCaptureObject = -1;
}

void TvlSkinMainMenuBar::FreeChildButtons() {
  // Clamped so that a list shorter than ButtonsCount is simply emptied.
  const auto count = static_cast<std::ptrdiff_t>(std::min<std::size_t>(ButtonsCount, ObjectList.size()));
  ObjectList.erase(ObjectList.begin(), ObjectList.begin() + count);
  ButtonsCount = 0;
  ActiveObject = OldActiveObject = MouseCaptureObject = -1;
}

TvlSkinMainMenuBarButton* TvlSkinMainMenuBar::ChildButton(TvlStdCommand Command) const {
  // Only the button part at the head of the list is searched.
  for (int i = 0; i < ButtonsCount && i < static_cast<int>(ObjectList.size()); ++i)
    if (auto* b = dynamic_cast<TvlSkinMainMenuBarButton*>(ObjectList[static_cast<std::size_t>(i)].get());
        b && b->Command == Command)
      return b;
  return nullptr;
}

void TvlSkinMainMenuBar::EnableChildButtons() {
  TvlSkinMainMenuBar::THost* child = TvlSkinMainMenuBar::MaximizedChild();
  // With no maximized child the icon set is empty, so minimize and system menu end up disabled.
  const TvlBorderIcons icons = child != nullptr ? child->BorderIcons() : TvlBorderIcons{};
  for (int i = 0; i < ButtonsCount && i < static_cast<int>(ObjectList.size()); ++i) {
    auto* b = dynamic_cast<TvlSkinMainMenuBarButton*>(ObjectList[static_cast<std::size_t>(i)].get());
    if (b == nullptr) continue;
    b->Enabled = true;
    if (b->Command == TvlStdCommand::cmMinimize && !icons.Contains(TvlBorderIcon::biMinimize)) b->Enabled = false;
    if (b->Command == TvlStdCommand::cmSysMenu && !icons.Contains(TvlBorderIcon::biSystemMenu)) b->Enabled = false;
  }
}

void TvlSkinMainMenuBar::LayoutChildButtons() {
  if (!FMDIChildMax || ButtonsCount != 4 || ObjectList.size() < 4) return;
  const int h = NewItemsRect.Height();
  // A skinned button with a picture keeps its image size; any other button becomes a square of the
  // items area's height. For example, with h = 20 each built-in button is 20 by 20, and the items
  // area loses 22 pixels per button, 2 of them for the gap.
  const auto size = [h](const TvlSkinMainMenuBarButton& B) {
    return B.FSkinSupport && B.Picture != nullptr ? TPoint{B.SkinRect.Width(), B.SkinRect.Height()} : TPoint{h, h};
  };
  auto* sys = static_cast<TvlSkinMainMenuBarButton*>(ObjectList[0].get());
  const TPoint s = size(*sys);
  // Vertically centred: with h = 20 and a 16-pixel image, top = Top + 10 - 8 = Top + 2.
  const int top = NewItemsRect.Top + h / 2 - s.Y / 2;
  sys->ObjectRect = TRect{NewItemsRect.Left, top, NewItemsRect.Left + s.X, top + s.Y};
  NewItemsRect.Left += s.X + 2;
  for (std::size_t i = 1; i < 4; ++i) {
    auto* b = static_cast<TvlSkinMainMenuBarButton*>(ObjectList[i].get());
    const TPoint bs = size(*b);
    const int t = NewItemsRect.Top + h / 2 - bs.Y / 2;
    // Each button is placed against the current right edge, which then moves left past it and its
    // 2-pixel gap.
    b->ObjectRect = TRect{NewItemsRect.Right - bs.X, t, NewItemsRect.Right, t + bs.Y};
    NewItemsRect.Right -= bs.X + 2;
  }
}
