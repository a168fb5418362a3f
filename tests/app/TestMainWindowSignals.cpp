// The signals that end the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT) while the converter's
// windows run: the main window closes as when the user closes it, with the preview open (SDL
// started after the handlers) and with a batch running, whose files are finished, play and take
// their names.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string.h>
#include <vector>

#include "Src/FFPlay.h"
#include "platform/shell/TerminationSignals.h"
#include "tests/PollUntil.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/app/PreviewPanelWorld.h"
#include "tests/app/PresetJobs.h"
#include "tests/app/StoppedBatchFiles.h"
#include "tests/platform/Watchdog.h"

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
};

TEST_F(MainWindowSignalsTest, ASignalWithThePreviewOpenClosesTheWindowAndStopsThePlayer) {
  TWatchdog watchdog("a signal with the preview open", 120000);
  // The program catches the signals before the preview first starts SDL.
  TTerminationSignals signals;
  const fs::path clip = clips / "preview.mp4";
  fs::copy_file(preview_world::QuadrantClip(), clip, fs::copy_options::overwrite_existing);
  dialogs.files.push_back({clip.string()});
  main->Button8Click();
  ASSERT_TRUE(test_wait::PollUntil([&] { return Logged("预览：暂停") > 0; }, [] { skinned_test_form::Pump(); }))
      << testing::PrintToString(LogLines());
  ASSERT_TRUE(main->FFPlayer->Paused());

  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(RunUntilTheLoopEnds()) << "the loop ends as when the window is closed";
  EXPECT_EQ(main->FFPlayer->PlayState(), TPlayState::psStop) << "the preview stops with the window";
}

// Each signal that ends the program: a log-out or kill, the session or terminal gone, Ctrl+\.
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

INSTANTIATE_TEST_SUITE_P(Signals, MainWindowSignalDuringABatch, testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& Info) {
                           return std::string(sigabbrev_np(Info.param));
                         });

}  // namespace
