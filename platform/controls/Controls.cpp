/*
 * Implements TControl, the base of every control, and its size limits. Property setters change a
 * field and then Perform a CM_* message. Each message travels through WindowProc, any hooks,
 * WndProc and Dispatch to a named handler that repaints, resizes or follows the parent. SetBounds
 * is the one path for geometry: it clamps through Constraints and OnConstrainedResize, asks
 * OnCanResize, repaints, asks the parent to align and fires Resize. The private press and release
 * steps turn mouse messages into MouseDown, MouseUp and Click; they share the csClicked and
 * csLButtonDown state with the mouse tracker's capture. An action link carries the action's
 * changes back through ActionChange.
 */
#include "platform/controls/Controls.h"

#include <algorithm>

#include "platform/controls/ActnList.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/windowing/MessageQueue.h"  // before Menus.h, which uses its types
#include "platform/controls/Menus.h"
#include "platform/controls/MouseTracker.h"
#include "platform/controls/WinControl.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/WindowTree.h"
#include "platform/core/Utf8.h"

namespace {

// The coordinates are the signed 16-bit halves of lParam. The short cast keeps negative values, so
// a low word 0xFFFF reads as -1, not 65535.
int MouseX(LPARAM l) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))); }
int MouseY(LPARAM l) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l))); }

// Only a to z fold, so accelerator matching ignores case only for those letters.
char32_t FoldCase(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The code point starting at s[i] (UTF-8), i moved past it; an invalid sequence is U+FFFD.
char32_t NextCodePoint(const std::string& s, std::size_t& i) { return Utf8Next(s, i); }
}  // namespace

// Maps a framework cursor number to a shared system cursor. crDefault, crNone and any number not
// listed give nullptr.
HCURSOR CursorHandle(TCursor Cursor) {
  switch (Cursor) {
    case crArrow: return LoadCursor(nullptr, IDC_ARROW);
    case crCross: return LoadCursor(nullptr, IDC_CROSS);
    case crIBeam: return LoadCursor(nullptr, IDC_IBEAM);
    case crSizeNESW: return LoadCursor(nullptr, IDC_SIZENESW);
    case crSizeNS: return LoadCursor(nullptr, IDC_SIZENS);
    case crSizeNWSE: return LoadCursor(nullptr, IDC_SIZENWSE);
    case crSizeWE: return LoadCursor(nullptr, IDC_SIZEWE);
    case crUpArrow: return LoadCursor(nullptr, IDC_UPARROW);
    case crHourGlass: return LoadCursor(nullptr, IDC_WAIT);
    case crNo: return LoadCursor(nullptr, IDC_NO);
    case crAppStart: return LoadCursor(nullptr, IDC_APPSTARTING);
    case crHelp: return LoadCursor(nullptr, IDC_HELP);
    case crHandPoint: return LoadCursor(nullptr, IDC_HAND);
    case crSizeAll: return LoadCursor(nullptr, IDC_SIZEALL);
    default: return nullptr;
  }
}

