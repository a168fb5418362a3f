/*
 * Picks the window of the calling thread that gets the next WM_PAINT, and pushes the top-levels'
 * dirty back-buffer parts to the display once nothing is left to paint. Searches run under
 * TreeLock, and presenting runs after it is released.
 */
#include "platform/windowing/PendingPaints.h"

#include <utility>
#include <vector>

#include "platform/core/Thread.h"
#include "platform/windowing/Display.h"
#include "platform/windowing/WindowNode.h"

using namespace wnd_detail;

HWND detail::FirstWindowToPaint(HWND h) {
  TWindowNode* n = Node(h);
  // A window that is not really visible hides its whole subtree. A window with an invalid region
  // or a pending non-client paint comes before its children, which are walked from the end of the
  // list.
  if (!n || !ReallyVisible(h)) return nullptr;
  if (!n->update.IsEmpty() || n->nc_paint) return h;
  for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
    if (HWND found = FirstWindowToPaint(*it)) return found;
  }
  return nullptr;
}

HWND detail::FindWindowToPaint(HWND Filter) {
  if (Filter == reinterpret_cast<HWND>(-1)) return nullptr;  // thread messages only
  DWORD me = GetCurrentThreadId();
  {
    std::lock_guard lock(TreeLock());
    if (Filter) {
      // That window, or one of its descendants, when it belongs to this thread.
      TWindowNode* n = Node(Filter);
      if (n && n->thread == me) {
        if (HWND found = FirstWindowToPaint(Filter)) return found;
      }
      return nullptr;
    }
    // Bottom of the z-order first, so windows above repaint over those below.
    auto& tops = TopLevels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
      if (Node(*it)->thread != me) continue;
      if (HWND found = FirstWindowToPaint(*it)) return found;
    }
  }
  PresentThreadWindows();
  return nullptr;
}

void detail::PresentThreadWindows() {
  DWORD me = GetCurrentThreadId();
  std::vector<std::pair<HWND, Region>> work;
  {
    std::lock_guard lock(TreeLock());
    for (HWND top : TopLevels()) {
      TWindowNode* n = Node(top);
      if (n->thread != me || n->dirty.IsEmpty()) continue;
      if (ReallyVisible(top)) work.emplace_back(top, n->dirty);
      // Dirty parts are cleared even for a window that is not really visible, so they are never
      // presented later. Present runs with the lock released.
      n->dirty = Region();
    }
  }
  for (auto& [top, dirty] : work) Display().Present(top, dirty);
}
