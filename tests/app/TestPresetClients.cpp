// Every disc preset and one preset of every container, from a 4:3 and a 16:9 clip through the
// application's path (the preset picked, the row converted at start), read by clients that share
// no code with FFmpeg: dvdauthor takes the DVD outputs and vcdimager the VCD and SVCD outputs
// without a warning, and GStreamer's own demuxers play every output to its end, its length within
// 0.1 s of what was coded (the pictures and samples counted). Besides, the picture keeps its shape (black bars, found by cropdetect, where
// the frame's shape differs from the picture's) and the clip's tags are there wherever the
// container keeps tags. Then the scaling modes picked on disc presets, and a tagged MP3 through
// the music presets.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/ConversionControl.h"
#include "platform/Watchdog.h"
#include "tests/Src/ConvexaTestSupport.h"
#include "tests/app/ConversionControlWorld.h"
#include "tests/app/MemoryConversionView.h"
#include "tests/app/OutputClients.h"
#include "tests/app/PresetJobs.h"

namespace {

namespace fs = std::filesystem;
using enum TJobSubItem;
using namespace output_clients;

constexpr const char* kTitle = "片名 Title";

// Two seconds (a VCD track takes no less than one) of a moving test picture of square pixels,
// 4:3 or 16:9, with a 48 kHz tone and tags. The picture is busy enough to take an MPEG encoder's
// whole bit rate, as a film does.
std::string Clip(bool AWide) {
  const std::string size = AWide ? "256x144" : "192x144";
  return fixtures::Make(std::string("clients-") + (AWide ? "wide" : "normal") + ".mp4",
                        "-f lavfi -i testsrc2=size=" + size + ":rate=25:duration=2 -f lavfi -i "
                        "sine=sample_rate=48000:duration=2 -ac 2 -metadata title=" + fixtures::Quoted(kTitle) +
                        " -metadata artist=Artist -c:v mpeg4 -q:v 3 -c:a aac -f mp4");
}

// The client a preset's output is checked with, besides GStreamer.
enum class TClient { Dvd, Vcd, Svcd, GStreamer, NoDemuxer };
// Where the clip's title is in the output: in the file's tags or its stream's (Ogg) as ffprobe
// reads them, in 3GPP boxes (which ffprobe skips) as GStreamer reads them, or nowhere (the
// container keeps no tags).
enum class TTags { File, Stream, Gpp, None };

struct TArea {
  int Width = 0, Height = 0;  // 0 x 0: the whole frame
};

struct TPresetCase {
  int Preset;
  TClient Client;
  TTags Tags;
  TArea Wide;  // where the 16:9 picture goes in the frame; a 4:3 one fills every frame
};

// The disc presets, and one preset of every container (the program streams of every MPEG
// category); a frame of fixed shape other than the picture's letterboxes it.
const TPresetCase kPresets[] = {
    {11, TClient::Dvd, TTags::None, {}},
    {12, TClient::Svcd, TTags::None, {480, 432}},
    {13, TClient::Vcd, TTags::None, {352, 216}},
    {1308, TClient::Dvd, TTags::None, {}},
    {1309, TClient::Svcd, TTags::None, {480, 432}},
    {1310, TClient::Vcd, TTags::None, {352, 216}},
    {1300, TClient::GStreamer, TTags::None, {}},
    {1301, TClient::GStreamer, TTags::None, {}},
    {1307, TClient::GStreamer, TTags::None, {}},
    {6, TClient::GStreamer, TTags::None, {}},
    {2004, TClient::GStreamer, TTags::None, {}},        // .vob
    {1500, TClient::GStreamer, TTags::File, {}},        // .avi
    {1303, TClient::GStreamer, TTags::File, {}},        // .mp4
    {3, TClient::GStreamer, TTags::File, {}},           // .mov
    {9, TClient::GStreamer, TTags::Gpp, {}},            // .3gp
    {1600, TClient::GStreamer, TTags::File, {}},        // .mkv
    {8, TClient::GStreamer, TTags::File, {}},           // .asf
    {1700, TClient::GStreamer, TTags::File, {}},        // .wmv
    {1404, TClient::GStreamer, TTags::File, {}},        // .flv
    {1402, TClient::NoDemuxer, TTags::None, {320, 180}},  // .swf, at 320*240
    {14, TClient::GStreamer, TTags::File, {320, 180}},  // .rm, at 320*240
    {100, TClient::GStreamer, TTags::File, {}},         // .mp3
    {101, TClient::GStreamer, TTags::File, {}},         // .wma
    {102, TClient::GStreamer, TTags::File, {}},         // .wav
    {103, TClient::GStreamer, TTags::None, {}},         // .aac
    {104, TClient::GStreamer, TTags::File, {}},         // .m4a
    {105, TClient::GStreamer, TTags::Stream, {}},       // .ogg
    {106, TClient::GStreamer, TTags::File, {}},         // .ra
    {107, TClient::GStreamer, TTags::None, {}},         // .ac3
    {108, TClient::GStreamer, TTags::File, {}},         // .aiff
    {109, TClient::GStreamer, TTags::None, {}},         // .mp2
    {110, TClient::GStreamer, TTags::File, {}},         // .flac
};

// ---- the clients ----------------------------------------------------------------------------

// vcdimager makes a disc image of the file as a VCD 2.0 ("vcd2") or an SVCD ("svcd").
TRun VcdImager(const std::string& AFile, const std::string& AType, const fs::path& AFolder) {
  const std::string image = (AFolder / "image").string();
  TRun run = RunCommand("vcdimager -t " + AType + " -c " + fixtures::Quoted(image + ".cue") + " -b " +
                        fixtures::Quoted(image + ".bin") + " " + fixtures::Quoted(AFile));
  run.Succeeded = run.Succeeded && run.Output.find("finished ok") != std::string::npos;
  return run;
}

// GStreamer's own demuxer and parsers (parsebin, no decoder) take every picture and sound stream
// of the file to its sinks, to its end; the length played is from the earliest buffer to the end
// of the latest, as the sinks log every buffer's times.
struct TPlayed {
  bool Ended = false;
  double Length = -1;
  std::string Report;
};
TPlayed PlayWithGStreamer(const std::string& AFile, int AStreams) {
  std::string pipeline = "filesrc location=" + fixtures::Quoted(AFile) + " ! parsebin name=p";
  for (int i = 0; i < AStreams; ++i) pipeline += " p. ! queue ! fakesink name=s" + std::to_string(i) + " sync=false";
  const TRun run = RunGStreamer("GST_DEBUG=basesink:5 GST_DEBUG_NO_COLOR=1", pipeline);
  TPlayed played;
  // Every sink took the end of the stream (gst-launch may hang on its way out after that).
  played.Ended = EverySinkEnded(run.Output, pipeline);
  double first = -1, end = -1;
  for (const std::string& line : fixtures::Lines(run.Output)) {
    // "...gst_base_sink_chain_unlocked:<fakesink0> got times start: 0:00:01.42…, end: 0:00:01.46…"
    const size_t start = line.find("got times start: "), stop = line.find(", end: ");
    if (line.find("chain_unlocked") == std::string::npos || start == std::string::npos || stop == std::string::npos)
      continue;
    const double from = GstSeconds(line, start + 17), to = GstSeconds(line, stop + 7);
    if (from < 0) continue;
    first = first < 0 ? from : std::min(first, from);
    end = std::max(end, std::max(from, to));
  }
  if (first >= 0) played.Length = end - first;
  if (!played.Ended) played.Report = run.Output.substr(run.Output.size() > 2000 ? run.Output.size() - 2000 : 0);
  return played;
}

// What gst-discoverer, GStreamer's look at a file as a player takes it, says of it.
std::string Discover(const std::string& AFile) {
  return fixtures::Run("timeout 60 gst-discoverer-1.0 -v " + fixtures::Quoted(AFile) + " 2>&1");
}

// The length a GStreamer player shows before playing (its seek bar).
double GStreamerEstimate(const std::string& AFile) {
  const std::string out = Discover(AFile);
  const size_t at = out.find("Duration: ");
  return at == std::string::npos ? -1 : GstSeconds(out, at + 10);
}

// The title GStreamer reads ("" when none).
std::string GStreamerTitle(const std::string& AFile) {
  for (const std::string& line : fixtures::Lines(Discover(AFile)))
    if (const size_t at = line.find("title: "); at != std::string::npos) return line.substr(at + 7);
  return std::string();
}

// ---- the fixture --------------------------------------------------------------------------------

class PresetClientsTest : public conversion_control::ConversionControlWorld {
 protected:
  PresetClientsTest() : ConversionControlWorld("preset-clients") {}
  void SetUp() override {
    ConversionControlWorld::SetUp();
    settings.ThreadCount = "2";
  }

