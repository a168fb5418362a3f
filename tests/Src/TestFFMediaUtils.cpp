/*
 * Checks the media helpers against the libraries they wrap: error texts, time and frame-duration
 * formatting, media-type and codec names, the option templates that route each generic option by
 * its flags, the log level that debugging options raise, whole-file reading, and the conversion of
 * decoded pictures into 24-bit bitmaps. A fixture loads the probe libraries once for the suite, so
 * every av:: call resolves, and unloads them after the last test. The option tests keep one order:
 * allocate the templates, set options, inspect or apply them, then free.
 */
#include "Src/FFMediaUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "MediaFixtures.h"
#include "Src/AVCodecStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegLoader.h"
#include "Src/FFmpegLogger.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

class MediaUtils : public ::testing::Test {
 protected:
  // The loader's last error message is streamed into the assertion, so a failed load names its
  // cause.
  static void SetUpTestSuite() { ASSERT_TRUE(FFLoader().Load(ProbeLibraries)) << FFLoader().LastErrMsg(); }
  static void TearDownTestSuite() { FFLoader().Unload(ProbeLibraries); }
};

// Each case pairs a library error code with the expected "file: reason" text; a tag the libraries
// do not know falls back to "Error number N occurred".
TEST_F(MediaUtils, Texts) {
  struct TErrorCase {
    int Code;
    std::string Text;
  };
  // The libraries' own words, which on this system name the right cause for every errno value.
  GCC12_STRING_COPY_WARNINGS_OFF
  const TErrorCase errors[] = {
      {AVERROR(ENOENT), "f.mp4: No such file or directory"},
      {AVERROR(EISDIR), "f.mp4: Is a directory"},
      {AVERROR(EROFS), "f.mp4: Read-only file system"},
      {AVERROR(ENOSPC), "f.mp4: No space left on device"},
      {AVERROR(EACCES), "f.mp4: Permission denied"},
      {AVERROR(EINVAL), "f.mp4: Invalid argument"},
      {AVERROR(EPIPE), "f.mp4: Broken pipe"},
      {AVERROR_INVALIDDATA, "f.mp4: Invalid data found when processing input"},
      {AVERROR_EOF, "f.mp4: End of file"},
      {AVERROR(ENOMEM), "f.mp4: Cannot allocate memory"},
      {AVERROR_ENCODER_NOT_FOUND, "f.mp4: Encoder not found"},
      {NotARegularFileError,
       "f.mp4: Not a regular file (a pipe, socket or character device is read only through a stream protocol "
       "such as \"pipe:\")"},
      {FFERRTAG('X', 'Y', 'Z', 'W'), Printf("f.mp4: Error number %d occurred", FFERRTAG('X', 'Y', 'Z', 'W'))},
  };
  for (const TErrorCase& c : errors) {
    // The code is traced as a number, so a failure shows which error produced the wrong text.
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(AVErrorText("f.mp4", c.Code), c.Text);
  }

  // 3723004000 microseconds are 3723 s and 4 ms, so 1 h 2 min 3 s 4 ms gives "01:02:03.004". The
  // hours are not wrapped, so 100 h gives "100:".
  EXPECT_EQ(FormatMicroseconds(3723004000LL), "01:02:03.004");
  EXPECT_EQ(FormatMicroseconds(100LL * 3600 * 1000000), "100:00:00.000");
  EXPECT_EQ(FormatMicroseconds(NoTimestamp), "N/A");
  // 30000/1001 fps is 1001/30000 s per frame, 33366.67 microseconds, which gives 33366. A rate
  // with a zero numerator or denominator falls back to 40000, the length of a 25 fps frame.
  EXPECT_EQ(FrameDurationMicroseconds({30000, 1001}), 33366);
  EXPECT_EQ(FrameDurationMicroseconds({0, 1}), 40000);
  EXPECT_EQ(FrameDurationMicroseconds({25, 0}), 40000);

  const char* types[] = {"Video", "Audio", "Data", "Subtitle", "Attachment", "Unknown"};
  // Indexes 0 to 5 map to the names in order; -1 lies outside them and also gives "Unknown".
  for (int t = 0; t < 6; ++t) EXPECT_EQ(MediaTypeName(t), types[t]);
  EXPECT_EQ(MediaTypeName(-1), "Unknown");
}  // the string copy of the Printf above is reported here, where the array goes
// The warnings are turned back on only after the test body, because the compiler reports the copy
// at the end of the function.
GCC12_STRING_COPY_WARNINGS_ON

