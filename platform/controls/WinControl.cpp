/*
 * Binds native windows to their controls and routes each window message into the control's
 * handlers. A table maps each window handle to its control, and a window made by CreateWindowEx is
 * bound on its first message. Every message goes through Perform into Dispatch, and unhandled ones
 * fall back to the saved default procedure of the window's class. Windows are built from
 * CreateParams: classes the framework registers get ControlWindowProc, and platform classes are
 * subclassed after creation. Children live in a back-to-front list and a tab list, are laid out by
 * Align and anchors under the DisableAlign/EnableAlign counter, and non-windowed ones are painted
 * into the parent's DC. Focus and key routing pass through the root control for key preview,
 * shortcuts and dialog keys.
 */
#include "platform/controls/WinControl.h"

#include <algorithm>
#include <unordered_map>

#include "platform/controls/MouseTracker.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/WindowTree.h"

namespace {
// Which control owns which window. GUI thread only.
std::unordered_map<HWND, TWinControl*>& ControlTable() {
  static std::unordered_map<HWND, TWinControl*> table;
  return table;
}
// The default procedure of each class the framework registered, by class name.
std::unordered_map<std::string, WNDPROC>& ClassDefaults() {
  static std::unordered_map<std::string, WNDPROC> defaults;
  return defaults;
}
// The control whose window CreateWindowEx is making: it binds to the first message.
thread_local TWinControl* g_creating = nullptr;

// Mouse coordinates packed in LPARAM are signed 16-bit values. The cast through short makes points
// left of or above the client area negative, for example 0xFFFB becomes -5.
int MouseX(LPARAM l) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))); }
int MouseY(LPARAM l) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l))); }

bool IsNavigationKey(WORD key) {
  switch (key) {
    case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_CANCEL:
      return true;
    default:
      return false;
  }
}
}  // namespace

LRESULT TWinControl::ControlWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto& table = ControlTable();
  auto it = table.find(hWnd);
  TWinControl* control = it != table.end() ? it->second : nullptr;
  // Messages arrive before CreateWindowEx returns. The control in g_creating is bound to the first
  // unknown window that gets a message, provided the control has no handle yet. CreateWindowHandle
  // saves and restores g_creating, so a nested creation binds its own control.
  if (!control && g_creating && !g_creating->handle_) {
    control = g_creating;
    control->handle_ = hWnd;
    table[hWnd] = control;
  }
  // A window with no control, bound or being created, gets the platform default handling.
  if (!control) return DefWindowProc(hWnd, Msg, wParam, lParam);
  TMessage m{Msg, wParam, lParam, 0};
  return control->Perform(m);
}

TWinControl* FindControl(HWND Handle) {
  auto& table = ControlTable();
  auto it = table.find(Handle);
  return it != table.end() ? it->second : nullptr;
}

// ---- The window: making, binding and following it ---------------------------------------------

void TWinControl::CreateHandle() {
  if (handle_) return;
  // csCreating is cleared on both the failure path and the success path. On failure the exception
  // is rethrown after clearing it.
  SetControlState(ControlState() + TControlState{TControlStateFlag::csCreating});
  try {
    CreateWnd();
  } catch (...) {
    SetControlState(ControlState() - TControlState{TControlStateFlag::csCreating});
    throw;
  }
  SetControlState(ControlState() - TControlState{TControlStateFlag::csCreating});
  // After this window exists, the windowed children that have no window get one. The current
  // client size then becomes the baseline that AnchorChildren measures from, and the children are
  // laid out.
  CreateChildHandles();
  last_client_ = TSize{ClientWidth(), ClientHeight()};
  Realign();
}

void TWinControl::CreateWindowHandle(const TCreateParams& P) {
  TWinControl* previous = g_creating;
  g_creating = this;
  HWND h = CreateWindowEx(P.ExStyle, P.WinClassName.c_str(), P.Caption.c_str(), P.Style, P.X, P.Y, P.Width,
                          P.Height, P.WndParent, nullptr, nullptr, P.Param);
  // The previous value is restored straight after the call, so a control whose window was created
  // inside this one's creation messages does not leave a stale pointer behind.
  g_creating = previous;
  if (h && !handle_) {
    // A class of the platform: its procedure saw the first messages; bind now.
    handle_ = h;
    ControlTable()[h] = this;
  }
}

void TWinControl::CreateChildHandles() {
  // Copy: a child's creation may add controls.
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) {
    if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->handle_) w->CreateHandle();
  }
}

void TWinControl::UpdateBoundsFromWindow() {
  if (!handle_) return;
  TRect r;
  GetWindowRect(handle_, &r);
  // A child window's screen rectangle is mapped into its parent's client coordinates. A top-level
  // window keeps screen coordinates.
  if (HWND parent = GetParent(handle_); parent && (GetWindowLongPtr(handle_, GWL_STYLE) & WS_CHILD)) {
    MapWindowPoints(nullptr, parent, &r, 1);
  }
  // Compared before the fields are overwritten. Resize runs only on a change of size, not on a
  // move, and not while loading.
  const bool sized = r.Width() != width_ || r.Height() != height_;
  left_ = r.Left;
  top_ = r.Top;
  width_ = r.Width();
  height_ = r.Height();
  FollowClientSize();
  if (sized && !Loading()) Resize();
}

