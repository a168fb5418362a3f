#include "Src/EncoderContexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Src/AVCodecStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegLoader.h"

namespace {

// Every option of the context, by name, as the library writes them.
std::string Settings(AVCodecContext* AContext) {
  char* text = nullptr;
  if (av::av_opt_serialize(AContext, 0, 0, &text, '=', ';') < 0 || !text) return "(cannot be written)";
  std::string settings(text);
  av::av_free(text);
  return settings;
}

// What the library makes for the encoder, with the private block let go of.
AVCodecContext* LibraryContext(const AVCodec* AEncoder) {
  AVCodecContext* context = av::avcodec_alloc_context3(AEncoder);
  if (context && context->priv_data) {
    if (AEncoder->priv_class) av::av_opt_free(context->priv_data);
    av::av_freep(&context->priv_data);
  }
  return context;
}

void ExpectAsTheLibraryMakesIt(const AVCodec* AEncoder) {
  AVCodecContext* expected = LibraryContext(AEncoder);
  ASSERT_NE(expected, nullptr);
  // The first makes the kept one; the others are copies of it.
  for (int round = 0; round < 2; ++round) {
    AVCodecContext* made = NewEncoderContext(AEncoder);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->codec, AEncoder);
    EXPECT_EQ(made->codec_type, AEncoder->type);
    EXPECT_EQ(made->codec_id, AEncoder->id);
    EXPECT_EQ(made->priv_data, nullptr);
    EXPECT_EQ(made->pix_fmt, expected->pix_fmt);
    EXPECT_EQ(made->sample_fmt, expected->sample_fmt);
    EXPECT_EQ(made->time_base.num, expected->time_base.num);
    EXPECT_EQ(made->time_base.den, expected->time_base.den);
    EXPECT_EQ(Settings(made), Settings(expected)) << "round " << round;
    av::avcodec_free_context(&made);
  }
  av::avcodec_free_context(&expected);
}

// The description a context made afresh from the parameters gives.
std::string FreshDescription(const AVCodecParameters* AParameters) {
  char text[256] = "";
  AVCodecContext* context = av::avcodec_alloc_context3(nullptr);
  if (context && av::avcodec_parameters_to_context(context, AParameters) >= 0)
    av::avcodec_string(text, sizeof text, context, 0);
  av::avcodec_free_context(&context);
  return text;
}

}  // namespace

