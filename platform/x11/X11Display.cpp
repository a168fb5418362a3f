// The X11 display's connection: opening it (extensions, the 32-bit visual, atoms, the input
// method, the tray), the monitor, the pointer and its shape, the bell, and waiting for events.
// Windows, events, keys and pictures have units of their own (X11DisplayState.h).
#include "platform/x11/X11Display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Thread.h"
#include "platform/core/ProcessHandlers.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/NotifyIcon.h"
#include "platform/x11/X11DisplayState.h"

using namespace x11_detail;

namespace {

// ---- X errors ------------------------------------------------------------------------------------
// Requests about windows race the window manager (a focus given to a window it is unmapping, a
// restack of a window it reparented, a tray that died with our icon inside): those errors are
// expected and dropped. A failed shared-memory attach is noted, so painting falls back to plain
// images. Anything else goes to the handler that was there before.
int (*g_previous_handler)(XDisplay*, XErrorEvent*) = nullptr;

int TolerantErrorHandler(XDisplay* d, XErrorEvent* e) {
  if (TakeShmError(*e)) return 0;
  switch (e->request_code) {
    case X_SetInputFocus:
    case X_ConfigureWindow:
    case X_ChangeProperty:
    case X_SendEvent:
    case X_MapWindow:
    case X_UnmapWindow:
    case X_ReparentWindow:
    case X_TranslateCoords:
    case X_GetWindowAttributes:
    case X_GetProperty:
    case X_ChangeWindowAttributes:
    case X_PutImage:
    case X_GetImage:
    case X_CopyArea:
    case X_DestroyWindow:
    case X_ClearArea:
      if (e->error_code == BadWindow || e->error_code == BadMatch || e->error_code == BadDrawable) return 0;
      break;
    default:
      break;
  }
  return g_previous_handler ? g_previous_handler(d, e) : 0;
}

// ---- the connection lost ---------------------------------------------------------------------
// Xlib calls the I/O error handler on the thread that found the connection gone and ends the
// process should the handler return; the other threads that use that connection are held by
// Xlib from then on. So no thread that meets the loss comes back: the first one starts the
// program's ending on a thread of its own, and every one of them waits here until the process
// exits. A deadline ends the process should the ending not return.
std::mutex g_ending_lock;
std::function<void()> g_ending;  // under g_ending_lock
std::atomic<bool> g_handler_installed{false};

[[noreturn]] int ConnectionLost(XDisplay*) {
  static std::atomic<bool> ending{false};
  if (!ending.exchange(true)) {
    // The ending runs under its lock: one set aside meanwhile (its program's objects about to go)
    // waits for it, and the process exits first.
    const auto end = [] {
      std::lock_guard guard(g_ending_lock);
      if (g_ending) g_ending();
      std::_Exit(1);
    };
    // Without a thread for the deadline nothing would bound the ending: the process ends now.
    try {
      StartSystemThread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(TX11Display::kDisplayLossDeadlineMs));
        std::_Exit(1);
      }).detach();
    } catch (...) {
      std::_Exit(1);
    }
    // Without one for the ending it runs here, bounded by the deadline.
    try {
      StartSystemThread(end).detach();
    } catch (...) {
      end();
    }
  }
  for (;;) ::pause();
}

unsigned FontCursorOf(HCURSOR c) {
  switch (StandardCursorId(c)) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_HAND: return XC_hand2;
    case IDC_NO: return XC_X_cursor;
    default: return XC_left_ptr;
  }
}

// The program's name for WM_CLASS.
std::string ProgramName() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string exe = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("program");
  return exe.substr(exe.rfind('/') + 1);
}

// What the server offers: the Shape extension, MIT-SHM, a 32-bit visual for layered windows.
void QueryExtensions(TDisplayState& m) {
  int event_base = 0, error_base = 0;
  m.shape = XShapeQueryExtension(m.dpy, &event_base, &error_base) != 0;
  int shm_major = 0;
  if (XQueryExtension(m.dpy, "MIT-SHM", &shm_major, &event_base, &error_base) && XShmQueryExtension(m.dpy)) {
    m.shm_offered = true;
    NoteShmExtension(shm_major);
  }
  if (XMatchVisualInfo(m.dpy, m.screen, 32, TrueColor, &m.argb_visual)) {
    m.has_argb = true;
    m.argb_colormap = XCreateColormap(m.dpy, m.root, m.argb_visual.visual, AllocNone);
  }
}