// GetKeyState returns a negative value while the key is down.
TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(TShiftStateFlag::ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(TShiftStateFlag::ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(TShiftStateFlag::ssAlt);
  return s;
}

TShiftState MouseKeysToShiftState(WPARAM Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(TShiftStateFlag::ssShift);
  if (Keys & MK_CONTROL) s.Include(TShiftStateFlag::ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(TShiftStateFlag::ssLeft);
  if (Keys & MK_RBUTTON) s.Include(TShiftStateFlag::ssRight);
  if (Keys & MK_MBUTTON) s.Include(TShiftStateFlag::ssMiddle);
  // wParam has no Alt bit, so Alt comes from the keyboard state.
  if (GetKeyState(VK_MENU) < 0) s.Include(TShiftStateFlag::ssAlt);
  return s;
}

// ---- TSizeConstraints -------------------------------------------------------------------------

void TSizeConstraints::SetMinWidth(int Value) { min_width_ = std::max(0, Value); Changed(); }
// A negative value becomes 0, which means no limit. Each setter fires Changed, and the owning
// control turns that into a SetBounds.
void TSizeConstraints::SetMinHeight(int Value) { min_height_ = std::max(0, Value); Changed(); }
void TSizeConstraints::SetMaxWidth(int Value) { max_width_ = std::max(0, Value); Changed(); }
void TSizeConstraints::SetMaxHeight(int Value) { max_height_ = std::max(0, Value); Changed(); }

namespace {
// Cuts a size to the limits (0 as a maximum: none); the minimum wins over the maximum.
void ClampSize(int& Width, int& Height, int MinWidth, int MinHeight, int MaxWidth, int MaxHeight) {
  // Maxima apply first and minima last. With min 100 and max 80, a width of 90 becomes 80 and then
  // 100.
  if (MaxWidth > 0 && Width > MaxWidth) Width = MaxWidth;
  if (MaxHeight > 0 && Height > MaxHeight) Height = MaxHeight;
  if (Width < MinWidth) Width = MinWidth;
  if (Height < MinHeight) Height = MinHeight;
}
}  // namespace

void TSizeConstraints::Apply(int& Width, int& Height) const {
  ClampSize(Width, Height, min_width_, min_height_, max_width_, max_height_);
}

// Copies all four limits and notifies once; any other source goes to TPersistent::Assign.
void TSizeConstraints::Assign(TPersistent* Source) {
  if (auto* c = dynamic_cast<TSizeConstraints*>(Source)) {
    min_width_ = c->min_width_;
    min_height_ = c->min_height_;
    max_width_ = c->max_width_;
    max_height_ = c->max_height_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TSizeConstraints::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TControl: life -------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), font_(std::make_unique<TFont>()), constraints_(std::make_unique<TSizeConstraints>()) {
  // WindowProc starts as WndProc; a replacement chains to it.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_->OnChange = [this](TObject*) {
    parent_font_ = false;  // a font set on the control stops following the parent's
    Perform(CM_FONTCHANGED, 0, 0);
  };
  // Any change of a limit re-applies the current bounds through SetBounds, which clamps them to
  // the new limits.
  constraints_->OnChange = [this](TObject*) { SetBounds(left_, top_, width_, height_); };
}

TControl::~TControl() {
  Destroying();
  // The mouse tracker is told before anything else, so it stops referring to this control. Then
  // the parent's lists drop the control and the link lets go of its action.
  TMouseTracker::Current().ControlDestroyed(this);
  if (parent_) {
    parent_->RemoveControl(this);
    parent_ = nullptr;
  }
  if (action_link_) action_link_->SetAction(nullptr);
}

TComponent* TControl::GetParentComponent() const { return parent_; }

namespace {
// Carries every change of an action to the control that follows it: the action announces each
// property change through Change, and the control's ActionChange takes what it follows (so a
// descendant following Checked or ImageIndex sees those changes too).
class TControlActionLink : public TActionLink {
 public:
  explicit TControlActionLink(TControl* AClient) : TActionLink(AClient), control_(AClient) {}

 protected:
  void Change() override {
    TActionLink::Change();
    // Only while the link's action is still the control's action does the change reach
    // ActionChange. CheckDefaults is false there, so every followed property is taken.
    if (TBasicAction* action = Action(); action && action == control_->Action()) control_->ActionChange(action, false);
  }

 private:
  TControl* control_;
};
}  // namespace

// The link object stays after the action is cleared, so action_ decides whether there is a link.
TBasicActionLink* TControl::ActionLink() const { return action_ ? action_link_.get() : nullptr; }

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (popup_menu_ == Value) return;
  ReplaceReference(popup_menu_, Value);
}

void TControl::SetAction(TBasicAction* Value) {
  if (action_ == Value) return;
  // The old action stops notifying this control before the switch, so freeing it later no longer
  // reaches here.
  if (action_) action_->RemoveFreeNotification(this);
  action_ = Value;
  if (!Value) {
    if (action_link_) action_link_->SetAction(nullptr);
    return;
  }
  // The link is made once and reused for later actions.
  if (!action_link_) action_link_ = std::make_unique<TControlActionLink>(this);
  action_link_->SetAction(Value);
  // When the action is freed, Notification clears action_.
  Value->FreeNotification(this);
  ActionChange(Value, Loading());
}

void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action) return;
  // With CheckDefaults, only values still at their defaults are replaced: an empty caption or
  // hint, and Enabled or Visible still true. A control loaded as disabled stays disabled even when
  // its action is enabled.
  if (!CheckDefaults || text_.empty()) SetCaption(action->Caption());
  if (!CheckDefaults || enabled_) SetEnabled(action->Enabled());
  if (!CheckDefaults || hint_.empty()) SetHint(action->Hint());
  if (!CheckDefaults || visible_) SetVisible(action->Visible());
}

