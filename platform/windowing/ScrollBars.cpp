/*
 * Emulates standard window scroll bars drawn in the non-client area. Each window's horizontal and
 * vertical values live in a TScrollBarsExtension attached on first use. The bar rectangles follow
 * from the WS_HSCROLL and WS_VSCROLL styles and sit beside the client rectangle. Layout turns a
 * bar's values into arrow, track and thumb pixels, and both PaintBar and PartAt use it, so drawing
 * and clicks agree. TrackScrollBar runs a modal message loop while the left button is held and
 * sends WM_HSCROLL or WM_VSCROLL requests. The public functions at the end all go through
 * SetScrollInfo and GetScrollInfo.
 */
#include "platform/windowing/ScrollBars.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Screen.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

// The values of one bar.
struct TBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  // Thumb position during a drag. Outside a drag, SetScrollInfo keeps it equal to pos.
  int track_pos = 0;
  // True only while the thumb is dragged; painting then draws the thumb at track_pos.
  bool tracking = false;
  bool touched = false;  // values were set, so the bar exists even without its style
};

struct TScrollBarsExtension final : TWindowExtension {
  // Indexed by nBar, which Bar has already limited to SB_HORZ or SB_VERT.
  TBarState bars[2];  // SB_HORZ, SB_VERT
};

