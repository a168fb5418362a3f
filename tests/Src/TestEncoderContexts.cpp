#include "Src/EncoderContexts.h"

#include <gtest/gtest.h>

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

}  // namespace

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
