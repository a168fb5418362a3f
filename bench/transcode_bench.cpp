// Speed of the conversion engine beside the ffmpeg command-line tool:
//  1. the same conversion (MPEG-4 video at 800 kbit/s, 320x240, 25 pictures a second, and MP3
//     sound at 128 kbit/s, 44.1 kHz stereo, into AVI) of a 60-second clip through both, with
//     wall time and peak memory of each (each run in a process of its own);
//  2. the engine's time for clips of 10, 60 and 300 seconds, to show how it grows with length;
//  3. one 15 s 720p H.264 clip converted to H.264 (libx264) and AAC in MP4 as one task of the
//     converter component at its default threads, beside the tool at its default threads: five
//     pairs, the sides alternating, each run a process of its own that starts, loads its libraries
//     and ends (no start-up is measured apart or taken off), with the machine's load before each
//     pair; the median of the pairs' ratios is the figure (aim: 1.00 or less at rest).
// Every engine process sets the allocator's limits the program sets at its start. Pin it
// (taskset) on a busy machine; the tool's processes inherit the pinning. Prints its figures; it
// checks nothing but their possibility (a failed or empty run fails the benchmark). Build without
// the sanitizers for meaningful numbers.
//
// Usage: bench_transcode_bench [h264]   (h264: only the third part)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Src/Convexa.h"
#include "Src/FFmpeg.h"
#include "Src/FFmpegLoader.h"
#include "bench/BatchBenchSupport.h"
#include "platform/core/Memory.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Messages.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/support/PumpMessages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct TRun {
  bool Ok = false;
  double Seconds = 0;
  long PeakKiB = 0;
};

// A clip of ASeconds: a 640x480 moving test picture at 25 pictures a second with a 48 kHz stereo
// tone, in MPEG-4 and PCM (quick to decode, so the encoders dominate the time).
std::string Clip(int ASeconds) {
  const std::string d = std::to_string(ASeconds);
  return fixtures::Make("bench-transcode-" + d + "s.mkv",
                        "-f lavfi -i testsrc2=size=640x480:rate=25:duration=" + d +
                            " -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=" + d +
                            " -ac 2 -c:v mpeg4 -q:v 3 -c:a pcm_s16le -f matroska");
}

// Runs AChild in a new process; its wall time and peak resident memory.
template <typename F>
TRun InChild(F&& AChild) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(AChild() ? 0 : 1);
  TRun run;
  int status = 0;
  struct rusage usage {};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.PeakKiB = usage.ru_maxrss;
  }
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

// One thread per codec on both sides: the engine's codecs use one thread unless told otherwise.
bool ConvertWithEngine(const std::string& AInput, const std::string& AOutput) try {
  static const int holder = 0;
  if (!FFLoader().Load(ConverterLibraries, &holder)) return false;
  TCustomFFmpeg engine(1);
  engine.Reset();
  engine.OptInputFile(AInput);  // failures raise, reported below
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"vcodec", "mpeg4"}, {"b", "800k"}, {"s", "320x240"}, {"r", "25"}, {"acodec", "libmp3lame"},
           {"ab", "128k"}, {"ar", "44100"}, {"ac", "2"}})
    engine.ParseOption(name, value);
  engine.OptOutputFile(AOutput);
  engine.StartConvert(false);
  if (!engine.Finished()) std::fprintf(stderr, "engine: %s\n", engine.FatalMessage().c_str());
  return engine.Finished();
} catch (const Exception& e) {
  std::fprintf(stderr, "engine: %s\n", e.Message.c_str());
  return false;
}

bool ConvertWithTool(const std::string& AInput, const std::string& AOutput) {
  const std::string command = "ffmpeg -nostdin -v error -y -threads 1 -i " + fixtures::Quoted(AInput) +
                              " -c:v mpeg4 -b:v 800k -s 320x240 -r 25 -threads 1 -c:a libmp3lame -b:a 128k "
                              "-ar 44100 -ac 2 -f avi " + fixtures::Quoted(AOutput);
  return ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr)) == 0;
}

// One task of the converter component, as the program runs a batch of one file: H.264 (libx264)
// and AAC in MP4 at the frame size of the source, at the component's default threads.
bool ConvertH264WithComponent(const std::string& AInput, const std::string& AOutput) {
  static const int holder = 0;
  if (!FFLoader().Load(ConverterLibraries, &holder)) return false;
  TConvexa convexa(nullptr);
  batchbench::TBatchRun run(convexa);
  const int index = convexa.AddTask(AInput);
  TOutputOptions options;
  options.VideoCodec = "libx264";
  options.FrameSize = "1280x720";
  options.AudioCodec = "aac";
  if (index < 0 || !convexa.SetOutputFile(index, AOutput, &options)) {
    std::fprintf(stderr, "engine: %s\n", convexa.LastErrMsg().c_str());
    return false;
  }
  return run.Run(1) == 0;
}

bool ConvertH264WithTool(const std::string& AInput, const std::string& AOutput) {
  const std::string command = "ffmpeg -nostdin -v error -y -i " + fixtures::Quoted(AInput) +
                              " -c:v libx264 -s 1280x720 -c:a aac " + fixtures::Quoted(AOutput);
  return ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr)) == 0;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  const std::size_t half = AValues.size() / 2;
  return AValues.size() % 2 ? AValues[half] : (AValues[half - 1] + AValues[half]) / 2;
}

