/*
 * Keeps a process-wide list of keeper functions, without duplicates, under a mutex, and runs them
 * in registration order on demand.
 */
#include "platform/core/ProcessHandlers.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct TKeepers {
  std::mutex lock;
  std::vector<void (*)()> keepers;
};

TKeepers& Keepers() {
  static TKeepers keepers;
  return keepers;
}

}  // namespace

void AddProcessHandlerKeeper(void (*AKeeper)()) {
  if (!AKeeper) return;
  TKeepers& all = Keepers();
  std::lock_guard guard(all.lock);
  if (std::find(all.keepers.begin(), all.keepers.end(), AKeeper) == all.keepers.end()) all.keepers.push_back(AKeeper);
}

void KeepProcessHandlers() {
  TKeepers& all = Keepers();
  std::vector<void (*)()> keepers;
  {
    std::lock_guard guard(all.lock);
    // Runs a copy outside the lock, so a keeper that registers another cannot deadlock; keepers
    // added during this run wait for the next call.
    keepers = all.keepers;
  }
  for (void (*keep)() : keepers) keep();
}