// The window's bar values, made on first use; nullptr for a dead window, another bar, or a
// window whose extension slot holds something else.
TBarState* Bar(HWND h, int nBar, bool create) {
  if ((nBar != SB_HORZ && nBar != SB_VERT) || !IsWindow(h)) return nullptr;
  TWindowExtension* ext = GetWindowExtension(h);
  if (!ext) {
    if (!create) return nullptr;
    SetWindowExtension(h, std::make_unique<TScrollBarsExtension>());
    ext = GetWindowExtension(h);
  }
  // The dynamic_cast is what rejects an extension of another kind.
  auto* bars = dynamic_cast<TScrollBarsExtension*>(ext);
  return bars ? &bars->bars[nBar] : nullptr;
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }
DWORD StyleOfBar(int nBar) { return nBar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// Largest position the thumb can reach: the page's last line sits on max.
int MaxPos(const TBarState& b) {
  // Uses 64-bit arithmetic so that ranges near the int limits cannot overflow. Example: min 0, max
  // 99, page 10 gives 90; page 0 gives 99; the result is never below min.
  std::int64_t top = static_cast<std::int64_t>(b.max) - std::max<std::int64_t>(static_cast<std::int64_t>(b.page) - 1, 0);
  return static_cast<int>(std::max<std::int64_t>(top, b.min));
}

bool NeedsScrolling(const TBarState& b) {
  // Needed when the range spans more than one value and the page does not cover it all. For 0..99
  // (100 values), page 10 needs scrolling and page 100 does not. Page 0 means no page, so it
  // always needs scrolling.
  if (b.max <= b.min) return false;
  std::int64_t range = static_cast<std::int64_t>(b.max) - b.min + 1;
  return b.page == 0 || static_cast<std::int64_t>(b.page) < range;
}

int Thickness(int nBar) { return GetSystemMetrics(nBar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL); }

// The client rectangle in window coordinates.
TRect ClientInWindow(HWND h) {
  TRect wr, c;
  GetWindowRect(h, &wr);
  GetClientRect(h, &c);
  TPoint o{0, 0};
  ClientToScreen(h, &o);
  // Converts the client origin to screen coordinates and subtracts the window's screen corner, so
  // the result is relative to the window's top-left with the frame included.
  return Bounds(o.X - wr.Left, o.Y - wr.Top, c.Width(), c.Height());
}

// Parts of a bar along its length, in window coordinates.
//
//   +---+------------+=======+----------------+---+
//   | < |  page up   | thumb |   page down    | > |
//   +---+------------+=======+----------------+---+
enum class TPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

struct TBarLayout {
  TRect bar;
  bool vertical = false;
  int arrow = 0;        // length of each arrow button
  int track_start = 0;  // first pixel of the track along the bar's axis (window coordinates)
  int track_len = 0;
  int thumb_start = 0;  // thumb along the axis; thumb_len 0 when there is none
  int thumb_len = 0;
};

int ThumbOffset(const TBarState& b, int room) {
  int top = MaxPos(b);
  if (top <= b.min || room <= 0) return 0;
  // Maps pos linearly from [min, MaxPos] onto [0, room] pixels, e.g. pos 45, min 0, MaxPos 90 and
  // room 150 give 75. A bar with nothing to scroll or no room stays at 0.
  std::int64_t off = (static_cast<std::int64_t>(b.pos) - b.min) * room / (static_cast<std::int64_t>(top) - b.min);
  return static_cast<int>(std::clamp<std::int64_t>(off, 0, room));
}

TBarLayout Layout(HWND h, int nBar, const TBarState& b, int shownPos) {
  TBarLayout l;
  l.bar = detail::ScrollBarRect(h, nBar);
  l.vertical = nBar == SB_VERT;
  if (l.bar.IsEmpty()) return l;
  int length = l.vertical ? l.bar.Height() : l.bar.Width();
  int across = l.vertical ? l.bar.Width() : l.bar.Height();
  // Arrows are square at the bar's thickness unless the bar is too short, in which case each takes
  // half the length. Example: a vertical bar 17 wide and 200 high gets arrows of 17 and a
  // 166-pixel track starting 17 below its top.
  l.arrow = std::min(across, length / 2);
  l.track_start = (l.vertical ? l.bar.Top : l.bar.Left) + l.arrow;
  l.track_len = std::max(0, length - 2 * l.arrow);
  if (!NeedsScrolling(b)) return l;
  std::int64_t range = static_cast<std::int64_t>(b.max) - b.min + 1;
  // The thumb is the page's share of the track, or the bar's thickness when there is no page, and
  // at least 8 pixels when the track allows. Example: page 10 of 100 values on a 166 track gives
  // 16, leaving 150 pixels of room.
  int thumb = b.page ? static_cast<int>(static_cast<std::int64_t>(l.track_len) * b.page / range) : across;
  thumb = std::max(thumb, std::min(8, l.track_len));
  if (thumb >= l.track_len) return l;  // no room for a thumb
  // shown carries the position to draw without changing the stored values.
  TBarState shown = b;
  shown.pos = shownPos;
  l.thumb_len = thumb;
  l.thumb_start = l.track_start + ThumbOffset(shown, l.track_len - thumb);
  return l;
}

TPart PartAt(const TBarLayout& l, TPoint w) {
  if (!l.bar.Contains(w)) return TPart::None;
  int a = l.vertical ? w.Y : w.X;
  // Arrows are hit anywhere before or after the track. Without a thumb the track reports None, so
  // a click there does nothing.
  if (a < l.track_start) return TPart::LineUp;
  if (a >= l.track_start + l.track_len) return TPart::LineDown;
  if (!l.thumb_len) return TPart::None;
  if (a < l.thumb_start) return TPart::PageUp;
  if (a >= l.thumb_start + l.thumb_len) return TPart::PageDown;
  return TPart::Thumb;
}

TRect AlongBar(const TBarLayout& l, int start, int len) {
  return l.vertical ? TRect{l.bar.Left, start, l.bar.Right, start + len} : TRect{start, l.bar.Top, start + len, l.bar.Bottom};
}

void DrawArrow(HDC dc, TRect r, bool vertical, bool forward) {
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &r, face);
  FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  // A small solid triangle made of shrinking lines.
  HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
  int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  for (int i = 0; i < 4; ++i) {
    int d = forward ? i - 2 : 1 - i;
    TRect line = vertical ? TRect{cx - 3 + i, cy + d, cx + 4 - i, cy + d + 1} : TRect{cx + d, cy - 3 + i, cx + d + 1, cy + 4 - i};
    FillRect(dc, &line, ink);
  }
}

