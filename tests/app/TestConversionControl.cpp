// The conversion control of the main window: the output record a row gives at start, the
// progress texts, and real batches through the converter component — presets converted at two
// threads, pause, resume and stop, a failing preset, a row whose input is gone, rows removed
// under a running batch, the after-run actions and a failure reported while a stop waits.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "Src/UnicodeProtocol.h"
#include "app/ConversionControl.h"
#include "tests/PollUntil.h"
#include "platform/Watchdog.h"
#include "tests/Src/ConvexaTestSupport.h"
#include "tests/Src/InputHold.h"
#include "tests/app/ConversionControlWorld.h"
#include "tests/app/MemoryConversionView.h"
#include "tests/app/PresetJobs.h"
#include "tests/support/PumpMessages.h"
#include "tests/support/SetupMissing.h"
#include "tests/support/SmallDisk.h"

namespace {

namespace fs = std::filesystem;
using convexatest::PumpUntil;
using enum TJobSubItem;
using enum TConversionCommand;
using memory_conversion::TMemoryAfterRunActions;
using memory_conversion::TMemoryConversionView;

// ---- records and texts ---------------------------------------------------------------------

TEST(ConversionRecordsTest, TheRowsColumnsRefreshTheOutputRecord) {
  struct Case {
    const char* what;
    std::vector<std::pair<TJobSubItem, const char*>> columns;
    // What the columns change beyond an empty row, which empties the tag, clears "no video" and
    // sets the norm to auto.
    std::function<void(TOutputOptions&)> expect;
  };
  const Case cases[] = {
      {"an empty row gives a fresh record's settings", {}, [](TOutputOptions&) {}},
      {"libx264 brings its preset and drops the tag",
       {{jsVideoCodec, "libx264"}, {jsVideoTag, "avc1"}},
       [](TOutputOptions& o) {
         o.VideoCodec = "libx264";
         o.VideoPreset = "libx264-default";
       }},
      {"another codec keeps its tag and no preset",
       {{jsVideoCodec, "mpeg4"}, {jsVideoTag, "XVID"}},
       [](TOutputOptions& o) {
         o.VideoCodec = "mpeg4";
         o.VideoPreset.clear();
         o.VideoTag = "XVID";
       }},
      {"a not-set audio bit rate, codec and sample rate give fresh ones",
       {{jsAudioBitrate, "-1000"}, {jsAudioSampleRate, "AUTO"}, {jsAudioCodec, "AUTO"}},
       [](TOutputOptions&) {}},
      {"the other not-set audio bit rate", {{jsAudioBitrate, "-2000"}}, [](TOutputOptions&) {}},
      {"audio bit rate 128000", {{jsAudioBitrate, "128000"}}, [](TOutputOptions& o) { o.AudioBitrate = 128000; }},
      {"numbers and texts",
       {{jsAudioCodec, "mp2"},
        {jsAudioChannels, "1"},
        {jsFileExt, ".mpg"},
        {jsFrameSize, "352*288"},
        {jsVideoBitrate, "-1000"},
        {jsFrameRate, "25"},
        {jsAudioSampleRate, "44100"},
        {jsFrameAspectRatio, "4:3"},
        {jsDisableVideo, "True"}},
       [](TOutputOptions& o) {
         o.AudioCodec = "mp2";
         o.AudioChannels = 1;
         o.FileExt = ".mpg";
         o.FrameSize = "352*288";
         o.FrameRate = "25";
         o.AudioSampleRate = 44100;
         o.FrameAspectRatio = "4:3";
         o.DisableVideo = true;
       }},
      {"a number that does not read gives a fresh field",
       {{jsAudioChannels, "two"}, {jsVideoBitrate, "8e5"}},
       [](TOutputOptions&) {}},
      {"dvd in NTSC",
       {{jsTargetType, "dvd"}, {jsNormType, "NTSC"}},
       [](TOutputOptions& o) {
         o.TargetType = TOptionTargetType::ttDVD;
         o.NormType = TOptionNormType::ntNTSC;
       }},
      {"another target is none; PAL",
       {{jsTargetType, "bluray"}, {jsNormType, "PAL"}},
       [](TOutputOptions& o) {
         o.TargetType = TOptionTargetType::ttIgnore;
         o.NormType = TOptionNormType::ntPAL;
       }},
  };
  // A record that differs from every column value, so each change shows.
  TOutputOptions start;
  InitOutputOptions(start);
  start.VideoCodec = "flv";
  start.VideoPreset = "old-preset";
  start.VideoTag = "OLD1";
  start.AudioCodec = "aac";
  start.AudioBitrate = 64000;
  start.AudioChannels = 2;
  start.AudioSampleRate = 22050;
  start.VideoBitrate = 300000;
  start.DisableVideo = true;
  start.TargetType = TOptionTargetType::ttVCD;
  start.NormType = TOptionNormType::ntNTSC;
  start.FileFormat = "avi";  // no column: never touched
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TJobRow row;
    for (const auto& [item, text] : c.columns) row[item] = text;
    TOutputOptions refreshed = start;
    RefreshOutputOptions(row, refreshed);
    // What an earlier preset left in the record does not stay: every field a column carries
    // starts fresh, and only the format (no column) is kept.
    TOutputOptions expected;
    InitOutputOptions(expected);
    expected.FileFormat = start.FileFormat;
    expected.VideoTag.clear();
    expected.DisableVideo = false;
    expected.NormType = TOptionNormType::ntAuto;
    c.expect(expected);
    EXPECT_EQ(refreshed.VideoCodec, expected.VideoCodec);
    EXPECT_EQ(refreshed.VideoPreset, expected.VideoPreset);
    EXPECT_EQ(refreshed.VideoTag, expected.VideoTag);
    EXPECT_EQ(refreshed.AudioCodec, expected.AudioCodec);
    EXPECT_EQ(refreshed.AudioChannels, expected.AudioChannels);
    EXPECT_EQ(refreshed.FileExt, expected.FileExt);
    EXPECT_EQ(refreshed.FrameSize, expected.FrameSize);
    EXPECT_EQ(refreshed.VideoBitrate, expected.VideoBitrate);
    EXPECT_EQ(refreshed.FrameRate, expected.FrameRate);
    EXPECT_EQ(refreshed.AudioBitrate, expected.AudioBitrate);
    EXPECT_EQ(refreshed.AudioSampleRate, expected.AudioSampleRate);
    EXPECT_EQ(refreshed.FrameAspectRatio, expected.FrameAspectRatio);
    EXPECT_EQ(refreshed.DisableVideo, expected.DisableVideo);
    EXPECT_EQ(refreshed.TargetType, expected.TargetType);
    EXPECT_EQ(refreshed.NormType, expected.NormType);
    EXPECT_EQ(refreshed.FileFormat, "avi");
  }
}