void TControl::Loaded() {
  TComponent::Loaded();
  // AdjustSize does nothing while loading, so it runs here once loading ends.
  if (auto_size_) AdjustSize();
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only removals matter. A freed popup menu or action is forgotten, so the control holds no
  // pointer to a freed component.
  if (Operation != TOperation::opRemove) return;
  if (popup_menu_ && AComponent == popup_menu_) popup_menu_ = nullptr;
  if (action_ && AComponent == action_) {
    action_ = nullptr;
    if (action_link_) action_link_->SetAction(nullptr);
  }
}

// ---- TControl: parent and geometry -----------------------------------------------------------

void TControl::SetParent(TWinControl* AParent) {
  // The same parent again does nothing: no removal and no reinsertion.
  if (AParent == parent_) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) {
    parent_->RemoveControl(this);
    parent_ = nullptr;
  }
  if (AParent) {
    parent_ = AParent;
    AParent->InsertControl(this);
  }
}

namespace {
// Clamps a proposed size to the control's limits: Constraints' values, as OnConstrainedResize
// leaves them.
void ConstrainSize(TControl& Control, int& Width, int& Height) {
  const TSizeConstraints* c = Control.Constraints();
  int min_w = c->MinWidth(), min_h = c->MinHeight(), max_w = c->MaxWidth(), max_h = c->MaxHeight();
  // OnConstrainedResize works on copies, so it changes the limits for this one clamp and leaves
  // Constraints as they are.
  if (Control.OnConstrainedResize) Control.OnConstrainedResize(&Control, min_w, min_h, max_w, max_h);
  ClampSize(Width, Height, min_w, min_h, max_w, max_h);
}

// Whether the size may change to Width x Height, which OnCanResize may alter or refuse.
bool CanResize(TControl& Control, int& Width, int& Height) {
  // Resize starts true, so an OnCanResize that changes nothing allows the change.
  bool resize = true;
  if (Control.OnCanResize) Control.OnCanResize(&Control, Width, Height, resize);
  return resize;
}
}  // namespace

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // OnCanResize sees the clamped size and may still change it, and its result is not clamped
  // again. A refusal restores the old size but keeps the new position.
  ConstrainSize(*this, AWidth, AHeight);
  if (!CanResize(*this, AWidth, AHeight)) {
    AWidth = width_;
    AHeight = height_;
  }
  // A call that changes nothing returns here: no repaint, no realign and no Resize.
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  // The old bounds are kept so BoundsChanged can repaint the area left behind.
  const TRect old = BoundsRect();
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  BoundsChanged(old);
  RequestAlign();
  // Resize fires only when the size changed, not on a mere move, and not while loading.
  if ((old.Width() != width_ || old.Height() != height_) && !Loading()) Resize();
}

void TControl::BoundsChanged(const TRect& OldBounds) {
  // The old rectangle and the new one are both repainted on the parent. Nothing happens unless the
  // control is visible on a parent with a window.
  if (parent_ && visible_ && parent_->HandleAllocated()) {
    InvalidateRect(parent_->Handle(), &OldBounds, TRUE);
    Invalidate();
  }
}

TRect TControl::ClientRect() const { return Rect(0, 0, width_, height_); }
// Keeps the margin between the full size and the client size. With width 120 and client width 100,
// a client width of 200 sets width 220.
void TControl::SetClientWidth(int Value) { SetWidth(Value + width_ - ClientWidth()); }
void TControl::SetClientHeight(int Value) { SetHeight(Value + height_ - ClientHeight()); }

TPoint TControl::ClientOrigin() const {
  // A control without a parent is the top of the chain; each parent's origin is added on the way
  // down.
  if (!parent_) return Point(left_, top_);
  TPoint p = parent_->ClientOrigin();
  return Point(p.X + left_, p.Y + top_);
}

TPoint TControl::ClientToScreen(TPoint P) const {
  TPoint o = ClientOrigin();
  return Point(P.X + o.X, P.Y + o.Y);
}