void PaintBar(HWND h, HDC dc, int nBar) {
  TBarState* b = Bar(h, nBar, true);
  if (!b) return;
  // During a drag the thumb is drawn at track_pos, so it follows the pointer before the window
  // applies the position.
  TBarLayout l = Layout(h, nBar, *b, b->tracking ? b->track_pos : b->pos);
  if (l.bar.IsEmpty()) return;
  // Fill order matters: the track background first, then the arrows over its ends and the thumb
  // over the track.
  FillRect(dc, &l.bar, GetSysColorBrush(COLOR_SCROLLBAR));
  int axisStart = l.vertical ? l.bar.Top : l.bar.Left;
  DrawArrow(dc, AlongBar(l, axisStart, l.arrow), l.vertical, false);
  DrawArrow(dc, AlongBar(l, l.track_start + l.track_len, l.arrow), l.vertical, true);
  if (l.thumb_len) {
    TRect thumb = AlongBar(l, l.thumb_start, l.thumb_len);
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &thumb, GetSysColorBrush(COLOR_BTNSHADOW));
  }
}

void RedrawBars(HWND h) {
  // Nothing is drawn for a hidden window.
  if (!IsWindowVisible(h)) return;
  detail::PaintScrollBars(h);
}

// Adds or removes the bar's style and lets the client rectangle follow.
void SetBarShown(HWND h, int nBar, bool show) {
  DWORD style = Style(h);
  DWORD want = show ? (style | StyleOfBar(nBar)) : (style & ~StyleOfBar(nBar));
  // Changes the style only when needed. SWP_FRAMECHANGED lets the client rectangle be recomputed
  // with or without the bar.
  if (want == style) return;
  SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(want));
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SendRequest(HWND h, int nBar, int code, int pos) {
  // The code goes in the low word and the position in the high word, so only the low 16 bits of a
  // position travel. Example: 70000 is sent as 4464, and ScrollThumbPos recovers the full value.
  WPARAM w = (static_cast<WPARAM>(code) & 0xFFFF) | ((static_cast<WPARAM>(static_cast<unsigned>(pos)) & 0xFFFF) << 16);
  SendMessage(h, nBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, w, 0);
}

int RequestOf(TPart p) {
  switch (p) {
    case TPart::LineUp: return SB_LINEUP;
    case TPart::LineDown: return SB_LINEDOWN;
    case TPart::PageUp: return SB_PAGEUP;
    case TPart::PageDown: return SB_PAGEDOWN;
    // -1 for the thumb and None; callers pass only arrow and page parts.
    default: return -1;
  }
}

constexpr UINT_PTR kRepeatTimer = 0xFFF5;  // private to the tracking loop; its WM_TIMER never reaches the window

TPoint ScreenToWindow(HWND h, TPoint screen) {
  TRect wr;
  GetWindowRect(h, &wr);
  // Relative to the window's top-left corner, frame included.
  return {screen.X - wr.Left, screen.Y - wr.Top};
}

}  // namespace

TRect detail::ScrollBarRect(HWND h, int nBar) {
  if ((nBar != SB_HORZ && nBar != SB_VERT) || !IsWindow(h)) return {};
  DWORD style = Style(h);
  if (!(style & StyleOfBar(nBar))) return {};
  TRect c = ClientInWindow(h);
  // The vertical bar runs along the client area's right edge and the horizontal one under its
  // bottom edge, each as thick as Thickness gives. A window without the bar's style gets an empty
  // rectangle.
  if (nBar == SB_VERT) return TRect{c.Right, c.Top, c.Right + Thickness(SB_VERT), c.Bottom};
  return TRect{c.Left, c.Bottom, c.Right, c.Bottom + Thickness(SB_HORZ)};
}

void detail::ScrollBarsAdjustClient(HWND h, TRect& client) {
  DWORD style = Style(h);
  // A bar is taken out of the client rectangle only when the client has room for it, so a tiny
  // window's client width or height never goes negative.
  if ((style & WS_VSCROLL) && client.Width() >= Thickness(SB_VERT)) client.Right -= Thickness(SB_VERT);
  if ((style & WS_HSCROLL) && client.Height() >= Thickness(SB_HORZ)) client.Bottom -= Thickness(SB_HORZ);
}