  // A fresh folder for a client's own files.
  fs::path Folder(const std::string& AName) {
    fs::create_directories(dir / AName);
    return dir / AName;
  }
};

// The checks of one output: its client, GStreamer, the picture's area in the frame and the shape
// it is shown at (AShape: the source's, or the scaling mode's), the title.
void ExpectReadByClients(const std::string& AFile, const TPresetCase& ACase, double AShape, TArea AArea,
                         const fs::path& AScratch) {
  SCOPED_TRACE(std::to_string(ACase.Preset) + ": " + AFile);
  // One run of the tool describes the file and counts what it holds.
  fixtures::TDecoded decoded = fixtures::Decoded(AFile);
  auto& probe = decoded.Values;
  int video = -1, streams = 0;
  for (int i = 0; probe.contains("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
    const std::string type = probe["streams.stream." + std::to_string(i) + ".codec_type"];
    if (type == "video" && video < 0) video = i;
    if (type == "video" || type == "audio") ++streams;
  }
  if (ACase.Client == TClient::Dvd) {
    // A DVD shows its frame at 4:3 or at 16:9, the nearer to the picture's shape.
    const TDvdVerdict verdict = DvdAuthor(AFile, AScratch);
    EXPECT_TRUE(verdict.Accepted);
    EXPECT_EQ(verdict.Complaints, "");
    EXPECT_EQ(verdict.Aspect, AShape > 1.54 ? "16:9" : "4:3");
  } else if (ACase.Client == TClient::Vcd || ACase.Client == TClient::Svcd) {
    const TRun run = VcdImager(AFile, ACase.Client == TClient::Vcd ? "vcd2" : "svcd", AScratch);
    EXPECT_TRUE(run.Succeeded) << run.Output;
    EXPECT_EQ(Complaints(run.Output), "");
  }
  // The length coded: the pictures and samples counted, the same on every machine. (A program
  // stream or a bare AAC stream states no length: ffprobe estimates one from the packs or the
  // bytes, which move with the encoded bytes, and these differ by processor.) GStreamer plays
  // what was coded, and a length the container states is the length played; the streams start
  // together within a frame or two, which the margin takes.
  const fixtures::TCoded& coded = decoded.Counted;
  const double length = coded.Seconds();
  EXPECT_GT(length, 0.5) << coded.Pictures << " pictures, " << coded.Samples << " samples";
  const bool states = probe["format.format_name"] != "mpeg" && probe["format.format_name"] != "aac";
  if (ACase.Client != TClient::NoDemuxer) {
    const TPlayed played = PlayWithGStreamer(AFile, streams);
    EXPECT_TRUE(played.Ended) << played.Report;
    EXPECT_NEAR(played.Length, length, 0.1);
    if (states) {
      EXPECT_NEAR(played.Length, std::atof(probe["format.duration"].c_str()), 0.1) << "the length stated";
    }
  }
  if (probe["format.format_name"] == "mpeg") {
    // GStreamer's estimate of a program stream's length runs from the first to the last
    // timestamp that opens a pack, so it leaves out the last packet's span (at most 0.2 s of
    // sound at these rates); with packs two seconds apart it was a fraction of the length.
    EXPECT_NEAR(GStreamerEstimate(AFile), length, 0.2);
  }
  if (video >= 0) {
    const double frame = fixtures::DisplayAspect(probe, video);
    // A VCD or SVCD shows its frame at 4:3 only. (MPEG-1 writes the nearest pixel shape of its
    // table: within 2 %.)
    if (ACase.Client == TClient::Vcd || ACase.Client == TClient::Svcd) {
      EXPECT_NEAR(frame, 4.0 / 3.0, 4.0 / 3.0 * 0.02);
    }
    const int width = std::atoi(probe["streams.stream." + std::to_string(video) + ".width"].c_str());
    const int height = std::atoi(probe["streams.stream." + std::to_string(video) + ".height"].c_str());
    const TArea expected = AArea.Width ? AArea : TArea{width, height};
    // The coded edges of the bars blur by a line or two.
    const fixtures::TPictureArea area = fixtures::PictureArea(AFile);
    EXPECT_NEAR(area.Width, expected.Width, 4);
    EXPECT_NEAR(area.Height, expected.Height, 4);
    EXPECT_NEAR(area.X, (width - expected.Width) / 2, 4);
    EXPECT_NEAR(area.Y, (height - expected.Height) / 2, 4);
    // The picture is shown at its shape: the frame's, times the share of each side it fills.
    if (area.Width > 0 && area.Height > 0) {
      EXPECT_NEAR(frame * area.Width / width * height / area.Height, AShape, AShape * 0.03);
    }
  }
  if (ACase.Tags == TTags::Gpp) {
    EXPECT_EQ(GStreamerTitle(AFile), kTitle);
  } else if (ACase.Tags != TTags::None) {
    EXPECT_EQ(fixtures::Tag(probe, ACase.Tags == TTags::File ? "format" : "streams.stream.0", "title"), kTitle);
  }
}

class PresetClientsTableTest : public PresetClientsTest, public testing::WithParamInterface<bool> {};

TEST_P(PresetClientsTableTest, EveryDiscAndContainerIsReadByClientsThatShareNoCodeWithFFmpeg) {
  TWatchdog watchdog("preset clients", 600000);
  const bool wide = GetParam();
  const std::string clip = Copy(Clip(wide), "clip.mp4");
  for (const TPresetCase& c : kPresets) ASSERT_GE(presets->AddJob(clip, c.Preset), 0) << c.Preset;
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row)
    ExpectReadByClients(Output(row), kPresets[row], wide ? 16.0 / 9.0 : 4.0 / 3.0, wide ? kPresets[row].Wide : TArea{},
                        Folder("client" + std::to_string(row)));
}

INSTANTIATE_TEST_SUITE_P(Clips, PresetClientsTableTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& AInfo) { return AInfo.param ? "Wide" : "Normal"; });

