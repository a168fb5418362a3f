// The form skinner as host of its caption objects: the built-in buttons, enabling and hiding the
// standard buttons, their hints, which object is under the mouse, routing the mouse to them,
// the caption's double and right clicks, the three object timers, the caption's activation and
// the small form icon.

#include <array>

#include "lib/forms/Velmora.h"
#include "lib/forms/VelmoraCaption.h"
#include "lib/forms/VelmoraObjects.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/controls/vlSkinHint.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/drawing/vlUtils.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Icon.h"
#include "platform/windowing/Input.h"
#include "platform/controls/Menus.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Screen.h"
#include "platform/controls/Timers.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

// The built-in look's buttons, in the order they are made.
struct DefaultButton {
  TvlStdCommand Command;
  const char* Name;
};
// CreateDefaultObjects makes the buttons in this order, which sets their ObjectList indices. Name
// becomes the IDName that lookups by name use.
constexpr std::array<DefaultButton, 6> kDefaultButtons{{{TvlStdCommand::cmClose, "closebutton"},
                                                        {TvlStdCommand::cmMaximize, "maxbutton"},
                                                        {TvlStdCommand::cmMinimize, "minbutton"},
                                                        {TvlStdCommand::cmRollUp, "rollupbutton"},
                                                        {TvlStdCommand::cmSysMenu, "sysmenubutton"},
                                                        {TvlStdCommand::cmMinimizeToTray, "traybutton"}}};

// The hint of a command: the key of the interface texts and the built-in English text.
struct CommandHint {
  TvlStdCommand Command;
  const char* Key;
  const char* Text;
};
// Key is looked up in the skin's interface texts when the skin has them; Text is used only without
// them.
constexpr std::array<CommandHint, 6> kCommandHints{{{TvlStdCommand::cmClose, "CLOSEBUTTON_HINT", "Close"},
                                                    {TvlStdCommand::cmMaximize, "MAXBUTTON_HINT", "Maximize"},
                                                    {TvlStdCommand::cmMinimize, "MINBUTTON_HINT", "Minimize"},
                                                    {TvlStdCommand::cmSysMenu, "MENUBUTTON_HINT", "System menu"},
                                                    {TvlStdCommand::cmRollUp, "ROLLUPBUTTON_HINT", "Roll Up"},
                                                    {TvlStdCommand::cmMinimizeToTray, "TRAYBUTTON_HINT",
                                                     "Minimize to Tray"}}};

// The command of a standard button or an animation; false for the other kinds.
bool CommandOf(TvlActiveSkinObject* O, TvlStdCommand& Command, bool& ButtonLike) {
  // Standard buttons always count as buttons, and animations only with ButtonStyle. On false,
  // Command and ButtonLike are left untouched.
  if (auto* b = dynamic_cast<TvlSkinStdButtonObject*>(O)) {
    Command = b->Command;
    ButtonLike = true;
    return true;
  }
  if (auto* a = dynamic_cast<TvlSkinAnimateObject*>(O)) {
    Command = a->Command;
    ButtonLike = a->ButtonStyle;
    return true;
  }
  return false;
}

// Each word is read as a signed short, so coordinates left of or above the primary screen stay
// negative: a low word of 0xFFFB gives X = -5.
TPoint PointOf(LPARAM L) {
  return TPoint{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(L))),
                static_cast<short>(HIWORD(static_cast<std::uintptr_t>(L)))};
}

// The object a description makes (tested most derived first), or nullptr for the descriptions
// that belong to menus (menu items, main-menu bar items and buttons).
std::unique_ptr<TvlActiveSkinObject> NewSkinObject(TvlActiveSkinObject::THost* AParent, TvlDataSkinObject* AData) {
  // Menu items, menu bar items and menu bar buttons belong to the menus. A menu bar button is
  // also a standard button, so the menu kinds are tested first.
  if (dynamic_cast<TvlDataSkinMainMenuItem*>(AData) || dynamic_cast<TvlDataSkinMenuItem*>(AData) ||
      dynamic_cast<TvlDataSkinMainMenuBarButton*>(AData))
    return nullptr;
  if (auto* d = dynamic_cast<TvlDataSkinStdButton*>(AData)) return std::make_unique<TvlSkinStdButtonObject>(AParent, d);
  if (auto* d = dynamic_cast<TvlDataSkinButton*>(AData)) return std::make_unique<TvlSkinButtonObject>(AParent, d);
  if (auto* d = dynamic_cast<TvlDataSkinCaption*>(AData)) return std::make_unique<TvlSkinCaptionObject>(AParent, d);
  if (auto* d = dynamic_cast<TvlDataSkinAnimate*>(AData)) return std::make_unique<TvlSkinAnimateObject>(AParent, d);
  if (auto* d = dynamic_cast<TvlDataUserObject*>(AData)) return std::make_unique<TvlUserObject>(AParent, d);
  // Descriptions of no listed kind also give nullptr and are left out, so ObjectList need not line
  // up index for index with the skin's own object list.
  return nullptr;
}

}  // namespace

