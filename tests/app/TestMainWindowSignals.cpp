// The signals that close the program (SIGTERM, SIGINT, SIGHUP) while the converter's windows
// run: the main window closes as when the user closes it, with the preview open (SDL started after
// the handlers) and with a batch running, whose files are finished, play and take their names; also
// when a second signal follows the first (a log-out's SIGTERM and SIGHUP, Ctrl+C pressed twice),
// which ends the program by its default once those files are in place.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string.h>
#include <vector>

#include "Src/FFPlay.h"
#include "platform/core/Thread.h"
#include "platform/shell/TerminationSignals.h"
#include "tests/PollUntil.h"
#include "tests/Src/InputHold.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/app/PreviewPanelWorld.h"
#include "tests/app/PresetJobs.h"
#include "tests/app/ProgramWindows.h"
#include "tests/app/StoppedBatchFiles.h"
#include "tests/platform/Watchdog.h"
#include "tests/support/ChildCase.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace main_window;
using enum TJobSubItem;

// A minute of a larger picture: still converting when the signal comes, however slow the machine
// (shared with the conversion tests, made once).
std::string MinuteClip() {
  return fixtures::Make("long-av-60.mp4",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=60 -f lavfi -i sine=duration=60 "
                        "-c:v mpeg4 -c:a aac -f mp4");
}

class MainWindowSignalsTest : public MainWindowWorld {
 protected:
  void SetUp() override {
    MainWindowWorld::SetUp();
    if (HasFatalFailure()) return;
    StartShownWithFolders();
  }
  // The application's loop runs until it ends, as the program's does.
  bool RunUntilTheLoopEnds() {
    return test_wait::PollUntil([this] { return app.Terminated(); }, [this] { app.ProcessMessages(); });
  }
  [[nodiscard]] int Logged(const std::string& Line) const {
    const std::vector<std::string> lines = LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), Line));
  }
  // A clip added, the preview open on it (paused).
  void OpenThePreview() {
    const fs::path clip = clips / "preview.mp4";
    fs::copy_file(preview_world::QuadrantClip(), clip, fs::copy_options::overwrite_existing);
    dialogs.files.push_back({clip.string()});
    main->Button8Click();
    ASSERT_TRUE(test_wait::PollUntil([&] { return Logged("预览：暂停") > 0; }, [] { skinned_test_form::Pump(); }))
        << testing::PrintToString(LogLines());
  }
};

TEST_F(MainWindowSignalsTest, ASignalWithThePreviewOpenClosesTheWindowAndStopsThePlayer) {
  TWatchdog watchdog("a signal with the preview open", 120000);
  // The program catches the signals before the preview first starts SDL.
  TTerminationSignals signals;
  ASSERT_NO_FATAL_FAILURE(OpenThePreview());
  ASSERT_TRUE(main->FFPlayer->Paused());

  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(RunUntilTheLoopEnds()) << "the loop ends as when the window is closed";
  EXPECT_EQ(main->FFPlayer->PlayState(), TPlayState::psStop) << "the preview stops with the window";
}

// A preview whose play thread the system could not give (as under a memory limit) leaves nothing
// for the close to wait for: a signal, or the window's close, ends the program.
class MainWindowEndAfterAPreviewWithoutAThread : public MainWindowSignalsTest,
                                                  public testing::WithParamInterface<const char*> {};

TEST_P(MainWindowEndAfterAPreviewWithoutAThread, EndsTheProgram) {
  TWatchdog watchdog("an end after a preview without a thread", 120000);
  TTerminationSignals signals;
  ASSERT_NO_FATAL_FAILURE(OpenThePreview());
  detail::RefuseThreadStarts(1, 4);  // the fifth start of an open: its play thread
  main->Preview().OpenPreview();
  detail::RefuseThreadStarts(0);
  const std::vector<std::string> lines = LogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& L) { return L.find("Could not start the playback thread") == 0; }))
      << "the preview tells why it shows nothing: " << testing::PrintToString(lines);

  if (std::string(GetParam()) == "SIGTERM")
    ASSERT_EQ(::raise(SIGTERM), 0);
  else
    main->Close();
  EXPECT_TRUE(RunUntilTheLoopEnds());
  EXPECT_EQ(main->FFPlayer->PlayState(), TPlayState::psStop);
}

