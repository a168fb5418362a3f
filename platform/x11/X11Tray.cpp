/*
 * Puts the program's notification icons into the X system tray, as small windows that the tray
 * docks, and turns their pointer events into mouse messages. The constructor interns the protocol
 * atoms and subscribes to the root window and the current selection owner. HandleEvent must see
 * every event on the connection. It first checks for selection news: a new tray, or the owner's
 * window going away, drops all icons. It then routes the event by icon window. ShowIcon creates
 * the window and asks the owner to dock it, Paint blends the icon's BGRA picture over the window's
 * background, and RemoveIcon and the destructor destroy the windows.
 */
#include "platform/x11/X11Tray.h"

// Xlib's Region and Display are renamed for these headers only, so they don't collide with those
// names elsewhere in the program; the code here uses XDisplay.
#define Region X11Region
#define Display XDisplay
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Region
#undef Display

#include <algorithm>
#include <string>
#include <vector>

namespace {
// The system-tray opcode SYSTEM_TRAY_REQUEST_DOCK, sent in data.l[1].
constexpr long kRequestDock = 0;
// The size an icon window is created and hinted at; ConfigureNotify replaces it once the tray
// sizes the window.
constexpr int kDefaultIconSize = 24;

// One docked icon: the program finds it by (hwnd, id), X events find it by window, and
// width/height follow the tray's ConfigureNotify.
struct TXIcon {
  HWND hwnd = nullptr;
  UINT id = 0;
  Window window = 0;
  TTrayImage image;
  int width = kDefaultIconSize, height = kDefaultIconSize;
};

// A press or release of the left, middle or right button over an icon, as its mouse message.
void OnIconButton(const TXIcon& icon, const XButtonEvent& e) {
  const bool down = e.type == ButtonPress;
  UINT msg = 0;
  switch (e.button) {
    case Button1: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case Button2: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    case Button3: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    default: break;
  }
  // Other buttons (wheel buttons 4 and 5 among them) leave msg at 0 and are dropped; the position
  // is in root coordinates.
  if (msg) detail::TrayMouse(icon.hwnd, icon.id, msg, {e.x_root, e.y_root});
}
}  // namespace

struct TX11Tray::Impl {
  XDisplay* dpy = nullptr;
  int screen = 0;
  Window root = 0;
  Atom selection = 0, opcode = 0, manager = 0, xembed_info = 0;
  Window owner = 0;  // the tray's selection owner (0: none known)
  // Pointers from Find and FindWindow become invalid once push_back or erase reallocates or shifts
  // this vector.
  std::vector<TXIcon> icons;

  TXIcon* Find(HWND h, UINT id) {
    auto it = std::find_if(icons.begin(), icons.end(), [&](const TXIcon& i) { return i.hwnd == h && i.id == id; });
    return it == icons.end() ? nullptr : &*it;
  }
  TXIcon* FindWindow(Window w) {
    auto it = std::find_if(icons.begin(), icons.end(), [&](const TXIcon& i) { return i.window == w; });
    return it == icons.end() ? nullptr : &*it;
  }

  // StructureNotifyMask on the owner makes its DestroyNotify arrive, which HandleSelectionNews
  // handles; 0 means no tray and subscribes to nothing.
  void Watch(Window w) {
    owner = w;
    if (owner) XSelectInput(dpy, owner, StructureNotifyMask);
  }

  void DropIcons() {
    for (TXIcon& i : icons) XDestroyWindow(dpy, i.window);
    icons.clear();
    XFlush(dpy);
  }

  // A tray taking the selection (its MANAGER message on the root window) or the owner's window
  // going away; true when the event was one of them.
  bool HandleSelectionNews(const XEvent& e) {
    // MANAGER carries the selection atom in l[1] and the new owner in l[2]; comparing l[1] ignores
    // announcements for other selections or screens.
    if (e.type == ClientMessage && e.xclient.window == root && e.xclient.message_type == manager &&
        static_cast<Atom>(e.xclient.data.l[1]) == selection) {
      // A tray took the selection: whatever the old one held is gone.
      DropIcons();
      Watch(static_cast<Window>(e.xclient.data.l[2]));
      detail::TrayAreaAppeared();
      return true;
    }
    if (e.type == DestroyNotify && owner && e.xdestroywindow.window == owner) {
      owner = 0;
      DropIcons();
      detail::TrayAreaVanished();
      return true;
    }
    return false;
  }

