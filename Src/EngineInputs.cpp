// Opening, letting go of, opening again and closing the input files of a job.

#include "Src/EngineInputs.h"

#include <algorithm>
#include <mutex>

#include "Src/AVCodecStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegException.h"
#include "Src/FFmpegLoader.h"
#include "Src/FFmpegLogger.h"
#include "Src/InputPrefetch.h"
#include "Src/StreamRegistry.h"
#include "Src/UnicodeProtocol.h"

AVRational InputFrameRate(AVFormatContext* AInput, AVStream* AStream) {
  // A damaged header's rate (a picture lasting years) is no rate: the encoder's default stands in.
  const AVRational rate = av::av_guess_frame_rate(AInput, AStream, nullptr);
  return PlausibleFrameRate(rate) ? rate : AVRational{0, 1};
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

TEngineInputs::TOpening::~TOpening() {
  if (Opened)
    CloseInputFile(&Context);
  else if (Context)
    av::avformat_free_context(Context);
  FreeStreamIO(&StreamIO);
}

namespace {

std::string ChangedFileText(const std::string& AFileName) {
  return AFileName + ": the file was changed after it was added to the task";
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

}  // namespace

int64_t TEngineInputs::OpenFirstContext(const TInputReopen& AHow, const TEngineOptions& AOptions,
                                        TOpening& AOpening) {
  THeldLibraryLog log;
  int64_t timestamp = 0;
  AVFormatContext* const ready = TInputPrefetch::TakeOpened(AHow, AOptions, log, timestamp);
  if (!ready) return OpenContext(AHow, AOptions, AOpening);
  // What its opening logged is this engine's.
  LogHeldLibraryLog(log);
  ready->interrupt_callback = FInterrupt;
  AOpening.Context = ready;
  AOpening.Opened = true;
  return timestamp;
}

int64_t TEngineInputs::OpenContext(const TInputReopen& AHow, const TEngineOptions& AOptions, TOpening& AOpening) {
  AOpening.Context = av::avformat_alloc_context();
  if (!AOpening.Context) throw FFmpegException(TFailStep::fsUnknown, -ENOMEM, OutOfMemoryText);
  AVFormatContext*& ic = AOpening.Context;
  for (const AVDictionaryEntry* e = nullptr; (e = av::av_dict_get(AHow.ContextOptions.get(), "", e, AV_DICT_IGNORE_SUFFIX));)
    av::av_opt_set(ic, e->key, e->value, 0);
  ic->video_codec_id = AHow.VideoId;
  ic->audio_codec_id = AHow.AudioId;
  ic->subtitle_codec_id = AHow.SubtitleId;
  ic->flags |= AVFMT_FLAG_NONBLOCK;
  // A stop gives up a read that waits for bytes (a stalled pipe or network input).
  ic->interrupt_callback = FInterrupt;

  // A registered byte stream is read through an I/O context of ours.
  if (const int streamId = TStreamRegistry::ParseStreamName(AHow.FileName)) {
    TStream* stream = TStreamRegistry::Find(streamId);
    if (stream) AOpening.StreamIO = NewStreamIO(stream, false);
    if (!AOpening.StreamIO)
      throw FFmpegException(TFailStep::fsReadInput, stream ? AVERROR(ENOMEM) : AVERROR(ENOENT),
                            AVErrorText(AHow.FileName, stream ? AVERROR(ENOMEM) : AVERROR(ENOENT)));
    ic->pb = AOpening.StreamIO;
    ic->flags |= AVFMT_FLAG_CUSTOM_IO;
  }

  AVDictionary* openParams = nullptr;
  av::av_dict_copy(&openParams, AHow.Params.get(), 0);
  AOpening.Opened = true;
  const int error = OpenInputFile(&ic, AHow.FileName, AHow.Format, &openParams);  // frees the context on failure
  std::unique_ptr<AVDictionary, TDictionaryDeleter> paramsOwner(openParams);
  if (error < 0) {
    // The file's own refusal, if it refuses; else the libraries' code (their -1 is no EPERM).
    const int refused = InputFileOpenError(AHow.FileName);
    throw FFmpegException(TFailureCause{TFailStep::fsReadInput, refused != 0 ? refused : SystemErrorOf(error)},
                          AVErrorText(AHow.FileName, error));
  }

  if (AHow.ProgramId) SelectProgram(ic, AHow.ProgramId);

  int result = 0;
  {
    std::unique_lock<TCriticalSection> guard(CodecLock(), std::defer_lock);
    if (FProbesLocked) guard.lock();
    result = av::avformat_find_stream_info(ic, nullptr);
  }
  if (result < 0 && AOptions.Fverbose >= 0) {
    const std::string text = Printf("%s: could not find codec parameters", AHow.FileName.c_str());
    if (FLogsFailures) GetLogger()->Log(FOwner, TLogLevel::llVerbose, text);
    // A read the file system refused is the byte stream's error.
    const int failedRead = ic->pb ? SystemErrorOfFileCode(ic->pb->error) : 0;
    throw FFmpegException(TFailureCause{TFailStep::fsReadInput, failedRead != 0 ? failedRead : SystemErrorOf(result)},
                          text);
  }

  int64_t timestamp = AHow.StartTime;
  if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
  if (AHow.StartTime != 0 && av::av_seek_frame(ic, -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
      AOptions.Fverbose > 0)
    GetLogger()->Log(FOwner, TLogLevel::llVerbose,
                     Printf("%s: could not seek to position %0.3f", AHow.FileName.c_str(), timestamp / 1000000.0));
  return timestamp;
}

void TEngineInputs::Add(AVFormatContext* AContext, TInputReopen AHow) {
  FFiles.push_back(AContext);
  FReopens.push_back(std::move(AHow));
}

AVFormatContext* TEngineInputs::OpenAgain(const TInputReopen& AHow, const TEngineOptions& AOptions) {
  // The set-up was made for the file as it was: one that was written to or replaced since is
  // not converted as if it were the same.
  if (AHow.Stamp) {
    const std::optional<TFileStamp> now = TFileStamp::Of(LocalFileName(AHow.FileName));
    if (!now) throw FFmpegException(TFailStep::fsReadInput, AVERROR(ENOENT), AVErrorText(AHow.FileName, AVERROR(ENOENT)));
    if (!(*now == *AHow.Stamp)) throw FFmpegException(ChangedFileText(AHow.FileName));
  }
  TOpening opening;
  (void)OpenContext(AHow, AOptions, opening);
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

bool TEngineInputs::Release() {
  if (FReleased || FFiles.empty()) return false;
  for (const TInputReopen& how : FReopens)
    if (how.ByteStream) return false;
  // An add of many files under way closes them on its own thread.
  for (AVFormatContext*& ctx : FFiles)
    if (!TInputPrefetch::CloseLater(ctx)) CloseInputFile(&ctx);
  FReleased = true;
  return true;
}

void TEngineInputs::Reopen(const TEngineOptions& AOptions) {
  if (!FReleased) return;
  std::vector<AVFormatContext*> opened;
  try {
    for (const TInputReopen& how : FReopens) opened.push_back(OpenAgain(how, AOptions));
  } catch (...) {
    for (AVFormatContext*& ctx : opened) CloseInputFile(&ctx);
    throw;
  }
  std::copy(opened.begin(), opened.end(), FFiles.begin());
  FReleased = false;
}

bool TEngineInputs::Unchanged() const {
  for (const TInputReopen& how : FReopens) {
    if (!how.Stamp) continue;
    const std::optional<TFileStamp> now = TFileStamp::Of(LocalFileName(how.FileName));
    if (!now || !(*now == *how.Stamp)) return false;
  }
  return true;
}

void TEngineInputs::CloseAll() {
  for (AVFormatContext*& ctx : FFiles) {
    // A byte-stream input's I/O context is ours: the libraries leave it to us.
    AVIOContext* streamIO = (ctx && (ctx->flags & AVFMT_FLAG_CUSTOM_IO) && ctx->pb && IsStreamIO(ctx->pb)) ? ctx->pb
                                                                                                          : nullptr;
    CloseInputFile(&ctx);
    FreeStreamIO(&streamIO);
  }
  FFiles.clear();
  FReopens.clear();
  FReleased = false;
}