// ---- Building -----------------------------------------------------------------------------------

void TvlVelmora::CreateSkinObjects() {
  // Clearing first lets this run again without duplicates. An unusable skin leaves the list empty.
  ClearObjects();
  if (!SkinUsable()) return;
  for (const auto& d : FSD->ObjectList)
    if (auto o = NewSkinObject(this, d.get())) ObjectList.push_back(std::move(o));
}

void TvlVelmora::CreateDefaultObjects() {
  ClearObjects();
  for (const DefaultButton& d : kDefaultButtons) {
    auto b = std::make_unique<TvlSkinStdButtonObject>(this, nullptr);
    b->Command = d.Command;
    b->IDName = d.Name;
    // SkinRectInAPicture marks these buttons as fixed-place for UpdateCaptionButtons, so a
    // disabled one is also hidden.
    b->SkinRectInAPicture = true;
    b->SkinRect = b->ActiveSkinRect = b->DownRect = TRect{0, 0, 1, 1};
    ObjectList.push_back(std::move(b));
  }
  // Applies the form's border icons to the new buttons, and loads their hints with them.
  UpdateCaptionButtons();
}

// Sets Enabled and Visible of the command objects from the border icons and flags, then reloads
// hints. Objects without a command are left alone.
void TvlVelmora::UpdateCaptionButtons() {
  if (ObjectList.empty()) return;
  for (const auto& o : ObjectList) {
    TvlStdCommand command{};
    bool buttonLike = false;
    if (!CommandOf(o.get(), command, buttonLike)) continue;
    if (HideCaptionButtons) {
      // Row buttons disappear; fixed-place ones stay, disabled.
      o->Enabled = false;
      o->Visible = !o->SkinRectInAPicture;
      continue;
    }
    // Animations without ButtonStyle keep their state, unless caption buttons are hidden.
    if (!buttonLike) continue;
    // Fixed-place objects are shown only when enabled, and the others stay visible even when
    // disabled. For example, without biMaximize the built-in maxbutton is disabled and hidden.
    const auto shown = [&] { o->Visible = o->SkinRectInAPicture ? o->Enabled : true; };
    switch (command) {
      case TvlStdCommand::cmMaximize: o->Enabled = FBorderIcons.Contains(TvlBorderIcon::biMaximize); shown(); break;
      case TvlStdCommand::cmMinimize: o->Enabled = FBorderIcons.Contains(TvlBorderIcon::biMinimize); shown(); break;
      case TvlStdCommand::cmRollUp: o->Enabled = FBorderIcons.Contains(TvlBorderIcon::biRollUp); shown(); break;
      case TvlStdCommand::cmMinimizeToTray:
        o->Enabled = FBorderIcons.Contains(TvlBorderIcon::biMinimizeToTray);
        shown();
        break;
      case TvlStdCommand::cmSysMenu:
        o->Enabled = FBorderIcons.Contains(TvlBorderIcon::biSystemMenu) && !DisableSystemMenu;
        shown();
        break;
      // The handler decides whether a custom command is visible; with no handler it is hidden.
      case TvlStdCommand::cmDefault: {
        bool visible = false;
        if (OnActivateCustomObject) OnActivateCustomObject(o->IDName, visible);
        o->Visible = visible;
        break;
      }
      // Close keeps whatever Enabled and Visible it already has.
      case TvlStdCommand::cmClose: break;
    }
  }
  LoadCaptionHints();
}

