// The batch: starting tasks a few at a time, the events of the tasks as the component's events,
// pause, resume and stop.

#include <algorithm>
#include <chrono>

#include "Src/Convexa.h"
#include "Src/FFUtils.h"
#include "Src/FileIdentity.h"
#include "Src/UnicodeProtocol.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Canvas.h"
#include "platform/core/SysUtils.h"

namespace {

// The text of a raised object, as a failed task reports it.
std::string ExceptionMessage(const std::exception_ptr& AError) {
  try {
    std::rethrow_exception(AError);
  } catch (const Exception& e) {
    return e.Message;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

// A handler the component called raised: the exception goes to the application's exception
// handling, as one raised by a handler the message loop calls does, and the delivery goes on.
// ASender is the component, nullptr when the handler freed it (AGone).
void PassToApplication(TObject* ASender, const std::atomic<bool>& AGone) {
  Application()->HandleException(AGone ? nullptr : ASender);
}

// Delivers a terminate record on the calling thread, with no lock held; the same in both modes,
// whatever the handler raises (PassToApplication). AHandler is a copy: the handler may free the
// component, and with it OnTerminate.
void DeliverDirectly(const TTerminateEvent AHandler, TObject* ASender, const TTerminateInfo& AInfo,
                     const std::atomic<bool>& AGone) {
  if (!AHandler) return;
  try {
    AHandler(ASender, AInfo);
  } catch (...) {
    PassToApplication(ASender, AGone);
  }
}

// A handler of task AInfo.TaskIndex's posted news that raised after the worker's last event
// (kept in AFailures) fails the task all the same, unless its run failed already (the first cause
// counts).
void TakeHandlerFailure(TTerminateInfo& AInfo, THandlerFailures& AFailures) {
  if (AInfo.Exception) return;
  try {
    AFailures.Raise(AInfo.TaskIndex);
  } catch (...) {
    AInfo.Finished = false;
    AInfo.Exception = true;
    AInfo.ExceptionMsg = ExceptionMessage(std::current_exception());
  }
}

// The terminate record of task ATaskIndex, which has ended (the caller holds the batch lock).
TTerminateInfo TerminateRecord(const TFFmpeg& ATask, int ATaskIndex, THandlerFailures& AFailures) {
  TTerminateInfo info;
  info.TaskIndex = ATaskIndex;
  info.Finished = ATask.Finished();
  info.Exception = ATask.FatalException();
  info.ExceptionMsg = ATask.FatalMessage();
  info.Cause = ATask.FatalCause();
  TakeHandlerFailure(info, AFailures);
  if (info.Finished) info.ConvertedLength = ATask.Figures().FConvertedLength;
  return info;
}

// Marks the batch ended and gives its record (the caller holds the batch lock). Set before the
// record goes out: its handler (on another thread in thread mode) may clear the list at once.
TTerminateInfo EndBatch(std::atomic<bool>& ATerminated) {
  ATerminated = true;
  TTerminateInfo info;
  info.TaskIndex = -1;
  info.Finished = true;
  return info;
}

}  // namespace

// ---- codec threads ----

namespace {

// What task ATask is expected to cost and the "threads" option it was given, from its set-up
// (read before its run starts: the run changes the set-up).
TTaskWork PlannedWork(const TFFmpeg& ATask) {
  const std::vector<TStreamWork> streams = ATask.PlannedStreamWork();
  const int64_t duration = ATask.JobOptions().FTotalOutputDuration;
  TTaskWork planned;
  planned.Work = ExpectedWork(streams, duration > 0 ? static_cast<double>(duration) / AV_TIME_BASE : -1);
  planned.Explicit = ATask.JobOptions().Fthread_count;
  return planned;
}

// Gives every running task that has not opened its codecs yet its share of the cores
// (CoreDivision.h), judged from what every task of the batch still has to do: those that ended,
// those running (with the part they have converted), those queued behind them (the caller holds
// the batch lock). A task reads its share when it opens its codecs; until then a later division
// replaces it.
void ShareCores(const TFFmpegList& ATasks, const std::set<int>& ARunning, int ANext, int APending, int AAtOnce,
                const std::vector<int64_t>& ADurations, std::vector<TTaskWork>& AWork) {
  using S = TTaskWork::TState;
  if (static_cast<int>(AWork.size()) != ATasks.Count() || ADurations.size() != AWork.size()) return;
  bool opening = false;
  for (size_t i = 0; i < AWork.size(); ++i) {
    const int index = static_cast<int>(i);
    TTaskWork& work = AWork[i];
    work.State = index >= ANext && index < ANext + APending ? S::Queued : S::Ended;
    if (!ARunning.count(index)) continue;
    const TFFmpeg* task = ATasks.Items(index);
    work.Threads = task->CodecThreads();
    work.State = work.Threads < 0 ? S::Opening : S::Running;
    opening = opening || work.State == S::Opening;
    const int64_t total = ADurations[i];
    work.Done = total > 0 ? static_cast<double>(task->ConvertedTime()) / static_cast<double>(total) : 0;
  }
  if (!opening) return;
  const std::vector<int> shares = DivideCores(ProcessorCores(), AAtOnce, AWork);
  for (const int index : ARunning)
    if (AWork[index].State == S::Opening) ATasks.Items(index)->SetCoreShare(shares[index]);
}

// Before a batch runs: gives every task the batch's inputs as files it must not replace, and
// refuses the start of a task whose output another task earlier in the list writes already.
void CheckBatchFiles(TFFmpegList& ATasks) {
  std::vector<TProtectedFile> inputs;
  for (int t = 0; t < ATasks.Count(); ++t) {
    const TFFmpeg* task = ATasks.Items(t);
    for (int i = 0; i < task->NbInputFiles(); ++i) {
      const std::string& name = task->InputFileName(i);
      const std::optional<TFileIdentity> identity = TFileIdentity::Of(LocalFileName(name));
      if (identity && identity->Exists()) inputs.push_back({name, *identity});
    }
  }
  struct TClaim {
    TFileIdentity Identity;
    int Task;
    std::string Name;
  };
  std::vector<TClaim> claims;
  for (int t = 0; t < ATasks.Count(); ++t) {
    TFFmpeg* task = ATasks.Items(t);
    task->SetProtectedFiles(inputs);
    for (int k = 0; k < task->NbOutputFiles(); ++k) {
      const TOutputFileSetup& file = task->OutputFile(k);
      if (k > 0 && &file == &task->OutputFile(k - 1)) continue;  // join mode names one file again
      const std::optional<TFileIdentity> identity = TFileIdentity::Of(LocalFileName(file.file_name));
      if (!identity) continue;
      auto claim = std::find_if(claims.begin(), claims.end(), [&](const TClaim& c) { return c.Identity == *identity; });
      if (claim == claims.end()) {
        claims.push_back({*identity, t, file.file_name});
        continue;
      }
      task->RefuseStart(Format("Output file '%s' is the same file as the output '%s' of task #%d; one file "
                               "cannot take two conversions",
                               file.file_name, claim->Name, claim->Task));
    }
  }
  // Every task opens its files again when it starts, as they are then.
  ATasks.LetGoOfInputs(nullptr);
}

}  // namespace

// ---- batch ----

void TCustomConvexa::Start(int AThreadCount) {
  CheckNotWorking("StartTask");
  CheckBatchFiles(FFFmpegList);
  {
    std::lock_guard<TCriticalSection> guard(FTerminateLock);
    FCompleteTasks = 0;
    FCurrentTask = 0;
    FPendingTasks = TasksCount();
    FBatchPaused = false;
    FTerminated = false;
    FThreadMode = AThreadCount > 0;
    FWorking = true;
    FRunningTasks.clear();
    FAtOnce = std::max(AThreadCount, 1);
    FTaskWork.clear();
    FTaskDurations.clear();
    for (int t = 0; FThreadMode && t < TasksCount(); ++t) {
      FTaskWork.push_back(PlannedWork(*FFFmpegList.Items(t)));
      FTaskDurations.push_back(FFFmpegList.Items(t)->JobOptions().FTotalOutputDuration);
    }
  }
  // Nothing to run: the batch ends at once.
  if (TasksCount() == 0) {
    DoAllTerminated();
  } else {
    for (;;) {
      {
        std::lock_guard<TCriticalSection> guard(FTerminateLock);
        if (FPendingTasks <= 0) break;
      }
      StartNextTask();
      if (FThreadMode) {
        if (AThreadCount <= 1) break;
        --AThreadCount;
      }
    }
  }
  // Records this thread made (a task refused at its start or given no thread, an empty batch's
  // end) while it is the GUI thread.
  if (GetCurrentThreadId() == MainThreadID()) DeliverTerminatesMadeHere(false);
}

void TCustomConvexa::StartNextTask() {
  TFFmpeg* task = nullptr;
  {
    // Claiming and starting happen under the terminate lock: a task that ends meanwhile starts
    // its successor only after this one is claimed, Stop sees every claimed task started, and
    // Pause sees it running (so it starts paused in a paused batch).
    std::lock_guard<TCriticalSection> guard(FTerminateLock);
    if (FPendingTasks <= 0 || *FGone) return;
    --FPendingTasks;
    const int index = FCurrentTask++;
    task = FFFmpegList.Items(index);
    task->ReportInterval = static_cast<int64_t>(FProgressInterval) * 1000;
    task->DetachProbes();
    if (FThreadMode) {
      if (task->StartConvert(true, FThreadPriority)) {
        // The worker waits to be resumed: its share is set before it opens anything. One the
        // system cannot give ends the task as failed from inside ResumeWorker.
        FRunningTasks.insert(index);
        ShareCores(FFFmpegList, FRunningTasks, FCurrentTask, FPendingTasks, FAtOnce, FTaskDurations, FTaskWork);
        if (FBatchPaused) task->Pause();
        (void)task->ResumeWorker();
      }
      return;
    }
    task->SetCoreShare(0);  // alone on the machine
  }
  // Without threads the whole run happens here, outside the lock, so that another thread's Stop
  // is not held up for the length of a conversion.
  task->StartConvert(false, FThreadPriority);
}

void TCustomConvexa::Pause() {
  std::lock_guard<TCriticalSection> guard(FTerminateLock);
  FBatchPaused = true;
  FFFmpegList.PauseAll();
}

void TCustomConvexa::Resume() {
  std::lock_guard<TCriticalSection> guard(FTerminateLock);
  FBatchPaused = false;
  FFFmpegList.ResumeAll();
}

void TCustomConvexa::Stop(bool AWaitFor) {
  {
    // Taken after any claim under way has started its task.
    std::lock_guard<TCriticalSection> guard(FTerminateLock);
    FPendingTasks = 0;
    FBatchPaused = false;
  }
  FFFmpegList.CancelAll(AWaitFor);
  // Records this thread made (a task whose notice no thread could carry) wait for no queued
  // delivery either.
  if (GetCurrentThreadId() == MainThreadID()) DeliverTerminatesMadeHere(AWaitFor);
}

// ---- events ----

void TCustomConvexa::DoTerminate(TObject* Sender) {
  // Without threads the records go out on this thread once the lock is let go, in order.
  std::vector<TTerminateInfo> direct;
  {
    std::lock_guard<TCriticalSection> guard(FTerminateLock);
    if (*FGone) return;
    const int index = FFFmpegList.IndexOfSender(Sender);
    if (OnTerminate) {
      TTerminateInfo info = TerminateRecord(*FFFmpegList.Items(index), index, FHandlerFailures);
      if (FThreadMode)
        PostTerminate(std::move(info));
      else
        direct.push_back(std::move(info));
    }
    ++FCompleteTasks;
    FRunningTasks.erase(index);
    if (FPendingTasks > 0) {
      if (FThreadMode) StartNextTask();
    } else if (FCompleteTasks >= TasksCount() && !FTerminated) {
      TTerminateInfo end = EndBatch(FTerminated);
      if (OnTerminate) {
        if (FThreadMode)
          PostTerminate(std::move(end));
        else
          direct.push_back(std::move(end));
      }
    }
    // The cores this task used go to the tasks still opening their codecs.
    if (FThreadMode)
      ShareCores(FFFmpegList, FRunningTasks, FCurrentTask, FPendingTasks, FAtOnce, FTaskDurations, FTaskWork);
  }
  // A handler may free the component: the shared mark tells whether it is still there.
  const std::shared_ptr<std::atomic<bool>> gone = FGone;
  for (const TTerminateInfo& info : direct) {
    if (*gone) return;
    DeliverDirectly(OnTerminate, this, info, *gone);
  }
}

void TCustomConvexa::PostTerminate(TTerminateInfo AInfo) {
  // Queued calls made on the GUI thread run at once (here, under the batch lock): there the record
  // waits for the Start that made it.
  const bool onGui = GetCurrentThreadId() == MainThreadID();
  const bool due = FTerminateNews.Put(std::move(AInfo), !onGui, [this] {
    FNews.QueueInMainThread([this](const TLiveness::TAlive& AAlive) { DeliverTerminateNews(AAlive); });
  });
  FTerminatesDue = FTerminatesDue || due;
}

void TCustomConvexa::DeliverTerminateNews(const TLiveness::TAlive& AAlive) {
  const std::shared_ptr<std::atomic<bool>> gone = FGone;
  auto alive = [&] { return AAlive() && !*gone; };
  for (size_t budget = FTerminateNews.StartDelivery(); budget > 0; --budget) {
    if (!alive()) return;
    // The batch's end waits while a task's end is being handled (this delivery runs inside that
    // handler's wait): it is delivered once the handler has returned.
    TTerminateInfo info;
    const bool taken = FTerminateNews.TakeFirst(info, [this](const TTerminateInfo& AInfo) {
      return AInfo.TaskIndex != -1 || FTaskEndsDelivering == 0;
    });
    if (!taken) {
      if (!FTerminateNews.Empty()) FBatchEndHeldBack = true;
      return;
    }
    if (info.TaskIndex < 0) {
      DeliverDirectly(OnTerminate, this, info, *gone);
      continue;
    }
    // From here on this task's end is being delivered, its progress handler included: a delivery
    // inside either handler's wait (Stop(true)) holds the batch's end back until both returned.
    ++FTaskEndsDelivering;
    // The task's progress not yet delivered goes first: no progress comes after its end.
    TProgressInfo last;
    if (FProgressNews.TakeIndex(info.TaskIndex, last)) {
      try {
        FireProgress(last);
      } catch (...) {
        if (!alive()) {
          PassToApplication(this, *gone);
          return;
        }
        FHandlerFailures.Keep(info.TaskIndex);
      }
      if (!alive()) return;
    }
    // A handler of the task's news that raised once the record was made (the report handed on
    // above, or one delivered on its own meanwhile) fails the task as well.
    TakeHandlerFailure(info, FHandlerFailures);
    DeliverDirectly(OnTerminate, this, info, *gone);
    if (!alive()) return;
    // The batch's end held back meanwhile goes on in this delivery.
    if (--FTaskEndsDelivering == 0 && std::exchange(FBatchEndHeldBack, false)) ++budget;
  }
}

void TCustomConvexa::DeliverTerminatesMadeHere(bool AAll) {
  bool due = false;
  {
    std::lock_guard<TCriticalSection> guard(FTerminateLock);
    due = std::exchange(FTerminatesDue, false);
  }
  if (due || AAll) DeliverPendingTerminates();
}

void TCustomConvexa::DeliverPendingTerminates() {
  // A queued delivery still on its way finds nothing left.
  DeliverTerminateNews([] { return true; });
}

void TCustomConvexa::DoAllTerminated() {
  TTerminateInfo end;
  {
    std::lock_guard<TCriticalSection> guard(FTerminateLock);
    end = EndBatch(FTerminated);
    if (!OnTerminate) return;
    if (FThreadMode) {
      PostTerminate(std::move(end));
      return;
    }
  }
  const std::shared_ptr<std::atomic<bool>> gone = FGone;  // the handler may free the component
  DeliverDirectly(OnTerminate, this, end, *gone);
}

void TCustomConvexa::DoProgress(TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS, float AQuality,
                                float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration,
                                int64_t ATotalDuration) {
  if (!OnProgress || *FGone) return;
  const int index = FFFmpegList.IndexOfSender(Sender);
  FHandlerFailures.Raise(index);
  TProgressInfo info{index,      AFileIndex,   AFrameNumber,     AFPS,          AQuality,
                     ABitRate,   ACurrentSize, ACurrentDuration, ATotalDuration};
  if (!FTriggerEventInMainThread || GetCurrentThreadId() == MainThreadID()) {
    // Nothing of the component is touched once the handler has returned: it may be gone.
    FireProgress(info);
    return;
  }
  // Posted: the worker goes on at once. A record not yet delivered is replaced by this newer one.
  FProgressNews.Put(index, info, [this] {
    FNews.QueueInMainThread([this](const TLiveness::TAlive& AAlive) {
      DeliverNews(FProgressNews, AAlive, *FGone, FHandlerFailures,
                  [this](TProgressInfo& AInfo) { FireProgress(AInfo); });
    });
  });
}

void TCustomConvexa::DoPreviewBitmap(TObject* Sender, TBitmap* ABitmap, int AFrameNumber, int64_t APTS) {
  if (!OnPreviewBitmap || *FGone) return;
  const int index = FFFmpegList.IndexOfSender(Sender);
  FHandlerFailures.Raise(index);
  if (!FTriggerEventInMainThread || GetCurrentThreadId() == MainThreadID()) {
    FirePreviewBitmap(TPreviewInfo{index, ABitmap, AFrameNumber, APTS});
    return;
  }
  // The engine's picture is valid only during this call: the GUI thread gets a copy.
  auto copy = std::make_shared<TBitmap>();
  if (ABitmap) copy->Assign(ABitmap);
  TPreviewNews news{TPreviewInfo{index, ABitmap ? copy.get() : nullptr, AFrameNumber, APTS}, ABitmap ? copy : nullptr};
  FPreviewNews.Put(index, std::move(news), [this] {
    FNews.QueueInMainThread([this](const TLiveness::TAlive& AAlive) {
      DeliverNews(FPreviewNews, AAlive, *FGone, FHandlerFailures,
                  [this](TPreviewNews& ANews) { FirePreviewBitmap(ANews.Info); });
    });
  });
}

void TCustomConvexa::DoCustomHook(TObject* Sender, TBitmap* ABitmap, int AFrameNumber, int64_t APTS, bool& AUpdate,
                                  bool& AStopHook) {
  const TCustomHookEvent handler = OnCustomHook;
  if (!handler || *FGone) return;
  THookInfo info{FFFmpegList.IndexOfSender(Sender), ABitmap, AFrameNumber, APTS, AUpdate, AStopHook};
  // The bitmap's own lock, for drawing on it; the picture belongs to this task alone.
  TCanvas* canvas = ABitmap ? ABitmap->Canvas() : nullptr;
  if (canvas) canvas->Lock();
  struct TUnlock {
    TCanvas* Canvas;
    ~TUnlock() {
      if (Canvas) Canvas->Unlock();
    }
  } unlock{canvas};
  // Always on the worker: the handler works on the picture before it is encoded.
  handler(this, &info);
  AUpdate = info.Update;
  AStopHook = info.StopHook;
}

void TCustomConvexa::FirePreviewBitmap(const TPreviewInfo& AInfo) {
  // A copy: the handler may free the component, and with it the event.
  const TPreviewBitmapEvent handler = OnPreviewBitmap;
  if (handler) handler(this, AInfo);
}

void TCustomConvexa::FireProgress(TProgressInfo& AInfo) {
  const TProgressEvent handler = OnProgress;
  if (handler) handler(this, &AInfo);
}
