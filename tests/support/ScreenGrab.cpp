/*
 * Reads back what a test's own X server holds: the pixels of a root-window rectangle, the
 * desktop's work area, and a top-level window's bounds, state atoms and transient owner. Each
 * public function calls Sync on the display before querying through its raw Xlib connection; Longs
 * is the property reader shared by the last two.
 */
#include "tests/support/ScreenGrab.h"

#include "tests/support/Xlib.h"

namespace test_x_server {

std::vector<std::uint32_t> GrabScreen(TX11Display* X11, const TRect& R) {
  X11->Sync();
  auto* dpy = static_cast<XDisplay*>(X11->Connection());
  // Sized and zero-filled up front, so a failed XGetImage still returns Width*Height pixels, all
  // zero.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(R.Width()) * R.Height(), 0);
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), R.Left, R.Top, static_cast<unsigned>(R.Width()),
                            static_cast<unsigned>(R.Height()), AllPlanes, ZPixmap);
  if (!image) return out;
  for (int y = 0; y < R.Height(); ++y)
    for (int x = 0; x < R.Width(); ++x)
      out[static_cast<std::size_t>(y) * R.Width() + x] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF) | 0xFF000000u;
  XDestroyImage(image);
  return out;
}

namespace {

std::vector<long> Longs(XDisplay* Dpy, Window W, const char* Property, Atom Type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  // At most 64 items are read. Format-32 data comes back from Xlib as one C long per item, hence
  // the cast. The result is empty when the property is absent or of another format.
  if (XGetWindowProperty(Dpy, W, XInternAtom(Dpy, Property, False), 0, 64, False, Type, &actual, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const long* values = reinterpret_cast<const long*>(data);
    out.assign(values, values + count);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

TRect WorkArea(TX11Display* X11) {
  X11->Sync();
  auto* dpy = static_cast<XDisplay*>(X11->Connection());
  const Window root = DefaultRootWindow(dpy);
  const std::vector<long> area = Longs(dpy, root, "_NET_WORKAREA", XA_CARDINAL);
  // Only the first x, y, width and height are used, turned into edges: {0, 24, 1024, 744} gives
  // TRect{0, 24, 1024, 768}.
  if (area.size() >= 4)
    return TRect{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[0] + area[2]),
                 static_cast<int>(area[1] + area[3])};
  XWindowAttributes a{};
  XGetWindowAttributes(dpy, root, &a);
  return TRect{0, 0, a.width, a.height};
}

TXWindowFacts ReadWindow(TX11Display* X11, std::uintptr_t AWindow) {
  X11->Sync();
  auto* dpy = static_cast<XDisplay*>(X11->Connection());
  const auto w = static_cast<Window>(AWindow);
  TXWindowFacts facts;
  XWindowAttributes a{};
  Window child = 0;
  int x = 0, y = 0;
  // Bounds stays default when either call fails.
  if (XGetWindowAttributes(dpy, w, &a) && XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
    facts.Bounds = TRect{x, y, x + a.width, y + a.height};
  for (long atom : Longs(dpy, w, "_NET_WM_STATE", XA_ATOM)) {
    char* name = XGetAtomName(dpy, static_cast<Atom>(atom));
    if (!name) continue;
    facts.States.emplace_back(name);
    XFree(name);
  }
  Window owner = 0;
  // TransientFor stays 0 when the hint is absent.
  if (XGetTransientForHint(dpy, w, &owner)) facts.TransientFor = owner;
  return facts;
}

}  // namespace test_x_server