void TvlVelmora::LoadCaptionHints() {
  // Nothing happens without skin data, or with default hints turned off.
  if (!UseDefaultObjectHint || !FSD) return;
  TvlResourceStrData* texts = FSD->ResourceStrData();
  const auto text = [texts](const char* Key, const char* BuiltIn) {
    return texts ? texts->GetResStr(Key) : std::string(BuiltIn);
  };
  const auto apply = [&](auto* O) {
    // Commands not in the table keep their Hint, but FTempHint and RestoreHint are still set.
    for (const CommandHint& h : kCommandHints)
      if (h.Command == O->Command) O->Hint = text(h.Key, h.Text);
    O->FTempHint = O->Hint;
    O->RestoreHint = text("RESTORE_HINT", "Restore");
  };
  for (const auto& o : ObjectList) {
    if (auto* b = dynamic_cast<TvlSkinStdButtonObject*>(o.get())) apply(b);
    if (auto* a = dynamic_cast<TvlSkinAnimateObject*>(o.get())) apply(a);
  }
}

// ---- The object under the mouse -----------------------------------------------------------------

void TvlVelmora::TestActiveObject(int X, int Y, bool MouseIn) {
  // Nothing changes, not even a hover being cleared, while the form is inactive, a tracking loop
  // or resize is under way, in preview, as a maximized MDI child, or without a border.
  if (ObjectList.empty() || !GetFormActive() || FTracker.InLoop() || FBorder->ResizingForm() || PreviewMode ||
      IsMaximizedMDIChild() || !HasBorder())
    return;
  const int count = static_cast<int>(ObjectList.size());
  OldActiveObject = ActiveObject;
  int found = -1;
  for (int i = 0; i < count; ++i) {
    TvlActiveSkinObject* o = ObjectList[static_cast<std::size_t>(i)].get();
    const TRect& r = o->ObjectRect;
    // The first object in list order wins. IsPointInObject gets the point relative to the object's
    // top-left.
    if (o->Enabled && o->Visible && r.Contains(TPoint{X, Y}) && o->IsPointInObject(X - r.Left, Y - r.Top)) {
      found = i;
      break;
    }
  }
  ActiveObject = MouseIn ? found : -1;
  // While an object holds capture, only it can be hovered: over any other object ActiveObject is
  // -1, so a pressed button shows hover only while the pointer is on it.
  if (FTracker.CaptureObject() != -1 && FTracker.CaptureObject() != ActiveObject) ActiveObject = -1;
  // Indices past the end, left over from an earlier list, count as none.
  if (ActiveObject >= count) ActiveObject = -1;
  if (OldActiveObject >= count) OldActiveObject = -1;
  if (OldActiveObject == ActiveObject) return;
  // MouseLeave and MouseEnter run user handlers that may free the skinner, so alive is checked
  // after each one.
  TWeak<TvlVelmora> alive(this);
  const bool hints = ShowObjectHint && FSkinHint;
  if (OldActiveObject != -1) {
    TvlActiveSkinObject* old = ObjectList[static_cast<std::size_t>(OldActiveObject)].get();
    if (old->Enabled && old->Visible) {
      // Read before MouseLeave, because its handler may change the hint.
      const bool hadHint = !old->Hint.empty();
      old->MouseLeave();
      if (!alive) return;
      if (hints && hadHint) FSkinHint->HideHint();
    }
  }
  // The size is read again because the leave handler may have changed the list.
  if (ActiveObject == -1 || ActiveObject >= static_cast<int>(ObjectList.size())) return;
  TvlActiveSkinObject* now = ObjectList[static_cast<std::size_t>(ActiveObject)].get();
  if (!now->Enabled || !now->Visible) return;
  now->MouseEnter();
  if (!alive) return;
  if (hints && !now->Hint.empty()) FSkinHint->ActivateHint2(now->Hint);
}

