// The notification threads of the converter component's terminate records.

#include "Src/ConvexaNotifications.h"

#include <algorithm>

#include "Src/FFUtils.h"

// Delivers one terminate record on a thread of its own. The end-of-batch record (TaskIndex -1)
// first waits until every task record handed out before it has been delivered. After its handler
// the thread touches only the shared notification state: the handler may have freed the component.
class TConvexaNotifications::TRecordThread : public TThread {
 public:
  TRecordThread(TTerminateEvent AOnTerminate, TObject* ASender, std::shared_ptr<TConvexaNotifications> ANotify,
                const TTerminateInfo& ATerminateInfo)
      : TThread(true),
        FOnTerminate(std::move(AOnTerminate)),
        FSender(ASender),
        FNotify(std::move(ANotify)),
        FTerminateInfo(ATerminateInfo) {}

 protected:
  void Execute() override {
    const bool batchEnd = FTerminateInfo.TaskIndex == -1;
    if (batchEnd) {
      std::unique_lock<std::mutex> lock(FNotify->FLock);
      FNotify->FChanged.wait(lock, [this] { return FNotify->FTaskRecordsInFlight == 0 || FNotify->FClosed; });
    }
    struct TDone {
      TConvexaNotifications& Notify;
      bool BatchEnd;
      ~TDone() {
        if (BatchEnd) return;
        std::lock_guard<std::mutex> lock(Notify.FLock);
        --Notify.FTaskRecordsInFlight;
        Notify.FChanged.notify_all();
      }
    } done{*FNotify, batchEnd};
    // A component being destroyed delivers nothing more.
    if (FOnTerminate && !FNotify->FClosed) FOnTerminate(FSender, FTerminateInfo);
  }

 private:
  TTerminateEvent FOnTerminate;
  TObject* FSender;
  std::shared_ptr<TConvexaNotifications> FNotify;
  TTerminateInfo FTerminateInfo;
};

void TConvexaNotifications::Deliver(const TTerminateEvent& AHandler, TObject* ASender, const TTerminateInfo& AInfo) {
  Reap(false);
  TOwnedThread thread(new TRecordThread(AHandler, ASender, shared_from_this(), AInfo));
  TThread* started = thread.get();
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (AInfo.TaskIndex != -1) ++FTaskRecordsInFlight;
    FThreads.push_back(std::move(thread));
  }
  started->Start();
}

std::vector<TOwnedThread> TConvexaNotifications::TakeEnded(bool& AFromNotification) {
  const DWORD self = GetCurrentThreadId();
  std::vector<TOwnedThread> ended;
  std::lock_guard<std::mutex> lock(FLock);
  for (auto it = FThreads.begin(); it != FThreads.end();) {
    AFromNotification = AFromNotification || (*it)->ThreadID() == self;
    if ((*it)->Finished()) {
      ended.push_back(std::move(*it));
      it = FThreads.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

std::vector<TOwnedThread> TConvexaNotifications::TakeAll() {
  std::vector<TOwnedThread> all;
  std::lock_guard<std::mutex> lock(FLock);
  all.swap(FThreads);
  return all;
}

void TConvexaNotifications::Reap(bool AAll) {
  bool fromNotification = false;
  (void)TakeEnded(fromNotification);  // joins threads that have returned from Execute
  // A handler of one notification cannot wait for the others: the end-of-batch notification
  // waits for this very one, and two task handlers stopping at once would wait for each other.
  // Nor can a worker's handler: a notification's handler may be stopping that worker.
  if (!AAll || fromNotification || TCustomFFmpeg::OnAnyWorker()) return;
  // A handler may be waiting for the GUI thread (CallInMainThread): the wait keeps serving it.
  (void)WaitServingCalls([this] {
    std::lock_guard<std::mutex> lock(FLock);
    return std::all_of(FThreads.begin(), FThreads.end(), [](const auto& t) { return t->Finished(); });
  });
  (void)TakeAll();
}

void TConvexaNotifications::Close() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FClosed = true;
  }
  FChanged.notify_all();
  const DWORD self = GetCurrentThreadId();
  (void)WaitServingCalls([this, self] {
    std::lock_guard<std::mutex> lock(FLock);
    return std::all_of(FThreads.begin(), FThreads.end(),
                       [self](const auto& t) { return t->Finished() || t->ThreadID() == self; });
  });
  // Joined; the caller's own thread (a handler freeing the component) goes to the main thread.
  (void)TakeAll();
}
