// Converting the job list through the main window: clips added under their presets, the thread
// count and after-batch choice taken from the options window, the batch started, paused, resumed
// and stopped from the tool bar and menus, each row's progress columns, the failure box, the
// after-run action, the rows held in place while a batch runs, and the look of the list during
// and after a batch.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "lib/controls/vlSkinBoxCtrlsEdit.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsCheckRadio.h"
#include "lib/controls/vlSkinCtrlsMenuButton.h"
#include "lib/controls/vlSkinCtrlsViews.h"
#include "Src/FileIdentity.h"
#include "platform/controls/Application.h"
#include "platform/core/Thread.h"
#include "platform/windowing/Painting.h"
#include "tests/Src/ConvexaTestSupport.h"
#include "tests/Src/InputHold.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/app/PresetJobs.h"
#include "tests/platform/Watchdog.h"
#include "tests/support/SetupMissing.h"
#include "tests/support/SmallDisk.h"

namespace {

using namespace main_window;
using convexatest::PumpUntil;
using enum TJobSubItem;

constexpr int kAviPreset = 1500;  // mpeg4 and mp3 in AVI
constexpr int kMp3Preset = 100;   // audio only
constexpr int kAmrPreset = 112;   // an encoder the libraries do not have

// A minute of a larger picture, for conversions the test holds part-way (made once).
std::string LongClip() {
  return fixtures::Make("long-av-60.mp4",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=60 -f lavfi -i sine=duration=60 "
                        "-c:v mpeg4 -c:a aac -f mp4");
}

// A raw video stream: no container to say how long it is.
std::string ClipWithoutDuration() {
  return fixtures::Make("no-duration.m4v", "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v mpeg4 -f m4v");
}

class MainWindowConversionTest : public MainWindowWorld {
 protected:
  void SetUp() override {
    MainWindowWorld::SetUp();
    if (HasFatalFailure()) return;
    StartShownWithFolders();
  }

  // Rows of copies of the long clip under the AVI preset, their conversions held at Seconds.
  void AddHeldClips(const std::vector<std::string>& Names, double Seconds) {
    for (const std::string& name : Names) {
      const std::string clip = Copy(LongClip(), name);
      hold.Hold(clip, Seconds);
      ASSERT_NO_FATAL_FAILURE(Add(clip, kAviPreset));
    }
  }
  // Moves the hold of every row's clip on to Seconds.
  void HoldAt(double Seconds) {
    for (int row = 0; row < main->Jobs().Count(); ++row) hold.Hold(main->Jobs().Row(row).Caption, Seconds);
  }
  // The conversions of the first two rows wait at their hold.
  bool TwoHeld() { return hold.Waiting(main->Jobs().Row(0).Caption) && hold.Waiting(main->Jobs().Row(1).Caption); }
  // The packets the conversions of the first two rows have read.
  std::vector<int> TwoReads() {
    return {hold.Reads(main->Jobs().Row(0).Caption), hold.Reads(main->Jobs().Row(1).Caption)};
  }
  // The user picks the preset with no row selected (so no row takes it) and adds the file.
  void Add(const std::string& File, int PresetCode) {
    main->SelectRow(-1);
    preset_jobs::ChoosePreset(*main->vlSkinOfficeComboBox2, *main->vlSkinOfficeComboBox1, PresetCode);
    const int rows = main->Jobs().Count();
    dialogs.files.push_back({File});
    main->btnAddClick();
    ASSERT_EQ(main->Jobs().Count(), rows + 1) << testing::PrintToString(LogLines());
  }
  // The options window's thread count and after-batch box.
  void ChooseThreads(int Count) { windows.Form5->vlSkinComboBox2->Pick(Count - 1); }
  void ChooseAfterRun(TvlSkinCheckRadioBox* Box) { Box->SetChecked(true); }

  [[nodiscard]] TConversionState State() { return main->Conversion().State(); }
  bool RunToEnd(int LimitMs = 60000) {
    return PumpUntil([this] { return State() == TConversionState::csEnded; }, LimitMs);
  }
  static void Pump(int Ms) { (void)PumpUntil([] { return false; }, Ms); }
  // After RunToEnd, whose end of the batch has shown its box and run its action: a second box,
  // action or repaint would come within this while. A slow machine can only hide such a fault,
  // never fail a sound batch.
  static void OutwaitLateNews() { Pump(200); }

