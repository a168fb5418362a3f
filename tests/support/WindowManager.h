#pragma once
// A window manager on an X server, as a user's desktop has one. ManagesWindows waits until the
// manager takes windows; TWindowManager starts openbox on the process's display for a run when
// no manager owns the screen, and stops it at its end, so windows go through what a desktop adds
// (reparenting, placement, configure and expose traffic).
//
// Xlib's names the program's own headers use too are renamed here; include this header after
// them (Xlib's macros, None, Bool, True ..., stay defined).
#define Display XDisplay
#define Screen XScreen
#define Time XTime
#include <X11/Xlib.h>
#undef Time
#undef Screen
#undef Display

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/RunProgram.h"

extern char** environ;

namespace test_wm {

// Whether the manager owning ADisplay's screen takes a window by ADeadline. It owns its
// selection before it manages anything, and a window mapped while it starts may be passed over:
// small windows are mapped until one is taken (it gets WM_STATE). The manager says nothing when it
// takes a window, so this looks now and then; a loaded machine takes more canaries.
inline bool ManagesWindows(XDisplay* ADisplay, std::chrono::steady_clock::time_point ADeadline) {
  const Atom wmState = XInternAtom(ADisplay, "WM_STATE", False);
  bool managed = false;
  while (!managed && std::chrono::steady_clock::now() < ADeadline) {
    const Window canary = XCreateSimpleWindow(ADisplay, DefaultRootWindow(ADisplay), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(ADisplay, canary);
    XSync(ADisplay, False);
    for (int poll = 0; poll < 20 && !managed; ++poll) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(ADisplay, canary, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data);
      if (data) XFree(data);
      managed = count > 0;
    }
    XDestroyWindow(ADisplay, canary);
    XSync(ADisplay, False);
  }
  return managed;
}

class TWindowManager {
 public:
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // Starts openbox on DISPLAY unless a manager runs there already (then it is used as it is).
  // Describe() says which; a server without a manager that could not get one runs the benchmark
  // all the same, and says so.
  TWindowManager() {
    XDisplay* probe = XOpenDisplay(nullptr);
    if (!probe) {
      state_ = "no X server";
      return;
    }
    const Atom selection = XInternAtom(probe, "WM_S0", False);
    if (XGetSelectionOwner(probe, selection) != 0) {
      state_ = "the window manager that runs on the X server";
    } else {
      Start(probe, selection);
    }
    XCloseDisplay(probe);
  }

  ~TWindowManager() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  [[nodiscard]] const std::string& Describe() const { return state_; }

 private:
  void Start(XDisplay* AProbe, Atom ASelection) {
    const std::string openbox = test_programs::FindProgram("openbox");
    if (openbox.empty()) {
      state_ = "NO window manager (openbox is not installed)";
      return;
    }
    // Its own home: the user's openbox settings play no part.
    home_ = "/tmp/bench-wm-" + std::to_string(::getpid());
    std::vector<std::string> env{"HOME=" + home_};
    for (char** entry = environ; *entry; ++entry)
      if (std::string_view(*entry).substr(0, 5) != "HOME=") env.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{openbox, "--sm-disable"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = 0;
      state_ = "NO window manager (openbox did not start)";
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (XGetSelectionOwner(AProbe, ASelection) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool managed = ManagesWindows(AProbe, deadline);
    state_ = managed ? "openbox, started for this run" : "openbox started but manages NO window";
  }

  pid_t pid_ = 0;
  std::string home_;
  std::string state_;
};

}  // namespace test_wm
