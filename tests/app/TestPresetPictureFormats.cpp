// Through the application's path (the preset picked, the row converted at start), a preset of
// every codec family of the catalogue writes 8-bit 4:2:0 pictures from the clips phones, cameras
// and screen recorders make in other depths and samplings (10-bit 4:2:0, 4:2:2, 4:4:4, RGB), in
// the profile its devices, discs and players decode: as ffprobe reads the file, and as GStreamer
// names the profile and finds a decoder for it (its H.264 decoder takes 8-bit 4:2:0 only, as a
// phone's does). So do rows whose options were switched before the file was added.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Watchdog.h"
#include "tests/app/ConversionControlWorld.h"

namespace {

using fixtures::PictureFormatClip;
using enum fixtures::TPictureFormat;

// What a preset's picture must be: its codec and profile as ffprobe names them, the profile as
// GStreamer names it ("" where its reading names none), and whether GStreamer has a decoder for it
// here (H.264 and MPEG-1/2; the others have none installed).
struct TFamilyCase {
  int Preset;
  const char* Codec;
  const char* Profile;
  const char* GStreamer;
  bool GStreamerDecodes;
};

const TFamilyCase kFamilies[] = {
    {403, "h264", "High", "H.264 (High Profile)", true},              // iPhone, MP4
    {3, "h264", "High", "H.264 (High Profile)", true},                // MOV, the format's own codec
    {11, "mpeg2video", "Main", "MPEG-2 Video (Main Profile)", true},  // DVD
    {12, "mpeg2video", "Main", "MPEG-2 Video (Main Profile)", true},  // SVCD
    {7, "mpeg2video", "Main", "", true},                              // MPEG-2 in an MPEG-1 program stream
    {13, "mpeg1video", "unknown", "MPEG-1 Video", true},              // VCD
    {1303, "mpeg4", "Simple Profile", "MPEG-4 Video (Simple Profile)", false},
    {4, "mpeg4", "Simple Profile", "MPEG-4 Video (Simple Profile)", false},  // Xvid
    {8, "msmpeg4v3", "unknown", "", false},
    {10, "wmv2", "unknown", "", false},
    {2409, "h263", "unknown", "", false},
    {1404, "flv1", "unknown", "", false},
    {14, "rv20", "unknown", "", false},
};

const fixtures::TPictureFormat kSources[] = {Yuv420TenBit, Yuv422, Yuv444, Rgb};

// What gst-discoverer says of the file's picture: its line ("H.264 (High Profile)"), and whether
// it found no decoder for it.
struct TGStreamerReading {
  std::string Video;
  bool MissingDecoder = false;
};
TGStreamerReading ReadByGStreamer(const std::string& AFile) {
  const std::string out = fixtures::Run("timeout 60 gst-discoverer-1.0 " + fixtures::Quoted(AFile) + " 2>&1");
  TGStreamerReading reading;
  reading.MissingDecoder = out.find("|decoder-video/") != std::string::npos;
  for (const std::string& line : fixtures::Lines(out))
    if (const size_t at = line.find("video #"); at != std::string::npos && reading.Video.empty())
      reading.Video = line.substr(line.find(": ", at) + 2);
  return reading;
}

// The picture of AFile is 8-bit 4:2:0 in the profile of AExpected.
void ExpectDecodableEverywhere(const std::string& AFile, const TFamilyCase& AExpected) {
  const auto probe = fixtures::Probe(AFile, "-select_streams v:0");
  const auto value = [&probe](const std::string& AKey) {
    const auto it = probe.find("streams.stream.0." + AKey);
    return it == probe.end() ? std::string() : it->second;
  };
  EXPECT_EQ(value("codec_name"), AExpected.Codec);
  EXPECT_EQ(value("pix_fmt"), "yuv420p");
  EXPECT_EQ(value("profile"), AExpected.Profile);
  if (!*AExpected.GStreamer && !AExpected.GStreamerDecodes) return;
  const TGStreamerReading reading = ReadByGStreamer(AFile);
  if (*AExpected.GStreamer) {
    EXPECT_EQ(reading.Video, AExpected.GStreamer);
  }
  if (AExpected.GStreamerDecodes) {
    EXPECT_FALSE(reading.MissingDecoder) << "GStreamer has no decoder for " << reading.Video;
  }
}

class PresetPictureFormatsTest : public conversion_control::ConversionControlWorld {
 protected:
  PresetPictureFormatsTest() : ConversionControlWorld("preset-picture-formats") {}
  void SetUp() override {
    ConversionControlWorld::SetUp();
    settings.ThreadCount = "2";
  }
};

TEST_F(PresetPictureFormatsTest, EveryCodecFamilyWrites8Bit420FromAnyDepthAndSampling) {
  TWatchdog watchdog("picture formats", 600000);
  struct TRow {
    TFamilyCase Expected;
    std::string Label;
    int Width = 0, Height = 0;  // a switched size; 0 x 0: the preset's
    double Shape = 0;           // a switched scaling mode's shape; 0: the preset's
  };
  std::vector<TRow> rows;
  for (const fixtures::TPictureFormat source : kSources) {
    const std::string name = std::filesystem::path(PictureFormatClip(source)).filename().string();
    const std::string clip = Copy(PictureFormatClip(source), name);
    for (const TFamilyCase& family : kFamilies) {
      ASSERT_GE(presets->AddJob(clip, family.Preset), 0) << family.Preset;
      rows.push_back({family, std::to_string(family.Preset) + " from " + name});
    }
  }
  // Rows whose options were switched: the 1080P iPhone preset at 320*240, the DVD at 16:9.
  const TFamilyCase iphone1080{404, "h264", "High", "H.264 (High Profile)", true};
  const TFamilyCase dvd{1308, "mpeg2video", "Main", "MPEG-2 Video (Main Profile)", true};
  for (const fixtures::TPictureFormat source : {Yuv420TenBit, Yuv422}) {
    const std::string name = std::filesystem::path(PictureFormatClip(source)).filename().string();
    const std::string clip = Copy(PictureFormatClip(source), "switched-" + name);
    ASSERT_GE(presets->AddJob(clip, 404, TOptionKind::okResolution, 4), 0);  // "320*240"
    rows.push_back({iphone1080, "404 at 320*240 from " + name, 320, 240});
  }
  const std::string camera = Copy(PictureFormatClip(Yuv422), "camera.mp4");
  ASSERT_GE(presets->AddJob(camera, 1308, TOptionKind::okScalingMode, 2), 0);  // "16:9"
  rows.push_back({dvd, "1308 at 16:9 from 4:2:2", 0, 0, 16.0 / 9.0});
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    const TRow& r = rows[row];
    SCOPED_TRACE(r.Label);
    ExpectDecodableEverywhere(Output(row), r.Expected);
    // The switched option reached the picture.
    const auto probe = fixtures::Probe(Output(row), "-select_streams v:0");
    if (r.Width > 0) {
      EXPECT_EQ(probe.at("streams.stream.0.width"), std::to_string(r.Width));
      EXPECT_EQ(probe.at("streams.stream.0.height"), std::to_string(r.Height));
    }
    if (r.Shape > 0) {
      EXPECT_NEAR(fixtures::DisplayAspect(probe, 0), r.Shape, 0.01);
    }
  }
}

}  // namespace
