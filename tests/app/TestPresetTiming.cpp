// Times through the application's path (the preset picked, the row converted at start): a
// recording with a gap in its times, and one whose clock starts again, keep sound and picture in
// step through the MKV, MP4 and VCD presets, the picture during a gap being the one before it;
// and every 29.97 and 30 fps preset writes as many pictures of a 25 fps clip as the ffmpeg tool
// does at the same rate.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/ConversionControl.h"
#include "tests/app/ConversionControlWorld.h"
#include "platform/Watchdog.h"
#include "tests/Src/ConvexaTestSupport.h"

namespace {

namespace fs = std::filesystem;
using enum TJobSubItem;

// ---- the clips ----------------------------------------------------------------------------------

// A picture of 160x120 at 25 a second: dark grey until 6 s, lighter grey from then on, white for
// 0.2 s from every half second (a flash); a 48 kHz sound silent but for a 1 kHz beep with every
// flash. AFrom and ATo (seconds) bound the part shown.
std::string PictureGraph(double AFrom, double ATo) {
  return "color=c=0x303030:s=160x120:r=25:d=" + std::to_string(ATo) +
         ",drawbox=c=0x707070:t=fill:enable='gte(t,6)',drawbox=c=white:t=fill:enable='between(mod(t,1),0.5,0.7)'"
         ",trim=start=" + std::to_string(AFrom);
}
std::string SoundGraph(double AFrom, double ATo) {
  return "sine=f=1000:sample_rate=48000:samples_per_frame=480:d=" + std::to_string(ATo) +
         ",volume=volume=0:enable='not(between(mod(t,1),0.5,0.7))',atrim=start=" + std::to_string(AFrom);
}

// Twelve seconds of that with nothing from 5 s to 7 s: the times jump by two seconds, as a
// recording paused for two does. MPEG-4 and AAC in Matroska, or MPEG-2 and MPEG audio in an
// MPEG transport stream.
std::string GapClip(const std::string& AExtension) {
  const std::string cut = "not(between(t,5,6.999))";
  const std::string codecs = AExtension == "mkv" ? "-c:v mpeg4 -q:v 3 -g 25 -bf 0 -c:a aac -ac 1 -f matroska"
                                                 : "-c:v mpeg2video -q:v 3 -g 25 -bf 0 -c:a mp2 -f mpegts";
  return fixtures::Make("gap-2s." + AExtension,
                        "-f lavfi -i " + fixtures::Quoted(PictureGraph(0, 12) + ",select='" + cut + "'") +
                            " -f lavfi -i " + fixtures::Quoted(SoundGraph(0, 12) + ",aselect='" + cut + "'") +
                            " -fps_mode passthrough " + codecs);
}

// An MPEG transport stream whose clock starts again: the first five seconds of that recording,
// then its seconds 7 to 12 written as a stream of their own (times from 0 again, back by 5 s).
std::string RestartingClip() {
  std::string parts;
  for (const auto& [from, to] : {std::pair{0.0, 5.0}, std::pair{7.0, 12.0}}) {
    parts += " " + fixtures::Quoted(fixtures::Make(
                       "restarting-part-" + std::to_string(static_cast<int>(from)) + ".ts",
                       "-f lavfi -i " + fixtures::Quoted(PictureGraph(from, to) + ",setpts=PTS-STARTPTS") +
                           " -f lavfi -i " + fixtures::Quoted(SoundGraph(from, to) + ",asetpts=PTS-STARTPTS") +
                           " -c:v mpeg2video -q:v 3 -g 25 -bf 0 -c:a mp2 -f mpegts"));
  }
  const fs::path file = fixtures::FolderFor(parts) / "restarting.ts";
  if (fs::exists(file)) return file.string();
  const fs::path temporary = fixtures::TemporaryFor(file);
  fixtures::Run("cat" + parts + " > " + fixtures::Quoted(temporary.string()));
  fixtures::PutInPlace(temporary, file);
  return file.string();
}

// Eight seconds of a moving test picture at 25 a second with a tone.
std::string EightSecondClip() {
  return fixtures::Make("eight-seconds-25.mp4",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=8 -f lavfi -i "
                        "sine=frequency=440:duration=8:sample_rate=48000 -ac 2 -c:v mpeg4 -q:v 4 -c:a aac -f mp4");
}

// ---- what the outputs hold, as the ffmpeg tool decodes them -------------------------------------

// One value per picture or per 240 samples at its time (seconds from the file's start): the
// pictures' mean brightness, or the sound's level in dB.
struct TSample {
  double Time, Value;
};
std::vector<TSample> DecodedLevels(const std::string& AFile, bool APictures) {
  const std::string filter = APictures ? "-an -vf signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-"
                                       : "-vn -af asetnsamples=n=240,astats=metadata=1:reset=1,"
                                         "ametadata=print:key=lavfi.astats.Overall.RMS_level:file=-";
  const std::string key = APictures ? "lavfi.signalstats.YAVG=" : "lavfi.astats.Overall.RMS_level=";
  std::vector<TSample> samples;
  double time = -1;
  for (const std::string& line :
       fixtures::Lines(fixtures::Run("ffmpeg -nostdin -v error -i " + fixtures::Quoted(AFile) + " " + filter +
                                     " -f null -"))) {
    if (const size_t at = line.find("pts_time:"); at != std::string::npos) time = std::atof(line.c_str() + at + 9);
    else if (line.starts_with(key)) samples.push_back({time, std::atof(line.c_str() + key.size())});
  }
  return samples;
}

// The times at which the value rises past AThreshold: the flashes' or the beeps' starts.
std::vector<double> Onsets(const std::vector<TSample>& ASamples, double AThreshold) {
  std::vector<double> onsets;
  bool above = false;
  for (const TSample& s : ASamples) {
    if (s.Value > AThreshold && !above) onsets.push_back(s.Time);
    above = s.Value > AThreshold;
  }
  return onsets;
}

struct TOnsetTimes {
  std::vector<double> Flashes, Beeps;
  std::vector<TSample> Pictures;
};
TOnsetTimes OnsetTimes(const std::string& AFile) {
  TOnsetTimes times;
  times.Pictures = DecodedLevels(AFile, true);
  times.Flashes = Onsets(times.Pictures, 180);     // white; the greys stay below 120
  times.Beeps = Onsets(DecodedLevels(AFile, false), -30);  // the silence is far below
  return times;
}

// ffprobe's count of the pictures of a file (decoded).
int PictureCount(const std::string& AFile) {
  const auto probe = fixtures::Probe(AFile, "-count_frames -select_streams v:0");
  const auto it = probe.find("streams.stream.0.nb_read_frames");
  return it == probe.end() ? -1 : std::atoi(it->second.c_str());
}

// ---- the fixture --------------------------------------------------------------------------------

class PresetTimingTest : public conversion_control::ConversionControlWorld {
 protected:
  PresetTimingTest() : ConversionControlWorld("preset-timing") {}
  void SetUp() override {
    ConversionControlWorld::SetUp();
    settings.ThreadCount = "2";
  }
};

// The MKV preset writes pictures at their own times, the MP4 and VCD presets at a constant 25 a
// second (the gap filled with copies).
constexpr int kGapPresets[] = {1600, 1002, 13};
constexpr double kFrame = 1.0 / 25;
// The sound's level is read in steps of 240 samples (5 ms at 48 kHz).
constexpr double kStep = 0.006;

// Every flash has its beep within a frame, before the gap and after; the ten flashes keep their
// times (the gap stays, 3 s between the fifth and the sixth); a picture repeated in the gap is the
// dark one before it, not the lighter one after.
void ExpectInStep(const std::string& AFile, double AGap) {
  SCOPED_TRACE(AFile);
  const TOnsetTimes times = OnsetTimes(AFile);
  ASSERT_EQ(times.Flashes.size(), 10u) << testing::PrintToString(times.Flashes);
  ASSERT_EQ(times.Beeps.size(), 10u) << testing::PrintToString(times.Beeps);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(times.Beeps[i], times.Flashes[i], kFrame + kStep)
        << "flash " << i << " at " << times.Flashes[i] << ", beep at " << times.Beeps[i];
    EXPECT_NEAR(times.Flashes[i] - times.Flashes[0], i < 5 ? i : i + AGap, kFrame + kStep) << "flash " << i;
  }
  for (const TSample& picture : times.Pictures)
    if (picture.Time > times.Flashes[4] + 0.3 && picture.Time < times.Flashes[5] - 0.6) {
      EXPECT_LT(picture.Value, 85) << "the picture at " << picture.Time << " is not the one before the gap";
    }
}

