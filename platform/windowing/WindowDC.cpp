/*
 * Hands out device contexts that draw into a top-level's back buffer and keeps each one in a table
 * keyed by its HDC, with its window, its top-level and the region it may touch. Releasing a DC
 * removes its entry, deletes the DC and adds that region to the top-level's dirty region for the
 * display. InstallWindowDCHandlers routes the graphics layer's window GetDC and ReleaseDC through
 * this table, and ForgetWindowDCs drops what a destroyed window left.
 */
#include "platform/windowing/WindowDC.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/windowing/Messages.h"
#include "platform/windowing/WindowNode.h"

using namespace wnd_detail;

namespace {

// A null top marks a scratch DC: releasing it marks nothing dirty.
struct TWindowDC {
  HWND hwnd = nullptr;
  HWND top = nullptr;
  Region touched;  // top coordinates: what drawing through the DC may have changed
};

struct TDCTable {
  std::mutex lock;
  std::unordered_map<HDC, TWindowDC> dcs;
};

TDCTable& DCs() {
  // Allocated once and never deleted, so calls made while the program exits still find the table.
  static auto* table = new TDCTable;
  return *table;
}

// Marks the touched part of a top-level as changed for the display.
void MarkDirty(HWND top, const Region& touched) {
  std::lock_guard lock(TreeLock());
  if (TWindowNode* tn = Node(top)) tn->dirty = Region::Combine(tn->dirty, touched, TRegionOp::Or);
}

}  // namespace

HDC detail::MakeWindowDC(HWND h, bool client, const Region& clip, HWND& top) {
  top = TopOf(h);
  TWindowNode* tn = Node(top);
  if (!tn) return nullptr;
  EnsureBackBuffer(*tn);
  // EnsureBackBuffer leaves back empty when the size is not allowed or the surface cannot be
  // created.
  if (!tn->back) return nullptr;
  TPoint o = TopOrigin(h);
  // Example: window at top origin (10, 20) with client corner (3, 25) gives a client DC origin of
  // (13, 45).
  if (client) {
    TWindowNode* n = Node(h);
    o.X += n->client.Left;
    o.Y += n->client.Top;
  }
  return CreateSurfaceDC(tn->back, o, &clip);
}

HDC detail::RegisterWindowDC(HDC dc, HWND h, HWND top, const Region& touched) {
  if (!dc) return nullptr;
  std::lock_guard lock(DCs().lock);
  DCs().dcs[dc] = TWindowDC{h, top, touched};
  return dc;
}

namespace {

HDC GetWindowDCImpl(HWND h, HRGN extra, DWORD flags) {
  bool window = (flags & DCX_WINDOW) != 0;
  Region extraValue;
  bool hasExtra = extra && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN));
  if (hasExtra) extraValue = GetRegion(extra);
  HDC dc;
  HWND top;
  Region clip;
  {
    std::lock_guard lock(TreeLock());
    TWindowNode* n = Node(h);
    if (!n) return nullptr;
    bool clipChildren = (flags & DCX_CLIPCHILDREN) || (StyleOf(h) & WS_CLIPCHILDREN);
    HWND clipWindow = h;
    // With DCX_PARENTCLIP the clip is the parent's visible area, and children are cut only when
    // clipping against hWnd itself.
    if ((flags & DCX_PARENTCLIP) && n->parent) clipWindow = n->parent;
    clip = VisibleRegion(clipWindow, !window, clipChildren && clipWindow == h);
    if (hasExtra) {
      TPoint o = TopOrigin(h);
      if (!window) o = TPoint{o.X + n->client.Left, o.Y + n->client.Top};
      Region e = extraValue.Offsetted(o.X, o.Y);
      // hrgnClip is shifted from window or client coordinates into top coordinates; if both flags
      // are set, DCX_INTERSECTRGN wins.
      clip = Region::Combine(clip, e, (flags & DCX_INTERSECTRGN) ? TRegionOp::And : TRegionOp::Diff);
    }
    dc = detail::MakeWindowDC(h, !window, clip, top);
  }
  // Without a buffer the caller still gets a DC, registered with no top, so ReleaseDC and the leak
  // count still see it.
  if (!dc) {
    dc = CreateCompatibleDC(nullptr);
    return detail::RegisterWindowDC(dc, h, nullptr, Region());
  }
  return detail::RegisterWindowDC(dc, h, top, clip);
}

}  // namespace

HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags) { return GetWindowDCImpl(hWnd, hrgnClip, flags); }
HDC GetWindowDC(HWND hWnd) { return GetWindowDCImpl(hWnd, nullptr, DCX_WINDOW); }

void detail::InstallWindowDCHandlers() {
  SetWindowDCHandlers([](HWND h) { return GetWindowDCImpl(h, nullptr, 0); },
                      [](HWND, HDC dc) -> int {
                        TWindowDC entry;
                        {
                          std::lock_guard lock(DCs().lock);
                          auto it = DCs().dcs.find(dc);
                          // An HDC not in the table answers 0 and is not deleted.
                          if (it == DCs().dcs.end()) return 0;
                          entry = std::move(it->second);
                          DCs().dcs.erase(it);
                        }
                        DeleteDC(dc);
                        // Runs after the table lock is released, so that lock is never held while
                        // waiting for the tree lock.
                        if (entry.top) MarkDirty(entry.top, entry.touched);
                        return 1;
                      });
}

void detail::ForgetWindowDCs(HWND hWnd) {
  std::vector<HDC> stale;
  {
    std::lock_guard lock(DCs().lock);
    for (auto it = DCs().dcs.begin(); it != DCs().dcs.end();) {
      if (it->second.hwnd == hWnd) {
        stale.push_back(it->first);
        it = DCs().dcs.erase(it);
      } else {
        ++it;
      }
    }
  }
  // DCs are deleted only after the table lock is released.
  for (HDC dc : stale) DeleteDC(dc);
}

std::size_t detail::OutstandingWindowDCs() {
  std::lock_guard lock(DCs().lock);
  return DCs().dcs.size();
}