TEST(ConversionRecordsTest, ProgressTextsAndThreadCounts) {
  struct Case {
    int64_t current, total, size;
    int fps;
    const char *progress, *fpsText, *time, *sizeText;
  };
  const Case cases[] = {
      {30000000, 120000000, 1572864, 25, "25%", "25", "00:00:30", "1.5MB"},
      {5000000, 0, 0, 0, "N/A", nullptr, "00:00:05", "0MB"},
      {3723999999, 3724000000, 12943360, 120, "99%", "120", "01:02:03", "12.34MB"},
      {-1, 1000000, 7 << 20, -3, "0%", nullptr, "00:00:00", "7MB"},
      // Only the task's end shows "100%": a time at or past the expected length (a header that
      // states 10 s of a two-minute recording, a wild time) shows 99.
      {10000000, 10000000, 0, 0, "99%", nullptr, "00:00:10", "0MB"},
      {120000000, 10000000, 0, 0, "99%", nullptr, "00:02:00", "0MB"},
      {INT64_MAX / 2, INT64_MAX / 2, 0, 1, "99%", "1", "00:00:00", "0MB"},  // no overflow on a wild time
      {INT64_MAX / 2, 1, 0, 1, "99%", "1", "00:00:00", "0MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    TProgressInfo info;
    info.CurrentDuration = c.current;
    info.TotalDuration = c.total;
    info.CurrentSize = c.size;
    info.FPS = c.fps;
    const TProgressTexts texts = ProgressTexts(info);
    EXPECT_EQ(texts.Progress, c.progress);
    EXPECT_EQ(texts.FramesPerSecond.has_value(), c.fpsText != nullptr);
    if (c.fpsText) {
      EXPECT_EQ(*texts.FramesPerSecond, c.fpsText);
    }
    if (c.current < INT64_MAX / 4) {
      EXPECT_EQ(texts.CurrentTime, c.time);
    }
    EXPECT_EQ(texts.ConvertedSize, c.sizeText);
  }
  const std::pair<const char*, int> counts[] = {{"1", 1},   {"4", 4}, {"19", 19}, {"", 1},
                                                {"abc", 1}, {"0", 1}, {"-2", 1}};
  for (const auto& [text, count] : counts) EXPECT_EQ(ThreadCountOf(text), count) << text;
}

// ---- batches -------------------------------------------------------------------------------

// Ten seconds of a larger picture, for conversions the test holds part-way (shared with the
// component's own tests, made once).
std::string LongFile() {
  return fixtures::Make("long-av.mp4",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=10 -f lavfi -i sine=duration=10 "
                        "-c:v mpeg4 -c:a aac -f mp4");
}

class ConversionControlTest : public conversion_control::ConversionControlWorld {
 protected:
  ConversionControlTest() : ConversionControlWorld("conversion-control") {}
  void SetUp() override {
    ConversionControlWorld::SetUp();
    convexa->SetProgressInterval(100);
    jobs().OnChange = [this](int AIndex) { changes.push_back(AIndex); };
  }

  TJobList& jobs() { return presets->jobs; }
  const std::string& Column(int ARow, TJobSubItem AItem) { return jobs().SubItem(ARow, AItem); }
  // Jobs of ten-second files under an AVI preset, their conversions held at ASeconds.
  void AddLongJobs(int ACount, double ASeconds) {
    for (int i = 0; i < ACount; ++i) {
      const std::string input = Copy(LongFile(), "in" + std::to_string(i) + ".mp4");
      hold.Hold(input, ASeconds);
      ASSERT_GE(presets->AddJob(input, 1500), 0);
    }
  }
  // The input of a row, as its task reads it.
  std::string Input(int ARow) { return jobs().Row(ARow).Caption; }
  // Moves the hold of the rows' inputs on to ASeconds.
  void HoldAt(int ACount, double ASeconds) {
    for (int row = 0; row < ACount; ++row) hold.Hold(Input(row), ASeconds);
  }
  // The conversions of the first ACount rows wait at their hold.
  bool Held(int ACount) {
    for (int row = 0; row < ACount; ++row)
      if (!hold.Waiting(Input(row))) return false;
    return true;
  }
  bool RunToEnd(int ALimitMs = 60000) {
    return PumpUntil([this] { return control->State() == TConversionState::csEnded; }, ALimitMs);
  }
  // Serves the GUI thread's calls for a while.
  static void Pump(int AMs) {
    (void)PumpUntil([] { return false; }, AMs);
  }
  // The component reports a conversion's progress at most every 100 ms: a conversion that waits
  // at its hold longer than that reports with the next packet it converts.
  static void OutwaitTheReportInterval() { Pump(150); }

  // The conversions end with TearDown, before the fixture's members go.
  convexatest::TInputHold hold;
  std::vector<int> changes;  // rows the job list reported for repaint
};

TEST_F(ConversionControlTest, PresetsConvertAtTwoThreadsAndEveryRowReachesTheEnd) {
  TWatchdog watchdog("three presets", 120000);
  const auto& expected = preset_jobs::kPresetOutputs;
  for (const auto& job : expected) ASSERT_GE(presets->AddJob(fixtures::Mp4(), job.Preset), 0);
  settings.ThreadCount = "2";
  settings.AfterRun = TAfterRunAction::arOpenFolder;
  changes.clear();

  control->Start();
  EXPECT_EQ(control->State(), TConversionState::csRunning);
  EXPECT_TRUE(control->RowsLocked());
  for (TConversionCommand command :
       {ccAdd, ccEditing, ccRemove, ccRename, ccClear, ccStart, ccStartButton, ccResume, ccMove})
    EXPECT_FALSE(view.Enabled(command)) << static_cast<int>(command);
  EXPECT_TRUE(view.Enabled(ccStop));
  EXPECT_TRUE(view.Enabled(ccPause));
  ASSERT_TRUE(RunToEnd());

  EXPECT_TRUE(view.warnings.empty()) << view.warnings.front();
  EXPECT_TRUE(view.log.empty());
  EXPECT_EQ(actions.calls, std::vector<std::string>{"open " + dir.string()});
  EXPECT_FALSE(control->RowsLocked());
  for (TConversionCommand command : {ccClear, ccEditing, ccMove}) EXPECT_TRUE(view.Enabled(command));
  for (TConversionCommand command : {ccAdd, ccRemove, ccRename, ccStart, ccStartButton, ccStop, ccPause, ccResume})
    EXPECT_FALSE(view.Enabled(command)) << static_cast<int>(command);
  // Only rows were reported for repaint, never the whole list.
  for (int row : changes) EXPECT_TRUE(row >= 0 && row < 3) << row;
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(expected[row].Preset);
    EXPECT_EQ(Column(row, jsProgress), "100%");
    EXPECT_TRUE(Column(row, jsCurrentTime) == "00:00:01" || Column(row, jsCurrentTime) == "00:00:02")
        << Column(row, jsCurrentTime);
    EXPECT_TRUE(Column(row, jsConvertedSize).ends_with("MB"));
    preset_jobs::ExpectPresetOutput(Output(row), expected[row], 2.0);
  }
}

