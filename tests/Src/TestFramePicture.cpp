// Where a picture goes in a frame shown at fixed shapes: the frame's shape for a disc and for the
// formats whose pictures carry no pixel shape, and the area a picture of each shape fills.

#include <gtest/gtest.h>

#include "Src/FramePicture.h"

namespace {

AVOutputFormat Format(const char* AName) {
  AVOutputFormat format{};
  format.name = AName;
  return format;
}

TEST(FramePicture, TheFrameShapeOfEachKindOfOutput) {
  struct TCase {
    const char* Format;
    AVCodecID Codec;
    int Width, Height;
    double Shape;
    AVRational Frame;  // 0:1 when the output shows any shape
  } const cases[] = {
      {"dvd", AV_CODEC_ID_MPEG2VIDEO, 720, 576, 4.0 / 3.0, {4, 3}},
      {"dvd", AV_CODEC_ID_MPEG2VIDEO, 720, 576, 1.53, {4, 3}},  // nearer 4:3: less of the frame is bars
      {"dvd", AV_CODEC_ID_MPEG2VIDEO, 720, 576, 1.55, {16, 9}},
      {"dvd", AV_CODEC_ID_MPEG2VIDEO, 720, 480, 2.35, {16, 9}},
      {"dvd", AV_CODEC_ID_MPEG2VIDEO, 720, 576, 9.0 / 16.0, {4, 3}},
      {"svcd", AV_CODEC_ID_MPEG2VIDEO, 480, 576, 16.0 / 9.0, {4, 3}},
      {"vcd", AV_CODEC_ID_MPEG1VIDEO, 352, 288, 16.0 / 9.0, {4, 3}},
      {"flv", AV_CODEC_ID_FLV1, 320, 240, 16.0 / 9.0, {320, 240}},
      {"swf", AV_CODEC_ID_FLV1, 1280, 720, 4.0 / 3.0, {1280, 720}},
      {"rm", AV_CODEC_ID_RV10, 320, 240, 16.0 / 9.0, {320, 240}},
      // Pictures that carry their pixel shape, and formats that carry it, show any shape.
      {"flv", AV_CODEC_ID_H264, 320, 240, 16.0 / 9.0, {0, 1}},
      {"avi", AV_CODEC_ID_FLV1, 320, 240, 16.0 / 9.0, {0, 1}},
      {"mpeg", AV_CODEC_ID_MPEG1VIDEO, 352, 288, 16.0 / 9.0, {0, 1}},
      {"mp4", AV_CODEC_ID_H264, 320, 240, 2.35, {0, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Format) + " " + std::to_string(c.Width) + "x" + std::to_string(c.Height) + " at " +
                 std::to_string(c.Shape));
    const AVOutputFormat format = Format(c.Format);
    const AVRational frame = FixedFrameShape(&format, IsDiscFormat(&format), c.Codec, c.Width, c.Height, c.Shape);
    EXPECT_EQ(frame.num, c.Frame.num);
    EXPECT_EQ(frame.den, c.Frame.den);
  }
  EXPECT_EQ(FixedFrameShape(nullptr, false, AV_CODEC_ID_FLV1, 320, 240, 1.0).num, 0);
  // The muxer a ".vob" name gives, not asked for as a disc: any shape.
  const AVOutputFormat svcd = Format("svcd");
  EXPECT_EQ(FixedFrameShape(&svcd, false, AV_CODEC_ID_MPEG2VIDEO, 720, 480, 16.0 / 9.0).num, 0);
}

TEST(FramePicture, AnMpegFrameTakesTheNearestShapeItsHeaderStates) {
  struct TCase {
    AVCodecID Codec;
    int Width, Height;
    double Shape;
    AVRational Frame;  // 0:1 where the header states the picture's own shape
  } const cases[] = {
      // MPEG-2 states square pixels and frames of 4:3, 16:9 and 2.21:1, MPEG-1 pixels of
      // 0.83 to 1.48: a shape within 3 % of one of them is shown as it is, any other in the frame
      // of the nearest, with bars (a phone's portrait picture in a 720x480 VOB).
      {AV_CODEC_ID_MPEG2VIDEO, 720, 480, 16.0 / 9.0, {0, 1}},
      {AV_CODEC_ID_MPEG2VIDEO, 720, 480, 1.5 * 1.029, {0, 1}},
      {AV_CODEC_ID_MPEG2VIDEO, 720, 480, 1.5 * 1.031, {3, 2}},
      {AV_CODEC_ID_MPEG2VIDEO, 720, 480, 9.0 / 16.0, {4, 3}},
      {AV_CODEC_ID_MPEG2VIDEO, 1920, 1080, 2.39, {221, 100}},
      {AV_CODEC_ID_MPEG2VIDEO, 1080, 1920, 9.0 / 16.0, {0, 1}},
      {AV_CODEC_ID_MPEG2VIDEO, 1280, 720, 2.0, {221, 100}},
      {AV_CODEC_ID_MPEG1VIDEO, 352, 240, 9.0 / 16.0, {8800, 7209}},
      {AV_CODEC_ID_MPEG1VIDEO, 352, 240, 1.4667 * 0.84, {0, 1}},
      {AV_CODEC_ID_MPEG4, 720, 480, 9.0 / 16.0, {0, 1}},
      {AV_CODEC_ID_H264, 1280, 720, 0.1, {0, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " at " + std::to_string(c.Shape));
    const AVRational frame = StatableFrameShape(c.Codec, c.Width, c.Height, c.Shape);
    EXPECT_EQ(frame.num, c.Frame.num);
    EXPECT_EQ(frame.den, c.Frame.den);
  }
}

TEST(FramePicture, APictureKeepsItsShapeInsideTheFrame) {
  struct TCase {
    const char* Name;
    int Width, Height;
    AVRational Frame;
    double Shape;
    AVRational SampleAspect;
    int AreaWidth, AreaHeight;
  } const cases[] = {
      {"4:3 on a 4:3 DVD fills it", 720, 576, {4, 3}, 4.0 / 3.0, {16, 15}, 720, 576},
      {"16:9 on a 16:9 DVD fills it", 720, 576, {16, 9}, 16.0 / 9.0, {64, 45}, 720, 576},
      {"16:9 on an NTSC DVD", 720, 480, {16, 9}, 16.0 / 9.0, {32, 27}, 720, 480},
      {"2.35:1 on a 16:9 DVD: letterbox", 720, 576, {16, 9}, 2.35, {64, 45}, 720, 436},
      {"3:2 on a 4:3 DVD: letterbox", 720, 576, {4, 3}, 1.5, {16, 15}, 720, 512},
      {"1.6:1 on a 16:9 DVD: pillarbox", 720, 576, {16, 9}, 1.6, {64, 45}, 648, 576},
      {"portrait 9:16 on a 4:3 DVD: pillarbox", 720, 576, {4, 3}, 9.0 / 16.0, {16, 15}, 304, 576},
      {"16:9 on a VCD: letterbox", 352, 288, {4, 3}, 16.0 / 9.0, {12, 11}, 352, 216},
      {"16:9 on an SVCD: letterbox", 480, 576, {4, 3}, 16.0 / 9.0, {8, 5}, 480, 432},
      {"37:20 on an SVCD: letterbox", 480, 576, {4, 3}, 37.0 / 20.0, {8, 5}, 480, 416},
      {"a shape within the rounding fills the frame", 720, 576, {16, 9}, 1.78, {64, 45}, 720, 576},
      {"16:9 in square 320x240: letterbox", 320, 240, {320, 240}, 16.0 / 9.0, {1, 1}, 320, 180},
      {"4:3 in square 1280x720: pillarbox", 1280, 720, {1280, 720}, 4.0 / 3.0, {1, 1}, 960, 720},
      {"an odd frame keeps its size where the picture fills it", 175, 144, {175, 144}, 175.0 / 144.0, {1, 1}, 175, 144},
      {"no shape known: 4:3", 1280, 720, {16, 9}, 0, {1, 1}, 960, 720},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPicturePlace place = FitPicture(c.Width, c.Height, c.Frame, c.Shape);
    EXPECT_EQ(place.SampleAspect.num, c.SampleAspect.num);
    EXPECT_EQ(place.SampleAspect.den, c.SampleAspect.den);
    EXPECT_EQ(place.Width, c.AreaWidth);
    EXPECT_EQ(place.Height, c.AreaHeight);
  }
}

// A frame goes to the nearest size its encoder takes: whole colour samples of its pixel format,
// whole blocks where the codec needs them, a half step down, never less than one step.
TEST(FramePicture, AFrameIsRoundedToTheSizeItsEncoderTakes) {
  struct TCase {
    const char* Name;
    AVCodecID Codec;
    int ShiftWidth, ShiftHeight;  // colour sampled once per 2^shift pixels
    int Width, Height;
    TFrameSize Taken;
  } const cases[] = {
      {"4:2:0 of an odd height: half a row down", AV_CODEC_ID_H264, 1, 1, 720, 405, {720, 404}},
      {"4:2:0 odd both ways", AV_CODEC_ID_MPEG4, 1, 1, 175, 99, {174, 98}},
      {"4:2:0 already even", AV_CODEC_ID_MPEG2VIDEO, 1, 1, 722, 406, {722, 406}},
      {"4:2:2 keeps an odd height", AV_CODEC_ID_H264, 1, 0, 175, 99, {174, 99}},
      {"4:4:4 keeps any size", AV_CODEC_ID_H264, 0, 0, 175, 99, {175, 99}},
      {"4:1:0: whole samples of four", AV_CODEC_ID_FFV1, 2, 2, 175, 99, {176, 100}},
      {"raw pictures keep any size", AV_CODEC_ID_RAWVIDEO, 1, 1, 175, 99, {175, 99}},
      {"RealVideo 1: whole macroblocks, the nearest", AV_CODEC_ID_RV10, 1, 1, 175, 99, {176, 96}},
      {"RealVideo 1: a half macroblock goes down", AV_CODEC_ID_RV10, 1, 1, 200, 120, {192, 112}},
      {"RealVideo 2: blocks of four", AV_CODEC_ID_RV20, 1, 1, 722, 406, {720, 404}},
      {"H.263+: blocks of four", AV_CODEC_ID_H263P, 1, 1, 175, 99, {176, 100}},
      {"never below one step", AV_CODEC_ID_RV10, 1, 1, 5, 1, {16, 16}},
      {"a single pixel of 4:2:0", AV_CODEC_ID_MPEG4, 1, 1, 1, 1, {2, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFrameSize taken = EncoderFrameSize(c.Codec, c.ShiftWidth, c.ShiftHeight, c.Width, c.Height);
    EXPECT_EQ(taken.Width, c.Taken.Width);
    EXPECT_EQ(taken.Height, c.Taken.Height);
  }
}

// A fixed frame is turned with a picture shown turned a quarter only where its codec codes the
// turned size and states the turned pixel shape (within 3 %); elsewhere it keeps its frame.
TEST(FramePicture, AFixedFrameTurnsWithThePictureOnlyWhereItsCodecCanCodeAndStateIt) {
  struct TCase {
    const char* Name;
    AVCodecID Codec;
    int Width, Height;
    AVRational SampleAspect;
    bool Turns;
  } const cases[] = {
      {"H.263 has no 144x176", AV_CODEC_ID_H263, 176, 144, {16, 11}, false},
      {"H.263 has no 288x352 either", AV_CODEC_ID_H263, 352, 288, {12, 11}, false},
      {"H.261 has no 144x176", AV_CODEC_ID_H261, 176, 144, {12, 11}, false},
      {"MPEG-1 states no 3:4 pixels", AV_CODEC_ID_MPEG1VIDEO, 320, 240, {4, 3}, false},
      {"MPEG-1 square pixels turn", AV_CODEC_ID_MPEG1VIDEO, 320, 240, {1, 1}, true},
      {"MPEG-1 11:10 pixels: its 1.092 is near", AV_CODEC_ID_MPEG1VIDEO, 352, 240, {10, 11}, true},
      {"no pixel shape given: square", AV_CODEC_ID_MPEG1VIDEO, 320, 240, {0, 1}, true},
      {"MPEG-2 states no 9:16 frame", AV_CODEC_ID_MPEG2VIDEO, 1280, 1024, {64, 45}, false},
      {"MPEG-2 states no 3:4 frame of 480x720", AV_CODEC_ID_MPEG2VIDEO, 720, 480, {8, 9}, false},
      {"MPEG-2 square pixels turn", AV_CODEC_ID_MPEG2VIDEO, 640, 480, {1, 1}, true},
      {"MPEG-2 states a 4:3 frame", AV_CODEC_ID_MPEG2VIDEO, 480, 720, {9, 8}, true},
      {"MPEG-4 states any pixel shape", AV_CODEC_ID_MPEG4, 320, 240, {4, 3}, true},
      {"H.264 states any pixel shape", AV_CODEC_ID_H264, 176, 144, {16, 11}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FrameTurnsWithPicture(c.Codec, c.Width, c.Height, c.SampleAspect), c.Turns);
  }
  // A kept fixed frame of H.263 shows its pixels at 12:11, as its pictures imply; others square.
  const AVRational h263 = NativeSampleAspect(AV_CODEC_ID_H263, 176, 144);
  const AVRational mpeg2 = NativeSampleAspect(AV_CODEC_ID_MPEG2VIDEO, 1280, 1024);
  EXPECT_EQ(h263.num * 11, h263.den * 12);
  EXPECT_EQ(mpeg2.num, mpeg2.den);
}

}  // namespace