// The timer only follows the pointer over the caption's objects: it stops when the form is not
// active or no object is under the pointer, and a hit test that finds an object starts it again
// (a hidden or idle form runs no timer).
void TvlVelmora::MouseTimerTick() {
  if (!GetFormActive() || !FForm->HandleAllocated()) {
    FMouseTimer->SetEnabled(false);
    return;
  }
  TPoint p;
  GetCursorPos(&p);
  if (WindowFromPoint(p) != FForm->Handle()) {
    // A child control or another window: no object is hovered.
    FMouseTimer->SetEnabled(false);
    TestActiveObject(-1, -1, false);
    return;
  }
  if (FTracker.InLoop() || FBorder->ResizingForm()) {
    FMouseTimer->SetEnabled(false);
    return;
  }
  // In form coordinates the frame objects lie outside the client rect. Inside it, a hovered object
  // is cleared by testing (-1, -1).
  ScreenToFormPoint(p);
  const TRect client = FSkinSupport ? FFrame.NewClRect : FrameClientRect();
  if (!client.Contains(p))
    TestActiveObject(p.X, p.Y, true);
  else if (ActiveObject != -1)
    TestActiveObject(-1, -1, true);
  // The timer keeps running while something is hovered or captured.
  if (ActiveObject == -1 && FTracker.CaptureObject() == -1) FMouseTimer->SetEnabled(false);
}

void TvlVelmora::MorphTimerTick() {
  // Each tick steps every object that can still morph. Once none can, the timer stops until
  // something starts it again.
  bool stepped = false;
  for (std::size_t i = 0; i < ObjectList.size(); ++i) {
    TvlActiveSkinObject* o = ObjectList[i].get();
    if (!o->EnableMorphing() || !o->CanMorphing()) continue;
    o->DoMorphing();
    stepped = true;
  }
  if (!stepped) FMorphTimer->SetEnabled(false);
}

void TvlVelmora::AnimateTimerTick() {
  bool stepped = false;
  for (std::size_t i = 0; i < ObjectList.size(); ++i) {
    TvlActiveSkinObject* o = ObjectList[i].get();
    if (auto* a = dynamic_cast<TvlSkinAnimateObject*>(o)) {
      // Animate objects step a frame each tick while hovered and not pressed, or while pressed
      // with no down image.
      if (a->Active && (!a->FDown || IsNullRect(a->DownSkinRect))) {
        a->ChangeFrame();
        stepped = true;
      }
    } else if (auto* c = dynamic_cast<TvlSkinCaptionObject*>(o); c && c->EnableAnimation()) {
      // FIncTime counts up by 25 per tick until it reaches AnimateInterval, and only then is a
      // frame stepped. With an interval of 100 and a start at 25, three ticks count up to 100 and
      // the fourth steps, so one frame comes every four ticks.
      if (c->FIncTime < c->AnimateInterval) {
        c->FIncTime += 25;
        stepped = true;
      } else if (c->Active && c->CurrentFrame <= c->FrameCount) {
        ++c->CurrentFrame;
        DrawSkinObject(c);
        c->FIncTime = 25;
        stepped = true;
      } else if (!c->Active && c->CurrentFrame > 0) {
        --c->CurrentFrame;
        DrawSkinObject(c);
        c->FIncTime = 25;
        stepped = true;
      }
    }
  }
  // The timer stops once no object stepped in a tick.
  if (!stepped) FAnimateTimer->SetEnabled(false);
}

void TvlVelmora::ResetObjectStates() {
  // Caption objects are skipped, because their Active follows the form's activation, not the
  // mouse. Animations restart at frame 1.
  for (const auto& o : ObjectList) {
    if (auto* a = dynamic_cast<TvlSkinAnimateObject*>(o.get())) {
      a->FMouseIn = a->Active = false;
      a->FFrame = 1;
    } else if (!dynamic_cast<TvlSkinCaptionObject*>(o.get())) {
      o->Active = o->FMouseIn = false;
      o->SetMorphKf(0);
    }
  }
}

void TvlVelmora::UpdateCaptionActive(bool Animate) {
  // Only the first caption object whose Active differs from the form's is updated. OnActivate or
  // OnDeActivate fires on every call, whether anything changed or not.
  const bool active = GetFormActive();
  for (const auto& o : ObjectList) {
    auto* c = dynamic_cast<TvlSkinCaptionObject*>(o.get());
    if (!c || c->Active == active) continue;
    c->Active = active;
    if (Animate) {
      if (c->EnableAnimation()) {
        c->FIncTime = 25;
        // Activation starts at frame 1. Deactivation starts at the last frame only with
        // InActiveAnimation, and otherwise at 0, where Draw shows no animation.
        c->CurrentFrame = active ? 1 : (c->InActiveAnimation ? c->FrameCount : 0);
        FAnimateTimer->SetEnabled(true);
      }
      SendNCPaint();
      if (c->EnableMorphing()) FMorphTimer->SetEnabled(true);
    } else if (c->EnableMorphing()) {
      // Without animation, the morph factor jumps straight to the end for the new state.
      c->SetMorphKf(active ? 1.0 : 0.0);
    }
    break;
  }
  if (active) {
    if (OnActivate) OnActivate(this);
  } else if (OnDeActivate) {
    OnDeActivate(this);
  }
}

