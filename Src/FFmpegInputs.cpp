// Opening the input files of a job, and codec lookup by name.

#include <algorithm>
#include <mutex>
#include <utility>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpeg.h"
#include "Src/FFmpegInputs.h"
#include "Src/FFmpegLogger.h"
#include "Src/UnicodeProtocol.h"

namespace {

// Encoders older presets name that the current libraries replace.
const char* ReplacementEncoder(const std::string& AName) {
  if (AName == "libfaac") return "aac";
  return nullptr;
}

// What the user knows an encoder by: the format it writes, for the encoders presets name that
// some builds of the libraries lack.
std::string EncoderFormatName(const std::string& AName) {
  if (AName == "libamr_nb" || AName == "libopencore_amrnb" || AName == "amr_nb") return "AMR-NB";
  if (AName == "libamr_wb" || AName == "libvo_amrwbenc" || AName == "amr_wb") return "AMR-WB";
  if (AName == "msmpeg4v1") return "MS-MPEG4 V1";
  return AName;
}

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
    AOptions.Fframe_pix_fmt = par->format;
    AOptions.Fframe_rate = InputFrameRate(AInput, st);
    AOptions.Finput_defaults.frame_rate = true;
  }
}

}  // namespace

AVRational InputFrameRate(AVFormatContext* AInput, AVStream* AStream) {
  return av::av_guess_frame_rate(AInput, AStream, nullptr);
}

bool StreamCarriesData(const AVStream* AStream) {
  const AVCodecParameters* par = AStream->codecpar;
  if (AStream->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) return true;
  switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO: return par->ch_layout.nb_channels > 0;
    case AVMEDIA_TYPE_VIDEO: return par->width > 0 && par->height > 0;
    default: return true;
  }
}


const AVCodec* TCustomFFmpeg::FindCodecOrDie(const std::string& AName, AVMediaType ACodecType, int AStrict,
                                             bool AEncoder) {
  if (AName.empty()) return nullptr;
  const char* kind = AEncoder ? "encoder" : "decoder";
  const AVCodec* codec =
      AEncoder ? av::avcodec_find_encoder_by_name(AName.c_str()) : av::avcodec_find_decoder_by_name(AName.c_str());
  if (!codec && AEncoder) {
    if (const char* replacement = ReplacementEncoder(AName)) {
      codec = av::avcodec_find_encoder_by_name(replacement);
      if (codec)
        GetLogger()->Log(this, TLogLevel::llInfo,
                         Printf("Encoder '%s' is not available, using '%s'", AName.c_str(), replacement));
    }
  }
  if (!codec && AEncoder) {
    // A codec's name stands for its default encoder ("h264": libx264), as in the command-line tool.
    codec = EncoderOfCodec(AName);
    if (codec)
      GetLogger()->Log(this, TLogLevel::llInfo, Printf("Encoder '%s' is used for codec '%s'", codec->name, AName.c_str()));
  }
  if (!codec && AEncoder)
    throw FFmpegException(Printf("此系统的 FFmpeg 没有 %s 编码器，请换用其他输出格式。(Unknown encoder '%s')",
                                 EncoderFormatName(AName).c_str(), AName.c_str()));
  if (!codec) throw FFmpegException(Printf("Unknown %s '%s'", kind, AName.c_str()));
  if (codec->type != ACodecType) throw FFmpegException(Printf("Invalid %s type '%s'", kind, AName.c_str()));
  if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && AStrict > FF_COMPLIANCE_EXPERIMENTAL) {
    std::string text = Printf("%s '%s' is experimental and might produce bad results.\r\n"
                              "Add '-strict experimental' if you want to use it.",
                              kind, codec->name);
    const AVCodec* other = AEncoder ? av::avcodec_find_encoder(codec->id) : av::avcodec_find_decoder(codec->id);
    if (other && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
      text += Printf("\r\nOr use the non experimental %s '%s'.", kind, other->name);
    throw FFmpegException(text);
  }
  return codec;
}

