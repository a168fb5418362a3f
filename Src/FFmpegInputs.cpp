// The engine's input files: the options that describe an input, used up as it opens.

#include <algorithm>
#include <mutex>
#include <utility>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpeg.h"
#include "Src/FFmpegLogger.h"
#include "Src/UnicodeProtocol.h"

namespace {

void SetDictInt(AVDictionary** ADict, const char* AKey, int64_t AValue) {
  av::av_dict_set(ADict, AKey, std::to_string(AValue).c_str(), 0);
}

// The stream of AType an output takes by itself, as the transcode chooses: one that carries data
// and is not discarded, the one with the most frames, the first of equal ones. nullptr when none.
AVStream* PreferredStream(AVFormatContext* AInput, AVMediaType AType) {
  AVStream* best = nullptr;
  for (unsigned i = 0; i < AInput->nb_streams; ++i) {
    AVStream* st = AInput->streams[i];
    if (st->codecpar->codec_type != AType || st->discard == AVDISCARD_ALL || !StreamCarriesData(st)) continue;
    if (!best || st->nb_frames > best->nb_frames) best = st;
  }
  return best;
}

// Takes the outputs' default picture and sound settings from the streams of AInput an output
// would encode, marking them as the input's.
void TakeInputDefaults(TEngineOptions& AOptions, AVFormatContext* AInput) {
  if (const AVStream* st = PreferredStream(AInput, AVMEDIA_TYPE_AUDIO)) {
    const AVCodecParameters* par = st->codecpar;
    AOptions.Fchannel_layout = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<int64_t>(par->ch_layout.u.mask) : 0;
    AOptions.Faudio_channels = par->ch_layout.nb_channels;
    AOptions.Faudio_sample_rate = par->sample_rate;
    AOptions.Faudio_sample_fmt = par->format;
    AOptions.Finput_defaults.sample_rate = AOptions.Finput_defaults.channels = AOptions.Finput_defaults.sample_fmt = true;
  }
  if (AVStream* st = PreferredStream(AInput, AVMEDIA_TYPE_VIDEO)) {
    const AVCodecParameters* par = st->codecpar;
    AOptions.Fframe_width = par->width;
    AOptions.Fframe_height = par->height;
    const AVRational sar = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : par->sample_aspect_ratio;
    double ratio = sar.den ? static_cast<double>(sar.num) / sar.den : 0;
    if (par->width * par->height != 0)
      ratio = ratio == 0 ? static_cast<double>(par->width) / par->height : ratio * par->width / par->height;
    else if (ratio == 0)
      ratio = 4.0 / 3.0;
    AOptions.Fframe_aspect_ratio = static_cast<float>(ratio);
    AOptions.Finput_defaults.aspect = true;
    AOptions.Fframe_pix_fmt = par->format;
    AOptions.Finput_defaults.pix_fmt = true;
    AOptions.Fframe_rate = InputFrameRate(AInput, st);
    AOptions.Finput_defaults.frame_rate = true;
  }
}

}  // namespace

const AVCodec* TCustomFFmpeg::FindCodecOrDie(const std::string& AName, AVMediaType ACodecType, int AStrict,
                                             bool AEncoder) {
  return FindCodecByName(this, AName, ACodecType, AStrict, AEncoder);
}

void TCustomFFmpeg::ResetInputOptions() {
  FJobOptions.Fvideo_codec_name.clear();
  FJobOptions.Faudio_codec_name.clear();
  FJobOptions.Fsubtitle_codec_name.clear();
  FJobOptions.Fvideo_channel = 0;
}