// A scaling mode picked on a disc preset shows the picture at that shape, as on any other preset,
// where the disc can carry the shape; a shape it cannot carry is letterboxed into its frame.
TEST_F(PresetClientsTest, AScalingModePickedOnADiscPresetIsShownOrLetterboxed) {
  TWatchdog watchdog("scaling modes on discs", 300000);
  const struct {
    int Preset;
    bool Wide;
    int Mode;  // item of the scaling mode list: 1 "普通视频4:3模式", 2 "16:9", 3 "37:20", 4 "47:20"
    TClient Client;
    double Shape;  // the mode's
    TArea Area;
  } cases[] = {
      {1308, false, 2, TClient::Dvd, 16.0 / 9.0, {}},         // the 4:3 picture widened
      {11, true, 4, TClient::Dvd, 47.0 / 20.0, {720, 436}},   // letterboxed in 16:9
      {13, false, 2, TClient::Vcd, 16.0 / 9.0, {352, 216}},   // letterboxed in 4:3
      {1309, true, 3, TClient::Svcd, 37.0 / 20.0, {480, 416}},  // letterboxed in 4:3
      {1310, true, 1, TClient::Vcd, 4.0 / 3.0, {}},           // the 16:9 picture narrowed
  };
  for (const auto& c : cases)
    ASSERT_GE(presets->AddJob(Copy(Clip(c.Wide), c.Wide ? "wide.mp4" : "normal.mp4"), c.Preset,
                              TOptionKind::okScalingMode, c.Mode),
              0);
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    const auto& c = cases[row];
    ExpectReadByClients(Output(row), TPresetCase{c.Preset, c.Client, TTags::None, {}}, c.Shape, c.Area,
                        Folder("picked" + std::to_string(row)));
  }
}