LRESULT detail::ScrollBarsHitTest(HWND h, TPoint screen) {
  TPoint w = ScreenToWindow(h, screen);
  // The vertical bar is tested first. The corner square between two bars is in neither rectangle
  // and gives HTNOWHERE.
  if (ScrollBarRect(h, SB_VERT).Contains(w)) return HTVSCROLL;
  if (ScrollBarRect(h, SB_HORZ).Contains(w)) return HTHSCROLL;
  return HTNOWHERE;
}

void detail::PaintScrollBars(HWND h) {
  DWORD style = Style(h);
  if (!(style & (WS_HSCROLL | WS_VSCROLL))) return;
  // The window DC works in window coordinates, the same ones ScrollBarRect returns.
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  if (style & WS_VSCROLL) PaintBar(h, dc, SB_VERT);
  if (style & WS_HSCROLL) PaintBar(h, dc, SB_HORZ);
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
    TRect v = ScrollBarRect(h, SB_VERT), hz = ScrollBarRect(h, SB_HORZ);
    // The square where both bars meet belongs to neither bar and is filled separately.
    TRect corner{v.Left, hz.Top, v.Right, hz.Bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(h, dc);
}

namespace {

// The position the thumb stands for when the pointer (screen coordinates) holds it at
// grabOffset pixels from its start.
int ThumbPosAt(HWND h, int nBar, const TBarState& b, TPoint screen, int grabOffset) {
  TBarLayout l = Layout(h, nBar, b, b.pos);
  int room = l.track_len - l.thumb_len;
  TPoint p = ScreenToWindow(h, screen);
  // Inverse of ThumbOffset, rounded to the nearest position. It takes the pointer's distance from
  // the track start minus the grab offset, clamped to the room. Example: offset 75, room 150, min
  // 0, MaxPos 90 gives (75 * 90 + 75) / 150 = 45.
  int offset = std::clamp((l.vertical ? p.Y : p.X) - grabOffset - l.track_start, 0, std::max(room, 0));
  int top = MaxPos(b);
  return room > 0 ? static_cast<int>(b.min + (static_cast<std::int64_t>(offset) * (static_cast<std::int64_t>(top) - b.min) + room / 2) / room)
                  : b.min;
}

// Follows the pointer with the thumb (SB_THUMBTRACK on each change); the button's release
// settles it (SB_THUMBPOSITION). False when tracking ends.
bool DragThumb(HWND h, int nBar, int grabOffset, TPoint screen, bool up) {
  TBarState* b = Bar(h, nBar, false);
  if (!b) return false;
  const int pos = ThumbPosAt(h, nBar, *b, screen, grabOffset);
  if (pos != b->track_pos) {
    b->track_pos = pos;
    SendRequest(h, nBar, SB_THUMBTRACK, pos);
    // The handler may have destroyed the window or its bar, so the state is fetched again before
    // it is used.
    b = Bar(h, nBar, false);
    if (!b) return false;
    RedrawBars(h);
  }
  if (up) {
    // On release the last tracked position is sent once more as SB_THUMBPOSITION, even when the
    // pointer did not move.
    SendRequest(h, nBar, SB_THUMBPOSITION, b->track_pos);
    return false;
  }
  return true;
}

// The repeat timer of an arrow or page part: faster from now on; a page repeat stops once the
// thumb has reached the pointer. False when the bar is gone.
bool RepeatPart(HWND h, int nBar, TPart part) {
  // The first repeat comes after the 500 ms set in TrackScrollBar, and after that the timer fires
  // every 50 ms. The request goes out only while the pointer is over the same part.
  SetTimer(h, kRepeatTimer, 50, nullptr);
  TBarState* b = Bar(h, nBar, false);
  if (!b) return false;
  TPoint cursor;
  GetCursorPos(&cursor);
  if (PartAt(Layout(h, nBar, *b, b->pos), ScreenToWindow(h, cursor)) == part) SendRequest(h, nBar, RequestOf(part), 0);
  return true;
}

void EndTracking(HWND h, int nBar) {
  // Cleanup order: stop the repeat, end the drag state, release capture. Then, only if the window
  // still exists, send SB_ENDSCROLL and repaint the bar in its settled state.
  KillTimer(h, kRepeatTimer);
  if (TBarState* s = Bar(h, nBar, false)) s->tracking = false;
  if (GetCapture() == h) ReleaseCapture();
  if (IsWindow(h)) {
    SendRequest(h, nBar, SB_ENDSCROLL, 0);
    RedrawBars(h);
  }
}

}  // namespace

void detail::TrackScrollBar(HWND h, LRESULT hit, TPoint screen) {
  const int nBar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
  TBarState* b = Bar(h, nBar, true);
  if (!b) return;
  TBarLayout start = Layout(h, nBar, *b, b->pos);
  const TPart part = PartAt(start, ScreenToWindow(h, screen));
  if (part == TPart::None) return;
  // Where the pointer sits inside the thumb, so the thumb keeps that offset under the pointer
  // while dragged.
  const int grabOffset = (start.vertical ? ScreenToWindow(h, screen).Y : ScreenToWindow(h, screen).X) - start.thumb_start;
  if (part == TPart::Thumb) {
    b->tracking = true;
    b->track_pos = b->pos;
  } else {
    SetTimer(h, kRepeatTimer, 500, nullptr);  // before the request, whose handler may take time
    SendRequest(h, nBar, RequestOf(part), 0);
  }
  SetCapture(h);
  MSG msg;
  for (;;) {
    // The loop ends when the window dies, capture moves elsewhere, the button is released or the
    // bar disappears.
    if (!IsWindow(h) || GetCapture() != h) break;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // WM_QUIT is posted again so the outer message loop also sees it and ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_TIMER && msg.hwnd == h && msg.wParam == kRepeatTimer) {
      if (!RepeatPart(h, nBar, part)) break;
      continue;
    }
    bool move = msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE;
    bool up = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
    if (!move && !up) {
      // Other mouse messages are dropped while tracking. Everything else is dispatched, so the
      // window keeps painting and its own timers run.
      if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      continue;
    }
    if (part == TPart::Thumb) {
      if (!DragThumb(h, nBar, grabOffset, msg.pt, up)) break;
    } else if (!Bar(h, nBar, false) || up) {
      break;
    }
  }
  EndTracking(h, nBar);
}