// The first `Count` 32-bit items of a CARDINAL property of the root window; empty when it is
// absent or shorter.
std::vector<long> RootCardinals(XDisplay* d, int Screen, Atom Property, long Count) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(d, RootWindow(d, Screen), Property, 0, Count, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success && data) {
    if (format == 32 && type == XA_CARDINAL && count >= static_cast<unsigned long>(Count))
      out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + Count);
    XFree(data);
  }
  return out;
}

}  // namespace

namespace x11_detail {

TDisplayState::~TDisplayState() {
  tray.reset();
  if (dpy) {
    for (auto& [h, t] : tops) {
      if (t.ic) XDestroyIC(t.ic);
      ReleaseShm(*this, t);
    }
    for (auto& [h, t] : children) XDestroyWindow(dpy, t.window);
    for (auto& [h, t] : tops) XDestroyWindow(dpy, t.window);
    StopWatchingInputMethod(*this);
    if (im) XCloseIM(im);
    if (im_fontset) XFreeFontSet(dpy, im_fontset);
    if (gc24) XFreeGC(dpy, gc24);
    if (gc32) XFreeGC(dpy, gc32);
    for (const auto& [shape, made] : font_cursors) XFreeCursor(dpy, made);
    if (argb_colormap) XFreeColormap(dpy, argb_colormap);
    XCloseDisplay(dpy);
  }
  for (int fd : wake_pipe) {
    if (fd >= 0) close(fd);
  }
}

void TDisplayState::InternAtoms() {
  TAtoms& a = atoms;
  a.wm_protocols = Intern("WM_PROTOCOLS");
  a.wm_delete_window = Intern("WM_DELETE_WINDOW");
  a.wm_take_focus = Intern("WM_TAKE_FOCUS");
  a.wm_state = Intern("WM_STATE");
  a.wm_change_state = Intern("WM_CHANGE_STATE");
  a.net_wm_ping = Intern("_NET_WM_PING");
  a.net_wm_name = Intern("_NET_WM_NAME");
  a.net_wm_icon_name = Intern("_NET_WM_ICON_NAME");
  a.net_wm_icon = Intern("_NET_WM_ICON");
  a.utf8_string = Intern("UTF8_STRING");
  a.net_wm_pid = Intern("_NET_WM_PID");
  a.net_wm_window_type = Intern("_NET_WM_WINDOW_TYPE");
  a.net_wm_window_type_normal = Intern("_NET_WM_WINDOW_TYPE_NORMAL");
  a.net_wm_window_type_dialog = Intern("_NET_WM_WINDOW_TYPE_DIALOG");
  a.net_wm_window_type_utility = Intern("_NET_WM_WINDOW_TYPE_UTILITY");
  a.motif_wm_hints = Intern("_MOTIF_WM_HINTS");
  a.net_wm_state = Intern("_NET_WM_STATE");
  a.net_wm_state_above = Intern("_NET_WM_STATE_ABOVE");
  a.net_wm_state_skip_taskbar = Intern("_NET_WM_STATE_SKIP_TASKBAR");
  a.net_wm_state_modal = Intern("_NET_WM_STATE_MODAL");
  a.net_active_window = Intern("_NET_ACTIVE_WINDOW");
  a.net_wm_window_opacity = Intern("_NET_WM_WINDOW_OPACITY");
  a.wm_s = Intern(("WM_S" + std::to_string(screen)).c_str());
}

HWND TDisplayState::TopOfWindow(Window w) const {
  std::lock_guard guard(lock);
  auto it = by_window.find(w);
  return it == by_window.end() ? nullptr : it->second;
}

XIC TDisplayState::InputContextOf(HWND top) const {
  std::lock_guard guard(lock);
  auto it = tops.find(top);
  return it == tops.end() ? nullptr : it->second.ic;
}

}  // namespace x11_detail

void TX11Display::KeepConnectionLostHandler() {
  if (g_handler_installed.load()) XSetIOErrorHandler(ConnectionLost);
}

void TX11Display::SetConnectionLostEnding(std::function<void()> Ending) {
  std::lock_guard guard(g_ending_lock);
  g_ending = std::move(Ending);
}

