#pragma once
// The converter component's news for the GUI thread: per task the newest record of a kind not yet
// delivered (TNewsBox: progress, preview pictures), every record of a kind that is never
// coalesced in the order it came (TNewsQueue: the terminate records), the failures of handlers
// that ran there (THandlerFailures), and the delivery that hands the records of a box to the
// handlers (DeliverNews).
//
// Locks: the lock of a news box or queue and that of the handler failures are leaves (nothing is
// taken under them but the queue of calls for the GUI thread); no handler runs under them.

#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "Src/FFUtils.h"

// The news of one kind, per task index: the newest record not yet delivered. A queued delivery is
// under way while the flag is set; the next record after its start queues another.
template <typename TRecord>
class TNewsBox {
 public:
  // Worker thread: keeps ARecord as task AIndex's newest, replacing one not yet delivered. When no
  // delivery is under way, marks one so and calls AQueueDelivery (with the box's lock held) to
  // queue it for the GUI thread.
  template <typename TQueue>
  void Put(int AIndex, TRecord ARecord, TQueue&& AQueueDelivery) {
    std::lock_guard<std::mutex> guard(FLock);
    FPending[AIndex] = std::move(ARecord);
    if (FQueued) return;
    FQueued = true;
    AQueueDelivery();
  }

  // GUI thread, at the start of a delivery: how many records it takes at most (those present now).
  // Records that come meanwhile queue the next delivery, so the GUI thread gets back to its loop
  // between them.
  size_t StartDelivery() {
    std::lock_guard<std::mutex> guard(FLock);
    FQueued = false;
    return FPending.size();
  }

  // Takes the first record (the lowest task index), false when none is left. Records are taken one
  // at a time, so a delivery that runs inside a handler's wait (Stop(true) serves queued calls)
  // goes on with the same records and no task's news arrives out of order.
  bool Take(int& AIndex, TRecord& ARecord) {
    std::lock_guard<std::mutex> guard(FLock);
    if (FPending.empty()) return false;
    auto first = FPending.begin();
    AIndex = first->first;
    ARecord = std::move(first->second);
    FPending.erase(first);
    return true;
  }

  // Takes task AIndex's record, false when it has none (a delivery of other news that must not
  // overtake it hands it on first).
  bool TakeIndex(int AIndex, TRecord& ARecord) {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FPending.find(AIndex);
    if (it == FPending.end()) return false;
    ARecord = std::move(it->second);
    FPending.erase(it);
    return true;
  }

 private:
  std::mutex FLock;
  std::map<int, TRecord> FPending;  // under FLock
  bool FQueued = false;             // under FLock
};

// The news of one kind that is never coalesced: every record not yet delivered, oldest first. A
// queued delivery is under way while the flag is set; the next record after its start queues
// another.
template <typename TRecord>
class TNewsQueue {
 public:
  // Any thread: appends ARecord. When no delivery is under way and AQueueNow, marks one so and
  // calls AQueueDelivery (with the queue's lock held) to queue it for the GUI thread. Without
  // AQueueNow (the GUI thread itself, whose queued calls would run at once, here) nothing is
  // queued: true when no delivery is under way either, so that the caller starts one itself once
  // it holds no lock.
  template <typename TQueue>
  [[nodiscard]] bool Put(TRecord ARecord, bool AQueueNow, TQueue&& AQueueDelivery) {
    std::lock_guard<std::mutex> guard(FLock);
    FPending.push_back(std::move(ARecord));
    if (FQueued) return false;
    if (!AQueueNow) return true;
    FQueued = true;
    AQueueDelivery();
    return false;
  }

  // GUI thread, at the start of a delivery: how many records it takes at most (those present now).
  size_t StartDelivery() {
    std::lock_guard<std::mutex> guard(FLock);
    FQueued = false;
    return FPending.size();
  }

  // Takes the oldest record when AMayGo (asked under the lock) lets it go now; false when none is
  // left or the oldest must wait. Records are taken one at a time, so a delivery that runs inside a
  // handler's wait goes on with the same records, in order.
  template <typename TMayGo>
  bool TakeFirst(TRecord& ARecord, TMayGo&& AMayGo) {
    std::lock_guard<std::mutex> guard(FLock);
    if (FPending.empty() || !AMayGo(FPending.front())) return false;
    ARecord = std::move(FPending.front());
    FPending.pop_front();
    return true;
  }

  [[nodiscard]] bool Empty() {
    std::lock_guard<std::mutex> guard(FLock);
    return FPending.empty();
  }

 private:
  std::mutex FLock;
  std::deque<TRecord> FPending;  // under FLock
  bool FQueued = false;          // under FLock
};

// A handler of a posted event raised: the task's worker raises it again at its next event (or its
// end), so the task fails with it as if the handler had run on the worker.
class THandlerFailures {
 public:
  // Keeps the exception being handled as task ATaskIndex's failure; the first one counts.
  void Keep(int ATaskIndex);
  // Raises task ATaskIndex's kept failure, once; nothing when none is kept.
  void Raise(int ATaskIndex);

 private:
  std::mutex FLock;
  std::map<int, std::exception_ptr> FFailures;  // under FLock
};

// GUI thread: delivers the records ABox holds when it starts, one at a time, each to AFire (which
// gets a copy of its own: another delivery may run while its handler waits). The component is
// asked after every handler before it is touched again, for a handler may free it: the delivery
// ends once AAlive answers false or AGoing is set. A handler that raises while the component lives
// leaves its failure to the task's worker.
template <typename TRecord, typename TFire>
void DeliverNews(TNewsBox<TRecord>& ABox, const TLiveness::TAlive& AAlive, const std::atomic<bool>& AGoing,
                 THandlerFailures& AFailures, TFire&& AFire) {
  int index = 0;
  TRecord record;
  for (size_t budget = ABox.StartDelivery(); budget > 0; --budget) {
    if (!AAlive() || AGoing || !ABox.Take(index, record)) return;
    try {
      AFire(record);
    } catch (...) {
      if (!AAlive()) throw;
      AFailures.Keep(index);
    }
  }
}
