// The engine's inputs, outputs and their streams, disc targets and encoder presets.

#include <filesystem>
#include <fstream>
#include <utility>

#include "FFmpegTestSupport.h"
#include "Src/AVFilterStubs.h"
#include "platform/core/Streams.h"

namespace {

namespace fs = std::filesystem;
using enginetest::DictValue;
using enginetest::ErrorOf;
using enginetest::NewEngine;

// Drives a conversion engine through gtest cases by feeding it options, inputs and outputs as a
// command line would, then checks the job options and the per-stream encoder setups it builds.
// SetUp gives each test a fresh engine and a scratch folder, and TearDown deletes that folder
// after dropping the engine. Options go through Parse before the input, output or stream they
// apply to, since the engine uses many of them up when it makes the next file or stream. Reset
// clears the job between table cases. Helpers open outputs in the scratch folder, fetch a stream
// setup by index and open a stream's encoder the way a run would.
class EngineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The media libraries are loaded first so that the engine made next can call into them.
    enginetest::LoadLibraries();
    engine = NewEngine();
    // Every file the tests write lands in this folder, so TearDown can delete all of it in one
    // step.
    folder = fixtures::ScratchFolder("engine");
  }
  void TearDown() override {
    // The engine is dropped first so that it releases any files it holds in the folder before the
    // folder is removed.
    engine.reset();
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code error;
    fs::remove_all(folder, error);
  }
  // Parses one option as if it came from the command line; depending on the option, it applies to
  // the next input, output or stream.
  void Parse(const std::string& AName, const std::string& AValue) { engine->ParseOption(AName, AValue); }
  // Out("") yields the folder path itself, which the release test iterates over.
  std::string Out(const std::string& AName) const { return (folder / AName).string(); }
  // Opens AName in the scratch folder as the next output; fails the test when it cannot.
  TOutputFileSetup& OpenOutput(const std::string& AName) {
    // OptOutputFile returns the number of outputs the job now has, so the one just added sits at
    // count - 1.
    const int count = engine->OptOutputFile(Out(AName));
    EXPECT_GT(count, 0);
    return engine->OutputFile(count - 1);
  }
  static const TOutputStreamSetup& Stream(const TOutputFileSetup& AFile, int AIndex) {
    // at() throws on an index past the stream list instead of reading beyond it.
    return *AFile.streams.at(AIndex);
  }
  // Opens the stream's encoder with the stream's private options, as a run does; the result of
  // avcodec_open2 and how many of the options the encoder did not take.
  static std::pair<int, int> OpenEncoder(const TOutputStreamSetup& AStream) {
    // The stream's options are copied because avcodec_open2 replaces the dictionary it is given
    // with the entries it did not consume, and the stream's own codec_opts must stay whole.
    AVDictionary* options = nullptr;
    av::av_dict_copy(&options, AStream.codec_opts, 0);
    int result;
    {
      // The encoder is opened under CodecLock, which serializes the opening with any other code
      // that takes that lock.
      std::lock_guard<TCriticalSection> lock(CodecLock());
      result = av::avcodec_open2(AStream.enc, AStream.codec, &options);
    }
    // The entries avcodec_open2 left in the copy are the options the encoder did not accept, so a
    // count of 0 means every option was taken.
    const int left = av::av_dict_count(options);
    av::av_dict_free(&options);
    return {result, left};
  }

  // Recreated in SetUp for each test; some tests also replace it or make extra engines of their
  // own.
  std::unique_ptr<TCustomFFmpeg> engine;
  // A fresh path from ScratchFolder for each test, removed again in TearDown.
  fs::path folder;
};

// ---- inputs ----

TEST_F(EngineFiles, AnInputSetsTheDefaultsOfTheOutputs) {
  // A single input sets the job's frame size, rate, sample rate and pixel format from the fixture
  // (160x120 at 25 frames per second with 44100 Hz audio), ready for outputs added later.
  EXPECT_EQ(engine->OptInputFile(fixtures::Mp4()), 1);
  EXPECT_EQ(engine->JobOptions().Fframe_width, 160);
  EXPECT_EQ(engine->JobOptions().Fframe_height, 120);
  EXPECT_FLOAT_EQ(engine->JobOptions().Fframe_aspect_ratio, 160.0f / 120.0f);
  // std::max guards the division when the rate's denominator is zero.
  EXPECT_EQ(engine->JobOptions().Fframe_rate.num / std::max(engine->JobOptions().Fframe_rate.den, 1), 25);
  EXPECT_EQ(engine->JobOptions().Faudio_sample_rate, 44100);
  EXPECT_EQ(engine->JobOptions().Fframe_pix_fmt, AV_PIX_FMT_YUV420P);
  // Durations are in microseconds: the fixture lasts about 2 s, and 0.1 s of tolerance is allowed.
  EXPECT_NEAR(engine->JobOptions().FTotalOutputDuration, 2000000, 100000);
}

TEST_F(EngineFiles, AnInputsDisplayAspectComesFromItsSampleAspect) {
  // A 720x576 picture with sample aspect 16/15 displays at 720*16 : 576*15 = 11520:8640, which is
  // 4:3.
  const std::string file = fixtures::Make(
      "sar-16-15.mpg", "-f lavfi -i testsrc=size=720x576:rate=25:duration=0.2 -vf setsar=16/15 -c:v mpeg2video -f mpeg");
  ASSERT_TRUE(engine->OptInputFile(file));
  EXPECT_FLOAT_EQ(engine->JobOptions().Fframe_aspect_ratio, 4.0f / 3.0f);
  // The width stays the coded one; only the aspect ratio takes the sample aspect into account.
  EXPECT_EQ(engine->JobOptions().Fframe_width, 720);
}

