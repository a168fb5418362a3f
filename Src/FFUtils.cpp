/*
 * Routes work to the main thread and lets other threads end blocked reads. CallInMainThread runs a
 * call directly on the main thread, or blocks the caller through TThread::Synchronize; CallEvent
 * chooses between that and a direct call. TLiveness queues calls that check a shared state under
 * its lock, so Revoke makes the pending ones do nothing. WakeBlockedRead interrupts a thread's
 * read with a signal whose handler is installed once.
 */
#include "Src/FFUtils.h"

#include <csignal>

#include "platform/core/Thread.h"

void CallInMainThread(const std::function<void()>& AMethod) {
  if (GetCurrentThreadId() == MainThreadID()) {
    AMethod();
  } else {
    TThread::Synchronize(nullptr, AMethod);
  }
}

void CallEvent(bool AInMainThread, const std::function<void()>& AMethod) {
  if (AInMainThread)
    CallInMainThread(AMethod);
  else
    AMethod();
}

void TLiveness::QueueInMainThread(TNews AMethod) const {
  // The capture holds the shared state, so a call queued before the owner died still finds Alive
  // false.
  TThread::Queue(nullptr, [state = FState, method = std::move(AMethod)] {
    std::lock_guard<std::recursive_mutex> guard(state->Lock);
    if (!state->Alive) return;
    method([&state] { return state->Alive; });
  });
}

void TLiveness::Revoke() {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  FState->Alive = false;
}

bool TLiveness::Alive() const {
  std::lock_guard<std::recursive_mutex> guard(FState->Lock);
  return FState->Alive;
}

namespace {

constexpr int ReadWakeSignal = SIGURG;

void IgnoreWakeSignal(int) {}

}  // namespace

bool ReadWakeSignalReady() {
  // Set up once per process and the result kept.
  static const bool ready = [] {
    struct sigaction current {};
    if (::sigaction(ReadWakeSignal, nullptr, &current) != 0) return false;
    // With SA_SIGINFO the handler is in sa_sigaction, otherwise in sa_handler.
    const bool handled = (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction != nullptr
                                                         : current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
    if (handled) return true;
    struct sigaction wake {};
    wake.sa_handler = IgnoreWakeSignal;
    ::sigemptyset(&wake.sa_mask);
    wake.sa_flags = 0;
    return ::sigaction(ReadWakeSignal, &wake, nullptr) == 0;
  }();
  return ready;
}

void WakeBlockedRead(pthread_t AThread) {
  if (ReadWakeSignalReady()) ::pthread_kill(AThread, ReadWakeSignal);
}
