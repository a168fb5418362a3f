#include <algorithm>
#include <unordered_map>

#include "platform/controls/Application.h"
#include "platform/controls/ControlAlign.h"
#include "platform/controls/ControlChildren.h"
#include "platform/controls/Controls.h"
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

LRESULT ControlWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto& table = ControlTable();
  auto it = table.find(hWnd);
  TWinControl* control = it != table.end() ? it->second : nullptr;
  if (!control && g_creating && !g_creating->handle_) {
    control = g_creating;
    control->handle_ = hWnd;
    table[hWnd] = control;
  }
  if (!control) return DefWindowProc(hWnd, Msg, wParam, lParam);
  TMessage m{Msg, wParam, lParam, 0};
  return control->RunChain(m);
}

TWinControl* FindControl(HWND Handle) {
  auto& table = ControlTable();
  auto it = table.find(Handle);
  return it != table.end() ? it->second : nullptr;
}

// Making the window of a control, binding it to the control, and following the window's own
// moves and its end.
class TWinControlWindow {
 public:
  explicit TWinControlWindow(TWinControl& Control) : c_(Control) {}

  // Makes the window (CreateWnd, marked csCreating meanwhile), then the children's, and lays
  // the children out in it.
  void CreateHandle() {
    if (c_.handle_) return;
    c_.SetControlState(c_.ControlState() + TControlState{TControlStateFlag::csCreating});
    try {
      c_.CreateWnd();
    } catch (...) {
      c_.SetControlState(c_.ControlState() - TControlState{TControlStateFlag::csCreating});
      throw;
    }
    c_.SetControlState(c_.ControlState() - TControlState{TControlStateFlag::csCreating});
    CreateChildHandles();
    c_.last_client_ = TSize{c_.ClientWidth(), c_.ClientHeight()};
    c_.Realign();
  }
  // Makes the window from P; the control binds to it on its first message.
  void CreateWindowHandle(const TCreateParams& P) {
    TWinControl* previous = g_creating;
    g_creating = &c_;
    HWND h = CreateWindowEx(P.ExStyle, P.WinClassName.c_str(), P.Caption.c_str(), P.Style, P.X, P.Y, P.Width,
                            P.Height, P.WndParent, nullptr, nullptr, P.Param);
    g_creating = previous;
    if (h && !c_.handle_) {
      // A class of the platform: its procedure saw the first messages; bind now.
      c_.handle_ = h;
      ControlTable()[h] = &c_;
    }
  }
  // The windows of the windowed children that have none yet.
  void CreateChildHandles() {
    // Copy: a child's creation may add controls.
    std::vector<TControl*> children = c_.controls_;
    for (TControl* c : children) {
      if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->handle_) TWinControlWindow(*w).CreateHandle();
    }
  }
  // Takes the bounds the window has now (moved or sized from outside).
  void UpdateBoundsFromWindow() {
    if (!c_.handle_) return;
    TRect r;
    GetWindowRect(c_.handle_, &r);
    if (HWND parent = GetParent(c_.handle_); parent && (GetWindowLongPtr(c_.handle_, GWL_STYLE) & WS_CHILD)) {
      MapWindowPoints(nullptr, parent, &r, 1);
    }
    const bool sized = r.Width() != c_.width_ || r.Height() != c_.height_;
    c_.left_ = r.Left;
    c_.top_ = r.Top;
    c_.width_ = r.Width();
    c_.height_ = r.Height();
    FollowClientSize();
    if (sized && !c_.Loading()) c_.Resize();
  }
  // After a change of bounds: when the client area changed size, the children follow their
  // anchors and the layout runs again.
  void FollowClientSize() {
    const TSize now{c_.ClientWidth(), c_.ClientHeight()};
    if (now == c_.last_client_) return;
    const TSize old = c_.last_client_;
    c_.last_client_ = now;
    TControlLayout::AnchorChildren(c_, old.cx, old.cy);
    c_.Realign();
  }
  // The window is gone: the control forgets it.
  void NCDestroy(TMessage& M) {
    c_.DefaultHandler(M);
    ControlTable().erase(c_.handle_);
    c_.handle_ = nullptr;
  }

 private:
  TWinControl& c_;
};

