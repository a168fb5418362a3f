#include "tests/support/ScreenGrab.h"

#define Region X11Region
#define Display XDisplay
#define Screen XScreen
#define Time X11Time
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Region
#undef Display
#undef Screen
#undef Time

namespace test_x_server {

std::vector<std::uint32_t> GrabScreen(TX11Display* X11, const TRect& R) {
  X11->Sync();
  auto* dpy = static_cast<XDisplay*>(X11->Connection());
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

}  // namespace test_x_server