// ---- Mouse routing -------------------------------------------------------------------------------

void TvlVelmora::ObjectMouseDown(TMouseButton Button, int X, int Y) {
  if (ActiveObject < 0 || ActiveObject >= static_cast<int>(ObjectList.size())) return;
  TvlActiveSkinObject* o = ObjectList[static_cast<std::size_t>(ActiveObject)].get();
  // Non-caption objects take mouse capture, so their release arrives as WM_LBUTTONUP or
  // WM_RBUTTONUP, which RouteObjectMouse passes on. Every pressed object becomes the tracker's
  // capture object.
  if (!dynamic_cast<TvlSkinCaptionObject*>(o) && FForm->HandleAllocated()) SetCapture(FForm->Handle());
  FTracker.SetCaptureObject(ActiveObject);
  o->MouseDown(X, Y, Button);
}

void TvlVelmora::ObjectMouseUp(TMouseButton Button, int X, int Y) {
  // The release goes to the object that took the press, not to the one under the pointer.
  if (FTracker.CaptureObject() < 0 || FTracker.CaptureObject() >= static_cast<int>(ObjectList.size())) return;
  TvlActiveSkinObject* o = ObjectList[static_cast<std::size_t>(FTracker.CaptureObject())].get();
  if (!dynamic_cast<TvlSkinCaptionObject*>(o)) ReleaseCapture();
  TWeak<TvlVelmora> alive(this);
  o->MouseUp(X, Y, Button);
  // The handler may free the skinner, so the tracker is touched only while it is still alive.
  if (alive) FTracker.ReleaseCaptureObject();
}

void TvlVelmora::ObjectMouseMove(int X, int Y) {
  const int count = static_cast<int>(ObjectList.size());
  // A capture object gets the moves even after the pointer has left it.
  const int target = FTracker.CaptureObject() >= 0 && FTracker.CaptureObject() < count ? FTracker.CaptureObject() : ActiveObject;
  if (target >= 0 && target < count) ObjectList[static_cast<std::size_t>(target)]->MouseMove(X, Y);
}

void TvlVelmora::ObjectDblClick() {
  if (ActiveObject >= 0 && ActiveObject < static_cast<int>(ObjectList.size()))
    ObjectList[static_cast<std::size_t>(ActiveObject)]->DblClick();
}

void TvlVelmora::CaptionDoubleClick() {
  // A minimized form is restored. A normal one that is not rolled up and has biMaximize is
  // maximized. A maximized one is restored unless it is in the maximized roll-up state. Anything
  // else, such as a form that can't resize, toggles roll-up.
  const bool maximized = WindowState() == TWindowState::wsMaximized;
  if (CanResizeForm() && WindowState() == TWindowState::wsMinimized)
    SetWindowState(TWindowState::wsNormal);
  else if (CanResizeForm() && !maximized && !RollUpState() && FBorderIcons.Contains(TvlBorderIcon::biMaximize))
    SetWindowState(TWindowState::wsMaximized);
  else if (CanResizeForm() && maximized && !MaxRollUpState())
    SetWindowState(TWindowState::wsNormal);
  else
    SetRollUpState(!RollUpState());
}

