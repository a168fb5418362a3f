#include "Src/FFmpeg.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include <sched.h>
#include <unistd.h>

#include "Src/AVCodecStubs.h"
#include "Src/AVFilterStubs.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFUtils.h"
#include "Src/FFmpegLogger.h"
#include "Src/UnicodeProtocol.h"
#include "platform/core/Memory.h"
#include "platform/core/SysUtils.h"

TCriticalSection& PostHookLock() {
  static TCriticalSection lock;
  return lock;
}

// ---- worker threads ----

namespace {

// One run among the conversions running in this process. When the last of them ends, what the
// runs freed goes back to the system: the next task of a batch converting one file at a time
// starts from the memory this one had, not on top of the scraps of all before it. Beside running
// tasks the freed pages stay for the next task to reuse, as handing them back would only have the
// system zero them again.
class TRunningConversion {
 public:
  TRunningConversion() { Running().fetch_add(1); }
  ~TRunningConversion() { End(); }
  TRunningConversion(const TRunningConversion&) = delete;
  TRunningConversion& operator=(const TRunningConversion&) = delete;
  // Before the run's termination notice: the owner may start the next task on that notice.
  void End() {
    if (FEnded) return;
    FEnded = true;
    if (Running().fetch_sub(1) == 1) ReturnFreedMemory();
  }

 private:
  static std::atomic<int>& Running() {
    static std::atomic<int> running{0};
    return running;
  }
  bool FEnded = false;
};

// The worker of one run, owned by its engine and joined by Stop(true), the next start or the
// engine's end. Its last use of the engine is before it sets the stop event.
class TConvertThread : public TThread {
 public:
  // ARun runs the conversion; AFreeOwner frees the engine when its run asked for that
  // (FreeWhenRunEnds).
  TConvertThread(std::shared_ptr<TRunSignals> ASignals, std::function<void()> ARun, std::function<void()> AFreeOwner,
                 TThreadPriority APriority)
      : TThread(true), FSignals(std::move(ASignals)), FRun(std::move(ARun)), FFreeOwner(std::move(AFreeOwner)) {
    SetPriority(APriority);
  }

 protected:
  void Execute() override {
    // A conversion is throughput work: its codec threads, started from here, inherit the mark,
    // so several tasks' threads sharing the cores switch less, and the program's window stays
    // quick beside them.
    (void)MarkAsThroughputWork();
    FSignals->EnterWorker();
    struct TEnd {
      TRunSignals& Signals;
      ~TEnd() {
        Signals.LeaveWorker();
        Signals.StopEvent.SetEvent();
      }
    } end{*FSignals};
    FRun();
    // Read from the shared signals: a handler may have freed the engine itself meanwhile.
    if (FSignals->FreeOwnerAfterRun.load()) FFreeOwner();
  }

 private:
  std::shared_ptr<TRunSignals> FSignals;
  std::function<void()> FRun;
  std::function<void()> FFreeOwner;
};

// Marks the termination notice of a task that never started given, on whatever thread gave it.
struct TNoticeGiven {
  TRunSignals& Signals;
  ~TNoticeGiven() {
    Signals.NotifyThreads.fetch_sub(1);
    Signals.TermEvent.SetEvent();
  }
};

// Notifies the termination of a task that never started; owned by its engine like the worker.
class TDoTerminateThread : public TThread {
 public:
  TDoTerminateThread(std::shared_ptr<TRunSignals> ASignals, std::function<void()> ANotify)
      : TThread(true), FSignals(std::move(ASignals)), FNotify(std::move(ANotify)) {}

 protected:
  void Execute() override {
    FSignals->NotifyThreadId = GetCurrentThreadId();
    const TNoticeGiven given{*FSignals};
    FNotify();
  }

 private:
  std::shared_ptr<TRunSignals> FSignals;
  std::function<void()> FNotify;
};

}  // namespace

int TCustomFFmpeg::InputInterrupt(void* AOpaque) {
  auto* self = static_cast<TCustomFFmpeg*>(AOpaque);
  if (self->FReopeningInputs.load(std::memory_order_relaxed)) self->RunPointReached(TRunPoint::rpInputRead);
  return self->FBroken.load() || self->FSignals->AbortIO.load() ? 1 : 0;
}

