// SIGTERM, SIGINT, SIGHUP (a terminal or a session gone) and SIGQUIT turned into the main form's
// close on the GUI thread: from the application's loop and from a modal window's, after a
// library replaced the handlers (and Keep put them back), and the previous handlers back once
// the object is gone. A second signal while the first is served ends the process; one after a
// close the main form refused is served as the first was (each seen in a process of its own).

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ProcessHandlers.h"
#include "platform/shell/TerminationSignals.h"
#include "tests/PollUntil.h"
#include "tests/platform/FormFixture.h"
#include "tests/platform/Watchdog.h"
#include "tests/support/ChildCase.h"

namespace {

std::atomic<int> foreign_calls{0};
void ForeignHandler(int) { ++foreign_calls; }

void (*HandlerOf(int Signal))(int) {
  struct sigaction now {};
  ::sigaction(Signal, nullptr, &now);
  return now.sa_handler;
}

class TerminationSignalsTest : public FormWorld {
 protected:
  // An application of the case's own (one that ended cannot run again) with a shown main form
  // whose close queries are counted.
  struct TProgram {
    TApplication app{nullptr};
    TForm* main = nullptr;
    int closeQueries = 0;
    // Runs in each close query before it answers; the form closes unless it clears CanClose.
    std::function<void(bool& CanClose)> onCloseQuery;
    TProgram() {
      main = CreateForm<TForm>(&app);
      main->SetBounds(10, 10, 200, 150);
      main->OnCloseQuery = [this](TObject*, bool& CanClose) {
        ++closeQueries;
        CanClose = true;
        if (onCloseQuery) onCloseQuery(CanClose);
      };
      main->Show();
    }
    bool RunUntilItEnds() {
      return test_wait::PollUntil([this] { return app.Terminated(); }, [this] { app.ProcessMessages(); });
    }
  };
};

TEST_F(TerminationSignalsTest, EachSignalClosesTheMainFormAndEndsTheLoop) {
  TWatchdog watchdog("termination signals", 60000);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    TProgram program;
    TTerminationSignals signals;
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_TRUE(program.RunUntilItEnds());
    EXPECT_EQ(program.closeQueries, 1) << "closed as the user closes it";
  }
}

TEST_F(TerminationSignalsTest, ASignalEndsAModalWindowAndTheProgram) {
  TWatchdog watchdog("a signal under a modal window", 60000);
  TProgram program;
  TTerminationSignals signals;
  auto* dialog = CreateForm<TForm>(nullptr);
  dialog->SetBounds(50, 50, 120, 80);
  dialog->OnShow = [](TObject*) { ::raise(SIGTERM); };
  EXPECT_EQ(dialog->ShowModal(), mrCancel) << "the modal window ends with the program";
  EXPECT_EQ(program.closeQueries, 1);
  EXPECT_TRUE(program.RunUntilItEnds());
  delete dialog;
}

TEST_F(TerminationSignalsTest, AHandlerALibraryPutInIsReplacedAndThePreviousOnesComeBack) {
  TWatchdog watchdog("a library's handler", 60000);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
  std::vector<void (*)(int)> before;
  for (const int signal : signals) before.push_back(HandlerOf(signal));
  {
    TProgram program;
    TTerminationSignals signals;
    // A library installs its own, as SDL does where it finds the default; its starter runs the
    // process's handler keepers, as the player does after starting SDL.
    ::signal(SIGTERM, ForeignHandler);
    KeepProcessHandlers();
    foreign_calls = 0;
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(program.RunUntilItEnds());
    EXPECT_EQ(foreign_calls, 0);
    EXPECT_EQ(program.closeQueries, 1);
  }
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(HandlerOf(signals[i]), before[i]) << signals[i];
}

// Two signals, in a process of its own (CHILD_MODE says when the second comes): it exits 0 when
// the program served both as closes and ended by the second.
TEST_F(TerminationSignalsTest, DISABLED_TwoSignals) {
  TWatchdog watchdog("two signals", 60000);
  const std::string mode = test_child::Given("CHILD_MODE");
  TProgram program;
  TTerminationSignals signals;
  if (mode == "while-served") {
    // The second comes while the close of the first runs: the signal's default ends the process.
    program.onCloseQuery = [](bool&) { ::raise(SIGTERM); };
    ::raise(SIGTERM);
    program.RunUntilItEnds();
    return;
  }
  // The first close is refused, as a program asking "really quit?" may refuse it.
  program.onCloseQuery = [&](bool& CanClose) { CanClose = program.closeQueries > 1; };
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_TRUE(test_wait::PollUntil([&] { return program.closeQueries == 1; }, [&] { program.app.ProcessMessages(); }));
  program.app.ProcessMessages();
  ASSERT_FALSE(program.app.Terminated()) << "the refused close left the program running";
  ASSERT_EQ(::raise(mode == "after-refusal-sigint" ? SIGINT : SIGTERM), 0);
  EXPECT_TRUE(program.RunUntilItEnds());
  EXPECT_EQ(program.closeQueries, 2) << "the second signal closed the main form again";
}

TEST(TerminationSignalsServing, ASecondSignalEndsTheProcessOnlyWhileTheFirstIsServed) {
  TWatchdog watchdog("two signals in a child", 120000);
  const struct {
    const char* mode;
    int status;  // the child's exit status (128 + the signal's number when one ended it)
  } cases[] = {
      {"while-served", 128 + SIGTERM},
      {"after-refusal", 0},
      {"after-refusal-sigint", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const pid_t child = test_child::StartCase("TerminationSignalsTest.DISABLED_TwoSignals",
                                              {std::string("CHILD_MODE=") + c.mode});
    ASSERT_GT(child, 0);
    EXPECT_EQ(test_child::WaitForCase(child), c.status);
  }
}

}  // namespace