namespace {

// The values of the option set an input's context takes, by name.
AVDictionary* ContextOptionsOf(const TFFOptions& AOpts) {
  AVDictionary* result = nullptr;
  void* source = AOpts.avformat_opts;
  if (!source) return nullptr;
  for (const std::string& name : AOpts.opt_names) {
    const AVOption* o = av::av_opt_find(source, name.c_str(), nullptr, 0, 0);
    if (!o || !(o->flags & AV_OPT_FLAG_DECODING_PARAM)) continue;
    uint8_t* text = nullptr;
    if (av::av_opt_get(source, name.c_str(), 0, &text) >= 0 && text)
      av::av_dict_set(&result, name.c_str(), reinterpret_cast<const char*>(text), 0);
    av::av_free(text);
  }
  return result;
}

// The forced input format named by the "f" option, used up either way, so that it cannot fail
// the next input too; nullptr when none is named.
const AVInputFormat* TakeForcedFormat(std::string& AName) {
  if (AName.empty()) return nullptr;
  const std::string name = std::move(AName);
  AName.clear();
  const AVInputFormat* format = av::av_find_input_format(name.c_str());
  if (!format) throw FFmpegException(Printf("Unknown input format: \"%s\"", name.c_str()));
  return format;
}

// The capture and raw-input parameters, which go to the demuxer as options; demuxers without
// them leave them unused.
AVDictionary* DemuxerParams(const TEngineOptions& AOptions) {
  AVDictionary* params = nullptr;
  const AVRational rate = AOptions.Fframe_rate;
  if (rate.num > 0 && rate.den > 0) av::av_dict_set(&params, "framerate", Printf("%d/%d", rate.num, rate.den).c_str(), 0);
  if (AOptions.Faudio_sample_rate > 0) SetDictInt(&params, "sample_rate", AOptions.Faudio_sample_rate);
  if (AOptions.Faudio_channels > 0) SetDictInt(&params, "channels", AOptions.Faudio_channels);
  if (AOptions.Fframe_width > 0 && AOptions.Fframe_height > 0)
    av::av_dict_set(&params, "video_size", Printf("%dx%d", AOptions.Fframe_width, AOptions.Fframe_height).c_str(), 0);
  if (AOptions.Fframe_pix_fmt >= 0)
    if (const char* name = av::av_get_pix_fmt_name(static_cast<AVPixelFormat>(AOptions.Fframe_pix_fmt)))
      av::av_dict_set(&params, "pixel_format", name, 0);
  if (AOptions.Fvideo_channel) SetDictInt(&params, "channel", AOptions.Fvideo_channel);
  if (!AOptions.Fvideo_standard.empty()) av::av_dict_set(&params, "standard", AOptions.Fvideo_standard.c_str(), 0);
  if (AOptions.Floop_input) av::av_dict_set(&params, "loop", "1", 0);
  return params;
}

// The codec's own rate is the average rate today; the container's is the real base rate.
void NoteDifferingFrameRates(TObject* AEngine, const AVStream* AStream, int AIndex) {
  const AVRational avg = AStream->avg_frame_rate, real = AStream->r_frame_rate;
  if (!avg.num || !real.num || (avg.num == real.num && avg.den == real.den)) return;
  GetLogger()->Log(AEngine, TLogLevel::llInfo,
                   Printf("Seems stream %d codec frame rate differs from container frame rate: "
                          "%2.2f (%d/%d) -> %2.2f (%d/%d)",
                          AIndex, static_cast<double>(avg.num) / avg.den, avg.num, avg.den,
                          static_cast<double>(real.num) / real.den, real.num, real.den));
}

// Applies the options that drop streams of a kind to the streams of AInput, and answers the
// decoders forced by name, one entry per stream (null when none was named).
std::vector<const AVCodec*> PrepareInputStreams(TObject* AEngine, AVFormatContext* AInput,
                                                const TEngineOptions& AOptions) {
  std::vector<const AVCodec*> decoders;
  auto decoderNamed = [&](const std::string& AName) {
    return AName.empty() ? nullptr : av::avcodec_find_decoder_by_name(AName.c_str());
  };
  for (unsigned i = 0; i < AInput->nb_streams; ++i) {
    AVStream* st = AInput->streams[i];
    AVCodecParameters* par = st->codecpar;
    switch (par->codec_type) {
      case AVMEDIA_TYPE_AUDIO:
        decoders.push_back(decoderNamed(AOptions.Faudio_codec_name));
        if (AOptions.Faudio_disable) st->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_VIDEO:
        if (par->format < 0) par->format = 0;
        if (AOptions.Fverbose >= 0) NoteDifferingFrameRates(AEngine, st, static_cast<int>(i));
        decoders.push_back(decoderNamed(AOptions.Fvideo_codec_name));
        if (AOptions.Fvideo_disable)
          st->discard = AVDISCARD_ALL;
        else if (AOptions.Fvideo_discard)
          st->discard = static_cast<AVDiscard>(AOptions.Fvideo_discard);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        decoders.push_back(decoderNamed(AOptions.Fsubtitle_codec_name));
        if (AOptions.Fsubtitle_disable) st->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_DATA:
      case AVMEDIA_TYPE_ATTACHMENT:
      case AVMEDIA_TYPE_UNKNOWN:
        decoders.push_back(nullptr);
        break;
      default: throw FFmpegException("invalid codec_type");
    }
  }
  return decoders;
}

// How the file AFileName is to be opened, from the input options given so far (the forced
// format, used up here, and the forced decoders, checked here).
TInputReopen DescribeInput(TObject* AEngine, TEngineOptions& AOptions, const TFFOptions& AFFOptions,
                           const std::string& AFileName) {
  TInputReopen how;
  how.FileName = AFileName;
  how.ByteStream = TStreamRegistry::ParseStreamName(AFileName) != 0;
  how.Format = TakeForcedFormat(AOptions.Flast_asked_format);
  // The forced decoders, checked before anything is opened.
  auto forcedId = [&](const std::string& AName, AVMediaType AType) {
    const int strict = AFFOptions.avcodec_opts[AType] ? AFFOptions.avcodec_opts[AType]->strict_std_compliance : 0;
    const AVCodec* codec = FindCodecByName(AEngine, AName, AType, strict, false);
    return codec ? codec->id : AV_CODEC_ID_NONE;
  };
  how.VideoId = forcedId(AOptions.Fvideo_codec_name, AVMEDIA_TYPE_VIDEO);
  how.AudioId = forcedId(AOptions.Faudio_codec_name, AVMEDIA_TYPE_AUDIO);
  how.SubtitleId = forcedId(AOptions.Fsubtitle_codec_name, AVMEDIA_TYPE_SUBTITLE);
  if (AOptions.Fpgmyuv_compatibility_hack) how.VideoId = AV_CODEC_ID_PGMYUV;
  how.ContextOptions.reset(ContextOptionsOf(AFFOptions));
  how.Params.reset(DemuxerParams(AOptions));
  how.ProgramId = AOptions.Fopt_programid;
  how.StartTime = AOptions.Fstart_time;
  return how;
}

}  // namespace