int TCustomFFmpeg::OutputInterrupt(void* AOpaque) {
  // A stop lets the outputs be finished (trailers written); only a stop that found the worker
  // stuck gives them up.
  return static_cast<const TCustomFFmpeg*>(AOpaque)->FSignals->AbortIO.load() ? 1 : 0;
}

// ---- construction ----

TCustomFFmpeg::TCustomFFmpeg(int AMaxFiles)
    : FMaxFiles(AMaxFiles), FInputs(this, AVIOInterruptCB{InputInterrupt, this}), FOutputs(this) {
  PLATFORM_ASSERT(AMaxFiles >= 1 && AMaxFiles <= 512, "Assertion failure");
  FHookContext = std::make_unique<TRGBConvertContext>();
  FPostContext = std::make_unique<TRGBConvertContext>();
  InitDefaults();
}

TCustomFFmpeg::~TCustomFFmpeg() {
  try {
    Stop(true);
  } catch (...) {
    // A call the GUI thread served while waiting failed; it has run, and the stop goes on.
  }
  // A termination notice of Cancel still running uses the engine until it sets the event, unless
  // the engine is being destroyed by that notice's own handler.
  while (FSignals->NotifyThreads.load() > 0 && FSignals->NotifyThreadId.load() != GetCurrentThreadId())
    (void)FSignals->TermEvent.WaitFor(20);
  {
    TOwnedThread worker, notifier;
    {
      std::lock_guard<std::mutex> guard(FThreadLock);
      worker = std::move(FWorker);
      notifier = std::move(FNotifier);
      FThread = nullptr;
    }
    // A worker created but never resumed never runs and is simply freed; one whose own handler
    // frees the engine is freed by the main thread once it has returned.
    worker.reset();
    notifier.reset();
  }
  // Without the libraries bound, the owners below free nothing of theirs (they cannot).
  FreeResources();
}

void TCustomFFmpeg::InitDefaults() {
  // What the opened inputs and outputs made of the options lives as long as they do.
  TEngineOptions defaults;
  defaults.Finput_files_ts_offset = std::move(FJobOptions.Finput_files_ts_offset);
  defaults.Finput_codecs = std::move(FJobOptions.Finput_codecs);
  defaults.Foutput_codecs = std::move(FJobOptions.Foutput_codecs);
  defaults.FJoinMode = FJobOptions.FJoinMode;
  FJobOptions = std::move(defaults);
  FFigures = TRunFigures{};
  FFailure.ClearFailed();
  ResetFFOptions(FOptions);
  FPrivateOptions.Clear();
  ResetRGBConvertContext(*FHookContext);
  ResetPostContext();
  FPostHooks = TPostHooks{};
}

void TCustomFFmpeg::Reset() {
  if (!FFLoader().Loaded(ConverterLibraries)) return;
  FreeResources();
  InitDefaults();
  FJobOptions.FJoinMode = false;
  FConverting = false;
  FBroken = false;
  FFinished = false;
  FTerminated = false;
  FPaused = false;
  FCodecThreads = -1;
  FDecodingThreads = -1;
  FPauseGate.SetEvent();
  FJobOptions.FTotalOutputDuration = -1;
  FSetupFailure.clear();
  FSetupCause = {};
  FStartRefusal.clear();
  FStartCause = {};
  FOutputs.ClearProtectedFiles();
  FFailure.Clear();
  AllocFFOptions(FOptions, FJobOptions.Fsws_flags);
}

void TCustomFFmpeg::NoteSetupFailure(const std::string& AText, TFailureCause ACause) {
  if (!FSetupFailure.empty()) return;
  FSetupFailure = AText;
  FSetupCause = ACause;
}

void TCustomFFmpeg::RefuseStart(const std::string& AText, TFailureCause ACause) {
  if (!FStartRefusal.empty()) return;
  FStartRefusal = AText;
  FStartCause = ACause;
}