// Streams of every kind, each kind's fields set fully, partly or not at all, one after another in
// an order that leaves the kept contexts with other streams' values: each description is the one
// a fresh context gives.
TEST(EncoderContexts, StreamDescriptionsAreThoseOfAFreshContext) {
  ASSERT_TRUE(FFLoader().Load(ConverterLibraries));
  using TFill = std::function<void(AVCodecParameters&)>;
  const auto video = [](AVCodecID AId, int AWidth, int AHeight, int AFormat) {
    return [=](AVCodecParameters& p) {
      p.codec_type = AVMEDIA_TYPE_VIDEO;
      p.codec_id = AId;
      p.width = AWidth;
      p.height = AHeight;
      p.format = AFormat;
    };
  };
  const TFill fullVideo = [&](AVCodecParameters& p) {
    video(AV_CODEC_ID_H264, 1280, 720, AV_PIX_FMT_YUV420P)(p);
    p.codec_tag = MKTAG('a', 'v', 'c', '1');
    p.profile = 100;
    p.bit_rate = 2000000;
    p.bits_per_raw_sample = 8;
    p.color_range = AVCOL_RANGE_MPEG;
    p.color_primaries = AVCOL_PRI_BT709;
    p.color_trc = AVCOL_TRC_BT709;
    p.color_space = AVCOL_SPC_BT709;
    p.field_order = AV_FIELD_TT;
    p.sample_aspect_ratio = AVRational{4, 3};
    p.extradata = static_cast<uint8_t*>(av::av_mallocz(16 + AV_INPUT_BUFFER_PADDING_SIZE));
    p.extradata_size = 16;
  };
  const TFill fullAudio = [](AVCodecParameters& p) {
    p.codec_type = AVMEDIA_TYPE_AUDIO;
    p.codec_id = AV_CODEC_ID_AAC;
    p.codec_tag = MKTAG('m', 'p', '4', 'a');
    p.profile = 1;
    p.format = AV_SAMPLE_FMT_FLTP;
    p.sample_rate = 48000;
    av::av_channel_layout_default(&p.ch_layout, 2);
    p.bit_rate = 128000;
  };
  const TFill plainAudio = [](AVCodecParameters& p) {
    p.codec_type = AVMEDIA_TYPE_AUDIO;
    p.codec_id = AV_CODEC_ID_PCM_S16LE;
    p.format = AV_SAMPLE_FMT_S16;
    p.sample_rate = 8000;
    av::av_channel_layout_default(&p.ch_layout, 1);
  };
  const TFill subtitle = [](AVCodecParameters& p) {
    p.codec_type = AVMEDIA_TYPE_SUBTITLE;
    p.codec_id = AV_CODEC_ID_MOV_TEXT;
  };
  const TFill data = [](AVCodecParameters& p) { p.codec_type = AVMEDIA_TYPE_DATA; };
  const TFill unknown = [](AVCodecParameters&) {};
  const std::pair<const char*, TFill> streams[] = {
      {"full video", fullVideo},
      {"plain video", video(AV_CODEC_ID_MPEG4, 320, 240, AV_PIX_FMT_YUV420P)},
      {"video without a size or format", video(AV_CODEC_ID_MJPEG, 0, 0, AV_PIX_FMT_NONE)},
      {"full audio", fullAudio},
      {"plain audio", plainAudio},
      {"subtitle", subtitle},
      {"data", data},
      {"unknown", unknown},
      {"full video again", fullVideo},
      {"full audio again", fullAudio},
  };
  for (const auto& [what, fill] : streams) {
    SCOPED_TRACE(what);
    AVCodecParameters* parameters = av::avcodec_parameters_alloc();
    ASSERT_NE(parameters, nullptr);
    fill(*parameters);
    char described[256] = "?";
    DescribeCodecParameters(parameters, described, sizeof described);
    EXPECT_EQ(std::string(described), FreshDescription(parameters));
    av::avcodec_parameters_free(&parameters);
  }
}

// Encoders with defaults of their own (the rate, the group of pictures, B-frames) and without, of
// each kind: a copied context carries the same settings as one the library makes for the encoder.
TEST(EncoderContexts, CopiesCarryTheEncodersOwnDefaults) {
  ASSERT_TRUE(FFLoader().Load(ConverterLibraries));
  int tried = 0;
  for (const char* name : {"aac", "mpeg4", "libx264", "mp2", "ac3", "libmp3lame", "mpeg2video", "pcm_s16le", "mov_text",
                           "dvdsub"}) {
    const AVCodec* encoder = av::avcodec_find_encoder_by_name(name);
    if (!encoder) continue;
    SCOPED_TRACE(name);
    ExpectAsTheLibraryMakesIt(encoder);
    ++tried;
  }
  EXPECT_GE(tried, 5);
  AVCodecContext* generic = NewEncoderContext(nullptr);
  ASSERT_NE(generic, nullptr);
  EXPECT_EQ(generic->codec, nullptr);
  av::avcodec_free_context(&generic);
}

// The kept contexts go with the codec library: loaded again (perhaps another copy, elsewhere in
// memory), contexts are made from its encoders, never from what the old one left.
TEST(EncoderContexts, ForgottenWhenTheCodecLibraryGoes) {
  if (FFLoader().HolderCount(TLibrary::avCodec) > 0) GTEST_SKIP() << "another component holds the codec library";
  const int holder = 0;
  ASSERT_TRUE(FFLoader().Load(ConverterLibraries, &holder));
  const AVCodec* aac = av::avcodec_find_encoder_by_name("aac");
  ASSERT_NE(aac, nullptr);
  AVCodecContext* made = NewEncoderContext(aac);
  ASSERT_NE(made, nullptr);
  av::avcodec_free_context(&made);
  EXPECT_EQ(KeptEncoderContexts(), 1);
  FFLoader().Unload(ConverterLibraries, &holder);
  EXPECT_EQ(KeptEncoderContexts(), 0);

  ASSERT_TRUE(FFLoader().Load(ConverterLibraries, &holder));
  ExpectAsTheLibraryMakesIt(av::avcodec_find_encoder_by_name("aac"));
  FFLoader().Unload(ConverterLibraries, &holder);
}
