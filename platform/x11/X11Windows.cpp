// The X windows of the X11 display: one per shown top-level (made, remade, shaped, shown,
// iconified, withdrawn and stacked as the window tree says), the properties a window manager
// reads, the keyboard focus given to the active window, and real X child windows for children
// that ask for one.
#include "platform/x11/X11Display.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/windowing/LayeredWindow.h"
#include "platform/windowing/Messages.h"
#include "platform/windowing/NotifyIcon.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowNode.h"
#include "platform/windowing/WindowTree.h"
#include "platform/x11/X11DisplayState.h"

using namespace x11_detail;

namespace {

constexpr WPARAM kIconBig = 1;  // WM_GETICON's ICON_BIG

// The window manager's handling of a top-level, from its styles: popups that never take the
// activation (menus, hints, drop-down lists), click-through windows and windows showing a
// per-pixel image of their own (a skinned form's layered border) stay override-redirect;
// everything else is an ordinary managed top-level.
bool OverrideRedirectFor(DWORD style, DWORD ex, bool ownImage) {
  if (ex & (WS_EX_NOACTIVATE | WS_EX_TRANSPARENT)) return true;
  if ((ex & WS_EX_TOOLWINDOW) && (style & WS_CAPTION) != WS_CAPTION) return true;
  return ownImage && (ex & WS_EX_LAYERED);
}

// ---- the properties a window manager reads ----

void SetTitle(TDisplayState& m, const TXTop& t, const std::string& title) {
  if (!t.window) return;
  auto bytes = reinterpret_cast<const unsigned char*>(title.data());
  XChangeProperty(m.dpy, t.window, m.atoms.net_wm_name, m.atoms.utf8_string, 8, PropModeReplace, bytes,
                  static_cast<int>(title.size()));
  XChangeProperty(m.dpy, t.window, m.atoms.net_wm_icon_name, m.atoms.utf8_string, 8, PropModeReplace, bytes,
                  static_cast<int>(title.size()));
  // WM_NAME for older managers: compound text where the locale allows, else the bytes.
  XTextProperty text{};
  char* list[] = {const_cast<char*>(title.c_str())};
  if (Xutf8TextListToTextProperty(m.dpy, list, 1, XStdICCTextStyle, &text) >= Success) {
    XSetWMName(m.dpy, t.window, &text);
    XSetWMIconName(m.dpy, t.window, &text);
    XFree(text.value);
  }
}

// _NET_WM_ICON: width, height, then ARGB pixels, one per long.
void SetIcon(TDisplayState& m, const TXTop& t, const TTrayImage& icon) {
  if (icon.width <= 0 || icon.height <= 0) return;
  std::vector<long> data{icon.width, icon.height};
  data.reserve(2 + static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height));
  for (std::size_t i = 0; i + 3 < icon.bgra.size(); i += 4) {
    data.push_back(static_cast<long>((static_cast<unsigned long>(icon.bgra[i + 3]) << 24) |
                                     (static_cast<unsigned long>(icon.bgra[i + 2]) << 16) |
                                     (static_cast<unsigned long>(icon.bgra[i + 1]) << 8) | icon.bgra[i]));
  }
  XChangeProperty(m.dpy, t.window, m.atoms.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// ---- what the window manager may do with a window ----

// _MOTIF_WM_HINTS: its flags, and the functions a window manager may offer.
constexpr long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr long kMwmFuncResize = 2, kMwmFuncMove = 4, kMwmFuncMinimize = 8, kMwmFuncMaximize = 16,
               kMwmFuncClose = 32;

// What a window's styles let the user do with it through the window manager. A window without
// a sizing border keeps the size the program gives it; only a sizing border with a maximize
// box may be maximized. Moving, minimizing and closing stay the manager's to offer: the
// program's own frame offers them too.
struct TManagerRules {
  bool fixedSize = false;
  bool maximizable = false;
  bool operator==(const TManagerRules&) const = default;
};

TManagerRules ManagerRulesFor(DWORD style) {
  const bool sizeable = (style & WS_THICKFRAME) != 0;
  return TManagerRules{!sizeable, sizeable && (style & WS_MAXIMIZEBOX) != 0};
}

// WM_NORMAL_HINTS: the program's place and size, and for a window of fixed size the same size as
// its smallest and largest.
void SetNormalHints(TDisplayState& m, const TXTop& t, const TRect& r, bool fixedSize) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  hints->flags = USPosition | PPosition | USSize | PSize;
  hints->x = r.Left;
  hints->y = r.Top;
  hints->width = std::max(1, r.Width());
  hints->height = std::max(1, r.Height());
  if (fixedSize) {
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = hints->width;
    hints->min_height = hints->max_height = hints->height;
  }
  XSetWMNormalHints(m.dpy, t.window, hints);
  XFree(hints);
}

// _MOTIF_WM_HINTS: no decorations (the program draws its own frame) and the functions the
// window's rules allow.
void SetMotifHints(TDisplayState& m, const TXTop& t, const TManagerRules& rules) {
  long functions = kMwmFuncMove | kMwmFuncMinimize | kMwmFuncClose;
  if (!rules.fixedSize) functions |= kMwmFuncResize;
  if (rules.maximizable) functions |= kMwmFuncMaximize;
  long motif[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, 0 /* no decorations */, 0, 0};
  XChangeProperty(m.dpy, t.window, m.atoms.motif_wm_hints, m.atoms.motif_wm_hints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
}

// Tells the manager the window's rules and, for a window of fixed size, its size: when it is
// first shown, when its styles change, and before the program gives a fixed window another
// size (so the manager lets it have it).
void FollowManagerRules(TDisplayState& m, TXTop& t, DWORD style, const TRect& r, bool firstShow) {
  const TManagerRules rules = ManagerRulesFor(style);
  const bool rulesChanged = firstShow || !t.rules_known || !(rules == TManagerRules{t.fixed_size, t.maximizable});
  const bool sizeChanged = rules.fixedSize && (r.Width() != t.hinted_width || r.Height() != t.hinted_height);
  if (rulesChanged) SetMotifHints(m, t, rules);
  if (rulesChanged || sizeChanged) SetNormalHints(m, t, r, rules.fixedSize);
  t.rules_known = true;
  t.fixed_size = rules.fixedSize;
  t.maximizable = rules.maximizable;
  t.hinted_width = r.Width();
  t.hinted_height = r.Height();
}

// WM_HINTS: the window takes input and starts in the given state (NormalState, IconicState).
void SetWmHints(TDisplayState& m, const TXTop& t, int initialState) {
  XWMHints* hints = XAllocWMHints();
  if (!hints) return;
  hints->flags = InputHint | StateHint;
  hints->input = True;
  hints->initial_state = initialState;
  XSetWMHints(m.dpy, t.window, hints);
  XFree(hints);
}

// The window's class, protocols and process.
void SetIdentity(TDisplayState& m, const TXTop& t) {
  Window w = t.window;
  XClassHint cls;
  cls.res_name = m.res_name.data();
  cls.res_class = m.res_class.data();
  XSetClassHint(m.dpy, w, &cls);
  SetWmHints(m, t, NormalState);
  Atom protocols[] = {m.atoms.wm_delete_window, m.atoms.wm_take_focus, m.atoms.net_wm_ping};
  XSetWMProtocols(m.dpy, w, protocols, 3);
  long pid = getpid();
  XChangeProperty(m.dpy, w, m.atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
}

// What the window manager needs to know of a managed window, before it is first mapped.
// An owned window is a dialog (a tool window a utility window) kept above its owner
// (WM_TRANSIENT_FOR); one shown while its owner is disabled is modal to it.
void SetManagerProperties(TDisplayState& m, const TXTop& t, DWORD ex, HWND owner, bool ownerDisabled) {
  Window w = t.window;
  SetIdentity(m, t);
  Window ownerWindow = 0;
  if (owner) {
    auto o = m.tops.find(owner);
    if (o != m.tops.end()) ownerWindow = o->second.window;
  }
  Atom typeAtom = !ownerWindow                ? m.atoms.net_wm_window_type_normal
                  : (ex & WS_EX_TOOLWINDOW) ? m.atoms.net_wm_window_type_utility
                                            : m.atoms.net_wm_window_type_dialog;
  long type = static_cast<long>(typeAtom);
  XChangeProperty(m.dpy, w, m.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
  std::vector<long> state;
  if (ex & WS_EX_TOPMOST) state.push_back(static_cast<long>(m.atoms.net_wm_state_above));
  if (ex & WS_EX_TOOLWINDOW) state.push_back(static_cast<long>(m.atoms.net_wm_state_skip_taskbar));
  if (ownerWindow && ownerDisabled) state.push_back(static_cast<long>(m.atoms.net_wm_state_modal));
  XChangeProperty(m.dpy, w, m.atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(state.data()), static_cast<int>(state.size()));
  if (ownerWindow) XSetTransientForHint(m.dpy, w, ownerWindow);
  else XDeleteProperty(m.dpy, w, XA_WM_TRANSIENT_FOR);  // a window shown again without its owner
}

// ---- making, shaping ----

// Makes (or remakes, when the layering or the manager's handling changed while it was not
// shown) the X window of a top-level.
TXTop& EnsureTop(TDisplayState& m, HWND top, bool layered, bool override, const TRect& r) {
  TXTop& t = m.tops[top];
  bool argb = layered && m.has_argb;
  if (t.window && (t.mapped || (t.argb == argb && t.managed == !override))) return t;
  if (t.window) {
    DestroyTopWindow(m, t);
    t = TXTop{};
  }
  XSetWindowAttributes a{};
  a.override_redirect = override ? True : False;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask | KeymapStateMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
  a.background_pixel = 0;
  a.border_pixel = 0;
  unsigned long mask = CWOverrideRedirect | CWEventMask | CWBackPixel | CWBorderPixel;
  Visual* visual = DefaultVisual(m.dpy, m.screen);
  int depth = DefaultDepth(m.dpy, m.screen);
  if (argb) {
    visual = m.argb_visual.visual;
    depth = 32;
    a.colormap = m.argb_colormap;
    mask |= CWColormap;
  }
  t.window = XCreateWindow(m.dpy, m.root, r.Left, r.Top, static_cast<unsigned>(std::max(1, r.Width())),
                           static_cast<unsigned>(std::max(1, r.Height())), 0, depth, InputOutput, visual, mask, &a);
  t.argb = argb;
  t.managed = !override;
  t.rect = r;
  if (m.cursor) XDefineCursor(m.dpy, t.window, m.cursor);
  m.by_window[t.window] = top;
  return t;
}

// Click-through: an empty input shape lets every press through to whatever lies beneath.
void ApplyInputShape(TDisplayState& m, TXTop& t, bool through) {
  if (!m.shape) return;
  if (through) {
    XShapeCombineRectangles(m.dpy, t.window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  } else {
    XShapeCombineMask(m.dpy, t.window, ShapeInput, 0, 0, 0, ShapeSet);
  }
  t.click_through = through;
}

void ApplyShape(TDisplayState& m, TXTop& t, const std::optional<Region>& region) {
  if (!m.shape) return;
  if (t.shape_known && t.shape == region) return;
  t.shape = region;
  t.shape_known = true;
  if (!region) {
    XShapeCombineMask(m.dpy, t.window, ShapeBounding, 0, 0, 0, ShapeSet);
  } else {
    std::vector<XRectangle> rects;
    for (const TRect& r : region->Rects()) {
      rects.push_back(XRectangle{static_cast<short>(r.Left), static_cast<short>(r.Top),
                                 static_cast<unsigned short>(r.Width()), static_cast<unsigned short>(r.Height())});
    }
    XShapeCombineRectangles(m.dpy, t.window, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, Unsorted);
  }
  if (t.click_through) ApplyInputShape(m, t, true);  // a new bounding shape resets the input shape
}

void SetOpacity(TDisplayState& m, TXTop& t, bool layered, BYTE alpha) {
  if (!layered || alpha == 255) {
    if (t.opacity_set) XDeleteProperty(m.dpy, t.window, m.atoms.net_wm_window_opacity);
    t.opacity_set = false;
    return;
  }
  unsigned long value = static_cast<unsigned long>(alpha) * 0x01010101UL;
  XChangeProperty(m.dpy, t.window, m.atoms.net_wm_window_opacity, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&value), 1);
  t.opacity_set = true;
}

// Gives a viewable window the keyboard focus (the window manager hears of it too).
void GiveFocus(TDisplayState& m, TXTop& t, bool managerRunning) {
  for (auto& [h, other] : m.tops) other.focus_pending = false;  // the latest activation wins
  if (!t.viewable) {
    t.focus_pending = true;
    return;
  }
  t.focus_pending = false;
  if (managerRunning && t.managed) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = t.window;
    e.xclient.message_type = m.atoms.net_active_window;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // asked by an application
    e.xclient.data.l[1] = static_cast<long>(m.last_time);
    e.xclient.data.l[2] = 0;
    XSendEvent(m.dpy, m.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  m.focus_serial = NextRequest(m.dpy);
  XSetInputFocus(m.dpy, t.window, RevertToParent, CurrentTime);
}

// ---- following the window tree ----

// What the tree says of a top-level and its native children, read under the tree's lock.
struct TTopState {
  HWND top = nullptr, owner = nullptr;
  bool ownerDisabled = false;
  TRect rect;
  bool styleVisible = false, minimized = false, layered = false, ownImage = false;
  DWORD style = 0, ex = 0;
  BYTE alpha = 255;
  std::optional<Region> region;
  std::vector<HWND> order;
  std::vector<std::pair<HWND, TRect>> childWindows;  // native children: top coordinates, visible
  bool override = false;
};

// False for a window without a top-level of its own to show (gone, message-only).
bool ReadTopState(TDisplayState& m, HWND hWnd, TTopState& s) {
  std::lock_guard tree(wnd_detail::TreeLock());
  s.top = wnd_detail::TopOf(hWnd);
  wnd_detail::TWindowNode* n = wnd_detail::Node(s.top);
  if (!n || n->message_only) return false;
  s.rect = n->rect;
  s.styleVisible = wnd_detail::StyleVisible(s.top);
  s.minimized = n->minimized;
  s.style = wnd_detail::StyleOf(s.top);
  s.ex = wnd_detail::ExStyleOf(s.top);
  s.layered = (s.ex & WS_EX_LAYERED) != 0;
  s.ownImage = n->layered.image != nullptr;
  if (s.layered && n->layered.attributes && (n->layered.flags & LWA_ALPHA)) s.alpha = n->layered.alpha;
  s.owner = n->owner;
  s.ownerDisabled = s.owner && wnd_detail::Node(s.owner) && (wnd_detail::StyleOf(s.owner) & WS_DISABLED);
  s.region = n->window_region;
  s.order = wnd_detail::TopLevels();
  s.override = OverrideRedirectFor(s.style, s.ex, s.ownImage);
  std::lock_guard lock(m.lock);
  for (auto& [h, c] : m.children) {
    if (c.top != s.top || !wnd_detail::Node(h)) continue;
    TPoint o = wnd_detail::TopOrigin(h);
    TRect r = Bounds(o.X, o.Y, wnd_detail::Node(h)->rect.Width(), wnd_detail::Node(h)->rect.Height());
    s.childWindows.emplace_back(h, wnd_detail::ReallyVisible(h) ? r : TRect{});
  }
  return true;
}

// The title and icon a window manager hears of when a managed window is shown for the first
// time (empty otherwise). Read without the display's lock: the icon is asked of the window.
struct TFirstShowLooks {
  std::string title;
  TTrayImage icon;
};

TFirstShowLooks FirstShowLooks(TDisplayState& m, const TTopState& s) {
  bool firstShow;
  {
    std::lock_guard lock(m.lock);
    auto it = m.tops.find(s.top);
    firstShow = s.styleVisible && !s.override && (it == m.tops.end() || !it->second.mapped);
  }
  TFirstShowLooks looks;
  if (firstShow) {
    looks.title = GetWindowText(s.top);
    // The window's icon (WM_GETICON, the large one), else the program's glyph.
    looks.icon = TrayImageOf(reinterpret_cast<HICON>(SendMessage(s.top, WM_GETICON, kIconBig, 0)), 32);
  }
  return looks;
}

// A hidden window is withdrawn; a minimized one nobody keeps an icon for (no window manager, or
// an override-redirect window) is unmapped. True when the window is not to be shown.
bool HideWhenNotShown(TDisplayState& m, const TTopState& s) {
  XDisplay* d = m.dpy;
  auto it = m.tops.find(s.top);
  TXTop* t = it != m.tops.end() && it->second.mapped ? &it->second : nullptr;
  if (!s.styleVisible || s.rect.IsEmpty()) {
    if (t) {
      t->state_serial = NextRequest(d);
      if (t->managed) XWithdrawWindow(d, t->window, m.screen);
      else XUnmapWindow(d, t->window);
      t->mapped = t->iconic = false;
      XFlush(d);
    }
    return true;
  }
  const bool wm = s.minimized && !s.override && m.WindowManagerRunning();
  if (s.minimized && !wm) {
    if (t) {
      t->state_serial = NextRequest(d);
      XUnmapWindow(d, t->window);
      t->mapped = false;
      XFlush(d);
    }
    return true;
  }
  return false;
}

void MoveTop(TDisplayState& m, TXTop& t, const TTopState& s) {
  const TRect& rect = s.rect;
  // A shown window's rules first: a new size of a fixed window is one the manager allows then.
  if (t.managed && t.mapped) FollowManagerRules(m, t, s.style, rect, false);
  if (t.rect == rect) return;
  t.configure_serial = NextRequest(m.dpy);
  XMoveResizeWindow(m.dpy, t.window, rect.Left, rect.Top, static_cast<unsigned>(std::max(1, rect.Width())),
                    static_cast<unsigned>(std::max(1, rect.Height())));
  t.rect = rect;
}

// The window region, click-through and the opacity of a layered window without its own visual.
void ApplyLooks(TDisplayState& m, TXTop& t, const TTopState& s) {
  ApplyShape(m, t, s.region);
  const bool through = s.layered && (s.ex & WS_EX_TRANSPARENT);
  if (through != t.click_through) ApplyInputShape(m, t, through);
  if (!t.argb) SetOpacity(m, t, s.layered, s.alpha);
}

void PlaceChildWindows(TDisplayState& m, const std::vector<std::pair<HWND, TRect>>& childWindows) {
  for (auto& [h, r] : childWindows) {
    Window cw = m.children[h].window;
    if (r.IsEmpty()) {
      XUnmapWindow(m.dpy, cw);
    } else {
      XMoveResizeWindow(m.dpy, cw, r.Left, r.Top, static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
      XMapWindow(m.dpy, cw);
    }
  }
}

// The first showing: a managed window tells the manager about itself first (starting iconic
// when it is minimized already).
void MapFirstTime(TDisplayState& m, TXTop& t, const TTopState& s, const TFirstShowLooks& looks) {
  if (t.managed) {
    SetManagerProperties(m, t, s.ex, s.owner, s.ownerDisabled);
    SetTitle(m, t, looks.title);
    SetIcon(m, t, looks.icon);
    FollowManagerRules(m, t, s.style, s.rect, true);
    if (s.minimized) SetWmHints(m, t, IconicState);
  }
  EnsureInputContext(m, t);
  t.state_serial = NextRequest(m.dpy);
  XMapWindow(m.dpy, t.window);
  t.mapped = true;
  t.iconic = s.minimized;
}

// Maps a window shown for the first time; iconifies or brings back one already shown.
void FollowShowState(TDisplayState& m, TXTop& t, const TTopState& s, const TFirstShowLooks& looks) {
  if (!t.mapped) {
    MapFirstTime(m, t, s, looks);
  } else if (s.minimized && !t.iconic) {
    t.state_serial = NextRequest(m.dpy);
    XIconifyWindow(m.dpy, t.window, m.screen);
    t.iconic = true;
  } else if (!s.minimized && t.iconic) {
    t.state_serial = NextRequest(m.dpy);
    XMapWindow(m.dpy, t.window);  // asks the window manager to bring it back
    t.iconic = false;
  }
}

// Stacking, when the program's order of its shown windows changed: the top one is raised
// (through the window manager for a framed window); windows directly on the root keep the
// program's order among themselves.
void Restack(TDisplayState& m, const std::vector<HWND>& order) {
  std::vector<HWND> shown;
  for (HWND h : order) {
    auto f = m.tops.find(h);
    if (f != m.tops.end() && f->second.mapped && !f->second.iconic) shown.push_back(h);
  }
  if (shown == m.stacked) return;
  m.stacked = shown;
  std::vector<Window> plain;
  for (HWND h : shown) {
    const TXTop& s = m.tops[h];
    if (h == shown.front()) {
      if (s.reparented) {
        XWindowChanges changes{};
        changes.stack_mode = Above;
        XReconfigureWMWindow(m.dpy, s.window, m.screen, CWStackMode, &changes);
      } else {
        XRaiseWindow(m.dpy, s.window);
      }
    }
    if (!s.reparented) plain.push_back(s.window);
  }
  if (plain.size() > 1) XRestackWindows(m.dpy, plain.data(), static_cast<int>(plain.size()));
}

}  // namespace

namespace x11_detail {

void DestroyTopWindow(TDisplayState& m, TXTop& t) {
  if (t.ic) XDestroyIC(t.ic);
  ReleaseShm(m, t);
  m.by_window.erase(t.window);
  XDestroyWindow(m.dpy, t.window);
}

}  // namespace x11_detail

void TX11Display::WindowChanged(HWND hWnd) {
  TTopState s;
  if (!ReadTopState(*impl_, hWnd, s)) return;
  const TFirstShowLooks looks = FirstShowLooks(*impl_, s);
  std::lock_guard lock(impl_->lock);
  if (HideWhenNotShown(*impl_, s)) return;
  TXTop& t = EnsureTop(*impl_, s.top, s.layered, s.override, s.rect);
  MoveTop(*impl_, t, s);
  ApplyLooks(*impl_, t, s);
  PlaceChildWindows(*impl_, s.childWindows);
  FollowShowState(*impl_, t, s, looks);
  Restack(*impl_, s.order);
  XFlush(impl_->dpy);
}

void TX11Display::WindowDestroyed(HWND hWnd) {
  std::lock_guard lock(impl_->lock);
  if (auto c = impl_->children.find(hWnd); c != impl_->children.end()) {
    impl_->by_window.erase(c->second.window);
    XDestroyWindow(impl_->dpy, c->second.window);
    impl_->children.erase(c);
  }
  if (auto t = impl_->tops.find(hWnd); t != impl_->tops.end()) {
    DestroyTopWindow(*impl_, t->second);
    impl_->tops.erase(t);
  }
  std::erase(impl_->stacked, hWnd);
  XFlush(impl_->dpy);
}

void TX11Display::WindowActivated(HWND hTop) {
  if (!hTop || impl_->following_focus) return;  // the keyboard focus stays where the desktop puts it
  std::lock_guard lock(impl_->lock);
  auto it = impl_->tops.find(hTop);
  // An iconified window is not given the focus: the manager would bring it back for that.
  if (it == impl_->tops.end() || !it->second.mapped || it->second.iconic) return;
  GiveFocus(*impl_, it->second, it->second.managed && impl_->WindowManagerRunning());
  XFlush(impl_->dpy);
}

void TX11Display::WindowTextChanged(HWND hWnd) {
  {
    std::lock_guard lock(impl_->lock);
    auto it = impl_->tops.find(hWnd);
    if (it == impl_->tops.end() || !it->second.managed) return;
  }
  std::string title = GetWindowText(hWnd);
  std::lock_guard lock(impl_->lock);
  auto it = impl_->tops.find(hWnd);
  if (it == impl_->tops.end()) return;
  SetTitle(*impl_, it->second, title);
  XFlush(impl_->dpy);
}

std::uintptr_t TX11Display::NativeChildWindow(HWND hWnd) {
  HWND top;
  TRect r;
  bool visible, layered, override;
  TRect topRect;
  {
    std::lock_guard tree(wnd_detail::TreeLock());
    wnd_detail::TWindowNode* n = wnd_detail::Node(hWnd);
    if (!n || !n->parent) return 0;
    top = wnd_detail::TopOf(hWnd);
    TPoint o = wnd_detail::TopOrigin(hWnd);
    r = Bounds(o.X, o.Y, std::max(1, n->rect.Width()), std::max(1, n->rect.Height()));
    visible = wnd_detail::ReallyVisible(hWnd);
    DWORD ex = wnd_detail::ExStyleOf(top);
    layered = (ex & WS_EX_LAYERED) != 0;
    override = OverrideRedirectFor(wnd_detail::StyleOf(top), ex, wnd_detail::Node(top)->layered.image != nullptr);
    topRect = wnd_detail::Node(top)->rect;
  }
  std::lock_guard lock(impl_->lock);
  if (auto c = impl_->children.find(hWnd); c != impl_->children.end()) return c->second.window;
  TXTop& t = EnsureTop(*impl_, top, layered, override, topRect);
  XSetWindowAttributes a{};
  a.background_pixel = 0;
  a.event_mask = ExposureMask;
  Window w = XCreateWindow(impl_->dpy, t.window, r.Left, r.Top, static_cast<unsigned>(r.Width()),
                           static_cast<unsigned>(r.Height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWEventMask, &a);
  impl_->children[hWnd] = TXChild{w, top};
  if (visible) XMapWindow(impl_->dpy, w);
  XSync(impl_->dpy, False);
  return w;
}

std::uintptr_t TX11Display::TopLevelWindow(HWND hTop) const {
  std::lock_guard lock(impl_->lock);
  auto it = impl_->tops.find(hTop);
  return it == impl_->tops.end() ? 0 : it->second.window;
}
