// Reading the X11 display's connection: every pending event goes first to the input method (and
// the watch for its server's return), then to the tray, then (keyboard mapping and key map news
// aside) to the handler of its type for the top-level it belongs to. Focus leaving our windows is
// judged once a batch is read.
#include "platform/x11/X11Display.h"

#include <unistd.h>

#include <algorithm>

#include "platform/windowing/Input.h"
#include "platform/windowing/Messages.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"
#include "platform/x11/X11DisplayState.h"

using namespace x11_detail;

namespace {

// ---- pointer ----

void OnMotion(TDisplayState& m, const XMotionEvent& e) {
  m.last_time = e.time;
  detail::InjectMouseMove({e.x_root, e.y_root});
}

void OnButton(TDisplayState& m, const XButtonEvent& e) {
  m.last_time = e.time;
  TPoint p{e.x_root, e.y_root};
  bool down = e.type == ButtonPress;
  switch (e.button) {
    case Button1: detail::InjectMouseButton(detail::TMouseButton::Left, down, p); break;
    case Button2: detail::InjectMouseButton(detail::TMouseButton::Middle, down, p); break;
    case Button3: detail::InjectMouseButton(detail::TMouseButton::Right, down, p); break;
    case Button4: if (down) detail::InjectMouseWheel(WHEEL_DELTA, p); break;
    case Button5: if (down) detail::InjectMouseWheel(-WHEEL_DELTA, p); break;
    default: break;
  }
}

// ---- focus ----

// Focus changes of grabs, of the pointer's window, and those passing through our windows on
// the way elsewhere say nothing of where the keyboard focus is.
bool SaysNothingOfFocus(const XFocusChangeEvent& e) {
  const int d = e.detail;
  return e.mode == NotifyGrab || e.mode == NotifyUngrab || d == NotifyPointer || d == NotifyInferior ||
         d == NotifyVirtual || d == NotifyNonlinearVirtual || d == NotifyPointerRoot || d == NotifyDetailNone;
}

void OnFocusOut(TDisplayState& m, HWND top, const XFocusChangeEvent& e) {
  if (SaysNothingOfFocus(e)) return;
  if (XIC ic = m.InputContextOf(top)) XUnsetICFocus(ic);
  m.focus_check = true;
}

// True while another of our windows waits to take the focus the program gave it.
bool AnotherWaitsForFocus(const TDisplayState& m, HWND top) {
  std::lock_guard lock(m.lock);
  return std::any_of(m.tops.begin(), m.tops.end(), [&](const auto& t) { return t.first != top && t.second.focus_pending; });
}

// Activates a window the focus moved to, without asking for the focus again (the manager and we
// would pass it back and forth).
void FollowFocus(TDisplayState& m, HWND top) {
  m.following_focus = true;
  SetActiveWindow(top);
  m.following_focus = false;
}

void OnFocusIn(TDisplayState& m, HWND top, const XFocusChangeEvent& e) {
  if (SaysNothingOfFocus(e)) return;
  if (XIC ic = m.InputContextOf(top)) XSetICFocus(ic);
  ReadModifiers(m);
  // A focus change that the server made before our last request of our own is stale, and
  // one to another window while the program waits to focus a window it activated is the
  // manager's own idea (it focuses new windows), overtaken by the program's.
  if (e.serial < m.focus_serial) {
    // Judged again once the batch is read: our later request may have been refused (a
    // manager's focus change with a newer time stamp wins), and then this one stands.
    m.focus_check = true;
    return;
  }
  if (AnotherWaitsForFocus(m, top)) return;
  if (!IsWindowEnabled(top)) {
    // The desktop focused a window under a modal dialog (Alt+Tab, a click): the dialog
    // comes to the front with the focus instead.
    detail::ActivateModalPopup(top);
    return;
  }
  if (GetActiveWindow() != top && IsWindowVisible(top) && !IsIconic(top)) FollowFocus(m, top);
}

// The focus left one of our windows. When it went to another program (a window manager decides
// where focus goes), the program is no longer active; moves among our own windows arrive as
// FocusIn.
void JudgeFocusLoss(TDisplayState& m) {
  if (!m.WindowManagerRunning()) return;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(m.dpy, &focus, &revert);
  HWND active = GetActiveWindow();
  bool ours = m.TopOfWindow(focus) != nullptr;
  bool activeShown;
  {
    std::lock_guard lock(m.lock);
    auto it = m.tops.find(active);
    activeShown = it != m.tops.end() && it->second.mapped && it->second.managed;
  }
  if (!ours && active && activeShown) SetActiveWindow(nullptr);
  // The focus sits on one of our windows that is not the active one, and we wait for no
  // window of our own to take it: a focus change we set aside as stale was the last word.
  HWND focused = m.TopOfWindow(focus);
  if (focused && focused != active && !AnotherWaitsForFocus(m, nullptr) && IsWindowEnabled(focused) &&
      IsWindowVisible(focused) && !IsIconic(focused)) {
    FollowFocus(m, focused);
  }
}

// ---- the window manager's messages ----

void AnswerPing(TDisplayState& m, XClientMessageEvent e) {
  e.window = m.root;
  XEvent reply{};
  reply.xclient = e;
  XSendEvent(m.dpy, m.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
  XFlush(m.dpy);
}

void OnTakeFocus(TDisplayState& m, HWND top, const XClientMessageEvent& e) {
  m.last_time = static_cast<Time>(e.data.l[1]);
  // A disabled window (one under a modal dialog) passes the focus to the active one.
  HWND target = IsWindowEnabled(top) ? top : GetActiveWindow();
  std::lock_guard lock(m.lock);
  auto it = m.tops.find(target);
  if (it != m.tops.end() && it->second.viewable) {
    m.focus_serial = NextRequest(m.dpy);
    XSetInputFocus(m.dpy, it->second.window, RevertToParent, m.last_time);
    XFlush(m.dpy);
  }
}

void OnClientMessage(TDisplayState& m, HWND top, const XClientMessageEvent& e) {
  if (e.message_type != m.atoms.wm_protocols) return;
  auto protocol = static_cast<Atom>(e.data.l[0]);
  if (protocol == m.atoms.wm_delete_window) PostMessage(top, WM_CLOSE, 0, 0);
  else if (protocol == m.atoms.net_wm_ping) AnswerPing(m, e);
  else if (protocol == m.atoms.wm_take_focus) OnTakeFocus(m, top, e);
}

// ---- structure ----

void OnReparent(TDisplayState& m, HWND top, const XReparentEvent& e) {
  std::lock_guard lock(m.lock);
  auto it = m.tops.find(top);
  if (it != m.tops.end()) {
    it->second.reparented = e.parent != m.root;
    m.stacked.clear();  // restack by the new rules next time
  }
}

// Mapped or unmapped by the server: a window activated before it could take the focus takes it
// now.
void OnMapChange(TX11Display& display, TDisplayState& m, HWND top, const XAnyEvent& e) {
  bool focus = false;
  {
    std::lock_guard lock(m.lock);
    auto it = m.tops.find(top);
    if (it == m.tops.end() || e.window != it->second.window) return;
    it->second.viewable = e.type == MapNotify;
    focus = it->second.viewable && it->second.focus_pending;
    if (focus) it->second.focus_pending = false;
  }
  if (focus && GetActiveWindow() == top) display.WindowActivated(top);
}

// The geometry the window manager gave a managed window, on the root; nothing for answers to
// our own older requests, other windows, and a geometry the window has already.
std::optional<TRect> ManagerGeometry(TDisplayState& m, HWND top, const XConfigureEvent& e) {
  std::lock_guard lock(m.lock);
  auto it = m.tops.find(top);
  if (it == m.tops.end() || e.window != it->second.window) return std::nullopt;
  TXTop& t = it->second;
  // Only the window manager moves a managed window besides us; answers to our own older
  // requests are stale.
  if (!t.managed || e.serial < t.configure_serial) return std::nullopt;
  int x = e.x, y = e.y;
  if (!e.send_event && t.reparented) {
    Window child = 0;
    XTranslateCoordinates(m.dpy, t.window, m.root, 0, 0, &x, &y, &child);
  }
  TRect now = Bounds(x, y, e.width, e.height);
  if (now == t.rect) return std::nullopt;
  t.rect = now;
  return now;
}

// Whether a window of fixed size keeps its size against the one it was given: once for each
// new foreign size, so a manager that gives the same size again is followed rather than fought.
bool KeepFixedSize(TDisplayState& m, HWND top, const TRect& given) {
  std::lock_guard lock(m.lock);
  TXTop& t = m.tops[top];
  if (t.refused_width == given.Width() && t.refused_height == given.Height()) return false;
  t.refused_width = given.Width();
  t.refused_height = given.Height();
  return true;
}

// The geometry the manager (or another client) gave a managed window becomes the window's. A
// window of fixed size (no sizing border) takes the place and keeps its size: the server is
// asked for the size again.
void OnConfigure(TX11Display& display, TDisplayState& m, HWND top, const XConfigureEvent& e) {
  const std::optional<TRect> now = ManagerGeometry(m, top, e);
  if (!now) return;
  TRect known;
  GetWindowRect(top, &known);
  if (known == *now || IsIconic(top)) return;
  const bool resized = now->Width() != known.Width() || now->Height() != known.Height();
  const bool fixed = !(GetWindowLongPtr(top, GWL_STYLE) & WS_THICKFRAME);
  if (resized && fixed && KeepFixedSize(m, top, *now)) {
    SetWindowPos(top, nullptr, now->Left, now->Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    display.WindowChanged(top);
    return;
  }
  SetWindowPos(top, nullptr, now->Left, now->Top, now->Width(), now->Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- WM_STATE ----

// The X window of a managed, shown top-level whose WM_STATE changed after our last own request
// about its state (0 otherwise).
Window WindowOfStateChange(TDisplayState& m, HWND top, const XPropertyEvent& e) {
  std::lock_guard lock(m.lock);
  auto it = m.tops.find(top);
  if (it == m.tops.end() || !it->second.managed || !it->second.mapped) return 0;
  if (e.serial < it->second.state_serial) return 0;  // about our own older request
  return it->second.window;
}

// The state of WM_STATE (IconicState, NormalState...); -1 when it cannot be read.
long ReadWmState(TDisplayState& m, Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long state = -1;
  if (XGetWindowProperty(m.dpy, w, m.atoms.wm_state, 0, 2, False, m.atoms.wm_state, &type, &format, &count, &after,
                         &data) == Success && data) {
    if (format == 32 && count >= 1) state = reinterpret_cast<long*>(data)[0];
    XFree(data);
  }
  return state;
}

void NoteIconic(TDisplayState& m, HWND top, bool iconic) {
  std::lock_guard lock(m.lock);
  m.tops[top].iconic = iconic;
}

// Iconified by the window manager (its own button, a task bar): the window hears it as the
// system command, as from a task bar; a program that refuses gets its window back.
void IconifiedByManager(TDisplayState& m, HWND top) {
  NoteIconic(m, top, true);
  SendMessage(top, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  if (!IsWindow(top) || !IsWindowVisible(top) || IsIconic(top)) return;
  std::lock_guard lock(m.lock);
  auto it = m.tops.find(top);
  if (it != m.tops.end() && it->second.mapped) {
    it->second.state_serial = NextRequest(m.dpy);
    XMapWindow(m.dpy, it->second.window);
    it->second.iconic = false;
  }
}

// Restored by the window manager; a program that stays minimized has its window iconified again.
void RestoredByManager(TDisplayState& m, HWND top) {
  NoteIconic(m, top, false);
  SendMessage(top, WM_SYSCOMMAND, SC_RESTORE, 0);
  if (!IsWindow(top) || !IsIconic(top)) return;
  std::lock_guard lock(m.lock);
  auto it = m.tops.find(top);
  if (it != m.tops.end() && it->second.mapped) {
    it->second.state_serial = NextRequest(m.dpy);
    XIconifyWindow(m.dpy, it->second.window, m.screen);
    it->second.iconic = true;
  }
}

void OnProperty(TDisplayState& m, HWND top, const XPropertyEvent& e) {
  if (e.atom != m.atoms.wm_state || e.state != PropertyNewValue) return;
  const Window w = WindowOfStateChange(m, top, e);
  if (!w) return;
  const long state = ReadWmState(m, w);
  if (state == IconicState && !IsIconic(top)) IconifiedByManager(m, top);
  else if (state == NormalState && IsIconic(top)) RestoredByManager(m, top);
  XFlush(m.dpy);
}

// ---- reading the connection ----

void DrainWakePipe(const TDisplayState& m) {
  char drain[64];
  while (read(m.wake_pipe[0], drain, sizeof drain) > 0) {
  }
}

// Events that belong to no top-level of ours: the input method's (a composing key never reaches
// the program), the tray's, and news of the keyboard. True when the event was one of them.
bool HandledBeforeWindows(TDisplayState& m, XEvent& e) {
  // The method may open its windows for this key: at the caret, wherever its window moved since.
  if (e.type == KeyPress) FollowCaret(m);
  const bool filtered = XFilterEvent(&e, None);
  const bool watch = !filtered && TakeInputMethodWatchEvent(m, e);
  // The method's callbacks ran inside the filter; what they and the watch noted is done here,
  // outside it.
  TendInputMethod(m);
  if (filtered || watch) return true;
  if (m.tray && m.tray->HandleEvent(&e)) return true;
  if (e.type == MappingNotify) {
    XRefreshKeyboardMapping(&e.xmapping);
    return true;
  }
  if (e.type == KeymapNotify) {  // follows each FocusIn: the keys down as the focus came
    SyncModifiers(m, e.xkeymap.key_vector, CapsLockOn(m));
    return true;
  }
  return false;
}

}  // namespace

void TX11Display::PumpEvents() {
  DrainWakePipe(*impl_);
  while (XPending(impl_->dpy) > 0) {
    XEvent e;
    XNextEvent(impl_->dpy, &e);
    if (HandledBeforeWindows(*impl_, e)) continue;
    if (HWND top = impl_->TopOfWindow(e.xany.window)) HandleEvent(top, &e);
  }
  TendInputMethod(*impl_);  // the watch's look at a server that has not answered may be due
  if (impl_->focus_check) {
    impl_->focus_check = false;
    JudgeFocusLoss(*impl_);
  }
}

void TX11Display::HandleEvent(HWND top, void* Event) {
  XEvent& e = *static_cast<XEvent*>(Event);
  TDisplayState& m = *impl_;
  switch (e.type) {
    case Expose: Present(top, Region(Bounds(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height))); break;
    case MotionNotify: OnMotion(m, e.xmotion); break;
    case ButtonPress:
    case ButtonRelease: OnButton(m, e.xbutton); break;
    case KeyPress:
    case KeyRelease:
      m.last_time = e.xkey.time;
      InjectKeyEvent(m, top, e.xkey);
      break;
    case FocusIn: OnFocusIn(m, top, e.xfocus); break;
    case FocusOut: OnFocusOut(m, top, e.xfocus); break;
    case ClientMessage: OnClientMessage(m, top, e.xclient); break;
    case ReparentNotify: OnReparent(m, top, e.xreparent); break;
    case MapNotify:
    case UnmapNotify: OnMapChange(*this, m, top, e.xany); break;
    case ConfigureNotify: OnConfigure(*this, m, top, e.xconfigure); break;
    case PropertyNotify: OnProperty(m, top, e.xproperty); break;
    default: break;
  }
}