void TvlVelmora::RouteObjectMouse(const TMessage& M) {
  // Non-client messages carry screen coordinates, which are turned into form coordinates; they are
  // ignored unless the form is skinnable.
  const bool nonClient = M.Msg >= WM_NCMOUSEMOVE && M.Msg <= WM_NCRBUTTONDBLCLK;
  if (nonClient && !FSkinnableForm) return;
  TPoint p = PointOf(M.LParam);
  if (nonClient) ScreenToFormPoint(p);
  // WParam holds the hit-test code, and HTCAPTION marks a press on the caption.
  const bool caption = M.WParam == HTCAPTION;
  TWeak<TvlVelmora> alive(this);
  switch (M.Msg) {
    case WM_NCMOUSEMOVE: ObjectMouseMove(p.X, p.Y); break;
    case WM_NCLBUTTONDOWN:
      // A set loop flag in the tracker is consumed, and the press goes no further.
      if (FTracker.TakeLoopFlag()) break;
      TestActiveObject(p.X, p.Y, true);
      if (alive) ObjectMouseDown(TMouseButton::mbLeft, p.X, p.Y);
      // A caption press gives up the capture object at once, so the caption never stays captured.
      if (alive && caption) FTracker.ReleaseCaptureObject();
      break;
    case WM_NCLBUTTONUP: ObjectMouseUp(TMouseButton::mbLeft, p.X, p.Y); break;
    case WM_NCLBUTTONDBLCLK:
      TestActiveObject(p.X, p.Y, true);
      if (alive) ObjectMouseDown(TMouseButton::mbLeft, p.X, p.Y);
      if (alive) ObjectDblClick();
      // On the caption, the double click also maximizes, restores or rolls up the form.
      if (alive && caption) {
        CaptionDoubleClick();
        if (alive) FTracker.ReleaseCaptureObject();
      }
      break;
    case WM_NCRBUTTONDOWN:
      TestActiveObject(p.X, p.Y, true);
      if (alive) ObjectMouseDown(TMouseButton::mbRight, p.X, p.Y);
      // A right press on the caption opens the system menu at the cursor, unless the system menu
      // is disabled.
      if (alive && caption) {
        FTracker.ReleaseCaptureObject();
        if (!DisableSystemMenu) {
          TPoint at{};
          GetCursorPos(&at);
          PopupSystemMenu(at.X, at.Y);
        }
      }
      break;
    case WM_NCRBUTTONUP: ObjectMouseUp(TMouseButton::mbRight, p.X, p.Y); break;
    case WM_NCRBUTTONDBLCLK:
      TestActiveObject(p.X, p.Y, true);
      if (alive) ObjectMouseDown(TMouseButton::mbRight, p.X, p.Y);
      if (alive && caption) FTracker.ReleaseCaptureObject();
      break;
    // Client-area releases reach here through capture and go to the capture object with (-1, -1).
    case WM_LBUTTONUP: ObjectMouseUp(TMouseButton::mbLeft, -1, -1); break;
    case WM_RBUTTONUP: ObjectMouseUp(TMouseButton::mbRight, -1, -1); break;
    default: break;
  }
}

// ---- Objects by name and drawing ----------------------------------------------------------------

namespace {
// Draws an object alone on a window context (the whole window's, or the client area's).
void DrawOnWindow(TvlActiveSkinObject* Object, HWND Window, bool WholeWindow) {
  // The whole-window context reaches the frame, where skin objects are drawn; the client context
  // serves user objects.
  HDC dc = WholeWindow ? GetWindowDC(Window) : GetDC(Window);
  if (!dc) return;
  {
    TCanvas c;
    c.SetHandle(dc);
    Object->Draw(&c, true);
    // The handle is taken back from the canvas before ReleaseDC, so the canvas never holds a
    // released context.
    c.SetHandle(nullptr);
  }
  ReleaseDC(Window, dc);
}
}  // namespace

void TvlVelmora::DrawSkinObject(TvlActiveSkinObject* AObject) {
  // Nothing is drawn for a maximized MDI child, a form without a border, or a form with no window
  // yet.
  if (!AObject || IsMaximizedMDIChild() || !HasBorder() || !FForm->HandleAllocated()) return;
  DrawOnWindow(AObject, FForm->Handle(), true);
}

void TvlVelmora::UserObjectDraw(const std::string& AIDName) {
  const int i = GetIndex(AIDName);
  // Only user objects draw this way, on the client context. Other objects and unknown names do
  // nothing.
  auto* o = i < 0 ? nullptr : dynamic_cast<TvlUserObject*>(ObjectList[static_cast<std::size_t>(i)].get());
  if (o && FForm->HandleAllocated()) DrawOnWindow(o, FForm->Handle(), false);
}