// A recording whose header states 5 s of its 20 (its length written before it ended), through the
// MPG preset: its row's progress never passes 99 % nor goes back before the end's "100%", and
// its length column shows the 20 s converted instead of the header's 5 once the task has ended.
TEST_F(ConversionControlTest, ARowWhoseInputRunsPastItsStatedLengthStaysWithinTheWhole) {
  TWatchdog watchdog("an input past its stated length", 120000);
  const std::string recording =
      fixtures::Make("recording-20s.mkv",
                     "-f lavfi -i testsrc=size=64x48:rate=25:duration=20 "
                     "-f lavfi -i sine=duration=20:sample_rate=44100 "
                     "-c:v mpeg4 -q:v 5 -g 25 -bf 0 -c:a libmp3lame -b:a 32k -f matroska");
  const std::string input = fixtures::Lying(recording, "recording-20s-stating-5s.mkv",
                                            [](std::string& ABytes) { fixtures::StateInMatroska(ABytes, 5000); });
  ASSERT_GE(presets->AddJob(input, 1300, 5000000), 0);
  EXPECT_EQ(Column(0, jsDuration), "00:00:05");
  std::vector<std::string> shown;
  jobs().OnChange = [&](int) {
    if (shown.empty() || shown.back() != Column(0, jsProgress)) shown.push_back(Column(0, jsProgress));
  };

  control->Start();
  ASSERT_TRUE(RunToEnd());
  jobs().OnChange = nullptr;
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.back(), "100%");
  int last = 0;
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    if (shown[i].empty()) continue;  // cleared at the start
    SCOPED_TRACE(shown[i]);
    const int percent = std::stoi(shown[i]);
    EXPECT_LE(percent, 99);
    EXPECT_GE(percent, last);
    last = percent;
  }
  EXPECT_EQ(Column(0, jsDuration), "00:00:20");
  EXPECT_NEAR(fixtures::Coded(Output(0)).Seconds(), 20, 0.3);
}