// ---- Life ---------------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { color_ = clBtnFace; }

TWinControl::~TWinControl() {
  Destroying();
  if (TWinControl* root = Root(); root != this && root->focused_control_.Get() == this) root->focused_control_ = nullptr;
  if (parent_) TControlChildren::RemoveControl(*parent_, this);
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
  if (!handle_) TWinControlWindow(*this).CreateHandle();
  return handle_;
}

void TWinControl::CreateParams(TCreateParams& P) {
  P.Caption = text_;
  P.Style = WS_CHILD | WS_CLIPSIBLINGS;
  // A container never paints over its windowed children: a child that painted before its
  // container's pending paint (a button repainted at once after a change) keeps its pixels.
  if (ControlStyle().Contains(TControlStyleFlag::csAcceptsControls)) P.Style |= WS_CLIPCHILDREN;
  if (visible_) P.Style |= WS_VISIBLE;
  if (!Enabled()) P.Style |= WS_DISABLED;
  if (tab_stop_) P.Style |= WS_TABSTOP;
  P.X = left_;
  P.Y = top_;
  P.Width = width_;
  P.Height = height_;
  P.WndParent = parent_ ? parent_->Handle() : parent_window_;
  P.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  P.WindowClass.lpfnWndProc = DefWindowProc;
  P.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  P.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  if ((p.Style & WS_CHILD) && !p.WndParent) {
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  }
  WNDCLASS existing;
  if (!GetClassInfo(nullptr, p.WinClassName.c_str(), &existing)) {
    WNDCLASS wc = p.WindowClass;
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
  TWinControlWindow(*this).CreateWindowHandle(p);
  if (!handle_) throw EInvalidOperation("Error creating window of control '" + Name() + "'");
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
  const bool shown = topLevel && IsWindowVisible(handle_);
  const bool active = shown && GetActiveWindow() == handle_;
  DestroyHandle();
  TWinControlWindow(*this).CreateHandle();
  if (shown && handle_ && !IsWindowVisible(handle_)) ShowWindow(handle_, active ? SW_SHOW : SW_SHOWNA);
}

// ---- Children -------------------------------------------------------------------------------------

bool TWinControl::ContainsControl(const TControl* Control) const {
  for (const TControl* c = Control; c; c = c->parent_) {
    if (c == this) return true;
  }
  return false;
}

void TWinControl::Broadcast(TMessage& Message) {
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) {
    c->RunChain(Message);
    if (Message.Result != 0) return;
  }
}

// ---- Geometry -------------------------------------------------------------------------------------

TRect TWinControl::ClientRect() const {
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
    SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  TWinControlWindow(*this).FollowClientSize();
}

void TWinControl::WMSize(TMessage& M) {
  DefaultHandler(M);
  TWinControlWindow(*this).UpdateBoundsFromWindow();
}

void TWinControl::WMWindowPosChanged(TMessage& M) {
  DefaultHandler(M);  // sends WM_MOVE and WM_SIZE
}

void TWinControl::VisibleChanged() {
  if (handle_) {
    ShowWindow(handle_, visible_ ? SW_SHOWNOACTIVATE : SW_HIDE);
  } else if (visible_ && parent_ && parent_->handle_) {
    TWinControlWindow(*this).CreateHandle();
  }
}

void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
  DisableAlign();
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) c->SetBounds(c->left_ + DeltaX, c->top_ + DeltaY, c->width_, c->height_);
  --align_level_;  // the children moved on purpose: no realign
  Invalidate();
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
  RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TWinControl::PaintTo(HDC DC, int X, int Y) {
  const int saved = SaveDC(DC);
  OffsetViewportOrgEx(DC, X, Y, nullptr);
  PrintWindow(Handle(), DC, 0);
  RestoreDC(DC, saved);
}