  // The text the list view shows in a row's column.
  [[nodiscard]] std::string Shown(int Row, TJobSubItem Item) {
    return main->lvFiles->Items()->Item(Row)->SubItems()->Strings(static_cast<int>(Item));
  }
  [[nodiscard]] std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < main->Jobs().Count(); ++i) names.push_back(ExtractFileName(main->Jobs().Row(i).Caption));
    return names;
  }
  [[nodiscard]] std::string Output(int Row) { return (output / Column(Row, jsOutputName)).string(); }
  // The boxes that tell a failure of the batch or of opening its folder: "<caption>|<text>",
  // captioned with what was being done.
  [[nodiscard]] std::vector<std::string> Warnings() const {
    std::vector<std::string> warnings;
    for (const std::string& message : dialogs.messages)
      if (message.starts_with(std::string(kConvertFailedCaption) + "|") ||
          message.starts_with(std::string(kOpenFolderFailedCaption) + "|"))
        warnings.push_back(message);
    return warnings;
  }
  // Hands the window a progress record as the converter does (on the GUI thread).
  void Progress(int Task, int64_t Current, int64_t Total, int64_t Size, int Fps) {
    TProgressInfo info{};
    info.TaskIndex = Task;
    info.CurrentDuration = Current;
    info.TotalDuration = Total;
    info.CurrentSize = Size;
    info.FPS = Fps;
    main->Convexa->OnProgress(main->Convexa, &info);
  }
  // The part of the list view waiting to be repainted (empty when none).
  [[nodiscard]] TRect ListUpdateRect() {
    TRect r{};
    return GetUpdateRect(main->lvFiles->Handle(), &r, FALSE) ? r : TRect{};
  }
  // The window from its caption down to the preview panel (whose picture depends on the
  // player): the tool bar's commands, the rows and the locked options.
  void CompareJobList(const std::string& Name) {
    const TRect w = main->BoundsRect();
    const TRect r{w.Left, w.Top, w.Right, main->ClientToScreen(TPoint{0, 294}).Y};
    skinned_test_form::CompareWithExpected(skinned_test_form::Shot(display, r), r.Width(), r.Height(),
                                           ExpectedFolder(), Name);
  }

  convexatest::TInputHold hold;  // gone after the tear-down: it outlives the conversions
};

// Three presets at two threads: every row reaches "100%", the outputs hold what the presets ask
// for, the commands follow the batch, the after-run action runs once, and the list shows the
// ended batch.
TEST_F(MainWindowConversionTest, ThreePresetsAtTwoThreadsReachTheEnd) {
  TWatchdog watchdog("three presets through the window", 180000);
  const auto& jobs = preset_jobs::kPresetOutputs;
  const char* names[] = {"片头.mp4", "music video.mp4", "holiday.mp4"};
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), names[i]), jobs[i].Preset));
  ChooseThreads(2);
  ChooseAfterRun(windows.Form5->vlSkinCheckRadioBox1);  // open the output folder

  main->vlSkinButton2->Click();  // 开始
  ASSERT_EQ(State(), TConversionState::csRunning);
  EXPECT_EQ(main->Convexa->TasksCount(), 3);
  for (TMenuItem* item : {main->Item111, main->N13, main->N14, main->N26, main->N7, main->N11, main->N111})
    EXPECT_FALSE(item->Enabled()) << item->Caption();
  for (TMenuItem* item : {main->N8, main->N10}) EXPECT_TRUE(item->Enabled()) << item->Caption();
  EXPECT_FALSE(main->vlSkinMenuSpeedButton1->Enabled());
  EXPECT_FALSE(main->vlSkinButton2->Enabled());
  EXPECT_TRUE(main->vlSkinButton10->Enabled() && main->vlSkinButton11->Enabled());
  EXPECT_FALSE(main->vlSkinOfficeComboBox1->Enabled() || main->vlSkinOfficeComboBox2->Enabled() ||
               main->vlSkinComboBox1->Enabled() || main->vlSkinButton5->Enabled());
  ASSERT_TRUE(RunToEnd());

  EXPECT_TRUE(Warnings().empty()) << testing::PrintToString(dialogs.messages);
  OutwaitLateNews();
  EXPECT_EQ(actions.calls, std::vector<std::string>{"open " + output.string()}) << "once, at the batch end";
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(jobs[row].Preset);
    EXPECT_EQ(Shown(row, jsProgress), "100%");
    EXPECT_TRUE(Shown(row, jsConvertedSize).ends_with("MB"));
    preset_jobs::ExpectPresetOutput(Output(row), jobs[row], 2.0);
  }
  // The batch end: clear and the editing controls back, stop, pause and resume off; add, remove,
  // rename and start wait for the list to be cleared.
  EXPECT_TRUE(main->N14->Enabled() && main->vlSkinButton8->Enabled() && main->vlSkinOfficeComboBox1->Enabled());
  for (TMenuItem* item : {main->Item111, main->N13, main->N26, main->N7, main->N8, main->N10, main->N11})
    EXPECT_FALSE(item->Enabled()) << item->Caption();
  EXPECT_FALSE(main->vlSkinButton10->Enabled() || main->vlSkinButton11->Enabled() || main->vlSkinButton12->Enabled());

  // Time and size depend on when the last progress came: fixed texts for the picture.
  for (int row = 0; row < 3; ++row) {
    main->Jobs().SetSubItem(row, jsCurrentTime, "00:00:02");
    main->Jobs().SetSubItem(row, jsConvertedSize, "0.31MB");
  }
  main->SelectRow(1);
  CompareJobList("main_window_batch_ended");
}