// The user's stop is no failure: no message, each row says 已停止, each file that was begun
// plays up to where it got, and no after-run action follows. The conversions wait at 2 s of their
// clips, then at 6 s and 7 s, so every command lands while they are under way.
TEST_F(ConversionControlTest, PauseHoldsTheRowsResumeGoesOnAndStopEndsWithoutTheAfterRunAction) {
  TWatchdog watchdog("pause, resume, stop", 120000);
  ASSERT_NO_FATAL_FAILURE(AddLongJobs(3, 2));
  settings.ThreadCount = "2";
  settings.AfterRun = TAfterRunAction::arOpenFolder;
  auto progressOf = [this] { return std::vector<std::string>{Column(0, jsCurrentTime), Column(1, jsCurrentTime)}; };
  auto reads = [this] { return std::vector<int>{hold.Reads(Input(0)), hold.Reads(Input(1))}; };

  control->Start();
  ASSERT_TRUE(PumpUntil([this] { return Held(2); }, 60000));
  control->Pause();
  EXPECT_EQ(control->State(), TConversionState::csPaused);
  EXPECT_FALSE(view.Enabled(ccPause));
  EXPECT_TRUE(view.Enabled(ccResume));
  EXPECT_FALSE(view.pauseShown);
  // Only the pause holds the conversions now: none reads on, and no row goes past the 2 s.
  const std::vector<int> readsPaused = reads();
  HoldAt(3, 6);
  Pump(700);  // the time an unheld conversion needs to show that it goes on
  EXPECT_EQ(reads(), readsPaused) << "nothing converts while paused";
  for (int row = 0; row < 2; ++row) EXPECT_LE(Column(row, jsCurrentTime), "00:00:02") << row;
  const std::vector<std::string> paused = progressOf();

  control->Resume();
  EXPECT_EQ(control->State(), TConversionState::csRunning);
  EXPECT_TRUE(view.Enabled(ccPause));
  EXPECT_FALSE(view.Enabled(ccResume));
  EXPECT_TRUE(view.pauseShown);
  ASSERT_TRUE(PumpUntil([this] { return Held(2); }, 60000));
  OutwaitTheReportInterval();
  HoldAt(3, 7);
  ASSERT_TRUE(PumpUntil([&] { return Held(2) && progressOf() != paused; }, 60000));

  control->Stop();
  EXPECT_FALSE(view.Enabled(ccStop));
  EXPECT_FALSE(view.Enabled(ccPause));
  EXPECT_TRUE(view.Enabled(ccStartButton));
  EXPECT_FALSE(view.Enabled(ccStart));
  EXPECT_TRUE(view.Enabled(ccEditing));
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(view.Enabled(ccClear));
  EXPECT_TRUE(view.Enabled(ccStartButton));
  EXPECT_TRUE(actions.calls.empty()) << "no after-run action after the user's stop";
  EXPECT_TRUE(view.warnings.empty()) << view.warnings.front();
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Column(row, jsProgress), "已停止") << row;
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(fs::exists(Output(row)));
    const fixtures::TDecoded decoded = fixtures::Decoded(Output(row));
    EXPECT_EQ(decoded.Errors, "");
    ASSERT_GT(decoded.Counted.Pictures, 0) << "the stopped file does not play";
    EXPECT_GT(decoded.Counted.Seconds(), 2.0);
  }
  EXPECT_FALSE(fs::exists(Output(2))) << "the third file never started";
}

TEST_F(ConversionControlTest, AFailingPresetGivesOneMessageNamingItsFirstCause) {
  TWatchdog watchdog("failing preset", 60000);
  ASSERT_GE(presets->AddJob(fixtures::Mp4(), 112), 0);  // AMR: the libraries have no such encoder
  ASSERT_GE(presets->AddJob(fixtures::Mp4(), 100), 0);
  settings.ThreadCount = "2";
  control->Start();
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(view.warnings.size(), 1u);
  const std::string& warning = view.warnings[0];
  EXPECT_TRUE(warning.starts_with("以下 1 个文件转换失败：\n")) << warning;
  EXPECT_NE(warning.find("：此系统的 FFmpeg 没有 AMR-NB 编码器\n"), std::string::npos) << warning;
  EXPECT_LT(warning.find("AMR-NB 编码器"), warning.find("详细信息：\n")) << "the library's text comes after";
  EXPECT_NE(warning.find("libopencore_amrnb"), std::string::npos) << warning;
  EXPECT_EQ(Column(0, jsProgress), "失败");
  EXPECT_EQ(jobs().Row(0).Hint, "此系统的 FFmpeg 没有 AMR-NB 编码器");
  EXPECT_EQ(Column(1, jsProgress), "100%");
  EXPECT_EQ(jobs().Row(1).Hint, "");
  EXPECT_TRUE(actions.calls.empty());
}

TEST_F(ConversionControlTest, ARowWhoseInputIsGoneIsSkippedAndTheOthersKeepTheirRows) {
  TWatchdog watchdog("skipped row", 60000);
  const std::string gone = Copy(fixtures::Mp4(), "gone.mp4");
  ASSERT_GE(presets->AddJob(gone, 100), 0);
  ASSERT_GE(presets->AddJob(fixtures::Mp4(), 100), 0);
  fs::remove(gone);
  // Each progress record is delivered a second time: a record that changes no text repaints
  // nothing.
  std::set<int> repainted;
  auto inner = convexa->OnProgress;
  convexa->OnProgress = [&, inner](TObject* ASender, PProgressInfo AInfo) {
    changes.clear();
    inner(ASender, AInfo);
    repainted.insert(changes.begin(), changes.end());
    changes.clear();
    inner(ASender, AInfo);
    EXPECT_TRUE(changes.empty());
  };
  control->Start();
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(view.log.size(), 1u);
  EXPECT_TRUE(view.log[0].starts_with("***无法打开此文件（请确认文件还在原处并且可以读取）：")) << view.log[0];
  EXPECT_EQ(Column(0, jsProgress), "失败");
  EXPECT_EQ(jobs().Row(0).Hint, "文件不存在或已被移走");
  EXPECT_EQ(Column(1, jsProgress), "100%");
  EXPECT_EQ(repainted, std::set<int>{1}) << "task 0 is the second row's";
  ASSERT_EQ(view.warnings.size(), 1u) << "the user is told why the row stays as it is";
  EXPECT_TRUE(view.warnings[0].starts_with("以下 1 个文件转换失败：\ngone.mp4：文件不存在或已被移走\n")) << view.warnings[0];
  EXPECT_TRUE(view.warnings[0].ends_with("\n" + view.log[0].substr(std::string("***无法打开此文件（请确认文件还在原处并且可以读取）：").size())))
      << view.warnings[0];
}

// A row whose conversion fails on a full disk says so, and that the part it wrote is gone.
TEST_F(ConversionControlTest, ARowThatFailsOnAFullDiskSaysItsIncompleteFileWasDeleted) {
  TWatchdog watchdog("full output disk", 60000);
  TSmallDisk disk("conversion-full-disk", 32);
  if (!disk.Mounted()) SKIP_OR_FAIL_UNDER_CI_IF(!disk.Refused()) << disk.Why();
  presets->folder.SetFolder(disk.Path().string());
  ASSERT_GE(presets->AddJob(fixtures::Mp4(), 1500), 0);
  control->Start();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Column(0, jsProgress), "失败");
  EXPECT_EQ(jobs().Row(0).Hint, "磁盘空间不足，未完成的输出文件已删除");
  EXPECT_TRUE(fs::is_empty(disk.Path()));
  ASSERT_EQ(view.warnings.size(), 1u);
  EXPECT_TRUE(view.warnings[0].starts_with("以下 1 个文件转换失败：\nav.mp4：磁盘空间不足，未完成的输出文件已删除\n\n"
                                           "请清理磁盘空间或点击“浏览...”选择其他输出目录，再点击“清空”，重新添加这些文件后开始转换。\n"))
      << view.warnings[0];
}

