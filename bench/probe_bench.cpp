// Speed of the media probe beside the command-line tools:
//  1. opening and describing 1000 small files (five containers) in one process, per file, beside
//     the ffmpeg tool opening and probing the same files in one process (every file an input of
//     one command with no output: it opens and probes each, then stops for want of an output), and
//     one "ffprobe -show_streams" process per file (the first hundred); the tools' times include their start-up (one
//     for ffmpeg, printed beside as its share), so no figure is a difference that could go below
//     zero;
//  2. decoding pictures through the probe (which decodes with threads), opening included, in
//     frames a second, beside "ffmpeg -f null" at one thread and at its default threads on the
//     same file (720p, MPEG-4 for 300 s and VP8 for 120 s: the tool's start-up is a small part of
//     its run), the tool's process start-up measured apart and taken off; the best of three runs
//     each. The reference is the faster of the tool's two.
// Prints its figures; it checks nothing but their possibility: a time of zero or less, a tool
// that did not open every file, or a start-up that is not a small part of what it is taken from
// fails the benchmark with a line saying so. Build without the sanitizers for meaningful numbers.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Src/AVProbe.h"
#include "Src/FFmpegLoader.h"
#include "platform/core/Memory.h"
#include "tests/Src/MediaFixtures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point AStart) { return std::chrono::duration<double>(Clock::now() - AStart).count(); }

std::vector<std::string> MakeFiles(const fs::path& ADir, int ACount) {
  const std::vector<std::string> sources = {fixtures::Container("av.mp4"), fixtures::Container("av.mkv"),
                                            fixtures::Container("av.avi"), fixtures::Container("a.mp3"),
                                            fixtures::Container("av.flv")};
  std::vector<std::string> files;
  for (int i = 0; i < ACount; ++i) {
    const std::string& source = sources[i % sources.size()];
    const fs::path target = ADir / ("file" + std::to_string(i) + fs::path(source).extension().string());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    files.push_back(target.string());
  }
  return files;
}

// Figures that cannot be: each says why on its own line, and the run fails.
struct TPossible {
  bool Holds = true;
  void Expect(bool ACondition, const std::string& AWhat) {
    if (ACondition) return;
    std::printf("IMPOSSIBLE FIGURE: %s\n", AWhat.c_str());
    Holds = false;
  }
};

void BenchProbing(const std::vector<std::string>& AFiles, TPossible& APossible) {
  TAVProbe probe(nullptr);
  size_t reportBytes = 0;
  const auto start = Clock::now();
  for (const std::string& file : AFiles) {
    if (!probe.LoadFile(file)) std::printf("  could not open %s: %s\n", file.c_str(), probe.LastErrMsg().c_str());
    reportBytes += probe.FileInfoText().size();
    if (probe.FirstVideoStreamIndex() >= 0) (void)probe.FirstVideoStreamInfo();
    if (probe.FirstAudioStreamIndex() >= 0) (void)probe.FirstAudioStreamInfo();
    probe.CloseFile();
  }
  const double ours = Seconds(start) / AFiles.size();

  // Every file an input of one ffmpeg process, which stops for want of an output once it has
  // opened and probed them all (and says so last).
  std::string inputs;
  for (const std::string& file : AFiles) inputs.append(" -i ").append(fixtures::Quoted(file));
  const auto allStart = Clock::now();
  const std::string said = fixtures::Run("ffmpeg -nostdin -hide_banner -v error" + inputs + " 2>&1");
  const double tool = Seconds(allStart) / AFiles.size();
  APossible.Expect(said.find("At least one output file must be specified") != std::string::npos,
                "ffmpeg did not open every file: " + said.substr(0, 200));
  // One process per file, as a user would ask the tool about each (the first hundred files).
  const std::size_t asked = std::min<std::size_t>(AFiles.size(), 100);
  const auto eachStart = Clock::now();
  for (std::size_t i = 0; i < asked; ++i)
    (void)fixtures::Run("ffprobe -v error -show_streams " + fixtures::Quoted(AFiles[i]) + " 2>/dev/null");
  const double each = Seconds(eachStart) / asked;
  // The process alone: ffmpeg started and ended without a file.
  const auto startupStart = Clock::now();
  for (int i = 0; i < 20; ++i) (void)fixtures::Run("ffmpeg -nostdin -hide_banner -v error -version >/dev/null 2>&1");
  const double startup = Seconds(startupStart) / 20;

  APossible.Expect(ours > 0 && tool > 0 && each > 0 && startup > 0, "a time of zero or less");
  std::printf("Probing %zu files (%zu bytes of reports)\n", AFiles.size(), reportBytes);
  std::printf("  probe in process:                         %8.3f ms per file\n", ours * 1000);
  std::printf("  ffmpeg, every file in one process:        %8.3f ms per file (probe / tool %.2f; its start-up,\n"
              "                                            %.1f ms, is %.0f%% of its run)\n",
              tool * 1000, ours / tool, startup * 1000, 100 * startup / (tool * AFiles.size()));
  std::printf("  ffprobe -show_streams, a process a file:  %8.3f ms per file (probe / tool %.2f)\n", each * 1000,
              ours / each);
}

