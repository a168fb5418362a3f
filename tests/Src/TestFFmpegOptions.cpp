// The engine's option set: value handlers, the dispatcher and their error texts.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Src/FFmpegLogger.h"

#include "FFmpegTestSupport.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

using enginetest::ErrorOf;
using enginetest::NewEngine;

// Every case loads the libraries and makes a fresh engine, so each one starts from the defaults.
// Parse forwards to ParseOption, which throws on a rejected value; ErrorOf turns that into its
// text.
class EngineOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::LoadLibraries();
    engine = NewEngine();
  }
  void Parse(const std::string& AName, const std::string& AValue) { engine->ParseOption(AName, AValue); }
  std::unique_ptr<TCustomFFmpeg> engine;
};

// The bounds 1 and 512 are accepted and reported back by MaxFiles, while 0, -1 and 513 throw.
// There is no fixture here, so the libraries are loaded by hand.
TEST(EngineObject, CapacityMustLieBetweenOneAnd512) {
  enginetest::LoadLibraries();
  for (int bad : {0, -1, 513}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TCustomFFmpeg{bad}, EAssertionFailed);
  }
  for (int good : {1, 512}) EXPECT_EQ(TCustomFFmpeg(good).MaxFiles(), good);
}

// Each field that the six options changed comes back to its default. s clears the width to 0, ar
// gives 44100, vcodec an empty name, v gives 1, vframes gives INT32_MAX, and t gives INT64_MAX
// with a total duration of -1. No input or output files remain either.
TEST_F(EngineOptions, ResetRestoresTheDefaults) {
  Parse("s", "320x240");
  Parse("ar", "22050");
  Parse("vcodec", "mpeg4");
  Parse("v", "3");
  Parse("vframes", "10");
  Parse("t", "5");
  engine->Reset();
  EXPECT_EQ(engine->JobOptions().Fframe_width, 0);
  EXPECT_EQ(engine->JobOptions().Faudio_sample_rate, 44100);
  EXPECT_EQ(engine->JobOptions().Faudio_channels, 2);
  EXPECT_TRUE(engine->JobOptions().Fvideo_codec_name.empty());
  EXPECT_EQ(engine->JobOptions().Fverbose, 1);
  EXPECT_EQ(engine->JobOptions().Fmax_frames[0], INT32_MAX);
  EXPECT_EQ(engine->JobOptions().Frecording_time, INT64_MAX);
  EXPECT_EQ(engine->JobOptions().FTotalOutputDuration, -1);
  EXPECT_EQ(engine->JobOptions().Fframe_pix_fmt, -1);
  EXPECT_EQ(engine->JobOptions().Faudio_volume, 256);
  EXPECT_EQ(engine->JobOptions().Fsws_flags, SWS_BICUBIC);
  EXPECT_FLOAT_EQ(engine->JobOptions().Fmux_preload, 0.5f);
  EXPECT_EQ(engine->NbInputFiles(), 0);
  EXPECT_EQ(engine->NbOutputFiles(), 0);
}