// An input that cannot be used raises with the reason and leaves the job as it was; the forced
// format and decoders that described it are used up.
TEST_F(EngineFiles, InputFailures) {
  // One input that must be refused, together with the option given before it and the exact message
  // it must raise.
  struct TCase {
    const char* Option;  // "name=value" given before the input, or ""
    std::string File;
    std::string Message;
  };
  const TCase cases[] = {
      {"", Out("missing.mp4"), Out("missing.mp4") + ": No such file or directory"},
      {"vcodec=mp2", fixtures::Mp4(), "Invalid decoder type 'mp2'"},  // an audio codec as the video decoder
      {"acodec=no-such-decoder", fixtures::Mp4(), "Unknown decoder 'no-such-decoder'"},
      {"f=no-such-format", fixtures::Mp4(), "Unknown input format: \"no-such-format\""},
      {"programid=3", fixtures::Mp4(), "Specified program id not found"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Option);
    // Reset gives each case a clean job, so nothing left over from the previous case can change
    // the outcome.
    engine->Reset();
    const std::string option = c.Option;
    // The option text is split at its first '=' into a name and a value, so "programid=3" becomes
    // programid and 3.
    if (!option.empty()) Parse(option.substr(0, option.find('=')), option.substr(option.find('=') + 1));
    EXPECT_EQ(ErrorOf([&] { engine->OptInputFile(c.File); }), c.Message);
    // These checks show that no input was counted and that the failed attempt emptied every queued
    // decoder, codec name and format.
    EXPECT_EQ(engine->NbInputFiles(), 0);
    EXPECT_TRUE(engine->JobOptions().Finput_codecs.empty());
    EXPECT_TRUE(engine->JobOptions().Fvideo_codec_name.empty());
    EXPECT_TRUE(engine->JobOptions().Faudio_codec_name.empty());
    EXPECT_TRUE(engine->JobOptions().Flast_asked_format.empty());
  }

  // A job takes at most its capacity of inputs.
  auto small = NewEngine(1);
  // NewEngine(1) makes a job with room for one input, so the second input must raise and the count
  // must stay at 1.
  ASSERT_TRUE(small->OptInputFile(fixtures::Mp4()));
  EXPECT_NE(ErrorOf([&] { small->OptInputFile(fixtures::Mp4()); }), "");
  EXPECT_EQ(small->NbInputFiles(), 1);
}

TEST_F(EngineFiles, StartPositionGivesTheInputItsOffset) {
  // ss is given in seconds and is held until the next input takes it.
  Parse("ss", "1");
  ASSERT_TRUE(engine->OptInputFile(fixtures::Mp4()));
  // The first input uses up the start position, so it no longer applies to the second input.
  EXPECT_EQ(engine->JobOptions().Fstart_time, 0);
  ASSERT_TRUE(engine->OptInputFile(fixtures::Container("av.avi")));
  // Offsets are in microseconds: the first input is shifted back by 1 s plus its own start time,
  // so a start time of 0 gives -1000000.
  EXPECT_EQ(engine->JobOptions().Finput_files_ts_offset.at(0), -1000000 - engine->InputFile(0)->start_time);
  // The second input got no ss, so only its own start time is taken off.
  EXPECT_EQ(engine->JobOptions().Finput_files_ts_offset.at(1), -engine->InputFile(1)->start_time);
  // Forced decoders line up with the input streams.
  EXPECT_EQ(engine->JobOptions().Finput_codecs.size(),
            static_cast<size_t>(engine->InputFile(0)->nb_streams + engine->InputFile(1)->nb_streams));
}

// ---- outputs and streams ----