// A phone's portrait clip: 640x360 stored with a display matrix that turns it a quarter (ffprobe:
// rotation 90), grey with a white block in its stored top left corner, which stands at the bottom
// left when the picture is upright, as the command-line tool turns it.
std::string PhoneClip() {
  const std::string stored = fixtures::Make(
      "clients-phone-stored.mp4",
      "-f lavfi -i color=c=gray:size=640x360:rate=25:duration=1 -f lavfi -i sine=sample_rate=48000:duration=1 "
      "-ac 2 -vf drawbox=x=0:y=0:w=96:h=96:color=white:t=fill -c:v mpeg4 -q:v 3 -c:a aac -f mp4");
  return fixtures::Make("clients-phone.mp4",
                        "-i " + fixtures::Quoted(stored) + " -c copy -metadata:s:v:0 rotate=90 -f mp4");
}

// The same clip stored upright, 360x640 without a turn, as the tool writes it turned.
std::string UprightPhoneClip() {
  return fixtures::Make("clients-phone-upright.mp4",
                        "-i " + fixtures::Quoted(PhoneClip()) + " -c:v mpeg4 -q:v 3 -c:a copy -f mp4");
}

// The centre of the white block in a file's first picture, as shares of the picture's area from
// its left and its top; -1, -1 when no pixel is white.
std::pair<double, double> WhiteBlockIn(const std::string& AFile, int AWidth, int AHeight,
                                       const fixtures::TPictureArea& AArea) {
  const std::string gray = fixtures::Run("ffmpeg -nostdin -v error -i " + fixtures::Quoted(AFile) +
                                         " -frames:v 1 -f rawvideo -pix_fmt gray -");
  double x = 0, y = 0, count = 0;
  for (int row = 0; row < AHeight && gray.size() >= static_cast<size_t>(AWidth) * AHeight; ++row)
    for (int column = 0; column < AWidth; ++column)
      if (static_cast<unsigned char>(gray[static_cast<size_t>(row) * AWidth + column]) > 200) {
        x += column;
        y += row;
        ++count;
      }
  if (count == 0 || AArea.Width <= 0 || AArea.Height <= 0) return {-1, -1};
  return {(x / count - AArea.X) / AArea.Width, (y / count - AArea.Y) / AArea.Height};
}

