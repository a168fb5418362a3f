/*
 * Answers metric, parameter and monitor queries. Fixed frame sizes come from a switch, while
 * anything tied to screen geometry is read from Display().Monitors(), whose first entry serves as
 * the primary monitor. A monitor handle is the monitor's index plus one, which keeps zero for
 * nullptr. GetMonitorInfo turns a handle back into an index.
 */
#include "platform/windowing/Screen.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/windowing/Display.h"
#include "platform/graphics/Icon.h"

namespace {

TRect VirtualScreen(const std::vector<TMonitorDesc>& monitors) {
  // Precondition: at least one monitor. Returns the smallest rectangle holding every monitor, e.g.
  // (0, 0, 1920, 1080) and (1920, -200, 3200, 824) give (0, -200, 3200, 1080).
  TRect r = monitors.front().bounds;
  for (const auto& m : monitors) {
    r.Left = std::min(r.Left, m.bounds.Left);
    r.Top = std::min(r.Top, m.bounds.Top);
    r.Right = std::max(r.Right, m.bounds.Right);
    r.Bottom = std::max(r.Bottom, m.bounds.Bottom);
  }
  return r;
}

HMONITOR HandleOf(std::size_t index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1)); }

long long DistanceSquared(const TRect& r, TPoint p) {
  // Distance to the rectangle's nearest pixel, with the right and bottom edges exclusive. A point
  // inside gives 0, and with r (0, 0, 100, 100) the point (100, 50) gives dx 1 and a result of 1.
  long long dx = p.X < r.Left ? r.Left - p.X : (p.X >= r.Right ? p.X - r.Right + 1 : 0);
  long long dy = p.Y < r.Top ? r.Top - p.Y : (p.Y >= r.Bottom ? p.Y - r.Bottom + 1 : 0);
  return dx * dx + dy * dy;
}

long long Overlap(const TRect& a, const TRect& b) {
  long long w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
  long long h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
  // Area of the intersection, 0 when the rectangles only touch or are apart.
  return w > 0 && h > 0 ? w * h : 0;
}

// The metrics that depend on the monitors (their bounds and work areas); -1 for any other.
int MonitorMetric(int nIndex, const std::vector<TMonitorDesc>& monitors) {
  // monitors.front() is used as the primary. Indexes not listed fall to the default and give 0.
  const TMonitorDesc& primary = monitors.front();
  switch (nIndex) {
    case SM_CXSCREEN: return primary.bounds.Width();
    case SM_CYSCREEN: return primary.bounds.Height();
    case SM_CXFULLSCREEN: return primary.work.Width();
    // The primary work area's height less 23, e.g. a work area 1040 tall gives 1017.
    case SM_CYFULLSCREEN: return primary.work.Height() - 23;
    // The tracking limit adds 12 to the virtual screen size, e.g. a virtual screen 3200 wide gives
    // SM_CXMAXTRACK 3212 and SM_CXVIRTUALSCREEN 3200.
    case SM_CXMAXTRACK: case SM_CXVIRTUALSCREEN: return VirtualScreen(monitors).Width() + (nIndex == SM_CXMAXTRACK ? 12 : 0);
    case SM_CYMAXTRACK: case SM_CYVIRTUALSCREEN: return VirtualScreen(monitors).Height() + (nIndex == SM_CYMAXTRACK ? 12 : 0);
    case SM_CXMAXIMIZED: return primary.work.Width();
    case SM_CYMAXIMIZED: return primary.work.Height();
    case SM_XVIRTUALSCREEN: return VirtualScreen(monitors).Left;
    case SM_YVIRTUALSCREEN: return VirtualScreen(monitors).Top;
    case SM_CMONITORS: return static_cast<int>(monitors.size());
    default: return 0;
  }
}

}  // namespace

