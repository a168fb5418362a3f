// The engine's output files: the options that describe an output and its streams, used up as they
// are made.

#include <algorithm>
#include <ctime>

#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpeg.h"
#include "Src/FFmpegLogger.h"
#include "Src/FramePicture.h"
#include "Src/UnicodeProtocol.h"

namespace {

bool MuxerHasOption(const AVOutputFormat* AFormat, const char* AName) {
  return AFormat && AFormat->priv_class &&
         av::av_opt_find(const_cast<const AVClass**>(&AFormat->priv_class), AName, nullptr, 0,
                         AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// The output format: the one the "f" option named (used up), or the one the file name's
// extension says.
const AVOutputFormat* ChooseOutputFormat(std::string& AAskedFormat, const std::string& AFileName) {
  if (AAskedFormat.empty()) {
    // The extension decides: a "unicode:" URL still ends with the file's own name.
    const AVOutputFormat* format = av::av_guess_format(nullptr, AFileName.c_str(), nullptr);
    if (!format) throw FFmpegException(Printf("Unable to find a suitable output format for '%s'", AFileName.c_str()));
    return format;
  }
  const AVOutputFormat* format = av::av_guess_format(AAskedFormat.c_str(), nullptr, nullptr);
  if (!format)
    throw FFmpegException(Printf("Requested output format '%s' is not a suitable output format", AAskedFormat.c_str()));
  AAskedFormat.clear();
  return format;
}

// The output's metadata: the creation time and the pairs given (used up).
void AttachOutputMetadata(AVFormatContext* AOutput, TEngineOptions& AOptions) {
  // The header time stamp of older muxers is the "creation_time" tag today.
  if (AOptions.Frecording_timestamp != 0) {
    const std::time_t seconds = static_cast<std::time_t>(AOptions.Frecording_timestamp);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    av::av_dict_set(&AOutput->metadata, "creation_time", text, 0);
  }
  // Of two pairs with the same key the one given first stays.
  for (auto it = AOptions.Fmetadata.rbegin(); it != AOptions.Fmetadata.rend(); ++it)
    av::av_dict_set(&AOutput->metadata, it->first.c_str(), it->second.c_str(), 0);
  AOptions.Fmetadata.clear();
}

// The muxer options an output of AFormat is opened with: those given (AGiven, taken over) that
// the muxer has, with the preload and loop options. Private options of other muxers are dropped
// with a note.
AVDictionary* MuxerOptionsFor(TObject* AEngine, const AVOutputFormat* AFormat, AVDictionary* AGiven,
                              const TEngineOptions& AOptions) {
  AVDictionary* muxerOpts = AGiven;
  if (MuxerHasOption(AFormat, "preload") && !av::av_dict_get(muxerOpts, "preload", nullptr, 0))
    av::av_dict_set(&muxerOpts, "preload", std::to_string(static_cast<int>(AOptions.Fmux_preload * 1000000)).c_str(), 0);
  if (AOptions.Floop_output >= 0 && MuxerHasOption(AFormat, "loop"))
    av::av_dict_set(&muxerOpts, "loop", std::to_string(AOptions.Floop_output).c_str(), 0);
  const AVDictionaryEntry* entry = nullptr;
  AVDictionary* kept = nullptr;
  while ((entry = av::av_dict_get(muxerOpts, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    if (MuxerHasOption(AFormat, entry->key))
      av::av_dict_set(&kept, entry->key, entry->value, 0);
    else
      GetLogger()->Log(AEngine, TLogLevel::llInfo,
                       Printf("Option %s is not used by the %s muxer, skipped", entry->key, AFormat->name));
  }
  av::av_dict_free(&muxerOpts);
  return kept;
}

}  // namespace

int TCustomFFmpeg::OptOutputFile(const std::string& AFileName, bool AJoin) {
  TEngineOptions& o = FJobOptions;
  if (o.FJoinMode) throw FFmpegException("Cannot join more than one output file.");
  if (NbOutputFiles() >= FMaxFiles)
    throw FFmpegException(Printf("Too many output files (this job takes at most %d)", FMaxFiles));
  ReopenInputs();  // the streams of the inputs decide the output's
  o.FEnableFilter = !o.Fvfilters.empty();
  const std::string avName = FileNameToAVName(AFileName);
  const bool named = !o.Flast_asked_format.empty();
  const AVOutputFormat* format = ChooseOutputFormat(o.Flast_asked_format, AFileName);

  auto file = std::make_shared<TOutputFileSetup>();
  file->file_name = AFileName;
  file->disc = named && IsDiscFormat(format);
  // A refused output leaves no entries behind for the streams it had made.
  struct TCodecsGuard {
    std::vector<const AVCodec*>& Codecs;
    size_t Size;
    bool Keep = false;
    ~TCodecsGuard() {
      if (!Keep) Codecs.resize(Size);
    }
  } codecsGuard{o.Foutput_codecs, o.Foutput_codecs.size()};
  if (av::avformat_alloc_output_context2(&file->ctx, format, nullptr, avName.c_str()) < 0 || !file->ctx)
    throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
  AVFormatContext* oc = file->ctx;
  // A stop that finds the worker stuck in a write (a stalled pipe or network output) gives it up.
  oc->interrupt_callback.callback = OutputInterrupt;
  oc->interrupt_callback.opaque = this;

  AddOutputStreams(*file, format, AJoin);
  AttachOutputMetadata(oc, o);
  if ((format->flags & AVFMT_NEEDNUMBER) && !av::av_filename_number_test(oc->url))
    throw FFmpegException(AFileName + ": Number syntax expected in filename");
  FOutputs.PrepareIO(*file, format, FInputs.Files());
  oc->max_delay = static_cast<int>(o.Fmux_max_delay * 1000000);
  oc->flags |= AVFMT_FLAG_NONBLOCK;
  file->muxer_opts = MuxerOptionsFor(this, format, FPrivateOptions.TakeForMuxer(), o);
  ApplyFFOptions(FOptions, oc, FOptions.avformat_opts, AV_OPT_FLAG_ENCODING_PARAM);

  o.Fstreamid_map.clear();
  // Join mode registers the one file again until there are as many outputs as inputs.
  const bool join = AJoin && NbInputFiles() > 1;
  FOutputs.Add(file, join ? std::max(1, NbInputFiles() - NbOutputFiles()) : 1);
  codecsGuard.Keep = true;
  if (join) {
    o.FJoinMode = true;
    int64_t total = 0;
    for (AVFormatContext* ic : FInputs.Files())
      if (ic->duration != AV_NOPTS_VALUE && ic->duration > 0) total += ic->duration;
    o.FTotalOutputDuration = total == 0 ? -1 : total;
  }
  return NbOutputFiles();
}

void TCustomFFmpeg::AddOutputStreams(TOutputFileSetup& AFile, const AVOutputFormat* AFormat, bool AJoin) {
  const TEngineOutputs::TStreamKinds kinds = FOutputs.StreamKinds(AFile, AFormat, AJoin, FJobOptions, FInputs.Files());
  struct TStep {
    bool Use;
    AVMediaType Type;
    const char* Kind;
  };
  for (const TStep& step : {TStep{kinds.Video, AVMEDIA_TYPE_VIDEO, "video"}, TStep{kinds.Audio, AVMEDIA_TYPE_AUDIO, "audio"},
                            TStep{kinds.Subtitle, AVMEDIA_TYPE_SUBTITLE, "subtitle"}}) {
    if (!step.Use) continue;
    try {
      NewStream(step.Type, AFile);
    } catch (const Exception& e) {
      throw FFmpegException(
          Printf("Could not add the %s stream to '%s': %s", step.Kind, AFile.file_name.c_str(), e.Message.c_str()));
    }
  }
}

void TCustomFFmpeg::NewStream(AVMediaType AType, TOutputFileSetup& AFile) {
  try {
    const AVCodec* named = FOutputs.NewStream(AType, AFile, FJobOptions, FOptions, FPrivateOptions);
    FJobOptions.Foutput_codecs.push_back(named);
  } catch (...) {
    UseUpStreamOptions(AType, true);
    throw;
  }
  UseUpStreamOptions(AType, false);
}

void TCustomFFmpeg::UseUpStreamOptions(AVMediaType AType, bool AFailed) {
  TEngineOptions& o = FJobOptions;
  switch (AType) {
    case AVMEDIA_TYPE_VIDEO:
      o.Fvideo_bitstream_filters.clear();
      o.Fvideo_codec_name.clear();
      // A picture stream that could not be made keeps the language and the rest for the next.
      if (AFailed) return;
      o.Fvideo_language.clear();
      o.Fvideo_disable = false;
      o.Fvideo_stream_copy = 0;
      o.Fframe_pix_fmt = -1;
      return;
    case AVMEDIA_TYPE_AUDIO:
      o.Faudio_bitstream_filters.clear();
      o.Faudio_codec_name.clear();
      o.Faudio_language.clear();
      if (AFailed) return;
      o.Faudio_disable = false;
      o.Faudio_stream_copy = 0;
      return;
    default:
      o.Fsubtitle_bitstream_filters.clear();
      o.Fsubtitle_codec_name.clear();
      o.Fsubtitle_language.clear();
      if (AFailed) return;
      o.Fsubtitle_disable = false;
      o.Fsubtitle_stream_copy = 0;
      return;
  }
}

void TCustomFFmpeg::OpenOutputFiles() { FOutputs.OpenAll(FInputs.Files()); }

void TCustomFFmpeg::SetProtectedFiles(std::vector<TProtectedFile> AFiles) { FOutputs.SetProtectedFiles(std::move(AFiles)); }

void TCustomFFmpeg::OptNewVideoStream() {
  if (NbOutputFiles() == 0) throw FFmpegException("At least one output file must be specified");
  NewStream(AVMEDIA_TYPE_VIDEO, FOutputs.File(NbOutputFiles() - 1));
}

void TCustomFFmpeg::OptNewAudioStream() {
  if (NbOutputFiles() == 0) throw FFmpegException("At least one output file must be specified");
  NewStream(AVMEDIA_TYPE_AUDIO, FOutputs.File(NbOutputFiles() - 1));
}

void TCustomFFmpeg::OptNewSubtitleStream() {
  if (NbOutputFiles() == 0) throw FFmpegException("At least one output file must be specified");
  NewStream(AVMEDIA_TYPE_SUBTITLE, FOutputs.File(NbOutputFiles() - 1));
}