// Pause holds the rows, resume goes on, and the user's stop (here while paused) ends the batch
// with every row saying 已停止, no message and without the action chosen for its end. Rows stay in
// place all the while. The conversions wait at 2 s of their clips, then at 6 s and 7 s, and the
// stop comes while they are paused, so every command lands while they are under way.
TEST_F(MainWindowConversionTest, PauseResumeAndStopFromTheToolBar) {
  TWatchdog watchdog("pause, resume, stop through the window", 120000);
  ASSERT_NO_FATAL_FAILURE(AddHeldClips({"clip0.mp4", "clip1.mp4", "clip2.mp4"}, 2));
  main->Convexa->SetProgressInterval(100);
  ChooseThreads(2);
  ChooseAfterRun(windows.Form5->vlSkinCheckRadioBox1);  // open the output folder
  const auto times = [this] { return std::vector<std::string>{Column(0, jsCurrentTime), Column(1, jsCurrentTime)}; };

  main->N7->Click();  // 开始转换
  ASSERT_TRUE(PumpUntil([this] { return TwoHeld(); }, 60000));
  main->vlSkinButton11->Click();  // 暂停
  EXPECT_EQ(State(), TConversionState::csPaused);
  EXPECT_FALSE(main->vlSkinButton11->Visible());
  EXPECT_TRUE(main->vlSkinButton12->Visible() && main->vlSkinButton12->Enabled());
  EXPECT_TRUE(main->N11->Enabled());
  EXPECT_FALSE(main->N10->Enabled());
  EXPECT_TRUE(main->N8->Enabled()) << "a paused batch can be stopped";
  // Only the pause holds the conversions now: none reads on, and no row goes past the 2 s.
  const std::vector<int> reads = TwoReads();
  HoldAt(6);
  Pump(700);  // the time an unheld conversion needs to show that it goes on
  EXPECT_EQ(TwoReads(), reads) << "nothing converts while paused";
  for (int row = 0; row < 2; ++row) EXPECT_LE(Column(row, jsCurrentTime), "00:00:02") << row;
  const std::vector<std::string> paused = times();

  // While the batch holds the rows, nothing moves, goes or is renamed.
  const std::vector<std::string> names = Names();
  main->SelectRow(1);
  main->btnRemoveClick();
  main->vlSkinButton3Click();
  main->vlSkinButton4Click();
  main->btnClearClick();
  main->vlSkinButton21Click();
  EXPECT_EQ(Names(), names);
  EXPECT_EQ(main->Convexa->TasksCount(), 3);
  EXPECT_FALSE(main->edt->Visible());
  EXPECT_EQ(State(), TConversionState::csPaused);

  main->N11->Click();  // 继续继续
  EXPECT_EQ(State(), TConversionState::csRunning);
  EXPECT_TRUE(main->vlSkinButton11->Visible() && main->vlSkinButton11->Enabled());
  EXPECT_FALSE(main->vlSkinButton12->Visible());
  ASSERT_TRUE(PumpUntil([this] { return TwoHeld(); }, 60000));
  // The converter reports progress at most every 100 ms: conversions that waited at their hold
  // longer than that report with the next packet they convert.
  Pump(150);
  HoldAt(7);
  ASSERT_TRUE(PumpUntil([&] { return TwoHeld() && times() != paused; }, 60000));

  main->N10->Click();  // 暂停转换
  // Only the pause holds the conversions now: the stop finds them at the pause, not in a read.
  for (int row = 0; row < 3; ++row) hold.Release(main->Jobs().Row(row).Caption);
  main->vlSkinButton10->Click();  // 停止, while paused
  EXPECT_FALSE(main->vlSkinButton10->Enabled() || main->N8->Enabled());
  EXPECT_TRUE(main->vlSkinButton2->Enabled()) << "the start tool button comes back at once";
  EXPECT_FALSE(main->N7->Enabled());
  EXPECT_TRUE(main->vlSkinOfficeComboBox1->Enabled()) << "editing unlocked";
  ASSERT_TRUE(RunToEnd());
  OutwaitLateNews();
  EXPECT_TRUE(actions.calls.empty()) << "no after-run action after the user's stop";
  EXPECT_TRUE(Warnings().empty()) << testing::PrintToString(dialogs.messages);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Shown(row, jsProgress), "已停止") << row;

  // The batch has ended: rows may move again.
  main->SelectRow(1);
  main->vlSkinButton3Click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"clip1.mp4", "clip0.mp4", "clip2.mp4"}));
}

// A finished batch keeps its tasks until the list is cleared: Delete in the list (删除 itself is
// greyed out) removes no row and no task, says so in Chinese, and 清空 then empties both.
TEST_F(MainWindowConversionTest, DeleteAfterTheBatchKeepsRowsAndTasksAndSaysToClear) {
  TWatchdog watchdog("delete after a batch", 120000);
  for (const char* name : {"first.mp4", "second.mp4"}) ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), name), kAviPreset));
  main->vlSkinButton2->Click();  // 开始
  ASSERT_TRUE(RunToEnd());
  EXPECT_FALSE(main->N13->Enabled() || main->vlSkinButton7->Enabled());
  dialogs.messages.clear();
  const std::vector<std::string> names = Names();

  main->SelectRow(1);
  main->lvFiles->SetFocus();
  display->KeyDown(VK_DELETE);
  display->KeyUp(VK_DELETE);
  ASSERT_TRUE(PumpUntil([this] { return !dialogs.messages.empty(); }));
  EXPECT_EQ(Names(), names);
  EXPECT_EQ(main->Convexa->TasksCount(), 2);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("请点击“清空”"), std::string::npos) << dialogs.messages[0];

  main->vlSkinButton8->Click();  // 清空
  EXPECT_EQ(main->Jobs().Count(), 0);
  EXPECT_EQ(main->Convexa->TasksCount(), 0);
  EXPECT_FALSE(main->Convexa->Working());
}