// A small AVI of raw pictures whose headers claim AWidth x AHeight pictures, as a damaged header
// (or a very large video) does, in AFolder as AName; each frame holds a 16x16 picture.
std::string FileClaimingPicture(const fs::path& AFolder, const std::string& AName, uint32_t AWidth,
                                uint32_t AHeight) {
  const std::string source =
      fixtures::Make("raw-16x16.avi", "-f lavfi -i testsrc=size=16x16:rate=25:duration=0.2 -c:v rawvideo "
                                      "-pix_fmt yuv420p -f avi");
  std::ifstream in(source, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The main header's width and height, then the stream format's (a bitmap header).
  const auto claim = [&](const char* ATag, std::size_t AOffset) {
    const std::size_t at = bytes.find(ATag);
    if (at == std::string::npos || at + AOffset + 8 > bytes.size()) throw std::runtime_error("no AVI chunk " + std::string(ATag));
    for (int i = 0; i < 4; ++i) {
      bytes[at + AOffset + i] = static_cast<char>((AWidth >> (8 * i)) & 0xff);
      bytes[at + AOffset + 4 + i] = static_cast<char>((AHeight >> (8 * i)) & 0xff);
    }
  };
  claim("avih", 8 + 32);
  claim("strf", 8 + 4);
  const fs::path file = AFolder / AName;
  std::ofstream(file, std::ios::binary) << bytes;
  return file.string();
}

// Conversions the libraries refuse by their own judgement are told so, with advice that fits,
// never as a folder that cannot be written or as memory: an SWF file at 48 kHz (the container
// takes 44.1, 22.05 and 11.025 kHz), a DV file of pictures no DV profile has, and a header that
// claims a picture larger than MPEG-1 codes. The batch's box is captioned with what was done.
TEST_F(ConversionControlTest, FailuresTheLibrariesJudgeAreToldByTheirCause) {
  TWatchdog watchdog("failures told by cause", 120000);
  const struct {
    const char* name;
    int preset;
    std::function<void(int)> adjust;  // the row's columns, as a chooser or a rename would set them
    std::string reason;
  } cases[] = {
      // No SWF list offers 48 kHz: the row's column is set as a chooser sets it.
      {"swf.mp4", 1400, [this](int Row) { jobs().SetSubItem(Row, jsAudioSampleRate, "48000"); },
       kSettingsRefusedReason},
      {"dv.mp4", 1500, [this](int Row) { jobs().SetSubItem(Row, jsOutputName, "dv.dv"); }, kSettingsRefusedReason},
      {"claims.avi", 1300, [](int) {}, kLargePictureReason},
  };
  for (const auto& c : cases) {
    const std::string input = std::string(c.name) == "claims.avi" ? FileClaimingPicture(dir, c.name, 5000, 5000)
                                                                  : Copy(fixtures::Mp4(), c.name);
    const int row = presets->AddJob(input, c.preset);
    ASSERT_GE(row, 0);
    c.adjust(row);
  }
  settings.ThreadCount = "1";
  control->Start();
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(view.warnings.size(), 1u);
  EXPECT_EQ(view.captions[0], "转换时出错");
  const std::string& warning = view.warnings[0];
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(cases[row].name);
    EXPECT_EQ(Column(row, jsProgress), "失败");
    EXPECT_EQ(jobs().Row(row).Hint.substr(0, cases[row].reason.size()), cases[row].reason);
    EXPECT_NE(warning.find(std::string(cases[row].name) + "：" + cases[row].reason), std::string::npos) << warning;
    EXPECT_NE(warning.find(FailureAdvice(cases[row].reason, TAdviceFor::afBatchEnd)), std::string::npos) << warning;
  }
  for (const char* wrong : {"输出目录", "内存"}) EXPECT_EQ(warning.find(wrong), std::string::npos) << warning;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"swf.mp4", "dv.mp4", "claims.avi"})) << "no output is left";
}

// Marks a folder immutable (FS_IMMUTABLE_FL) for its life; Error is why it could not (0 when marked).
struct TImmutableMark {
  int fd;
  int Error = 0;
  explicit TImmutableMark(const fs::path& AFolder) : fd(::open(AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
      Error = errno;
      return;
    }
    flags |= FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) Error = errno;
  }
  ~TImmutableMark() {
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  TImmutableMark(const TImmutableMark&) = delete;
  TImmutableMark& operator=(const TImmutableMark&) = delete;
};

// The ways a file system refuses a folder, each a case of its own: a way this machine cannot give
// is reported as skipped, with why, and never keeps the other from running.
enum class TRefusal { rfReadOnlyFileSystem, rfImmutableFolder };

class RefusedFolderTest : public ConversionControlTest, public ::testing::WithParamInterface<TRefusal> {};