void TCustomFFmpeg::LogMessage(int ALevel, const std::string& AText) {
  GetLogger()->Log(this, static_cast<TLogLevel>(ALevel), AText);
}

// ---- run control ----

TThread* TCustomFFmpeg::StartConvert(bool AUseThread, TThreadPriority APriority) {
  if (FConverting || FTerminated) return nullptr;
  std::string refusal = FStartRefusal;
  TFailureCause cause = FStartCause;
  if (refusal.empty()) {
    const char* missing = nullptr;
    if (NbOutputFiles() <= 0)
      missing = "At least one output file must be specified";
    else if (NbInputFiles() == 0)
      missing = "At least one input file must be specified";
    // An output (or input) that could not be opened is the real cause: the user reads that one.
    if (missing) refusal = FSetupFailure.empty() ? std::string(missing) : FSetupFailure;
    if (missing && !FSetupFailure.empty()) cause = FSetupCause;
  }
  if (!refusal.empty()) {
    FreeResources();
    FFailure.GuardedStep(this, [&] { throw FFmpegException(cause, refusal); });
    DoTerminate();
    return nullptr;
  }
  FConverting = true;
  FCodecThreads = -1;
  FDecodingThreads = -1;
  FConvertedTime = 0;
  FBroken = false;
  FFinished = false;
  FTerminated = false;
  if (!AUseThread) {
    RunConversion();
    return nullptr;
  }
  TOwnedThread previous;
  std::lock_guard<std::mutex> guard(FThreadLock);
  previous = std::move(FWorker);
  FSignals->StopEvent.ResetEvent();
  FSignals->AbortIO = false;
  FWorker.reset(new TConvertThread(
      FSignals, [this] { RunConversion(); }, [this] { delete this; }, APriority));
  FThread = FWorker.get();
  return FThread;
}

bool TCustomFFmpeg::ResumeWorker() {
  std::string shortage;
  {
    // Under the lock: a Stop meanwhile sees the worker either started or not yet.
    std::lock_guard<std::mutex> guard(FThreadLock);
    if (!FThread) return false;
    if (!FThread->Suspended()) return true;
    try {
      FThread->Start();
      return true;
    } catch (const EThread&) {
      return true;  // its owner started it meanwhile (a thread object starts once)
    } catch (const std::exception& e) {  // no thread to be had (std::system_error), no memory
      shortage = e.what();
    }
  }
  EndWithoutWorker(WorkerStartFailureText + (": " + shortage));
  return false;
}

void TCustomFFmpeg::EndWithoutWorker(const std::string& AReason) {
  {
    // Nothing may wait for a worker that never ran: its object goes and the stop event is set.
    TOwnedThread never;
    std::lock_guard<std::mutex> guard(FThreadLock);
    never = std::move(FWorker);
    FThread = nullptr;
    FSignals->StopEvent.SetEvent();
  }
  FreeResources();
  FFailure.GuardedStep(this, [&] { throw FFmpegException(AReason); });
  DoTerminate();
}

void TCustomFFmpeg::WaitWhilePaused() {
  // Sleeps until the gate opens: Resume, Stop and FreeWhenRunEnds open it, and a gate that is
  // asked to close once a stop was asked stays open.
  if (!FBroken) (void)FPauseGate.WaitFor(INFINITE);
}

void TCustomFFmpeg::Pause() {
  std::lock_guard<std::mutex> guard(FThreadLock);
  // FBroken is set before Stop takes the lock: a pause coming after it would close the gate
  // behind the stop's back and keep the worker waiting for good.
  if (!FThread || FBroken) return;
  FPaused = true;
  FPauseGate.ResetEvent();
}

void TCustomFFmpeg::Resume() {
  std::lock_guard<std::mutex> guard(FThreadLock);
  FPaused = false;
  FPauseGate.SetEvent();
}

