// A long hole in a recording's times, filled through the main window's code path: a clip of 5 s,
// a hole of 1, 5 or 10 hours in its pictures and its sound, and 5 s more (a recording paused that
// long: 320x240 H.264 at 25 pictures a second, a 48 kHz stereo tone in MP3, in Matroska), added
// as the add operation adds it under the MPG (6), MP4 (1) and RM (14) presets and converted by the
// conversion control, each run in a process of its own: its peak memory, the seconds its row shows
// 0 %, the longest its row's progress stands still, its wall time and its processor time. Beside
// it, the ffmpeg tool converting the same clip with the same codecs, rates and sizes, in a
// process of its own: its peak memory, wall time and processor time. The tool fills the pictures'
// hole at a constant rate as the converter does, but leaves the sound's hole a jump in its times
// (asked to fill it with silence, aresample's async, it held 3 GB for a 1-hour hole and gave up).
// Aim: a preset's peak the same (within 50 MB) for every hole, and the row moving through every
// fill. Prints its figures; it checks nothing but their possibility (a failed run fails the
// benchmark). Build without the sanitizers for meaningful numbers (scripts/bench does).
//
// Usage: bench_gap_fill_bench [hours...] [mpg] [mp4] [rm]   (default: 1 5 10, every preset)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ConversionControl.h"
#include "bench/BatchBenchSupport.h"
#include "bench/PresetBenchSupport.h"
#include "platform/windowing/MessageQueue.h"
#include "tests/support/PumpMessages.h"
#include "tests/app/MemoryConversionView.h"
#include "tests/app/PresetJobs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point AStart) { return std::chrono::duration<double>(Clock::now() - AStart).count(); }

// 5 s, a hole of AHours hours in both streams, 5 s.
std::string GapClip(int AHours) {
  const std::string shift = std::to_string(AHours * 3600);
  return fixtures::Make("bench-gap-" + std::to_string(AHours) + "h.mkv",
                        "-f lavfi -i " +
                            fixtures::Quoted("testsrc=size=320x240:rate=25:duration=10,setpts=PTS+gte(T\\,5)*" + shift +
                                             "/TB") +
                            " -f lavfi -i " +
                            fixtures::Quoted("sine=frequency=440:sample_rate=48000:duration=10,asetpts=PTS+gte(T\\,5)*" +
                                             shift + "/TB") +
                            " -fps_mode passthrough -ac 2 -c:v libx264 -preset veryfast -c:a libmp3lame -b:a 128k -f matroska");
}

// What the row showed while the control converted the clip.
struct TRowFigures {
  double AtZero = -1;  // seconds from the start until the progress left 0 %
  double Still = -1;   // the longest the shown progress stood still, seconds
  double Total = -1;   // seconds from the start to the batch's end
  bool Ok = false;     // the row reached 100 % and the control said nothing
};

// One row of AClip under APreset, converted by the conversion control as the window converts it,
// the GUI thread serving its messages and calls; the row's progress text is read at every turn.
TRowFigures ConvertRow(const std::string& AClip, int APreset, const fs::path& AOutDir) {
  TRowFigures figures;
  if (!batchbench::LoadConverterLibraries()) return figures;
  preset_jobs::TPresetJobs presets(AOutDir.string());
  const int row = presets.AddJob(AClip, APreset);
  TConvexa convexa(nullptr);
  memory_conversion::TMemoryConversionView view;
  memory_conversion::TMemoryAfterRunActions actions;
  TConversionSettings settings;
  TConversionControl control(convexa, presets.jobs, presets.folder, view, actions, [&] { return settings; });
  const auto start = Clock::now();
  control.Start();
  std::string shown = presets.jobs.SubItem(row, TJobSubItem::jsProgress);
  auto changed = start;
  figures.Still = 0;
  while (control.State() != TConversionState::csEnded) {
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the GUI thread's loop, which nothing wakes here
    const std::string now = presets.jobs.SubItem(row, TJobSubItem::jsProgress);
    if (now == shown) continue;
    figures.Still = std::max(figures.Still, Seconds(changed));
    changed = Clock::now();
    if (figures.AtZero < 0 && now != "0%" && !now.empty()) figures.AtZero = Seconds(start);
    shown = now;
  }
  figures.Total = Seconds(start);
  figures.Still = std::max(figures.Still, Seconds(changed));
  figures.Ok = shown == "100%" && view.warnings.empty();
  if (!view.warnings.empty()) std::fprintf(stderr, "control: %s\n", view.warnings.front().c_str());
  return figures;
}

