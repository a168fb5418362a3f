#pragma once
// Shared set-up of the converter component tests: the libraries, a component whose task list the
// tests can look into, and message pumping while the GUI thread waits.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/PollUntil.h"
#include "FFmpegTestSupport.h"
#include "Src/Convexa.h"
#include "Src/FFUtils.h"
#include "tests/support/PumpMessages.h"

namespace convexatest {

namespace fs = std::filesystem;

// A component that shows its tasks and may make its own task class.
class TTestConvexa : public TConvexa {
 public:
  using TConvexa::TConvexa;
  ~TTestConvexa() override { ShutDown(); }  // its workers call into it: they end first
  using TaskFactory = std::function<std::unique_ptr<TFFmpeg>(int AMaxFiles)>;
  TaskFactory Factory;
  TFFmpeg* Task(int AIndex) const { return TaskList().Items(AIndex); }

 protected:
  std::unique_ptr<TFFmpeg> CreateTask(int AMaxFiles) override {
    return Factory ? Factory(AMaxFiles) : TConvexa::CreateTask(AMaxFiles);
  }
};

// Serves the GUI thread's pending calls until ACondition holds or ALimitMs pass; the result is
// ACondition's.
template <typename F>
bool PumpUntil(F&& ACondition, int ALimitMs = static_cast<int>(test_wait::kWatchdog.count())) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ALimitMs);
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > end) return ACondition();
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // between two looks: nothing signals
  }
  return true;
}

// Serves the GUI thread's pending calls until ACondition holds, for as long as the conversions
// move on: false once AProgress (a count of their reports, say) has stayed the same for the
// watchdog's time. A batch takes as long as the machine needs; only a stall fails the wait.
template <typename F, typename P>
bool PumpWhileMoving(F&& ACondition, P&& AProgress) {
  return test_wait::PollWhileMoving(ACondition, AProgress, [] { PumpPendingMessages(); });
}

}  // namespace convexatest
