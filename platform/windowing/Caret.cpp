#include "platform/windowing/Caret.h"

#include "platform/core/Thread.h"
#include "platform/windowing/Display.h"
#include "platform/windowing/Screen.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

struct TCaret {
  HWND window = nullptr;  // nullptr: the thread has no caret
  TPoint pos;             // client coordinates of window
  TSize size;
};

// One caret per thread, as each thread has its own keyboard focus.
thread_local TCaret t_caret;

// The caret's window while it lives; a caret whose window is gone is forgotten.
HWND LiveCaretWindow() {
  if (t_caret.window && !IsWindow(t_caret.window)) t_caret = TCaret{};
  return t_caret.window;
}

}  // namespace

BOOL CreateCaret(HWND hWnd, HBITMAP, int nWidth, int nHeight) {
  if (!IsWindow(hWnd) || GetWindowThreadProcessId(hWnd, nullptr) != GetCurrentThreadId()) return FALSE;
  t_caret.window = hWnd;
  t_caret.pos = TPoint{0, 0};
  t_caret.size = TSize{nWidth > 0 ? nWidth : GetSystemMetrics(SM_CXBORDER),
                       nHeight > 0 ? nHeight : GetSystemMetrics(SM_CYBORDER)};
  Display().CaretChanged(hWnd);
  return TRUE;
}

BOOL DestroyCaret() {
  HWND window = LiveCaretWindow();
  if (!window) return FALSE;
  t_caret = TCaret{};
  Display().CaretChanged(window);
  return TRUE;
}

BOOL SetCaretPos(int X, int Y) {
  HWND window = LiveCaretWindow();
  if (!window) return FALSE;
  if (t_caret.pos.X == X && t_caret.pos.Y == Y) return TRUE;
  t_caret.pos = TPoint{X, Y};
  Display().CaretChanged(window);
  return TRUE;
}

BOOL GetCaretPos(TPoint* lpPoint) {
  if (!LiveCaretWindow() || !lpPoint) return FALSE;
  *lpPoint = t_caret.pos;
  return TRUE;
}

namespace detail {

bool CaretInTopLevel(HWND& Top, TRect& Rect) {
  HWND window = LiveCaretWindow();
  if (!window) return false;
  HWND top = GetAncestorRoot(window);
  TPoint at = t_caret.pos;
  TRect topRect;
  if (!top || !ClientToScreen(window, &at) || !GetWindowRect(top, &topRect)) return false;
  Top = top;
  Rect = TRect{at.X - topRect.Left, at.Y - topRect.Top, at.X - topRect.Left + t_caret.size.cx,
               at.Y - topRect.Top + t_caret.size.cy};
  return true;
}

}  // namespace detail