int SetScrollInfo(HWND hWnd, int nBar, const SCROLLINFO* lpsi, BOOL bRedraw) {
  // A null lpsi, or a bar that cannot exist, returns 0 and changes nothing.
  TBarState* b = lpsi ? Bar(hWnd, nBar, true) : nullptr;
  if (!b) return 0;
  b->touched = true;
  if (lpsi->fMask & SIF_RANGE) {
    b->min = lpsi->nMin;
    // A max below min is raised to min. Page is then cut to the range size, e.g. 0..99 with page
    // 500 keeps page 100.
    b->max = std::max(lpsi->nMin, lpsi->nMax);
  }
  if (lpsi->fMask & SIF_PAGE) b->page = lpsi->nPage;
  std::int64_t range = static_cast<std::int64_t>(b->max) - b->min + 1;
  if (static_cast<std::int64_t>(b->page) > range) b->page = static_cast<UINT>(range);
  if (lpsi->fMask & SIF_POS) b->pos = lpsi->nPos;
  // pos is clamped even without SIF_POS, because a new range or page may lower MaxPos, e.g. pos 95
  // becomes 90 when page becomes 10 in 0..99.
  b->pos = std::clamp(b->pos, b->min, MaxPos(*b));
  if (!b->tracking) b->track_pos = b->pos;
  int pos = b->pos;
  if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) {
    bool needed = NeedsScrolling(*b);
    // Only range or page changes show or hide the bar. With SIF_DISABLENOSCROLL, a bar that is no
    // longer needed stays shown.
    if (needed || !(lpsi->fMask & SIF_DISABLENOSCROLL)) SetBarShown(hWnd, nBar, needed);
  }
  if (bRedraw) RedrawBars(hWnd);
  return pos;
}

