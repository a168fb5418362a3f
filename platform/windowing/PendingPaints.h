#pragma once
// What waits to be painted and shown: which window of a thread paints next (parents before their
// children, the bottom of the z-order first), and the changed parts of the top-levels' back
// buffers, which go to the display once nothing of the thread is left to paint.

#include "platform/core/Types.h"

namespace detail {
// The first window of hWnd's tree (parents first) that is visible and has something to paint;
// nullptr when none has. The tree's lock is held (WindowNode.h).
[[nodiscard]] HWND FirstWindowToPaint(HWND hWnd);
// The queue's paint finder (MessageQueue.h, detail::SetPaintFinder): the window of the calling
// thread that needs WM_PAINT (Filter as GetMessage's hWnd); when none does, it presents the
// thread's finished paints and answers nullptr.
HWND FindWindowToPaint(HWND Filter);
// Sends the changed parts of the calling thread's back buffers to the display.
void PresentThreadWindows();
}  // namespace detail
