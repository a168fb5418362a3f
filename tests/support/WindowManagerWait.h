#pragma once
// Waiting until the window manager that owns an X server's screen manages windows: it owns its
// selection (WM_S0) before it manages anything, and a window mapped while it starts may be passed
// over, so small windows are mapped until one is taken (it gets WM_STATE). The manager says
// nothing when it takes a window: WM_STATE is looked for now and then.
//
// Xlib's names the program's own headers use too are renamed here; include this header after
// them (Xlib's macros, None, Bool, True ..., stay defined).

#define Display XDisplay
#define Screen XScreen
#define Time X11Time
#include <X11/Xlib.h>
#undef Time
#undef Screen
#undef Display

#include <chrono>
#include <thread>

namespace test_wm {

// Whether a manager owns AProbe's screen and takes a window by ADeadline (a loaded machine takes
// more canaries; only a fault reaches the deadline).
inline bool TakesWindows(XDisplay* AProbe, std::chrono::steady_clock::time_point ADeadline) {
  const Atom selection = XInternAtom(AProbe, "WM_S0", False), wmState = XInternAtom(AProbe, "WM_STATE", False);
  while (XGetSelectionOwner(AProbe, selection) == 0) {
    if (std::chrono::steady_clock::now() >= ADeadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto managed = [&](Window AWindow) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(AProbe, AWindow, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return count > 0;
  };
  while (std::chrono::steady_clock::now() < ADeadline) {
    const Window canary = XCreateSimpleWindow(AProbe, DefaultRootWindow(AProbe), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(AProbe, canary);
    XSync(AProbe, False);
    bool taken = false;
    for (int poll = 0; poll < 20 && !taken; ++poll) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      taken = managed(canary);
    }
    XDestroyWindow(AProbe, canary);
    XSync(AProbe, False);
    if (taken) return true;
  }
  return false;
}

}  // namespace test_wm