// Part 3; false when a figure cannot be.
bool OneH264File(const fs::path& AFolder) {
  const std::string clip = fixtures::Make("bench-transcode-h264-720p-15s.mp4",
                                          "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=15 -f lavfi -i "
                                          "sine=frequency=440:duration=15 -c:v libx264 -preset veryfast -c:a aac -f mp4");
  const std::string ours = (AFolder / "engine-h264.mp4").string(), tool = (AFolder / "tool-h264.mp4").string();
  constexpr int kPairs = 5;
  std::printf("One 15 s 720p H.264 clip to H.264 (libx264) + AAC in MP4, both at their default threads; each run a\n"
              "process that starts, loads its libraries and ends; %d pairs, the sides alternating\n",
              kPairs);
  std::printf("  %4s %6s %10s %10s %14s\n", "pair", "load", "engine s", "ffmpeg s", "engine/ffmpeg");
  // Once each first: the clip and the libraries are in the system's cache for both.
  (void)InChild([&] { return ConvertH264WithComponent(clip, ours); });
  (void)InChild([&] { return ConvertH264WithTool(clip, tool); });
  std::vector<double> engineTimes, toolTimes, ratios;
  for (int pair = 0; pair < kPairs; ++pair) {
    const std::string load = batchbench::LoadAverage();
    const TRun engineRun = InChild([&] { return ConvertH264WithComponent(clip, ours); });
    const TRun toolRun = InChild([&] { return ConvertH264WithTool(clip, tool); });
    if (!engineRun.Ok || !toolRun.Ok || engineRun.Seconds <= 0 || toolRun.Seconds <= 0) {
      std::printf("IMPOSSIBLE FIGURE: pair %d %s\n", pair + 1,
                  !engineRun.Ok ? "the engine's conversion failed" : !toolRun.Ok ? "the tool's conversion failed"
                                                                                 : "a time of zero or less");
      return false;
    }
    engineTimes.push_back(engineRun.Seconds);
    toolTimes.push_back(toolRun.Seconds);
    ratios.push_back(engineRun.Seconds / toolRun.Seconds);
    std::printf("  %4d %6s %10.3f %10.3f %13.3fx\n", pair + 1, load.c_str(), engineRun.Seconds, toolRun.Seconds,
                ratios.back());
  }
  std::printf("  %4s %6s %10.3f %10.3f %13.3fx   (median of the pairs' ratios; aim: 1.00 or less at rest)\n",
              "med.", batchbench::LoadAverage().c_str(), Median(engineTimes), Median(toolTimes), Median(ratios));
  for (const std::string& output : {ours, tool}) {
    const auto info = fixtures::Probe(output);
    const auto codec = info.find("streams.stream.0.codec_name"), duration = info.find("format.duration");
    std::printf("  %-16s %s, %s s\n", fs::path(output).filename().c_str(),
                codec == info.end() ? "no video" : codec->second.c_str(),
                duration == info.end() ? "no duration" : duration->second.c_str());
  }
  return true;
}

void Print(const char* AName, const TRun& ARun, const std::string& AOutput) {
  std::error_code error;
  const auto size = fs::file_size(AOutput, error);
  std::printf("  %-22s %8.3f s  peak %7.1f MiB  output %8.1f KiB%s\n", AName, ARun.Seconds, ARun.PeakKiB / 1024.0,
              error ? 0.0 : size / 1024.0, ARun.Ok ? "" : "  (FAILED)");
}



// Part 1.
void SameConversion(const fs::path& AFolder) {
  std::printf("Preparing clips...\n");
  const std::string clip60 = Clip(60);
  std::printf("Same conversion of a 60 s 640x480 clip to 320x240 MPEG-4 800k + MP3 128k in AVI\n");
  // Each side twice, alternating, so a cold cache favours neither.
  for (int round = 0; round < 2; ++round) {
    const std::string ours = (AFolder / "engine.avi").string();
    const std::string tool = (AFolder / "tool.avi").string();
    const TRun engineRun = InChild([&] { return ConvertWithEngine(clip60, ours); });
    const TRun toolRun = InChild([&] { return ConvertWithTool(clip60, tool); });
    Print("engine", engineRun, ours);
    Print("ffmpeg command line", toolRun, tool);
    if (toolRun.Seconds > 0)
      std::printf("  engine / tool time: %.3f, memory: %.3f\n", engineRun.Seconds / toolRun.Seconds,
                  toolRun.PeakKiB ? static_cast<double>(engineRun.PeakKiB) / toolRun.PeakKiB : 0.0);
  }
}

// Part 2.
void ByLength(const fs::path& AFolder) {
  std::printf("Engine time by clip length (same conversion)\n");
  double perSecond10 = 0;
  for (const int seconds : {10, 60, 300}) {
    const std::string clip = Clip(seconds);
    const std::string out = (AFolder / ("len" + std::to_string(seconds) + ".avi")).string();
    const TRun run = InChild([&] { return ConvertWithEngine(clip, out); });
    const double perSecond = run.Seconds / seconds;
    if (seconds == 10) perSecond10 = perSecond;
    std::printf("  %4d s clip: %8.3f s  (%.4f s per clip second, x%.2f of the 10 s rate)  peak %.1f MiB%s\n",
                seconds, run.Seconds, perSecond, perSecond10 > 0 ? perSecond / perSecond10 : 0.0,
                run.PeakKiB / 1024.0, run.Ok ? "" : "  (FAILED)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  SetAllocatorLimits();  // as the program does first; the engine's processes inherit it
  const fs::path folder = fixtures::ScratchFolder("transcode-bench");
  const bool onlyH264 = argc > 1 && std::string(argv[1]) == "h264";
  if (!onlyH264) {
    SameConversion(folder);
    ByLength(folder);
  }
  const bool possible = OneH264File(folder);
  std::error_code error;
  fs::remove_all(folder, error);
  return possible ? 0 : 1;
}
