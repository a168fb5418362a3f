#pragma once
// A window manager (openbox) on a test's own X server, for what only a managed desktop shows:
// where the manager puts and keeps windows, which window has the keyboard. It runs while the
// object lives and is stopped with it.

#include <sys/types.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/PrivateXServer.h"
#include "tests/support/SetupMissing.h"

namespace test_x_server {

class TWindowManager {
 public:
  // Starts openbox on the server Display and waits until it manages windows.
  explicit TWindowManager(const std::string& Display);
  ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // Empty when it runs, else why not.
  [[nodiscard]] const std::string& Why() const { return why_; }

 private:
  std::string Start(const std::string& Display);

  pid_t pid_ = 0;
  std::string why_;
};

// OnX with openbox managing the server's windows; skips the test when the manager cannot run.
inline void OnXWithWindowManager(const std::function<void(TX11Display*, const std::string&)>& Act, int Width = 1024,
                                 int Height = 768) {
  OnX(
      [&](TX11Display* X11, const std::string& Server) {
        TWindowManager manager(Server);
        if (!manager.Why().empty()) SKIP_OR_FAIL_UNDER_CI() << manager.Why();
        Act(X11, Server);
      },
      Width, Height);
}

}  // namespace test_x_server