void TCustomFFmpeg::Stop(bool AWaitFor) {
  FBroken = true;
  {
    std::lock_guard<std::mutex> guard(FThreadLock);
    if (!FWorker) return;
    if (FThread) {
      // The worker must see the request: open the pause gate.
      FPaused = false;
      FPauseGate.SetEvent();
    }
    // The worker itself (a handler of one of its events) cannot wait for its own end.
    if (FWorker->ThreadID() == GetCurrentThreadId()) return;
  }
  // A worker never resumed runs to see the request (its run ends at its start); one that cannot
  // be started ends the run here, as failed, and there is nothing to wait for.
  (void)ResumeWorker();
  if (!AWaitFor || !FSignals->WaitForWorker()) return;
  TOwnedThread worker;
  {
    std::lock_guard<std::mutex> guard(FThreadLock);
    worker = std::move(FWorker);
  }
}

bool TCustomFFmpeg::OnOwnWorker() const { return TRunSignals::OfCallingWorker() == FSignals.get(); }

void TCustomFFmpeg::FreeWhenRunEnds() {
  PLATFORM_ASSERT(OnOwnWorker(), "FreeWhenRunEnds outside the engine's worker");
  OnProgress = nullptr;
  OnPreviewBitmap = nullptr;
  OnCustomHook = nullptr;
  OnTerminate = nullptr;
  FBroken = true;
  FPauseGate.SetEvent();
  FSignals->FreeOwnerAfterRun = true;
}

void TCustomFFmpeg::Cancel(bool AWaitFor) {
  if (FConverting) {
    Stop(AWaitFor);
    return;
  }
  if (FTerminated) return;
  // One notice at a time: a second Cancel meanwhile only waits for the first one's.
  if (FSignals->NotifyThreads.fetch_add(1) > 0) {
    FSignals->NotifyThreads.fetch_sub(1);
    if (AWaitFor)
      (void)WaitServingCalls([this] { return FSignals->NotifyThreads.load() == 0; });
    return;
  }
  FFailure.NoteNeverStarted();
  // The event is reset before the thread exists, so the wait below cannot miss its end.
  FSignals->TermEvent.ResetEvent();
  TThread* started;
  {
    std::lock_guard<std::mutex> guard(FThreadLock);
    FNotifier.reset(new TDoTerminateThread(FSignals, [this] { DoTerminate(); }));
    started = FNotifier.get();
  }
  try {
    started->Start();
  } catch (const std::exception&) {
    // No thread to be had: the notice is given on this thread instead, and nothing waits for it.
    {
      TOwnedThread never;
      std::lock_guard<std::mutex> guard(FThreadLock);
      never = std::move(FNotifier);
    }
    // Held here: the handler may free the engine.
    const std::shared_ptr<TRunSignals> signals = FSignals;
    signals->NotifyThreadId = GetCurrentThreadId();
    const TNoticeGiven given{*signals};
    DoTerminate();
    return;
  }
  if (!AWaitFor) return;
  (void)WaitServingCalls(FSignals->TermEvent);
  TOwnedThread notifier;
  std::lock_guard<std::mutex> guard(FThreadLock);
  notifier = std::move(FNotifier);
}

void TCustomFFmpeg::WaitForCancel() {
  Stop(true);
  // The termination notice of a task that never ran, unless this is its own handler.
  if (FSignals->NotifyThreadId.load() == GetCurrentThreadId()) return;
  (void)WaitServingCalls([this] { return FSignals->NotifyThreads.load() == 0; });
  TOwnedThread notifier;
  std::lock_guard<std::mutex> guard(FThreadLock);
  notifier = std::move(FNotifier);
}

