// SIGTERM, SIGINT, SIGHUP (a terminal or a session gone) and SIGQUIT turned into the main form's
// close on the GUI thread: from the application's loop and from a modal window's, after a
// library replaced the handlers (and Keep put them back), and the previous handlers back once
// the object is gone.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <vector>

#include "platform/shell/TerminationSignals.h"
#include "tests/PollUntil.h"
#include "tests/platform/FormFixture.h"
#include "tests/platform/Watchdog.h"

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
    TProgram() {
      main = CreateForm<TForm>(&app);
      main->SetBounds(10, 10, 200, 150);
      main->OnCloseQuery = [this](TObject*, bool& CanClose) {
        ++closeQueries;
        CanClose = true;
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
    // A library installs its own, as SDL does where it finds the default.
    ::signal(SIGTERM, ForeignHandler);
    TTerminationSignals::Keep();
    foreign_calls = 0;
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(program.RunUntilItEnds());
    EXPECT_EQ(foreign_calls, 0);
    EXPECT_EQ(program.closeQueries, 1);
  }
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(HandlerOf(signals[i]), before[i]) << signals[i];
}

}  // namespace
