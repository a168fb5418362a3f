// The audio output path: volume, placement at the input's times (silence in a hole, an overlap
// dropped) or drift handling, conversion of layout, rate and sample format, the per-stream sample
// queue and encoding in the encoder's frame size.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Src/AVCodecStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegTranscode.h"
#include "Src/SwResampleStubs.h"

namespace {

// Seconds: how far a sound frame's time may lie off the counted position before it counts as a
// hole or an overlap, well beyond what rounded or jittering times give.
constexpr double kAudioHardStep = 0.1;

bool IsPlanar(AVSampleFormat AFormat) {
  return (AFormat >= AV_SAMPLE_FMT_U8P && AFormat <= AV_SAMPLE_FMT_DBLP) || AFormat == AV_SAMPLE_FMT_S64P;
}

AVSampleFormat Packed(AVSampleFormat AFormat) {
  switch (AFormat) {
    case AV_SAMPLE_FMT_U8P: return AV_SAMPLE_FMT_U8;
    case AV_SAMPLE_FMT_S16P: return AV_SAMPLE_FMT_S16;
    case AV_SAMPLE_FMT_S32P: return AV_SAMPLE_FMT_S32;
    case AV_SAMPLE_FMT_FLTP: return AV_SAMPLE_FMT_FLT;
    case AV_SAMPLE_FMT_DBLP: return AV_SAMPLE_FMT_DBL;
    case AV_SAMPLE_FMT_S64P: return AV_SAMPLE_FMT_S64;
    default: return AFormat;
  }
}

template <typename T>
void ScaleSamples(uint8_t* AData, int ACount, int AVolume, double AMin, double AMax) {
  auto* p = reinterpret_cast<T*>(AData);
  for (int i = 0; i < ACount; ++i) {
    double v = static_cast<double>(p[i]) * AVolume / 256.0;
    if (v < AMin) v = AMin;
    if (v > AMax) v = AMax;
    p[i] = static_cast<T>(v);
  }
}

// Bytes of silence of a sample format (unsigned 8-bit is centred on 0x80).
uint8_t SilenceByte(AVSampleFormat AFormat) {
  return AFormat == AV_SAMPLE_FMT_U8 || AFormat == AV_SAMPLE_FMT_U8P ? 0x80 : 0;
}

// Makes the stream's converter for the decoded format of AFrame, unless the one it has fits.
void EnsureResampler(TAVOutputStream& AOst, const AVFrame* AFrame) {
  AVCodecContext* enc = AOst.enc;
  const int inChannels = AFrame->ch_layout.nb_channels;
  if (AOst.swr && AOst.swr_in_rate == AFrame->sample_rate && AOst.swr_in_format == AFrame->format &&
      AOst.swr_in_channels == inChannels)
    return;
  if (AOst.swr) av::swr_free(&AOst.swr);
  AVChannelLayout inLayout{};
  if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av::av_channel_layout_default(&inLayout, inChannels);
  else
    av::av_channel_layout_copy(&inLayout, &AFrame->ch_layout);
  const int made = av::swr_alloc_set_opts2(&AOst.swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &inLayout,
                                           static_cast<AVSampleFormat>(AFrame->format), AFrame->sample_rate, 0,
                                           nullptr);
  av::av_channel_layout_uninit(&inLayout);
  if (made < 0 || av::swr_init(AOst.swr) < 0) {
    if (AOst.swr) av::swr_free(&AOst.swr);
    throw FFmpegException(Printf("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", inChannels,
                                 AFrame->sample_rate, enc->ch_layout.nb_channels, enc->sample_rate));
  }
  AOst.swr_in_rate = AFrame->sample_rate;
  AOst.swr_in_format = AFrame->format;
  AOst.swr_in_channels = inChannels;
  if (AOst.fifo.empty()) AOst.fifo.resize(IsPlanar(enc->sample_fmt) ? enc->ch_layout.nb_channels : 1);
}

// AFrame converted into the stream's buffer in the encoder's format, planes side by side.
struct TConvertedAudio {
  uint8_t* Planes[AV_NUM_DATA_POINTERS * 8] = {};
  int Samples = 0;  // converted samples; < 0: the converter's error
};

TConvertedAudio ConvertAudio(TAVOutputStream& AOst, const AVFrame* AFrame, int ASyncMethod) {
  AVCodecContext* enc = AOst.enc;
  const int outChannels = enc->ch_layout.nb_channels;
  const int bps = av::av_get_bytes_per_sample(enc->sample_fmt);
  const bool planar = IsPlanar(enc->sample_fmt);
  const int capacity = static_cast<int>(av::av_rescale_rnd(av::swr_get_delay(AOst.swr, AFrame->sample_rate) +
                                                               AFrame->nb_samples,
                                                           enc->sample_rate, AFrame->sample_rate, AV_ROUND_UP)) +
                       std::max(ASyncMethod, 0) + 64;
  const size_t planeBytes = static_cast<size_t>(capacity) * bps * (planar ? 1 : outChannels);
  const int planes = planar ? outChannels : 1;
  if (AOst.convert_buf.size() < planeBytes * planes) AOst.convert_buf.resize(planeBytes * planes);
  TConvertedAudio result;
  for (int p = 0; p < planes && p < static_cast<int>(std::size(result.Planes)); ++p)
    result.Planes[p] = AOst.convert_buf.data() + p * planeBytes;
  result.Samples = av::swr_convert(AOst.swr, result.Planes, capacity,
                                   const_cast<const uint8_t**>(AFrame->extended_data), AFrame->nb_samples);
  return result;
}

// Appends the converted samples from AFirst on to the stream's queue.
void QueueAudio(TAVOutputStream& AOst, const TConvertedAudio& AConverted, int AFirst) {
  const AVSampleFormat outFormat = AOst.enc->sample_fmt;
  const bool planar = IsPlanar(outFormat);
  const int planes = planar ? AOst.enc->ch_layout.nb_channels : 1;
  const int sampleBytes = av::av_get_bytes_per_sample(outFormat) * (planar ? 1 : AOst.enc->ch_layout.nb_channels);
  if (AOst.fifo.size() != static_cast<size_t>(planes)) AOst.fifo.resize(planes);
  for (int p = 0; p < planes; ++p) {
    const uint8_t* data = AConverted.Planes[p];
    AOst.fifo[p].insert(AOst.fifo[p].end(), data + static_cast<size_t>(AFirst) * sampleBytes,
                        data + static_cast<size_t>(AConverted.Samples) * sampleBytes);
  }
  AOst.fifo_samples += AConverted.Samples - AFirst;
}

struct TFrameDeleter {
  void operator()(AVFrame* AFrame) const { av::av_frame_free(&AFrame); }
};

// A frame of ASamples samples of silence in the decoded format the stream's converter takes.
std::unique_ptr<AVFrame, TFrameDeleter> SilentFrame(const TAVOutputStream& AOst, int ASamples) {
  std::unique_ptr<AVFrame, TFrameDeleter> frame(av::av_frame_alloc());
  if (!frame) throw FFmpegException("Out of memory in do_audio_out");
  frame->format = AOst.swr_in_format;
  frame->sample_rate = AOst.swr_in_rate;
  frame->nb_samples = ASamples;
  av::av_channel_layout_default(&frame->ch_layout, AOst.swr_in_channels);
  if (av::av_frame_get_buffer(frame.get(), 0) < 0) throw FFmpegException("Out of memory in do_audio_out");
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const int channels = frame->ch_layout.nb_channels;
  const bool planar = IsPlanar(format);
  const size_t bytes = static_cast<size_t>(ASamples) * av::av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  for (int p = 0; p < (planar ? channels : 1); ++p) std::memset(frame->extended_data[p], SilenceByte(format), bytes);
  return frame;
}

// Appends what the stream's converter still holds to its queue.
void QueueResamplerRest(TAVOutputStream& AOst) {
  AVCodecContext* enc = AOst.enc;
  const int planes = static_cast<int>(AOst.fifo.size());
  const int bps = av::av_get_bytes_per_sample(enc->sample_fmt);
  const int sampleBytes = bps * (planes == 1 ? enc->ch_layout.nb_channels : 1);
  const int capacity = static_cast<int>(av::swr_get_delay(AOst.swr, enc->sample_rate)) + 64;
  std::vector<std::vector<uint8_t>> rest(planes, std::vector<uint8_t>(static_cast<size_t>(capacity) * sampleBytes));
  uint8_t* out[64] = {};
  for (int p = 0; p < planes && p < 64; ++p) out[p] = rest[p].data();
  const int n = av::swr_convert(AOst.swr, out, capacity, nullptr, 0);
  if (n <= 0) return;
  for (int p = 0; p < planes; ++p)
    AOst.fifo[p].insert(AOst.fifo[p].end(), out[p], out[p] + static_cast<size_t>(n) * sampleBytes);
  AOst.fifo_samples += n;
}

// Appends ASamples of silence in the encoder's own format to the stream's queue. Only before the
// sound's first frame, where nothing has been through the stream's converter, so there is nothing
// for the silence to follow, or where what the queue and the converter hold is silence already.
void QueueEncoderSilence(TAVOutputStream& AOst, int ASamples) {
  const AVCodecContext* enc = AOst.enc;
  const bool planar = IsPlanar(enc->sample_fmt);
  const int channels = enc->ch_layout.nb_channels;
  const size_t planes = planar ? static_cast<size_t>(channels) : 1;
  const size_t bytes = static_cast<size_t>(ASamples) * av::av_get_bytes_per_sample(enc->sample_fmt) *
                       (planar ? 1 : static_cast<size_t>(channels));
  if (AOst.fifo.size() != planes) AOst.fifo.resize(planes);
  for (std::vector<uint8_t>& plane : AOst.fifo) plane.insert(plane.end(), bytes, SilenceByte(enc->sample_fmt));
  AOst.fifo_samples += ASamples;
}

// Where the stream's queue ends, at the encoder's rate: its position, the samples queued for the
// encoder and those its converter still holds.
int64_t QueueEnd(const TAVOutputStream& AOst) {
  return AOst.sync_opts + AOst.fifo_samples + (AOst.swr ? av::swr_get_delay(AOst.swr, AOst.enc->sample_rate) : 0);
}

}  // namespace

