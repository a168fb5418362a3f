#pragma once
// The player's data lock (TCustomPlayer::FDataLock): re-entrant for its holder, taken per event by
// the play thread and around the client's operations. A thread that must not block on it for
// long (the GUI thread waiting for a playback to end) waits for it with a deadline: every release
// signals the waiters, so the wait ends the moment the holder lets go, never by polling. It is
// built on a mutex and a condition variable, which the thread checker follows (its bookkeeping
// misses timed locks of a timed mutex).
//
// Meets the standard's Lockable requirements: std::unique_lock and std::lock_guard take it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TPlaybackLock {
 public:
  TPlaybackLock() = default;
  TPlaybackLock(const TPlaybackLock&) = delete;
  TPlaybackLock& operator=(const TPlaybackLock&) = delete;

  void lock();
  [[nodiscard]] bool try_lock();
  // Takes the lock, waiting until ATimeout has passed at most; false (not taken) then.
  template <typename TRep, typename TPeriod>
  [[nodiscard]] bool try_lock_for(const std::chrono::duration<TRep, TPeriod>& ATimeout) {
    return TakeWithin(std::chrono::duration_cast<std::chrono::steady_clock::duration>(ATimeout));
  }
  void unlock();

 private:
  bool TakeWithin(std::chrono::steady_clock::duration ATimeout);
  // Takes the lock for the calling thread when it is free or already the caller's (FState held).
  bool TakeIfFree(std::thread::id ASelf);

  std::mutex FState;               // guards the two fields below; held only for a moment
  std::condition_variable FFreed;  // notified at every last release
  std::thread::id FHolder;         // none while the lock is free
  int FDepth = 0;                  // the holder's nested takes
};
