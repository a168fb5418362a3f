/*
 * Runs the paint cycle over the shared window tree. Invalidation merges areas into each node's
 * update region. BeginPaint takes that region out and turns it into a DC clipped to the window's
 * visible part of its top-level's back buffer. UpdateWindow sends WM_PAINT until no window in the
 * tree is left to paint. Nodes are read and written only under TreeLock, while messages are sent
 * and threads woken after the lock is released. Update regions are stored in window coordinates,
 * so the entry points convert from and to client coordinates. ScrollWindow moves back-buffer
 * pixels directly and marks them dirty for presenting.
 */
#include "platform/windowing/Painting.h"

#include <algorithm>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/PendingPaints.h"
#include "platform/windowing/WindowNode.h"
#include "platform/windowing/WindowTree.h"

using namespace wnd_detail;

namespace {

// Runs after the tree lock is dropped and wakes each thread id that InvalidateNode collected.
void WakeAll(const std::vector<DWORD>& threads) {
  for (DWORD t : threads) detail::WakeThread(t);
}

}  // namespace

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return nullptr;
  *lpPaint = PAINTSTRUCT{};
  bool ncPaint = false;
  Region update;
  {
    std::lock_guard lock(TreeLock());
    TWindowNode* n = Node(hWnd);
    if (!n) return nullptr;
    ncPaint = n->nc_paint;
    n->nc_paint = false;
  }
  // Sent with the lock released. The node is looked up again afterwards because the handler may
  // have destroyed the window, and BeginPaint then returns nullptr.
  if (ncPaint) SendMessage(hWnd, WM_NCPAINT, 1, 0);
  HDC dc = nullptr;
  HWND top = nullptr;
  bool erase = false;
  Region clip;
  TRect clientRect;
  {
    std::lock_guard lock(TreeLock());
    TWindowNode* n = Node(hWnd);
    if (!n) return nullptr;
    // Taking the update region out validates the window at once. Invalidations made while the
    // caller paints build a fresh region and lead to another WM_PAINT.
    update = std::move(n->update);
    n->update = Region();
    erase = n->erase;
    n->erase = false;
    // The clip is in the top-level's buffer coordinates: the window-relative update region is
    // shifted by the window's origin in its top-level and intersected with the part of the window
    // that is visible there.
    TPoint o = TopOrigin(hWnd);
    clip = Region::Combine(VisibleRegion(hWnd, true, (StyleOf(hWnd) & WS_CLIPCHILDREN) != 0),
                           update.Offsetted(o.X, o.Y), TRegionOp::And);
    dc = detail::MakeWindowDC(hWnd, true, clip, top);
    // Update bounds moved to client coordinates, e.g. client at (4, 27) and bounds (10, 30, 50,
    // 60) give rcPaint (6, 3, 46, 33).
    TRect b = update.Bounds();
    clientRect = TRect{b.Left - n->client.Left, b.Top - n->client.Top, b.Right - n->client.Left,
                       b.Bottom - n->client.Top};
  }
  if (!dc) {
    // Nothing to draw on (an empty window): hand out a scratch DC so callers still work.
    dc = CreateCompatibleDC(nullptr);
    detail::RegisterWindowDC(dc, hWnd, nullptr, Region());
  } else {
    detail::RegisterWindowDC(dc, hWnd, top, clip);
  }
  lpPaint->hdc = dc;
  lpPaint->rcPaint = clientRect;
  lpPaint->fErase = TRUE;
  // A nonzero answer to WM_ERASEBKGND means the background was erased, so fErase tells the painter
  // only what is still left to do.
  if (erase) lpPaint->fErase = SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  else lpPaint->fErase = FALSE;
  return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint || !lpPaint->hdc) return FALSE;
  // The DC from BeginPaint, scratch or real, was registered as a window DC, so ReleaseDC is what
  // gives it back.
  ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

// ---- Invalidation ------------------------------------------------------------------------------

namespace {

// Client-coordinate area -> window coordinates. Lock held.
Region ClientToWindowArea(HWND h, const Region* area) {
  TWindowNode* n = Node(h);
  // Precondition: h is a live node and the lock is held. Example: client (4, 27, 104, 127) and
  // area (0, 0, 200, 10) become (4, 27, 104, 37), with the part past the client edge cut off.
  if (!area) return Region(n->client);
  return area->Offsetted(n->client.Left, n->client.Top).Intersected(n->client);
}

BOOL Invalidate(HWND h, const Region* clientArea, bool erase, bool allChildren, bool frame) {
  std::vector<DWORD> wake;
  {
    std::lock_guard lock(TreeLock());
    TWindowNode* n = Node(h);
    if (!n) return FALSE;
    // With frame set and no area, the whole window including the non-client part is invalidated
    // from its own (0, 0). Otherwise the area is read in client coordinates.
    Region area = frame && !clientArea ? Region(TRect{0, 0, n->rect.Width(), n->rect.Height()})
                                       : ClientToWindowArea(h, clientArea);
    InvalidateNode(h, area, erase, allChildren, wake);
  }
  WakeAll(wake);
  return TRUE;
}

void Validate(HWND h, const Region* clientArea, bool children) {
  std::lock_guard lock(TreeLock());
  TWindowNode* n = Node(h);
  if (!n) return;
  // With no area, the whole region and the pending erase are cleared. A partial area is only
  // subtracted, and erase stays set for the rest.
  if (!clientArea) {
    n->update = Region();
    n->erase = false;
  } else {
    n->update = Region::Combine(n->update, ClientToWindowArea(h, clientArea), TRegionOp::Diff);
  }
  if (!children) return;
  // Children are always validated in full, whatever area the parent used.
  for (HWND c : n->children) Validate(c, nullptr, true);
}

}  // namespace