void TCustomFFmpeg::RunConversion() {
  TRunningConversion running;
  FFinished = false;
  // Inputs let go of until the run are opened again first: one that is gone or changed fails it.
  // A stop asked by then ends the run here, as stopped. It may have cut the libraries' reading of
  // an input short, leaving a stream without its parameters or an input not opened at all; what
  // failed because of that failed only because of the stop, which is no failure.
  RunPointReached(TRunPoint::rpStarted);
  FReopeningInputs = true;
  FFailure.GuardedStep(this, [this] { ReopenInputs(); });
  FReopeningInputs = false;
  RunPointReached(TRunPoint::rpInputsOpen);
  if (FBroken)
    FFailure.Clear();
  else if (!FInputs.Released())
    FFailure.GuardedStep(this, [this] { Transcode(); });
  // A stop that found the worker standing still gave the outputs up (the unfinished ones are
  // gone): the write failure that followed is the stop's doing, not the job's.
  if (FBroken && FSignals->AbortIO) FFailure.Clear();
  FFailure.GuardedStep(this, [this] { CloseOpenedEncoders(); });
  FFailure.GuardedStep(this, [this] { CloseOpenedDecoders(); });
  // What a finished or stopped run wrote takes the final names; a failed run leaves no part of a
  // conversion under a name a whole one would have, and the files there before as they were.
  std::vector<std::string> holding;
  if (!FFailure.Failed())
    FFailure.GuardedStep(this, [&] {
      try {
        holding = FOutputs.PlaceFinishedFiles();
      } catch (const Exception&) {
        FFinished = false;  // a conversion that cannot take its name is not finished
        throw;
      }
    });
  if (FFailure.Failed()) FFailure.NoteDeleted(FOutputs.DeleteCreatedFiles());
  FFailure.GuardedStep(this, [this] { FreeResources(); });
  if (FBroken && !FFailure.Failed()) FFailure.NoteStopped(holding);
  running.End();
  DoTerminate();
}

void TCustomFFmpeg::DoTerminate() {
  FConverting = false;
  FTerminated = true;
  {
    std::lock_guard<std::mutex> guard(FThreadLock);
    FThread = nullptr;
  }
  // A copy: the handler may free the engine (and with it OnTerminate) while it runs.
  const TNotifyEvent handler = OnTerminate;
  if (handler) handler(this);
}

void TCustomFFmpeg::SetPostHooks(TPostHooks AHooks) {
  std::lock_guard<TCriticalSection> guard(PostHookLock());
  DoSetPostHooks(AHooks);
}

TPostHooks TCustomFFmpeg::PostHooks() const {
  std::lock_guard<TCriticalSection> guard(PostHookLock());
  return FPostHooks;
}

void TCustomFFmpeg::DoSetPostHooks(TPostHooks AHooks) {
  if (AHooks == FPostHooks) return;
  // Freeing the previewer never waits for the GUI thread, so it may happen under the lock. The
  // picture converter stays: it belongs to the worker, which may be using it right now.
  if (FPostHooks.Contains(TPostHook::phPreview) && !AHooks.Contains(TPostHook::phPreview)) FPreviewer.reset();
  FPostHooks = AHooks;
}

void TCustomFFmpeg::ResetPostContext() {
  {
    std::lock_guard<TCriticalSection> guard(PostHookLock());
    FPreviewer.reset();
  }
  ResetRGBConvertContext(*FPostContext);
}

TRunResources TCustomFFmpeg::RunResources() {
  return TRunResources{FFirstHook, *FHookContext, *FPostContext, FSignals->Progress, FSignals->AbortIO};
}

void TCustomFFmpeg::PreviewPicture(TBitmap* ABitmap, int AFrameNumber, int64_t APts, double APixelShape) {
  // The previewer never waits for the GUI thread, so it is fed under the lock that guards it.
  std::lock_guard<TCriticalSection> guard(PostHookLock());
  if (!FPostHooks.Contains(TPostHook::phPreview)) return;  // switched off meanwhile
  if (!FPreviewer) FPreviewer = std::make_unique<TPreviewer>();
  if (!FPreviewer->PaintFrame(ABitmap, AFrameNumber, APts, APixelShape)) SwitchPostHookOff(TPostHook::phPreview);
}

void TCustomFFmpeg::SwitchPostHookOff(TPostHook AHook) {
  // The set as it is at this moment, not as it was read: the GUI thread may have changed it.
  std::lock_guard<TCriticalSection> guard(PostHookLock());
  TPostHooks current = FPostHooks;
  current.Exclude(AHook);
  DoSetPostHooks(current);
}

// ---- codec threads ----

int ProcessorCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

int CodecThreadCount(int AExplicit, int AShare, int ACores) {
  if (AExplicit >= 0) return AExplicit;
  if (AShare <= 0 || AShare >= ACores) return 0;
  return AShare;
}

