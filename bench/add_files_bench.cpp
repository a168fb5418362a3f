// Adding a folder of clips to the job list through the shown main window's own path (添加整个目录:
// the folder chooser answers with the folder), for 100 and 500 files, in a fresh window and again
// after ten add/清空 cycles of 500 files: the wall time until the add has ended and the window has
// handled everything it queued (repaints included), and the longest wait between two moments the
// list grew (how long the window went without showing progress). Beside it, measured in the same
// run on the same files: opening and probing each file once in this process, the least an add
// must do (the floor). Also each of the ten cycles' times, and the resident size and the log's
// lines after each add, which must not grow with the session. Runs with the memory settings the program sets at its start. Aims: 500
// files in 2 s or less, fresh and after the cycles alike; rows showing at least every few hundred
// milliseconds. Prints figures; it checks nothing. Build without the sanitizers (scripts/bench
// does); run under xvfb-run.
//
// Usage: bench_add_files_bench [largest count]   (default 500)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

// The floor: each file opened and probed once, in this process.
double ProbeAll(const std::vector<std::string>& AFiles) {
  TAVProbe probe(nullptr);
  const auto start = Clock::now();
  for (const std::string& file : AFiles)
    if (!probe.LoadFile(file)) std::printf("  probe failed: %s\n", probe.LastErrMsg().c_str());
  probe.CloseFile();
  return Seconds(start);
}

struct TAddFigures {
  double Seconds = 0;
  double LongestWait = 0;  // between the click (or a growth of the list) and the next growth
  int Rows = 0;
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
  AMain.N21->Click();
  noteGrowth();
  while (AMain.Adding()) {
    AApp.HandleMessage();
    noteGrowth();
  }
  Settle(AApp);
  figures.Seconds = Seconds(start);
  figures.Rows = AMain.Jobs().Count();
  return figures;
}

void Clear(TApplication& AApp, TForm1& AMain) {
  AMain.btnClearClick();
  Settle(AApp);
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator's limits the program sets at its start.
  SetAllocatorLimits();
  const int largest = argc > 1 ? std::clamp(std::atoi(argv[1]), 100, 500) : 500;
  std::unique_ptr<TX11Display> display = TX11Display::Open();
  if (!display) {
    std::printf("no X display (run under xvfb-run)\n");
    return 1;
  }
  TEventSource* events = display.get();
  std::unique_ptr<TDisplay> headless = SetDisplay(std::move(display));
  SetThreadEventSource(events);

  const fs::path root = batchbench::ScratchFolder("add-files-bench");
  fs::create_directories(root / "program");
  fs::create_directories(root / "home");
  std::vector<int> counts;
  for (int count : {100, 500})
    if (count <= largest) counts.push_back(count);
  if (counts.back() != largest) counts.push_back(largest);
  std::vector<std::vector<std::string>> clips;
  for (int count : counts) clips.push_back(batchbench::MakeClips(root / ("clips" + std::to_string(count)), count, 1));
  const fs::path warmUp = root / "warm-up";
  batchbench::MakeClips(warmUp, 1, 1);
  std::ofstream(root / "program" / "option.ini") << "[OutPath]\nOutPath=" << (root / "out").string() << "\n";
  std::printf("cores this process may run on: %d\n", ProcessorCores());
  {
    TBenchDialogs dialogs;
    memory_conversion::TMemoryAfterRunActions actions;
    TApplication app(nullptr);
    app.Initialize();
    TMainWindowSetup setup;
    setup.Folders.Program = (root / "program").string() + "/";
    setup.Folders.Home = (root / "home").string();
    setup.Dialogs = &dialogs;
    setup.AfterRun = &actions;
    TConverterWindows windows;
    CreateConverterWindows(app, setup, windows);
    TForm1* main = windows.Form1;
    main->Show();
    Settle(app);
    // One add and clear first: the libraries, the skin's pictures and the caches are in place.
    AddFolder(app, *main, dialogs, warmUp);
    Clear(app, *main);
    ReturnFreedMemory();

    // The floor at its best: the prober's libraries loaded first, the better of two runs.
    ProbeAll({clips.front().front()});
    std::vector<double> floors;
    for (const std::vector<std::string>& files : clips) floors.push_back(std::min(ProbeAll(files), ProbeAll(files)));
    std::printf("%-22s %6s %8s %10s %11s %9s %11s %10s\n", "window", "files", "add s", "floor s", "add/floor",
                "longest", "RSS MiB", "log lines");
    const auto measure = [&](const char* When) {
      for (std::size_t i = 0; i < counts.size(); ++i) {
        Clear(app, *main);
        const TAddFigures add = AddFolder(app, *main, dialogs, clips[i].front().substr(0, clips[i].front().rfind('/')));
        std::printf("%-22s %6d %8.3f %10.3f %10.2fx %7.0fms %11.1f %10d%s\n", When, counts[i], add.Seconds, floors[i],
                    add.Seconds / floors[i], add.LongestWait * 1e3, MiB(ResidentBytes()), main->mmoLog->Lines()->Count(),
                    add.Rows == counts[i] ? "" : "  (not every file listed)");
      }
    };
    measure("fresh");
    const fs::path biggest = clips.back().front().substr(0, clips.back().front().rfind('/'));
    std::printf("ten add/清空 cycles of %d files, add s:", counts.back());
    for (int cycle = 0; cycle < 10; ++cycle) {
      Clear(app, *main);
      std::printf(" %.3f", AddFolder(app, *main, dialogs, biggest).Seconds);
      std::fflush(stdout);
    }
    std::printf("\n");
    measure("after ten cycles");
    Clear(app, *main);
    bool canClose = false;
    main->FormCloseQuery(canClose);
    delete windows.Form6;
    delete windows.Form5;
    delete windows.Form2;
    delete windows.Form1;
  }
  SetThreadEventSource(nullptr);
  SetDisplay(std::move(headless));
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