TEST_F(PresetTimingTest, SoundAndPictureStayInStepAcrossAGapInTheTimes) {
  TWatchdog watchdog("gap presets", 600000);
  struct TRowCase {
    std::string Input;
    int Preset;
  };
  std::vector<TRowCase> rows;
  for (const std::string extension : {"mkv", "ts"}) {
    const std::string clip = Copy(GapClip(extension), "gap-" + extension + "." + extension);
    for (const int preset : kGapPresets) {
      ASSERT_GE(presets->AddJob(clip, preset, 12000000), 0) << preset;
      rows.push_back({extension, preset});
    }
  }
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    SCOPED_TRACE(rows[row].Input + " through " + std::to_string(rows[row].Preset));
    ExpectInStep(Output(row), 2.0);
  }
}

// A transport stream whose clock goes back 5 s comes out as its ten seconds one after the other,
// in step: the input's jump back is taken out, no sound is left in the past.
TEST_F(PresetTimingTest, AClockThatStartsAgainKeepsEverySecondInStep) {
  TWatchdog watchdog("restarting clock", 300000);
  const std::string clip = Copy(RestartingClip(), "restarting.ts");
  for (const int preset : kGapPresets) ASSERT_GE(presets->AddJob(clip, preset, 10000000), 0) << preset;
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    SCOPED_TRACE(kGapPresets[row]);
    ExpectInStep(Output(row), 0.0);
    EXPECT_EQ(fixtures::DecodeErrors(Output(row)), "");
  }
}

