// How long does the stop button take? A batch of 24 H.264 conversions running at once (the
// encoder holds a few dozen pictures it must finish at a stop) is stopped with Stop(true), which
// returns when every task has ended; the reference, in the same rounds, is the floor: the stop of
// a single running conversion. The batch is stopped twice over: as soon as every task has
// reported (most encoders have given out no picture yet: each is drained until it writes its
// first one), and once every task has converted 4 s (the encoders are under way). Prints the
// times; it checks nothing. Three rounds each: the minimum, median and maximum. Build without the
// sanitizers for meaningful numbers.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "Src/Convexa.h"
#include "Src/FFUtils.h"
#include "bench/BatchBenchSupport.h"
#include "tests/support/PumpMessages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int TaskCount = 24;

double Seconds(Clock::time_point AStart) { return std::chrono::duration<double>(Clock::now() - AStart).count(); }

// Starts ATasks conversions at once, waits until every one reports progress of at least
// AConverted microseconds, stops them and answers the seconds the stop took (-1 when the batch
// could not be set up).
double StopBatch(const std::string& AClip, const fs::path& AOutDir, int ATasks, int64_t AConverted) {
  TConvexa convexa(nullptr);
  convexa.SetProgressInterval(100);
  std::atomic<int> reporting{0};
  std::vector<std::atomic<bool>> seen(ATasks);
  convexa.OnProgress = [&](TObject*, PProgressInfo AInfo) {
    if (AInfo->CurrentDuration >= AConverted && !seen[AInfo->TaskIndex].exchange(true)) ++reporting;
  };
  for (int i = 0; i < ATasks; ++i) {
    const int index = convexa.AddTask(AClip);
    if (index < 0) {
      std::printf("  cannot add %s: %s\n", AClip.c_str(), convexa.LastErrMsg().c_str());
      return -1;
    }
    TOutputOptions options;
    options.VideoCodec = "libx264";
    options.AudioCodec = "aac";
    const fs::path out = AOutDir / ("stop-" + std::to_string(i) + ".mp4");
    if (!convexa.SetOutputFile(index, out.string(), &options)) {
      std::printf("  cannot set output: %s\n", convexa.LastErrMsg().c_str());
      return -1;
    }
  }
  convexa.Start(ATasks);
  while (reporting < ATasks) {
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto start = Clock::now();
  convexa.Stop(true);
  const double seconds = Seconds(start);
  PumpPendingMessages();
  return seconds;
}

}  // namespace

int main() {
  if (!batchbench::LoadConverterLibraries()) return 1;
  const fs::path dir = batchbench::ScratchFolder("stop-bench");
  const std::string clip = fixtures::Make(
      "bench-clip-640x360-60s.mp4",
      "-f lavfi -i testsrc=size=640x360:rate=25:duration=60 -f lavfi -i sine=frequency=440:duration=60 "
      "-c:v mpeg4 -b:v 1500k -c:a aac -f mp4");
  (void)StopBatch(clip, dir, 1, 0);  // warm-up

  std::printf("Stop(true) of running conversions (640x360, 25 fps, with sound, to H.264 and AAC in MP4); "
              "%d cores; min / median / max of three, beside the floor: one task stopped at the same point\n",
              ProcessorCores());
  struct TPoint {
    const char* Name;
    int64_t Converted;
    std::vector<double> Floor, Batch;
  };
  TPoint points[] = {{"as soon as every task reported", 0, {}, {}}, {"after 4 s converted", 4000000, {}, {}}};
  for (int round = 0; round < 3; ++round)
    for (TPoint& point : points) {
      const double floor = StopBatch(clip, dir, 1, point.Converted);
      if (floor >= 0) point.Floor.push_back(floor);
      const double batch = StopBatch(clip, dir, TaskCount, point.Converted);
      if (batch >= 0) point.Batch.push_back(batch);
    }
  for (TPoint& point : points) {
    if (point.Floor.empty() || point.Batch.empty()) continue;
    std::sort(point.Floor.begin(), point.Floor.end());
    std::sort(point.Batch.begin(), point.Batch.end());
    const double floorMedian = point.Floor[point.Floor.size() / 2], batchMedian = point.Batch[point.Batch.size() / 2];
    std::printf("  %s:\n", point.Name);
    std::printf("    %d tasks, all at once:  %7.3f / %7.3f / %7.3f s  (median %.2f x the floor)\n", TaskCount,
                point.Batch.front(), batchMedian, point.Batch.back(), batchMedian / floorMedian);
    std::printf("    1 task (the floor):     %7.3f / %7.3f / %7.3f s\n", point.Floor.front(), floorMedian,
                point.Floor.back());
  }
  std::error_code error;
  fs::remove_all(dir, error);
  return 0;
}