void TWinControl::WMPaint(TMessage& M) {
  if (M.WParam) {
    HDC dc = reinterpret_cast<HDC>(M.WParam);
    PaintWindow(dc);
    TControlChildren::PaintControls(*this, dc, nullptr);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  if (!dc) return;
  PaintWindow(dc);
  TControlChildren::PaintControls(*this, dc, nullptr);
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
  DefaultHandler(M);
  Framework();
}

void TWinControl::WMEraseBkgnd(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  TRect r = ClientRect();
  FillRect(dc, &r, Brush()->Handle());
  M.Result = 1;
}

// ---- Message routing ------------------------------------------------------------------------------

// A windowed control's answers to the messages no descendant replaces: handing mouse messages
// to the windowless child under the pointer, the cursor, key-up, and passing WM_COMMAND,
// WM_DRAWITEM and WM_CTLCOLOR* back to the child control they are about.
class TWinControlMessages {
 public:
  explicit TWinControlMessages(TWinControl& Control) : c_(Control) {}

  // Tells the application which control the pointer is over, then hands the message to the
  // windowless child under it (or holding the mouse); true when a child took it.
  bool RouteMouse(TMessage& M) {
    if (M.Msg == WM_MOUSEMOVE) {
      TPoint p{MouseX(M.LParam), MouseY(M.LParam)};
      Application()->NoteMouseControl(ControlUnderPointer(p), &c_);
    }
    return IsControlMouseMsg(M);
  }
  void KeyUp(TMessage& M) {
    WORD key = static_cast<WORD>(M.WParam);
    if (c_.DoKeyUp(key, KeyboardStateToShiftState())) return;
    M.WParam = key;
    c_.DefaultHandler(M);
  }
  // Over the client area: the screen cursor, else the cursor of the windowless child under the
  // pointer, else the control's own; crDefault leaves it to the window class.
  void SetCursor(TMessage& M) {
    if (reinterpret_cast<HWND>(M.WParam) == c_.handle_ && LOWORD(static_cast<std::uintptr_t>(M.LParam)) == HTCLIENT) {
      TCursor cursor = Application()->ScreenCursor();
      if (cursor == crDefault) {
        TPoint p;
        GetCursorPos(&p);
        TControl* under = TControlChildren::ControlAtPos(c_, c_.ScreenToClient(p), false);
        cursor = under && under->Cursor() != crDefault ? under->Cursor() : c_.Cursor();
      }
      if (cursor != crDefault) {
        ::SetCursor(CursorHandle(cursor));
        M.Result = 1;
        return;
      }
    }
    c_.DefaultHandler(M);
  }
  void MouseLeave(TMessage& M) {
    Application()->NoteMouseLeft(&c_);
    c_.DefaultHandler(M);
  }
  void Command(TMessage& M) {
    if (TWinControl* child = FindControl(reinterpret_cast<HWND>(M.LParam)); child && child != &c_) {
      M.Result = child->Perform(CN_COMMAND, M.WParam, M.LParam);
      return;
    }
    c_.DefaultHandler(M);
  }
  // To the windowed child whose control id the message carries.
  void DrawItem(TMessage& M) {
    for (TControl* c : c_.controls_) {
      auto* w = dynamic_cast<TWinControl*>(c);
      if (w && w->handle_ && static_cast<WPARAM>(GetWindowLongPtr(w->handle_, GWL_ID)) == M.WParam && M.WParam != 0) {
        M.Result = w->Perform(CN_DRAWITEM, M.WParam, M.LParam);
        return;
      }
    }
    c_.DefaultHandler(M);
  }
  void CtlColor(TMessage& M) {
    if (TWinControl* child = FindControl(reinterpret_cast<HWND>(M.LParam)); child && child != &c_) {
      M.Result = child->Perform(CN_BASE + M.Msg, M.WParam, M.LParam);
      return;
    }
    c_.DefaultHandler(M);
  }

  // Offers a key to the root form first when it previews keys, then to Control (Handle runs the
  // step on the control given); true once a step ate it (Key zeroed).
  template <class K>
  static bool WithKeyPreview(TWinControl& Control, K& Key, const std::function<void(TWinControl*)>& Handle) {
    TWinControl* root = Control.Root();
    if (root != &Control && root->KeyPreviewEnabled()) {
      Handle(root);
      if (Key == 0) return true;
    }
    Handle(&Control);
    return Key == 0;
  }

 private:
  // The control under a client point of this window's mouse message: a windowless child, this
  // control, or (outside the client area, under a capture) the control of the window there.
  TControl* ControlUnderPointer(TPoint p) {
    TWinControl* window = &c_;
    if (!c_.ClientRect().Contains(p)) {
      // A point outside the client area reaches a window only while it holds the capture: the
      // control under the pointer belongs to whatever window lies there.
      const TPoint screen = c_.ClientToScreen(p);
      window = FindControl(WindowFromPoint(screen));
      if (!window) return nullptr;
      p = window->ScreenToClient(screen);
      if (!window->ClientRect().Contains(p)) return nullptr;
    }
    TControl* child = TControlChildren::ControlAtPos(*window, p, false);
    return child ? child : window;
  }
  // Runs a mouse message on the windowless child holding the mouse, else on the one under the
  // pointer, in its own coordinates; false when neither is a windowless child of this control.
  bool IsControlMouseMsg(TMessage& M) {
    TControl* capture = Application()->CaptureControl();
    TControl* target = nullptr;
    const TPoint p{MouseX(M.LParam), MouseY(M.LParam)};
    if (capture) {
      if (capture->Parent() != &c_ || dynamic_cast<TWinControl*>(capture)) return false;
      target = capture;
    } else {
      target = TControlChildren::ControlAtPos(c_, p, false);
    }
    if (!target) return false;
    M.Result = target->Perform(M.Msg, M.WParam,
                               MAKELPARAM(static_cast<WORD>(p.X - target->Left()), static_cast<WORD>(p.Y - target->Top())));
    return true;
  }

  TWinControl& c_;
};

void TWinControl::WndProc(TMessage& M) {
  if (M.Msg >= WM_MOUSEFIRST && M.Msg < WM_MOUSEWHEEL && TWinControlMessages(*this).RouteMouse(M)) return;
  TControl::WndProc(M);
}

void TWinControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_PAINT: WMPaint(M); break;
    case WM_ERASEBKGND: WMEraseBkgnd(M); break;
    case WM_SIZE: WMSize(M); break;
    case WM_MOVE: WMSize(M); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(M); break;
    case WM_SETFOCUS: WMSetFocus(M); break;
    case WM_KILLFOCUS: WMKillFocus(M); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: WMKeyDown(M); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: TWinControlMessages(*this).KeyUp(M); break;
    case WM_CHAR:
    case WM_SYSCHAR: WMChar(M); break;
    case WM_SETCURSOR: TWinControlMessages(*this).SetCursor(M); break;
    case WM_MOUSELEAVE: TWinControlMessages(*this).MouseLeave(M); break;
    case WM_COMMAND: TWinControlMessages(*this).Command(M); break;
    case WM_DRAWITEM: TWinControlMessages(*this).DrawItem(M); break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: TWinControlMessages(*this).CtlColor(M); break;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORSCROLLBAR: CNCtlColor(M); break;
    case WM_NCDESTROY: TWinControlWindow(*this).NCDestroy(M); break;
    case CM_ENTER: CMEnter(M); break;
    case CM_EXIT: CMExit(M); break;
    case CM_DIALOGKEY: CMDialogKey(M); break;
    case CM_FOCUSCHANGED: CMFocusChanged(M); break;
    case CM_WANTSPECIALKEY: CMWantSpecialKey(M); break;
    case CM_SHOWHINTCHANGED: TControlChildren::NotifyControls(*this, CM_PARENTSHOWHINTCHANGED); break;
    default: TControl::Dispatch(M); break;
  }
}