std::unique_ptr<TX11Display> TX11Display::Open(const char* DisplayName) {
  static std::once_flag threads;
  std::call_once(threads, [] {
    XInitThreads();
    g_previous_handler = XSetErrorHandler(TolerantErrorHandler);
    XSetIOErrorHandler(ConnectionLost);
    g_handler_installed = true;
    // A library that starts its own connections (SDL's video) replaces it: the keepers put it back.
    AddProcessHandlerKeeper(KeepConnectionLostHandler);
  });
  ChooseInputLocale();
  auto impl = std::make_unique<Impl>();
  impl->dpy = XOpenDisplay(DisplayName);
  if (!impl->dpy) return nullptr;
  impl->screen = DefaultScreen(impl->dpy);
  impl->root = RootWindow(impl->dpy, impl->screen);
  if (pipe(impl->wake_pipe) != 0) return nullptr;
  for (int fd : impl->wake_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  QueryExtensions(*impl);
  impl->InternAtoms();
  impl->res_name = ProgramName();
  impl->res_class = impl->res_name;
  if (!impl->res_class.empty()) impl->res_class[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(impl->res_class[0])));
  OpenInputMethod(*impl);
  impl->tray = std::make_unique<TX11Tray>(impl->dpy, impl->screen);
  return std::unique_ptr<TX11Display>(new TX11Display(std::move(impl)));
}

TX11Display::TX11Display(std::unique_ptr<Impl> AImpl) : impl_(std::move(AImpl)) {}
TX11Display::~TX11Display() { detail::TrayReset(); }

std::vector<TMonitorDesc> TX11Display::Monitors() const {
  // Without RandR the X screen is the one monitor. Its work area is what the desktop says it
  // leaves free of panels and docks (_NET_WORKAREA of the current desktop), the whole screen
  // when it says nothing usable.
  XDisplay* d = impl_->dpy;
  const TRect r{0, 0, DisplayWidth(d, impl_->screen), DisplayHeight(d, impl_->screen)};
  TRect work = r;
  const std::vector<long> current = RootCardinals(d, impl_->screen, impl_->Intern("_NET_CURRENT_DESKTOP"), 1);
  const long desktop = current.empty() ? 0 : std::clamp(current[0], 0L, 63L);
  const std::vector<long> areas = RootCardinals(d, impl_->screen, impl_->Intern("_NET_WORKAREA"), 4 * (desktop + 1));
  if (!areas.empty()) {
    const long* a = &areas[static_cast<std::size_t>(4 * desktop)];
    // Kept inside the screen; an area too small to hold a window is taken for a mistake.
    const TRect both{static_cast<int>(std::max(a[0], 0L)), static_cast<int>(std::max(a[1], 0L)),
                     static_cast<int>(std::min<long>(a[0] + a[2], r.Right)),
                     static_cast<int>(std::min<long>(a[1] + a[3], r.Bottom))};
    if (both.Width() >= r.Width() / 4 && both.Height() >= r.Height() / 4) work = both;
  }
  return {TMonitorDesc{r, work, true}};
}

TPoint TX11Display::CursorPos() const {
  Window root, child;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(impl_->dpy, impl_->root, &root, &child, &rx, &ry, &wx, &wy, &mask);
  return {rx, ry};
}

void TX11Display::SetCursorPos(TPoint Pos) {
  TPoint now = CursorPos();
  if (now == Pos) return;
  XWarpPointer(impl_->dpy, 0, impl_->root, 0, 0, 0, 0, Pos.X, Pos.Y);
  XFlush(impl_->dpy);
}

void TX11Display::SetCursorShape(HCURSOR Shape) {
  std::lock_guard lock(impl_->lock);
  const unsigned shape = FontCursorOf(Shape);
  ::Cursor& made = impl_->font_cursors[shape];
  if (!made) made = XCreateFontCursor(impl_->dpy, shape);
  if (made == impl_->cursor) return;
  impl_->cursor = made;
  for (auto& [h, t] : impl_->tops) XDefineCursor(impl_->dpy, t.window, impl_->cursor);
  XFlush(impl_->dpy);
}

void TX11Display::Beep() {
  std::lock_guard lock(impl_->lock);
  XBell(impl_->dpy, 0);
  XFlush(impl_->dpy);
}

TNotificationArea* TX11Display::NotificationArea() { return impl_->tray.get(); }

void TX11Display::WaitEvents(int TimeoutMs) {
  XDisplay* d = impl_->dpy;
  XFlush(d);
  if (XPending(d) > 0) return;
  // The watch for the input method's server looks at it again in its own time.
  const int watch = InputMethodWatchWait(*impl_);
  if (watch >= 0 && (TimeoutMs < 0 || watch < TimeoutMs)) TimeoutMs = watch;
  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {impl_->wake_pipe[0], POLLIN, 0}};
  poll(fds, 2, TimeoutMs < 0 ? -1 : TimeoutMs);
}

void TX11Display::Wake() {
  char one = 1;
  [[maybe_unused]] auto written = write(impl_->wake_pipe[1], &one, 1);
}

void* TX11Display::Connection() const { return impl_->dpy; }

void TX11Display::Sync() const { XSync(impl_->dpy, False); }
