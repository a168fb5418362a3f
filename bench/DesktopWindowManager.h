#pragma once
// A window manager on the benchmark's X server, as a user's desktop has one: openbox is started
// on the process's display for the run when no manager owns the screen, and stopped at its end,
// so windows go through what a desktop adds (reparenting, placement, configure and expose
// traffic). Include it after the program's own headers (it brings Xlib).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/WindowManagerWait.h"

extern char** environ;

namespace benchwm {

class TDesktopWindowManager {
 public:
  // Starts openbox on DISPLAY unless a manager runs there already (then that one is used).
  // Describe() says which; a server that could not get one runs the benchmark all the same, and
  // says so.
  TDesktopWindowManager() {
    XDisplay* probe = XOpenDisplay(nullptr);
    if (!probe) {
      state_ = "no X server";
      return;
    }
    if (XGetSelectionOwner(probe, XInternAtom(probe, "WM_S0", False)) != 0)
      state_ = "the window manager that runs on the X server";
    else
      Start(probe);
    XCloseDisplay(probe);
  }
  ~TDesktopWindowManager() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
  TDesktopWindowManager(const TDesktopWindowManager&) = delete;
  TDesktopWindowManager& operator=(const TDesktopWindowManager&) = delete;

  [[nodiscard]] const std::string& Describe() const { return state_; }

 private:
  void Start(XDisplay* AProbe) {
    const std::string openbox = test_programs::FindProgram("openbox");
    if (openbox.empty()) {
      state_ = "NO window manager (openbox is not installed)";
      return;
    }
    // The process's environment (the display and its authority) with a home of the manager's own:
    // the user's openbox settings play no part.
    home_ = (std::filesystem::temp_directory_path() / ("bench-wm-" + std::to_string(::getpid()))).string();
    std::vector<std::string> env{"HOME=" + home_};
    for (char** entry = environ; *entry; ++entry)
      if (std::string_view(*entry).substr(0, 5) != "HOME=") env.emplace_back(*entry);
    pid_ = test_programs::Spawn({openbox, "--sm-disable"}, std::move(env));
    if (pid_ == 0) {
      state_ = "NO window manager (openbox did not start)";
      return;
    }
    const bool managed = test_wm::TakesWindows(AProbe, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    state_ = managed ? "openbox, started for this run" : "openbox started but manages NO window";
  }

  pid_t pid_ = 0;
  std::string home_;
  std::string state_;
};

}  // namespace benchwm