void TWinControl::FollowClientSize() {
  const TSize now{ClientWidth(), ClientHeight()};
  // Only a changed client size re-anchors and realigns. last_client_ is updated before those
  // calls, so a resize nested inside them compares against the new size.
  if (now == last_client_) return;
  const TSize old = last_client_;
  last_client_ = now;
  AnchorChildren(old.cx, old.cy);
  Realign();
}

void TWinControl::WindowDestroyed(TMessage& M) {
  // The default handling runs while the handle is still bound. The control is unbound only after
  // that.
  DefaultHandler(M);
  ControlTable().erase(handle_);
  handle_ = nullptr;
}

// ---- Life ---------------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { color_ = clBtnFace; }

TWinControl::~TWinControl() {
  Destroying();
  // Clears the root's focused_control_ when it points at this control, so the root does not keep a
  // dangling pointer.
  if (TWinControl* root = Root(); root != this && root->focused_control_.Get() == this) root->focused_control_ = nullptr;
  if (parent_) {
    parent_->RemoveControl(this);
    parent_ = nullptr;
  }
  while (!controls_.empty()) delete controls_.back();
  if (handle_) {
    // Messages sent while the window goes away must not reach a half-destroyed control.
    HWND h = handle_;
    ControlTable().erase(h);
    handle_ = nullptr;
    DestroyWindow(h);
  }
}

TBrush* TWinControl::Brush() const {
  // The brush is created on first use and recoloured to color_ on every call, so a colour change
  // shows up without any other step.
  if (!brush_) brush_ = std::make_unique<TBrush>();
  if (brush_->Color() != color_) brush_->SetColor(color_);
  return brush_.get();
}

TWinControl* TWinControl::Root() {
  TWinControl* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

// ---- Window ---------------------------------------------------------------------------------------

HWND TWinControl::Handle() {
  // Creates the window on demand. Because CreateParams asks for the parent's Handle, a parent
  // without a window gets one first.
  if (!handle_) CreateHandle();
  return handle_;
}

void TWinControl::CreateParams(TCreateParams& P) {
  P.Caption = text_;
  P.Style = WS_CHILD | WS_CLIPSIBLINGS;
  // A container never paints over its windowed children: a child that painted before its
  // container's pending paint (a button repainted at once after a change) keeps its pixels.
  if (ControlStyle().Contains(TControlStyleFlag::csAcceptsControls)) P.Style |= WS_CLIPCHILDREN;
  if (Visible()) P.Style |= WS_VISIBLE;
  if (!Enabled()) P.Style |= WS_DISABLED;
  if (tab_stop_) P.Style |= WS_TABSTOP;
  P.X = left_;
  P.Y = top_;
  P.Width = width_;
  P.Height = height_;
  // A control with no parent control uses parent_window_ as its parent window.
  P.WndParent = parent_ ? parent_->Handle() : parent_window_;
  P.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // DefWindowProc is the default class procedure. CreateWnd stores it and registers the class with
  // ControlWindowProc in its place.
  P.WindowClass.lpfnWndProc = DefWindowProc;
  P.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  P.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // A child style with no parent window fails before any class is registered.
  if ((p.Style & WS_CHILD) && !p.WndParent) {
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  }
  WNDCLASS existing;
  // There are three cases. An unknown class is registered with ControlWindowProc, and its given
  // procedure is stored as the default. A class already registered by the framework takes its
  // stored default. A platform class keeps its own procedure as the default and is subclassed
  // after creation.
  if (!GetClassInfo(nullptr, p.WinClassName.c_str(), &existing)) {
    WNDCLASS wc = p.WindowClass;
    // A null lpfnWndProc in the params is stored as DefWindowProc.
    ClassDefaults()[p.WinClassName] = wc.lpfnWndProc ? wc.lpfnWndProc : DefWindowProc;
    wc.lpfnWndProc = ControlWindowProc;
    wc.lpszClassName = p.WinClassName.c_str();
    RegisterClass(&wc);
    default_wnd_proc_ = ClassDefaults()[p.WinClassName];
  } else if (existing.lpfnWndProc == ControlWindowProc) {
    default_wnd_proc_ = ClassDefaults()[p.WinClassName];
  } else {
    default_wnd_proc_ = existing.lpfnWndProc;  // a class of the platform: subclassed below
  }
  CreateWindowHandle(p);
  if (!handle_) throw EInvalidOperation("Error creating window of control '" + Name() + "'");
  // A platform-class window is subclassed here. Messages sent while such a window was being
  // created went to its own procedure and never reached the control.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtr(handle_, GWL_WNDPROC)) != ControlWindowProc) {
    SetWindowLongPtr(handle_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc));
  }
}