void TCustomFFmpeg::ResetInputOptions() {
  Fvideo_codec_name.clear();
  Faudio_codec_name.clear();
  Fsubtitle_codec_name.clear();
  Fvideo_channel = 0;
}

struct TEngineInputs::TOpening {
  AVFormatContext* Context = nullptr;
  AVIOContext* StreamIO = nullptr;  // a registered byte stream's I/O context, ours to free
  bool Opened = false;              // Context went through OpenInputFile
  TOpening() = default;
  TOpening(const TOpening&) = delete;
  TOpening& operator=(const TOpening&) = delete;
  ~TOpening() {
    if (Opened)
      CloseInputFile(&Context);
    else if (Context)
      av::avformat_free_context(Context);
    FreeStreamIO(&StreamIO);
  }
  // The context, now the caller's (with its byte stream's I/O context).
  AVFormatContext* Take() {
    StreamIO = nullptr;
    return std::exchange(Context, nullptr);
  }
};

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

std::string ChangedFileText(const std::string& AFileName) {
  return AFileName + ": the file was changed after it was added to the task";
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

// Keeps only the streams of program AProgramId of AInput; raises when it has no such program.
void SelectProgram(AVFormatContext* AInput, int AProgramId) {
  for (unsigned i = 0; i < AInput->nb_streams; ++i) AInput->streams[i]->discard = AVDISCARD_ALL;
  bool found = false;
  for (unsigned p = 0; p < AInput->nb_programs; ++p) {
    AVProgram* program = AInput->programs[p];
    if (program->id != AProgramId) {
      program->discard = AVDISCARD_ALL;
      continue;
    }
    found = true;
    for (unsigned k = 0; k < program->nb_stream_indexes; ++k)
      AInput->streams[program->stream_index[k]]->discard = AVDISCARD_DEFAULT;
  }
  if (!found) throw FFmpegException("Specified program id not found");
}

// How the file AFileName is to be opened, from the input options given so far (the forced
// format, used up here, and the forced decoders, checked here).
TInputReopen DescribeInput(TCustomFFmpeg& AEngine, const std::string& AFileName) {
  TFFOptions& ffOptions = AEngine.Options();
  TInputReopen how;
  how.FileName = AFileName;
  how.ByteStream = TStreamRegistry::ParseStreamName(AFileName) != 0;
  how.Format = TakeForcedFormat(AEngine.Flast_asked_format);
  // The forced decoders, checked before anything is opened.
  auto forcedId = [&](const std::string& AName, AVMediaType AType) {
    const int strict = ffOptions.avcodec_opts[AType] ? ffOptions.avcodec_opts[AType]->strict_std_compliance : 0;
    const AVCodec* codec = AEngine.FindCodecOrDie(AName, AType, strict, false);
    return codec ? codec->id : AV_CODEC_ID_NONE;
  };
  how.VideoId = forcedId(AEngine.Fvideo_codec_name, AVMEDIA_TYPE_VIDEO);
  how.AudioId = forcedId(AEngine.Faudio_codec_name, AVMEDIA_TYPE_AUDIO);
  how.SubtitleId = forcedId(AEngine.Fsubtitle_codec_name, AVMEDIA_TYPE_SUBTITLE);
  if (AEngine.Fpgmyuv_compatibility_hack) how.VideoId = AV_CODEC_ID_PGMYUV;
  how.ContextOptions.reset(ContextOptionsOf(ffOptions));
  how.Params.reset(DemuxerParams(AEngine));
  how.ProgramId = AEngine.Fopt_programid;
  how.StartTime = AEngine.Fstart_time;
  return how;
}

}  // namespace

// ---- the input steps ----

