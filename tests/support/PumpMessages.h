#pragma once
// Message pumping for tests and benchmarks that wait on the GUI thread while windows and worker
// threads need it: the program itself never pumps inside a wait (its waits serve only the calls
// other threads queue, WaitServingCalls), so these live here, beside the other test helpers.

#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Messages.h"

// Takes one waiting message of the calling thread's queue and dispatches it (keyboard messages
// are translated first). A WM_QUIT is taken off but neither translated nor dispatched; the
// result is still true and AMsg holds it. False when nothing is waiting. On the main thread
// pending Synchronize/Queue calls are served as well.
inline bool ProcessOneMessage(MSG& AMsg) {
  if (!PeekMessage(&AMsg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (AMsg.message != WM_QUIT) {
    TranslateMessage(&AMsg);
    DispatchMessage(&AMsg);
  }
  return true;
}

// Dispatches every waiting message of the calling thread (and, on the main thread, the pending
// main-thread calls). A WM_QUIT met on the way ends the pumping and is posted again, so the
// application's own loop still sees it and ends.
inline void PumpPendingMessages() {
  MSG msg;
  while (ProcessOneMessage(msg)) {
    if (msg.message == WM_QUIT) {
      // The quit belongs to the application's loop: hand it back and stop here, or the pump
      // would take it again at once.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
  }
}