// Every rejected value raises its exact text and leaves the field it guards alone.
TEST_F(EngineOptions, BadValuesRaiseTheirMessages) {
  // Before holds the options parsed after Reset to set up state that a check depends on, such as a
  // frame size for the crop bounds.
  struct TCase {
    std::vector<std::pair<std::string, std::string>> Before;
    std::string Name, Value, Message;
  };
  // Four crop cases share this text, each prefixed with "Vertical " or "Horizontal ".
  const std::string crop = "crop dimensions are outside the range of the original image.\n"
                           "Remember to crop first and scale second.";
  // The macros bracket the concatenation so that GCC 12's string-copy warnings do not fire on it.
  GCC12_STRING_COPY_WARNINGS_OFF
  const std::string matrix63 = [] {
    std::string m;
    for (int i = 0; i < 63; ++i) m += (i ? "," : "") + std::to_string(i + 1);
    return m;
  }();
  GCC12_STRING_COPY_WARNINGS_ON
  const std::vector<TCase> cases = {
      {{}, "s", "abc", "Incorrect frame size"},
      {{}, "s", "10x", "Incorrect frame size"},
      {{}, "r", "fast", "Incorrect frame rate"},
      {{}, "aspect", "4:0", "Incorrect aspect ratio value."},
      {{}, "aspect", "abc", "Incorrect aspect ratio value."},
      {{{"s", "720x576"}}, "croptop", "576", "Vertical " + crop},
      {{{"s", "720x576"}}, "cropbottom", "600", "Vertical " + crop},
      {{{"s", "720x576"}}, "cropleft", "720", "Horizontal " + crop},
      {{}, "cropright", "1", "Horizontal " + crop},
      {{}, "pix_fmt", "nosuch", "Unknown pixel format requested: nosuch"},
      {{}, "qscale", "0", "qscale must be > 0.0 and <= 255"},
      {{}, "qscale", "255.5", "qscale must be > 0.0 and <= 255"},
      {{}, "vtag", "XVIDX", "video tag parameter must be 4 chars"},
      {{}, "atag", "mp", "audio tag parameter must be 4 chars"},
      {{}, "stag", "abcde", "subtitle tag parameter must be 4 chars"},
      {{}, "vbsf", "nosuch=1", "Unknown bitstream filter nosuch=1"},
      {{}, "t", "abc", "Invalid duration value for t: abc"},
      {{}, "ss", "1:xx", "Invalid duration value for ss: 1:xx"},
      {{}, "timestamp", "not a date", "Invalid date value for timestamp: not a date"},
      {{}, "itsscale", "1000:2", "stream index over MAX_STREAMS(1000)"},
      {{}, "itsscale", "-1:2", "stream index over MAX_STREAMS(1000)"},
      {{}, "metadata", "title", "Missing ="},
      {{}, "streamid", "5", "Invalid value \"5\" for option \"streamid\", required syntax is \"index:value\""},
      {{}, "streamid", "5:", "Invalid value \"5:\" for option \"streamid\", required syntax is \"index:value\""},
      {{}, "streamid", ":5", "Invalid value \":5\" for option \"streamid\", required syntax is \"index:value\""},
      {{}, "pass", "3", "pass number can be only 1 or 2"},
      {{}, "intra_matrix", matrix63, "Syntax error in matrix \"" + matrix63 + "\" at coeff 62"},
      {{}, "inter_matrix", "0," + matrix63,
       "Invalid coefficient 0 in matrix \"0," + matrix63 + "\" at coeff 0 (must be 1 to 255)"},
      {{}, "intra_matrix", "256," + matrix63,
       "Invalid coefficient 256 in matrix \"256," + matrix63 + "\" at coeff 0 (must be 1 to 255)"},
      {{{"r", "25"}}, "target", "PAL-vcd", "Unknown target type"},
      {{{"r", "25"}}, "target", "pal-bluray", "Unknown target type"},
      {{}, "target", "dvd", "frame_rate is invalid."},
      {{}, "threads", "-1", "Invalid value \"-1\" for option \"threads\""},
      {{}, "threads", "many", "Invalid value \"many\" for option \"threads\""},
      {{}, "timelimit", "10",
       "Option \"timelimit\" is not supported: a processor-time limit would end the whole program, not one "
       "conversion (\"t\" limits the length of the output)"},
      // Names nothing knows, and values the option refuses, are named.
      {{}, "acodex", "mp3", "Unrecognized option \"acodex\""},
      {{}, "no_such_option", "", "Unrecognized option \"no_such_option\""},
      {{}, "ar", "0", "Invalid value \"0\" for option \"ar\""},
      {{}, "ar", "-44100", "Invalid value \"-44100\" for option \"ar\""},
      {{}, "ar", "many", "Invalid value \"many\" for option \"ar\""},
      {{}, "ac", "-1", "Invalid value \"-1\" for option \"ac\""},
      {{}, "ab", "-5", "Invalid value \"-5\" for option \"ab\""},
      {{}, "b", "lots", "Invalid value \"lots\" for option \"b\""},
      {{}, "sample_fmt", "bogus", "Invalid value \"bogus\" for option \"sample_fmt\""},
      {{}, "g", "-5000000000", "Invalid value \"-5000000000\" for option \"g\""},
      {{}, "padtop", "8", "Please use vfilters=pad"},
      {{}, "padcolor", "000000", "Please use vfilters=pad"},
      {{}, "vpre", "no-such-preset", "Preset \"no-such-preset\" not found"},
      {{}, "newaudio", "", "At least one output file must be specified"},
      {{}, "vhook", "/nonexistent/hook.so 1", "Failed to add video hook function: /nonexistent/hook.so 1"},
  };
  // Each case starts from Reset and applies its Before options, then compares the whole exception
  // text. For example, croptop 576 against a height of 576 is refused. cropright 1 with no size
  // set (width 0) is refused too.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name + " " + c.Value);
    engine->Reset();
    for (const auto& [name, value] : c.Before) Parse(name, value);
    EXPECT_EQ(ErrorOf([&] { Parse(c.Name, c.Value); }), c.Message);
  }
  // What the failures above must not have changed.
  engine->Reset();
  Parse("s", "720x576");
  (void)ErrorOf([&] { Parse("croptop", "576"); });
  // The rejected croptop 576 leaves both the height and the top band as they were.
  EXPECT_EQ(engine->JobOptions().Fframe_height, 576);
  EXPECT_EQ(engine->JobOptions().Fframe_topBand, 0);
  (void)ErrorOf([&] { Parse("threads", "-4"); });
  // threads -4 is refused, so the field keeps its unset value.
  EXPECT_EQ(engine->JobOptions().Fthread_count, -1);  // not given
  (void)ErrorOf([&] { Parse("ar", "0"); });
  (void)ErrorOf([&] { Parse("ac", "-2"); });
  (void)ErrorOf([&] { Parse("sample_fmt", "bogus"); });
  // The refused ar, ac and sample_fmt values leave the rate at 44100, the channels at 2 and the
  // format at -1.
  EXPECT_EQ(engine->JobOptions().Faudio_sample_rate, 44100);
  EXPECT_EQ(engine->JobOptions().Faudio_channels, 2);
  EXPECT_EQ(engine->JobOptions().Faudio_sample_fmt, -1);
  (void)ErrorOf([&] { Parse("metadata", "title"); });
  // metadata without "=" adds no entry.
  EXPECT_TRUE(engine->JobOptions().Fmetadata.empty());
}

