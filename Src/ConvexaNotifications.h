#pragma once
// The notification threads of the converter component: in thread mode each terminate record is
// delivered to OnTerminate on a short-lived thread of its own.
//
// Shared (std::shared_ptr) between the component and its threads, which use it after their handler
// has returned: a handler may have freed the component by then. Its lock is a leaf: nothing else is
// taken under it, and no handler runs under it.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Src/Convexa.h"
#include "platform/core/Thread.h"

class TConvexaNotifications : public std::enable_shared_from_this<TConvexaNotifications> {
 public:
  TConvexaNotifications() = default;
  TConvexaNotifications(const TConvexaNotifications&) = delete;
  TConvexaNotifications& operator=(const TConvexaNotifications&) = delete;

  // Joins the threads that have ended, then delivers AInfo to AHandler (a copy taken now) on a
  // thread of its own, ASender as the sender. The end-of-batch record (TaskIndex -1) first waits
  // there until every task record handed out before it has been delivered. The caller holds the
  // batch lock, so the records are handed out in the order they were made.
  void Deliver(const TTerminateEvent& AHandler, TObject* ASender, const TTerminateInfo& AInfo);
  // Joins the threads that have ended; with AAll waits for every one, unless the caller is itself
  // a notification thread or a worker (whose handler may be what one of them waits for). On the
  // GUI thread the wait serves the calls queued for it.
  void Reap(bool AAll);
  // The component is going: nothing more is delivered from here on.
  void Refuse() { FClosed = true; }
  [[nodiscard]] bool Closed() const { return FClosed; }
  // The component is going: the end-of-batch notification waits no longer, nothing more is
  // delivered, and every thread but the caller's own is waited for and joined (the caller's own,
  // a handler freeing the component, goes to the main thread).
  void Close();

 private:
  class TRecordThread;

  // Joined threads go when the vector does: the caller lets it go with no lock held.
  [[nodiscard]] std::vector<TOwnedThread> TakeEnded(bool& AFromNotification);
  [[nodiscard]] std::vector<TOwnedThread> TakeAll();

  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<TOwnedThread> FThreads;  // under FLock
  int FTaskRecordsInFlight = 0;        // under FLock; the end-of-batch thread waits for 0
  std::atomic<bool> FClosed{false};    // the component is going: nothing more is delivered
};
