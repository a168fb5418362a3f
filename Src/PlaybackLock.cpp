/*
 * Builds a re-entrant lock from a mutex and condition variable. Every take goes through TakeIfFree
 * under FState, counting nesting for the holder, and only the last release frees it and wakes the
 * waiters.
 */
#include "Src/PlaybackLock.h"

bool TPlaybackLock::TakeIfFree(std::thread::id ASelf) {
  if (FDepth > 0 && FHolder != ASelf) return false;
  FHolder = ASelf;
  ++FDepth;
  return true;
}

void TPlaybackLock::lock() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(FState);
  FFreed.wait(guard, [&] { return TakeIfFree(self); });
}

bool TPlaybackLock::try_lock() {
  std::lock_guard guard(FState);
  return TakeIfFree(std::this_thread::get_id());
}

bool TPlaybackLock::TakeWithin(std::chrono::steady_clock::duration ATimeout) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(FState);
  return FFreed.wait_for(guard, ATimeout, [&] { return TakeIfFree(self); });
}

void TPlaybackLock::unlock() {
  {
    std::lock_guard guard(FState);
    // A nested release only lowers the depth and wakes no one.
    if (--FDepth > 0) return;
    FHolder = std::thread::id();
  }
  FFreed.notify_all();
}
