#include "Src/EncoderContexts.h"

#include <map>
#include <mutex>

#include "Src/AVCodecStubs.h"
#include "Src/AVUtilStubs.h"

namespace {

struct TKept {
  std::mutex Lock;
  std::map<const AVCodec*, AVCodecContext*> Contexts;  // private block freed
  AVCodecContext* Describing[AVMEDIA_TYPE_NB] = {};  // one per kind of stream
  void Free() {
    if (!av::avcodec_free_context) return;
    for (auto& [encoder, context] : Contexts) av::avcodec_free_context(&context);
    for (AVCodecContext*& context : Describing)
      if (context) av::avcodec_free_context(&context);
  }
  // At the process's end the codec library may still be bound (its holders keep it to the end).
  ~TKept() { Free(); }
};

TKept& Kept() {
  static TKept kept;
  return kept;
}

void FreePrivateBlock(AVCodecContext* AContext, const AVCodec* AEncoder) {
  if (!AContext->priv_data) return;
  if (AEncoder->priv_class) av::av_opt_free(AContext->priv_data);
  av::av_freep(&AContext->priv_data);
}

}  // namespace

AVCodecContext* NewEncoderContext(const AVCodec* AEncoder) {
  if (!AEncoder) return av::avcodec_alloc_context3(nullptr);
  TKept& kept = Kept();
  const std::lock_guard guard(kept.Lock);
  AVCodecContext*& model = kept.Contexts[AEncoder];
  if (!model) {
    model = av::avcodec_alloc_context3(AEncoder);
    if (!model) {
      kept.Contexts.erase(AEncoder);
      return nullptr;
    }
    FreePrivateBlock(model, AEncoder);
  }
  // The settings are all options of the context: a context with the generic defaults takes the
  // model's values of every one of them; the fields that are no options name the encoder.
  AVCodecContext* context = av::avcodec_alloc_context3(nullptr);
  if (!context) return nullptr;
  if (av::av_opt_copy(context, model) < 0) {
    av::avcodec_free_context(&context);
    context = av::avcodec_alloc_context3(AEncoder);
    if (context) FreePrivateBlock(context, AEncoder);
    return context;
  }
  context->codec = AEncoder;
  context->codec_type = AEncoder->type;
  context->codec_id = AEncoder->id;
  return context;
}

void DescribeCodecParameters(const AVCodecParameters* AParameters, char* ABuffer, int ASize) {
  if (ASize <= 0) return;
  ABuffer[0] = '\0';
  const int kind = AParameters->codec_type;
  if (kind < 0 || kind >= AVMEDIA_TYPE_NB) {
    AVCodecContext* context = av::avcodec_alloc_context3(nullptr);
    if (context && av::avcodec_parameters_to_context(context, AParameters) >= 0)
      av::avcodec_string(ABuffer, ASize, context, 0);
    av::avcodec_free_context(&context);
    return;
  }
  TKept& kept = Kept();
  const std::lock_guard guard(kept.Lock);
  AVCodecContext*& context = kept.Describing[kind];
  if (!context) context = av::avcodec_alloc_context3(nullptr);
  if (!context) return;
  // Extradata stays when the parameters bring none; the description never reads it, and a copy
  // of the last one's is not kept either.
  av::av_freep(&context->extradata);
  context->extradata_size = 0;
  if (av::avcodec_parameters_to_context(context, AParameters) >= 0) av::avcodec_string(ABuffer, ASize, context, 0);
}

void ForgetEncoderContexts() {
  TKept& kept = Kept();
  const std::lock_guard guard(kept.Lock);
  kept.Free();
  kept.Contexts.clear();
}

int KeptEncoderContexts() {
  TKept& kept = Kept();
  const std::lock_guard guard(kept.Lock);
  return static_cast<int>(kept.Contexts.size());
}
