// The X server killed under the converter (as at a log-out) while a batch runs and the preview is
// open on that server (SDL on a connection of its own): the batch is stopped as a close stops
// it, each file finished, playable and under its own name, no hidden file left, the options file
// as it was, standard error says what happened, and the program ends (its ending has a deadline of
// a few seconds).
// The converter runs in a process of its own on a private Xvfb (skipped without one).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/Project1.h"
#include "platform/controls/Application.h"
#include "platform/windowing/Display.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/x11/X11Display.h"
#include "tests/PollUntil.h"
#include "tests/Src/InputHold.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/app/PresetJobs.h"
#include "tests/app/ProgramWindows.h"
#include "tests/app/StoppedBatchFiles.h"
#include "tests/platform/Watchdog.h"
#include "tests/support/ChildCase.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/SetupMissing.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using enum TJobSubItem;

std::string TextOf(const fs::path& File) {
  std::stringstream text;
  text << std::ifstream(File, std::ios::binary).rdbuf();
  return text.str();
}

TEST(MainWindowDisplayLoss, AKilledServerEndsTheBatchAsAClose) {
  TWatchdog watchdog("the X server killed under a batch", 180000);
  auto server = std::make_unique<test_x_server::TPrivateXServer>(1280, 1024);
  if (server->Name().empty()) SKIP_OR_FAIL_UNDER_CI() << "Xvfb could not be started";
  TTempFolder root("display-loss");
  const fs::path out = root.Path() / "out";
  fs::create_directories(root.Path() / "program");
  fs::create_directories(root.Path() / "home");
  std::ofstream(root.Path() / "program" / "option.ini") << "[OutPath]\nOutPath=" << out.string() << "\n";
  const std::string errors = root.File("stderr.txt");
  test_child::TPipe ready;
  const pid_t child = test_child::StartCase(
      "MainWindowDisplayLossChild.DISABLED_ConvertsWithThePreviewOpen",
      {"CHILD_DISPLAY=" + server->Name(), "CHILD_ROOT=" + root.Path().string(),
       "CHILD_READY=" + std::to_string(ready.Write)},
      errors);
  ASSERT_GT(child, 0);
  ready.CloseWrite();
  ASSERT_EQ(ready.Take(), 'r') << "the batch runs and the preview is open: " << TextOf(errors);
  const std::string options = TextOf(root.Path() / "program" / "option.ini");

  server.reset();
  EXPECT_EQ(test_child::WaitForCase(child), 1);
  // Both lines: the ending ran to its end (the deadline, TX11Display::kDisplayLossDeadlineMs,
  // would have ended the process without the second).
  const std::string said = TextOf(errors);
  EXPECT_NE(said.find(std::string(kDisplayLostText) + kDisplayLostDoneText), std::string::npos) << said;
  stopped_batch::ExpectWholeFilesAndNoHiddenOne(out, {"clip0.avi", "clip1.avi"});
  EXPECT_EQ(TextOf(root.Path() / "program" / "option.ini"), options) << "the settings are kept";
}

// With no batch running, the lost display ends the program with one line that says only that:
// no stopped conversion, no files put in place.
TEST(MainWindowDisplayLoss, AKilledServerUnderAnIdleWindowSaysOnlyThat) {
  TWatchdog watchdog("the X server killed under an idle window", 180000);
  auto server = std::make_unique<test_x_server::TPrivateXServer>(1280, 1024);
  if (server->Name().empty()) SKIP_OR_FAIL_UNDER_CI() << "Xvfb could not be started";
  TTempFolder root("display-loss-idle");
  fs::create_directories(root.Path() / "program");
  fs::create_directories(root.Path() / "home");
  const std::string errors = root.File("stderr.txt");
  test_child::TPipe ready;
  const pid_t child = test_child::StartCase(
      "MainWindowDisplayLossChild.DISABLED_ConvertsWithThePreviewOpen",
      {"CHILD_DISPLAY=" + server->Name(), "CHILD_ROOT=" + root.Path().string(),
       "CHILD_READY=" + std::to_string(ready.Write), "CHILD_IDLE=1"},
      errors);
  ASSERT_GT(child, 0);
  ready.CloseWrite();
  ASSERT_EQ(ready.Take(), 'r') << "the window is shown: " << TextOf(errors);
  server.reset();
  EXPECT_EQ(test_child::WaitForCase(child), 1);
  const std::string said = TextOf(errors);
  EXPECT_NE(said.find(kDisplayLostIdleText), std::string::npos) << said;
  for (const char* stop : {kDisplayLostText, kDisplayLostDoneText, "转换"})
    EXPECT_EQ(said.find(stop), std::string::npos) << stop << " in " << said;
}

// The converter of AKilledServerEndsTheBatchAsAClose, as the program starts it (its windows, the
// display-loss ending) on CHILD_DISPLAY, with its program folder and home in CHILD_ROOT: two
// clips converting (held at 1 s of their 2), the preview open, 'r' on CHILD_READY, then the
// application's loop. With CHILD_IDLE the window is only shown before the 'r'.
TEST(MainWindowDisplayLossChild, DISABLED_ConvertsWithThePreviewOpen) {
  const std::string name = test_child::Given("CHILD_DISPLAY");
  const fs::path root = test_child::Given("CHILD_ROOT");
  ::setenv("DISPLAY", name.c_str(), 1);  // SDL's video opens the display it names
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto opened = TX11Display::Open(name.c_str());
  ASSERT_NE(opened, nullptr);
  TX11Display* x = opened.get();
  std::unique_ptr<TDisplay> previous = SetDisplay(std::move(opened));
  SetThreadEventSource(x);

  convexatest::TInputHold hold;
  main_window::TScriptedDialogs dialogs;
  memory_conversion::TMemoryAfterRunActions actions;
  main_window::TProgramWindows program(root, dialogs, actions);
  TApplication& app = program.app;
  const TDisplayLossEnding loss(*program.main);
  TForm1* main = program.main;
  main->Show();
  if (const char* idle = std::getenv("CHILD_IDLE"); idle && *idle == '1') {
    x->Sync();
    (void)!::write(std::atoi(test_child::Given("CHILD_READY").c_str()), "r", 1);
    app.Run();
    ADD_FAILURE() << "the loop ended without the display going";
    return;
  }

  std::vector<std::string> clips;
  ASSERT_NO_FATAL_FAILURE(stopped_batch::AddHeldClips(program, dialogs, hold, root, clips));
  const auto pump = [&] { app.ProcessMessages(); };
  ASSERT_TRUE(test_wait::PollUntil([&] { return main->FFPlayer->PlayState() != TPlayState::psStop; }, pump))
      << "the preview is open";
  ASSERT_NO_FATAL_FAILURE(stopped_batch::StartHeldBatch(program, hold, clips));
  x->Sync();
  const int ready = std::atoi(test_child::Given("CHILD_READY").c_str());
  (void)!::write(ready, "r", 1);
  app.Run();
  ADD_FAILURE() << "the loop ended without the display going";
}

}  // namespace
