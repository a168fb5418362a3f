// The after-run actions on this system: each goes through its platform seam; the end sound the
// build puts beside the program is a short chime the action finds and plays, and a missing one
// is skipped quietly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AfterRunActions.h"
#include "app/ProgramFolders.h"
#include "platform/core/WavePlayer.h"
#include "platform/shell/DesktopOpener.h"
#include "platform/shell/PowerOff.h"
#include "tests/PollUntil.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(AfterRunActionsTest, EachActionGoesThroughItsSystemSeam) {
  std::vector<std::string> opened;
  int powerOffs = 0;
  const TDesktopOpener opener = SetDesktopOpener([&](const std::string& target, std::string&) {
    opened.push_back(target);
    return true;
  });
  const TPowerOffRequester requester = SetPowerOffRequester([&](std::string&) { return ++powerOffs > 0; });

  TSystemAfterRunActions actions(testing::TempDir() + "no-such-folder/sounds/ring001.wav", "null");
  std::string error;
  EXPECT_TRUE(actions.OpenOutputFolder("/home/用户/视频 输出", error));
  actions.ShutDown();
  actions.PlayEndSound();  // no file: nothing plays, and the action goes on quietly
  EXPECT_NE(actions.EndSoundError().find("ring001.wav"), std::string::npos) << actions.EndSoundError();
  EXPECT_EQ(opened, std::vector<std::string>{"/home/用户/视频 输出"});
  EXPECT_EQ(powerOffs, 1);

  SetDesktopOpener(opener);
  SetPowerOffRequester(requester);
  EXPECT_TRUE(TSystemAfterRunActions::DefaultEndSound().ends_with("/sounds/ring001.wav"));
}

// The sound where the built converter looks for it: a 16-bit PCM WAVE under a second that
// starts and ends in silence, and the end-sound action plays all of it (to the sound library's
// file device, which writes what it is given).
TEST(AfterRunActionsTest, TheBuiltEndSoundBesideTheProgramIsAShortChimeThatPlays) {
  const TProgramFolders folders{fs::path(CONVERTER_PROGRAM).parent_path().string() + "/", ""};
  const std::string sound = folders.EndSound();
  ASSERT_TRUE(fs::is_regular_file(sound)) << sound << " is made by the build beside the program";

  auto info = fixtures::Probe(sound);
  EXPECT_EQ(info["format.format_name"], "wav");
  EXPECT_EQ(info["streams.stream.0.codec_name"], "pcm_s16le");
  const double seconds = std::atof(info["format.duration"].c_str());
  EXPECT_GT(seconds, 0.3);
  EXPECT_LT(seconds, 1.0);

  std::string error;
  const auto wave = ReadWaveFile(sound, error);
  ASSERT_TRUE(wave) << error;
  const auto* samples = reinterpret_cast<const std::int16_t*>(wave->Samples.data());
  const std::size_t count = wave->Samples.size() / 2;
  ASSERT_GT(count, 100u);
  int loudest = 0;
  for (std::size_t i = 0; i < count; ++i) loudest = std::max(loudest, std::abs(int{samples[i]}));
  EXPECT_GT(loudest, 8000) << "audible";
  EXPECT_LT(loudest, 32000) << "not clipped";
  EXPECT_LT(std::abs(int{samples[0]}), 500) << "no click at the start";
  EXPECT_LT(std::abs(int{samples[count - 1]}), 50) << "no click at the end";

  TTempFolder folder("end-sound");
  const std::string played = folder.File("played.raw");
  TSystemAfterRunActions actions(sound, "file:FILE=" + played + ",FORMAT=raw");
  actions.PlayEndSound();
  EXPECT_EQ(actions.EndSoundError(), "");
  EXPECT_TRUE(test_wait::PollUntil([&] {
    std::error_code ec;
    return fs::file_size(played, ec) >= wave->Samples.size();
  })) << "every sample reaches the device";
}

}  // namespace