TEST_F(EngineFiles, StreamKindsFollowTheFormatTheInputsAndTheDisableSwitches) {
  // Each case gives the single input, the options set before the output, the output name, and the
  // stream kinds expected, in order.
  struct TCase {
    std::string Input;  // "" = no input
    std::vector<std::pair<std::string, std::string>> Options;
    std::string Output;
    std::vector<AVMediaType> Kinds;
  };
  // A wav output takes audio only unless a video encoder is named, as the last case shows; vn and
  // an drop their kind even with an empty value.
  const std::vector<TCase> cases = {
      {fixtures::Mp4(), {}, "a.avi", {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}},
      {enginetest::AudioOnlyFile(), {}, "b.avi", {AVMEDIA_TYPE_AUDIO}},
      {"", {}, "c.avi", {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}},
      {fixtures::Mp4(), {{"vn", "1"}}, "d.avi", {AVMEDIA_TYPE_AUDIO}},
      {fixtures::Mp4(), {{"an", ""}}, "e.mp4", {AVMEDIA_TYPE_VIDEO}},
      {fixtures::Mp4(), {}, "f.wav", {AVMEDIA_TYPE_AUDIO}},
      {fixtures::Mp4(), {{"vcodec", "mjpeg"}}, "g.wav", {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Output);
    engine->Reset();
    // A case with no input still opens an output, and the engine then makes its streams from the
    // format alone.
    if (!c.Input.empty()) {
      ASSERT_TRUE(engine->OptInputFile(c.Input));
    }
    for (const auto& [name, value] : c.Options) Parse(name, value);
    TOutputFileSetup& file = OpenOutput(c.Output);
    std::vector<AVMediaType> kinds;
    for (const auto& s : file.streams) kinds.push_back(s->type);
    EXPECT_EQ(kinds, c.Kinds);
    // Every stream setup must match a stream in the muxer context, so the two counts stay equal.
    EXPECT_EQ(static_cast<size_t>(file.ctx->nb_streams), file.streams.size());
  }
}

TEST_F(EngineFiles, CodecQueuesAndNewStreams) {
  ASSERT_TRUE(engine->OptInputFile(fixtures::Mp4()));
  // These queue settings for the next video and audio streams of the output opened below.
  Parse("vcodec", "mpeg4");
  Parse("acodec", "copy");
  Parse("vlang", "eng");
  TOutputFileSetup& file = OpenOutput("q.mkv");
  ASSERT_EQ(file.streams.size(), 2u);
  EXPECT_EQ(Stream(file, 0).enc->codec_id, AV_CODEC_ID_MPEG4);
  // codec_named is set because vcodec gave the encoder.
  EXPECT_TRUE(Stream(file, 0).codec_named);
  EXPECT_EQ(DictValue(Stream(file, 0).st->metadata, "language"), "eng");
  EXPECT_TRUE(Stream(file, 1).stream_copy);
  // Codec names, copy flags and languages are used up by the stream they made.
  EXPECT_TRUE(engine->JobOptions().Fvideo_codec_name.empty());
  EXPECT_EQ(engine->JobOptions().Faudio_stream_copy, 0);
  EXPECT_TRUE(engine->JobOptions().Fvideo_language.empty());

  Parse("vcodec", "libx264");
  // vglobal 3 sets both the global header flag and the local header flag, as the checks below
  // show.
  Parse("vglobal", "3");
  Parse("qscale", "4");
  Parse("pass", "1");
  // newvideo adds a stream to the output opened above at once, using up the queued libx264,
  // vglobal, qscale and pass settings.
  Parse("newvideo", "");
  Parse("acodec", "mp2");
  Parse("newaudio", "");
  ASSERT_EQ(file.streams.size(), 4u);
  EXPECT_EQ(Stream(file, 2).enc->codec_id, AV_CODEC_ID_H264);
  EXPECT_STREQ(Stream(file, 2).codec->name, "libx264");
  const AVCodecContext* added = Stream(file, 2).enc;
  EXPECT_TRUE(added->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
  EXPECT_TRUE(added->flags2 & AV_CODEC_FLAG2_LOCAL_HEADER);
  EXPECT_TRUE(added->flags & AV_CODEC_FLAG_QSCALE);
  // qscale 4 becomes global_quality 4 * FF_QP2LAMBDA, in the encoder's lambda units.
  EXPECT_EQ(added->global_quality, 4 * FF_QP2LAMBDA);
  EXPECT_TRUE(added->flags & AV_CODEC_FLAG_PASS1);
  // The first stream was made before qscale was given, so it does not carry it.
  EXPECT_FALSE(Stream(file, 0).enc->flags & AV_CODEC_FLAG_QSCALE);
  EXPECT_EQ(Stream(file, 3).enc->codec_id, AV_CODEC_ID_MP2);
  // Foutput_codecs has one entry per stream in creation order, with nullptr where the stream is
  // copied.
  ASSERT_EQ(engine->JobOptions().Foutput_codecs.size(), 4u);
  EXPECT_EQ(engine->JobOptions().Foutput_codecs[1], nullptr);  // the copy
  EXPECT_STREQ(engine->JobOptions().Foutput_codecs[3]->name, "mp2");
}

TEST_F(EngineFiles, SizeRateAspectAndCropReachTheVideoEncoder) {
  ASSERT_TRUE(engine->OptInputFile(fixtures::Mp4()));
  Parse("croptop", "10");
  Parse("cropleft", "20");
  // The crop is taken off the input's 160x120 at once: 160 - 20 = 140 wide and 120 - 10 = 110
  // high.
  EXPECT_EQ(engine->JobOptions().Fframe_width, 140);
  EXPECT_EQ(engine->JobOptions().Fframe_height, 110);
  Parse("s", "320x240");
  Parse("r", "15");
  Parse("aspect", "16:9");
  Parse("vcodec", "mpeg4");
  Parse("b", "400000");
  Parse("g", "30");
  TOutputFileSetup& file = OpenOutput("geometry.avi");
  const AVCodecContext* enc = Stream(file, 0).enc;
  EXPECT_EQ(enc->width, 320);
  EXPECT_EQ(enc->height, 240);
  EXPECT_EQ(enc->time_base.num, 1);
  EXPECT_EQ(enc->time_base.den, 15);
  EXPECT_EQ(enc->bit_rate, 400000);
  EXPECT_EQ(enc->gop_size, 30);
  EXPECT_EQ(enc->pix_fmt, AV_PIX_FMT_YUV420P);
  // 16:9 on a 4:3 picture: square pixels widened by 4/3.
  EXPECT_EQ(enc->sample_aspect_ratio.num, 4);
  EXPECT_EQ(enc->sample_aspect_ratio.den, 3);
  // The stream used up the job's pixel format, so the job holds -1 afterwards.
  EXPECT_EQ(engine->JobOptions().Fframe_pix_fmt, -1);
  // The filter chain that will crop and scale the 160x120 decoded pictures.
  EXPECT_EQ(engine->VideoFilterDescription(160, 120, 320, 240), "crop=140:110:20:10,scale=320:240");
  // A picture shown turned a quarter is turned upright after the crop and before the scale,
  // which then sees the sides swapped.
  EXPECT_EQ(engine->VideoFilterDescription(160, 120, 110, 140, "transpose=clock"), "crop=140:110:20:10,transpose=clock");
  EXPECT_EQ(engine->VideoFilterDescription(160, 120, 240, 320, "transpose=cclock"),
            "crop=140:110:20:10,transpose=cclock,scale=240:320");
  // In a frame of a fixed shape the picture is scaled to its area and padded, centred, to the frame.
  EXPECT_EQ(engine->VideoFilterDescription(160, 120, 720, 576, "", 720, 436),
            "crop=140:110:20:10,scale=720:436,pad=720:576:0:70:black");
  // (352 - 304) / 2 = 24 columns are padded at the left.
  EXPECT_EQ(engine->VideoFilterDescription(160, 120, 352, 288, "", 304, 288),
            "crop=140:110:20:10,scale=304:288,pad=352:288:24:0:black");
  // When the picture's area already fills the frame, no pad is added.
  EXPECT_EQ(engine->VideoFilterDescription(160, 120, 720, 576, "", 720, 576), "crop=140:110:20:10,scale=720:576");
  // A user vf chain runs after the engine's crop, scale and pad; with an output of the crop's own
  // size, 140x110, no scale is added at all.
  Parse("vf", "hflip");
  EXPECT_EQ(engine->VideoFilterDescription(160, 120, 140, 110), "crop=140:110:20:10,hflip");
  // (240 - 180) / 2 = 30 rows of padding go above the picture, and hflip comes last.
  EXPECT_EQ(engine->VideoFilterDescription(160, 120, 320, 240, "", 320, 180),
            "crop=140:110:20:10,scale=320:180,pad=320:240:0:30:black,hflip");
}

TEST_F(EngineFiles, VideoFilterGraphIsConfiguredForTheEncoder) {
  // Cropping 8 off the top and bottom turns the decoded 160x120 into 160x104 before the scale, as
  // the text of the refused chain below shows.
  Parse("s", "160x120");
  Parse("croptop", "8");
  Parse("cropbottom", "8");
  // Only the size and pixel format are set on these contexts before the graph is built from them.
  AVCodecContext* decoder = av::avcodec_alloc_context3(nullptr);
  decoder->width = 160;
  decoder->height = 120;
  decoder->pix_fmt = AV_PIX_FMT_YUV420P;
  AVCodecContext* encoder = av::avcodec_alloc_context3(nullptr);
  encoder->width = 80;
  encoder->height = 60;
  encoder->pix_fmt = AV_PIX_FMT_YUV422P;
  TVideoFilterGraph graph;
  engine->ConfigureVideoFilters(decoder, AVRational{1, 25}, encoder, graph);
  // The graph adapts to the encoder: its 80x60 is kept, and the sink is fixed to the encoder's
  // 4:2:2 format.
  EXPECT_EQ(encoder->width, 80);
  EXPECT_EQ(encoder->height, 60);
  EXPECT_EQ(av::av_buffersink_get_format(graph.sink), AV_PIX_FMT_YUV422P);
  // A decoded picture goes through crop, scale and format conversion.
  AVFrame* frame = av::av_frame_alloc();
  frame->width = 160;
  frame->height = 120;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->pts = 7;
  ASSERT_GE(av::av_frame_get_buffer(frame, 0), 0);
  AVFrame* filtered = av::av_frame_alloc();
  // Nothing has been fed yet, so the sink has no picture and the call returns -1; after one frame
  // it returns 1.
  EXPECT_EQ(engine->GetFilteredVideoPicture(graph, filtered), -1);
  ASSERT_GE(av::av_buffersrc_add_frame(graph.src, frame), 0);
  ASSERT_EQ(engine->GetFilteredVideoPicture(graph, filtered), 1);
  EXPECT_EQ(filtered->width, 80);
  EXPECT_EQ(filtered->height, 60);
  EXPECT_EQ(filtered->format, AV_PIX_FMT_YUV422P);
  // The timestamp passes through the chain unchanged.
  EXPECT_EQ(filtered->pts, 7);
  av::av_frame_free(&frame);
  av::av_frame_free(&filtered);
  // A chain the libraries refuse names their reason and leaves no graph.
  Parse("vf", "no_such_filter");
  // The message shows the full chain the engine built: a crop to 160x104 from row 8, a scale to
  // 80x60, the user's filter, then the format the encoder needs.
  EXPECT_EQ(ErrorOf([&] { engine->ConfigureVideoFilters(decoder, AVRational{1, 25}, encoder, graph); }),
            "Error opening filters: Invalid video filter chain \"crop=160:104:0:8,scale=80:60,no_such_filter,"
            "format=yuv422p\": No such filter: 'no_such_filter'");
  // The half-built graph is freed, which leaves graph.graph null for the next attempt.
  EXPECT_EQ(graph.graph, nullptr);
  av::avcodec_free_context(&decoder);
  av::avcodec_free_context(&encoder);
}

// An output that cannot be described raises with the reason and leaves the job as it was.
TEST_F(EngineFiles, OutputFailures) {
  struct TCase {
    std::string Input;   // "" = none
    const char* Option;  // "name=value" given before the output, or ""
    std::string Output;
    std::string Message;
  };
  // The audio-only file lets the audio encoder cases reach the step that adds a stream.
  const std::string audio = enginetest::AudioOnlyFile();
  const TCase cases[] = {
      {"", "f=no-such-muxer", Out("x.avi"), "Requested output format 'no-such-muxer' is not a suitable output format"},
      {"", "", Out("x.unknownextension"), "Unable to find a suitable output format for '" + Out("x.unknownextension") + "'"},
      {"", "", Out("no/such/dir.avi"), Out("no/such/dir.avi") + ": No such file or directory"},
      {fixtures::Mp4(), "", fixtures::Mp4(),
       "Output file '" + fixtures::Mp4() + "' is the same file as input file #0 '" + fixtures::Mp4() +
           "'; a file cannot be replaced by its own conversion"},
      // An encoder the libraries lack is named, the one asked for or the format's own.
      {audio, "acodec=libopencore_amrnb", Out("x.3gp"),
       "Could not add the audio stream to '" + Out("x.3gp") + "': 此系统的 FFmpeg 没有 AMR-NB 编码器，请换用其他输出格式。(Unknown encoder 'libopencore_amrnb')"},
      {audio, "", Out("x.amr"),
       "Could not add the audio stream to '" + Out("x.amr") +
           "': No audio encoder for codec 'amr_nb' is available in the installed media libraries"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    engine->Reset();
    if (!c.Input.empty()) {
      ASSERT_TRUE(engine->OptInputFile(c.Input));
    }
    const std::string option = c.Option;
    if (!option.empty()) Parse(option.substr(0, option.find('=')), option.substr(option.find('=') + 1));
    // ErrorOf returns the message that OptOutputFile raises.
    EXPECT_EQ(ErrorOf([&] { engine->OptOutputFile(c.Output); }), c.Message);
    EXPECT_EQ(engine->NbOutputFiles(), 0);
    EXPECT_TRUE(engine->JobOptions().Foutput_codecs.empty());  // nothing left of the refused streams
  }
  // The failed open does not create the missing directory.
  EXPECT_FALSE(fs::exists(folder / "no"));

  // A muxer name that is no output format stays for the next output.
  engine->Reset();
  // A muxer name that fails stays queued in Flast_asked_format, whereas a failed input clears its
  // forced format.
  Parse("f", "no-such-muxer");
  EXPECT_NE(ErrorOf([&] { engine->OptOutputFile(Out("x.avi")); }), "");
  EXPECT_EQ(engine->JobOptions().Flast_asked_format, "no-such-muxer");
  engine->Reset();

  ASSERT_TRUE(engine->OptInputFile(audio));
  // An old encoder name with a successor resolves to it.
  Parse("acodec", "libfaac");
  TOutputFileSetup& file = OpenOutput("x.m4a");
  EXPECT_STREQ(Stream(file, 0).codec->name, "aac");

  // newsubtitle with no scodec still adds a stream to the m4a output.
  Parse("newsubtitle", "");
  EXPECT_EQ(file.streams.size(), 2u);  // a subtitle stream without a named encoder
  Parse("scodec", "no-such-subtitle-encoder");
  // An unknown subtitle encoder raises a localized hint followed by the library's reason in
  // parentheses.
  EXPECT_EQ(ErrorOf([&] { Parse("newsubtitle", ""); }), "此系统的 FFmpeg 没有 no-such-subtitle-encoder 编码器，请换用其他输出格式。(Unknown encoder 'no-such-subtitle-encoder')");

  // A join output takes no further output.
  auto joined = NewEngine();
  ASSERT_TRUE(joined->OptInputFile(fixtures::Mp4()));
  ASSERT_TRUE(joined->OptInputFile(fixtures::Mp4()));
  ASSERT_TRUE(joined->OptInputFile(fixtures::Mp4()));
  // A join output is counted once per input, so three inputs give 3, and every index leads to the
  // same setup.
  EXPECT_EQ(joined->OptOutputFile(Out("joined.avi"), true), 3);
  EXPECT_EQ(&joined->OutputFile(0), &joined->OutputFile(2));
  // Three inputs of about 2 s each give about 6 s, in microseconds.
  EXPECT_NEAR(joined->JobOptions().FTotalOutputDuration, 6000000, 300000);
  // A second output is refused, and the count stays at 3.
  EXPECT_EQ(ErrorOf([&] { joined->OptOutputFile(Out("more.avi")); }), "Cannot join more than one output file.");
  EXPECT_EQ(joined->NbOutputFiles(), 3);
}

// A stream the "new" options cannot make is not added: the output keeps the streams it had, and
// its run converts them (a stream left without its encoder used to crash the run).
TEST_F(EngineFiles, ARefusedNewStreamLeavesTheOutputAsItWas) {
  ASSERT_TRUE(engine->OptInputFile(fixtures::Mp4()));
  // t limits the run at the end of the test to half a second.
  Parse("t", "0.5");
  TOutputFileSetup& file = OpenOutput("kept.avi");
  ASSERT_EQ(file.streams.size(), 2u);
  struct TCase {
    const char* Name;
    const char* Value;
    const char* NewStream;
    const char* BitstreamFilter;  // the kind's own, used up by the refused stream
    const char* Message;
  };
  for (const TCase& c :
       {TCase{"vcodec", "no-such-encoder", "newvideo", "vbsf", "此系统的 FFmpeg 没有 no-such-encoder 编码器，请换用其他输出格式。(Unknown encoder 'no-such-encoder')"},
        TCase{"rc_override", "12", "newvideo", "vbsf", "error parsing rc_override"},
        TCase{"acodec", "mpeg4", "newaudio", "absf", "Invalid encoder type 'mpeg4'"},
        TCase{"scodec", "no-such-encoder", "newsubtitle", "sbsf", "此系统的 FFmpeg 没有 no-such-encoder 编码器，请换用其他输出格式。(Unknown encoder 'no-such-encoder')"}}) {
    SCOPED_TRACE(c.Message);
    Parse(c.Name, c.Value);
    // A null bitstream filter is queued for the kind, so the checks can see that the refused
    // stream used it up.
    Parse(c.BitstreamFilter, "null");
    EXPECT_EQ(ErrorOf([&] { Parse(c.NewStream, ""); }), c.Message);
    EXPECT_EQ(file.streams.size(), 2u);
    EXPECT_EQ(file.ctx->nb_streams, 2u);
    EXPECT_EQ(engine->JobOptions().Foutput_codecs.size(), 2u);
    EXPECT_TRUE(engine->JobOptions().Fvideo_bitstream_filters.empty());
    EXPECT_TRUE(engine->JobOptions().Faudio_bitstream_filters.empty());
    EXPECT_TRUE(engine->JobOptions().Fsubtitle_bitstream_filters.empty());
    // rc_override is cleared so that its bad value does not refuse the next case's stream.
    Parse("rc_override", "");
  }
  // The output still converts with its two original streams.
  engine->StartConvert(false);
  EXPECT_TRUE(engine->Finished()) << engine->FatalMessage();
}

TEST_F(EngineFiles, MetadataStreamIdsAndRateOverrides) {
  ASSERT_TRUE(engine->OptInputFile(fixtures::Mp4()));
  Parse("metadata", "title=A");
  // A repeated key keeps its first value, so title stays A.
  Parse("metadata", "title=B");
  Parse("metadata", "artist=C");
  // streamid 0:481 sets the id of the output's stream 0.
  Parse("streamid", "0:481");
  // Ranges are separated by '/' and each is start,end,value: a positive value is a qscale, and a
  // negative one is a quality factor in percent, so -50 gives qscale 0 and factor 0.5.
  Parse("rc_override", "0,100,2/101,200,-50");
  Parse("vcodec", "mpeg2video");
  TOutputFileSetup& file = OpenOutput("meta.ts");
  EXPECT_EQ(DictValue(file.ctx->metadata, "title"), "A");
  EXPECT_EQ(DictValue(file.ctx->metadata, "artist"), "C");
  // The output that took them used up the metadata and stream ids.
  EXPECT_TRUE(engine->JobOptions().Fmetadata.empty());
  EXPECT_EQ(Stream(file, 0).st->id, 481);
  EXPECT_TRUE(engine->JobOptions().Fstreamid_map.empty());
  const auto& rc = Stream(file, 0).rc_override;
  ASSERT_EQ(rc.size(), 2u);
  EXPECT_EQ(rc[0].start_frame, 0);
  EXPECT_EQ(rc[0].end_frame, 100);
  EXPECT_EQ(rc[0].qscale, 2);
  EXPECT_FLOAT_EQ(rc[0].quality_factor, 1.0f);
  EXPECT_EQ(rc[1].qscale, 0);
  EXPECT_FLOAT_EQ(rc[1].quality_factor, 0.5f);
  EXPECT_EQ(Stream(file, 0).enc->rc_override_count, 2);

  // A single number is not a range, so the stream that newvideo would make is refused.
  Parse("rc_override", "12");
  Parse("vcodec", "mpeg2video");
  EXPECT_EQ(ErrorOf([&] { Parse("newvideo", ""); }), "error parsing rc_override");
}

// ---- byte streams ----

TEST_F(EngineFiles, RegisteredByteStreamsServeAsInputAndOutput) {
  // A stream name has the form stream:<id>:<name> and yields the id; any name not of that exact
  // shape, including a wrong case or a prefix, yields 0.
  EXPECT_EQ(TStreamRegistry::ParseStreamName("stream:12:private"), 12);
  for (const char* bad : {"stream:", "stream:x:1", "stream:12", "file:stream:1:", "Stream:1:"})
    EXPECT_EQ(TStreamRegistry::ParseStreamName(bad), 0) << bad;

  // The memory streams registered here are read and written by the engine through the names built
  // from their ids.
  TMemoryStream input;
  input.LoadFromFile(fixtures::Mp4());
  TMemoryStream output;
  const int inputId = TStreamRegistry::Register(&input);
  const int outputId = TStreamRegistry::Register(&output);
  ASSERT_TRUE(engine->OptInputFile(TStreamRegistry::StreamName(inputId, "clip.mp4")));
  EXPECT_EQ(engine->InputFile(0)->nb_streams, 2u);
  EXPECT_EQ(engine->JobOptions().Fframe_width, 160);
  Parse("vcodec", "mpeg4");
  Parse("an", "1");
  ASSERT_EQ(engine->OptOutputFile(TStreamRegistry::StreamName(outputId, "out.avi")), 1);
  TOutputFileSetup& file = engine->OutputFile(0);
  // The encoder's settings and time base are copied to the muxer stream, because the header is
  // written from them.
  ASSERT_GE(av::avcodec_parameters_from_context(file.streams[0]->st->codecpar, file.streams[0]->enc), 0);
  file.streams[0]->st->time_base = file.streams[0]->enc->time_base;
  ASSERT_GE(av::avformat_write_header(file.ctx, nullptr), 0);
  // FreeResources closes the output and leaves the written bytes in the memory stream.
  engine->FreeResources();
  EXPECT_GT(output.Size(), 0);
  // An AVI file begins with the RIFF signature.
  EXPECT_EQ(std::string(static_cast<const char*>(output.Memory()), 4), "RIFF");

  // A name whose stream is not (or no longer) registered names nothing.
  TStreamRegistry::Unregister(inputId);
  TStreamRegistry::Unregister(outputId);
  EXPECT_EQ(ErrorOf([&] { engine->OptInputFile(TStreamRegistry::StreamName(inputId, "clip.mp4")); }),
            TStreamRegistry::StreamName(inputId, "clip.mp4") + ": No such file or directory");
  EXPECT_EQ(ErrorOf([&] { engine->OptOutputFile(TStreamRegistry::StreamName(outputId, "out.avi")); }),
            TStreamRegistry::StreamName(outputId, "out.avi") + ": No such file or directory");
  EXPECT_EQ(TStreamRegistry::Find(outputId), nullptr);
}

// ---- releasing ----

// A run writes files of its own beside its outputs' names; at its end those holding something
// take their names, and the release deletes every other one it made, leaving the files that were
// under the names as they were.
TEST_F(EngineFiles, OutputsAreWrittenBesideTheirNamesAndOnlyFilledOnesArePutInPlace) {
  const std::string before = Out("existing.avi");
  // Counts the names in the folder that start with a dot, which is how the run's own working files
  // are told apart here.
  auto ownFiles = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(Out("")))
      if (entry.path().filename().string().starts_with(".")) ++count;
    return count;
  };
  // Both passes use the same outputs; only the first puts the filled one in place before the
  // release.
  for (const bool placed : {true, false}) {
    SCOPED_TRACE(placed ? "put in place" : "released without being put in place");
    // A new engine for each pass leaves none of the previous pass's outputs behind.
    engine = NewEngine();
    // Removes the file that the previous pass put in place.
    fs::remove(Out("written.avi"));
    std::ofstream(before).close();  // an empty file that was there before
    ASSERT_TRUE(engine->OptInputFile(fixtures::Mp4()));
    OpenOutput("created.avi");
    OpenOutput("existing.avi");
    TOutputFileSetup& written = OpenOutput("written.avi");
    // Opening outputs only describes them; no file has been made yet.
    EXPECT_EQ(ownFiles(), 0) << "nothing is made before the run opens its outputs";
    // OpenOutputFiles makes one working file per output, three in all.
    engine->OpenOutputFiles();
    ASSERT_GE(av::avformat_write_header(written.ctx, nullptr), -1000);  // may refuse: parameters are unset
    // These four bytes make this output's working file the only one that holds something.
    av::avio_write(written.ctx->pb, reinterpret_cast<const unsigned char*>("data"), 4);
    EXPECT_EQ(ownFiles(), 3);
    // The real names stay untouched while the run writes.
    EXPECT_FALSE(fs::exists(Out("created.avi")) || fs::exists(Out("written.avi")));
    if (placed) {
      // Only the output whose working file holds data is moved to its name, and that name is
      // returned.
      EXPECT_EQ(engine->Outputs().PlaceFinishedFiles(), std::vector<std::string>{Out("written.avi")});
    }
    engine->FreeResources();
    EXPECT_EQ(engine->NbOutputFiles(), 0);
    // The release removes every working file, whether placed or not, and leaves the empty file
    // that was under existing.avi.
    EXPECT_EQ(ownFiles(), 0);
    EXPECT_FALSE(fs::exists(Out("created.avi")));
    EXPECT_TRUE(fs::exists(before));
    EXPECT_EQ(fs::file_size(before), 0u);
    EXPECT_EQ(fs::exists(Out("written.avi")), placed);
    if (placed) {
      EXPECT_GT(fs::file_size(Out("written.avi")), 0u);
    }
  }
}

// ---- targets ----

TEST_F(EngineFiles, PalVcdTarget) {
  ASSERT_TRUE(engine->OptInputFile(enginetest::NtscFile()));  // the norm is given, not detected
  // The pal- prefix forces the PAL norm even though the input is NTSC.
  Parse("target", "pal-vcd");
  TOutputFileSetup& file = OpenOutput("vcd.mpg");
  EXPECT_STREQ(file.ctx->oformat->name, "vcd");
  ASSERT_EQ(file.streams.size(), 2u);
  const AVCodecContext* video = Stream(file, 0).enc;
  EXPECT_EQ(video->codec_id, AV_CODEC_ID_MPEG1VIDEO);
  EXPECT_EQ(video->width, 352);
  EXPECT_EQ(video->height, 288);
  EXPECT_EQ(video->time_base.num, 1);
  EXPECT_EQ(video->time_base.den, 25);
  EXPECT_EQ(video->bit_rate, 1150000);
  EXPECT_EQ(video->rc_max_rate, 1150000);
  EXPECT_EQ(video->rc_min_rate, 1150000);
  EXPECT_EQ(video->rc_buffer_size, 327680);
  EXPECT_EQ(video->gop_size, 15);
  // 4:3 on 352x288 gives a sample aspect of (4/3) / (352/288) = 12/11, which is checked here by
  // cross-multiplying.
  EXPECT_EQ(video->sample_aspect_ratio.num * 11, video->sample_aspect_ratio.den * 12);  // 4:3 on 352x288
  const AVCodecContext* audio = Stream(file, 1).enc;
  EXPECT_EQ(audio->codec_id, AV_CODEC_ID_MP2);
  EXPECT_EQ(audio->bit_rate, 224000);
  EXPECT_EQ(audio->sample_rate, 44100);
  EXPECT_EQ(audio->ch_layout.nb_channels, 2);
  // The target sets the packet size on the muxer context, while muxrate and preload go into the
  // muxer options.
  EXPECT_EQ(file.ctx->packet_size, 2324u);
  EXPECT_EQ(DictValue(file.muxer_opts, "muxrate"), "1411200");
  EXPECT_EQ(DictValue(file.muxer_opts, "preload"), "440000");
}

TEST_F(EngineFiles, TargetNormsAndTheirSettings) {
  // Each case gives the input, the options set before the target, the target name, and the frame
  // size, rate, GOP, channel count and aspect expected afterwards.
  struct TCase {
    std::string Input;  // "" = none
    std::vector<std::pair<std::string, std::string>> Before;
    std::string Target;
    int Width, Height, RateNum, RateDen, Gop, Channels;
    float Aspect;
  };
  // A bare target takes its norm from the input or from a rate given before it; film-dvd keeps the
  // NTSC size at 24000/1001, svcd keeps 6 channels where vcd forces 2, and a rate that matches no
  // norm falls back to NTSC.
  const std::vector<TCase> cases = {
      {enginetest::NtscFile(), {}, "vcd", 352, 240, 30000, 1001, 18, 2, 4.0f / 3},
      {fixtures::Mp4(), {}, "dvd", 720, 576, 25, 1, 15, 2, 4.0f / 3},  // the input's aspect stays
      {"", {{"r", "30000/1001"}}, "ntsc-dvd", 720, 480, 30000, 1001, 18, 2, 16.0f / 9},
      {"", {{"r", "25"}}, "film-dvd", 720, 480, 24000, 1001, 18, 2, 16.0f / 9},
      {"", {{"r", "24000/1001"}}, "svcd", 480, 480, 30000, 1001, 18, 2, 4.0f / 3},
      {"", {{"r", "12"}}, "svcd", 480, 480, 30000, 1001, 18, 2, 4.0f / 3},  // nothing found: the default NTSC
      {"", {{"r", "25"}, {"ac", "6"}}, "svcd", 480, 576, 25, 1, 15, 6, 4.0f / 3},
      {"", {{"r", "25"}, {"ac", "6"}}, "vcd", 352, 288, 25, 1, 15, 2, 4.0f / 3},
      {"", {{"r", "25"}, {"aspect", "4:3"}}, "dvd", 720, 576, 25, 1, 15, 2, 4.0f / 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Target + " " + c.Input);
    engine->Reset();
    if (!c.Input.empty()) {
      ASSERT_TRUE(engine->OptInputFile(c.Input));
    }
    for (const auto& [name, value] : c.Before) Parse(name, value);
    Parse("target", c.Target);
    EXPECT_EQ(engine->JobOptions().Fframe_width, c.Width);
    EXPECT_EQ(engine->JobOptions().Fframe_height, c.Height);
    EXPECT_EQ(engine->JobOptions().Fframe_rate.num, c.RateNum);
    EXPECT_EQ(engine->JobOptions().Fframe_rate.den, c.RateDen);
    EXPECT_EQ(engine->JobOptions().Faudio_channels, c.Channels);
    EXPECT_FLOAT_EQ(engine->JobOptions().Fframe_aspect_ratio, c.Aspect);
    // The target sets the GOP as a video codec option, so it is read back from there.
    EXPECT_EQ(engine->CodecOptionValue(AVMEDIA_TYPE_VIDEO, "g"), c.Gop);
  }
  engine->Reset();
  // dv50 sets 4:2:2 pictures, the dv format and 48 kHz audio.
  engine->OptTarget("dv50", "pal", "pal");
  EXPECT_EQ(engine->JobOptions().Fframe_pix_fmt, AV_PIX_FMT_YUV422P);
  EXPECT_EQ(engine->JobOptions().Flast_asked_format, "dv");
  EXPECT_EQ(engine->JobOptions().Faudio_sample_rate, 48000);
  // Plain dv with the NTSC norm gives 4:1:1 pictures.
  engine->OptTarget("dv", "ntsc", "pal");
  EXPECT_EQ(engine->JobOptions().Fframe_pix_fmt, AV_PIX_FMT_YUV411P);
}

TEST_F(EngineFiles, SvcdAndDvdOutputsCarryTheirMuxerAndEncoderSettings) {
  Parse("r", "25");
  Parse("target", "svcd");
  TOutputFileSetup& svcd = OpenOutput("svcd.mpg");
  EXPECT_STREQ(svcd.ctx->oformat->name, "svcd");
  // For svcd, scan_offset goes into the video stream's private encoder options.
  EXPECT_EQ(DictValue(Stream(svcd, 0).codec_opts, "scan_offset"), "1");
  EXPECT_EQ(Stream(svcd, 0).enc->rc_max_rate, 2516000);
  engine->Reset();
  Parse("r", "25");
  Parse("target", "dvd");
  TOutputFileSetup& dvd = OpenOutput("dvd.vob");
  // DVD audio is AC-3 at 448 kb/s and 48 kHz, muxed in 2048-byte packets.
  EXPECT_EQ(Stream(dvd, 1).enc->codec_id, AV_CODEC_ID_AC3);
  EXPECT_EQ(Stream(dvd, 1).enc->bit_rate, 448000);
  EXPECT_EQ(Stream(dvd, 1).enc->sample_rate, 48000);
  EXPECT_EQ(dvd.ctx->packet_size, 2048u);
  EXPECT_EQ(DictValue(dvd.muxer_opts, "muxrate"), "10080000");
}

// ---- presets ----

TEST_F(EngineFiles, EveryBuiltinPresetOpensItsEncoder) {
  // The count pins the size of the builtin table, so adding or removing a preset changes this
  // number.
  ASSERT_EQ(BuiltinPresets().size(), 36u);
  for (const TOptionsPreset& preset : BuiltinPresets()) {
    SCOPED_TRACE(preset.Name);
    engine->Reset();
    Parse("s", "160x120");
    Parse("r", "25");
    Parse("vcodec", "libx264");
    // Each preset is applied to a video-only libx264 output of fixed size and rate so that its
    // encoder can be opened.
    Parse("vpre", preset.Name);
    Parse("an", "1");
    TOutputFileSetup& file = OpenOutput(std::string(preset.Name) + ".mp4");
    ASSERT_EQ(file.streams.size(), 1u);
    EXPECT_EQ(OpenEncoder(Stream(file, 0)), std::make_pair(0, 0)) << "opened, with every option taken";
  }
}

// A listed job holds its outputs' settings until it runs: the encoder's private block and the
// scaler's settings are made when they are used, so the list's memory does not grow with them.
TEST_F(EngineFiles, PrivateEncoderBlocksAndScalerSettingsAreMadeWhenUsed) {
  Parse("s", "160x120");
  Parse("r", "25");
  Parse("vcodec", "libx264");
  Parse("crf", "20");
  Parse("an", "1");
  TOutputFileSetup& file = OpenOutput("private.mp4");
  const TOutputStreamSetup& stream = Stream(file, 0);
  // priv_data stays null until the encoder is opened.
  EXPECT_EQ(stream.enc->priv_data, nullptr) << "no private block while listed";
  EXPECT_EQ(engine->Options().sws_opts, nullptr) << "no scaler settings were asked for";
  EXPECT_EQ(stream.enc->qmax, -1) << "the encoder's own defaults (not 31) stay on the generic settings";

  // Opening creates the private block and applies crf from codec_opts.
  ASSERT_EQ(OpenEncoder(stream), std::make_pair(0, 0)) << "opened, with the private option taken";
  ASSERT_NE(stream.enc->priv_data, nullptr);
  // crf reads back as 20.000000, and preset reads back as medium, the encoder's default.
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"crf", "20.000000"}, {"preset", "medium"}}) {
    uint8_t* text = nullptr;
    ASSERT_GE(av::av_opt_get(stream.enc->priv_data, name, 0, &text), 0) << name;
    EXPECT_STREQ(reinterpret_cast<const char*>(text), value) << "set and default private options alike";
    av::av_free(text);
  }

  // SWS_BICUBIC holds as long as sws_opts is null.
  EXPECT_EQ(engine->ScalerFlags(), SWS_BICUBIC) << "the job's own until an option sets them";
  // The first scaler option creates sws_opts.
  EXPECT_TRUE(engine->OptDefault("sws_flags", "bilinear"));
  ASSERT_NE(engine->Options().sws_opts, nullptr);
  EXPECT_EQ(engine->ScalerFlags(), SWS_BILINEAR);
  // A second option reuses the same settings, so the flags set before stay as they were.
  EXPECT_TRUE(engine->OptDefault("sws_dither", "none")) << "the scaler settings are made once";
  EXPECT_EQ(engine->ScalerFlags(), SWS_BILINEAR);
}