// A row given a preset whose encoder the libraries lack (picked while the row was selected, which
// the add's own check never saw) fails its own task with one warning naming the cause; the other
// task converts, and the batch end shows nothing more.
TEST_F(MainWindowConversionTest, AFailingPresetGivesExactlyOneMessageBox) {
  TWatchdog watchdog("failing preset through the window", 60000);
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "phone.mp4"), kMp3Preset));
  main->SelectRow(0);
  preset_jobs::ChoosePreset(*main->vlSkinOfficeComboBox2, *main->vlSkinOfficeComboBox1, kAmrPreset);
  ASSERT_EQ(Column(0, jsOutputName), "phone.amr");
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "song.mp4"), kMp3Preset));
  ChooseThreads(2);
  main->N7->Click();
  ASSERT_TRUE(RunToEnd());
  OutwaitLateNews();
  const std::vector<std::string> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(dialogs.messages);
  EXPECT_TRUE(warnings[0].starts_with(std::string(kConvertFailedCaption) +
                                      "|以下 1 个文件转换失败：\nphone.mp4：此系统的 FFmpeg 没有 AMR-NB 编码器\n\n"
                                      "请点击“清空”，重新添加这些文件并为它们选择其他输出格式（或安装带有该编码器的 FFmpeg）后开始转换。\n\n"
                                      "详细信息：\n"))
      << warnings[0];
  EXPECT_NE(warnings[0].find("libopencore_amrnb"), std::string::npos) << "the library's text after it";
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(Shown(0, jsProgress), "失败");
  EXPECT_EQ(Shown(1, jsProgress), "100%");

  // The failed row's reason is its tooltip: the mouse on it shows it, on the other row none.
  const auto hover = [this](int Row, int X = 40) {
    const TRect r = main->lvFiles->ItemRect(Row, TDisplayCode::drBounds);
    display->MouseMove(main->lvFiles->ClientToScreen(TPoint{r.Left + X, (r.Top + r.Bottom) / 2}));
    skinned_test_form::Pump();
  };
  hover(1);
  hover(0);
  EXPECT_EQ(main->lvFiles->Hint(), "此系统的 FFmpeg 没有 AMR-NB 编码器");
  ASSERT_TRUE(Application()->HintShowing());
  EXPECT_EQ(Application()->HintWindow()->Caption(), "此系统的 FFmpeg 没有 AMR-NB 编码器") << "the reason, not the path";
  hover(1);
  EXPECT_EQ(main->lvFiles->Hint(), "");
  EXPECT_FALSE(Application()->HintShowing());
  // Not only once: back on the row after the pointer left the window, and after a message box
  // took the tooltip away (as a box does when it opens), the reason shows again.
  hover(0);
  ASSERT_TRUE(Application()->HintShowing());
  display->MouseMove({1279, 1023});
  skinned_test_form::Pump();
  ASSERT_FALSE(Application()->HintShowing());
  hover(0);
  EXPECT_TRUE(Application()->HintShowing()) << "back from outside the window";
  Application()->CancelHint();
  hover(0, 50);
  ASSERT_TRUE(Application()->HintShowing()) << "after a box took it away";
  EXPECT_EQ(Application()->HintWindow()->Caption(), "此系统的 FFmpeg 没有 AMR-NB 编码器");
  display->MouseMove({1279, 1023});
  skinned_test_form::Pump();

  // The next start clears the reasons before it converts again.
  main->btnClearClick();
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "again.mp4"), kMp3Preset));
  main->N7->Click();
  EXPECT_EQ(main->Jobs().Row(0).Hint, "");
  ASSERT_TRUE(RunToEnd());
}

// Two rows whose output folder is gone when 开始 is clicked: after the batch's end the window
// starts, adds and removes nothing until the list is cleared, so the box's advice goes that way,
// and doing exactly what it says converts both files.
TEST_F(MainWindowConversionTest, TheFailureBoxsAdviceWorksAsWritten) {
  TWatchdog watchdog("the advice followed", 120000);
  const std::vector<std::string> clips{Copy(fixtures::Mp4(), "a.mp4"), Copy(fixtures::Mp4(), "b.mp4")};
  for (const std::string& clip : clips) ASSERT_NO_FATAL_FAILURE(Add(clip, kMp3Preset));
  fs::remove_all(output);
  main->N7->Click();
  ASSERT_TRUE(RunToEnd());
  ASSERT_TRUE(PumpUntil([this] { return !Warnings().empty(); }));
  const std::string advice = "请点击“浏览...”选择一个可以写入的输出目录，再点击“清空”，重新添加这些文件后开始转换。";
  EXPECT_NE(Warnings()[0].find("\n\n" + advice + "\n"), std::string::npos) << Warnings()[0];
  EXPECT_EQ(Warnings()[0].find("然后再试一次"), std::string::npos) << "no retry the window does not allow";
  // The wall the advice goes round.
  EXPECT_FALSE(main->N7->Enabled() || main->vlSkinButton2->Enabled() || main->vlSkinMenuSpeedButton1->Enabled() ||
               main->vlSkinButton7->Enabled());

  // 浏览..., 清空, the files added again, 开始: each step available when the advice names it.
  const fs::path chosen = root / "chosen";
  fs::create_directories(chosen);
  dialogs.folders.push_back(chosen.string());
  main->vlSkinButton5Click();
  EXPECT_EQ(main->OutputFolder().Text(), chosen.string());
  ASSERT_TRUE(main->vlSkinButton8->Enabled() && main->N14->Enabled());
  main->N14->Click();
  EXPECT_TRUE(main->vlSkinMenuSpeedButton1->Enabled());
  for (const std::string& clip : clips) ASSERT_NO_FATAL_FAILURE(Add(clip, kMp3Preset));
  ASSERT_TRUE(main->N7->Enabled());
  main->N7->Click();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Warnings().size(), 1u) << Warnings().back();
  EXPECT_TRUE(fs::exists(chosen / "a.mp3") && fs::exists(chosen / "b.mp3"));
}

