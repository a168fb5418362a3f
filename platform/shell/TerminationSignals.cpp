#include "platform/shell/TerminationSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/controls/Application.h"
#include "platform/core/ProcessHandlers.h"
#include "platform/core/Thread.h"
#include "platform/controls/Forms.h"
#include "platform/windowing/MessageQueue.h"

namespace {

// A log-out or `kill` (SIGTERM), Ctrl+C (SIGINT), the terminal or session going away (SIGHUP).
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// Ctrl+\ (SIGQUIT): its default, which ends the process at once, whatever it is doing.
constexpr int kAtOnce = SIGQUIT;

// What the handler reads: lock-free atomics only.
std::atomic<int> write_end{-1};
struct sigaction previous[kSignalCount];
struct sigaction previousAtOnce;

// Where the serving of a signal stands. While the first is served, a later one is noted in the
// bits above kLaterShift (its number); only the first such one counts, and the one after it ends
// the process at once.
constexpr int kIdle = 0;     // no signal is being served
constexpr int kServing = 1;  // a signal's close is on its way or running
constexpr int kClosed = 2;   // its close has run, and the program ends
constexpr int kLaterShift = 8;
std::atomic<int> state{kIdle};

// Ends the process as Signal's default does. In a handler the signal is blocked until it returns:
// it ends the process then.
void EndAsTheDefaultDoes(int Signal) {
  ::signal(Signal, SIG_DFL);
  ::raise(Signal);
}

void OnSignal(int Signal) {
  const int saved = errno;
  int now = state.load();
  for (;;) {
    if (now == kIdle) {
      if (!state.compare_exchange_weak(now, kServing)) continue;
      const char byte = 1;
      const int fd = write_end.load();
      if (fd >= 0) (void)!::write(fd, &byte, 1);
    } else if (now == kServing) {
      // The close under way keeps what it keeps; the process ends once it has run.
      if (!state.compare_exchange_weak(now, kServing | Signal << kLaterShift)) continue;
    } else {
      // After the close has run, or with a later signal noted already (a close that does not
      // end, and a person who asks a third time): this one is not held back.
      EndAsTheDefaultDoes(Signal);
    }
    break;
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

// Outside a handler: the signal's default, for this thread too.
[[noreturn]] void EndBy(int Signal) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, Signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  EndAsTheDefaultDoes(Signal);
  // Our handler put back meanwhile (Keep) ended it just the same; nothing is left to run.
  std::_Exit(128 + Signal);
}

// The application's answer to a caught signal: its main form closes as when the user closes it;
// without one, the loop ends. The signal is served once the close has run: when the program goes
// on (its main form refused to close), the next signal is served as the first was; when it ends,
// a signal that came during the close ends the process now, and one that comes later at once.
void CloseTheProgram(TApplication* app, HWND Target, UINT Message) {
  if (auto* main = dynamic_cast<TCustomForm*>(app->MainForm())) main->Close();
  else app->Terminate();
  MSG quit;
  const bool ending = app->Terminated() || PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
  const int later = state.exchange(ending ? kClosed : kIdle) >> kLaterShift;
  if (later == 0) return;
  if (ending) EndBy(later);
  // The close was refused: the signal noted meanwhile is served as a first one.
  int idle = kIdle;
  if (state.compare_exchange_strong(idle, kServing)) PostMessage(Target, Message, 0, 0);
}

void InstallDefault(int Signal, struct sigaction* Previous) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(Signal, &action, Previous);
}

}  // namespace

TTerminationSignals::TTerminationSignals() {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
  app_ = Application();
  target_ = app_->Handle();
  message_ = RegisterWindowMessage("TerminationSignal");
  try {
    watcher_ = StartSystemThread([this] { Watch(); });
  } catch (const std::exception&) {  // no thread to be had (std::system_error), no memory
    // Nothing could serve a caught signal: they keep the handling they had.
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  const UINT message = message_;
  TApplication* app = app_;
  const HWND target = target_;
  app_->HookMainWindow(
      [message, app, target](TMessage& M) {
        if (M.Msg != message) return false;
        CloseTheProgram(app, target, message);
        return true;
      },
      this);
  state = kIdle;
  write_end = pipe_[1];
  for (int i = 0; i < kSignalCount; ++i) Install(kSignals[i], &previous[i]);
  InstallDefault(kAtOnce, &previousAtOnce);
  AddProcessHandlerKeeper(Keep);
}

TTerminationSignals::~TTerminationSignals() {
  if (pipe_[0] < 0) return;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
  ::sigaction(kAtOnce, &previousAtOnce, nullptr);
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
  struct sigaction now {};
  ::sigaction(kAtOnce, nullptr, &now);
  if (now.sa_handler != SIG_DFL) InstallDefault(kAtOnce, nullptr);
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