int TCustomFFmpeg::OptInputFile(const std::string& AFileName) {
  // The options that describe one input (forced decoders, capture channel) are used up whether it
  // opens or not, so that a failed input cannot fail the next one too.
  struct TUsedUp {
    TCustomFFmpeg& Engine;
    ~TUsedUp() { Engine.ResetInputOptions(); }
  } usedUp{*this};
  if (NbInputFiles() >= FMaxFiles)
    throw FFmpegException(Printf("Too many input files (this job takes at most %d)", FMaxFiles));
  ReopenInputs();
  TEngineOptions& o = FJobOptions;
  TInputReopen how = DescribeInput(this, o, FOptions, AFileName);
  TEngineInputs::TOpening opening;
  const int64_t timestamp = FInputs.OpenFirstContext(how, o, opening);
  AVFormatContext* const ic = opening.Context;
  o.Fopt_programid = 0;
  o.Fstart_time = 0;
  const std::vector<const AVCodec*> decoders = PrepareInputStreams(this, ic, o);
  // The outputs' defaults come from the streams an output takes by itself, not from whichever
  // stream of a kind comes last.
  TakeInputDefaults(o, ic);
  if (ic->duration != AV_NOPTS_VALUE && ic->duration > o.FTotalOutputDuration) o.FTotalOutputDuration = ic->duration;
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    how.Discards.push_back(ic->streams[i]->discard);
    const AVCodecParameters* par = ic->streams[i]->codecpar;
    how.Streams.emplace_back(par->codec_type, par->codec_id);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && how.VideoPixels == 0 && ic->streams[i]->discard != AVDISCARD_ALL)
      how.VideoPixels = std::max(par->width, 0) * std::max(par->height, 0);
  }
  if (!how.ByteStream) how.Stamp = TFileStamp::Of(LocalFileName(AFileName));

  // Registered from here on: the input (and its byte stream's I/O context) is released with the
  // job's inputs.
  AVFormatContext* const input = opening.Take();
  const int index = NbInputFiles();
  FInputs.Add(input, std::move(how));
  o.Finput_files_ts_offset.push_back(o.Fcopy_ts ? o.Finput_ts_offset : o.Finput_ts_offset - timestamp);
  o.Finput_codecs.insert(o.Finput_codecs.end(), decoders.begin(), decoders.end());
  const size_t inputs = static_cast<size_t>(NbInputFiles());
  if (o.Finput_files_ts_scale.size() < inputs) o.Finput_files_ts_scale.resize(inputs);
  if (o.Fverbose >= 0) {
    const std::string name = FileNameToAVName(AFileName);
    av::av_dump_format(input, index, name.c_str(), 0);
  }
  return NbInputFiles();
}


// ---- letting go of the inputs until the run ----

bool TCustomFFmpeg::ReleaseInputs() { return FInputs.Release(); }

void TCustomFFmpeg::ReopenInputs() { FInputs.Reopen(FJobOptions); }

bool TCustomFFmpeg::InputFilesUnchanged() const { return FInputs.Unchanged(); }

const std::string& TCustomFFmpeg::InputFileName(int AIndex) const { return FInputs.FileName(AIndex); }