// A task whose thread the system cannot give (refused here as under a tight "ulimit -v") fails its
// row with the reason in Chinese and what to do, the next row converts, and the window is idle
// again: the batch has ended, stop and pause are off and editing is back.
TEST_F(MainWindowConversionTest, ARowGivenNoThreadFailsAndTheWindowIsIdleAgain) {
  TWatchdog watchdog("a row given no thread", 60000);
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "first.mp4"), kMp3Preset));
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "second.mp4"), kMp3Preset));
  ChooseThreads(1);
  detail::RefuseThreadStarts(1);  // the first row's worker is the first thread the start makes
  main->N7->Click();
  detail::RefuseThreadStarts(0);
  ASSERT_TRUE(RunToEnd());
  ASSERT_TRUE(PumpUntil([this] { return !Warnings().empty(); }));
  EXPECT_TRUE(Warnings()[0].starts_with(std::string(kConvertFailedCaption) +
                                        "|以下 1 个文件转换失败：\nfirst.mp4：系统资源不足（内存或线程不够）\n\n"
                                        "请关闭其他程序，或在“选项”中减少“同时进行转换的文件个数”，再点击“清空”，重新添加这些文件后开始转换。"))
      << Warnings()[0];
  EXPECT_EQ(Shown(0, jsProgress), "失败");
  EXPECT_EQ(Shown(1, jsProgress), "100%");
  EXPECT_FALSE(main->vlSkinButton10->Enabled() || main->vlSkinButton11->Enabled() || main->N8->Enabled() ||
               main->N10->Enabled());
  EXPECT_TRUE(main->N14->Enabled() && main->vlSkinOfficeComboBox1->Enabled());
}

// 自动关闭计算机 follows only a batch that converted something: a batch whose every file failed
// shows its failure box and leaves the machine running; one file converted beside a failed one
// is a batch that did its work. A new start clears the last run's progress columns.
TEST_F(MainWindowConversionTest, NoShutDownAfterABatchInWhichEveryFileFailed) {
  TWatchdog watchdog("shut-down after failures", 120000);
  ChooseAfterRun(windows.Form5->vlSkinCheckRadioBox2);  // 自动关闭计算机
  // A row given a preset whose encoder the libraries lack (the add itself would refuse it).
  const auto addFailing = [this] {
    ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "phone.mp4"), kMp3Preset));
    main->SelectRow(main->Jobs().Count() - 1);
    preset_jobs::ChoosePreset(*main->vlSkinOfficeComboBox2, *main->vlSkinOfficeComboBox1, kAmrPreset);
  };
  ASSERT_NO_FATAL_FAILURE(addFailing());
  main->N7->Click();
  ASSERT_TRUE(RunToEnd());
  OutwaitLateNews();
  EXPECT_EQ(Warnings().size(), 1u) << testing::PrintToString(dialogs.messages);
  EXPECT_EQ(Shown(0, jsProgress), "失败");
  EXPECT_TRUE(actions.calls.empty()) << "nothing converted: the machine stays on";

  main->vlSkinButton8->Click();  // 清空
  ASSERT_NO_FATAL_FAILURE(addFailing());
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "song.mp4"), kMp3Preset));
  main->N7->Click();
  ASSERT_TRUE(RunToEnd());
  OutwaitLateNews();
  EXPECT_EQ(Warnings().size(), 2u);
  EXPECT_EQ(Shown(1, jsProgress), "100%");
  EXPECT_EQ(actions.calls, std::vector<std::string>{"shut down"});
}