INSTANTIATE_TEST_SUITE_P(Ends, MainWindowEndAfterAPreviewWithoutAThread, testing::Values("SIGTERM", "Close"),
                         [](const testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

// Each signal that closes the program: a log-out or kill, the session or terminal gone, Ctrl+C.
class MainWindowSignalDuringABatch : public MainWindowSignalsTest, public testing::WithParamInterface<int> {};

TEST_P(MainWindowSignalDuringABatch, StopsItAndItsFilesPlay) {
  TWatchdog watchdog("a signal during a batch", 120000);
  for (int i = 0; i < 2; ++i) {
    main->SelectRow(-1);
    preset_jobs::ChoosePreset(*main->vlSkinOfficeComboBox2, *main->vlSkinOfficeComboBox1, 1500);  // AVI
    dialogs.files.push_back({Copy(MinuteClip(), "clip" + std::to_string(i) + ".mp4")});
    main->btnAddClick();
  }
  ASSERT_EQ(main->Jobs().Count(), 2) << testing::PrintToString(LogLines());
  windows.Form5->vlSkinComboBox2->Pick(1);  // two threads
  main->Convexa->SetProgressInterval(100);
  TTerminationSignals signals;
  main->N7->Click();  // 开始转换
  ASSERT_TRUE(test_wait::PollUntil(
      [&] { return !Column(0, jsCurrentTime).empty() && !Column(1, jsCurrentTime).empty(); },
      [] { skinned_test_form::Pump(); }));

  ASSERT_EQ(::raise(GetParam()), 0);
  EXPECT_TRUE(RunUntilTheLoopEnds());
  EXPECT_TRUE(main->Convexa->Terminated()) << "the batch has ended";
  stopped_batch::ExpectWholeFilesAndNoHiddenOne(output, {Column(0, jsOutputName), Column(1, jsOutputName)});
}

INSTANTIATE_TEST_SUITE_P(Signals, MainWindowSignalDuringABatch, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& Info) {
                           return std::string(sigabbrev_np(Info.param));
                         });

// Whether Signal, sent to the process Pid, still waits to be taken by one of its threads.
bool Pending(pid_t Pid, int Signal) {
  std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("ShdPnd:")) return (std::stoull(line.substr(7), nullptr, 16) >> (Signal - 1)) & 1;
  return false;  // gone
}

// The pictures ffprobe decodes from File's picture stream.
int PicturesIn(const std::string& File) {
  auto info = fixtures::Probe(File, "-count_frames -select_streams v");
  return std::atoi(info["streams.stream.0.nb_read_frames"].c_str());
}