int TCustomFFmpeg::TakeCodecThreads() {
  const int explicitThreads = FJobOptions.Fthread_count;
  const int threads = CodecThreadCount(explicitThreads, FCoreShare.load(), ProcessorCores());
  // An explicit "threads" option holds for the decoders too.
  FDecodingThreads.store(explicitThreads >= 0 ? threads
                                              : DecodingThreadCount(PlannedStreamWork(), threads, ProcessorCores()));
  FCodecThreads.store(threads);
  return threads;
}

std::vector<TStreamWork> TCustomFFmpeg::PlannedStreamWork() const {
  int inputPixels = 0;
  for (int i = 0; i < NbInputFiles(); ++i) inputPixels = std::max(inputPixels, InputVideoPixels(i));
  std::vector<TStreamWork> streams;
  for (int k = 0; k < NbOutputFiles(); ++k) {
    const TOutputFileSetup& file = OutputFile(k);
    if (k > 0 && &file == &OutputFile(k - 1)) continue;  // join mode names one file again
    for (const auto& stream : file.streams) {
      TStreamWork work;
      work.Type = stream->type;
      if (!stream->stream_copy && stream->codec) work.Encoder = stream->codec->id;
      work.Width = stream->enc ? stream->enc->width : 0;
      work.Height = stream->enc ? stream->enc->height : 0;
      work.SourcePixels = inputPixels;
      // A size the run takes from the input: the input's.
      if ((work.Width <= 0 || work.Height <= 0) && inputPixels > 0) work.Width = inputPixels, work.Height = 1;
      if (stream->frame_rate.num > 0 && stream->frame_rate.den > 0) work.Rate = av_q2d(stream->frame_rate);
      streams.push_back(work);
    }
  }
  return streams;
}

// ---- opened codecs ----

void TCustomFFmpeg::AddCodecItem(TCodecList AList, AVCodecContext* ACodec) {
  auto& list = AList == TCodecList::Encoders ? FEncoderList : FDecoderList;
  list.insert(list.begin(), ACodec);
}

void TCustomFFmpeg::RemoveCodecItem(TCodecList AList, AVCodecContext* ACodec) {
  auto& list = AList == TCodecList::Encoders ? FEncoderList : FDecoderList;
  auto it = std::find(list.begin(), list.end(), ACodec);
  if (it != list.end()) list.erase(it);
}

int TCustomFFmpeg::OpenedCodecCount(TCodecList AList) const {
  return static_cast<int>((AList == TCodecList::Encoders ? FEncoderList : FDecoderList).size());
}

void TCustomFFmpeg::CloseOpenedEncoders() {
  std::lock_guard<TCriticalSection> guard(CodecLock());
  for (AVCodecContext* ctx : FEncoderList) {
    av::av_freep(&ctx->stats_in);
    av::avcodec_close(ctx);
  }
  FEncoderList.clear();
}

void TCustomFFmpeg::CloseOpenedDecoders() {
  std::lock_guard<TCriticalSection> guard(CodecLock());
  for (AVCodecContext* ctx : FDecoderList) av::avcodec_close(ctx);
  FDecoderList.clear();
}

// ---- releasing ----

void TCustomFFmpeg::FreeResources() {
  if (!FFLoader().Loaded(ConverterLibraries)) return;
  FreeFFOptions(FOptions);
  FOutputs.ReleaseAll();
  FInputs.CloseAll();
  // What the opened files made of the options, and the matrices, names and texts a run used: back
  // to their defaults.
  using O = TEngineOptions;
  ResetToDefaults(FJobOptions, &O::Finput_files_ts_offset, &O::Finput_codecs, &O::Foutput_codecs, &O::Fintra_matrix,
                  &O::Finter_matrix, &O::Fvstats_filename, &O::Fvideo_codec_name, &O::Faudio_codec_name,
                  &O::Fsubtitle_codec_name, &O::Fvideo_standard, &O::Fvideo_rc_override_string, &O::Fvideo_language,
                  &O::Faudio_language, &O::Fsubtitle_language, &O::Fsubtitle_codec_tag);
  FFirstHook.Release();
  ResetRGBConvertContext(*FHookContext);
  ResetPostContext();
}