// An output folder the file system refuses to write is told as such, whether it says so as a
// read-only file system or as EPERM (an immutable folder): the file layer's own number, not the
// libraries' generic -1 of the same value.
TEST_P(RefusedFolderTest, IsToldAsNotWritable) {
  TWatchdog watchdog("refused folders", 120000);
  std::optional<TSmallDisk> disk;
  std::optional<TImmutableMark> marked;
  std::string folder;
  if (GetParam() == TRefusal::rfReadOnlyFileSystem) {
    disk.emplace("conversion-read-only", 256);
    if (!disk->Mounted()) SKIP_OR_FAIL_UNDER_CI_IF(!disk->Refused()) << disk->Why();
    ASSERT_EQ(::mount(nullptr, disk->Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr), 0)
        << std::strerror(errno);
    folder = disk->Path().string();
  } else {
    const fs::path immutable = dir / "immutable";
    fs::create_directories(immutable);
    marked.emplace(immutable);
    // Marking needs the right to (as mounting does) and a file system that keeps the mark; only
    // another refusal is a fault.
    if (const int error = marked->Error; error != 0) {
      const bool cannot =
          error == EPERM || error == EACCES || error == ENOTTY || error == EOPNOTSUPP || error == EINVAL;
      if (test_setup::UnderCi() && !cannot) FAIL() << "cannot mark a folder immutable: " << std::strerror(error);
      GTEST_SKIP() << "cannot mark a folder immutable here: " << std::strerror(error);
    }
    folder = immutable.string();
  }
  presets->folder.SetFolder(folder);
  ASSERT_GE(presets->AddJob(fixtures::Mp4(), 1500), 0);
  control->Start();
  ASSERT_TRUE(RunToEnd());
  const std::string reason = kOutputNotWritableReason + folder;
  EXPECT_EQ(jobs().Row(0).Hint, reason);
  ASSERT_EQ(view.warnings.size(), 1u);
  EXPECT_EQ(view.captions[0], "转换时出错");
  EXPECT_TRUE(view.warnings[0].starts_with("以下 1 个文件转换失败：\nav.mp4：" + reason + "\n\n"
                                           "请点击“浏览...”选择一个可以写入的输出目录，再点击“清空”，重新添加这些文件后开始转换。\n"))
      << view.warnings[0];
  EXPECT_TRUE(fs::is_empty(folder));
}

INSTANTIATE_TEST_SUITE_P(Ways, RefusedFolderTest,
                         ::testing::Values(TRefusal::rfReadOnlyFileSystem, TRefusal::rfImmutableFolder),
                         [](const auto& AInfo) {
                           return std::string(AInfo.param == TRefusal::rfReadOnlyFileSystem ? "ReadOnlyFileSystem"
                                                                                            : "ImmutableFolder");
                         });

// A row whose output is another row's input (a link in the output folder leads there) is refused
// with that reason and what to do; the input stays whole and the other row converts.
TEST_F(ConversionControlTest, ARowWhoseOutputIsAnotherRowsInputSaysSo) {
  TWatchdog watchdog("output that is an input", 60000);
  const std::string first = Copy(fixtures::Mp4(), "first.mp4"), second = Copy(fixtures::Mp4(), "second.mp4");
  ASSERT_GE(presets->AddJob(first, 1500), 0);
  ASSERT_GE(presets->AddJob(second, 1500), 0);
  fs::create_symlink(second, Output(0));
  const uintmax_t size = fs::file_size(second);
  control->Start();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Column(0, jsProgress), "失败");
  EXPECT_EQ(jobs().Row(0).Hint, kSameAsInputReason);
  EXPECT_EQ(Column(1, jsProgress), "100%");
  EXPECT_EQ(fs::file_size(second), size);
  ASSERT_EQ(view.warnings.size(), 1u);
  EXPECT_TRUE(view.warnings[0].starts_with("以下 1 个文件转换失败：\nfirst.mp4：输出文件与输入文件相同，不能覆盖输入文件\n\n"
                                           "请点击“浏览...”选择其他输出目录，再点击“清空”，重新添加这些文件后开始转换。"
                                           "也可以在重新添加后给输出文件改名。\n"))
      << view.warnings[0];
}

// A file-size limit (ulimit -f) under which the program ignores SIGXFSZ, as it does: the write
// that reaches the limit fails (EFBIG), and the row fails with that cause in Chinese, told by the
// step and the error number, its partial output removed.
TEST_F(ConversionControlTest, AFileSizeLimitFailsTheRowWithItsCause) {
  TWatchdog watchdog("file-size limit", 60000);
  const std::string input = Copy(LongFile(), "long.mp4");
  ASSERT_GE(presets->AddJob(input, 1500), 0);
  struct TLimit {
    rlimit saved{};
    void (*handler)(int) = nullptr;
    TLimit() {
      handler = std::signal(SIGXFSZ, SIG_IGN);
      ::getrlimit(RLIMIT_FSIZE, &saved);
      rlimit tight = saved;
      tight.rlim_cur = 64 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~TLimit() {
      ::setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, handler);
    }
  };
  {
    const TLimit limit;
    control->Start();
    ASSERT_TRUE(RunToEnd());
  }
  EXPECT_EQ(Column(0, jsProgress), "失败");
  EXPECT_EQ(jobs().Row(0).Hint, std::string(kFileTooBigReason) + kOutputDeletedNote);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"long.mp4"}) << "no output, no hidden partial";
  ASSERT_EQ(view.warnings.size(), 1u);
  EXPECT_NE(view.warnings[0].find("long.mp4：输出文件超过了系统允许的文件大小上限，未完成的输出文件已删除\n"),
            std::string::npos)
      << view.warnings[0];
}

// A disk that fails from some moment on (failing, or a drive pulled out): once the converter has
// read ABytes of the file armed, every read of it fails with EIO. The rows' inputs are read
// through the framework's own reader (their names carry a colon).
class TFailingDisk {
 public:
  TFailingDisk() { SetFileReadFunction(&Read); }
  ~TFailingDisk() { SetFileReadFunction(nullptr); }
  TFailingDisk(const TFailingDisk&) = delete;
  TFailingDisk& operator=(const TFailingDisk&) = delete;
  static void Arm(const std::string& AFile, off_t ABytes) {
    struct stat st {};
    ASSERT_EQ(::stat(AFile.c_str(), &st), 0);
    device = st.st_dev;
    inode = st.st_ino;
    left = ABytes;
  }

