// The pixel format the engine gives an encoder, judged by what ffprobe reads in the output: the
// pictures of an input leave in 8-bit 4:2:0 wherever the encoder can write it (the full-range
// variant where the input's is full range or the encoder takes no other), while a format an option
// or a target names is kept, and an encoder without 8-bit 4:2:0 keeps its own.

#include "TranscodeTestSupport.h"

namespace {

using namespace transcodetest;
using fixtures::PictureFormatClip;
using enum fixtures::TPictureFormat;

struct TPixelFormatCase {
  const char* Name;
  std::vector<fixtures::TPictureFormat> Inputs;
  TOptions Options;
  const char* Output;
  const char* PixFmt;   // ffprobe's pix_fmt of the output's picture
  const char* Profile;  // and its profile
};

TEST_F(Transcode, AnInputsPicturesLeaveIn8Bit420UnlessAnOptionOrTheEncoderSaysOtherwise) {
  const TPixelFormatCase cases[] = {
      {"4:4:4 to H.264", {Yuv444}, {{"vcodec", "libx264"}}, "h264-444.mkv", "yuv420p", "High"},
      {"10-bit to H.264", {Yuv420TenBit}, {{"vcodec", "libx264"}}, "h264-10.mkv", "yuv420p", "High"},
      // The range is the input's: full-range 4:2:2 becomes full-range 4:2:0.
      {"full-range 4:2:2 to H.264", {FullRange422}, {{"vcodec", "libx264"}}, "h264-j422.mkv", "yuvj420p", "High"},
      // The stream mapped is the one whose format counts, not the last input's.
      {"mapped full-range 4:2:2 to H.264",
       {FullRange422, Yuv420},
       {{"map", "0.0"}, {"an", ""}, {"vcodec", "libx264"}},
       "h264-mapped.mkv",
       "yuvj420p",
       "High"},
      // Motion JPEG takes only its full-range formats at normal strictness.
      {"4:2:2 to Motion JPEG", {Yuv422}, {{"vcodec", "mjpeg"}}, "mjpeg-422.avi", "yuvj420p", "Baseline"},
      {"4:2:0 to Motion JPEG", {Yuv420}, {{"vcodec", "mjpeg"}}, "mjpeg-420.avi", "yuvj420p", "Baseline"},
      // A format named is the encoder's, even where the input's was 8-bit 4:2:0.
      {"4:4:4 asked", {Yuv444}, {{"vcodec", "libx264"}, {"pix_fmt", "yuv444p"}}, "h264-asked-444.mkv", "yuv444p",
       "High 4:4:4 Predictive"},
      {"4:2:2 asked", {Yuv420}, {{"vcodec", "libx264"}, {"pix_fmt", "yuv422p"}}, "h264-asked-422.mkv", "yuv422p",
       "High 4:2:2"},
      {"DV50 target", {Yuv420}, {{"target", "pal-dv50"}, {"an", ""}}, "dv50.dv", "yuv422p", "unknown"},
      // PNG writes no 4:2:0: RGB stays RGB, and 4:4:4 becomes the encoder's first format.
      {"RGB to PNG", {Rgb}, {{"vcodec", "png"}}, "png-rgb.mkv", "rgb24", "unknown"},
      {"4:4:4 to PNG", {Yuv444}, {{"vcodec", "png"}}, "png-444.mkv", "rgb24", "unknown"},
  };
  for (const TPixelFormatCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> inputs;
    for (const fixtures::TPictureFormat format : c.Inputs) inputs.push_back(PictureFormatClip(format));
    auto engine = enginetest::NewEngine();
    const std::string out = Out(c.Output);
    const TJobResult result = RunJob(*engine, inputs, c.Options, out);
    EXPECT_TRUE(result.Finished) << result.Error;
    if (!result.Finished) continue;
    const auto probe = fixtures::Probe(out, "-select_streams v:0");
    EXPECT_EQ(Value(probe, "streams.stream.0.pix_fmt"), c.PixFmt);
    EXPECT_EQ(Value(probe, "streams.stream.0.profile"), c.Profile);
  }
}

}  // namespace