int64_t TEngineInputs::OpenContext(const TInputReopen& AHow, TOpening& AOpening) {
  AOpening.Context = av::avformat_alloc_context();
  if (!AOpening.Context) throw FFmpegException(OutOfMemoryText);
  AVFormatContext*& ic = AOpening.Context;
  for (const AVDictionaryEntry* e = nullptr; (e = av::av_dict_get(AHow.ContextOptions.get(), "", e, AV_DICT_IGNORE_SUFFIX));)
    av::av_opt_set(ic, e->key, e->value, 0);
  ic->video_codec_id = AHow.VideoId;
  ic->audio_codec_id = AHow.AudioId;
  ic->subtitle_codec_id = AHow.SubtitleId;
  ic->flags |= AVFMT_FLAG_NONBLOCK;
  // A stop gives up a read that waits for bytes (a stalled pipe or network input).
  ic->interrupt_callback.callback = TCustomFFmpeg::InputInterrupt;
  ic->interrupt_callback.opaque = &FEngine;

  // A registered byte stream is read through an I/O context of ours.
  if (const int streamId = TStreamRegistry::ParseStreamName(AHow.FileName)) {
    TStream* stream = TStreamRegistry::Find(streamId);
    if (stream) AOpening.StreamIO = NewStreamIO(stream, false);
    if (!AOpening.StreamIO)
      throw FFmpegException(AVErrorText(AHow.FileName, stream ? AVERROR(ENOMEM) : AVERROR(ENOENT)));
    ic->pb = AOpening.StreamIO;
    ic->flags |= AVFMT_FLAG_CUSTOM_IO;
  }

  AVDictionary* openParams = nullptr;
  av::av_dict_copy(&openParams, AHow.Params.get(), 0);
  AOpening.Opened = true;
  const int error = OpenInputFile(&ic, AHow.FileName, AHow.Format, &openParams);  // frees the context on failure
  std::unique_ptr<AVDictionary, TDictionaryDeleter> paramsOwner(openParams);
  if (error < 0) throw FFmpegException(AVErrorText(AHow.FileName, error));

  if (AHow.ProgramId) SelectProgram(ic, AHow.ProgramId);

  int result = 0;
  {
    std::lock_guard<TCriticalSection> guard(CodecLock());
    result = av::avformat_find_stream_info(ic, nullptr);
  }
  if (result < 0 && FEngine.Fverbose >= 0) {
    const std::string text = Printf("%s: could not find codec parameters", AHow.FileName.c_str());
    GetLogger()->Log(&FEngine, TLogLevel::llVerbose, text);
    throw FFmpegException(text);
  }

  int64_t timestamp = AHow.StartTime;
  if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
  if (AHow.StartTime != 0 && av::av_seek_frame(ic, -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
      FEngine.Fverbose > 0)
    GetLogger()->Log(&FEngine, TLogLevel::llVerbose,
                     Printf("%s: could not seek to position %0.3f", AHow.FileName.c_str(), timestamp / 1000000.0));
  return timestamp;
}

AVFormatContext* TEngineInputs::OpenAgain(const TInputReopen& AHow) {
  // The set-up was made for the file as it was: one that was written to or replaced since is
  // not converted as if it were the same.
  if (AHow.Stamp) {
    const std::optional<TFileStamp> now = TFileStamp::Of(LocalFileName(AHow.FileName));
    if (!now) throw FFmpegException(AVErrorText(AHow.FileName, AVERROR(ENOENT)));
    if (!(*now == *AHow.Stamp)) throw FFmpegException(ChangedFileText(AHow.FileName));
  }
  TOpening opening;
  (void)OpenContext(AHow, opening);
  AVFormatContext* ic = opening.Context;
  bool same = ic->nb_streams == AHow.Streams.size();
  for (unsigned i = 0; same && i < ic->nb_streams; ++i) {
    AVCodecParameters* par = ic->streams[i]->codecpar;
    same = par->codec_type == AHow.Streams[i].first && par->codec_id == AHow.Streams[i].second;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->format < 0) par->format = 0;
    ic->streams[i]->discard = AHow.Discards[i];
  }
  if (!same) throw FFmpegException(ChangedFileText(AHow.FileName));
  return opening.Take();
}

