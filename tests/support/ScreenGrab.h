#pragma once
// Reading back what an X server shows, for the tests that put windows on a server of their own.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/x11/X11Display.h"

namespace test_x_server {

// The rectangle R of the root window (screen coordinates), rows top-down, 0xFFRRGGBB; all zero
// when the server cannot read it.
std::vector<std::uint32_t> GrabScreen(TX11Display* X11, const TRect& R);

// The work area the desktop announces (_NET_WORKAREA), else the whole root window.
TRect WorkArea(TX11Display* X11);

// What the server holds for the X window of a top-level (TX11Display::TopLevelWindow).
struct TXWindowFacts {
  TRect Bounds;                        // on the root window
  std::vector<std::string> States;     // the atoms of _NET_WM_STATE, by name
  std::uintptr_t TransientFor = 0;     // WM_TRANSIENT_FOR, 0 when not set
};
TXWindowFacts ReadWindow(TX11Display* X11, std::uintptr_t Window);

}  // namespace test_x_server