 private:
  static ssize_t Read(int ADescriptor, void* ABuffer, size_t ACount) {
    struct stat st {};
    if (::fstat(ADescriptor, &st) != 0 || st.st_dev != device || st.st_ino != inode)
      return ::read(ADescriptor, ABuffer, ACount);
    if (left <= 0) {
      errno = EIO;
      return -1;
    }
    const ssize_t n = ::read(ADescriptor, ABuffer, std::min<size_t>(ACount, static_cast<size_t>(left)));
    if (n > 0) left -= n;
    return n;
  }
  // Armed while no conversion runs; read by whichever thread reads a file.
  static inline std::atomic<dev_t> device{0};
  static inline std::atomic<ino_t> inode{0};
  static inline std::atomic<off_t> left{0};
};

// An input that cannot be read to its end fails its row, told by its cause in Chinese with the
// system's reason and advice, and the part converted is not left as if it were the whole: the
// incomplete output is deleted. The file's true end, and a file cut off short at the same byte
// (its last packet cut in two), still end the conversion well.
TEST_F(ConversionControlTest, AnInputWhoseReadsFailFailsItsRow) {
  TWatchdog watchdog("failing input reads", 120000);
  const std::string source = fixtures::Make("long-av.mkv", "-f lavfi -i testsrc=size=320x240:rate=25:duration=10 "
                                                           "-f lavfi -i sine=duration=10 -c:v mpeg4 -c:a aac -f matroska");
  const off_t half = static_cast<off_t>(fs::file_size(source) / 2);
  const struct {
    const char* name;
    bool fails;     // its reads fail with EIO after half the file
    bool cut;       // the file holds only its first half
    double seconds;  // of the output (0: none is left)
  } cases[] = {
      {"disk:failing.mkv", true, false, 0},
      {"disk:whole.mkv", false, false, 10},
      {"disk:cut.mkv", false, true, 5},
  };
  const TFailingDisk disk;
  for (const auto& c : cases) {
    const std::string input = Copy(source, c.name);
    if (c.cut) fs::resize_file(input, static_cast<uintmax_t>(half));
    ASSERT_GE(presets->AddJob(input, 1500), 0);
    if (c.fails) TFailingDisk::Arm(input, half);
  }
  settings.ThreadCount = "1";
  control->Start();
  ASSERT_TRUE(RunToEnd());
  const std::string reason = std::string(kInputReadReason) + "输入/输出错误";
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(cases[row].name);
    if (cases[row].fails) {
      EXPECT_EQ(Column(row, jsProgress), "失败");
      EXPECT_EQ(jobs().Row(row).Hint, reason + kOutputDeletedNote);
      EXPECT_FALSE(fs::exists(Output(row)));
      continue;
    }
    EXPECT_EQ(Column(row, jsProgress), "100%");
    ASSERT_TRUE(fs::exists(Output(row)));
    EXPECT_NEAR(fixtures::Coded(Output(row)).PictureSeconds(), cases[row].seconds, 1.0);
  }
  ASSERT_EQ(view.warnings.size(), 1u);
  EXPECT_TRUE(view.warnings[0].starts_with("以下 1 个文件转换失败：\ndisk:failing.mkv：" + reason + kOutputDeletedNote +
                                           "\n\n" + FailureAdvice(reason, TAdviceFor::afBatchEnd) + "\n"))
      << view.warnings[0];
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"disk:failing.mkv", "disk:whole.mkv", "disk:cut.mkv",
                                          fs::path(Output(1)).filename().string(),
                                          fs::path(Output(2)).filename().string()}))
      << "no partial output of the failed row, hidden or not";
}

TEST_F(ConversionControlTest, RecordsForRowsThatAreGoneAreDropped) {
  TWatchdog watchdog("rows gone", 60000);
  ASSERT_NO_FATAL_FAILURE(AddLongJobs(2, 2));
  const std::vector<std::string> inputs{Input(0), Input(1)};
  const auto held = [&] { return hold.Waiting(inputs[0]) && hold.Waiting(inputs[1]); };
  settings.ThreadCount = "2";
  control->Start();
  ASSERT_TRUE(PumpUntil(held, 60000));
  // The window keeps rows in place during a batch; should they go anyway, the news of their
  // tasks must not fail the tasks or reach other rows: progress, then the stop's records.
  jobs().Clear();
  OutwaitTheReportInterval();
  for (const std::string& input : inputs) hold.Hold(input, 4);
  ASSERT_TRUE(PumpUntil(held, 60000));
  control->Stop();
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(view.warnings.empty()) << view.warnings.front();
  control->ConvexaTerminate({0, false, true, "late record", {}});
  EXPECT_TRUE(view.warnings.empty()) << "a record after the batch end is dropped";
}

TEST_F(ConversionControlTest, AStartRightAfterAStopIsNotEndedByTheStoppedBatch) {
  TWatchdog watchdog("start after stop", 60000);
  // The conversions wait at 1 s: the second batch is still running when the stopped one's end is
  // served.
  ASSERT_NO_FATAL_FAILURE(AddLongJobs(2, 1));
  settings.ThreadCount = "2";
  settings.AfterRun = TAfterRunAction::arOpenFolder;
  control->Start();
  control->Stop();
  // The stopped batch's end may still wait in the GUI thread's queue when the user starts again.
  const TTerminateEvent handler = convexa->OnTerminate;
  std::thread([&] { handler(convexa.get(), TTerminateInfo{-1, true, false, "", {}}); }).join();
  actions.calls.clear();
  control->Start();
  PumpPendingMessages();  // serves that end
  ASSERT_TRUE(PumpUntil([this] { return Held(2); }, 60000));
  EXPECT_EQ(control->State(), TConversionState::csRunning);
  EXPECT_TRUE(view.Enabled(ccStop));
  EXPECT_FALSE(view.Enabled(ccClear));
  EXPECT_TRUE(actions.calls.empty());
  control->Stop();
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(actions.calls.empty()) << "a stopped batch runs no after-run action";
}

