// The X server going away under a program (a log-out, a killed server): the program's ending runs
// on a thread of its own, while the GUI thread that met the loss never comes back into the
// program, and the process then exits with status 1. Seen in a process of its own on a private
// server (skipped without Xvfb).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/core/Thread.h"
#include "platform/windowing/Display.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Window.h"
#include "platform/x11/X11Display.h"
#include "tests/platform/Watchdog.h"
#include "tests/support/ChildCase.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/SetupMissing.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(X11ConnectionLoss, TheEndingRunsAndTheProcessExits) {
  TWatchdog watchdog("the X server killed under a program", 60000);
  auto server = std::make_unique<test_x_server::TPrivateXServer>();
  if (server->Name().empty()) SKIP_OR_FAIL_UNDER_CI() << "Xvfb could not be started";
  TTempFolder folder("x11-loss");
  const std::string note = folder.File("ending");
  test_child::TPipe ready;
  const pid_t child = test_child::StartCase(
      "X11ConnectionLossChild.DISABLED_WaitsForEventsUntilTheServerGoes",
      {"CHILD_DISPLAY=" + server->Name(), "CHILD_NOTE=" + note, "CHILD_READY=" + std::to_string(ready.Write)});
  ASSERT_GT(child, 0);
  ready.CloseWrite();
  ASSERT_EQ(ready.Take(), 'r') << "the child has its window and waits for events";

  server.reset();
  EXPECT_EQ(test_child::WaitForCase(child), 1);
  std::stringstream text;
  text << std::ifstream(note).rdbuf();
  EXPECT_EQ(text.str(), "ending on its own thread\n");
}

// The program of TheEndingRunsAndTheProcessExits: a window on CHILD_DISPLAY, an ending that notes
// in CHILD_NOTE where it runs, 'r' on CHILD_READY, then the GUI thread's event loop.
TEST(X11ConnectionLossChild, DISABLED_WaitsForEventsUntilTheServerGoes) {
  auto opened = TX11Display::Open(test_child::Given("CHILD_DISPLAY").c_str());
  ASSERT_NE(opened, nullptr);
  TX11Display* x = opened.get();
  std::unique_ptr<TDisplay> previous = SetDisplay(std::move(opened));
  SetThreadEventSource(x);
  WNDCLASS cls;
  cls.lpfnWndProc = DefWindowProc;
  cls.lpszClassName = "LossWindow";
  RegisterClass(&cls);
  HWND window =
      CreateWindowEx(0, "LossWindow", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const DWORD gui = GetCurrentThreadId();
  const std::string note = test_child::Given("CHILD_NOTE");
  TX11Display::SetConnectionLostEnding([gui, note] {
    std::ofstream(note) << (GetCurrentThreadId() == gui ? "ending on the GUI thread\n" : "ending on its own thread\n");
  });
  x->Sync();
  const int ready = std::atoi(test_child::Given("CHILD_READY").c_str());
  (void)!::write(ready, "r", 1);
  for (;;) {
    x->PumpEvents();
    x->WaitEvents(1000);
  }
}

}  // namespace