// A phone's portrait clip comes out upright and at its 9:16 shape through the presets of a
// fixed frame size. Where the codec cannot code the turned frame (H.263 has fixed sizes) or
// cannot state the pixel shape it would need (MPEG-1 and MPEG-2 have short tables), the frame
// stays the preset's and the picture stands in it between bars; where it can (MPEG-4 in MP4),
// the frame is turned and filled. None fails.
TEST_F(PresetClientsTest, APhonesPortraitClipIsUprightAndInShapeInEveryFixedFrame) {
  TWatchdog watchdog("portrait clip", 300000);
  const struct {
    int Preset;
    int Width, Height;  // the output's frame
    TArea Area;         // where the picture stands; 0 x 0: the whole frame
    bool Upright = false;  // the clip stored upright, not turned by its display matrix
  } cases[] = {
      {2409, 176, 144, {74, 144}},    // 3GP H.263: its 4:3 frame (12:11 pixels)
      {1301, 320, 240, {136, 240}},   // MPEG-1 in square pixels
      {1304, 1280, 1024, {576, 1024}},  // MPEG-2 in square pixels
      {2000, 720, 480, {270, 480}},     // MPEG-2 VOB in square pixels
      // A portrait picture in a frame not kept for it: the nearest shape MPEG-2 states, 4:3.
      {2000, 720, 480, {304, 480}, true},
      {1000, 240, 320, {}},           // MP4 MPEG-4: turned, 3:4 pixels
  };
  const std::string turned = Copy(PhoneClip(), "phone.mp4");
  const std::string upright = Copy(UprightPhoneClip(), "upright phone.mp4");
  for (const auto& c : cases) ASSERT_GE(presets->AddJob(c.Upright ? upright : turned, c.Preset), 0) << c.Preset;
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    const auto& c = cases[row];
    SCOPED_TRACE(c.Preset);
    const auto probe = fixtures::Probe(Output(row), "-select_streams v");
    ASSERT_EQ(probe.count("streams.stream.0.width"), 1u);
    EXPECT_EQ(probe.at("streams.stream.0.width"), std::to_string(c.Width));
    EXPECT_EQ(probe.at("streams.stream.0.height"), std::to_string(c.Height));
    // Bars (cropdetect), the shape shown within 3 % of 9:16, and GStreamer plays the file.
    ExpectReadByClients(Output(row), TPresetCase{c.Preset, TClient::GStreamer, TTags::None, {}}, 9.0 / 16.0, c.Area,
                        Folder("phone" + std::to_string(row)));
    const auto [x, y] = WhiteBlockIn(Output(row), c.Width, c.Height, fixtures::PictureArea(Output(row)));
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 0.25) << "the block is not at the left: the picture is not upright";
    EXPECT_GT(y, 0.75) << "the block is not at the bottom: the picture is not upright";
  }
}

