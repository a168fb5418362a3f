// Does a slow GUI hold conversions up? A batch of 8 clips converted by 8 tasks at once, progress
// every 100 ms per task, delivered on the GUI thread to a handler that takes 20 ms per event (as a
// window that repaints its rows might), beside the same batch with an empty handler. The GUI
// thread runs a loop of its own meanwhile, as the application's does. Prints both batch times
// and their difference; it checks nothing. Build without the sanitizers for meaningful numbers.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Src/Convexa.h"
#include "Src/FFUtils.h"
#include "bench/BatchBenchSupport.h"
#include "tests/support/PumpMessages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ClipCount = 8;

double Seconds(Clock::time_point AStart) { return std::chrono::duration<double>(Clock::now() - AStart).count(); }

struct TRun {
  double Seconds = -1;
  int Events = 0;  // progress events the handler saw
};

// Converts every clip with 8 tasks at once, the handler taking AHandlerMs per progress event.
TRun RunBatch(const std::vector<std::string>& AClips, const fs::path& AOutDir, int AHandlerMs) {
  TConvexa convexa(nullptr);
  convexa.SetProgressInterval(100);
  std::atomic<bool> done{false};
  std::atomic<int> failed{0};
  TRun run;
  convexa.OnTerminate = [&](TObject*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == -1)
      done = true;
    else if (!AInfo.Finished)
      ++failed;
  };
  convexa.OnProgress = [&](TObject*, PProgressInfo) {
    ++run.Events;
    if (AHandlerMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(AHandlerMs));
  };
  for (size_t i = 0; i < AClips.size(); ++i) {
    const int index = convexa.AddTask(AClips[i]);
    if (index < 0) {
      std::printf("  cannot add %s: %s\n", AClips[i].c_str(), convexa.LastErrMsg().c_str());
      return run;
    }
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.VideoBitrate = 800000;
    options.AudioCodec = "mp2";
    options.AudioBitrate = 128000;
    const fs::path out = AOutDir / ("out-" + std::to_string(AHandlerMs) + "-" + std::to_string(i) + ".avi");
    if (!convexa.SetOutputFile(index, out.string(), &options)) {
      std::printf("  cannot set output: %s\n", convexa.LastErrMsg().c_str());
      return run;
    }
  }
  const auto start = Clock::now();
  convexa.Start(ClipCount);
  while (!done) {
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.Seconds = Seconds(start);
  PumpPendingMessages();
  if (failed > 0) std::printf("  %d tasks failed\n", failed.load());
  return run;
}

}  // namespace

int main() {
  if (!batchbench::LoadConverterLibraries()) return 1;
  const fs::path dir = batchbench::ScratchFolder("progress-bench");
  // Clips long enough that every task reports progress many times even on a fast, idle machine
  // (a batch of 10 s clips ends there before its second report, and the comparison says nothing).
  const std::vector<std::string> clips = batchbench::MakeClips(dir, ClipCount, 600);
  (void)RunBatch({clips[0]}, dir, 0);  // warm-up

  std::printf("Batch of %d clips of 600 s (320x240, 25 fps, with sound) at %d threads, progress every 100 ms; "
              "%d cores\n",
              ClipCount, ClipCount, ProcessorCores());
  TRun best[2];
  const int handlerMs[2] = {0, 20};
  // Alternating runs, the best of three each: the machine may be shared.
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 2; ++k) {
      const TRun run = RunBatch(clips, dir, handlerMs[k]);
      if (run.Seconds > 0 && (best[k].Seconds < 0 || run.Seconds < best[k].Seconds)) best[k] = run;
    }
  }
  for (int k = 0; k < 2; ++k)
    std::printf("  handler of %2d ms per event: %7.3f s, %4d events delivered\n", handlerMs[k], best[k].Seconds,
                best[k].Events);
  if (best[0].Seconds > 0 && best[1].Seconds > 0)
    std::printf("  slow handler / empty handler: %+.1f %%\n", (best[1].Seconds / best[0].Seconds - 1.0) * 100.0);
  std::error_code error;
  fs::remove_all(dir, error);
  return 0;
}
