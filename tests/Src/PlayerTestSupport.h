#pragma once
// Shared set-up of the player tests: the threads the process runs, and waits on the GUI thread
// that keep the player's main-thread calls and the windows' messages going.

#include <dirent.h>
#include <sys/syscall.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/PollUntil.h"
#include "Src/FFPlayState.h"
#include "Src/FFUtils.h"
#include "Src/libsdl.h"
#include "platform/core/Thread.h"
#include "tests/support/PumpMessages.h"

namespace playertest {

// Threads of this process now. A helper thread a sanitizer starts with the process's first
// thread is already there when this first counts.
inline int ThreadCount() {
  static const bool warmed = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmed;
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') ++count;
    ::closedir(dir);
  }
  return count;
}

// Pumps main-thread calls and messages until APredicate holds; false after ATimeoutMs (the
// watchdog that turns a hang into a failure).
inline bool WaitUntil(const std::function<bool()>& APredicate, int ATimeoutMs = static_cast<int>(test_wait::kWatchdog.count())) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CheckSynchronize(5);
    PumpPendingMessages();
  }
  return true;
}

// True while a thread of this process is blocked in poll(): a paused player's play thread asleep
// in its wait for events (nothing else of the player tests polls).
inline bool AThreadSleepsInPoll() {
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return false;
  bool found = false;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream syscall(std::string("/proc/self/task/") + e->d_name + "/syscall");
    std::string number;
    syscall >> number;
    found = found || number == std::to_string(SYS_poll);
  }
  ::closedir(dir);
  return found;
}

// Waits until a paused player's play thread has stayed asleep in its wait for 20 looks in a row:
// from then on only an event pushed or arriving from the window system wakes it.
inline bool WaitUntilThePlayThreadSleeps() {
  int asleep = 0;
  return WaitUntil([&] { return (asleep = AThreadSleepsInPoll() ? asleep + 1 : 0) >= 20; });
}

// Resizes the window of a playing player without a host window, as the user dragging its edge
// does (the play thread sets a new video mode of that size).
inline void PushResize(int AWidth, int AHeight) {
  SDL_Event event{};
  event.type = SDL_VIDEORESIZE;
  event.resize.w = AWidth;
  event.resize.h = AHeight;
  sdl::SDL_PushEvent(&event);
  playback::WakeEventLoops();
}

}  // namespace playertest
