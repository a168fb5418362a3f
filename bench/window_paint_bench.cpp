// Speed of repainting the program's own skinned main window (803 x 540, its skin, tool bar,
// choosers, preview panel and a job list of 30 rows): the whole window invalidated and repainted,
// and the job list alone, on the headless display (painting only, the reference) and, when an X
// server answers, on the X11 display (the frame reaches the server before the clock stops).
// Reported as milliseconds per frame; the target for the whole window is under 8.
//
// On the X11 display two ways of sending pictures are measured side by side: shared memory
// (MIT-SHM) and plain XPutImage. "present" is the time of the frame less the painting measured on
// the headless display in the same run; the aim for the whole window's presentation is under 2 ms.
// Build without the sanitizers (scripts/bench does).
//
// Usage: bench_window_paint_bench [frames]   (default 200)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ConverterDialogs.h"
#include "app/Project1.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit5.h"
#include "app/Unit6.h"
#include "bench/BatchBenchSupport.h"
#include "bench/BenchDialogs.h"
#include "lib/controls/vlSkinCtrlsViews.h"
#include "platform/controls/Application.h"
#include "platform/windowing/Display.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Window.h"
#include "platform/x11/X11Display.h"
#include "tests/app/MemoryConversionView.h"
#include "tests/app/ProgramWindows.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRows = 30;

using benchwindow::TBenchDialogs;

struct TFigures {
  double full = 0;  // ms per whole-window frame
  double list = 0;  // ms per job-list repaint
};

// The windows made as the program makes them, with the rows added through the window.
TFigures Run(const char* AName, int AFrames, TX11Display* AX, const fs::path& ARoot,
             const std::vector<std::string>& AClips) {
  TBenchDialogs dialogs;
  memory_conversion::TMemoryAfterRunActions actions;
  main_window::TProgramWindows program(ARoot, dialogs, actions);
  TApplication& app = program.app;
  TConverterWindows& windows = program.windows;
  TForm1* main = program.main;
  main->Show();
  dialogs.files = AClips;
  main->Button8Click();
  // A long add goes on in steps from the message loop.
  while (main->Adding()) app.HandleMessage();
  const auto settle = [&] {
    for (int round = 0; round < 3; ++round) app.ProcessMessages();
    if (AX) AX->Sync();
  };
  settle();
  const auto measure = [&](HWND ATarget) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < AFrames; ++f) {
      RedrawWindow(ATarget, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      app.ProcessMessages();  // paints and hands the changed part to the display
      if (AX) AX->Sync();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / AFrames;
  };
  TFigures r;
  r.full = measure(main->Handle());
  r.list = measure(main->lvFiles->Handle());
  std::printf("%-24s whole window %7.3f ms   job list %7.3f ms   (%d rows, %dx%d)\n", AName, r.full, r.list,
              main->Jobs().Count(), main->Width(), main->Height());
  bool canClose = false;
  main->FormCloseQuery(canClose);
  delete windows.Form6;
  delete windows.Form5;
  delete windows.Form2;
  delete windows.Form1;
  settle();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const fs::path root = batchbench::ScratchFolder("window-paint-bench");
  fs::create_directories(root / "program");
  fs::create_directories(root / "home");
  std::ofstream(root / "program" / "option.ini") << "[OutPath]\nOutPath=" << (root / "out").string() << "\n";
  fs::create_directories(root / "clips");
  const std::vector<std::string> clips = batchbench::MakeClips(root / "clips", kRows, 1);

  const TFigures headless = Run("headless (paint only)", frames, nullptr, root, clips);
  if (auto x11 = TX11Display::Open()) {
    TX11Display* x = x11.get();
    auto previous = SetDisplay(std::move(x11));
    SetThreadEventSource(x);
    x->UseSharedMemory(true);
    const bool shm = x->SharedMemoryInUse();
    const TFigures shared = Run(shm ? "x11 shared memory" : "x11 (no shared memory)", frames, x, root, clips);
    x->UseSharedMemory(false);
    const TFigures plain = Run("x11 XPutImage", frames, x, root, clips);
    SetThreadEventSource(nullptr);
    SetDisplay(std::move(previous));
    std::printf("present (frame less painting): shared memory %.3f ms, XPutImage %.3f ms per whole window "
                "(aim < 2 ms); job list %.3f / %.3f ms\n",
                shared.full - headless.full, plain.full - headless.full, shared.list - headless.list,
                plain.list - headless.list);
    std::printf("whole window, all told: target < 8 ms: %s\n", shared.full < 8 ? "met" : "missed");
  } else {
    std::printf("x11                      (no X server)\n");
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