// For these integer options, text that is not a number throws EConvertError from the conversion
// instead of the engine's own message, and unrelated fields stay at their defaults.
TEST_F(EngineOptions, NumbersThatAreNotNumbersFailTheConversion) {
  for (const char* name : {"v", "vsync", "croptop", "loop_output"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(Parse(name, "many"), EConvertError);
  }
  EXPECT_EQ(engine->JobOptions().Faudio_sample_rate, 44100);
}

// "16:9" becomes the ratio 1.777..., and a decimal is taken as it stands, even a negative one.
TEST_F(EngineOptions, GeometryHandlers) {
  Parse("aspect", "16:9");
  EXPECT_FLOAT_EQ(engine->JobOptions().Fframe_aspect_ratio, 16.0f / 9.0f);
  Parse("aspect", "-1.5");
  EXPECT_FLOAT_EQ(engine->JobOptions().Fframe_aspect_ratio, -1.5f);

  Parse("s", "720x576");
  Parse("croptop", "10");
  Parse("cropleft", "0");
  Parse("cropright", "-5");
  Parse("cropbottom", "6");
  // With 720x576, top 10 and bottom 6 give a height of 576 - 10 - 6 = 560. cropright -5 and
  // cropleft 0 leave the width at 720.
  EXPECT_EQ(engine->JobOptions().Fframe_height, 560);
  EXPECT_EQ(engine->JobOptions().Fframe_topBand, 10);
  EXPECT_EQ(engine->JobOptions().Fframe_bottomBand, 6);
  EXPECT_EQ(engine->JobOptions().Fframe_width, 720);
  EXPECT_EQ(engine->JobOptions().Fframe_leftBand, 0);

  // "pal" is taken as a size name that gives 720x576.
  Parse("s", "pal");
  EXPECT_EQ(engine->JobOptions().Fframe_width, 720);
  EXPECT_EQ(engine->JobOptions().Fframe_height, 576);
  // The rate is kept as the fraction 30000/1001, not rounded to a decimal.
  Parse("r", "30000/1001");
  EXPECT_EQ(engine->JobOptions().Fframe_rate.num, 30000);
  EXPECT_EQ(engine->JobOptions().Fframe_rate.den, 1001);
  Parse("pix_fmt", "yuv422p");
  EXPECT_EQ(engine->JobOptions().Fframe_pix_fmt, AV_PIX_FMT_YUV422P);
  Parse("sample_fmt", "s16");
  EXPECT_EQ(engine->JobOptions().Faudio_sample_fmt, AV_SAMPLE_FMT_S16);
  Parse("ar", "22050");
  Parse("ac", "6");
  EXPECT_EQ(engine->JobOptions().Faudio_sample_rate, 22050);
  EXPECT_EQ(engine->JobOptions().Faudio_channels, 6);
  Parse("threads", "3");
  EXPECT_EQ(engine->JobOptions().Fthread_count, 3);
  // "auto" maps to 0, unlike "many" or "-1", which are refused.
  Parse("threads", "auto");
  EXPECT_EQ(engine->JobOptions().Fthread_count, 0);
}

// Naming mpeg4 after copy sets the codec name but leaves the stream-copy flag at 1.
TEST_F(EngineOptions, CodecsTagsMapsAndMetadata) {
  Parse("vcodec", "copy");
  Parse("vcodec", "mpeg4");
  EXPECT_EQ(engine->JobOptions().Fvideo_stream_copy, 1);
  EXPECT_EQ(engine->JobOptions().Fvideo_codec_name, "mpeg4");

  Parse("vtag", "XVID");
  // The four characters are packed with the first one in the lowest byte.
  EXPECT_EQ(engine->JobOptions().Fvideo_codec_tag, static_cast<uint32_t>('X' | 'V' << 8 | 'I' << 16 | 'D' << 24));

  // "1.2" maps file 1 stream 2 and syncs to itself. "0.1:1.0" adds the sync stream 1.0, and
  // "0x1:3" yields file 1, stream 3.
  Parse("map", "1.2");
  Parse("map", "0.1:1.0");
  Parse("map", "0x1:3");
  ASSERT_EQ(engine->JobOptions().Fstream_maps.size(), 3u);
  const TAVStreamMap& a = engine->JobOptions().Fstream_maps[0];
  EXPECT_EQ((std::vector<int>{a.file_index, a.stream_index, a.sync_file_index, a.sync_stream_index}),
            (std::vector<int>{1, 2, 1, 2}));
  const TAVStreamMap& b = engine->JobOptions().Fstream_maps[1];
  EXPECT_EQ((std::vector<int>{b.file_index, b.stream_index, b.sync_file_index, b.sync_stream_index}),
            (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(engine->JobOptions().Fstream_maps[2].file_index, 1);
  EXPECT_EQ(engine->JobOptions().Fstream_maps[2].stream_index, 3);

  Parse("map_meta_data", "0:1");
  ASSERT_EQ(engine->JobOptions().Fmeta_data_maps.size(), 1u);
  EXPECT_EQ(engine->JobOptions().Fmeta_data_maps[0].out_file, 0);
  EXPECT_EQ(engine->JobOptions().Fmeta_data_maps[0].in_file, 1);

  // Only the first "=" splits the pair, so the value keeps "A=B".
  Parse("metadata", "title=A=B");
  ASSERT_EQ(engine->JobOptions().Fmetadata.size(), 1u);
  EXPECT_EQ(engine->JobOptions().Fmetadata[0].first, "title");
  EXPECT_EQ(engine->JobOptions().Fmetadata[0].second, "A=B");

  // More streams than the old fixed tables held.
  Parse("streamid", "1:301");
  Parse("streamid", "25:7");
  ASSERT_EQ(engine->JobOptions().Fstreamid_map.size(), 26u);
  EXPECT_EQ(engine->JobOptions().Fstreamid_map[1], 301);
  EXPECT_EQ(engine->JobOptions().Fstreamid_map[25], 7);
  Parse("itsscale", "3:1.5");
  Parse("itsscale", "30:2");
  // With no input file yet, the scales are stored under input 0.
  EXPECT_DOUBLE_EQ(engine->JobOptions().Finput_files_ts_scale.at(0).at(3), 1.5);
  EXPECT_DOUBLE_EQ(engine->JobOptions().Finput_files_ts_scale.at(0).at(30), 2.0);

  std::string matrix;
  GCC12_STRING_COPY_WARNINGS_OFF
  for (int i = 0; i < 70; ++i) matrix += (i ? "," : "") + std::to_string(i % 200 + 1);
  GCC12_STRING_COPY_WARNINGS_ON
  Parse("intra_matrix", matrix);
  ASSERT_EQ(engine->JobOptions().Fintra_matrix.size(), 64u);
  EXPECT_EQ(engine->JobOptions().Fintra_matrix[0], 1);
  EXPECT_EQ(engine->JobOptions().Fintra_matrix[63], 64);

  Parse("vbsf", "h264_mp4toannexb");
  // An absf value starting with "=" adds no filter, while vbsf adds one.
  Parse("absf", "=ignored");
  EXPECT_EQ(engine->JobOptions().Fvideo_bitstream_filters.size(), 1u);
  EXPECT_TRUE(engine->JobOptions().Faudio_bitstream_filters.empty());
}

TEST_F(EngineOptions, DispatcherRules) {
  // Booleans are false only for "0"; "copyts" and "xerror" ignore their value.
  Parse("dump", "");
  EXPECT_TRUE(engine->JobOptions().Fdo_pkt_dump);
  Parse("dump", "0");
  EXPECT_FALSE(engine->JobOptions().Fdo_pkt_dump);
  Parse("copyts", "0");
  EXPECT_TRUE(engine->JobOptions().Fcopy_ts);
  Parse("xerror", "0");
  EXPECT_TRUE(engine->JobOptions().Fexit_on_error);

  // Names are exact: another letter case is another name, and none of these is known.
  for (const char* name : {"V", "Threads", "PADTOP"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf([&] { Parse(name, "1"); }), std::string("Unrecognized option \"") + name + "\"");
  }
  EXPECT_EQ(engine->JobOptions().Fverbose, 1);
  // A generic option without a value changes nothing.
  EXPECT_NO_THROW(Parse("bufsize", ""));

  // vf and vfilters write the same field, and the later one wins.
  Parse("vf", "hflip");
  EXPECT_EQ(engine->JobOptions().Fvfilters, "hflip");
  Parse("vfilters", "vflip");
  EXPECT_EQ(engine->JobOptions().Fvfilters, "vflip");

  Parse("vol", "-1");
  EXPECT_EQ(engine->JobOptions().Faudio_volume, -1);
  // -1 passes through the parser and the setter alike, and 512 is then taken.
  engine->SetAudioVolume(-1);
  EXPECT_EQ(engine->JobOptions().Faudio_volume, -1);
  engine->SetAudioVolume(512);
  EXPECT_EQ(engine->JobOptions().Faudio_volume, 512);
  Parse("programid", "-3");
  EXPECT_EQ(engine->JobOptions().Fopt_programid, -3);
  // SetProgramID(-1) leaves the parsed -3 in place.
  engine->SetProgramID(-1);
  EXPECT_EQ(engine->JobOptions().Fopt_programid, -3);

  // 1 min 30 s is 90 s, stored in microseconds as 90000000 in both fields.
  // SetRecordingTime(NoTimestamp) leaves it as it was.
  Parse("t", "00:01:30");
  EXPECT_EQ(engine->JobOptions().Frecording_time, 90000000);
  EXPECT_EQ(engine->JobOptions().FTotalOutputDuration, 90000000);
  engine->SetRecordingTime(NoTimestamp);
  EXPECT_EQ(engine->JobOptions().Frecording_time, 90000000);
  Parse("timestamp", "2020-01-02 03:04:05.6");
  // Only a lower bound is checked, so the time zone the text is read in does not matter.
  EXPECT_GT(engine->JobOptions().Frecording_timestamp, 1577836800);

  // pgmyuv is handled as image2 with the compatibility flag set.
  Parse("f", "pgmyuv");
  EXPECT_EQ(engine->JobOptions().Flast_asked_format, "image2");
  EXPECT_EQ(engine->JobOptions().Fpgmyuv_compatibility_hack, 1);
}

// "b" 64 is stored as given, even though it triggers the low-bitrate warning. "ab" goes to the
// audio defaults under the name "b".
TEST_F(EngineOptions, BitRatesGoToTheVideoOrAudioDefaults) {
  Parse("b", "64");
  EXPECT_EQ(engine->CodecOptionValue(AVMEDIA_TYPE_VIDEO, "b"), 64);
  Parse("ab", "128000");
  EXPECT_EQ(engine->CodecOptionValue(AVMEDIA_TYPE_AUDIO, "b"), 128000);
  // An empty bitrate and a non-numeric default return false instead of throwing. An unknown codec
  // option reads back as 0.
  EXPECT_FALSE(engine->OptBitrate("b", ""));
  EXPECT_FALSE(engine->OptDefault("b", "lots"));
  EXPECT_TRUE(engine->SetIntOption("g", 33));
  EXPECT_EQ(engine->CodecOptionValue(AVMEDIA_TYPE_VIDEO, "g"), 33);
  EXPECT_EQ(engine->CodecOptionValue(AVMEDIA_TYPE_VIDEO, "no such option"), 0);
}

// The engine's own log lines, caught on the logging thread.
class TLogCapture {
 public:
  // Delivery stays on the logging thread, so lines arrive without pumping. The debug level lets
  // every line through, and the handler keeps those at llVerbose or below in the enum's order.
  TLogCapture() {
    GetLogger()->SetTriggerEventInMainThread(false);
    GetLogger()->SetLogLevel(TLogLevel::llDebug);
    GetLogger()->OnLog = [this](TObject*, DWORD, TLogLevel ALevel, const std::string& AText) {
      std::lock_guard<std::mutex> guard(FLock);
      if (ALevel <= TLogLevel::llVerbose) Lines.push_back(AText);
    };
  }
  // The handler captures this, so it is cleared before the capture goes away.
  ~TLogCapture() { GetLogger()->OnLog = nullptr; }
  // Has takes the lock because lines may be appended while it searches.
  [[nodiscard]] bool Has(const std::string& AText) {
    std::lock_guard<std::mutex> guard(FLock);
    return std::find(Lines.begin(), Lines.end(), AText) != Lines.end();
  }
  std::vector<std::string> Lines;

 private:
  std::mutex FLock;
};

TEST_F(EngineOptions, WarningsAndListsGoToTheLog) {
  TLogCapture log;
  Parse("b", "64");
  EXPECT_TRUE(log.Has("WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s"));
  Parse("s", "720x576");
  Parse("croptop", "10");
  EXPECT_TRUE(log.Has("CropXXX is deprecated in favor of the crop avfilter"));
  Parse("h", "");
  EXPECT_TRUE(log.Has("Option \"h\" is ignored: it only has a meaning for the command-line tool"));

  log.Lines.clear();
  Parse("sample_fmt", "list");
  // That is one line for each sample format plus one more, and "list" leaves the field unset.
  EXPECT_EQ(log.Lines.size(), static_cast<size_t>(AV_SAMPLE_FMT_NB + 1));
  EXPECT_EQ(engine->JobOptions().Faudio_sample_fmt, -1);
  log.Lines.clear();
  Parse("pix_fmt", "list");
  // Only pixel formats that have a descriptor are counted, matching the lines that the list logs.
  int formats = 0;
  for (int i = 0; i < AV_PIX_FMT_NB; ++i) formats += av::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(i)) != nullptr;
  EXPECT_EQ(log.Lines.size(), static_cast<size_t>(formats + 1));
  EXPECT_EQ(engine->JobOptions().Fframe_pix_fmt, -1);

  // With NTSC input in place, the target picks NTSC. The input also supplies the aspect, so no
  // aspect is assumed.
  ASSERT_TRUE(engine->OptInputFile(enginetest::NtscFile()));
  Parse("target", "vcd");
  EXPECT_TRUE(log.Has("Assuming NTSC for target."));
  EXPECT_FALSE(log.Has("Assuming 4:3 for aspect ratio"));  // the input gave its aspect
  engine->Reset();
  // Without r, target dvd fails with "frame_rate is invalid.". With 25 it passes and assumes 16:9.
  Parse("r", "25");
  Parse("target", "dvd");
  EXPECT_TRUE(log.Has("Assuming 16:9 for aspect ratio"));
}

TEST_F(EngineOptions, PrivateOptionsWaitForTheirEncoderOrMuxer) {
  // "muxrate" belongs to the MPEG program stream muxer, "crf" to the H.264 encoder once named.
  EXPECT_TRUE(engine->OptDefault("muxrate", "1411200"));
  EXPECT_EQ(enginetest::DictValue(engine->PendingMuxerOptions(), "muxrate"), "1411200");
  Parse("vcodec", "libx264");
  EXPECT_TRUE(engine->OptDefault("crf", "23"));
  EXPECT_EQ(enginetest::DictValue(engine->PendingCodecOptions(AVMEDIA_TYPE_VIDEO), "crf"), "23");
  // Named by its codec, the encoder is that codec's default one.
  engine->Reset();
  // Naming the codec h264 gives its default encoder, which accepts crf.
  Parse("vcodec", "h264");
  Parse("crf", "20");
  EXPECT_EQ(enginetest::DictValue(engine->PendingCodecOptions(AVMEDIA_TYPE_VIDEO), "crf"), "20");
  // With no encoder named, an option of some video encoder waits for the next video stream (the
  // format's default encoder may take it); an option no encoder or muxer has is refused.
  engine->Reset();
  // With no encoder named, crf waits only among the video options; the audio lookup gives "".
  EXPECT_TRUE(engine->OptDefault("crf", "23"));
  EXPECT_EQ(enginetest::DictValue(engine->PendingCodecOptions(AVMEDIA_TYPE_VIDEO), "crf"), "23");
  EXPECT_EQ(enginetest::DictValue(engine->PendingCodecOptions(AVMEDIA_TYPE_AUDIO), "crf"), "");
  // crff belongs to no encoder or muxer, so it is refused with false.
  EXPECT_FALSE(engine->OptDefault("crff", "23"));
}

}  // namespace
