#pragma once
// Wakes a modal loop now and then: while it lives, a thread posts WM_NULL every Interval to the
// window last named by Wake, so the loop's idle handler gets a turn even when no input arrives and
// a test waiting for something that never comes ends at its own deadline instead of hanging.

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Messages.h"

class TModalWaker {
 public:
  explicit TModalWaker(std::chrono::milliseconds AInterval)
      : thread_([this, AInterval] {
          while (!done_) {
            std::this_thread::sleep_for(AInterval);
            if (HWND window = window_) PostMessage(window, WM_NULL, 0, 0);
          }
        }) {}
  TModalWaker(const TModalWaker&) = delete;
  TModalWaker& operator=(const TModalWaker&) = delete;
  ~TModalWaker() { Stop(); }

  // The window the posts go to from now on (nullptr: none).
  void Wake(HWND AWindow) { window_ = AWindow; }
  // Ends the posting; nothing is posted once it returns.
  void Stop() {
    window_ = nullptr;
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<HWND> window_{nullptr};
  std::thread thread_;  // last: it starts once the flags above exist
};
