// Speed of batch conversion through the converter component: a batch of 8 camera-like clips
// (720p H.264 with sound, 15 s) converted to MPEG-4/MP2 AVI with 1, 2, 4 and 8 tasks at once, each
// beside the same number of ffmpeg command-line processes running in parallel at their defaults
// (as a user would start them). Converting a clip takes seconds, so the tool's process start-ups
// are a small part of its time; the comparison leads with the tool's time less its start-ups
// (measured apart in the same run: the component, inside a started program, loads nothing per
// clip), and the tool's wall time follows. Prints throughput per thread count; it checks nothing
// but the figures' possibility (start-ups that are not a small part of the tool's time fail the
// run). Build without the sanitizers for meaningful numbers.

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
#include "platform/core/Memory.h"
#include "tests/support/PumpMessages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ClipCount = 8;
// Long and large enough that the conversion, not the tool's start-up, makes most of its time.
constexpr int ClipSeconds = 15;

double Seconds(Clock::time_point AStart) { return std::chrono::duration<double>(Clock::now() - AStart).count(); }

// Converts every clip with AThreads tasks at once; seconds for the whole batch, or -1 on failure.
double RunBatch(const std::vector<std::string>& AClips, const fs::path& AOutDir, int AThreads) {
  TConvexa convexa(nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> failed{0};
  convexa.OnTerminate = [&](TObject*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == -1)
      done = true;
    else if (!AInfo.Finished)
      ++failed;
  };
  for (size_t i = 0; i < AClips.size(); ++i) {
    const int index = convexa.AddTask(AClips[i]);
    if (index < 0) {
      std::printf("  cannot add %s: %s\n", AClips[i].c_str(), convexa.LastErrMsg().c_str());
      return -1;
    }
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.VideoBitrate = 800000;
    options.AudioCodec = "mp2";
    options.AudioBitrate = 128000;
    const fs::path out = AOutDir / ("ours" + std::to_string(AThreads) + "-" + std::to_string(i) + ".avi");
    if (!convexa.SetOutputFile(index, out.string(), &options)) {
      std::printf("  cannot set output: %s\n", convexa.LastErrMsg().c_str());
      return -1;
    }
  }
  const auto start = Clock::now();
  convexa.Start(AThreads);
  while (!done) {
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double seconds = Seconds(start);
  if (failed > 0) std::printf("  %d tasks failed\n", failed.load());
  return seconds;
}

std::string ToolCommand(const std::string& AClip, const fs::path& AOut, const std::string& AThreads) {
  return "ffmpeg -nostdin -hide_banner -loglevel error -y " + AThreads + "-i " + fixtures::Quoted(AClip) + " " +
         AThreads + "-c:v mpeg4 -b:v 800k -c:a mp2 -b:a 128k " + fixtures::Quoted(AOut.string()) +
         " </dev/null >/dev/null 2>&1";
}

// The clips as AAtOnce tool processes at a time, at the tool's default threads.
double RunToolParallel(const std::vector<std::string>& AClips, const fs::path& AOutDir, int AAtOnce) {
  std::vector<std::string> commands;
  for (size_t i = 0; i < AClips.size(); ++i)
    commands.push_back(ToolCommand(AClips[i], AOutDir / ("tool-par-" + std::to_string(i) + ".avi"), ""));
  return batchbench::RunParallel(commands, AAtOnce);
}

}  // namespace

int main() {
  SetAllocatorLimits();  // as the program does first
  if (!batchbench::LoadConverterLibraries()) return 1;
  const fs::path dir = batchbench::ScratchFolder("convexa-bench");
  const std::vector<std::string> clips = batchbench::MakeHdClips(dir, ClipCount, ClipSeconds);
  // Warm-up: caches and lazily initialised tables.
  (void)RunBatch({clips[0]}, dir, 1);
  const double startup = batchbench::ToolStartSeconds();
  std::printf("Batch of %d clips of %d s (1280x720 H.264, 25 fps, with sound) to MPEG-4/MP2 AVI; %d cores\n",
              ClipCount, ClipSeconds, ProcessorCores());
  std::printf("  ffmpeg process start-up and end alone: %.3f s\n", startup);
  double one = 0;
  for (int threads : {1, 2, 4, 8}) {
    // The best of three runs: the machine may be shared. The tool's processes alternate with the
    // component's runs, so a cold cache favours neither.
    double seconds = -1, parallel = 1e9;
    const std::string load = batchbench::LoadAverage();
    for (int run = 0; run < 3; ++run) {
      const double s = RunBatch(clips, dir, threads);
      if (s > 0 && (seconds < 0 || s < seconds)) seconds = s;
      parallel = std::min(parallel, RunToolParallel(clips, dir, threads));
    }
    if (seconds <= 0) continue;
    // Each of the tool's processes starts once per clip; `threads` of them start side by side.
    const double rounds = (ClipCount + threads - 1) / threads;
    const double converting = parallel - rounds * startup;
    if (startup <= 0 || rounds * startup * 4 > parallel) {
      std::printf("IMPOSSIBLE FIGURE: the tool's start-ups (%.3f s) are not a small part of its time (%.3f s)\n",
                  rounds * startup, parallel);
      return 1;
    }
    const double throughput = ClipCount / seconds;
    if (threads == 1) one = throughput;
    std::printf("  component, %d task%s at once:  %7.3f s  %6.2f clips/s  (load %s before the runs)", threads,
                threads == 1 ? " " : "s", seconds, throughput, load.c_str());
    if (threads > 1) std::printf("  (%.2f x one task; %.2f of linear)", throughput / one, throughput / (one * threads));
    std::printf("\n    %d parallel ffmpeg less start-ups: %7.3f s  component/ffmpeg %.2f\n", threads, converting,
                seconds / converting);
    std::printf("    %d parallel ffmpeg, wall:          %7.3f s  component/ffmpeg %.2f\n", threads, parallel,
                seconds / parallel);
  }
  // The outputs are whole conversions.
  for (const char* name : {"tool-par-0.avi", "ours1-0.avi", "ours8-7.avi"}) {
    const auto info = fixtures::Probe((dir / name).string());
    const auto it = info.find("format.duration");
    std::printf("  %-12s %s s\n", name, it == info.end() ? "missing" : it->second.c_str());
  }
  std::error_code error;
  fs::remove_all(dir, error);
  return 0;
}