void TvlVelmora::SetEnabled(const std::string& AIDName, bool Value) {
  const int i = GetIndex(AIDName);
  // Unknown names are ignored, and the object is not repainted here.
  if (i >= 0) ObjectList[static_cast<std::size_t>(i)]->Enabled = Value;
}

void TvlVelmora::LinkMenu(const std::string& AIDName, TMenu* AMenu, bool APopupUp) {
  const int i = GetIndex(AIDName);
  if (i < 0 || !AMenu) return;
  TvlActiveSkinObject* o = ObjectList[static_cast<std::size_t>(i)].get();
  // Plain buttons and button-style animations take the menu's items. Other objects and a null menu
  // are ignored.
  if (auto* b = dynamic_cast<TvlSkinButtonObject*>(o)) {
    b->MenuItem = AMenu->Items();
    b->FPopupUp = APopupUp;
  } else if (auto* a = dynamic_cast<TvlSkinAnimateObject*>(o); a && a->ButtonStyle) {
    a->MenuItem = AMenu->Items();
    a->FPopupUp = APopupUp;
  }
}

void TvlVelmora::FireObjectPaint(const std::string& IDName, TCanvas* Canvas, TRect ObjectRect) {
  // Each Fire method forwards to its event only when a handler is set.
  if (OnPaintEvent) OnPaintEvent(IDName, Canvas, ObjectRect);
}
void TvlVelmora::FireObjectMouseUp(const std::string& IDName, int X, int Y, TRect ObjectRect, TMouseButton Button) {
  if (OnMouseUpEvent) OnMouseUpEvent(IDName, X, Y, ObjectRect, Button);
}
void TvlVelmora::FireObjectMouseDown(const std::string& IDName, int X, int Y, TRect ObjectRect, TMouseButton Button) {
  if (OnMouseDownEvent) OnMouseDownEvent(IDName, X, Y, ObjectRect, Button);
}
void TvlVelmora::FireObjectMouseMove(const std::string& IDName, int X, int Y, TRect ObjectRect) {
  if (OnMouseMoveEvent) OnMouseMoveEvent(IDName, X, Y, ObjectRect);
}
void TvlVelmora::FireObjectMouseEnter(const std::string& IDName) {
  if (OnMouseEnterEvent) OnMouseEnterEvent(IDName);
}
void TvlVelmora::FireObjectMouseLeave(const std::string& IDName) {
  if (OnMouseLeaveEvent) OnMouseLeaveEvent(IDName);
}

// ---- The form icon -------------------------------------------------------------------------------

void TvlVelmora::GetSmallIconSize(int& W, int& H) {
  // A zero small-icon metric falls back to the caption button size.
  W = GetSystemMetrics(SM_CXSMICON);
  if (W == 0) W = GetSystemMetrics(SM_CXSIZE);
  H = GetSystemMetrics(SM_CYSMICON);
  if (H == 0) H = GetSystemMetrics(SM_CYSIZE);
}

void TvlVelmora::CreateFormIcon() {
  // The icon is made only once and is kept in FIcon.
  if (FIcon) return;
  int w = 0, h = 0;
  GetSmallIconSize(w, h);
  HICON source = nullptr;
  // The source is tried in this order: the form's icon, then the application's, then the system's
  // default application icon.
  if (TIcon* i = FForm->Icon(); i && !i->Empty()) source = i->Handle();
  if (!source) {
    if (TIcon* i = Application()->Icon(); i && !i->Empty()) source = i->Handle();
  }
  bool shared = false;
  if (!source) {
    source = LoadIcon(nullptr, IDI_APPLICATION);
    shared = true;
  }
  // LR_COPYFROMRESOURCE makes the copy at the small icon size, taking the closest size from the
  // icon's resource when it has one.
  FIcon = static_cast<HICON>(CopyImage(source, IMAGE_ICON, w, h, LR_COPYFROMRESOURCE));
  if (shared) DestroyIcon(source);
}

void TvlVelmora::DrawFormIcon(TCanvas* Canvas, int X, int Y) {
  CreateFormIcon();
  // Zero width and height draw the icon at its own size, which is the small size made in
  // CreateFormIcon.
  if (FIcon && Canvas) DrawIconEx(Canvas->Handle(), X, Y, FIcon, 0, 0, 0, nullptr, DI_NORMAL);
}
