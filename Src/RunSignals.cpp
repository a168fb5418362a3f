#include "Src/RunSignals.h"

#include <chrono>

#include "Src/FFUtils.h"
#include "platform/core/Thread.h"

namespace {

// How long a stopped worker may make no progress before its outputs are given up.
constexpr auto kStuckGrace = std::chrono::milliseconds(2000);

}  // namespace

thread_local TRunSignals* TRunSignals::tWorker = nullptr;

void TRunSignals::EnterWorker() {
  tWorker = this;
  std::lock_guard<std::mutex> guard(FReaderLock);
  FReader = pthread_self();
  FReading = true;
}

void TRunSignals::LeaveWorker() {
  tWorker = nullptr;
  std::lock_guard<std::mutex> guard(FReaderLock);
  FReading = false;
}

void TRunSignals::WakeReader() {
  std::lock_guard<std::mutex> guard(FReaderLock);
  if (FReading) WakeBlockedRead(FReader);
}

bool TRunSignals::WaitForWorker() {
  TRunSignals* own = tWorker;
  struct TMark {
    TRunSignals* Own;
    explicit TMark(TRunSignals* AOwn) : Own(AOwn) {
      if (Own) ++Own->WaitingInStop;
    }
    ~TMark() {
      if (Own) --Own->WaitingInStop;
    }
  } mark(own);
  // A read blocked in the system (a stalled pipe or device) does not see the stop by itself: it
  // is woken until the worker ends. While the worker goes on reading and writing (the encoders
  // draining, the trailers), the outputs are finished normally; only a worker that stands still
  // has them given up.
  uint64_t progress = Progress.load();
  auto moved = std::chrono::steady_clock::now();
  while (WaitServingCalls(StopEvent, 100) == TWaitResult::wrTimeout) {
    if (own && WaitingInStop.load() > 0) return false;
    const auto now = std::chrono::steady_clock::now();
    if (const uint64_t seen = Progress.load(); seen != progress) {
      progress = seen;
      moved = now;
    } else if (now - moved >= kStuckGrace) {
      AbortIO = true;
    }
    WakeReader();
  }
  return true;
}
