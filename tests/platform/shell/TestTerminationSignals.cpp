// SIGTERM, SIGINT and SIGHUP (a terminal or a session gone) turned into the main form's close on
// the GUI thread: from the application's loop and from a modal window's, after a library replaced
// the handlers (and Keep put them back), and the previous handlers back once the object is gone. A
// second signal while the first is served ends the process once the first one's close has run; one
// after a close the main form refused is served as the first was; a third one while a close is
// held, and SIGQUIT at any time, end it at once (each seen in a process of its own).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

#include <atomic>
#include <cstdlib>
#include <string.h>
#include <unistd.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ProcessHandlers.h"
#include "platform/core/SyncObjs.h"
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
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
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

// Two signals, in a process of its own: CHILD_MODE says when the second comes, CHILD_FIRST and
// CHILD_SECOND which they are. The child tells its parent on CHILD_NEWS what it got to: 'c' once a
// close query has run to its end, 'e' once the loop has ended, 'x' after a signal that should have
// ended it. It exits 0 when the program served both as closes and ended by the second.
TEST_F(TerminationSignalsTest, DISABLED_TwoSignals) {
  TWatchdog watchdog("two signals", 60000);
  const std::string mode = test_child::Given("CHILD_MODE");
  const int first = std::atoi(test_child::Given("CHILD_FIRST").c_str());
  const int second = std::atoi(test_child::Given("CHILD_SECOND").c_str());
  const int news = std::atoi(test_child::Given("CHILD_NEWS").c_str());
  const auto tell = [news](char Byte) { (void)!::write(news, &Byte, 1); };
  TProgram program;
  TTerminationSignals signals;
  if (mode == "while-served" || mode == "after-close") {
    // The second comes while the close of the first runs (its batch stopping, its files being put
    // in place), or once that close has run.
    program.onCloseQuery = [&](bool&) {
      if (mode == "while-served") ::raise(second);
      tell('c');
    };
    ::raise(first);
    program.RunUntilItEnds();
    tell('e');
    if (mode == "after-close") ::raise(second);
    tell('x');
    return;
  }
  // The first close is refused, as a program asking "really quit?" may refuse it; the second comes
  // after that close, or during it.
  program.onCloseQuery = [&](bool& CanClose) {
    CanClose = program.closeQueries > 1;
    if (mode == "during-refusal" && program.closeQueries == 1) ::raise(second);
  };
  ASSERT_EQ(::raise(first), 0);
  ASSERT_TRUE(test_wait::PollUntil([&] { return program.closeQueries >= 1; }, [&] { program.app.ProcessMessages(); }));
  if (mode == "after-refusal") {
    program.app.ProcessMessages();
    ASSERT_FALSE(program.app.Terminated()) << "the refused close left the program running";
    ASSERT_EQ(::raise(second), 0);
  }
  EXPECT_TRUE(program.RunUntilItEnds());
  EXPECT_EQ(program.closeQueries, 2) << "the second signal closed the main form again";
}

// A second signal while the first is served lets the first one's close run to its end (what it
// keeps is kept) and then ends the process at once, by the second signal's default; one after the
// close has run ends it at once; one after a refused close, or during it, is served as the first
// was. Log-outs send SIGTERM and SIGHUP, a terminal's Ctrl+C SIGINT.
TEST(TerminationSignalsServing, ASecondSignalEndsTheProcessOnceTheFirstOnesCloseHasRun) {
  TWatchdog watchdog("two signals in a child", 120000);
  const struct {
    const char* mode;
    int first, second;
    const char* news;  // what the child got to
    int status;        // its exit status (128 + the signal's number when one ended it)
  } cases[] = {
      {"while-served", SIGTERM, SIGTERM, "c", 128 + SIGTERM},
      {"while-served", SIGINT, SIGINT, "c", 128 + SIGINT},
      {"while-served", SIGHUP, SIGTERM, "c", 128 + SIGTERM},
      {"after-close", SIGTERM, SIGTERM, "ce", 128 + SIGTERM},
      {"after-refusal", SIGTERM, SIGTERM, "", 0},
      {"after-refusal", SIGTERM, SIGINT, "", 0},
      {"during-refusal", SIGTERM, SIGHUP, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ": " + sigabbrev_np(c.first) + " then " + sigabbrev_np(c.second));
    test_child::TPipe news;
    const pid_t child = test_child::StartCase(
        "TerminationSignalsTest.DISABLED_TwoSignals",
        {std::string("CHILD_MODE=") + c.mode, "CHILD_FIRST=" + std::to_string(c.first),
         "CHILD_SECOND=" + std::to_string(c.second), "CHILD_NEWS=" + std::to_string(news.Write)});
    ASSERT_GT(child, 0);
    news.CloseWrite();
    std::string told;
    for (char byte; (byte = news.Take()) != 0;) told += byte;
    EXPECT_EQ(test_child::WaitForCase(child), c.status);
    if (c.status != 0) {
      EXPECT_EQ(told, c.news);
    }
  }
}

