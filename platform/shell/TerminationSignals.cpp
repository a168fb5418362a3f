#include "platform/shell/TerminationSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/controls/Application.h"
#include "platform/core/ProcessHandlers.h"
#include "platform/controls/Forms.h"
#include "platform/windowing/MessageQueue.h"

namespace {

// A log-out or `kill` (SIGTERM), Ctrl+C (SIGINT), the terminal or session going away (SIGHUP),
// Ctrl+\ (SIGQUIT).
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handler reads: lock-free atomics only.
std::atomic<int> write_end{-1};
std::atomic<bool> caught{false};
struct sigaction previous[kSignalCount];

void OnSignal(int Signal) {
  const int saved = errno;
  if (caught.exchange(true)) {
    // The first one is still being served: the signal's default, now.
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
  } else {
    const char byte = 1;
    const int fd = write_end.load();
    if (fd >= 0) (void)!::write(fd, &byte, 1);
  }
  errno = saved;
}

void Install(int Signal, struct sigaction* Previous) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  ::sigaction(Signal, &action, Previous);
}

// The application's answer to a caught signal: its main form closes as when the user closes it;
// without one, the loop ends. The signal is served once the close has run: when the program goes
// on (its main form refused to close), the next signal is served as the first was; when it ends,
// a second signal meanwhile ends the process at once.
void CloseTheProgram(TApplication* app) {
  if (auto* main = dynamic_cast<TCustomForm*>(app->MainForm())) main->Close();
  else app->Terminate();
  MSG quit;
  const bool ending = app->Terminated() || PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
  if (!ending) caught = false;
}

}  // namespace

TTerminationSignals::TTerminationSignals() {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
  app_ = Application();
  target_ = app_->Handle();
  message_ = RegisterWindowMessage("TerminationSignal");
  const UINT message = message_;
  TApplication* app = app_;
  app_->HookMainWindow(
      [message, app](TMessage& M) {
        if (M.Msg != message) return false;
        CloseTheProgram(app);
        return true;
      },
      this);
  watcher_ = std::thread([this] { Watch(); });
  caught = false;
  write_end = pipe_[1];
  for (int i = 0; i < kSignalCount; ++i) Install(kSignals[i], &previous[i]);
  AddProcessHandlerKeeper(Keep);
}

TTerminationSignals::~TTerminationSignals() {
  if (pipe_[0] < 0) return;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
  write_end = -1;
  const char stop = 0;
  (void)!::write(pipe_[1], &stop, 1);
  watcher_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
  app_->UnhookMainWindow(this);
}

void TTerminationSignals::Keep() {
  if (write_end.load() < 0) return;
  for (int s : kSignals) {
    struct sigaction now {};
    ::sigaction(s, nullptr, &now);
    if (now.sa_handler != OnSignal) Install(s, nullptr);
  }
}

void TTerminationSignals::Watch() {
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(pipe_[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;
    PostMessage(target_, message_, 0, 0);
  }
}