// With 自动重命名输出文件 a start never replaces a file that is there: the row takes the next free
// name and the file stays as it was. With 直接覆盖输出文件 the user is asked once for the whole
// batch; "否" starts nothing and replaces nothing, "是" converts over the files.
TEST_F(MainWindowConversionTest, AStartNeverReplacesAFileUnlessTheUserSaysSo) {
  TWatchdog watchdog("existing outputs at start", 120000);
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "one.mp4"), kMp3Preset));
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "two.mp4"), kMp3Preset));
  ASSERT_EQ(Column(0, jsOutputName), "one.mp3");
  // Files that appeared after the add (an earlier batch's results, say).
  for (const char* name : {"one.mp3", "one_1.mp3", "two.mp3"}) std::ofstream(output / name) << "keep me";
  ASSERT_TRUE(windows.Form5->vlSkinCheckRadioBox6->Checked()) << "自动重命名输出文件 by default";

  main->N7->Click();
  EXPECT_EQ(Column(0, jsOutputName), "one_2.mp3");
  EXPECT_EQ(Column(1, jsOutputName), "two_1.mp3");
  ASSERT_TRUE(RunToEnd());
  for (const char* name : {"one.mp3", "one_1.mp3", "two.mp3"}) {
    std::ifstream in(output / name);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me") << name;
  }
  EXPECT_GT(fs::file_size(output / "one_2.mp3"), 1000u);
  EXPECT_TRUE(std::none_of(dialogs.messages.begin(), dialogs.messages.end(),
                           [](const std::string& M) { return M.starts_with("?"); }))
      << "nothing to ask";

  // Overwrite chosen: the batch's existing outputs are named in one question.
  main->btnClearClick();
  windows.Form5->vlSkinCheckRadioBox3->SetChecked(true);  // 直接覆盖输出文件
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "one.mp4"), kMp3Preset));
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "three.mp4"), kMp3Preset));
  ASSERT_EQ(Column(0, jsOutputName), "one.mp3");
  ASSERT_EQ(Column(1, jsOutputName), "three.mp3");
  dialogs.messages.clear();
  dialogs.answers = {false};
  main->N7->Click();
  const std::string question = "?" + std::string(kApplicationTitle) +
                               "|以下 1 个输出文件已经存在：\none.mp3\n\n开始转换会覆盖这些文件。要覆盖吗？\n"
                               "选择“否”则不开始转换，您可以先重命名输出文件、选择其他输出目录，或在“选项”中选择“自动重命名输出文件”。";
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{question});
  EXPECT_NE(State(), TConversionState::csRunning) << "否: nothing starts";
  EXPECT_EQ(fs::file_size(output / "one.mp3"), 7u) << "nor is anything replaced";
  EXPECT_TRUE(main->vlSkinButton2->Enabled());

  dialogs.answers = {true};
  main->vlSkinButton2->Click();
  EXPECT_EQ(dialogs.messages.size(), 2u) << "asked once for the batch";
  ASSERT_TRUE(RunToEnd());
  EXPECT_GT(fs::file_size(output / "one.mp3"), 1000u) << "是: converted over it";
  EXPECT_EQ(Column(0, jsOutputName), "one.mp3");
}

// Another program puts a file (or a folder) under a row's output name while the row converts:
// it stays, the conversion takes the next free name (a name the window numbered counts on from its
// number: "clip_3" after "clip_2"), and the row shows that name and says why, as the log does.
// With 直接覆盖输出文件 the file the user's answer named is replaced, one that
// came after the row was added included; a file put in its place while the row converts is not.
TEST_F(MainWindowConversionTest, AFileThatTakesTheOutputNameWhileTheRowConvertsIsKept) {
  TWatchdog watchdog("output names taken meanwhile", 180000);
  enum class TBefore { Nothing, File, FileChangedWhileAsked, TwoFilesBeforeTheAdd };
  enum class TMeanwhile { Nothing, File, Folder, FileReplaced };
  const struct {
    const char* What;
    bool Overwrite;
    TBefore Before;  // made after the add, before the start (TwoFilesBeforeTheAdd: before the add)
    TMeanwhile Meanwhile;
    const char* Placed;
  } cases[] = {
      {"自动重命名, a file put there", false, TBefore::Nothing, TMeanwhile::File, "clip_1.avi"},
      {"自动重命名, a folder made there", false, TBefore::Nothing, TMeanwhile::Folder, "clip_1.avi"},
      {"自动重命名, the row's numbered name taken", false, TBefore::TwoFilesBeforeTheAdd, TMeanwhile::File,
       "clip_3.avi"},
      {"直接覆盖, the file the answer named", true, TBefore::File, TMeanwhile::Nothing, "clip.avi"},
      {"直接覆盖, that file replaced while asked (asked again)", true, TBefore::FileChangedWhileAsked,
       TMeanwhile::Nothing, "clip.avi"},
      {"直接覆盖, that file replaced meanwhile", true, TBefore::File, TMeanwhile::FileReplaced, "clip_1.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    main->btnClearClick();
    for (const char* name : {"clip.avi", "clip_1.avi", "clip_2.avi", "clip_3.avi"}) fs::remove_all(output / name);
    if (c.Before == TBefore::TwoFilesBeforeTheAdd)
      for (const char* name : {"clip.avi", "clip_1.avi"}) std::ofstream(output / name) << "the user's older file";
    const std::string named = c.Before == TBefore::TwoFilesBeforeTheAdd ? "clip_2.avi" : "clip.avi";
    (c.Overwrite ? windows.Form5->vlSkinCheckRadioBox3 : windows.Form5->vlSkinCheckRadioBox6)->SetChecked(true);
    const std::string clip = Copy(fixtures::Mp4(), "clip.mp4");
    hold.Hold(clip, 1.0);
    ASSERT_NO_FATAL_FAILURE(Add(clip, kAviPreset));
    ASSERT_EQ(Column(0, jsOutputName), named);
    if (c.Before == TBefore::File || c.Before == TBefore::FileChangedWhileAsked)
      std::ofstream(output / "clip.avi") << "the user's older file";
    dialogs.answers = {true, true};
    dialogs.messages.clear();
    if (c.Before == TBefore::FileChangedWhileAsked)
      dialogs.whileAsking = [&] {
        std::ofstream(output / "new") << "another program's file";
        fs::rename(output / "new", output / "clip.avi");
      };
    main->N7->Click();
    std::vector<std::string> questions;
    for (const std::string& message : dialogs.messages)
      if (message.starts_with("?")) questions.push_back(message);
    EXPECT_EQ(questions.size(), c.Before == TBefore::File                    ? 1u
                                : c.Before == TBefore::FileChangedWhileAsked ? 2u
                                                                             : 0u);
    if (questions.size() == 2) {
      EXPECT_EQ(questions[1], "?" + std::string(kApplicationTitle) + "|" + OverwriteQuestion({"clip.avi"}, true));
      EXPECT_TRUE(OverwriteQuestion({"clip.avi"}, true).starts_with("刚才询问期间，输出目录中的文件又有了改动，请再确认一次。\n以下 1 个"));
    }
    ASSERT_TRUE(PumpUntil([&] { return hold.Waiting(clip) > 0; }, 60000));
    ASSERT_EQ(Column(0, jsOutputName), named);
    switch (c.Meanwhile) {
      case TMeanwhile::Nothing: break;
      case TMeanwhile::File: std::ofstream(output / named) << "another program's file"; break;
      case TMeanwhile::Folder: fs::create_directory(output / named); break;
      case TMeanwhile::FileReplaced:
        std::ofstream(output / "new") << "another program's file";
        fs::rename(output / "new", output / "clip.avi");
        break;
    }
    hold.Release(clip);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Column(0, jsProgress), "100%");
    EXPECT_EQ(Column(0, jsOutputName), c.Placed);
    EXPECT_EQ(fixtures::Probe(Output(0))["format.format_name"], "avi");
    EXPECT_TRUE(Warnings().empty()) << testing::PrintToString(Warnings());
    const std::string hint = "转换期间，输出目录中的“" + named + "”被另一个文件（或文件夹）占用，它保持原样；转换结果已保存为“" +
                             std::string(c.Placed) + "”。";
    const std::vector<std::string> log = LogLines();
    if (std::string(c.Placed) == "clip.avi") {
      EXPECT_EQ(main->Jobs().Row(0).Hint, "");
      continue;
    }
    EXPECT_EQ(main->Jobs().Row(0).Hint, hint);
    EXPECT_NE(std::find(log.begin(), log.end(), hint), log.end()) << testing::PrintToString(log);
    if (c.Meanwhile == TMeanwhile::Folder) {
      EXPECT_TRUE(fs::is_directory(output / named));
    } else {
      std::ifstream in(output / named);
      std::string text;
      std::getline(in, text);
      EXPECT_EQ(text, "another program's file");
    }
  }
}