// The best of three runs of AStep, in seconds.
template <typename TStep>
double BestOfThree(TStep AStep) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    AStep();
    best = std::min(best, Seconds(start));
  }
  return best;
}

void BenchDecoding(const std::string& AFile, TPossible& APossible) {
  int frames = 0;
  const double ours = BestOfThree([&] {
    TAVProbe probe(nullptr);
    if (!probe.LoadFile(AFile)) {
      std::printf("could not open %s: %s\n", AFile.c_str(), probe.LastErrMsg().c_str());
      return;
    }
    frames = 0;
    while (probe.Decode()) ++frames;
  });

  const std::string quoted = fixtures::Quoted(AFile);
  auto timeTool = [&](const std::string& AOptions) {
    return BestOfThree([&] {
      (void)fixtures::Run("ffmpeg -nostdin -v error " + AOptions + " -i " + quoted + " -an -f null - 2>/dev/null");
    });
  };
  const double toolOneThread = timeTool("-threads 1");
  const double toolDefault = timeTool("");
  // The tool's start-up: the same command on one picture of a generated source.
  const double startup = BestOfThree([] {
    (void)fixtures::Run("ffmpeg -nostdin -v error -f lavfi -i color=size=16x16:duration=0.04 -f null - 2>/dev/null");
  });

  const double oneThread = toolOneThread - startup, defaults = toolDefault - startup;
  const double reference = std::min(oneThread, defaults);
  APossible.Expect(ours > 0 && startup > 0 && startup * 5 < std::min(toolOneThread, toolDefault),
                "the tool's start-up is not a small part of its decoding run (or a time is zero)");
  std::printf("Decoding %d pictures of %s (best of 3 each, opening included; ffmpeg start-up %.1f ms taken off,\n"
              "  %.0f%% of the tool's faster run)\n",
              frames, fs::path(AFile).filename().c_str(), startup * 1000,
              100 * startup / std::min(toolOneThread, toolDefault));
  std::printf("  probe Decode:                 %8.1f frames/s  (probe / the faster tool %.2f)\n", frames / ours,
              reference / ours);
  std::printf("  ffmpeg -threads 1 -f null:    %8.1f frames/s%s\n", frames / oneThread,
              oneThread <= defaults ? "  (the faster: the reference)" : "");
  std::printf("  ffmpeg -f null (default):     %8.1f frames/s%s\n", frames / defaults,
              defaults < oneThread ? "  (the faster: the reference)" : "");
}

}  // namespace

int main() {
  SetAllocatorLimits();  // as the program does first
  if (!FFLoader().Load(ProbeLibraries)) {
    std::printf("cannot load the media libraries: %s\n", FFLoader().LastErrMsg().c_str());
    return 1;
  }
  const fs::path dir = fixtures::ScratchFolder("probe-bench");
  TPossible possible;
  BenchProbing(MakeFiles(dir, 1000), possible);
  // Seconds of 720p decoding, beside the tool's start-up of a few hundred ms: MPEG-4 decodes
  // several times faster than VP8, so its clip is longer (7500 pictures against 3000).
  BenchDecoding(fixtures::Make(
      "bench-720p-300s.mp4", "-f lavfi -i testsrc=size=1280x720:rate=25:duration=300 -c:v mpeg4 -q:v 4 -g 50 -f mp4"),
      possible);
  BenchDecoding(fixtures::Make("bench-720p-120s-vp8.webm",
                               "-f lavfi -i testsrc=size=1280x720:rate=25:duration=120 -c:v libvpx -b:v 2M "
                               "-deadline realtime -cpu-used 8 -f webm"),
                possible);
  fs::remove_all(dir);
  FFLoader().Unload(ProbeLibraries);
  return possible.Holds ? 0 : 1;
}