  // Draws the icon scaled to its window over the tray's own background (the window's
  // background is its parent's).
  void Paint(TXIcon& icon) {
    const int w = icon.width, h = icon.height;
    // Also keeps side (min of w, h) above zero for the scaling divisions below.
    if (w <= 0 || h <= 0 || icon.image.width <= 0 || icon.image.height <= 0) return;
    XClearWindow(dpy, icon.window);
    XWindowAttributes attrs;
    // XGetImage fails on a window that isn't viewable, such as one not yet docked and mapped.
    if (!XGetWindowAttributes(dpy, icon.window, &attrs) || attrs.map_state != IsViewable) return;
    XImage* image = XGetImage(dpy, icon.window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return;
    // Only 32-bit pixels are blended, read as 0x..RRGGBB; other depths just show the cleared
    // background.
    if (image->bits_per_pixel == 32) {
      // The picture fills the square in the middle of the window, scaled to the nearest pixel.
      const int side = std::min(w, h);
      // E.g. a 30x24 window: side 24, ox 3, oy 0, so the picture is centered horizontally.
      const int ox = (w - side) / 2, oy = (h - side) / 2;
      for (int y = 0; y < side; ++y) {
        // Nearest-pixel source row: a 32-pixel picture in side 24 maps y 23 to sy 23*32/24 = 30.
        const int sy = y * icon.image.height / side;
        for (int x = 0; x < side; ++x) {
          const int sx = x * icon.image.width / side;
          const std::uint8_t* s =
              &icon.image.bgra[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(icon.image.width) + static_cast<std::size_t>(sx)) * 4];
          const unsigned a = s[3];
          if (a == 0) continue;
          unsigned long bg = XGetPixel(image, ox + x, oy + y);
          // Rounded alpha blend: a 128, src 255, dst 0 gives (32640 + 127) / 255 = 128.
          auto mix = [a](unsigned src, unsigned dst) { return (src * a + dst * (255 - a) + 127) / 255; };
          unsigned long r = mix(s[2], (bg >> 16) & 0xFF), g = mix(s[1], (bg >> 8) & 0xFF), b = mix(s[0], bg & 0xFF);
          // The background's top byte is kept; only the color channels are replaced.
          XPutPixel(image, ox + x, oy + y, (bg & 0xFF000000UL) | (r << 16) | (g << 8) | b);
        }
      }
      GC gc = XCreateGC(dpy, icon.window, 0, nullptr);
      XPutImage(dpy, icon.window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
      XFreeGC(dpy, gc);
    }
    XDestroyImage(image);
    XFlush(dpy);
  }
};

TX11Tray::TX11Tray(void* Connection, int Screen) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.dpy = static_cast<XDisplay*>(Connection);
  m.screen = Screen;
  m.root = RootWindow(m.dpy, Screen);
  m.selection = XInternAtom(m.dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(Screen)).c_str(), False);
  m.opcode = XInternAtom(m.dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
  m.manager = XInternAtom(m.dpy, "MANAGER", False);
  m.xembed_info = XInternAtom(m.dpy, "_XEMBED_INFO", False);
  // A tray that starts later announces itself to the root window.
  XWindowAttributes attrs;
  long mask = StructureNotifyMask;
  // XSelectInput replaces this client's mask, so the mask already selected on the root is OR'd in
  // to keep it.
  if (XGetWindowAttributes(m.dpy, m.root, &attrs)) mask |= attrs.your_event_mask;
  XSelectInput(m.dpy, m.root, mask);
  // Picks up a tray that is already running when the object is made.
  m.Watch(XGetSelectionOwner(m.dpy, m.selection));
}

TX11Tray::~TX11Tray() { impl_->DropIcons(); }

// Polls the owner so a change that arrived without an event is still followed and watched.
bool TX11Tray::Running() {
  Window now = XGetSelectionOwner(impl_->dpy, impl_->selection);
  if (now != impl_->owner) impl_->Watch(now);
  return impl_->owner != 0;
}