void TEngineInputs::CloseAll() {
  for (AVFormatContext*& ctx : FEngine.Finput_files) {
    // A byte-stream input's I/O context is ours: the libraries leave it to us.
    AVIOContext* streamIO = (ctx && (ctx->flags & AVFMT_FLAG_CUSTOM_IO) && ctx->pb && IsStreamIO(ctx->pb)) ? ctx->pb
                                                                                                          : nullptr;
    CloseInputFile(&ctx);
    FreeStreamIO(&streamIO);
  }
  FEngine.Finput_files.clear();
  FEngine.Finput_files_ts_offset.clear();
  FEngine.Finput_codecs.clear();
  FEngine.FInputURLs.clear();
  FEngine.FInputReopens.clear();
  FEngine.FInputsReleased = false;
}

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
  TInputReopen how = DescribeInput(*this, AFileName);
  TEngineInputs::TOpening opening;
  const int64_t timestamp = TEngineInputs(*this).OpenContext(how, opening);
  AVFormatContext* const ic = opening.Context;
  Fopt_programid = 0;
  Fstart_time = 0;
  const std::vector<const AVCodec*> decoders = PrepareInputStreams(this, ic, *this);
  // The outputs' defaults come from the streams an output takes by itself, not from whichever
  // stream of a kind comes last.
  TakeInputDefaults(*this, ic);
  if (ic->duration != AV_NOPTS_VALUE && ic->duration > FTotalOutputDuration) FTotalOutputDuration = ic->duration;
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    how.Discards.push_back(ic->streams[i]->discard);
    how.Streams.emplace_back(ic->streams[i]->codecpar->codec_type, ic->streams[i]->codecpar->codec_id);
  }
  if (!how.ByteStream) how.Stamp = TFileStamp::Of(LocalFileName(AFileName));

  // Registered from here on: the input (and its byte stream's I/O context) is released with the
  // job's inputs.
  AVFormatContext* const input = opening.Take();
  const int index = NbInputFiles();
  Finput_files.push_back(input);
  FInputReopens.push_back(std::move(how));
  Finput_files_ts_offset.push_back(Fcopy_ts ? Finput_ts_offset : Finput_ts_offset - timestamp);
  Finput_codecs.insert(Finput_codecs.end(), decoders.begin(), decoders.end());
  if (Finput_files_ts_scale.size() < Finput_files.size()) Finput_files_ts_scale.resize(Finput_files.size());
  if (Fverbose >= 0) {
    const std::string name = FileNameToAVName(AFileName);
    av::av_dump_format(input, index, name.c_str(), 0);
  }
  return NbInputFiles();
}


// ---- letting go of the inputs until the run ----

bool TCustomFFmpeg::ReleaseInputs() {
  if (FInputsReleased || Finput_files.empty()) return false;
  for (const TInputReopen& how : FInputReopens)
    if (how.ByteStream) return false;
  for (AVFormatContext*& ctx : Finput_files) CloseInputFile(&ctx);
  FInputsReleased = true;
  return true;
}

void TCustomFFmpeg::ReopenInputs() {
  if (!FInputsReleased) return;
  TEngineInputs steps(*this);
  std::vector<AVFormatContext*> opened;
  try {
    for (const TInputReopen& how : FInputReopens) opened.push_back(steps.OpenAgain(how));
  } catch (...) {
    for (AVFormatContext*& ctx : opened) CloseInputFile(&ctx);
    throw;
  }
  std::copy(opened.begin(), opened.end(), Finput_files.begin());
  FInputsReleased = false;
}

bool TCustomFFmpeg::InputFilesUnchanged() const {
  for (const TInputReopen& how : FInputReopens) {
    if (!how.Stamp) continue;
    const std::optional<TFileStamp> now = TFileStamp::Of(LocalFileName(how.FileName));
    if (!now || !(*now == *how.Stamp)) return false;
  }
  return true;
}

const std::string& TCustomFFmpeg::InputFileName(int AIndex) const { return FInputReopens.at(AIndex).FileName; }
