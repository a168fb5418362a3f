#include "tests/support/WindowManager.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/PollUntil.h"
#include "tests/support/RunProgram.h"

#define Region X11Region
#define Display XDisplay
#define Screen XScreen
#define Time X11Time
#include <X11/Xlib.h>
#undef Region
#undef Display
#undef Screen
#undef Time

namespace test_x_server {

namespace {

// The manager owns its selection before it manages anything, and a window mapped while it
// starts may be passed over: small windows are mapped until one is taken (it gets WM_STATE).
std::string WaitUntilManaging(XDisplay* Probe) {
  const Atom selection = XInternAtom(Probe, "WM_S0", False), wmState = XInternAtom(Probe, "WM_STATE", False);
  if (!test_wait::PollUntil([&] { return XGetSelectionOwner(Probe, selection) != 0; }))
    return "the window manager did not start";
  const auto managed = [&](Window W) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(Probe, W, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return count > 0;
  };
  // The watchdog only ends a start a fault makes endless; a loaded machine takes more canaries.
  const auto watchdog = std::chrono::steady_clock::now() + test_wait::kWatchdog;
  while (std::chrono::steady_clock::now() < watchdog) {
    const Window canary = XCreateSimpleWindow(Probe, DefaultRootWindow(Probe), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(Probe, canary);
    XSync(Probe, False);
    bool taken = false;
    for (int poll = 0; poll < 20 && !taken; ++poll) {
      // The manager says nothing when it takes a window: WM_STATE is looked for now and then.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      taken = managed(canary);
    }
    XDestroyWindow(Probe, canary);
    XSync(Probe, False);
    if (taken) return {};
  }
  return "the window manager manages nothing";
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
  std::vector<std::string> env{"DISPLAY=" + Display, "HOME=" + std::filesystem::temp_directory_path().string(),
                               "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{openbox, "--sm-disable"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = 0;
    return "openbox did not start";
  }
  XDisplay* probe = XOpenDisplay(Display.c_str());
  if (!probe) return "the X server does not answer";
  const std::string why = WaitUntilManaging(probe);
  XCloseDisplay(probe);
  return why;
}

}  // namespace test_x_server