void TTranscoder::ApplyVolume(AVFrame* AFrame) const {
  const auto format = static_cast<AVSampleFormat>(AFrame->format);
  const bool planar = IsPlanar(format);
  const int channels = AFrame->ch_layout.nb_channels;
  const int planes = planar ? channels : 1;
  const int count = AFrame->nb_samples * (planar ? 1 : channels);
  const int volume = O.Faudio_volume;
  for (int p = 0; p < planes; ++p) {
    uint8_t* data = AFrame->extended_data[p];
    switch (Packed(format)) {
      case AV_SAMPLE_FMT_U8: {
        for (int i = 0; i < count; ++i) {
          const int v = ((data[i] - 128) * volume + 128) / 256 + 128;
          data[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
        break;
      }
      case AV_SAMPLE_FMT_S16: {
        auto* s = reinterpret_cast<int16_t*>(data);
        for (int i = 0; i < count; ++i) s[i] = static_cast<int16_t>(std::clamp((s[i] * volume + 128) >> 8, -32768, 32767));
        break;
      }
      case AV_SAMPLE_FMT_S32: ScaleSamples<int32_t>(data, count, volume, INT32_MIN, INT32_MAX); break;
      case AV_SAMPLE_FMT_S64: ScaleSamples<int64_t>(data, count, volume, -9.2e18, 9.2e18); break;
      case AV_SAMPLE_FMT_FLT: ScaleSamples<float>(data, count, volume, -1e30, 1e30); break;
      case AV_SAMPLE_FMT_DBL: ScaleSamples<double>(data, count, volume, -1e300, 1e300); break;
      default: break;
    }
  }
}

void TTranscoder::DoAudioOut(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* AFrame) {
  if (AFrame->nb_samples <= 0 || AFrame->ch_layout.nb_channels <= 0 || AFrame->sample_rate <= 0) return;
  // The converter follows the decoded format; a change of it makes a new one.
  EnsureResampler(AOst, AFrame);
  const double syncIpts = static_cast<double>(AOst.sync_ist->pts - O.Fstart_time) / 1000000.0;
  const bool starting = !AOst.audio_started || AOst.lead_silence;
  const TAudioSyncAdjust adjust =
      O.Faudio_sync_method == 0 ? PlaceAtInputTime(AOst, syncIpts) : AudioSyncAdjust(AOst, AIst, syncIpts);
  if (adjust.Silence > 0) {
    AOst.audio_started = true;
    if (!QueueSilence(AOst, AIst, adjust.Silence, true)) return;
  }
  const TConvertedAudio converted = ConvertAudio(AOst, AFrame, O.Faudio_sync_method);
  if (!Converted(converted.Samples)) return;
  const int first = std::min(adjust.Drop, converted.Samples);
  // A frame wholly before the output's start starts nothing.
  if (starting && first >= converted.Samples && adjust.Silence == 0) return;
  AOst.audio_started = true;
  AOst.lead_silence = false;
  QueueAudio(AOst, converted, first);
  AOst.real_end = static_cast<double>(QueueEnd(AOst)) / AOst.enc->sample_rate;
  EncodeAudioFifo(AOst, false);
  KeepUpWith(AOst);
}

bool TTranscoder::Converted(int ASamples) {
  if (ASamples >= 0) return true;
  const std::string text = AVErrorText("Could not convert the sound for the encoder", ASamples);
  if (O.Fexit_on_error) throw FFmpegException(text);
  Log(TLogLevel::llError, text);
  return false;
}

bool TTranscoder::QueueSilence(TAVOutputStream& AOst, const TAVInputStream& AIst, int64_t ASamples,
                               bool AToSound) {
  // The silence enters the converter as samples of the decoded sound would, so it follows what
  // the converter still holds of the sound before it and is converted to the encoder's rate with
  // it. It goes in steps, each encoded and followed by the other streams before the next, so that
  // a long hole never lies in memory whole, the other streams' fills of it go on beside it, and a
  // stop between two steps ends it.
  constexpr int kStep = 16384;
  const int rate = AOst.enc->sample_rate;
  int64_t left = av::av_rescale_rnd(ASamples, AOst.swr_in_rate, rate, AV_ROUND_NEAR_INF);
  if (left <= 0) return true;
  const auto silence = SilentFrame(AOst, static_cast<int>(std::min<int64_t>(left, kStep)));
  // Where the silence ends, at the encoder's rate, once a part of it is passed over: what is left
  // is reckoned from there, never summed from rounded steps. The last two seconds before a sound
  // are filled whole, so its encoder's first frame follows silence it was given right before it.
  const int64_t end = QueueEnd(AOst) + ASamples;
  bool whole = false;
  while (left > 0) {
    if (!FillGoesOn(AIst)) return false;
    if (!whole && FillsSparsely(AOst, static_cast<double>(QueueEnd(AOst)) / rate)) {
      const int64_t over = end - QueueEnd(AOst) - (AToSound ? 2 * static_cast<int64_t>(rate) : 0);
      if (over > 0) {
        PassOverSilence(AOst, over);
        KeepUpWith(AOst);
        left = av::av_rescale_rnd(std::max<int64_t>(0, end - QueueEnd(AOst)), AOst.swr_in_rate, rate, AV_ROUND_NEAR_INF);
        continue;
      }
      whole = true;
    }
    silence->nb_samples = static_cast<int>(std::min<int64_t>(left, kStep));
    const TConvertedAudio converted = ConvertAudio(AOst, silence.get(), O.Faudio_sync_method);
    if (!Converted(converted.Samples)) return false;
    QueueAudio(AOst, converted, 0);
    EncodeAudioFifo(AOst, false);
    KeepUpWith(AOst);
    left -= silence->nb_samples;
  }
  return true;
}

int64_t TTranscoder::PassOverSilence(TAVOutputStream& AOst, int64_t ASamples) {
  const int64_t rate = AOst.enc->sample_rate;
  const int64_t end = QueueEnd(AOst);
  const int64_t second = (end + rate - 1) / rate * rate;
  if (second - end >= ASamples) {
    AOst.sync_opts += ASamples;
    return ASamples;
  }
  // What the queue and the converter hold is silence too: it goes out after the jump.
  AOst.sync_opts += second - end;
  const int frame = AOst.enc->frame_size > 1 ? AOst.enc->frame_size : 1024;
  const int samples = frame - AOst.fifo_samples % frame;
  QueueEncoderSilence(AOst, samples);
  EncodeAudioFifo(AOst, false);
  return second - end + samples;
}

bool TTranscoder::FollowWithSilence(TAVOutputStream& AOst, const TAVInputStream& AIst, double ADue) {
  const int rate = AOst.enc->sample_rate;
  const int64_t due = std::llround(ADue * rate);
  if (AOst.audio_started && !AOst.lead_silence && AOst.swr)
    return QueueSilence(AOst, AIst, due - QueueEnd(AOst), false);
  // Nothing has been through the converter yet: a sound that starts late (seconds after the
  // pictures, or never), or in join mode this input's sound, whose queue holds the last input's.
  // Such a sound would have the silence before it queued only when its first frame comes. By then
  // the muxer's interleaving, which holds packets until every stream has one or its window is
  // full, has written the other streams alone up to that window, and the silence due before them
  // comes after them: FLV refuses a time below its first packet's (the sound encoder's priming
  // starts the silence before 0), SWF's sound buffer overflows with the seconds of silence that
  // arrive between two pictures. So its silence follows them from the output's start on, in the
  // encoder's own format, and its first frame is placed at its own time after it.
  constexpr int kStep = 16384;
  if (!AOst.audio_started) AOst.sync_opts = 0;
  const int64_t missing = due - AOst.sync_opts - AOst.fifo_samples;
  // In steps, each encoded before the next, as a fill in a hole goes (a leader's packet asks
  // for one step at most, unless it jumped).
  for (int64_t left = missing; left > 0;) {
    if (left < missing && !FillGoesOn(AIst)) return false;
    AOst.audio_started = AOst.lead_silence = true;
    if (FillsSparsely(AOst, static_cast<double>(QueueEnd(AOst)) / rate)) {
      left -= PassOverSilence(AOst, left);
      continue;
    }
    const int samples = static_cast<int>(std::min<int64_t>(left, kStep));
    QueueEncoderSilence(AOst, samples);
    EncodeAudioFifo(AOst, false);
    left -= samples;
  }
  return true;
}

TTranscoder::TAudioSyncAdjust TTranscoder::PlaceAtInputTime(TAVOutputStream& AOst, double ASyncIpts) {
  // The frame's first sample goes at its input time, after what the queue and the converter
  // still hold. A hole before it (a gap in the input's times, or a sound that starts after the
  // output's start) is filled with silence, as the pictures' is with copies: the sound runs on
  // without a jump in its times, so a container that stores it without times (AVI, RealMedia)
  // plays it in place too. Where the frame would start before what is already queued (the
  // input's times went back, or the output's start lies inside it) its first samples are
  // dropped, as the pictures there are, so the sound that follows stays at its time.
  TAudioSyncAdjust adjust;
  const int outRate = AOst.enc->sample_rate;
  if (!AOst.audio_started) AOst.sync_opts = 0;
  const int64_t queueEnd = AOst.sync_opts + AOst.fifo_samples + av::swr_get_delay(AOst.swr, outRate);
  int64_t position = std::llround(ASyncIpts * outRate);
  // Once the sound runs, it runs on untouched while its times stay within a hard step of the
  // counted position: times that jitter, are rounded to their time base (whole milliseconds) or
  // drift a little are no hole, and a sample put in or taken out for them is heard as a click.
  if (AOst.audio_started && !AOst.lead_silence &&
      std::llabs(position - queueEnd) < std::llround(kAudioHardStep * outRate))
    position = queueEnd;
  if (position < queueEnd) {
    adjust.Drop = static_cast<int>(std::min<int64_t>(queueEnd - position, INT32_MAX));
    if (O.Fverbose > 2 && AOst.audio_started)
      Log(TLogLevel::llVerbose, Printf("discarding %d audio samples", adjust.Drop));
  } else if (position > queueEnd) {
    adjust.Silence = position - queueEnd;
    if (O.Fverbose > 2)
      Log(TLogLevel::llVerbose, Printf("adding %lld audio samples of silence", static_cast<long long>(adjust.Silence)));
  }
  return adjust;
}

TTranscoder::TAudioSyncAdjust TTranscoder::AudioSyncAdjust(TAVOutputStream& AOst, TAVInputStream& AIst,
                                                           double ASyncIpts) {
  TAudioSyncAdjust adjust;
  if (O.Faudio_sync_method == 0) return adjust;
  const int outRate = AOst.enc->sample_rate;
  const int64_t pending = AOst.fifo_samples + av::swr_get_delay(AOst.swr, outRate);
  const double delta = ASyncIpts * outRate - static_cast<double>(AOst.sync_opts) - static_cast<double>(pending);
  if (std::fabs(delta) <= 50) return adjust;
  if (AIst.is_start || std::fabs(delta) > outRate * O.Faudio_drift_threshold) {
    if (delta < 0) {
      adjust.Drop = static_cast<int>(-delta);
      if (O.Fverbose > 2) Log(TLogLevel::llVerbose, Printf("discarding %d audio samples", adjust.Drop));
    } else {
      adjust.Silence = static_cast<int64_t>(delta);
      if (O.Fverbose > 2)
        Log(TLogLevel::llVerbose,
            Printf("adding %lld audio samples of silence", static_cast<long long>(adjust.Silence)));
    }
    AIst.is_start = false;
  } else if (O.Faudio_sync_method > 1) {
    const int comp = std::clamp(static_cast<int>(delta), -O.Faudio_sync_method, O.Faudio_sync_method);
    if (O.Fverbose > 2)
      Log(TLogLevel::llVerbose, Printf("compensating audio timestamp drift:%f compensation:%d in:%d", delta, comp, outRate));
    av::swr_set_compensation(AOst.swr, comp, outRate);
  }
  return adjust;
}

void TTranscoder::EncodeAudioFifo(TAVOutputStream& AOst, bool AFinal) {
  AVCodecContext* enc = AOst.enc;
  if (AOst.fifo.empty()) return;
  // What the converter still holds joins the queue first.
  if (AFinal && AOst.swr && AOst.audio_started) QueueResamplerRest(AOst);
  const bool variable = enc->frame_size <= 1 || (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  const bool smallLast = variable || (enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
  const int planes = static_cast<int>(AOst.fifo.size());
  const int bps = av::av_get_bytes_per_sample(enc->sample_fmt);
  const int sampleBytes = bps * (planes == 1 ? enc->ch_layout.nb_channels : 1);
  if (!AOst.audio_frame) AOst.audio_frame = av::av_frame_alloc();
  if (!AOst.audio_frame) throw FFmpegException("Out of memory in do_audio_out");
  while (AOst.fifo_samples > 0) {
    int take;
    int frameSamples;
    if (enc->frame_size <= 1) {
      take = frameSamples = AOst.fifo_samples;
    } else if (AOst.fifo_samples >= enc->frame_size) {
      take = frameSamples = enc->frame_size;
    } else if (AFinal) {
      take = AOst.fifo_samples;
      frameSamples = smallLast ? take : enc->frame_size;
    } else {
      break;
    }
    AVFrame* frame = AOst.audio_frame;
    av::av_frame_unref(frame);
    frame->nb_samples = frameSamples;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    av::av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    if (av::av_frame_get_buffer(frame, 0) < 0) throw FFmpegException("Out of memory in do_audio_out");
    for (int p = 0; p < planes; ++p) {
      const size_t bytes = static_cast<size_t>(take) * sampleBytes;
      std::memcpy(frame->extended_data[p], AOst.fifo[p].data(), bytes);
      if (frameSamples > take)
        std::memset(frame->extended_data[p] + bytes, SilenceByte(enc->sample_fmt),
                    static_cast<size_t>(frameSamples - take) * sampleBytes);
      AOst.fifo[p].erase(AOst.fifo[p].begin(), AOst.fifo[p].begin() + static_cast<std::ptrdiff_t>(bytes));
    }
    AOst.fifo_samples -= take;
    frame->pts = AOst.sync_opts;
    AOst.sync_opts += frameSamples;
    ++AOst.frame_number;
    EncodeAndWrite(AOst, frame);
  }
}