TEST_F(MediaUtils, CodecDisplayNames) {
  using enum TCodecNaming;
  struct TCase {
    AVCodecID Id;
    uint32_t Tag;
    TCodecNaming Naming;
    const char* Name;
  };
  // The naming picks the codec's own name, the decoder's or the encoder's. With no codec id, the
  // name falls back to the tag as text with its hex value, or to the hex value alone.
  const TCase cases[] = {
      {AV_CODEC_ID_MPEG4, 0, cnDecoder, "mpeg4(MPEG-4 part 2)"},
      // The codec's own name where the decoder's differs, as users and the command-line probe
      // know it; the decoder's and the encoder's when asked for.
      {AV_CODEC_ID_MP3, 0, cnCodec, "mp3(MP3 (MPEG audio layer 3))"},
      {AV_CODEC_ID_MP3, 0, cnDecoder, "mp3float(MP3 (MPEG audio layer 3))"},
      {AV_CODEC_ID_MP3, 0, cnEncoder, "libmp3lame(libmp3lame MP3 (MPEG audio layer 3))"},
      {AV_CODEC_ID_MSMPEG4V3, 0, cnCodec, "msmpeg4v3(MPEG-4 part 2 Microsoft variant version 3)"},
      {AV_CODEC_ID_MSMPEG4V3, 0, cnDecoder, "msmpeg4(MPEG-4 part 2 Microsoft variant version 3)"},
      {AV_CODEC_ID_SUBRIP, 0, cnCodec, "subrip(SubRip subtitle)"},
      {AV_CODEC_ID_SUBRIP, 0, cnDecoder, "srt(SubRip subtitle)"},
      {AV_CODEC_ID_MPEG2TS, 0, cnCodec, "mpeg2ts"},
      {AV_CODEC_ID_MPEG2TS, 0, cnDecoder, "mpeg2ts"},
      {AV_CODEC_ID_NONE, MKTAG('X', 'V', 'I', 'D'), cnCodec, "XVID / 0x44495658"},
      {AV_CODEC_ID_NONE, 0x0001, cnDecoder, "0x0001"},
  };
  // One parameters block is reused across the cases; each case overwrites only the id and the tag.
  AVCodecParameters* p = av::avcodec_parameters_alloc();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    p->codec_id = c.Id;
    p->codec_tag = c.Tag;
    EXPECT_EQ(CodecDisplayName(p, c.Naming), c.Name);
  }
  av::avcodec_parameters_free(&p);
}