// A close held on the GUI thread (as by an output whose file system stalls mid-write) after a
// first signal, in a process of its own: CHILD_FIRST is raised on the GUI thread, and a thread of
// the child raises each of CHILD_LATER (numbers joined by ',') in turn once the close is held,
// telling CHILD_NEWS '1', '2', ... after each it lived through; then it lets the close go on, which
// tells 'c' at its end, and 'e' once the loop has ended.
TEST_F(TerminationSignalsTest, DISABLED_AHeldClose) {
  TWatchdog watchdog("a held close", 60000);
  (void)::prctl(PR_SET_DUMPABLE, 0);  // SIGQUIT's default leaves no core behind
  const int first = std::atoi(test_child::Given("CHILD_FIRST").c_str());
  std::vector<int> later;
  for (std::string rest = test_child::Given("CHILD_LATER"); !rest.empty();) {
    const size_t comma = rest.find(',');
    later.push_back(std::atoi(rest.substr(0, comma).c_str()));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  const int news = std::atoi(test_child::Given("CHILD_NEWS").c_str());
  const auto tell = [news](char Byte) { (void)!::write(news, &Byte, 1); };
  TEvent held, released;
  TProgram program;
  TTerminationSignals signals;
  program.onCloseQuery = [&](bool&) {
    held.SetEvent();
    (void)released.WaitFor(INFINITE);
    tell('c');
  };
  std::thread asker([&] {
    (void)held.WaitFor(INFINITE);
    for (size_t i = 0; i < later.size(); ++i) {
      ::raise(later[i]);
      tell(static_cast<char>('1' + i));
    }
    released.SetEvent();
  });
  ::raise(first);
  program.RunUntilItEnds();
  tell('e');
  asker.join();
}

// A close that does not end (held here) can still be ended by the person who asked for it: a
// third termination signal ends the process at once, by its default, while the second still
// waits for the close; SIGQUIT (Ctrl+\) ends it at once whenever it comes.
TEST(TerminationSignalsServing, AThirdSignalOrSIGQUITEndsAHeldCloseAtOnce) {
  TWatchdog watchdog("signals during a held close", 120000);
  const struct {
    int first;
    std::vector<int> later;
    const char* news;  // what the child got to
    int status;        // its exit status (128 + the signal's number when one ended it)
  } cases[] = {
      {SIGTERM, {SIGTERM}, "1c", 128 + SIGTERM},           // the second waits for the close
      {SIGTERM, {SIGTERM, SIGINT}, "1", 128 + SIGINT},     // the third does not
      {SIGINT, {SIGINT, SIGINT}, "1", 128 + SIGINT},       // Ctrl+C thrice
      {SIGHUP, {SIGTERM, SIGHUP}, "1", 128 + SIGHUP},      // a session's end, then a hang-up
      {SIGTERM, {SIGQUIT}, "", 128 + SIGQUIT},             // Ctrl+\ during the close
      {SIGINT, {SIGINT, SIGQUIT}, "1", 128 + SIGQUIT},     // ... after a second Ctrl+C
      {SIGQUIT, {}, "", 128 + SIGQUIT},                    // ... on a program doing nothing
  };
  for (const auto& c : cases) {
    std::string later;
    for (const int signal : c.later) later += (later.empty() ? "" : ",") + std::to_string(signal);
    std::string trace = sigabbrev_np(c.first);
    for (const int signal : c.later) trace += std::string(" then ") + sigabbrev_np(signal);
    SCOPED_TRACE(trace);
    test_child::TPipe news;
    const pid_t child = test_child::StartCase(
        "TerminationSignalsTest.DISABLED_AHeldClose",
        {"CHILD_FIRST=" + std::to_string(c.first), "CHILD_LATER=" + later,
         "CHILD_NEWS=" + std::to_string(news.Write)});
    ASSERT_GT(child, 0);
    news.CloseWrite();
    std::string told;
    for (char byte; (byte = news.Take()) != 0;) told += byte;
    EXPECT_EQ(test_child::WaitForCase(child), c.status);
    EXPECT_EQ(told, c.news);
  }
}

}  // namespace
