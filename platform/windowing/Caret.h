#pragma once
// The system caret: where the keyboard's text goes in. Each thread has at most one, owned by a
// window of that thread and placed in that window's client coordinates. The controls draw their
// own blinking caret; this one is never drawn. It tells the display where text is being entered,
// so that an input method opens its composition and candidates at the caret: a control that
// takes text creates it when it gets the focus, moves it with its caret and destroys it when it
// loses the focus. The caret goes with its window.

#include "platform/core/Types.h"

// Gives hWnd the thread's caret, nWidth x nHeight (0 for either: the system's border width or
// height), replacing any caret the thread had, at (0, 0) of the window's client area. The bitmap
// only shapes a drawn caret and is not used. FALSE for a dead window or one of another thread.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
// Ends the thread's caret; FALSE when the thread has none.
BOOL DestroyCaret();
// Moves the thread's caret to (X, Y) in its window's client coordinates; FALSE without a caret.
BOOL SetCaretPos(int X, int Y);
// The caret's position in its window's client coordinates; FALSE without a caret.
BOOL GetCaretPos(TPoint* lpPoint);

namespace detail {

// Where the calling thread's caret stands: Top is its window's top-level and Rect the caret's
// rectangle in that top-level's window coordinates (0, 0 at the top-level's top-left corner).
// False when the thread has no caret or its window is gone.
bool CaretInTopLevel(HWND& Top, TRect& Rect);

}  // namespace detail
