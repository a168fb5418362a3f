// The packet loop driven one step at a time: what each step reports, the counters it keeps, and
// the output the loop leaves when it ends by itself or by a stop.

#include "Src/FFmpegTranscode.h"
#include "TranscodeTestSupport.h"

namespace {

using namespace transcodetest;
using fixtures::DecodeErrors;

// The pictures of the first video stream of AFile, as ffprobe counts them.
int SteppedPictures(const std::string& AFile) {
  const std::string out = fixtures::Run("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                        "stream=nb_read_packets -of csv=p=0 " + fixtures::Quoted(AFile));
  return std::atoi(out.c_str());
}

// Sets up a job of Clip() into AOutput with AOptions and opens its transcoder, which counts into
// AFigures (as a run counts into its engine's).
std::unique_ptr<TTranscoder> OpenSteppedJob(TCustomFFmpeg& AEngine, const TOptions& AOptions,
                                            const std::string& AOutput, TRunFigures& AFigures) {
  AEngine.OptInputFile(Clip());
  for (const auto& [name, value] : AOptions) AEngine.ParseOption(name, value);
  AEngine.OptOutputFile(AOutput);
  auto transcoder = std::make_unique<TTranscoder>(AEngine, AEngine.JobOptions(), AFigures);
  transcoder->Open();
  transcoder->BeginLoop();
  return transcoder;
}

// Ends the job's transcoder as a run does: what it wrote takes its final name.
void EndSteppedJob(TCustomFFmpeg& AEngine, std::unique_ptr<TTranscoder>& ATranscoder) {
  ATranscoder.reset();
  (void)AEngine.Outputs().PlaceFinishedFiles();
}

// Steps until the loop ends (at most AMaxSteps); the number of steps that made progress. A step
// reads at most one packet, and only a step that says it progressed reads one.
int StepToEnd(TTranscoder& ATranscoder, int AMaxSteps = 100000) {
  int progressed = 0;
  for (int i = 0; i < AMaxSteps; ++i) {
    const int64_t before = ATranscoder.packets_read;
    const TTranscoder::TLoopStep step = ATranscoder.Step();
    EXPECT_LE(ATranscoder.packets_read - before, step == TTranscoder::TLoopStep::Progressed ? 1 : 0);
    if (step == TTranscoder::TLoopStep::Ended) return progressed;
    if (step == TTranscoder::TLoopStep::Progressed) ++progressed;
  }
  ADD_FAILURE() << "the packet loop did not end within " << AMaxSteps << " steps";
  return progressed;
}

TEST_F(Transcode, PacketLoopAdvancesOnePacketPerStep) {
  const struct {
    const char* Name;
    TOptions Options;
    int Frames;  // pictures the output holds
  } cases[] = {
      {"copy.mkv", {{"vcodec", "copy"}, {"acodec", "copy"}}, 75},
      {"encode.avi", {{"vcodec", "mpeg4"}, {"acodec", "pcm_s16le"}}, 75},
      {"limited.avi", {{"vcodec", "mpeg4"}, {"acodec", "pcm_s16le"}, {"vframes", "10"}}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = enginetest::NewEngine();
    const std::string out = Out(c.Name);
    TRunFigures figures;
    auto transcoder = OpenSteppedJob(*engine, c.Options, out, figures);
    // Every step that progresses reads one packet until the inputs end.
    ASSERT_EQ(transcoder->Step(), TTranscoder::TLoopStep::Progressed);
    EXPECT_EQ(transcoder->packets_read, 1);
    ASSERT_EQ(transcoder->Step(), TTranscoder::TLoopStep::Progressed);
    EXPECT_EQ(transcoder->packets_read, 2);
    const int progressed = StepToEnd(*transcoder);
    EXPECT_GE(progressed, transcoder->packets_read - 2);
    EXPECT_GT(transcoder->frames_decoded, 0);
    transcoder->EndLoop();
    transcoder->Finish("");
    EXPECT_TRUE(transcoder->outputs_finished);
    EndSteppedJob(*engine, transcoder);
    EXPECT_EQ(SteppedPictures(out), c.Frames);
  }
}

TEST_F(Transcode, PacketLoopEndsAtTheStepAfterAStopWithAPlayableOutput) {
  auto engine = enginetest::NewEngine();
  const std::string out = Out("stopped.avi");
  TRunFigures figures;
  auto transcoder = OpenSteppedJob(*engine, {{"vcodec", "mpeg4"}, {"acodec", "pcm_s16le"}}, out, figures);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(transcoder->Step(), TTranscoder::TLoopStep::Progressed);
  engine->Stop(false);
  EXPECT_EQ(transcoder->Step(), TTranscoder::TLoopStep::Ended);
  EXPECT_EQ(transcoder->packets_read, 40);
  transcoder->EndLoop();
  transcoder->Finish("");
  EndSteppedJob(*engine, transcoder);
  // The trailer was written: the part converted plays, shorter than the clip.
  const int frames = SteppedPictures(out);
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 75);
  EXPECT_EQ(DecodeErrors(out), "");
}

}  // namespace