BOOL InvalidateRect(HWND hWnd, const TRect* lpRect, BOOL bErase) {
  if (!lpRect) return Invalidate(hWnd, nullptr, bErase, false, false);
  Region r(*lpRect);
  return Invalidate(hWnd, &r, bErase, false, false);
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  if (!hRgn) return Invalidate(hWnd, nullptr, bErase, false, false);
  Region r = GetRegion(hRgn);
  return Invalidate(hWnd, &r, bErase, false, false);
}

BOOL ValidateRect(HWND hWnd, const TRect* lpRect) {
  if (!IsWindow(hWnd)) return FALSE;
  if (!lpRect) {
    Validate(hWnd, nullptr, false);
  } else {
    Region r(*lpRect);
    Validate(hWnd, &r, false);
  }
  return TRUE;
}

BOOL ValidateRgn(HWND hWnd, HRGN hRgn) {
  if (!IsWindow(hWnd)) return FALSE;
  if (!hRgn) {
    Validate(hWnd, nullptr, false);
  } else {
    Region r = GetRegion(hRgn);
    Validate(hWnd, &r, false);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, TRect* lpRect, BOOL) {
  std::lock_guard lock(TreeLock());
  TWindowNode* n = Node(hWnd);
  // A dead window and a window with nothing invalid both answer FALSE with *lpRect zeroed. bErase
  // is ignored.
  if (!n || n->update.IsEmpty()) {
    if (lpRect) *lpRect = TRect{};
    return FALSE;
  }
  if (lpRect) {
    TRect b = n->update.Bounds();
    *lpRect = TRect{b.Left - n->client.Left, b.Top - n->client.Top, b.Right - n->client.Left, b.Bottom - n->client.Top};
  }
  return TRUE;
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL) {
  Region r;
  {
    std::lock_guard lock(TreeLock());
    TWindowNode* n = Node(hWnd);
    if (!n) return RGN_ERROR;
    // Shifting by minus the client origin puts the region in client coordinates. The region is
    // copied under the lock, and the handle work happens after the lock is released.
    r = n->update.Offsetted(-n->client.Left, -n->client.Top);
  }
  HRGN tmp = CreateRegionHandle(r);
  // RGN_COPY overwrites the caller's region, and CombineRgn's result is returned. The temporary
  // handle is deleted either way.
  int result = CombineRgn(hRgn, tmp, nullptr, RGN_COPY);
  DeleteObject(tmp);
  return result;
}

namespace {
// Paints h's tree now (parents first), only windows with something invalid.
void PaintTreeNow(HWND h) {
  // The guard caps the loop at 100000 paints. Each pass searches again for the first window still
  // needing paint, so windows invalidated by an earlier handler are caught too.
  for (int guard = 0; guard < 100000; ++guard) {
    HWND next;
    {
      std::lock_guard lock(TreeLock());
      next = detail::FirstWindowToPaint(h);
    }
    if (!next) break;
    SendMessage(next, WM_PAINT, 0, 0);
    // A procedure that never validates would make this loop for ever: validate for it.
    std::lock_guard lock(TreeLock());
    if (TWindowNode* n = Node(next)) {
      n->update = Region();
      n->nc_paint = false;
    }
  }
}
}  // namespace

BOOL UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) return FALSE;
  PaintTreeNow(hWnd);
  // Pushes the changed buffer parts to the display right away, without waiting for the queue to
  // run dry.
  detail::PresentThreadWindows();
  return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const TRect* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (!hWnd) return FALSE;
  std::optional<Region> area;
  // A region takes precedence over a rectangle. With neither, area stays empty and the helpers use
  // the whole client area or window.
  if (hrgnUpdate) area = GetRegion(hrgnUpdate);
  else if (lprcUpdate) area = Region(*lprcUpdate);
  bool children = (flags & RDW_ALLCHILDREN) != 0;
  // Runs in order: invalidate, then validate, then paint now. So RDW_INVALIDATE | RDW_UPDATENOW
  // paints what was just marked, and RDW_ERASENOW paints the same way RDW_UPDATENOW does.
  if (flags & RDW_INVALIDATE) {
    Invalidate(hWnd, area ? &*area : nullptr, (flags & RDW_ERASE) != 0, children, (flags & RDW_FRAME) != 0);
  }
  if (flags & RDW_VALIDATE) Validate(hWnd, area ? &*area : nullptr, children);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hWnd);
  // Reports whether the window survived the handlers that an immediate paint may have run.
  return IsWindow(hWnd);
}

BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const TRect* lpRect, const TRect* lpClipRect) {
  std::vector<DWORD> wake;
  std::vector<std::pair<HWND, TPoint>> moves;
  {
    std::lock_guard lock(TreeLock());
    TWindowNode* n = Node(hWnd);
    if (!n) return FALSE;
    // area is in client coordinates. With a clip rectangle, only its overlap with the clip is
    // scrolled.
    TRect area = lpRect ? *lpRect : TRect{0, 0, n->client.Width(), n->client.Height()};
    if (lpClipRect) area = Region(area).Intersected(*lpClipRect).Bounds();
    HWND top = TopOf(hWnd);
    TWindowNode* tn = Node(top);
    const bool shown = tn && ReallyVisible(hWnd);
    if (shown) EnsureBackBuffer(*tn);  // the pixels moved are in its size
    if (shown && tn->back) {
      // Move the pixels that stay visible; invalidate what is uncovered.
      TPoint o = TopOrigin(hWnd);
      o.X += n->client.Left;
      o.Y += n->client.Top;
      Region vis = VisibleRegion(hWnd, true, false);
      TRect src = TRect{o.X + area.Left, o.Y + area.Top, o.X + area.Right, o.Y + area.Bottom};
      Region movable = vis.Intersected(src);
      // target is the visible source shifted by the scroll amount and kept inside both src and the
      // visible region. Example: src (0, 0, 100, 100), fully visible, with YAmount 10 gives target
      // (0, 10, 100, 100).
      Region target = Region::Combine(movable.Offsetted(XAmount, YAmount), Region(src), TRegionOp::And);
      target = Region::Combine(target, vis, TRegionOp::And);
      // Reading from a snapshot keeps overlapping rows intact: each destination pixel (x, y) takes
      // the snapshot's pixel at (x - XAmount, y - YAmount). If the snapshot cannot be made, no
      // pixels move, but the invalidation below still runs.
      auto copy = PixelSurface::Create(tn->back->Width(), tn->back->Height(), 32);
      if (copy) {
        std::copy_n(tn->back->Bits(), tn->back->ByteSize(), copy->Bits());
        for (const TRect& r : target.Rects()) {
          for (int y = r.Top; y < r.Bottom; ++y) {
            std::copy_n(copy->Row32(y - YAmount) + (r.Left - XAmount), r.Width(), tn->back->Row32(y) + r.Left);
          }
        }
        // Marking target dirty lets PresentThreadWindows send the moved pixels to the display.
        tn->dirty = Region::Combine(tn->dirty, target, TRegionOp::Or);
      }
      // Invalid parts move with the pixels; then what the scroll uncovered becomes invalid.
      n->update = n->update.Offsetted(XAmount, YAmount).Intersected(n->client);
      // The part of src that received no pixels, (0, 0, 100, 10) in the example above, is
      // invalidated with erase.
      Region uncovered = Region::Combine(Region(src), target, TRegionOp::Diff);
      uncovered.Offset(-o.X + n->client.Left, -o.Y + n->client.Top);
      InvalidateNode(hWnd, uncovered, true, false, wake);
    }
    // Children move with the content only when the whole client area scrolls. Their new positions
    // are collected under the lock and applied after it is released, keeping their size and
    // z-order.
    if (!lpRect && !lpClipRect) {
      for (HWND c : n->children) moves.emplace_back(c, TPoint{Node(c)->rect.Left + XAmount, Node(c)->rect.Top + YAmount});
    }
  }
  for (auto& [c, p] : moves) SetWindowPos(c, nullptr, p.X, p.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  WakeAll(wake);
  return TRUE;
}

BOOL PrintWindow(HWND hWnd, HDC hdc, UINT flags) {
  if (!IsWindow(hWnd) || !hdc) return FALSE;
  // PRF_CLIENT, PRF_CHILDREN and PRF_NONCLIENT are always added, so the caller's flags can only
  // add to a full print. The window's handler does the drawing into hdc.
  SendMessage(hWnd, WM_PRINT, reinterpret_cast<WPARAM>(hdc), static_cast<LPARAM>(flags | PRF_CLIENT | PRF_CHILDREN | PRF_NONCLIENT));
  return TRUE;
}

std::shared_ptr<PixelSurface> CopyBackBuffer(HWND hTop) {
  std::lock_guard lock(TreeLock());
  TWindowNode* n = Node(hTop);
  // Only a top-level window (no parent) that already has a back buffer qualifies. The copy has the
  // same size and 32-bit format, and a failed allocation gives nullptr.
  if (!n || n->parent || !n->back) return nullptr;
  auto copy = PixelSurface::Create(n->back->Width(), n->back->Height(), 32);
  if (copy) std::copy_n(n->back->Bits(), n->back->ByteSize(), copy->Bits());
  return copy;
}