TPoint TControl::ScreenToClient(TPoint P) const {
  TPoint o = ClientOrigin();
  return Point(P.X - o.X, P.Y - o.Y);
}

void TControl::SetAlign(TAlign Value) {
  if (align_ == Value) return;
  align_ = Value;
  // Every align except alNone and alCustom resets the anchors to left and top; those two keep
  // them.
  if (Value != TAlign::alNone && Value != TAlign::alCustom) anchors_ = {TAnchorKind::akLeft, TAnchorKind::akTop};
  RequestAlign();
}

// No RequestAlign: the new anchors take effect the next time anchoring runs.
void TControl::SetAnchors(TAnchors Value) { anchors_ = Value; }

void TControl::SetAutoSize(bool Value) {
  if (auto_size_ == Value) return;
  auto_size_ = Value;
  // Turning AutoSize on sizes the control at once; turning it off keeps the current size.
  if (Value) AdjustSize();
}

void TControl::AdjustSize() {
  if (Loading()) return;
  int w = width_, h = height_;
  // CanAutoSize gets the current size and may rewrite it. The base returns false, so a plain
  // TControl never changes size here.
  if (CanAutoSize(w, h)) SetBounds(left_, top_, w, h);
}

bool TControl::CanAutoSize(int&, int&) { return false; }

void TControl::RequestAlign() {
  if (parent_) parent_->AlignControl(this);
}

void TControl::BringToFront() {
  if (!parent_) return;
  // MoveControl reorders the parent's list, which sets paint and hit order. A windowed control's
  // window also moves in the z-order without being activated.
  parent_->MoveControl(this, true);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) {
    SetWindowPos(w->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) return;
  parent_->MoveControl(this, false);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) {
    SetWindowPos(w->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The area is repainted on the parent, since the children now above it must draw over it.
  if (parent_->HandleAllocated()) {
    TRect r = BoundsRect();
    InvalidateRect(parent_->Handle(), &r, TRUE);
  }
}

// ---- TControl: state properties ---------------------------------------------------------------

void TControl::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  // The area is repainted on the parent before CM_VISIBLECHANGED runs. RequestAlign then lets the
  // parent lay out with or without the control.
  VisibleChanged();
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
  RequestAlign();
}

void TControl::VisibleChanged() {
  if (parent_ && parent_->HandleAllocated()) {
    TRect r = BoundsRect();
    InvalidateRect(parent_->Handle(), &r, TRUE);
  }
}

void TControl::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetText(const std::string& Value) {
  if (text_ == Value) return;
  text_ = Value;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
  if (parent_font_ == Value) return;
  parent_font_ = Value;
  // Turning ParentFont on takes the parent's font at once; turning it off keeps the current font.
  if (Value && parent_) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
  // Setting the same colour still stops following the parent, but sends no change message.
  if (color_ == Value) {
    parent_color_ = false;
    return;
  }
  color_ = Value;
  parent_color_ = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
  if (parent_color_ == Value) return;
  parent_color_ = Value;
  if (Value && parent_) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
  // There is no equality check: every call sends CM_SHOWHINTCHANGED and stops following the
  // parent.
  show_hint_ = Value;
  parent_show_hint_ = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
  if (parent_show_hint_ == Value) return;
  parent_show_hint_ = Value;
  if (Value && parent_) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
  if (cursor_ == Value) return;
  cursor_ = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

UINT TControl::DrawTextBiDiModeFlags(UINT Flags) const {
  if (UseRightToLeftAlignment()) {
    // Right-to-left turns a left alignment into DT_RIGHT and DT_RIGHT into left, since DT_LEFT is
    // zero. Centred text stays as it is.
    if ((Flags & (DT_CENTER | DT_RIGHT)) == 0) Flags |= DT_RIGHT;
    else if (Flags & DT_RIGHT) Flags &= ~DT_RIGHT;
  }
  if (bidi_mode_ != TBiDiMode::bdLeftToRight) Flags |= DT_RTLREADING;  // every right-to-left mode reads so
  return Flags;
}

void TControl::SetBiDiMode(TBiDiMode Value) {
  // Cleared before the equality check, so setting the present mode still stops following.
  parent_bidi_mode_ = false;
  if (bidi_mode_ == Value) return;
  bidi_mode_ = Value;
  Perform(CM_BIDIMODECHANGED, 0, 0);
}

void TControl::SetParentBiDiMode(bool Value) {
  if (parent_bidi_mode_ == Value) return;
  parent_bidi_mode_ = Value;
  if (Value && parent_) Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
}

// ---- TControl: messages -----------------------------------------------------------------------

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  return Perform(m);
}

