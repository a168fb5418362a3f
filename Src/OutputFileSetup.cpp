/*
 * Puts the output streams' encoder settings into forms the chosen encoder accepts, and frees what
 * an output file and its streams own. SetEncoderAudioFormat builds a channel layout from the
 * format's mask or the default for its channel count. When the channels came from the input, it
 * swaps in the nearest layout the encoder lists, then moves the sample format and rate onto the
 * encoder's lists. SetEncoderFrameRate does the same for the picture rate and derives the time
 * base from it. The file's destructor frees its streams first, then its options, then closes the
 * byte stream before freeing the format context.
 */
#include "Src/OutputFileSetup.h"

#include <sys/stat.h>

#include <cstdlib>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFMediaUtils.h"
#include "Src/FFmpegException.h"
#include "Src/FFmpegLogger.h"
#include "Src/StreamRegistry.h"
#include "Src/UnicodeProtocol.h"

namespace {

// Keeps the requested format when the encoder lists it, otherwise takes the first listed. An
// encoder with no list is left as set.
void ChooseSampleFormat(AVCodecContext* AEnc, const AVCodec* ACodec) {
  if (!ACodec || !ACodec->sample_fmts) return;
  for (const AVSampleFormat* p = ACodec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
    if (*p == AEnc->sample_fmt) return;
  AEnc->sample_fmt = ACodec->sample_fmts[0];
}

// Takes the listed rate nearest the requested one; on a tie the earlier listed wins. For example,
// 44100 asked of a list 48000, 32000 gives distances 3900 and 12100, so 48000 is taken with a
// warning. The list ends at 0.
void ChooseSampleRate(TObject* ASender, AVCodecContext* AEnc, const AVCodec* ACodec) {
  if (!ACodec || !ACodec->supported_samplerates) return;
  int best = 0, bestDistance = INT32_MAX;
  for (const int* p = ACodec->supported_samplerates; *p; ++p) {
    const int distance = std::abs(AEnc->sample_rate - *p);
    if (distance < bestDistance) {
      best = *p;
      bestDistance = distance;
    }
  }
  // A zero distance is an exact match and logs nothing.
  if (bestDistance)
    GetLogger()->Log(ASender, TLogLevel::llWarning,
                     Printf("Requested sampling rate unsupported using closest supported (%d)", best));
  AEnc->sample_rate = best;
}

// Of the layouts an encoder takes, the one nearest AWanted: AWanted itself; else the one with the
// most channels up to AWanted's count, sharing most of its channels; else the one with the fewest
// channels above it. Nothing when the encoder does not list its layouts (it takes any) or takes
// AWanted.
const AVChannelLayout* NearestChannelLayout(const AVCodec* ACodec, const AVChannelLayout& AWanted) {
  if (!ACodec || !ACodec->ch_layouts) return nullptr;
  const int wanted = AWanted.nb_channels;
  // A wanted layout not in native order gives mask 0, so the shared-channel tie-break below counts
  // 0 for every candidate.
  const uint64_t mask = AWanted.order == AV_CHANNEL_ORDER_NATIVE ? AWanted.u.mask : 0;
  const AVChannelLayout* best = nullptr;
  auto better = [&](const AVChannelLayout& A, const AVChannelLayout& B) {
    const bool aFits = A.nb_channels <= wanted, bFits = B.nb_channels <= wanted;
    if (aFits != bFits) return aFits;
    // Layouts within the wanted count prefer more channels, larger ones fewer. With 6 wanted, 4
    // beats 2 and 7 beats 8.
    if (A.nb_channels != B.nb_channels) return aFits ? A.nb_channels > B.nb_channels : A.nb_channels < B.nb_channels;
    const auto shared = [&](const AVChannelLayout& L) {
      return L.order == AV_CHANNEL_ORDER_NATIVE ? __builtin_popcountll(L.u.mask & mask) : 0;
    };
    return shared(A) > shared(B);
  };
  // The encoder's list ends with a layout of zero channels.
  for (const AVChannelLayout* layout = ACodec->ch_layouts; layout->nb_channels; ++layout) {
    // An exact match returns null, which callers read as keeping the layout they have.
    if (av::av_channel_layout_compare(layout, &AWanted) == 0) return nullptr;
    if (!best || better(*layout, *best)) best = layout;
  }
  return best;
}

std::string LayoutName(const AVChannelLayout& ALayout) {
  char text[128] = {};
  av::av_channel_layout_describe(&ALayout, text, sizeof text);
  return text;
}

}  // namespace

TOutputStreamSetup::~TOutputStreamSetup() {
  if (av::avcodec_free_context && enc) av::avcodec_free_context(&enc);
  if (av::av_dict_free && codec_opts) av::av_dict_free(&codec_opts);
}

int TOutputFileSetup::CloseIO() {
  if (!ctx || !ctx->pb || !av::avio_closep) return 0;
  av::avio_flush(ctx->pb);
  // Read before closing, since closing frees pb.
  const int error = ctx->pb->error < 0 ? ctx->pb->error : 0;
  // A registered stream is freed rather than closed, and a format flagged AVFMT_NOFILE has no file
  // of its own to close.
  if (stream_io)
    FreeStreamIO(&ctx->pb);
  else if (!(ctx->oformat && (ctx->oformat->flags & AVFMT_NOFILE)))
    CloseOutputFile(ctx);
  return error;
}

int TOutputFileSetup::IOErrorNumber() const {
  return ctx && ctx->pb ? SystemErrorOfFileCode(ctx->pb->error) : 0;
}

TOutputFileSetup::~TOutputFileSetup() {
  // The stream setups point at streams owned by ctx, so they go before ctx is freed.
  streams.clear();
  if (av::av_dict_free && muxer_opts) av::av_dict_free(&muxer_opts);
  if (ctx && av::avformat_free_context) {
    CloseIO();
    av::avformat_free_context(ctx);
  }
  ctx = nullptr;
}

bool TOutputFileSetup::NamesCreatedFile() const { return created_file && !stream_io && part.StillNamed(); }

bool TOutputFileSetup::FinalNameUnchanged() const { return EntryId(LocalFileName(file_name)) == replaceable; }

void SetEncoderAudioFormat(TObject* AEngine, TOutputStreamSetup& AStream, const TAudioFormat& AFormat) {
  AStream.audio_format = AFormat;
  AVCodecContext* enc = AStream.enc;
  av::av_channel_layout_uninit(&enc->ch_layout);
  const uint64_t mask = static_cast<uint64_t>(AFormat.channel_layout);
  // The mask is used only when its bit count equals the channel count. For example, mask 0x3 with
  // 2 channels becomes a native layout; otherwise the count's default layout is taken.
  if (mask && __builtin_popcountll(mask) == AFormat.channels) {
    enc->ch_layout.order = AV_CHANNEL_ORDER_NATIVE;
    enc->ch_layout.nb_channels = AFormat.channels;
    enc->ch_layout.u.mask = mask;
  } else {
    av::av_channel_layout_default(&enc->ch_layout, AFormat.channels);
  }
  // The input's layout (no count was asked for): an encoder that cannot take it gets the nearest
  // one it can, and the sound is remixed to that.
  if (AStream.from_input.channels)
    if (const AVChannelLayout* nearest = NearestChannelLayout(AStream.codec, enc->ch_layout)) {
      GetLogger()->Log(AEngine, TLogLevel::llInfo,
                       Printf("Encoder %s cannot take channel layout %s; using %s", AStream.codec->name,
                              LayoutName(enc->ch_layout).c_str(), LayoutName(*nearest).c_str()));
      // Uninit releases the current layout before the copy overwrites it.
      av::av_channel_layout_uninit(&enc->ch_layout);
      av::av_channel_layout_copy(&enc->ch_layout, nearest);
    }
  enc->sample_fmt = static_cast<AVSampleFormat>(AFormat.sample_fmt);
  enc->sample_rate = AFormat.sample_rate;
  ChooseSampleFormat(enc, AStream.codec);
  ChooseSampleRate(AEngine, enc, AStream.codec);
}

void SetEncoderFrameRate(TOutputStreamSetup& AStream, AVRational ARate, bool AForceFps) {
  AStream.frame_rate = ARate;
  // A missing or non-positive rate falls back to 25/1 before any snapping.
  AVRational rate = ARate.num > 0 && ARate.den > 0 ? ARate : AVRational{25, 1};
  if (AStream.codec && AStream.codec->supported_framerates && !AForceFps)
    rate = AStream.codec->supported_framerates[av::av_find_nearest_q_idx(rate, AStream.codec->supported_framerates)];
  // The MPEG-4 standard counts time in at most 65535 ticks a second.
  if (AStream.enc->codec_id == AV_CODEC_ID_MPEG4) av::av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
  // The time base is the rate inverted, e.g. 30000/1001 gives 1001/30000.
  AStream.enc->time_base = AVRational{rate.den, rate.num};
  AStream.enc->framerate = rate;
}
