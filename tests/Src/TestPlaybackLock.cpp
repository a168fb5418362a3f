// The player's data lock: re-entrant for its holder, exclusive between threads, and a deadline
// wait that the holder's release ends at once (built with ThreadSanitizer by scripts/test-tsan,
// which reports data the lock fails to order).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "PollUntil.h"
#include "Src/PlaybackLock.h"

namespace {

using namespace std::chrono_literals;

// Whether another thread can take ALock right now (it lets go again at once).
bool FreeForOthers(TPlaybackLock& ALock) {
  bool taken = false;
  std::thread([&] {
    taken = ALock.try_lock();
    if (taken) ALock.unlock();
  }).join();
  return taken;
}

TEST(PlaybackLock, NestedTakesHoldItUntilTheLastRelease) {
  TPlaybackLock lock;
  lock.lock();
  ASSERT_TRUE(lock.try_lock()) << "the holder takes it again";
  ASSERT_TRUE(lock.try_lock_for(0ms));
  EXPECT_FALSE(FreeForOthers(lock));
  lock.unlock();
  lock.unlock();
  EXPECT_FALSE(FreeForOthers(lock)) << "released while the first take still holds it";
  lock.unlock();
  EXPECT_TRUE(FreeForOthers(lock));
}

TEST(PlaybackLock, ADeadlineWaitEndsWhenTheHolderLetsGo) {
  TPlaybackLock lock;
  std::atomic<bool> holding{false}, release{false};
  std::thread holder([&] {
    std::lock_guard guard(lock);
    holding = true;
    while (!release) std::this_thread::yield();
  });
  ASSERT_TRUE(test_wait::PollUntil([&] { return holding.load(); }));
  EXPECT_FALSE(lock.try_lock_for(20ms)) << "taken while another thread held it";

  // A waiter that only looked again at its deadline would take the whole watchdog's time.
  const auto deadline = test_wait::kWatchdog;
  std::atomic<bool> waiting{false};
  bool taken = false;
  std::chrono::steady_clock::duration waited{};
  std::thread waiter([&] {
    waiting = true;
    const auto start = std::chrono::steady_clock::now();
    taken = lock.try_lock_for(deadline);
    waited = std::chrono::steady_clock::now() - start;
    if (taken) lock.unlock();
  });
  ASSERT_TRUE(test_wait::PollUntil([&] { return waiting.load(); }));
  release = true;
  holder.join();
  waiter.join();
  EXPECT_TRUE(taken);
  EXPECT_LT(waited, deadline) << "the release did not wake the waiter";
}

TEST(PlaybackLock, GuardsDataAcrossThreads) {
  TPlaybackLock lock;
  int counter = 0;  // only under the lock
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Every way in: a blocking take, a nested one, a deadline wait.
        if ((i + t) % 3 == 0) {
          std::lock_guard outer(lock);
          std::lock_guard inner(lock);
          ++counter;
        } else if ((i + t) % 3 == 1) {
          std::lock_guard guard(lock);
          ++counter;
        } else {
          while (!lock.try_lock_for(1ms)) {
          }
          ++counter;
          lock.unlock();
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  std::lock_guard guard(lock);
  EXPECT_EQ(counter, kThreads * kRounds);
}

}  // namespace