LRESULT TControl::Perform(TMessage& Message) {
  TDispatchGuard guard(this);  // a handler may free this control, its form or its parent
  if (hooks_.empty()) {
    TWndMethod proc = WindowProc;  // a handler may replace WindowProc while it runs
    if (proc) proc(Message);
    return Message.Result;
  }
  // Hooks run newest first; each Next runs the rest of a snapshot taken now, so a hook removed
  // or added meanwhile changes later messages only.
  auto snapshot = std::make_shared<std::vector<std::shared_ptr<TWindowProcHook>>>();
  // The snapshot holds the hooks newest first. Its shared_ptr copies keep each hook alive even
  // when it is removed while it runs.
  for (auto it = hooks_.rbegin(); it != hooks_.rend(); ++it) snapshot->push_back(it->hook);
  // Copied now, so replacing WindowProc during the chain affects only later messages.
  TWndMethod last = WindowProc;
  // step runs hook i with a Next that runs hook i+1; past the last hook it runs the saved
  // WindowProc. With hooks A and then B added, B runs first, its Next runs A, and A's Next runs
  // WindowProc. Next captures this call's locals, so it is valid only while Perform runs.
  std::function<void(TMessage&, std::size_t)> step = [&](TMessage& m, std::size_t i) {
    if (i >= snapshot->size()) {
      if (last) last(m);
      return;
    }
    TWndMethod next = [&step, i](TMessage& mm) { step(mm, i + 1); };
    (*(*snapshot)[i])(m, next);
  };
  step(Message, 0);
  return Message.Result;
}

int TControl::AddWindowProcHook(TWindowProcHook Hook) {
  // Ids only grow, so a removed id never matches a later hook.
  const int id = next_hook_id_++;
  hooks_.push_back({id, std::make_shared<TWindowProcHook>(std::move(Hook))});
  return id;
}

void TControl::RemoveWindowProcHook(int Id) {
  // An unknown id leaves the list unchanged.
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [Id](const HookEntry& e) { return e.id == Id; }),
               hooks_.end());
}

// ---- TControl: the answers no descendant replaces -------------------------------------------

void TControl::PressButton(const TMessage& M, TMouseButton Button, TShiftState Extra) {
  // Only the left button takes capture and starts a click; right and middle presses only raise
  // MouseDown.
  if (Button == TMouseButton::mbLeft && control_style_.Contains(TControlStyleFlag::csCaptureMouse)) {
    TMouseTracker::Current().SetCaptureControl(this);
  }
  if (Button == TMouseButton::mbLeft && control_style_.Contains(TControlStyleFlag::csClickEvents)) {
    control_state_.Include(TControlStateFlag::csClicked);
  }
  if (Button == TMouseButton::mbLeft) control_state_.Include(TControlStateFlag::csLButtonDown);
  // Extra adds ssDouble for a double click.
  MouseDown(Button, MouseKeysToShiftState(M.WParam) + Extra, MouseX(M.LParam), MouseY(M.LParam));
}

void TControl::ReleaseButton(const TMessage& M, TMouseButton Button) {
  const int x = MouseX(M.LParam), y = MouseY(M.LParam);
  if (Button == TMouseButton::mbLeft) {
    // A left release always lets capture go. Click fires only if the press was noted and the
    // release lies inside the client area, so a press dragged off the control gives no click.
    TMouseTracker::Current().SetCaptureControl(nullptr);
    const bool clicked = control_state_.Contains(TControlStateFlag::csClicked);
    control_state_.Exclude(TControlStateFlag::csClicked);
    control_state_.Exclude(TControlStateFlag::csLButtonDown);
    if (clicked && ClientRect().Contains(Point(x, y))) Click();
  }
  MouseUp(Button, MouseKeysToShiftState(M.WParam), x, y);
}