void TWinControl::DestroyWnd() {
  if (handle_) DestroyWindow(handle_);
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  SetControlState(ControlState() + TControlState{TControlStateFlag::csDestroyingHandle});
  DestroyWnd();
  if (handle_) {  // the procedure was replaced and never saw WM_NCDESTROY
    ControlTable().erase(handle_);
    handle_ = nullptr;
  }
  SetControlState(ControlState() - TControlState{TControlStateFlag::csDestroyingHandle});
}

void TWinControl::RecreateWnd() {
  if (!handle_) return;
  // A top-level's new window is made hidden (forms show themselves): one that was on screen is
  // shown again, and takes the activation back when it had it.
  const bool topLevel = !(GetWindowLongPtr(handle_, GWL_STYLE) & WS_CHILD);
  // Only top-level windows are re-shown. A child's WS_VISIBLE style comes from Visible() in
  // CreateParams.
  const bool shown = topLevel && IsWindowVisible(handle_);
  const bool active = shown && GetActiveWindow() == handle_;
  DestroyHandle();
  CreateHandle();
  // SW_SHOWNA shows the new window without activating it when the old window was not the active
  // one.
  if (shown && handle_ && !IsWindowVisible(handle_)) ShowWindow(handle_, active ? SW_SHOW : SW_SHOWNA);
}

// ---- Children -------------------------------------------------------------------------------------

bool TWinControl::ContainsControl(const TControl* Control) const {
  // Walks up the parent chain from Control. It returns true for this control itself and for any of
  // its descendants.
  for (const TControl* c = Control; c; c = c->Parent()) {
    if (c == this) return true;
  }
  return false;
}

void TWinControl::Broadcast(TMessage& Message) {
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) {
    c->Perform(Message);
    // Stops at the first child that leaves a nonzero result. The copy of the list keeps the loop
    // safe if a handler adds or removes children.
    if (Message.Result != 0) return;
  }
}

void TWinControl::InsertControl(TControl* Control) {
  controls_.push_back(Control);
  auto* w = dynamic_cast<TWinControl*>(Control);
  if (w) {
    tab_list_.push_back(w);
    // A windowed child that already has a window is moved under this window when this one exists.
    // Otherwise the child's window is destroyed.
    if (w->handle_) {
      if (handle_) ::SetParent(w->handle_, handle_);
      else w->DestroyHandle();
    }
  }
  // These are the same messages NotifyControls sends when this control's colour, font, hint
  // setting or bidi mode changes.
  Control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  Control->Perform(CM_PARENTFONTCHANGED, 0, 0);
  Control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  Control->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
  // A windowed child is given a window only when this control has one.
  if (w && handle_ && !w->handle_) w->HandleNeeded();
  AlignControl(Control);
  // A non-windowed child is drawn by this control's PaintControls, so only such a child is
  // invalidated here. A windowed child paints its own window.
  if (!w) Control->Invalidate();
}

void TWinControl::RemoveControl(TControl* Control) {
  auto found = std::find(controls_.begin(), controls_.end(), Control);
  if (found == controls_.end()) return;
  // The visibility and bounds are saved before removal, so the area the child covered can be
  // repainted afterwards.
  const bool wasVisible = Control->Visible();
  const TRect old = Control->BoundsRect();
  auto* w = dynamic_cast<TWinControl*>(Control);
  // The child's window is destroyed here unless the child is already being destroyed.
  if (w && w->handle_ && !w->ComponentState().Contains(TComponentStateFlag::csDestroying)) w->DestroyHandle();
  controls_.erase(std::find(controls_.begin(), controls_.end(), Control));
  std::erase_if(tab_list_, [Control](TWinControl* t) { return static_cast<TControl*>(t) == Control; });
  if (handle_ && wasVisible) InvalidateRect(handle_, &old, TRUE);
  if (!ComponentState().Contains(TComponentStateFlag::csDestroying)) Realign();
}

void TWinControl::MoveControl(TControl* Control, bool Front) {
  std::erase(controls_, Control);
  // controls_ runs from back to front. ControlAtPos searches it from the end and PaintControls
  // paints it from the start, so the last entry is on top.
  if (Front) controls_.push_back(Control);
  else controls_.insert(controls_.begin(), Control);
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    // With AllowWinControls false, windowed children are skipped and only non-windowed ones can
    // match.
    if (!AllowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
    if (c->BoundsRect().Contains(Pos)) {
      // The point is sent in the child's own coordinates. Example: Pos (50,30) and a child at
      // (40,20) give (10,10). A child that answers zero lets the search go on to the controls
      // beneath it.
      TMessage hit{CM_HITTEST, 0, MAKELPARAM(static_cast<WORD>(Pos.X - c->Left()), static_cast<WORD>(Pos.Y - c->Top())), 0};
      c->Perform(hit);
      if (hit.Result != 0) return c;
    }
  }
  return nullptr;
}