// An MP3's tags survive the music presets whose containers keep tags, converted into each
// format's own (ASF attributes, Vorbis comments, MP4 atoms, ID3 frames), as ffprobe reads them.
TEST_F(PresetClientsTest, AnMp3sTagsSurviveTheMusicPresets) {
  const std::string mp3 = Copy(fixtures::Make("clients-tagged.mp3", "-f lavfi -i sine=duration=1 -metadata title=" +
                                                                        fixtures::Quoted(kTitle) +
                                                                        " -metadata artist=Artist -metadata album=Album "
                                                                        "-metadata date=2001 -metadata track=7 "
                                                                        "-metadata genre=Pop -c:a libmp3lame -f mp3"),
                               "song.mp3");
  const struct {
    int Preset;
    TTags Tags;
  } cases[] = {{101, TTags::File}, {105, TTags::Stream}, {110, TTags::File}, {104, TTags::File}, {100, TTags::File}};
  for (const auto& c : cases) ASSERT_GE(presets->AddJob(mp3, c.Preset), 0);
  Convert();
  const std::map<std::string, std::string> tags = {{"title", kTitle}, {"artist", "Artist"}, {"album", "Album"},
                                                   {"date", "2001"},  {"track", "7"},       {"genre", "Pop"}};
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    SCOPED_TRACE(Output(row));
    const auto probe = fixtures::Probe(Output(row));
    const std::string section = cases[row].Tags == TTags::File ? "format" : "streams.stream.0";
    for (const auto& [tag, value] : tags) {
      EXPECT_EQ(fixtures::Tag(probe, section, tag), value) << tag;
    }
  }
}

}  // namespace