void TWinControl::DefaultHandler(TMessage& M) {
  if (!handle_) {
    TControl::DefaultHandler(M);
    return;
  }
  M.Result = CallWindowProc(default_wnd_proc_ ? default_wnd_proc_ : DefWindowProc, handle_, M.Msg, M.WParam, M.LParam);
}

void TWinControl::CMEnabledChanged(TMessage& M) {
  if (handle_) EnableWindow(handle_, Enabled() ? TRUE : FALSE);
  TControl::CMEnabledChanged(M);
}

void TWinControl::SetEnabled(bool Value) { TControl::SetEnabled(Value); }

void TWinControl::CMTextChanged(TMessage& M) {
  if (handle_ && GetWindowText(handle_) != text_) SetWindowText(handle_, text_);
  TControl::CMTextChanged(M);
}

void TWinControl::CMFontChanged(TMessage& M) {
  TControl::CMFontChanged(M);
  TControlChildren::NotifyControls(*this, CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& M) {
  TControl::CMColorChanged(M);
  TControlChildren::NotifyControls(*this, CM_PARENTCOLORCHANGED);
}

void TWinControl::CMBiDiModeChanged(TMessage& M) {
  TControl::CMBiDiModeChanged(M);
  TControlChildren::NotifyControls(*this, CM_PARENTBIDIMODECHANGED);
}

void TWinControl::CNCtlColor(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  SetTextColor(dc, ColorToRGB(font_->Color()));
  SetBkColor(dc, ColorToRGB(color_));
  M.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
}

// ---- Focus ------------------------------------------------------------------------------------------

int TWinControl::TabOrder() const {
  if (!parent_) return -1;
  auto& list = parent_->tab_list_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value) {
  if (!parent_) return;
  auto& list = parent_->tab_list_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  Value = std::clamp(Value, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + Value, this);
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->visible_ || !c->Enabled()) return false;
  }
  return true;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