void TControl::ReleaseRightButton(const TMessage& M) {
  ReleaseButton(M, TMouseButton::mbRight);
  // WM_CONTEXTMENU carries screen coordinates, so the client point is converted first.
  TPoint p = ClientToScreen(Point(MouseX(M.LParam), MouseY(M.LParam)));
  Perform(WM_CONTEXTMENU, 0, MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)));
}

// Drops a pending click and capture without a MouseUp.
void TControl::CancelMouse() {
  control_state_.Exclude(TControlStateFlag::csClicked);
  control_state_.Exclude(TControlStateFlag::csLButtonDown);
  TMouseTracker::Current().SetCaptureControl(nullptr);
}

void TControl::FollowParentFont() {
  if (!parent_font_ || !parent_) return;
  // OnChange is unhooked during Assign because it would clear parent_font_. The control keeps
  // following the parent, and CM_FONTCHANGED is sent once.
  auto saved = font_->OnChange;
  font_->OnChange = nullptr;
  font_->Assign(parent_->Font());
  font_->OnChange = saved;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::FollowParentColor() {
  if (!parent_color_ || !parent_) return;
  // Set directly, not through SetColor, so parent_color_ stays true.
  color_ = parent_->Color();
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::FollowParentBiDiMode() {
  if (!parent_bidi_mode_ || !parent_ || bidi_mode_ == parent_->BiDiMode()) return;
  bidi_mode_ = parent_->BiDiMode();  // not through SetBiDiMode: the control keeps following
  Perform(CM_BIDIMODECHANGED, 0, 0);
}

void TControl::FollowParentShowHint() {
  if (parent_show_hint_ && parent_) show_hint_ = parent_->ShowHint();
}

void TControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // A disabled control ignores presses, including double clicks. Releases and moves still
      // reach Dispatch, so a press that is under way still ends its click state.
      if (!Enabled()) return;
      break;
    default:
      break;
  }
  Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: WMLButtonDown(Message); break;
    case WM_LBUTTONUP: WMLButtonUp(Message); break;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(Message); break;
    case WM_RBUTTONDOWN: PressButton(Message, TMouseButton::mbRight, {}); break;
    case WM_RBUTTONUP: ReleaseRightButton(Message); break;
    case WM_MBUTTONDOWN: PressButton(Message, TMouseButton::mbMiddle, {}); break;
    case WM_MBUTTONUP: ReleaseButton(Message, TMouseButton::mbMiddle); break;
    case WM_MOUSEMOVE: WMMouseMove(Message); break;
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
    case WM_CANCELMODE: CancelMouse(); break;
    case CM_MOUSEENTER: CMMouseEnter(Message); break;
    case CM_MOUSELEAVE: CMMouseLeave(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    case CM_TEXTCHANGED: CMTextChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case CM_PARENTFONTCHANGED: FollowParentFont(); break;
    case CM_PARENTCOLORCHANGED: FollowParentColor(); break;
    case CM_PARENTSHOWHINTCHANGED: FollowParentShowHint(); break;
    case CM_CANCELMODE: CMCancelMode(Message); break;
    case CM_HINTSHOW: break;  // no answer of the control's own: the hint goes as prepared
    case CM_HITTEST: CMHitTest(Message); break;
    case CM_DIALOGCHAR: CMDialogChar(Message); break;
    case CM_BIDIMODECHANGED: CMBiDiModeChanged(Message); break;
    case CM_PARENTBIDIMODECHANGED: FollowParentBiDiMode(); break;
    // Messages without a named handler go to DefaultHandler, which a windowed control answers with
    // its window's default procedure.
    default: DefaultHandler(Message); break;
  }
}

void TControl::DefaultHandler(TMessage& Message) {
  // A windowless control keeps its text here; everything else has no default answer.
  if (Message.Msg == WM_GETTEXTLENGTH) Message.Result = static_cast<LRESULT>(text_.size());
}

