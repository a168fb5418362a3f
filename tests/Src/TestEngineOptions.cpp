// The engine's option fields as one value: the defaults a new value holds are the engine's, and
// going back to them keeps what the opened inputs made of the options.

#include "FFmpegTestSupport.h"

namespace {

TEST(EngineOptionsValue, DefaultsComeBackAndTheOpenInputsKeepTheirOffsetsAndDecoders) {
  enginetest::LoadLibraries();
  auto engine = enginetest::NewEngine();
  engine->ParseOption("ss", "1");
  ASSERT_EQ(engine->OptInputFile(fixtures::Mp4()), 1);
  const std::vector<int64_t> offsets = engine->JobOptions().Finput_files_ts_offset;
  const std::vector<const AVCodec*> decoders = engine->JobOptions().Finput_codecs;
  ASSERT_EQ(offsets.size(), 1u);
  ASSERT_FALSE(decoders.empty());
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"vcodec", "mpeg4"}, {"t", "2"}, {"ar", "22050"}, {"vframes", "5"}, {"vol", "512"}, {"map", "0.0"}})
    engine->ParseOption(name, value);

  engine->InitDefaults();
  const TEngineOptions defaults;
  EXPECT_EQ(engine->JobOptions().Fvideo_codec_name, defaults.Fvideo_codec_name);
  EXPECT_EQ(engine->JobOptions().Frecording_time, INT64_MAX);
  EXPECT_EQ(engine->JobOptions().Faudio_sample_rate, 44100);
  EXPECT_EQ(engine->JobOptions().Faudio_volume, 256);
  EXPECT_TRUE(engine->JobOptions().Fstream_maps.empty());
  for (int limit : engine->JobOptions().Fmax_frames) EXPECT_EQ(limit, INT32_MAX);
  // Set by the input as it opened: they belong to it, not to the options given next.
  EXPECT_EQ(engine->JobOptions().Finput_files_ts_offset, offsets);
  EXPECT_EQ(engine->JobOptions().Finput_codecs, decoders);
  EXPECT_EQ(engine->NbInputFiles(), 1);
}

}  // namespace