// The 29.97 and 30 fps presets, one of each container and codec: the 8 s clip at 25 a second gives
// the pictures the ffmpeg tool writes at the preset's rate, size and codec into the same container
// (240 at 29.97 and 30: the last picture lasts its 40 ms too).
TEST_F(PresetTimingTest, ThirtyFramesASecondKeepTheLastPicture) {
  TWatchdog watchdog("frame counts", 600000);
  constexpr int kPresets[] = {402, 403, 410, 414, 1701, 2000, 2001};
  const std::string clip = Copy(EightSecondClip(), "clip.mp4");
  for (const int preset : kPresets) ASSERT_GE(presets->AddJob(clip, preset, 8000000), 0) << preset;
  Convert();
  static const std::map<std::string, std::string> encoders = {{"h264", "libx264"}};
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    const std::string file = Output(row);
    SCOPED_TRACE(std::to_string(kPresets[row]) + ": " + file);
    const auto probe = fixtures::Probe(file, "-select_streams v:0");
    const auto value = [&probe](const std::string& AKey) {
      const auto it = probe.find("streams.stream.0." + AKey);
      return it == probe.end() ? std::string() : it->second;
    };
    const std::string codec = value("codec_name");
    ASSERT_FALSE(codec.empty()) << "the output has no picture stream";
    const std::string rate = value("r_frame_rate");
    const std::string tool = (dir / ("tool-" + std::to_string(row) + fs::path(file).extension().string())).string();
    const auto encoder = encoders.find(codec);
    fixtures::Run("ffmpeg -nostdin -v error -y -i " + fixtures::Quoted(clip) + " -an -r " + rate + " -s " +
                  value("width") + "x" + value("height") + " -c:v " +
                  (encoder != encoders.end() ? encoder->second : codec) + " " + fixtures::Quoted(tool));
    const int expected = PictureCount(tool);
    ASSERT_GT(expected, 0) << "the tool wrote nothing";
    EXPECT_EQ(PictureCount(file), expected) << "at " << rate;
  }
}

}  // namespace