TEST_F(EngineFiles, OldPresetKeysBecomeTheEncodersOptions) {
  Parse("vcodec", "libx264");
  Parse("vpre", "default");  // the codec name is joined to it: libx264-default
  Parse("an", "1");
  TOutputFileSetup& file = OpenOutput("default.mkv");
  const TOutputStreamSetup& stream = Stream(file, 0);
  // The old keys of libx264-default are stored under the encoder's own option names in codec_opts,
  // while generic ones land on the context fields checked below.
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"partitions", "i8x8,i4x4,p8x8,b8x8"}, {"me_method", "hex"}, {"direct-pred", "1"}, {"mixed-refs", "1"},
      {"weightb", "1"},  {"8x8dct", "1"},  {"fast-pskip", "1"},  {"coder", "1"},      {"wpredp", "2"},
      {"sc_threshold", "40"}, {"b_strategy", "1"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(DictValue(stream.codec_opts, key), value) << key;
  EXPECT_EQ(stream.enc->me_subpel_quality, 7);
  EXPECT_EQ(stream.enc->max_b_frames, 3);
  EXPECT_EQ(stream.enc->refs, 3);
  EXPECT_EQ(stream.enc->gop_size, 250);
  EXPECT_EQ(stream.enc->qmax, 51);

  std::vector<TTranslatedOption> out;
  std::vector<std::string> skipped;
  // Each +flag or -flag is handled on its own: bpyramid becomes b-pyramid=normal, fast stays in
  // flags2, and the unknown flag is reported in skipped.
  ASSERT_TRUE(TranslateLegacyPresetOption("flags2", "+bpyramid-nosuchflag+fast", out, skipped));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Name, "b-pyramid");
  EXPECT_EQ(out[0].Value, "normal");
  EXPECT_EQ(out[1].Name, "flags2");
  EXPECT_EQ(out[1].Value, "+fast");
  EXPECT_EQ(skipped, std::vector<std::string>{"flags2 nosuchflag"});
  // A false result means nothing was translated, so local_header and bf are left to the caller as
  // they are.
  EXPECT_FALSE(TranslateLegacyPresetOption("flags2", "+local_header", out, skipped));
  EXPECT_FALSE(TranslateLegacyPresetOption("bf", "3", out, skipped));
}