int GetSystemMetrics(int nIndex) {
  // Fixed metrics answer at once: asking the display for its monitors may cost a round trip to
  // the X server (the work area is a property of the root window), and painting asks for the
  // scroll bar and frame sizes often.
  switch (nIndex) {
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: return kStandardIconSize;
    case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return kSmallIconSize;
    case SM_CYSMCAPTION: return 17;
    case SM_CXSIZE: case SM_CYSIZE: return 22;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 16;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 19;
    case SM_CYMENU: return 20;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_SWAPBUTTON: return 0;
    case SM_MOUSEWHEELPRESENT: return 1;
    // Indexes unknown here also pass through, and MonitorMetric answers them with 0.
    default: return MonitorMetric(nIndex, Display().Monitors());
  }
}

BOOL SystemParametersInfo(UINT uiAction, UINT, void* pvParam, UINT) {
  if (!pvParam) return FALSE;
  switch (uiAction) {
    case SPI_GETWORKAREA:
      *static_cast<TRect*>(pvParam) = Display().Monitors().front().work;
      return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETDROPSHADOW:
      *static_cast<BOOL*>(pvParam) = uiAction == SPI_GETDRAGFULLWINDOWS ? TRUE : FALSE;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      *static_cast<UINT*>(pvParam) = 3;
      return TRUE;
    default:
      return FALSE;
  }
}

HMONITOR MonitorFromPoint(TPoint pt, DWORD dwFlags) {
  auto monitors = Display().Monitors();
  std::size_t best = 0;
  long long bestDistance = LLONG_MAX;
  // Finds the monitor closest to pt, and the strict comparison keeps the earliest monitor on ties.
  // A distance of 0 means pt lies on that monitor, which is returned whatever dwFlags asks.
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    long long d = DistanceSquared(monitors[i].bounds, pt);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (bestDistance == 0) return HandleOf(best);
  if (dwFlags == MONITOR_DEFAULTTONULL) return nullptr;
  // When pt is off every monitor: nullptr for MONITOR_DEFAULTTONULL, the first monitor for
  // MONITOR_DEFAULTTOPRIMARY, and the nearest one for any other flag.
  return HandleOf(dwFlags == MONITOR_DEFAULTTOPRIMARY ? 0 : best);
}

HMONITOR MonitorFromRect(const TRect* lprc, DWORD dwFlags) {
  if (!lprc) return nullptr;
  auto monitors = Display().Monitors();
  std::size_t best = 0;
  long long bestArea = 0;
  // The monitor holding the largest part of the rectangle wins, the earliest on ties. With no
  // overlap, the rectangle's centre is resolved as a point, e.g. (-300, 0, -100, 100) through
  // (-200, 50).
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    long long a = Overlap(monitors[i].bounds, *lprc);
    if (a > bestArea) {
      bestArea = a;
      best = i;
    }
  }
  if (bestArea > 0) return HandleOf(best);
  return MonitorFromPoint(TPoint{lprc->Left + lprc->Width() / 2, lprc->Top + lprc->Height() / 2}, dwFlags);
}

HMONITOR MonitorFromWindowRect(const TRect* WindowRect, DWORD dwFlags) {
  // With no rectangle, the answer is the first monitor unless dwFlags is MONITOR_DEFAULTTONULL. An
  // empty rectangle overlaps nothing, so it is placed by its top-left corner.
  if (!WindowRect) return dwFlags == MONITOR_DEFAULTTONULL ? nullptr : HandleOf(0);
  if (WindowRect->IsEmpty()) return MonitorFromPoint(TPoint{WindowRect->Left, WindowRect->Top}, dwFlags);
  return MonitorFromRect(WindowRect, dwFlags);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi) {
  if (!lpmi) return FALSE;
  auto monitors = Display().Monitors();
  auto index = reinterpret_cast<std::uintptr_t>(hMonitor);
  // Handle 0 and handles past the list fail. A valid handle maps to index handle - 1. cbSize is
  // neither checked nor written.
  if (index == 0 || index > monitors.size()) return FALSE;
  const TMonitorDesc& m = monitors[index - 1];
  lpmi->rcMonitor = m.bounds;
  lpmi->rcWork = m.work;
  lpmi->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }
