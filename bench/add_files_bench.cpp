// Adding a folder of clips to the job list through the shown main window's own path (添加整个目录:
// the folder chooser answers with the folder), for 100 and 500 files of each of two kinds (small
// 320x240 MPEG-4 clips, and camera-like 1280x720 H.264 clips with AAC sound as phones and cameras
// make them; one second each, made at the start by the ffmpeg tool), on a desktop with a window
// manager (openbox, started for the run when none runs): in a fresh window (each folder added once
// in turn, in a process of its own, three such processes) and again after ten add/清空 cycles of
// 500 files (each folder added three times): the wall time until the add has ended and the window
// has handled everything it queued (repaints included), the process's processor time over it, and
// the longest wait between two moments the list grew (how long the window went without showing
// progress). An add's figure is the best of its three; their median is printed beside it. Beside
// them, measured in the same run on the same files just before: opening and probing each file
// once, the least an add must do (the floor), in a process of its own, the best of two runs with
// the allocator as the system sets it up and two with the program's limits and its freed memory
// kept as an add keeps it. Also each of the ten cycles' times, and the resident size and the log's
// lines after each add, which must not grow with the session. The window runs with the memory
// settings the program sets at its start. Aims: 500 files in 1 s or less and at most 1.5 times
// the floor, for both kinds, fresh and after the cycles alike; rows showing at least every few
// hundred milliseconds. Prints figures; it checks nothing, but fails on a figure that cannot be
// (an add or floor of no time, files not listed). Build without the sanitizers (scripts/bench
// does); run under xvfb-run. The processors a run may use should be alike: on a shared machine
// one slower than the others decides which of the runs is the best.
//
// Usage: bench_add_files_bench [largest count]   (default 500)

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Src/AVProbe.h"
#include "Src/FFmpeg.h"
#include "app/ConverterDialogs.h"
#include "app/Project1.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit5.h"
#include "app/Unit6.h"
#include "bench/BatchBenchSupport.h"
#include "bench/BenchDialogs.h"
#include "platform/controls/Application.h"
#include "platform/controls/Edit.h"
#include "platform/controls/Memo.h"
#include "platform/core/Memory.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Window.h"
#include "platform/x11/X11Display.h"
#include "tests/app/MemoryConversionView.h"
#include "tests/app/ProgramWindows.h"
// Last: it brings Xlib's macros.
#include "bench/DesktopWindowManager.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using benchwindow::TBenchDialogs;

double Seconds(Clock::time_point AStart) { return std::chrono::duration<double>(Clock::now() - AStart).count(); }

double MiB(std::size_t ABytes) { return static_cast<double>(ABytes) / (1024.0 * 1024.0); }

// Everything queued for the window (repaints, hints, news) handled.
void Settle(TApplication& AApp) {
  for (int round = 0; round < 3; ++round) AApp.ProcessMessages();
}

// This process's processor time (all threads), seconds.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Each file opened and probed once, in this process; seconds.
double ProbeAll(const std::vector<std::string>& AFiles) {
  TAVProbe probe(nullptr);
  const auto start = Clock::now();
  for (const std::string& file : AFiles)
    if (!probe.LoadFile(file)) std::printf("  probe failed: %s\n", probe.LastErrMsg().c_str());
  probe.CloseFile();
  return Seconds(start);
}

// The floor of each folder (every file of it probed, the better of two runs, the prober's
// libraries loaded first), printed one a line: run as "--floor FOLDER..." in a process that sets
// no allocator limits, or as "--floor-limited FOLDER..." in one with the program's limits and what
// the heaps free kept as an add keeps it.
int PrintFloors(int argc, char** argv) {
  std::optional<TFreedMemoryKept> kept;
  if (std::string(argv[1]) == "--floor-limited") {
    SetAllocatorLimits();
    kept.emplace();
  }
  if (!FFLoader().Load(ProbeLibraries)) return 1;
  for (int i = 2; i < argc; ++i) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(argv[i])) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    if (i == 2 && !files.empty()) ProbeAll({files.front()});
    std::printf("%.6f\n", std::min(ProbeAll(files), ProbeAll(files)));
  }
  return 0;
}

// The floors of the folders, from a process of this program's own run as AMode says; empty when
// it fails.
std::vector<double> FloorsIn(const char* AMode, const std::vector<fs::path>& AFolders) {
  std::string command = fixtures::Quoted(fs::read_symlink("/proc/self/exe").string()) + " " + AMode;
  for (const fs::path& folder : AFolders) command.append(1, ' ').append(fixtures::Quoted(folder.string()));
  std::vector<double> floors;
  for (const std::string& line : fixtures::Lines(fixtures::Run(command + " 2>/dev/null")))
    if (!line.empty()) floors.push_back(std::stod(line));
  if (floors.size() != AFolders.size()) floors.clear();
  return floors;
}

// The floor of each folder: the faster of a process with the allocator as the system sets it up
// and one with the program's limits (which of them is faster depends on the clips: large frames
// cost a plain allocator a mapping each).
std::vector<double> Floors(const std::vector<fs::path>& AFolders) {
  std::vector<double> floors = FloorsIn("--floor", AFolders);
  const std::vector<double> limited = FloorsIn("--floor-limited", AFolders);
  if (floors.empty() || limited.empty()) return {};
  for (std::size_t i = 0; i < floors.size(); ++i) {
    std::printf("  floor of folder %zu: %.3f s plain, %.3f s with the program's limits\n", i + 1, floors[i], limited[i]);
    floors[i] = std::min(floors[i], limited[i]);
  }
  return floors;
}

struct TAddFigures {
  double Seconds = 0;
  double Processor = 0;  // seconds of the process's processor time
  double LongestWait = 0;  // between the click (or a growth of the list) and the next growth
  int Rows = 0;
  double ResidentMiB = 0;  // after the add
  int LogLines = 0;        // after the add
};

// One add of the folder through the window's menu command, run as the program's message loop
// runs it.
TAddFigures AddFolder(TApplication& AApp, TForm1& AMain, TBenchDialogs& ADialogs, const fs::path& AFolder) {
  ADialogs.folders = {AFolder.string()};
  TAddFigures figures;
  const auto start = Clock::now();
  auto grown = start;
  int rows = AMain.Jobs().Count();
  const auto noteGrowth = [&] {
    if (AMain.Jobs().Count() == rows) return;
    rows = AMain.Jobs().Count();
    figures.LongestWait = std::max(figures.LongestWait, std::chrono::duration<double>(Clock::now() - grown).count());
    grown = Clock::now();
  };
  const double processor = ProcessSeconds();
  AMain.N21->Click();
  noteGrowth();
  while (AMain.Adding()) {
    AApp.HandleMessage();
    noteGrowth();
  }
  Settle(AApp);
  figures.Seconds = Seconds(start);
  figures.Processor = ProcessSeconds() - processor;
  figures.Rows = AMain.Jobs().Count();
  figures.ResidentMiB = MiB(ResidentBytes());
  figures.LogLines = AMain.mmoLog->Lines()->Count();
  return figures;
}

// The X display, set as the windows' display and as this thread's event source while it lives.
class TBenchDisplay {
 public:
  TBenchDisplay() {
    std::unique_ptr<TX11Display> display = TX11Display::Open();
    if (!display) return;
    TEventSource* events = display.get();
    headless_ = SetDisplay(std::move(display));
    SetThreadEventSource(events);
    open_ = true;
  }
  ~TBenchDisplay() {
    if (!open_) return;
    SetThreadEventSource(nullptr);
    SetDisplay(std::move(headless_));
  }
  TBenchDisplay(const TBenchDisplay&) = delete;
  TBenchDisplay& operator=(const TBenchDisplay&) = delete;
  [[nodiscard]] bool Open() const { return open_; }

 private:
  std::unique_ptr<TDisplay> headless_;
  bool open_ = false;
};

// The program's windows over the folders under ARoot (its program folder, home and output
// folder), the main window shown, with one add and clear of each warm-up folder done first: the
// libraries, the skin's pictures and the caches are in place.
class TBenchProgram {
 public:
  TBenchProgram(const fs::path& ARoot, const std::vector<fs::path>& AWarmUps) : program_(ARoot, dialogs_, actions_) {
    program_.main->Show();
    Settle(program_.app);
    for (const fs::path& warmUp : AWarmUps) {
      (void)Add(warmUp);
      Clear();
    }
    ReturnFreedMemory();
  }
  ~TBenchProgram() {
    Clear();
    bool canClose = false;
    program_.main->FormCloseQuery(canClose);
    delete program_.windows.Form6;
    delete program_.windows.Form5;
    delete program_.windows.Form2;
    delete program_.windows.Form1;
  }
  TBenchProgram(const TBenchProgram&) = delete;
  TBenchProgram& operator=(const TBenchProgram&) = delete;

  TAddFigures Add(const fs::path& AFolder) { return AddFolder(program_.app, *program_.main, dialogs_, AFolder); }
  void Clear() {
    program_.main->btnClearClick();
    Settle(program_.app);
  }

 private:
  TBenchDialogs dialogs_;
  memory_conversion::TMemoryAfterRunActions actions_;
  main_window::TProgramWindows program_;
};

// The warm-up folders under ARoot, one a kind of clip.
std::vector<fs::path> WarmUps(const fs::path& ARoot) {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(ARoot / "warm-up")) folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  return folders;
}

// Run as "--fresh ROOT FOLDER...": a fresh window over ROOT adds each folder once, in turn (the
// list cleared before each), and prints each add's figures on a line of its own.
int PrintFreshAdds(int argc, char** argv) {
  SetAllocatorLimits();
  const TBenchDisplay display;
  if (!display.Open() || argc < 3) return 1;
  TBenchProgram program(argv[2], WarmUps(argv[2]));
  for (int i = 3; i < argc; ++i) {
    program.Clear();
    const TAddFigures add = program.Add(argv[i]);
    std::printf("%.6f %.6f %.6f %d %.3f %d\n", add.Seconds, add.Processor, add.LongestWait, add.Rows, add.ResidentMiB,
                add.LogLines);
    std::fflush(stdout);
  }
  return 0;
}

// The figures of ARuns adds of each folder in a fresh window, each window in a process of its
// own: [run][folder]; empty when a process gives no figures.
std::vector<std::vector<TAddFigures>> FreshAdds(const fs::path& ARoot, const std::vector<fs::path>& AFolders,
                                                int ARuns) {
  std::string command = fixtures::Quoted(fs::read_symlink("/proc/self/exe").string()) + " --fresh " +
                        fixtures::Quoted(ARoot.string());
  for (const fs::path& folder : AFolders) command.append(1, ' ').append(fixtures::Quoted(folder.string()));
  std::vector<std::vector<TAddFigures>> runs;
  for (int run = 0; run < ARuns; ++run) {
    std::vector<TAddFigures> adds;
    for (const std::string& line : fixtures::Lines(fixtures::Run(command + " 2>/dev/null"))) {
      TAddFigures add;
      if (std::sscanf(line.c_str(), "%lf %lf %lf %d %lf %d", &add.Seconds, &add.Processor, &add.LongestWait, &add.Rows,
                      &add.ResidentMiB, &add.LogLines) == 6)
        adds.push_back(add);
    }
    if (adds.size() != AFolders.size()) return {};
    runs.push_back(std::move(adds));
  }
  return runs;
}

// The best of the adds (the one of least time), with the median time of them all.
struct TBestAdd {
  TAddFigures Best;
  double Median = 0;
};

TBestAdd BestOf(std::vector<TAddFigures> AAdds) {
  std::sort(AAdds.begin(), AAdds.end(), [](const TAddFigures& A, const TAddFigures& B) { return A.Seconds < B.Seconds; });
  return {AAdds.front(), AAdds[AAdds.size() / 2].Seconds};
}

constexpr int kRepeats = 3;  // adds of each folder a figure is the best of

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]).rfind("--floor", 0) == 0) return PrintFloors(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "--fresh") return PrintFreshAdds(argc, argv);
  // The allocator's limits the program sets at its start.
  SetAllocatorLimits();
  const int largest = argc > 1 ? std::clamp(std::atoi(argv[1]), 100, 500) : 500;
  const benchwm::TDesktopWindowManager manager;
  const TBenchDisplay display;
  if (!display.Open()) {
    std::printf("no X display (run under xvfb-run)\n");
    return 1;
  }

  const fs::path root = batchbench::ScratchFolder("add-files-bench");
  fs::create_directories(root / "program");
  fs::create_directories(root / "home");
  std::vector<int> sizes;
  for (int count : {100, 500})
    if (count <= largest) sizes.push_back(count);
  if (sizes.back() != largest) sizes.push_back(largest);
  // The kinds of clip, each in folders of every size: kinds[i] and counts[i] describe folders[i].
  struct TKind {
    const char* Name;
    const char* Folder;
    std::vector<std::string> (*Make)(const fs::path&, int, int);
  };
  const TKind kindsMade[] = {{"MPEG-4 320x240", "mpeg4", batchbench::MakeClips},
                             {"H.264 1280x720", "h264", batchbench::MakeHdClips}};
  std::vector<const TKind*> kinds;
  std::vector<int> counts;
  std::vector<fs::path> folders;
  for (const TKind& kind : kindsMade) {
    for (int count : sizes) {
      kinds.push_back(&kind);
      counts.push_back(count);
      folders.push_back(root / (std::string(kind.Folder) + std::to_string(count)));
      kind.Make(folders.back(), count, 1);
    }
  }
  for (const TKind& kind : kindsMade) kind.Make(root / "warm-up" / kind.Folder, 1, 1);
  std::ofstream(root / "program" / "option.ini") << "[OutPath]\nOutPath=" << (root / "out").string() << "\n";
  std::printf("cores this process may run on: %d; window manager: %s\n", ProcessorCores(), manager.Describe().c_str());
  std::printf("add = 添加整个目录 until the window is idle, the best of %d (median beside it); floor = every file\n"
              "probed once, one after another, in a process of its own (best of 2 runs and of 2 allocator\n"
              "set-ups, measured just before); load = 1-minute load average\n",
              kRepeats);
  std::printf("%-17s %-15s %6s %6s %8s %8s %8s %9s %10s %9s %9s %10s\n", "window", "clips", "files", "load", "add s",
              "median", "add cpu", "floor s", "add/floor", "longest", "RSS MiB", "log lines");
  std::string failure;
  const auto print = [&](const char* AWhen, std::size_t AFolder, const std::string& ALoad, const TBestAdd& AAdd,
                         double AFloor) {
    const TAddFigures& add = AAdd.Best;
    std::printf("%-17s %-15s %6d %6s %8.3f %8.3f %8.3f %9.3f %9.2fx %7.0fms %9.1f %10d\n", AWhen, kinds[AFolder]->Name,
                counts[AFolder], ALoad.c_str(), add.Seconds, AAdd.Median, add.Processor, AFloor, add.Seconds / AFloor,
                add.LongestWait * 1e3, add.ResidentMiB, add.LogLines);
    std::fflush(stdout);
    if (add.Rows != counts[AFolder]) failure = "not every file was listed";
    if (add.Seconds <= 0 || AFloor <= 0) failure = "a time of zero or less";
  };

  // Fresh windows, each in a process of its own.
  {
    const std::vector<double> floors = Floors(folders);
    const std::string load = batchbench::LoadAverage();
    const std::vector<std::vector<TAddFigures>> runs = FreshAdds(root, folders, kRepeats);
    if (floors.empty()) failure = "the floor's process gave no figures";
    if (runs.empty()) failure = "a fresh window's process gave no figures";
    for (std::size_t i = 0; i < folders.size() && failure.empty(); ++i) {
      std::vector<TAddFigures> adds;
      for (const std::vector<TAddFigures>& run : runs) adds.push_back(run[i]);
      print("fresh", i, load, BestOf(adds), floors[i]);
    }
  }
  // One window through ten cycles of the largest folder of each kind in turn, then each folder
  // added again.
  if (failure.empty()) {
    TBenchProgram program(root, WarmUps(root));
    for (std::size_t i = 0; i < folders.size() && failure.empty(); ++i) {
      if (counts[i] != sizes.back()) continue;
      std::printf("ten add/清空 cycles of %d %s files, add s:", counts[i], kinds[i]->Name);
      for (int cycle = 0; cycle < 10 && failure.empty(); ++cycle) {
        program.Clear();
        std::printf(" %.3f", program.Add(folders[i]).Seconds);
        std::fflush(stdout);
      }
      std::printf("\n");
    }
    const std::vector<double> floors = failure.empty() ? Floors(folders) : std::vector<double>{};
    if (failure.empty() && floors.empty()) failure = "the floor's process gave no figures";
    for (std::size_t i = 0; i < folders.size() && failure.empty(); ++i) {
      const std::string load = batchbench::LoadAverage();
      std::vector<TAddFigures> adds;
      for (int repeat = 0; repeat < kRepeats; ++repeat) {
        program.Clear();
        adds.push_back(program.Add(folders[i]));
      }
      print("after ten cycles", i, load, BestOf(adds), floors[i]);
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  if (!failure.empty()) {
    std::printf("FAILED: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