// A file the user agreed to replace is replaced only by a whole conversion: on a full disk the
// row fails, says in Chinese that its incomplete file was deleted and the user's file is as it
// was, and it is.
TEST_F(MainWindowConversionTest, AFileTheUserLetReplaceStaysWhenTheConversionOverItFails) {
  TWatchdog watchdog("replacing on a full disk", 120000);
  TSmallDisk disk("window-full-disk", 32);
  if (!disk.Mounted()) SKIP_OR_FAIL_UNDER_CI_IF(!disk.Refused()) << disk.Why();
  fs::remove_all(output);
  fs::create_symlink(disk.Path(), output);  // the output folder is on the small disk
  windows.Form5->vlSkinCheckRadioBox3->SetChecked(true);  // 直接覆盖输出文件
  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "one.mp4"), kAviPreset));
  ASSERT_EQ(Column(0, jsOutputName), "one.avi");
  std::ofstream(output / "one.avi") << "keep me";
  const std::optional<TFileIdentity> before = TFileIdentity::Of(Output(0));
  dialogs.answers = {true};
  main->N7->Click();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Column(0, jsProgress), "失败");
  // In Chinese, not only in the libraries' words: the user's own file is as it was.
  EXPECT_EQ(main->Jobs().Row(0).Hint, "磁盘空间不足，未完成的输出文件已删除，原有的同名文件保持不变");
  const std::vector<std::string> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("\none.mp4：磁盘空间不足，未完成的输出文件已删除，原有的同名文件保持不变\n"), std::string::npos)
      << warnings[0];
  std::ifstream in(Output(0));
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
  EXPECT_EQ(TFileIdentity::Of(Output(0)), before);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(disk.Path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"one.avi"}) << "nothing of the conversion is left";
}

// 打开 and the after-run "open folder" on a desktop without any opener: a message says what to
// install, in place of nothing at all.
TEST_F(MainWindowConversionTest, OpeningTheFolderWithoutAnOpenerSaysWhatToInstall) {
  actions.openerMissing = true;
  main->vlSkinButton6->Click();  // 打开
  const std::string expected = std::string(kOpenFolderFailedCaption) + "|无法打开“" + output.string() +
                               "”：此系统没有可以打开它的程序。\n请先安装 xdg-utils（在终端运行 sudo apt-get install "
                               "xdg-utils），然后再试一次。\n\n详细信息：\nno desktop opener could be started (tried xdg-open, "
                               "gio open)";
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{expected});
  EXPECT_EQ(actions.calls, std::vector<std::string>{"open " + output.string()});

  ASSERT_NO_FATAL_FAILURE(Add(Copy(fixtures::Mp4(), "song.mp4"), kMp3Preset));
  ChooseAfterRun(windows.Form5->vlSkinCheckRadioBox1);
  dialogs.messages.clear();
  main->N7->Click();
  ASSERT_TRUE(RunToEnd());
  OutwaitLateNews();
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{expected}) << "after the batch, too";
}

