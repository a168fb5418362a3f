#pragma once
// Reading back what an X server shows, for the tests that put windows on a server of their own.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "platform/x11/X11Display.h"

namespace test_x_server {

// The rectangle R of the root window (screen coordinates), rows top-down, 0xFFRRGGBB; all zero
// when the server cannot read it.
std::vector<std::uint32_t> GrabScreen(TX11Display* X11, const TRect& R);

}  // namespace test_x_server