// Signals sent to the converter in a process of its own while two conversions are held part-way;
// the child lets its GUI thread serve them only once every signal has been taken, so a second one
// has come before anything of the first one's close has run. The converted parts are finished and
// take their names as with one signal, and play with as many pictures; the process ends by the
// second signal's default, once they are in place. (Every pair of signals takes the same way:
// tests/platform/shell/TestTerminationSignals.cpp has them all.)
TEST(MainWindowSecondSignal, TheConvertedPartsAreKeptAsOneSignalKeepsThem) {
  TWatchdog watchdog("signals in a row during a batch", 300000);
  const struct {
    const char* What;
    std::vector<int> Signals;
  } cases[] = {
      {"one SIGTERM", {SIGTERM}},
      {"SIGTERM twice (a log-out, kill)", {SIGTERM, SIGTERM}},
      {"SIGHUP then SIGTERM (a session's end)", {SIGHUP, SIGTERM}},
  };
  std::map<std::string, int> keptByOneSignal;  // pictures of each file
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempFolder root("second-signal");
    const fs::path out = root.Path() / "out";
    fs::create_directories(root.Path() / "program");
    fs::create_directories(root.Path() / "home");
    std::ofstream(root.Path() / "program" / "option.ini") << "[OutPath]\nOutPath=" << out.string() << "\n";
    test_child::TPipe ready, go;
    const pid_t child = test_child::StartCase(
        "MainWindowSecondSignalChild.DISABLED_ConvertsUntilTheSignalsEndIt",
        {"CHILD_ROOT=" + root.Path().string(), "CHILD_READY=" + std::to_string(ready.Write),
         "CHILD_GO=" + std::to_string(go.Read)},
        root.File("stderr.txt"));
    ASSERT_GT(child, 0);
    ready.CloseWrite();
    ASSERT_EQ(ready.Take(), 'r') << "both conversions are held";
    for (const int signal : c.Signals) {
      ASSERT_EQ(::kill(child, signal), 0);
      // Taken before the next one comes, so that two of a kind count as two.
      ASSERT_TRUE(test_wait::PollUntil([&] { return !Pending(child, signal); }));
    }
    // The test keeps its own end of the pipe open: a child gone by now costs this write no SIGPIPE.
    go.Put('g');
    const int ended = test_child::WaitForCase(child);
    EXPECT_EQ(ended, c.Signals.size() == 1 ? 0 : 128 + c.Signals.back())
        << "one signal closes the program; a second ends it by its default";
    stopped_batch::ExpectWholeFilesAndNoHiddenOne(out, {"clip0.avi", "clip1.avi"});
    for (const char* name : {"clip0.avi", "clip1.avi"}) {
      if (!fs::exists(out / name)) continue;
      const int pictures = PicturesIn((out / name).string());
      EXPECT_GT(pictures, 0) << name;
      if (c.Signals.size() == 1)
        keptByOneSignal[name] = pictures;
      else
        EXPECT_EQ(pictures, keptByOneSignal[name]) << name << ": as much as one signal keeps";
    }
  }
}

// The converter of TheConvertedPartsAreKeptAsOneSignalKeepsThem, its windows made as the program
// makes them under CHILD_ROOT, catching the signals as the program does: two clips converting
// (held at 1 s of their 2), 'r' on CHILD_READY; then, once a byte comes on CHILD_GO, the
// application's loop, which the signals end.
TEST(MainWindowSecondSignalChild, DISABLED_ConvertsUntilTheSignalsEndIt) {
  const fs::path root = test_child::Given("CHILD_ROOT");
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  THeadlessDisplay* display = HeadlessDisplay();
  ASSERT_NE(display, nullptr);
  display->SetScreenSize({1280, 1024});
  display->SetWorkArea({0, 0, 1280, 1024});

  convexatest::TInputHold hold;
  TScriptedDialogs dialogs;
  memory_conversion::TMemoryAfterRunActions actions;
  TProgramWindows program(root, dialogs, actions);
  TApplication& app = program.app;
  TTerminationSignals signals;
  TForm1* main = program.main;
  main->Show();
  std::vector<std::string> clips;
  ASSERT_NO_FATAL_FAILURE(stopped_batch::AddHeldClips(program, dialogs, hold, root, clips));
  ASSERT_NO_FATAL_FAILURE(stopped_batch::StartHeldBatch(program, hold, clips));
  const auto pump = [&] { app.ProcessMessages(); };
  (void)!::write(std::atoi(test_child::Given("CHILD_READY").c_str()), "r", 1);
  char go = 0;
  ASSERT_EQ(::read(std::atoi(test_child::Given("CHILD_GO").c_str()), &go, 1), 1);
  EXPECT_TRUE(test_wait::PollUntil([&] { return app.Terminated(); }, pump)) << "a signal closes the program";
}

}  // namespace