// A row whose input went away after it was added gets no task: it is skipped and the user is told
// why, and the next row's task still reports into its own row. A clip that does not say how long
// it is shows "N/A" until it ends, and then the length converted.
TEST_F(MainWindowConversionTest, AGoneInputIsSkippedAndReportedAndNoDurationShowsNA) {
  TWatchdog watchdog("skipped row and no duration", 60000);
  const std::string gone = Copy(fixtures::Mp4(), "gone.mp4");
  ASSERT_NO_FATAL_FAILURE(Add(gone, kAviPreset));
  ASSERT_NO_FATAL_FAILURE(Add(Copy(ClipWithoutDuration(), "raw.m4v"), kAviPreset));
  fs::remove(gone);
  EXPECT_EQ(Shown(1, jsDuration), "N/A");
  main->Convexa->SetProgressInterval(100);
  std::vector<std::string> percents;  // the progress texts row 1 showed
  const auto inner = main->Jobs().OnChange;
  main->Jobs().OnChange = [&, inner](int Row) {
    if (Row == 1 && (percents.empty() || percents.back() != Column(1, jsProgress)))
      percents.push_back(Column(1, jsProgress));
    inner(Row);
  };
  main->N7->Click();
  ASSERT_TRUE(RunToEnd());
  OutwaitLateNews();
  main->Jobs().OnChange = inner;

  EXPECT_EQ(main->Convexa->TasksCount(), 1);
  const std::vector<std::string> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(dialogs.messages);
  EXPECT_TRUE(warnings[0].starts_with(std::string(kConvertFailedCaption) +
                                      "|以下 1 个文件转换失败：\ngone.mp4：文件不存在或已被移走\n\n"
                                      "请确认文件还在原来的位置，清空列表后重新添加。\n\n详细信息：\n"))
      << warnings[0];
  const std::vector<std::string> log = LogLines();
  EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& L) { return L.starts_with("***无法打开此文件（请确认文件还在原处并且可以读取）："); }),
            log.end());
  EXPECT_EQ(Shown(0, jsProgress), "失败");
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.front(), "N/A");
  EXPECT_EQ(percents.back(), "100%");
  for (std::size_t i = 0; i + 1 < percents.size(); ++i) EXPECT_EQ(percents[i], "N/A");
  EXPECT_EQ(Shown(1, jsDuration), "00:00:04");
}

// While paused, news written into a row repaints that row alone, news that changes nothing
// repaints nothing, and records naming rows the list does not have are dropped; the paused batch
// as the list shows it.
TEST_F(MainWindowConversionTest, TheListRepaintsOnlyChangedRowsAndLooksFinishedWhilePaused) {
  TWatchdog watchdog("paused list", 120000);
  ASSERT_NO_FATAL_FAILURE(AddHeldClips({"第一集.mp4", "第二集.mp4", "第三集.mp4"}, 2));
  ChooseThreads(2);
  main->Convexa->SetProgressInterval(100);
  main->N7->Click();
  ASSERT_TRUE(PumpUntil([this] { return TwoHeld(); }, 60000));
  main->N10->Click();
  Pump(300);  // the news the conversions sent before they came to the hold land
  skinned_test_form::Pump();
  ASSERT_TRUE(ListUpdateRect().IsEmpty());

  Progress(1, 18000000, 60000000, 1572864, 41);
  EXPECT_EQ(Shown(1, jsProgress), "30%");
  EXPECT_EQ(Shown(1, jsCurrentTime), "00:00:18");
  EXPECT_EQ(Shown(1, jsConvertedSize), "1.5MB");
  const TRect row1 = main->lvFiles->ItemRect(1, TDisplayCode::drBounds);
  const TRect dirty = ListUpdateRect();
  EXPECT_FALSE(dirty.IsEmpty());
  EXPECT_TRUE(row1.Contains(TPoint{dirty.Left, dirty.Top}) && row1.Contains(TPoint{dirty.Right - 1, dirty.Bottom - 1}))
      << "only row 1 is repainted";
  skinned_test_form::Pump();
  Progress(1, 18000000, 60000000, 1572864, 41);
  EXPECT_TRUE(ListUpdateRect().IsEmpty()) << "the same news repaints nothing";
  Progress(7, 1000000, 60000000, 1, 1);  // a task the batch does not have
  main->Convexa->OnTerminate(main->Convexa, TTerminateInfo{9, false, true, "no such task", {}});
  OutwaitLateNews();
  EXPECT_TRUE(ListUpdateRect().IsEmpty());
  EXPECT_TRUE(Warnings().empty());

  Progress(0, 45000000, 60000000, 3250586, 57);
  main->SelectRow(0);
  CompareJobList("main_window_batch_paused");

  main->N8->Click();
  ASSERT_TRUE(RunToEnd());
}

}  // namespace
