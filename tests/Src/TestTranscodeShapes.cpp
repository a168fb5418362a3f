// The picture's shape through the engine: a clip whose pictures change size or pixel shape
// mid-stream keeps each part's shape in the output's frame (bars where the shapes differ), and a
// picture of odd size is coded at a size its encoder takes, at the shape it had.

#include <cmath>

#include "PictureDiscs.h"
#include "TranscodeTestSupport.h"

namespace {

using namespace transcodetest;
using discs::TPart;

// Every part of a clip whose pictures change size or pixel shape is shown at its own shape in the
// output: the disc stays round in every picture, and each part's disc has the size of the part
// fitted into the frame, which is the first part's (letterbox or pillarbox bars elsewhere).
TEST_F(Transcode, EachPartOfAClipThatChangesSizeOrShapeKeepsItsShape) {
  const struct {
    const char* Name;
    const std::vector<TPart>* Parts;
    const char* Format;
    TOptions Options;
    const char* Output;
  } cases[] = {
      {"sizes.ts", &discs::SizeChanges(), "mpegts", {{"vcodec", "mpeg1video"}, {"r", "25"}}, "sizes-ts.mpg"},
      {"sizes.mkv", &discs::SizeChanges(), "matroska", {{"vcodec", "mpeg1video"}, {"r", "25"}}, "sizes-mkv.mpg"},
      {"sizes.mkv", &discs::SizeChanges(), "matroska", {{"vcodec", "libx264"}}, "sizes.mp4"},
      {"shapes.ts", &discs::ShapeChanges(), "mpegts", {{"vcodec", "mpeg4"}}, "shapes.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " to " + c.Output);
    const std::string clip = discs::Clip(c.Name, *c.Parts, c.Format);
    auto engine = enginetest::NewEngine();
    const TJobResult result = RunJob(*engine, {clip}, c.Options, Out(c.Output));
    ASSERT_TRUE(result.Finished) << result.Error;
    discs::ExpectEveryPartInShape(discs::ShownDiscs(Out(c.Output)), *c.Parts);
    EXPECT_EQ(fixtures::DecodeErrors(Out(c.Output)), "");
  }
}

// A picture of odd width and height (a phone clip cut to 16:9, a screen recording) is coded at
// the nearest size each encoder takes, whole colour samples of 4:2:0 and whole blocks where the
// codec needs them, shown at the shape it had: it converts, and its disc stays round.
TEST_F(Transcode, APictureOfOddSizeIsCodedAtASizeItsEncoderTakesKeepingItsShape) {
  const std::string clip = discs::Clip("odd.ts", {{175, 99}}, "mpegts");
  const struct {
    const char* Codec;
    const char* Output;
    int Width, Height;
  } cases[] = {
      {"libx264", "odd.mp4", 174, 98},    // x264 refuses half a colour sample
      {"libxvid", "odd-xvid.avi", 174, 98},
      {"wmv2", "odd.wmv", 174, 98},
      {"mpeg4", "odd-mpeg4.mkv", 174, 98},  // takes one, but players disagree on it
      {"mpeg1video", "odd.mpg", 174, 98},
      {"flv", "odd.flv", 174, 98},        // no pixel shape: a frame of square pixels
      {"rv10", "odd.rm", 176, 96},        // whole macroblocks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Codec);
    auto engine = enginetest::NewEngine();
    const TJobResult result = RunJob(*engine, {clip}, {{"vcodec", c.Codec}, {"an", "1"}}, Out(c.Output));
    EXPECT_TRUE(result.Finished) << result.Error;
    if (!result.Finished) continue;
    const discs::TShownDiscs shown = discs::ShownDiscs(Out(c.Output));
    EXPECT_EQ(shown.Width, c.Width);
    EXPECT_EQ(shown.Height, c.Height);
    ASSERT_GE(shown.Discs.size(), static_cast<size_t>(discs::kPartPictures - 1));
    bool round = true;
    for (size_t i = 0; i < shown.Discs.size(); ++i) round = round && std::fabs(shown.Roundness(i) - 1.0) <= 0.05;
    EXPECT_TRUE(round) << "a disc of " << shown.Discs[0].Width << "x" << shown.Discs[0].Height << " at pixels of "
                       << shown.SampleAspect << ", " << shown.Roundness(0) << " as wide as high";
    EXPECT_EQ(fixtures::DecodeErrors(Out(c.Output)), "");
  }
}

}  // namespace