// The action chosen for the batch end runs once, after a batch that converted at least one file:
// never after one in which every file failed (no power-off right after the failure box), nor
// after one that had nothing to convert.
TEST_F(ConversionControlTest, TheAfterRunActionRunsOnceAfterABatchThatConvertedAFile) {
  TWatchdog watchdog("after-run actions", 120000);
  ASSERT_GE(presets->AddJob(fixtures::Mp4(), 100), 0);
  struct Case {
    TAfterRunAction action;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {TAfterRunAction::arOpenFolder, {"open " + dir.string()}},
      {TAfterRunAction::arShutDown, {"shut down"}},
      {TAfterRunAction::arPlaySound, {"sound"}},
      {TAfterRunAction::arNothing, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    actions.calls.clear();
    settings.AfterRun = c.action;
    control->Start();
    // The start takes the last run's figures off the row (its news comes by posting, later): a
    // row that stops before writing anything keeps none of them.
    for (TJobSubItem item : {jsProgress, jsFramesPerSecond, jsCurrentTime, jsConvertedSize})
      EXPECT_EQ(Column(0, item), "") << static_cast<int>(item);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Column(0, jsProgress), "100%");
    control->ConvexaTerminate({-1, true, false, "", {}});  // a second end changes nothing
    EXPECT_EQ(actions.calls, c.calls);
  }
  EXPECT_TRUE(view.warnings.empty());
  // A desktop without any opener: the user is told what to install instead of nothing happening.
  actions.openerMissing = true;
  settings.AfterRun = TAfterRunAction::arOpenFolder;
  control->Start();
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(view.warnings.size(), 1u);
  EXPECT_EQ(view.warnings[0], "无法打开“" + dir.string() +
                                  "”：此系统没有可以打开它的程序。\n请先安装 xdg-utils（在终端运行 sudo apt-get install "
                                  "xdg-utils），然后再试一次。\n\n详细信息：\nno desktop opener could be started (tried xdg-open, "
                                  "gio open)");
  actions.openerMissing = false;
  view.warnings.clear();

  // Every file failed: the failure box, and no action after it. One converted beside a failed
  // one: the action runs.
  settings.AfterRun = TAfterRunAction::arShutDown;
  jobs().Clear();
  ASSERT_GE(presets->AddJob(fixtures::Mp4(), 112), 0);  // AMR: the libraries have no such encoder
  ASSERT_GE(presets->AddJob(fixtures::Mp4(), 112), 0);
  actions.calls.clear();
  control->Start();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(view.warnings.size(), 1u);
  EXPECT_TRUE(actions.calls.empty()) << "nothing converted: no shut-down";
  ASSERT_GE(presets->AddJob(fixtures::Mp4(), 100), 0);
  control->Start();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(view.warnings.size(), 2u);
  EXPECT_EQ(actions.calls, std::vector<std::string>{"shut down"}) << "one file converted";

  // An empty list: the component reports the batch end at once, from a thread of its own; there
  // was nothing to convert, so nothing follows.
  jobs().Clear();
  actions.calls.clear();
  control->Start();
  ASSERT_TRUE(RunToEnd(10000));
  EXPECT_TRUE(actions.calls.empty());
  // The priority box checked in the options window is the workers' priority; none keeps it.
  settings.Priority = TThreadPriority::tpLowest;
  control->Start();
  EXPECT_EQ(convexa->ThreadPriority(), TThreadPriority::tpLowest);
  ASSERT_TRUE(RunToEnd(10000));
  settings.Priority.reset();
  control->Start();
  EXPECT_EQ(convexa->ThreadPriority(), TThreadPriority::tpLowest);
  ASSERT_TRUE(RunToEnd(10000));
}

TEST_F(ConversionControlTest, AFailureReportedWhileAStopWaitsIsShownAfterTheWait) {
  TWatchdog watchdog("failure during stop", 60000);
  ASSERT_NO_FATAL_FAILURE(AddLongJobs(2, 1));
  settings.ThreadCount = "1";
  // When the running task's end is reported (inside the stop's wait), a failure of the other task
  // reaches the GUI thread before that wait can end.
  bool insideDelivery = false;
  std::vector<bool> shownInsideDelivery;
  view.OnWarning = [&](const std::string&) { shownInsideDelivery.push_back(insideDelivery); };
  auto inner = convexa->OnTerminate;
  convexa->OnTerminate = [&, inner](TObject* ASender, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == 0) {
      std::atomic<bool> delivered{false};
      TThread::Queue(nullptr, [&] {
        insideDelivery = true;
        control->ConvexaTerminate({1, false, true, "disk full", {}});
        insideDelivery = false;
        delivered = true;
      });
      EXPECT_TRUE(test_wait::PollUntil([&] { return delivered.load(); })) << "the GUI thread took the call";
    }
    inner(ASender, AInfo);
  };
  control->Start();
  ASSERT_TRUE(PumpUntil([this] { return Held(1); }, 60000));
  control->Stop();
  ASSERT_TRUE(RunToEnd());
  // The batch's end has shown its warning: a second one would come within this while. A slow
  // machine can only hide that, never fail a sound stop.
  Pump(200);
  ASSERT_EQ(view.warnings.size(), 1u);
  EXPECT_NE(view.warnings[0].find("：转换时出错\n"), std::string::npos) << view.warnings[0];
  EXPECT_TRUE(view.warnings[0].ends_with("详细信息：\ndisk full")) << view.warnings[0];
  EXPECT_EQ(shownInsideDelivery, std::vector<bool>{false}) << "no modal box inside the stop's wait";
}

}  // namespace