void TControl::WMLButtonDown(TMessage& M) { PressButton(M, TMouseButton::mbLeft, {}); }
void TControl::WMLButtonUp(TMessage& M) { ReleaseButton(M, TMouseButton::mbLeft); }
void TControl::WMLButtonDblClk(TMessage& M) {
  // With csDoubleClicks, the second press carries ssDouble and DblClick fires after MouseDown;
  // without it, the second press is a plain press.
  if (control_style_.Contains(TControlStyleFlag::csDoubleClicks)) {
    PressButton(M, TMouseButton::mbLeft, {TShiftStateFlag::ssDouble});
    DblClick();
  } else {
    PressButton(M, TMouseButton::mbLeft, {});
  }
}
void TControl::WMMouseMove(TMessage& M) {
  MouseMove(MouseKeysToShiftState(M.WParam), MouseX(M.LParam), MouseY(M.LParam));
}

void TControl::WMContextMenu(TMessage& M) {
  // A Result already set means the request was answered, and nothing more runs.
  if (M.Result != 0) return;
  TPoint screen{MouseX(M.LParam), MouseY(M.LParam)};
  // (-1,-1) marks a request from the keyboard with no mouse point. It reaches DoContextPopup
  // unchanged, and the menu then opens at the control's top-left corner.
  TPoint local = (screen.X == -1 && screen.Y == -1) ? Point(-1, -1) : ScreenToClient(screen);
  if (!(screen.X == -1 && screen.Y == -1) && !ClientRect().Contains(local)) {
    DefaultHandler(M);  // on the frame: the window's own answer (a caption's system menu)
    return;
  }
  bool handled = false;
  DoContextPopup(local, handled);
  if (handled) {
    M.Result = 1;
    return;
  }
  if (popup_menu_ && popup_menu_->AutoPopup()) {
    if (screen.X == -1 && screen.Y == -1) screen = ClientToScreen(Point(0, 0));
    popup_menu_->SetPopupComponent(this);
    popup_menu_->Popup(screen.X, screen.Y);
    M.Result = 1;
    return;
  }
  // An unanswered request goes up to the parent with the same screen point, so the nearest
  // ancestor with a handler or a menu answers it.
  if (parent_) {
    M.Result = parent_->Perform(WM_CONTEXTMENU, M.WParam, M.LParam);
  }
}

void TControl::CMMouseEnter(TMessage&) {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage&) {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage&) {}
void TControl::CMTextChanged(TMessage&) { Invalidate(); }
void TControl::CMFontChanged(TMessage&) {
  if (auto_size_) AdjustSize();
  Invalidate();
}
void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMBiDiModeChanged(TMessage&) { Invalidate(); }

void TControl::CMCancelMode(TMessage& M) {
  // lParam carries the control that keeps its mode; every other control cancels its mouse state.
  if (reinterpret_cast<TControl*>(M.LParam) != this) Perform(WM_CANCELMODE, 0, 0);
}

// Every point in the bounds is a hit. A descendant answering 0 lets the point through in
// ControlAtPos.
void TControl::CMHitTest(TMessage& M) { M.Result = HTCLIENT; }
void TControl::CMDialogChar(TMessage&) {}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
  // An OnClick of the control's own takes precedence over the linked action (as for a menu
  // item); without one, the link executes the action with this control as ActionComponent.
  if (OnClick) {
    OnClick(this);
    return;
  }
  if (TBasicActionLink* link = ActionLink()) link->Execute(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}


// ---- TControl: painting -----------------------------------------------------------------------

void TControl::Invalidate() {
  // Nothing is done unless the control is visible on a parent with a window. An opaque control's
  // area is not erased first.
  if (!parent_ || !visible_ || !parent_->HandleAllocated()) return;
  TRect r = BoundsRect();
  InvalidateRect(parent_->Handle(), &r, !control_style_.Contains(TControlStyleFlag::csOpaque));
}

void TControl::Update() {
  // A windowless control is painted by its parent, so updating it means updating the parent.
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// Scans the code points for an '&' followed by a character. "&&" is skipped as a literal, a
// trailing '&' marks nothing, and only the first real mark counts. "Save &As" with Key 'a' gives
// true; "R&&D" with 'D' gives false.
bool TControl::IsAccel(char32_t Key, const std::string& Text) {
  std::size_t i = 0;
  while (i < Text.size()) {
    char32_t c = NextCodePoint(Text, i);
    if (c != '&' || i >= Text.size()) continue;
    char32_t marked = NextCodePoint(Text, i);
    if (marked == '&') continue;  // "&&" is a literal ampersand
    return FoldCase(marked) == FoldCase(Key);
  }
  return false;
}
