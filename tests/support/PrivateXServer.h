#pragma once
// An Xvfb server of a test's own on the first free display, and a way to run part of a test with
// the process's display on it: windows of tests running beside it never cover what it reads, and
// input sent to it (xdotool, tests/support/RunProgram.h) reaches only the test's windows.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/windowing/Display.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/x11/X11Display.h"
#include "tests/support/SetupMissing.h"

namespace test_x_server {

// Ends with the object.
class TPrivateXServer {
 public:
  explicit TPrivateXServer(int Width = 1024, int Height = 768) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
      }
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return;
    }
    // The server writes its display number once it listens; an absent program closes the pipe.
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~TPrivateXServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  TPrivateXServer(const TPrivateXServer&) = delete;
  TPrivateXServer& operator=(const TPrivateXServer&) = delete;

  // ":N", or empty when the server did not start.
  [[nodiscard]] const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Runs Act with the process's display on a private X server (its name given), then puts the
// previous display back; skips the test when Xvfb cannot be started.
inline void OnX(const std::function<void(TX11Display*, const std::string&)>& Act, int Width = 1024,
                int Height = 768) {
  TPrivateXServer server(Width, Height);
  if (server.Name().empty()) SKIP_OR_FAIL_UNDER_CI() << "Xvfb could not be started";
  auto opened = TX11Display::Open(server.Name().c_str());
  ASSERT_NE(opened, nullptr) << "the X server " << server.Name() << " does not answer";
  TX11Display* x11 = opened.get();
  std::unique_ptr<TDisplay> previous = SetDisplay(std::move(opened));
  SetThreadEventSource(x11);
  Act(x11, server.Name());
  SetThreadEventSource(nullptr);
  SetDisplay(std::move(previous));
}

}  // namespace test_x_server