TEST_F(MediaUtils, GenericOptionsGoToTheirTemplatesAndApply) {
  TFFOptions opts;
  AllocFFOptions(opts, SWS_BICUBIC);
  // The spaces around the name and the value are trimmed, and "500k" is read as 500000.
  EXPECT_TRUE(SetFFOption(opts, " b ", " 500k "));
  EXPECT_TRUE(SetFFOption(opts, "ar", "22050"));
  EXPECT_TRUE(SetFFOption(opts, "vbf", "3")) << "v + a video codec option";
  EXPECT_TRUE(SetFFOption(opts, "probesize", "65536")) << "a format option";
  // An unknown name, a value that does not parse and an empty name are each refused.
  EXPECT_FALSE(SetFFOption(opts, "nonsense", "1"));
  EXPECT_FALSE(SetFFOption(opts, "b", "not a number"));
  EXPECT_FALSE(SetFFOption(opts, "", "1"));

  EXPECT_EQ(opts.avcodec_opts[AVMEDIA_TYPE_VIDEO]->bit_rate, 500000);
  EXPECT_EQ(opts.avcodec_opts[AVMEDIA_TYPE_AUDIO]->sample_rate, 22050);
  // Each media type has its own template, so an audio option set through the shared call leaves
  // the video template at 0.
  EXPECT_EQ(opts.avcodec_opts[AVMEDIA_TYPE_VIDEO]->sample_rate, 0) << "an audio option stays off the video template";
  EXPECT_EQ(opts.avcodec_opts[AVMEDIA_TYPE_VIDEO]->max_b_frames, 3);
  EXPECT_EQ(opts.avformat_opts->probesize, 65536);

  AVCodecContext* target = av::avcodec_alloc_context3(nullptr);
  // Only options that carry both the video flag and the encoding flag are copied from the video
  // template onto the target.
  ApplyFFOptions(opts, target, opts.avcodec_opts[AVMEDIA_TYPE_VIDEO],
                 AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
  EXPECT_EQ(target->bit_rate, 500000);
  EXPECT_EQ(target->max_b_frames, 3);
  EXPECT_EQ(target->sample_rate, 0) << "audio options do not carry the video flag";
  av::avcodec_free_context(&target);
  FreeFFOptions(opts);
  // Freeing also empties the list of names that were set.
  EXPECT_TRUE(opts.opt_names.empty());
}

// The codec template's "debug" or the format template's "fdebug" turns the log to its debug level
// at that option and at every option set after it; cleared again, later options leave the level.
TEST_F(MediaUtils, DebuggingOptionsRaiseTheLogLevel) {
  TFFLogger* logger = GetLogger();
  const TLogLevel before = logger->LogLevel();
  // The destructor puts the level back even when an ASSERT leaves the loop early.
  struct TRestore {
    TFFLogger* Logger;
    TLogLevel Level;
    ~TRestore() { Logger->SetLogLevel(Level); }
  } restore{logger, before};
  for (const char* name : {"debug", "fdebug"}) {
    SCOPED_TRACE(name);
    TFFOptions opts;
    AllocFFOptions(opts, SWS_BICUBIC);
    // The level is forced to info before each step, so each check sees only what that option did.
    logger->SetLogLevel(TLogLevel::llInfo);
    ASSERT_TRUE(SetFFOption(opts, "b", "500k"));
    EXPECT_EQ(logger->LogLevel(), TLogLevel::llInfo) << "no debugging yet";
    ASSERT_TRUE(SetFFOption(opts, name, std::string(name) == "debug" ? "pict" : "ts"));
    EXPECT_EQ(logger->LogLevel(), TLogLevel::llDebug);
    // The level is lowered again by hand, so the next check proves that a later option raises it
    // anew while debugging is on.
    logger->SetLogLevel(TLogLevel::llInfo);
    ASSERT_TRUE(SetFFOption(opts, "ar", "22050"));
    EXPECT_EQ(logger->LogLevel(), TLogLevel::llDebug) << "an option set while debugging";
    // Setting the option to "0" clears debugging, so options set afterwards leave the level alone.
    ASSERT_TRUE(SetFFOption(opts, name, "0"));
    logger->SetLogLevel(TLogLevel::llInfo);
    ASSERT_TRUE(SetFFOption(opts, "ab", "64k"));
    EXPECT_EQ(logger->LogLevel(), TLogLevel::llInfo) << "debugging cleared";
    FreeFFOptions(opts);
  }
}

TEST_F(MediaUtils, ReadWholeFile) {
  const auto dir = fixtures::ScratchFolder("readwhole");
  std::ofstream(dir / "a.txt") << "pass one statistics";
  std::string data;
  // A readable file returns 0 and fills the string with its exact bytes; a missing file returns
  // -1.
  EXPECT_EQ(ReadWholeFile((dir / "a.txt").string(), data), 0);
  EXPECT_EQ(data, "pass one statistics");
  EXPECT_EQ(ReadWholeFile((dir / "missing.txt").string(), data), -1);
  std::filesystem::remove_all(dir);
}

// Pictures of every kind end in the same 24-bit rows: B, G, R per pixel.
TEST_F(MediaUtils, PictureToBitmapCopiesOrConverts) {
  struct TCase {
    const char* Name;
    int Width;
    int Height;
    int ExtraStride;  // bytes of padding per picture line
  };
  const TCase cases[] = {
      {"even size, line matches the bitmap: copied", 4, 2, 0},
      {"odd width: converted", 3, 2, 0},
      {"padded lines: converted", 4, 2, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each byte of a pixel is set to 40x + 100y + 10k, so every byte differs. For example, x=1,
    // y=1, k=2 gives 160. The padding bytes stay 0xEE and are never compared.
    const int stride = c.Width * 3 + c.ExtraStride;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride * c.Height), 0xEE);
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        for (int k = 0; k < 3; ++k) pixels[y * stride + x * 3 + k] = static_cast<uint8_t>(40 * x + 100 * y + 10 * k);
    const uint8_t* data[4] = {pixels.data()};
    const int linesize[4] = {stride};
    TRGBConvertContext ctx;
    // The source is BGR24, the same byte order as the bitmap rows, and a tolerance of 1 allows for
    // rounding when the picture is converted rather than copied.
    ASSERT_TRUE(PictureToBitmap(ctx, data, linesize, AV_PIX_FMT_BGR24, c.Width, c.Height));
    ASSERT_NE(ctx.Bitmap, nullptr);
    EXPECT_EQ(ctx.Bitmap->Width(), c.Width);
    EXPECT_EQ(ctx.Bitmap->PixelFormat(), TPixelFormat::pf24bit);
    for (int y = 0; y < c.Height; ++y) {
      const auto* row = static_cast<const uint8_t*>(ctx.Bitmap->ScanLine(y));
      for (int x = 0; x < c.Width * 3; ++x) EXPECT_NEAR(row[x], pixels[y * stride + x], 1) << "row " << y << " byte " << x;
    }
  }
}

TEST_F(MediaUtils, PictureToBitmapFromPlanarYuv) {
  // A mid-grey picture in the decoders' most common format.
  const int w = 8, h = 6;
  // Y 126 with neutral chroma 128 is grey: expanded from limited range, (126-16)*255/219 is about
  // 128, which is the value the rows are checked against.
  std::vector<uint8_t> y(w * h, 126), u(w * h / 4, 128), v(w * h / 4, 128);
  const uint8_t* data[4] = {y.data(), u.data(), v.data()};
  // In 4:2:0 the chroma planes are half the width and half the height, so each holds w*h/4 bytes
  // with a line of w/2.
  const int linesize[4] = {w, w / 2, w / 2};
  TRGBConvertContext ctx;
  ASSERT_TRUE(PictureToBitmap(ctx, data, linesize, AV_PIX_FMT_YUV420P, w, h));
  for (int row = 0; row < h; ++row) {
    const auto* p = static_cast<const uint8_t*>(ctx.Bitmap->ScanLine(row));
    for (int x = 0; x < w * 3; ++x) EXPECT_NEAR(p[x], 128, 3);
  }
  // Resetting releases the bitmap and sets the conversion buffer's size back to 0.
  ResetRGBConvertContext(ctx);
  EXPECT_EQ(ctx.Bitmap, nullptr);
  EXPECT_EQ(ctx.RGBBufSize, 0);
}

}  // namespace