struct TProcess {
  bool Ok = false;
  double Seconds = 0;
  double CpuSeconds = 0;  // user and system, every thread
  double PeakMiB = 0;
  TRowFigures Row;  // the control's run only
};

// Runs AChild in a process of its own; its figures come back through a pipe.
template <typename F>
TProcess InChild(F&& AChild) {
  int channel[2];
  TProcess result;
  if (::pipe(channel) != 0) return result;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    const TRowFigures row = AChild();
    const bool written = ::write(channel[1], &row, sizeof row) == static_cast<ssize_t>(sizeof row);
    ::_exit(written && row.Ok ? 0 : 1);
  }
  ::close(channel[1]);
  if (pid > 0 && ::read(channel[0], &result.Row, sizeof result.Row) != static_cast<ssize_t>(sizeof result.Row))
    result.Row = TRowFigures{};
  ::close(channel[0]);
  int status = 0;
  struct rusage usage {};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    result.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.PeakMiB = usage.ru_maxrss / 1024.0;
    const auto seconds = [](const timeval& ATime) { return static_cast<double>(ATime.tv_sec) + ATime.tv_usec / 1e6; };
    result.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
  result.Seconds = Seconds(start);
  return result;
}

TProcess RunTool(const std::string& AClip, const std::string& AArguments, const std::string& AOutput) {
  const std::string command = "ffmpeg -nostdin -v error -y -i " + fixtures::Quoted(AClip) + " " + AArguments +
                              " " + fixtures::Quoted(AOutput);
  return InChild([&] {
    TRowFigures done;
    done.Ok = std::system(command.c_str()) == 0;
    return done;
  });
}

// The tool's arguments for what APreset gives AClip. Read in a process of its own: making the row
// may open the clip, and the parent stays without the libraries and threads a fork must not copy.
std::string ToolArgumentsOf(const std::string& AClip, int APreset, const fs::path& AOutDir) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    const std::string text = presetbench::ToolArguments(presetbench::PresetOutput(AClip, AOutDir, APreset));
    ::_exit(::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[1024];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(channel[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, int> named[] = {{"mpg", 6}, {"mp4", 1}, {"rm", 14}};
  std::vector<int> hours, presets;
  for (int i = 1; i < argc; ++i) {
    const auto preset = std::find_if(std::begin(named), std::end(named),
                                     [&](const auto& AName) { return std::strcmp(AName.first, argv[i]) == 0; });
    if (preset != std::end(named))
      presets.push_back(preset->second);
    else
      hours.push_back(std::atoi(argv[i]));
  }
  if (hours.empty()) hours = {1, 5, 10};
  if (presets.empty()) presets = {6, 1, 14};
  const fs::path dir = batchbench::ScratchFolder("gap-fill-bench");
  std::printf("Clips of 5 s + a hole of N hours in pictures and sound + 5 s (320x240 H.264 at 25/s, MP3 48 kHz)\n");
  std::printf("  %-4s %5s | %-50s | %-30s\n", "", "", "conversion control (window's path)", "ffmpeg tool");
  std::printf("  %-4s %5s | %9s %7s %7s %8s %7s %7s | %9s %8s %7s\n", "pre.", "hole", "peak MiB", "0 % s", "still s",
              "total s", "cpu s", "load", "peak MiB", "total s", "cpu s");
  bool possible = true;
  for (const int preset : presets) {
    for (const int hole : hours) {
      const std::string clip = GapClip(hole);
      const fs::path out = dir / (std::to_string(preset) + "-" + std::to_string(hole));
      fs::create_directories(out);
      const std::string load = batchbench::LoadAverage();
      const TProcess ours = InChild([&] { return ConvertRow(clip, preset, out); });
      const std::string arguments = ToolArgumentsOf(clip, preset, out / "probe");
      const std::string extension = preset == 6 ? ".mpg" : preset == 1 ? ".mp4" : ".rm";
      const TProcess tool = RunTool(clip, arguments, (out / ("tool" + extension)).string());
      std::printf("  %-4d %4dh | %9.1f %7.1f %7.1f %8.1f %7.1f %7s | %9.1f %8.1f %7.1f%s\n", preset, hole,
                  ours.PeakMiB, ours.Row.AtZero, ours.Row.Still, ours.Row.Total, ours.CpuSeconds, load.c_str(),
                  tool.PeakMiB, tool.Seconds, tool.CpuSeconds, ours.Ok && tool.Ok ? "" : "  IMPOSSIBLE FIGURE: a run failed");
      std::fflush(stdout);
      possible = possible && ours.Ok && tool.Ok;
      fs::remove_all(out);
    }
  }
  fs::remove_all(dir);
  return possible ? 0 : 1;
}
