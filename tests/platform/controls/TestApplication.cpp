/*
 * Tests the application object: it is the current application while it lives, forwards help
 * requests, forgets a freed main form, and runs its message loop until Terminate. They also cover
 * keyed message hooks, worker threads' queued calls, exceptions in handlers and in their reports,
 * OnIdle, and showing the main form. Each ApplicationTest gets a fresh application and a hidden
 * window whose handler logs WM_USER by its wParam, throws for WM_USER + 1 and + 2, and ends the
 * loop on WM_CLOSE. Tests that call Run hold a TWatchdog, so a loop that never ends fails the
 * program instead of hanging.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/FormFixture.h"
#include "tests/platform/Watchdog.h"
#include "platform/controls/Application.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/core/Thread.h"
#include "platform/windowing/Window.h"

namespace {

class ApplicationTest : public ::testing::Test {
 protected:
  TApplication app{nullptr};
  std::vector<std::string> log;
  // Members are made in declaration order, so app and log exist before this window, and its
  // handler reaches them through this.
  HWND window = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == WM_USER) log.push_back("user " + std::to_string(m.WParam));
    // An exception of the program's own kind, for the test of OnException.
    if (m.Msg == WM_USER + 1) throw EConvertError("handler failed");
    // A standard allocation failure, which the loop reports as EOutOfMemory with the message "Out
    // of memory".
    if (m.Msg == WM_USER + 2) throw std::bad_alloc();
    // Terminate queues the quit behind what is already waiting, so a WM_USER posted after WM_CLOSE
    // is still dispatched.
    if (m.Msg == WM_CLOSE) app.Terminate();
  });
  // The destructor body runs before the members are destroyed, so the window goes while app and
  // log still live.
  ~ApplicationTest() override { DeallocateHWnd(window); }
};

TEST_F(ApplicationTest, IsTheCurrentApplicationWhileItLives) {
  EXPECT_EQ(Application(), &app);
  {
    // A second application takes over as current and gives it back when it is destroyed.
    TApplication inner(nullptr);
    EXPECT_EQ(Application(), &inner);
  }
  EXPECT_EQ(Application(), &app);
  // The title defaults to the program's file name.
  EXPECT_TRUE(app.ExeName().ends_with("/" + app.Title())) << app.ExeName();
  // The name of this test program, taken from ExeName's last path part.
  EXPECT_EQ(app.Title(), "tests_platform");
  app.SetTitle("转换器");
  app.SetHelpFile("help.chm");
  EXPECT_EQ(app.Title(), "转换器");
  EXPECT_EQ(app.HelpFile(), "help.chm");
}

TEST_F(ApplicationTest, HelpRequestsGoToOnHelpAndFailWithoutIt) {
  // With no OnHelp set, a help request fails.
  EXPECT_FALSE(app.HelpContext(12)) << "no help viewer of its own";
  std::vector<std::intptr_t> asked;
  app.OnHelp = [&](WORD Command, std::intptr_t Data, bool&) {
    EXPECT_EQ(Command, HELP_CONTEXT);
    asked.push_back(Data);
    // The request's result is OnHelp's result: context 12 succeeds, context 0 fails.
    return Data != 0;
  };
  EXPECT_TRUE(app.HelpContext(12));
  EXPECT_FALSE(app.HelpContext(0));
  EXPECT_EQ(asked, (std::vector<std::intptr_t>{12, 0}));
}

TEST_F(ApplicationTest, MainFormIsForgottenWhenFreed) {
  auto* form = new TComponent(nullptr);
  app.SetMainForm(form);
  EXPECT_EQ(app.MainForm(), form);
  // Freeing the form clears MainForm, so the application holds no pointer to a freed form.
  delete form;
  EXPECT_EQ(app.MainForm(), nullptr);
}

// Trace: 1 is dispatched, 2 is marked handled by OnMessage and never reaches the window, WM_CLOSE
// terminates, and 3 still arrives before the quit.
TEST_F(ApplicationTest, RunDispatchesUntilTerminateAndOnMessageCanSwallow) {
  TWatchdog dog("Run until Terminate");
  app.Initialize();
  app.OnMessage = [&](MSG& msg, bool& handled) {
    if (msg.message == WM_USER && msg.wParam == 2) {
      log.push_back("swallowed 2");
      handled = true;
    }
  };
  PostMessage(window, WM_USER, 1, 0);
  PostMessage(window, WM_USER, 2, 0);
  PostMessage(window, WM_CLOSE, 0, 0);
  PostMessage(window, WM_USER, 3, 0);  // before the quit that WM_CLOSE posts
  app.Run();
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(log, (std::vector<std::string>{"user 1", "swallowed 2", "user 3"}));
}

TEST_F(ApplicationTest, KeyedMessageHooksChainNewestFirstAndSurviveOutOfOrderRemoval) {
  // Three components hook the loop the way skinned menus and popups do: each stores its own
  // key, and they leave in an order unrelated to their arrival.
  int menuBar = 0, imagesMenu = 0, preview = 0;
  std::vector<std::string> seen;
  // A hook that records only WM_USER and marks it handled when wParam equals swallow; no posted
  // value is 0, so a swallow of 0 never handles.
  auto recorder = [&](const std::string& name, WPARAM swallow) {
    return [&seen, name, swallow](MSG& msg, bool& handled) {
      if (msg.message != WM_USER) return;
      seen.push_back(name + " " + std::to_string(msg.wParam));
      if (msg.wParam == swallow) handled = true;
    };
  };
  app.OnMessage = recorder("OnMessage", 0);
  app.AddMessageHook(recorder("bar", 1), &menuBar);
  app.AddMessageHook(recorder("images", 2), &imagesMenu);
  app.AddMessageHook(recorder("preview", 0), &preview);
  EXPECT_TRUE(app.HasMessageHook(&imagesMenu));

  struct Case {
    const char* what;
    std::function<void()> change;
    WPARAM posted;
    std::vector<std::string> expected;
  };
  // Each case's change builds on the ones before it, so the order matters: in the fourth, the old
  // bar hook would have swallowed 1, but it was replaced by one that lets 1 reach the window.
  const std::vector<Case> cases = {
      {"all three, newest first, then OnMessage", [] {}, 5,
       {"preview 5", "images 5", "bar 5", "OnMessage 5", "user 5"}},
      {"a hook that handles ends the chain and the dispatch", [] {}, 2, {"preview 2", "images 2"}},
      {"the middle hook leaves first", [&] { app.RemoveMessageHook(&imagesMenu); }, 2,
       {"preview 2", "bar 2", "OnMessage 2", "user 2"}},
      {"re-adding under a present key replaces and makes it newest",
       [&] { app.AddMessageHook(recorder("bar again", 0), &menuBar); }, 1,
       {"bar again 1", "preview 1", "OnMessage 1", "user 1"}},
      {"removing an unknown key changes nothing", [&] { app.RemoveMessageHook(&seen); }, 3,
       {"bar again 3", "preview 3", "OnMessage 3", "user 3"}},
      {"the rest leave", [&] {
         app.RemoveMessageHook(&preview);
         app.RemoveMessageHook(&menuBar);
       }, 4, {"OnMessage 4", "user 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    seen.clear();
    log.clear();
    PostMessage(window, WM_USER, c.posted, 0);
    app.ProcessMessages();
    // Hook records first, then the window's log, so one list shows how far each message got.
    seen.insert(seen.end(), log.begin(), log.end());
    EXPECT_EQ(seen, c.expected);
  }
  EXPECT_FALSE(app.HasMessageHook(&menuBar));
}

// The second hook is the newest, so it runs first and removes both hooks before the first is
// reached, for message 1 and for message 2.
TEST_F(ApplicationTest, AMessageHookMayRemoveItselfAndOthersWhileRunning) {
  int first = 0, second = 0;
  std::vector<std::string> seen;
  app.AddMessageHook([&](MSG& msg, bool&) {
    if (msg.message != WM_USER) return;
    seen.push_back("first");
  }, &first);
  app.AddMessageHook([&](MSG& msg, bool&) {
    if (msg.message != WM_USER) return;
    seen.push_back("second");
    app.RemoveMessageHook(&second);  // frees this very function while it runs
    app.RemoveMessageHook(&first);
  }, &second);
  PostMessage(window, WM_USER, 1, 0);
  PostMessage(window, WM_USER, 2, 0);
  app.ProcessMessages();
  // A hook removed while the chain runs is not called afterwards: its owner may be gone.
  EXPECT_EQ(seen, (std::vector<std::string>{"second"}));
  // Removing hooks does not stop dispatch: both messages reach the window.
  EXPECT_EQ(log, (std::vector<std::string>{"user 1", "user 2"}));
}

TEST_F(ApplicationTest, RunServesWorkerThreadsCalls) {
  TWatchdog dog("Run serves Synchronize");
  std::vector<int> order;
  std::thread worker([&] {
    // Queued calls do not wait; the test expects them to run in the order queued.
    for (int i = 0; i < 50; ++i) TThread::Queue(nullptr, [&, i] { order.push_back(i); });
    // Synchronize blocks the worker until the loop runs it, after the 50 queued calls, so WM_CLOSE
    // is posted only once all 51 have run.
    TThread::Synchronize(nullptr, [&] { order.push_back(50); });
    PostMessage(window, WM_CLOSE, 0, 0);
  });
  app.Run();
  worker.join();
  ASSERT_EQ(order.size(), 51u);
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(ApplicationTest, AnExceptionInAHandlerIsReportedAndTheLoopGoesOn) {
  TWatchdog dog("Run with a failing handler");
  std::vector<std::string> reported;
  app.OnException = [&](TObject* sender, const Exception& e) {
    reported.push_back(e.Message);
    // The application itself is the sender of the report.
    EXPECT_EQ(sender, &app);
  };
  PostMessage(window, WM_USER + 1, 0, 0);
  PostMessage(window, WM_USER, 7, 0);
  PostMessage(window, WM_CLOSE, 0, 0);
  app.Run();
  EXPECT_EQ(reported, std::vector<std::string>{"handler failed"});
  EXPECT_EQ(log, std::vector<std::string>{"user 7"});
}

// Memory that could not be had is reported as EOutOfMemory, and a report that fails in turn (its
// message box needs memory too) is told on standard error: neither ends the loop, or the program.
TEST_F(ApplicationTest, AFailureToReportAFailureDoesNotEndTheLoop) {
  TWatchdog dog("Run with a failing report");
  std::vector<std::string> reported;
  app.OnException = [&](TObject*, const Exception& e) {
    reported.push_back(std::string(dynamic_cast<const EOutOfMemory*>(&e) ? "memory: " : "") + e.Message);
    // The report itself fails each time, yet that failure is not reported again: reported holds
    // just the two entries.
    throw EOutOfMemory("Out of memory for the bitmap");
  };
  PostMessage(window, WM_USER + 2, 0, 0);
  PostMessage(window, WM_USER + 1, 0, 0);
  PostMessage(window, WM_USER, 7, 0);
  PostMessage(window, WM_CLOSE, 0, 0);
  app.Run();
  // The bad_alloc is reported first as EOutOfMemory, then the program's own exception, and user 7
  // is still dispatched.
  EXPECT_EQ(reported, (std::vector<std::string>{"memory: Out of memory", "handler failed"}));
  EXPECT_EQ(log, std::vector<std::string>{"user 7"});
}

TEST_F(ApplicationTest, OnIdleRunsWhenTheQueueIsEmpty) {
  TWatchdog dog("OnIdle");
  int idle_calls = 0;
  app.OnIdle = [&](TObject* sender, bool& done) {
    EXPECT_EQ(sender, &app);
    ++idle_calls;
    // done = false asks for the next call at once instead of waiting for a message.
    done = false;  // call again without waiting
    // The message posted on the third call is dispatched between idle calls.
    if (idle_calls == 3) PostMessage(window, WM_USER, 1, 0);
    if (idle_calls == 5) app.Terminate();
  };
  app.Run();
  // Exactly five calls: after Terminate on the fifth, OnIdle is not called again.
  EXPECT_EQ(idle_calls, 5);
  EXPECT_EQ(log, std::vector<std::string>{"user 1"});
}

TEST_F(ApplicationTest, ProcessMessagesDispatchesWhatIsWaitingAndReturns) {
  PostMessage(window, WM_USER, 1, 0);
  PostMessage(window, WM_USER, 2, 0);
  app.ProcessMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"user 1", "user 2"}));
  // ProcessMessages dispatches without ending anything, unlike Run.
  EXPECT_FALSE(app.Terminated());
}

struct MainFormCase {
  const char* name;
  bool showMainForm;
  TWindowState state;
  bool shown;
};

// A fresh application per case: once Run has ended, the application stays terminated.
class ApplicationMainFormTest : public FormWorld, public ::testing::WithParamInterface<MainFormCase> {};

TEST_P(ApplicationMainFormTest, RunShowsTheMainFormUnlessShowMainFormIsOff) {
  const MainFormCase& c = GetParam();
  TWatchdog dog("Run with a main form");
  TForm* form = MakeForm(Bounds(10, 10, 200, 100));
  form->SetWindowState(c.state);
  ASSERT_FALSE(form->Visible()) << "a form is made hidden";
  app.SetMainForm(form);
  app.ShowMainForm = c.showMainForm;
  bool visibleInLoop = false;
  app.OnIdle = [&](TObject*, bool& done) {
    // Read while the loop runs, so it shows whether Run showed the form before its first idle
    // call; a form without a window counts as hidden.
    visibleInLoop = form->HandleAllocated() && IsWindowVisible(form->Handle());
    done = false;
    app.Terminate();
  };
  app.Run();
  EXPECT_EQ(form->Visible(), c.shown);
  EXPECT_EQ(visibleInLoop, c.shown);
  if (c.shown) {
    // A form shown minimized keeps the state set before Run.
    EXPECT_EQ(form->WindowState(), c.state);
  }
}

// Each instance is named after its case's name.
INSTANTIATE_TEST_SUITE_P(Cases, ApplicationMainFormTest,
                         ::testing::Values(MainFormCase{"Shown", true, TWindowState::wsNormal, true},
                                           MainFormCase{"KeptHidden", false, TWindowState::wsNormal, false},
                                           MainFormCase{"ShownMinimized", true, TWindowState::wsMinimized, true}),
                         [](const ::testing::TestParamInfo<MainFormCase>& info) { return std::string(info.param.name); });

}  // namespace
