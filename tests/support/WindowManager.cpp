#include "tests/support/WindowManager.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/PollUntil.h"
#include "tests/support/RunProgram.h"
#include "tests/support/WindowManagerWait.h"

namespace test_x_server {

namespace {

// The manager first owns its selection; then it takes windows (tests/support/WindowManagerWait.h).
std::string WaitUntilManaging(XDisplay* Probe) {
  if (!test_wait::PollUntil([&] { return XGetSelectionOwner(Probe, XInternAtom(Probe, "WM_S0", False)) != 0; }))
    return "the window manager did not start";
  // The watchdog only ends a start a fault makes endless.
  return test_wm::TakesWindows(Probe, std::chrono::steady_clock::now() + test_wait::kWatchdog)
             ? std::string{}
             : "the window manager manages nothing";
}

}  // namespace

TWindowManager::TWindowManager(const std::string& Display) { why_ = Start(Display); }

TWindowManager::~TWindowManager() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::string TWindowManager::Start(const std::string& Display) {
  const std::string openbox = test_programs::FindProgram("openbox");
  if (openbox.empty()) return "no window manager (openbox) is installed";
  // A home of its own: the manager reads and writes its settings there.
  pid_ = test_programs::Spawn({openbox, "--sm-disable"}, {"DISPLAY=" + Display,
                                                         "HOME=" + std::filesystem::temp_directory_path().string(),
                                                         "PATH=/usr/bin:/bin"});
  if (pid_ == 0) return "openbox did not start";
  XDisplay* probe = XOpenDisplay(Display.c_str());
  if (!probe) return "the X server does not answer";
  const std::string why = WaitUntilManaging(probe);
  XCloseDisplay(probe);
  return why;
}

}  // namespace test_x_server
