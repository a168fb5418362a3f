#pragma once
// Xlib for tests that talk to the X server themselves, beside the platform's headers: Xlib's
// Region, Display, Screen and Time become X11Region, XDisplay, XScreen and XTime, since the
// platform names types and functions so. A test file that includes it is compiled on its own, out
// of its program's batches (tests/CMakeLists.txt): the macros Xlib leaves would reach the others.

#define Region X11Region
#define Display XDisplay
#define Screen XScreen
#define Time XTime
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Region
#undef Display
#undef Screen
#undef Time