TEST_F(EngineFiles, PresetLookupAndFiles) {
  // Builtin lookup ignores case.
  EXPECT_EQ(FindBuiltinPreset("LIBX264-DEFAULT"), FindBuiltinPreset("libx264-default"));
  // A preset's text is made of key=value lines.
  EXPECT_EQ(FindBuiltinPreset("libx264-main"), "flags2=-dct8x8\n");
  // fpre does not find the builtin names.
  EXPECT_EQ(ErrorOf([&] { Parse("fpre", "libx264-default"); }), "Preset \"libx264-default\" not found");
  EXPECT_EQ(ErrorOf([&] { Parse("vpre", "slow"); }), "Preset \"slow\" not found");

  const std::string good = Out("good.ffpreset");
  // CRLF line endings, surrounding spaces and blank lines are all accepted.
  std::ofstream(good, std::ios::binary) << "g=48\r\nacodec=copy\r\n  bf=2  \r\n\r\n";
  Parse("fpre", good);
  EXPECT_EQ(engine->CodecOptionValue(AVMEDIA_TYPE_VIDEO, "g"), 48);
  EXPECT_EQ(engine->CodecOptionValue(AVMEDIA_TYPE_VIDEO, "bf"), 2);
  // acodec=copy in a preset file sets audio stream copy.
  EXPECT_EQ(engine->JobOptions().Faudio_stream_copy, 1);

  const std::string bad = Out("bad.ffpreset");
  // A line with no '=' is reported as invalid syntax.
  std::ofstream(bad) << "g=12\nbf\n";
  EXPECT_EQ(ErrorOf([&] { Parse("vpre", bad); }), bad + ": Invalid syntax: \"bf\"");
  // Reopening truncates the file, so it now holds only the unknown key.
  std::ofstream(bad) << "nosuchkey=12\n";
  EXPECT_EQ(ErrorOf([&] { Parse("apre", bad); }),
            bad + ": Invalid option or argument: \"nosuchkey=12\", parsed as \"nosuchkey\" = \"12\"");
}

}  // namespace