BOOL GetScrollInfo(HWND hWnd, int nBar, SCROLLINFO* lpsi) {
  if (!lpsi || (nBar != SB_HORZ && nBar != SB_VERT) || !IsWindow(hWnd)) return FALSE;
  TBarState* b = Bar(hWnd, nBar, false);
  bool styled = (Style(hWnd) & StyleOfBar(nBar)) != 0;
  // A bar is reported when its style is set or values were set earlier. A styled window with no
  // stored values answers the defaults: 0..100, page 0, pos 0.
  if (!styled && !(b && b->touched)) return FALSE;
  TBarState fallback;
  if (!b) b = &fallback;
  if (lpsi->fMask & SIF_RANGE) {
    lpsi->nMin = b->min;
    lpsi->nMax = b->max;
  }
  if (lpsi->fMask & SIF_PAGE) lpsi->nPage = b->page;
  if (lpsi->fMask & SIF_POS) lpsi->nPos = b->pos;
  if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = b->tracking ? b->track_pos : b->pos;
  return TRUE;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  // Creating the bar first lets a dead window or bad bar fail with FALSE, which SetScrollInfo's 0
  // return could not tell apart from position 0.
  if (!Bar(hWnd, nBar, true)) return FALSE;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = nMinPos;
  si.nMax = nMaxPos;
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  BOOL ok = GetScrollInfo(hWnd, nBar, &si);
  // On failure both outputs are set to 0.
  if (!ok) si.nMin = si.nMax = 0;
  if (lpMinPos) *lpMinPos = si.nMin;
  if (lpMaxPos) *lpMaxPos = si.nMax;
  return ok;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  // Read before the change. A bar that was never set and has no style reads 0.
  int old = GetScrollPos(hWnd, nBar);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = nPos;
  SetScrollInfo(hWnd, nBar, &si, bRedraw);
  return old;
}

int GetScrollPos(HWND hWnd, int nBar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  // Fails for a dead window, SB_CTL and values outside SB_HORZ..SB_BOTH. SB_BOTH changes both
  // styles at once. The stored values are left untouched.
  if (!IsWindow(hWnd) || wBar < SB_HORZ || wBar > SB_BOTH || wBar == SB_CTL) return FALSE;
  DWORD bits = wBar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : StyleOfBar(wBar);
  DWORD style = Style(hWnd);
  DWORD want = bShow ? (style | bits) : (style & ~bits);
  if (want != style) {
    SetWindowLongPtr(hWnd, GWL_STYLE, static_cast<LONG_PTR>(want));
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

void SetScrollBarState(HWND hWnd, int nBar, const TScrollBarState& State) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = State.Min;
  si.nMax = State.Max;
  // A negative page becomes 0 (no page), and the bar is always redrawn.
  si.nPage = static_cast<UINT>(std::max(0, State.Page));
  si.nPos = State.Pos;
  SetScrollInfo(hWnd, nBar, &si, TRUE);
}

std::optional<int> ScrollRequestPos(const TScrollBarState& State, int Code, int Thumb, int Line) {
  // Gives the new position without clamping it to the range. A page of 0 or less moves by 1, and
  // codes not listed give no position.
  const int page = std::max(1, State.Page);
  switch (Code) {
    case SB_LINEUP: return State.Pos - Line;
    case SB_LINEDOWN: return State.Pos + Line;
    case SB_PAGEUP: return State.Pos - page;
    case SB_PAGEDOWN: return State.Pos + page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return Thumb;
    case SB_TOP: return State.Min;
    case SB_BOTTOM: return State.Max;
    default: return std::nullopt;
  }
}

TWheelScroll WheelScroll(WPARAM WParam) {
  const auto delta = static_cast<short>(HIWORD(static_cast<DWORD>(WParam)));
  // Only the delta's sign counts: positive scrolls up, zero or negative scrolls down, always 3
  // lines, the same count SPI_GETWHEELSCROLLLINES reports.
  return TWheelScroll{delta > 0 ? SB_LINEUP : SB_LINEDOWN, 3};
}

int ScrollThumbPos(HWND hWnd, int nBar, int Thumb) {
  SCROLLINFO si;
  si.fMask = SIF_TRACKPOS;
  // A 16-bit thumb from a message is replaced by the bar's full track position when their low
  // words match, e.g. 4464 gives back 70000.
  if (GetScrollInfo(hWnd, nBar, &si) && (si.nTrackPos & 0xFFFF) == Thumb) return si.nTrackPos;
  return Thumb;
}