bool TWinControl::Showing() const {
  if (!visible_) return false;
  if (parent_) return parent_->Showing();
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
  TControlChildren::GetTabOrderList(*this, list);
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), CurControl);
  int i = it == list.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  for (int step = 0; step < n; ++step) {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if (c == CurControl) return nullptr;
    if (c->CanFocus() && (!CheckTabStop || c->tab_stop_) && (!CheckParent || c->parent_ == this)) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

void TWinControl::SetFocusedControl(TWinControl* Control) {
  TWinControl* old = focused_control_.Get();
  if (old == Control) return;
  focused_control_ = Control;
  TWeak<TWinControl> next(Control);
  if (old && !old->ComponentState().Contains(TComponentStateFlag::csDestroying)) old->Perform(CM_EXIT, 0, 0);
  if (next && !next->ComponentState().Contains(TComponentStateFlag::csDestroying)) next->Perform(CM_ENTER, 0, 0);
  if (ComponentState().Contains(TComponentStateFlag::csDestroying)) return;
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(next.Get()));
}

void TWinControl::WMSetFocus(TMessage& M) {
  DefaultHandler(M);
  Root()->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TMessage& M) { DefaultHandler(M); }

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }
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
  const LRESULT code = handle_ ? SendMessage(handle_, WM_GETDLGCODE, Key, 0) : 0;
  if (code & DLGC_WANTALLKEYS) return true;
  if (Key == VK_TAB) return (code & DLGC_WANTTAB) != 0;
  if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) return (code & DLGC_WANTARROWS) != 0;
  return false;
}

bool TWinControl::DoKeyDown(WORD& Key, TShiftState Shift) {
  return TWinControlMessages::WithKeyPreview(*this, Key, [&](TWinControl* C) { C->KeyDown(Key, Shift); });
}

bool TWinControl::DoKeyUp(WORD& Key, TShiftState Shift) {
  return TWinControlMessages::WithKeyPreview(*this, Key, [&](TWinControl* C) { C->KeyUp(Key, Shift); });
}

bool TWinControl::DoKeyPress(char32_t& Key) {
  return TWinControlMessages::WithKeyPreview(*this, Key, [&](TWinControl* C) { C->KeyPress(Key); });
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
  if (IsNavigationKey(key) && !WantsKey(key) && Root()->Perform(CM_DIALOGKEY, key, M.LParam) != 0) return;
  M.WParam = key;
  DefaultHandler(M);
}

void TWinControl::WMChar(TMessage& M) {
  char32_t ch = static_cast<char32_t>(M.WParam);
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

void TWinControl::CMDialogKey(TMessage& M) { Broadcast(M); }
void TWinControl::CMDialogChar(TMessage& M) { Broadcast(M); }

// ---- TGraphicControl, TCustomControl --------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& M) {
  if (M.Msg == WM_PAINT) {
    WMPaint(M);
    return;
  }
  TControl::Dispatch(M);
}

void TGraphicControl::WMPaint(TMessage& M) {
  if (!M.WParam) return;
  TCanvasPaintScope scope(canvas_.get(), reinterpret_cast<HDC>(M.WParam), Font());
  Paint();
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>()) {}
TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC DC) {
  TCanvasPaintScope scope(canvas_.get(), DC, Font());
  Paint();
}