void TWinControl::NotifyControls(UINT Msg) {
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) c->Perform(Msg, 0, 0);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  auto start = controls_.begin();
  // Starting at First paints First and the controls above it. If First is not in the list, find
  // returns end and nothing is painted.
  if (First) start = std::find(controls_.begin(), controls_.end(), First);
  std::vector<TControl*> children(start, controls_.end());
  for (TControl* c : children) {
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    const TRect b = c->BoundsRect();
    // Skips children that lie wholly outside the DC's clip region.
    if (!RectVisible(DC, &b)) continue;
    const int saved = SaveDC(DC);
    // Moves the origin to the child's top-left corner and clips to its size, so the child draws in
    // its own coordinates and cannot draw outside its bounds.
    OffsetViewportOrgEx(DC, c->Left(), c->Top(), nullptr);
    IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
  }
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
  // Depth-first: each child is followed by its own tab list before the next sibling comes.
  for (TWinControl* c : tab_list_) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

// ---- Geometry -------------------------------------------------------------------------------------

TRect TWinControl::ClientRect() const {
  // With a window, this is the window's client rectangle. Without one, TControl computes it.
  if (handle_) {
    TRect r;
    GetClientRect(handle_, &r);
    return r;
  }
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() const {
  if (handle_) {
    TPoint p{0, 0};
    ::ClientToScreen(handle_, &p);
    return p;
  }
  return TControl::ClientOrigin();
}

void TWinControl::BoundsChanged(const TRect&) {
  if (handle_) {
    // Bounds set in code are pushed to the window. The WM_SIZE and WM_MOVE that follow come back
    // through UpdateBoundsFromWindow.
    SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  FollowClientSize();
}

void TWinControl::WMSize(TMessage& M) {
  DefaultHandler(M);
  UpdateBoundsFromWindow();
}

void TWinControl::WMWindowPosChanged(TMessage& M) {
  DefaultHandler(M);  // sends WM_MOVE and WM_SIZE
}

void TWinControl::VisibleChanged() {
  if (handle_) {
    // SW_SHOWNOACTIVATE shows the window without taking the activation.
    ShowWindow(handle_, Visible() ? SW_SHOWNOACTIVATE : SW_HIDE);
  } else if (Visible() && parent_ && parent_->handle_) {
    // A control that becomes visible under a parent that has a window gets its own window now.
    CreateHandle();
  }
}

void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
  DisableAlign();
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
  // Lowering the counter directly, instead of calling EnableAlign, skips the realign that the
  // child moves asked for.
  --align_level_;  // the children moved on purpose: no realign
  Invalidate();
}

// ---- Layout: Align, anchors, and the DisableAlign/EnableAlign bracket that defers them ----

namespace {
// Whether C1 goes before C2 in the list of controls with the same Align.
bool InsertBefore(const TControl* C1, const TControl* C2, TAlign Align) {
  switch (Align) {
    case TAlign::alTop: return C1->Top() < C2->Top();
    // Bottom and right groups order by the far edge, largest first, so the first control placed
    // takes the outermost slot. Ties go in front of the earlier entry.
    case TAlign::alBottom: return C1->Top() + C1->Height() >= C2->Top() + C2->Height();
    case TAlign::alLeft: return C1->Left() < C2->Left();
    case TAlign::alRight: return C1->Left() + C1->Width() >= C2->Left() + C2->Width();
    default: return false;
  }
}
}  // namespace

void TWinControl::DisableAlign() { ++align_level_; }

void TWinControl::EnableAlign() {
  // Extra EnableAlign calls leave the counter at zero. A realign happens only when the outermost
  // bracket closes and an alignment was requested while it was open.
  if (align_level_ > 0) --align_level_;
  if (align_level_ == 0 && ControlState().Contains(TControlStateFlag::csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* Control) {
  // While alignment is disabled or the control is loading, the request is stored as
  // csAlignmentNeeded and carried out later by EnableAlign.
  if (align_level_ > 0 || Loading()) {
    SetControlState(ControlState() + TControlState{TControlStateFlag::csAlignmentNeeded});
    return;
  }
  // Setting the children's bounds asks for alignment again; the bracket absorbs that.
  ++align_level_;
  SetControlState(ControlState() - TControlState{TControlStateFlag::csAlignmentNeeded});
  TRect r = ClientRect();
  AlignControls(Control, r);
  --align_level_;
  if (ControlState().Contains(TControlStateFlag::csAlignmentNeeded)) {
    // A child's size rule changed the layout while it was being made (AutoSize): once more.
    SetControlState(ControlState() - TControlState{TControlStateFlag::csAlignmentNeeded});
    ++align_level_;
    r = ClientRect();
    AlignControls(Control, r);
    --align_level_;
    SetControlState(ControlState() - TControlState{TControlStateFlag::csAlignmentNeeded});
  }
}

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  AdjustClientRect(Rect);
  for (TAlign align : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    std::vector<TControl*> list;
    // AControl, the control whose change caused this alignment, starts its group's list. The main
    // loop skips it, so it is not added twice, and later controls are inserted before it only
    // where InsertBefore says so.
    if (AControl && AControl->Align() == align && AControl->Visible() && AControl->Parent() == this) {
      list.push_back(AControl);
    }
    for (TControl* c : controls_) {
      if (c == AControl || c->Align() != align || !c->Visible()) continue;
      // An insertion sort by InsertBefore. With the strict comparisons for top and left, equal
      // positions keep their order in controls_.
      auto pos = std::find_if(list.begin(), list.end(), [&](TControl* e) { return InsertBefore(c, e, align); });
      list.insert(pos, c);
    }
    for (TControl* c : list) {
      // Width and height are clamped at zero when earlier children have used up more than the
      // space left. Example: in a 200x100 client, an alTop child of height 30 and then an alLeft
      // child of width 50 leave the alClient child at (50,30) with size 150x70.
      const int w = std::max(0, Rect.Width()), h = std::max(0, Rect.Height());
      switch (align) {
        case TAlign::alTop:
          c->SetBounds(Rect.Left, Rect.Top, w, c->Height());
          Rect.Top += c->Height();
          break;
        case TAlign::alBottom:
          c->SetBounds(Rect.Left, Rect.Bottom - c->Height(), w, c->Height());
          Rect.Bottom -= c->Height();
          break;
        case TAlign::alLeft:
          c->SetBounds(Rect.Left, Rect.Top, c->Width(), h);
          Rect.Left += c->Width();
          break;
        case TAlign::alRight:
          c->SetBounds(Rect.Right - c->Width(), Rect.Top, c->Width(), h);
          Rect.Right -= c->Width();
          break;
        case TAlign::alClient:
          c->SetBounds(Rect.Left, Rect.Top, w, h);
          break;
        default:
          break;
      }
    }
  }
}

void TWinControl::AnchorChildren(int OldClientWidth, int OldClientHeight) {
  if (OldClientWidth <= 0 && OldClientHeight <= 0) return;  // first layout: nothing to keep
  // Example: when the client width grows from 200 to 260, dw is 60. A child anchored left and
  // right widens by 60, one anchored only right moves by 60, and one anchored neither way moves by
  // 30 so its centre keeps its place.
  const int dw = ClientWidth() - OldClientWidth, dh = ClientHeight() - OldClientHeight;
  if (dw == 0 && dh == 0) return;
  ++align_level_;
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) {
    // Aligned children are placed by AlignControls, not by their anchors.
    if (c->Align() != TAlign::alNone) continue;
    const TAnchors a = c->Anchors();
    int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
    if (a.Contains(TAnchorKind::akRight)) {
      if (a.Contains(TAnchorKind::akLeft)) width += dw;
      else left += dw;
    } else if (!a.Contains(TAnchorKind::akLeft)) {
      left += dw / 2;
    }
    if (a.Contains(TAnchorKind::akBottom)) {
      if (a.Contains(TAnchorKind::akTop)) height += dh;
      else top += dh;
    } else if (!a.Contains(TAnchorKind::akTop)) {
      top += dh / 2;
    }
    // Shrinking can drive a size negative, so width and height are clamped at zero.
    c->SetBounds(left, top, std::max(0, width), std::max(0, height));
  }
  --align_level_;
}

// ---- Painting -------------------------------------------------------------------------------------

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  if (!handle_) return;
  // RDW_UPDATENOW paints at once, and RDW_ALLCHILDREN includes the child windows.
  RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TWinControl::PaintTo(HDC DC, int X, int Y) {
  const int saved = SaveDC(DC);
  OffsetViewportOrgEx(DC, X, Y, nullptr);
  // Handle() creates the window if it does not exist yet. The DC's origin is shifted to (X,Y) only
  // for this call.
  PrintWindow(Handle(), DC, 0);
  RestoreDC(DC, saved);
}

void TWinControl::WMPaint(TMessage& M) {
  // A nonzero WParam is a DC supplied by the sender, for example PaintControls painting a child.
  // BeginPaint and EndPaint are not used in that case.
  if (M.WParam) {
    HDC dc = reinterpret_cast<HDC>(M.WParam);
    PaintWindow(dc);
    // Non-windowed children are drawn after the control's own painting, so they appear on top of
    // it.
    PaintControls(dc, nullptr);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  if (!dc) return;
  PaintWindow(dc);
  PaintControls(dc, nullptr);
  EndPaint(handle_, &ps);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintNative(const TMessage& M, const std::function<void(HDC)>& Paint) {
  if (M.WParam) {
    Paint(reinterpret_cast<HDC>(M.WParam));
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  if (dc) Paint(dc);
  EndPaint(handle_, &ps);
}

void TWinControl::NativeFirst(TMessage& M, const std::function<void()>& Framework) {
  // The platform's default handling runs first, then the framework's code.
  DefaultHandler(M);
  Framework();
}

void TWinControl::WMEraseBkgnd(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  TRect r = ClientRect();
  FillRect(dc, &r, Brush()->Handle());
  // A result of 1 tells the platform the background has been erased.
  M.Result = 1;
}

// ---- Message routing ------------------------------------------------------------------------------

// ---- The answers no descendant replaces ------------------------------------------------------

bool TWinControl::RouteMouse(TMessage& M) {
  if (M.Msg == WM_MOUSEMOVE) {
    TPoint p{MouseX(M.LParam), MouseY(M.LParam)};
    // On every move the tracker is told which control is under the pointer, with this window as
    // the one reporting it.
    TMouseTracker::Current().NoteMouseControl(ControlUnderPointer(p), this);
  }
  return DeliverToChild(M);
}

TControl* TWinControl::ControlUnderPointer(TPoint p) const {
  const TWinControl* window = this;
  if (!ClientRect().Contains(p)) {
    // A point outside the client area reaches a window only while it holds the capture: the
    // control under the pointer belongs to whatever window lies there.
    const TPoint screen = ClientToScreen(p);
    window = FindControl(WindowFromPoint(screen));
    if (!window) return nullptr;
    p = window->ScreenToClient(screen);
    if (!window->ClientRect().Contains(p)) return nullptr;
  }
  TControl* child = window->ControlAtPos(p, false);
  return child ? child : const_cast<TWinControl*>(window);
}

bool TWinControl::DeliverToChild(TMessage& M) {
  TControl* capture = TMouseTracker::Current().CaptureControl();
  TControl* target = nullptr;
  const TPoint p{MouseX(M.LParam), MouseY(M.LParam)};
  if (capture) {
    // While a control holds the capture, the message goes to it only when it is a non-windowed
    // child of this control. Otherwise false is returned and this window handles the message
    // itself.
    if (capture->Parent() != this || dynamic_cast<TWinControl*>(capture)) return false;
    target = capture;
  } else {
    target = ControlAtPos(p, false);
  }
  if (!target) return false;
  // The coordinates are shifted to the target's top-left corner and the target's result becomes
  // the message result.
  M.Result = target->Perform(M.Msg, M.WParam,
                             MAKELPARAM(static_cast<WORD>(p.X - target->Left()), static_cast<WORD>(p.Y - target->Top())));
  return true;
}

void TWinControl::WMKeyUp(TMessage& M) {
  WORD key = static_cast<WORD>(M.WParam);
  // A handler that sets the key to zero ends processing. Otherwise the key, possibly changed, goes
  // on to the default handling.
  if (DoKeyUp(key, KeyboardStateToShiftState())) return;
  M.WParam = key;
  DefaultHandler(M);
}

void TWinControl::WMSetCursor(TMessage& M) {
  // Only this window's own client area is handled here. Other hit-test codes, such as borders, and
  // child windows go to the default.
  if (reinterpret_cast<HWND>(M.WParam) == handle_ && LOWORD(static_cast<std::uintptr_t>(M.LParam)) == HTCLIENT) {
    TCursor cursor = TMouseTracker::Current().ScreenCursor();
    // A screen cursor other than crDefault overrides everything. Otherwise the cursor of the
    // non-windowed child under the pointer is used, then this control's own cursor.
    if (cursor == crDefault) {
      TPoint p;
      GetCursorPos(&p);
      TControl* under = ControlAtPos(ScreenToClient(p), false);
      cursor = under && under->Cursor() != crDefault ? under->Cursor() : Cursor();
    }
    if (cursor != crDefault) {
      ::SetCursor(CursorHandle(cursor));
      M.Result = 1;
      return;
    }
  }
  DefaultHandler(M);
}

void TWinControl::WMMouseLeave(TMessage& M) {
  TMouseTracker::Current().NoteMouseLeft(this);
  DefaultHandler(M);
}

void TWinControl::WMCommand(TMessage& M) {
  // A WM_COMMAND from a child window is passed back to that child's control as CN_COMMAND, so the
  // control handles its own notifications.
  if (TWinControl* child = FindControl(reinterpret_cast<HWND>(M.LParam)); child && child != this) {
    M.Result = child->Perform(CN_COMMAND, M.WParam, M.LParam);
    return;
  }
  DefaultHandler(M);
}

void TWinControl::WMDrawItem(TMessage& M) {
  // To the windowed child whose control id the message carries.
  for (TControl* c : controls_) {
    auto* w = dynamic_cast<TWinControl*>(c);
    // A zero id never matches, so WM_DRAWITEM messages with id 0 go to the default handling.
    if (w && w->handle_ && static_cast<WPARAM>(GetWindowLongPtr(w->handle_, GWL_ID)) == M.WParam && M.WParam != 0) {
      M.Result = w->Perform(CN_DRAWITEM, M.WParam, M.LParam);
      return;
    }
  }
  DefaultHandler(M);
}

void TWinControl::WMCtlColor(TMessage& M) {
  if (TWinControl* child = FindControl(reinterpret_cast<HWND>(M.LParam)); child && child != this) {
    // CN_BASE + Msg is the reflected form that CNCtlColor handles in the child, using the child's
    // own font and colour.
    M.Result = child->Perform(CN_BASE + M.Msg, M.WParam, M.LParam);
    return;
  }
  DefaultHandler(M);
}

template <class K>
bool TWinControl::WithKeyPreview(K& Key, const std::function<void(TWinControl*)>& Step) {
  TWinControl* root = Root();
  // A root that is not this control and has key preview on sees the key first. If it clears the
  // key, this control's handler never runs.
  if (root != this && root->KeyPreviewEnabled()) {
    Step(root);
    if (Key == 0) return true;
  }
  Step(this);
  return Key == 0;
}

void TWinControl::WndProc(TMessage& M) {
  // Messages from WM_MOUSEFIRST up to, but not including, WM_MOUSEWHEEL are offered first to a
  // non-windowed child under the pointer or to the capture holder.
  if (M.Msg >= WM_MOUSEFIRST && M.Msg < WM_MOUSEWHEEL && RouteMouse(M)) return;
  TControl::WndProc(M);
}

void TWinControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_PAINT: WMPaint(M); break;
    case WM_ERASEBKGND: WMEraseBkgnd(M); break;
    case WM_SIZE: WMSize(M); break;
    // WM_MOVE uses the same handler as WM_SIZE, since both re-read the bounds from the window.
    case WM_MOVE: WMSize(M); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(M); break;
    case WM_SETFOCUS: WMSetFocus(M); break;
    case WM_KILLFOCUS: WMKillFocus(M); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: WMKeyDown(M); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: WMKeyUp(M); break;
    case WM_CHAR:
    case WM_SYSCHAR: WMChar(M); break;
    case WM_SETCURSOR: WMSetCursor(M); break;
    case WM_MOUSELEAVE: WMMouseLeave(M); break;
    case WM_COMMAND: WMCommand(M); break;
    case WM_DRAWITEM: WMDrawItem(M); break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: WMCtlColor(M); break;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORSCROLLBAR: CNCtlColor(M); break;
    case WM_NCDESTROY: WindowDestroyed(M); break;
    case CM_ENTER: CMEnter(M); break;
    case CM_EXIT: CMExit(M); break;
    case CM_DIALOGKEY: CMDialogKey(M); break;
    case CM_FOCUSCHANGED: CMFocusChanged(M); break;
    case CM_WANTSPECIALKEY: CMWantSpecialKey(M); break;
    case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); break;
    default: TControl::Dispatch(M); break;
  }
}

void TWinControl::DefaultHandler(TMessage& M) {
  if (!handle_) {
    TControl::DefaultHandler(M);
    return;
  }
  // default_wnd_proc_ is chosen in CreateWnd, and DefWindowProc is used until it is set.
  M.Result = CallWindowProc(default_wnd_proc_ ? default_wnd_proc_ : DefWindowProc, handle_, M.Msg, M.WParam, M.LParam);
}

void TWinControl::CMEnabledChanged(TMessage& M) {
  // Keeps the window's enabled state in step with Enabled().
  if (handle_) EnableWindow(handle_, Enabled() ? TRUE : FALSE);
  TControl::CMEnabledChanged(M);
}

void TWinControl::SetEnabled(bool Value) { TControl::SetEnabled(Value); }

void TWinControl::CMTextChanged(TMessage& M) {
  // The window text is set only when it differs from text_.
  if (handle_ && GetWindowText(handle_) != text_) SetWindowText(handle_, text_);
  TControl::CMTextChanged(M);
}

void TWinControl::CMFontChanged(TMessage& M) {
  TControl::CMFontChanged(M);
  // After its own handling, each child is told its parent's font changed. CMColorChanged and
  // CMBiDiModeChanged below do the same for colour and bidi mode.
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& M) {
  TControl::CMColorChanged(M);
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMBiDiModeChanged(TMessage& M) {
  TControl::CMBiDiModeChanged(M);
  NotifyControls(CM_PARENTBIDIMODECHANGED);
}

void TWinControl::CNCtlColor(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  SetTextColor(dc, ColorToRGB(font_->Color()));
  SetBkColor(dc, ColorToRGB(color_));
  // The returned brush is the one the platform uses for the child's background, in color_.
  M.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
}

// ---- Focus ------------------------------------------------------------------------------------------

int TWinControl::TabOrder() const {
  if (!parent_) return -1;
  const auto& list = parent_->tab_list_;
  auto it = std::find(list.begin(), list.end(), this);
  // The index in the parent's tab_list_. It is -1 without a parent.
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value) {
  if (!parent_) return;
  auto& list = parent_->tab_list_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // Clamped to the list after removal. Example: with 3 others, 10 puts the control last at index 3
  // and -2 puts it first.
  Value = std::clamp(Value, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + Value, this);
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent()) {
    // Every control up the parent chain must be visible and enabled.
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

bool TWinControl::Showing() const {
  if (!Visible()) return false;
  if (parent_) return parent_->Showing();
  // A control with no parent is showing only when its window exists and is visible.
  return handle_ && IsWindowVisible(handle_);
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  TWinControl* root = Root();
  if (root->Showing()) {
    ::SetFocus(Handle());
  } else {
    root->focused_control_ = this;  // takes the focus when its form is activated
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), CurControl);
  // When CurControl is not in the list, the first step lands on index 0 going forward, or on the
  // last index going back.
  int i = it == list.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  for (int step = 0; step < n; ++step) {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[static_cast<std::size_t>(i)];
    // Coming round to CurControl again means no other control qualified.
    if (c == CurControl) return nullptr;
    if (c->CanFocus() && (!CheckTabStop || c->tab_stop_) && (!CheckParent || c->Parent() == this)) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // When tab stops are not checked, only direct children of this control are chosen.
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

void TWinControl::SetFocusedControl(TWinControl* Control) {
  TWinControl* old = focused_control_.Get();
  // Setting the same control again sends no enter or exit notices.
  if (old == Control) return;
  focused_control_ = Control;
  // Control is the one whose WM_SETFOCUS dispatch called this: its exit handler cannot take it
  // away. Controls being destroyed hear nothing more.
  if (old && !old->ComponentState().Contains(TComponentStateFlag::csDestroying)) old->Perform(CM_EXIT, 0, 0);
  if (Control && !Control->ComponentState().Contains(TComponentStateFlag::csDestroying)) Control->Perform(CM_ENTER, 0, 0);
  if (ComponentState().Contains(TComponentStateFlag::csDestroying)) return;
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
}

void TWinControl::WMSetFocus(TMessage& M) {
  DefaultHandler(M);
  // The root records which control has focus for the whole tree and sends the enter, exit and
  // changed notices.
  Root()->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TMessage& M) { DefaultHandler(M); }

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }
// The result is reset to 0 after the broadcast, whatever the children answered.
void TWinControl::CMFocusChanged(TMessage& M) { Broadcast(M); M.Result = 0; }
void TWinControl::CMWantSpecialKey(TMessage& M) { M.Result = 0; }

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// ---- Keyboard ----------------------------------------------------------------------------------------

bool TWinControl::WantsKey(WORD Key) {
  if (Perform(CM_WANTSPECIALKEY, Key, 0) != 0) return true;
  // WM_GETDLGCODE asks the window's procedure which keys it wants. Without a window the answer is
  // 0.
  const LRESULT code = handle_ ? SendMessage(handle_, WM_GETDLGCODE, Key, 0) : 0;
  if (code & DLGC_WANTALLKEYS) return true;
  if (Key == VK_TAB) return (code & DLGC_WANTTAB) != 0;
  if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) return (code & DLGC_WANTARROWS) != 0;
  return false;
}

bool TWinControl::DoKeyDown(WORD& Key, TShiftState Shift) {
  return WithKeyPreview(Key, [&](TWinControl* C) { C->KeyDown(Key, Shift); });
}

bool TWinControl::DoKeyUp(WORD& Key, TShiftState Shift) {
  return WithKeyPreview(Key, [&](TWinControl* C) { C->KeyUp(Key, Shift); });
}

bool TWinControl::DoKeyPress(char32_t& Key) {
  return WithKeyPreview(Key, [&](TWinControl* C) { C->KeyPress(Key); });
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::WMKeyDown(TMessage& M) {
  WORD key = static_cast<WORD>(M.WParam);
  TShiftState shift = KeyboardStateToShiftState();
  // Shortcuts of the form (its menu, OnShortCut) come before the control's own keys.
  if (Root()->Perform(CM_ISSHORTCUT, key, M.LParam) != 0) return;
  if (DoKeyDown(key, shift)) return;
  // A navigation key the control does not want goes to the root as a dialog key. If the root
  // handles it, the control never sees it.
  if (IsNavigationKey(key) && !WantsKey(key) && Root()->Perform(CM_DIALOGKEY, key, M.LParam) != 0) return;
  M.WParam = key;
  DefaultHandler(M);
}

void TWinControl::WMChar(TMessage& M) {
  char32_t ch = static_cast<char32_t>(M.WParam);
  // A WM_CHAR below 0x20, or one the control wants, skips the dialog-char offer. A WM_SYSCHAR is
  // always offered to the root first.
  if (M.Msg == WM_CHAR) {
    if (DoKeyPress(ch)) return;
    // Return, Escape and Tab were dialog keys already.
    if (ch >= 0x20 && !WantsChars() && Root()->Perform(CM_DIALOGCHAR, ch, M.LParam) != 0) return;
  } else if (Root()->Perform(CM_DIALOGCHAR, ch, M.LParam) != 0) {
    return;
  }
  M.WParam = ch;
  DefaultHandler(M);
}

// A dialog key or dialog char goes to the children in list order until one of them answers with a
// nonzero result.
void TWinControl::CMDialogKey(TMessage& M) { Broadcast(M); }
void TWinControl::CMDialogChar(TMessage& M) { Broadcast(M); }