bool TX11Tray::ShowIcon(HWND hWnd, UINT Id, const TTrayImage& Image) {
  Impl& m = *impl_;
  // A known icon only gets its new picture repainted; the tray is not checked again.
  if (TXIcon* icon = m.Find(hWnd, Id)) {
    icon->image = Image;
    m.Paint(*icon);
    return true;
  }
  if (!Running()) return false;
  TXIcon icon;
  icon.hwnd = hWnd;
  icon.id = Id;
  icon.image = Image;
  XSetWindowAttributes a{};
  // ParentRelative makes the background the tray's once reparented, which XClearWindow in Paint
  // then shows.
  a.background_pixmap = ParentRelative;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
                 StructureNotifyMask;
  // Created unmapped on the root; the XEMBED_MAPPED flag below asks the embedder to map it after
  // docking.
  icon.window = XCreateWindow(m.dpy, m.root, 0, 0, kDefaultIconSize, kDefaultIconSize, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWBackPixmap | CWEventMask, &a);
  long info[2] = {0 /* protocol version */, 1 /* XEMBED_MAPPED */};
  XChangeProperty(m.dpy, icon.window, m.xembed_info, m.xembed_info, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(info), 2);
  XSizeHints* size = XAllocSizeHints();
  if (size) {
    size->flags = PMinSize | PBaseSize;
    size->min_width = size->min_height = size->base_width = size->base_height = kDefaultIconSize;
    XSetWMNormalHints(m.dpy, icon.window, size);
    XFree(size);
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = m.owner;
  e.xclient.message_type = m.opcode;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = kRequestDock;
  e.xclient.data.l[2] = static_cast<long>(icon.window);
  // With no event mask the message goes to the client that created the owner window.
  XSendEvent(m.dpy, m.owner, False, NoEventMask, &e);
  XFlush(m.dpy);
  // Recorded only after the request is sent; Running() returning false above creates no window.
  m.icons.push_back(std::move(icon));
  return true;
}

void TX11Tray::RemoveIcon(HWND hWnd, UINT Id) {
  Impl& m = *impl_;
  auto it = std::find_if(m.icons.begin(), m.icons.end(), [&](const TXIcon& i) { return i.hwnd == hWnd && i.id == Id; });
  if (it == m.icons.end()) return;
  XDestroyWindow(m.dpy, it->window);  // the tray sees its client go
  m.icons.erase(it);
  XFlush(m.dpy);
}

TRect TX11Tray::IconRect(HWND hWnd, UINT Id) {
  Impl& m = *impl_;
  TXIcon* icon = m.Find(hWnd, Id);
  // An empty rect means unknown or not currently viewable.
  if (!icon) return {};
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(m.dpy, icon->window, &attrs) || attrs.map_state != IsViewable) return {};
  int x = 0, y = 0;
  Window child = 0;
  // The window is reparented into the tray, so its origin is translated to root coordinates.
  XTranslateCoordinates(m.dpy, icon->window, m.root, 0, 0, &x, &y, &child);
  return Bounds(x, y, attrs.width, attrs.height);
}

bool TX11Tray::HandleEvent(void* Event) {
  Impl& m = *impl_;
  XEvent& e = *static_cast<XEvent*>(Event);
  // Checked first: root and owner events never match an icon window.
  if (m.HandleSelectionNews(e)) return true;
  TXIcon* icon = m.FindWindow(e.xany.window);
  if (!icon) return false;
  switch (e.type) {
    case Expose:
      // Only the last Expose of a series repaints, so the whole window is drawn once.
      if (e.xexpose.count == 0) m.Paint(*icon);
      break;
    case ConfigureNotify:
      // Only recorded; the next Paint scales the picture to this size.
      icon->width = e.xconfigure.width;
      icon->height = e.xconfigure.height;
      break;
    case MotionNotify: detail::TrayMouse(icon->hwnd, icon->id, WM_MOUSEMOVE, {e.xmotion.x_root, e.xmotion.y_root}); break;
    case ButtonPress:
    case ButtonRelease: OnIconButton(*icon, e.xbutton); break;
    case LeaveNotify: detail::TrayMouseLeave(icon->hwnd, icon->id); break;
    case DestroyNotify:
      // Destroyed with a tray that did not keep it: forgotten here; the tray's own going
      // reports the rest.
      std::erase_if(m.icons, [&](const TXIcon& i) { return i.window == e.xdestroywindow.window; });
      break;
    default:
      break;
  }
  // Every event on an icon window counts as the tray's, even ones ignored above.
  return true;
}
