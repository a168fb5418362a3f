#pragma once
// The signals between one engine's worker and the threads that stop, cancel or free its run
// (TRunSignals). The engine and each of its threads hold a reference of their own
// (std::shared_ptr): the events a worker signals as its very last action stay valid however soon
// a waiter frees the engine on seeing them. Every member is safe from any thread.

#include <pthread.h>

#include <atomic>
#include <mutex>

#include "platform/core/SyncObjs.h"
#include "platform/core/Types.h"

class TRunSignals {
 public:
  TEvent StopEvent{true, true};       // reset while a worker runs
  TEvent TermEvent{true, true};       // reset while a never-started task's termination is delivered
  std::atomic<int> NotifyThreads{0};  // termination threads of Cancel still running
  std::atomic<DWORD> NotifyThreadId{0};  // the thread delivering that notice
  std::atomic<bool> AbortIO{false};   // a stop found the worker stuck: inputs and outputs give up
  // Bumped by the worker at every packet it reads and writes: a stop gives the outputs up only
  // when this stands still (a write to a stalled pipe), never while the encoders are draining.
  std::atomic<uint64_t> Progress{0};
  // The worker is inside a Stop(true) wait of some engine (a handler of its run stopping
  // others): another worker's wait leaves it out, so two such handlers never wait for each other.
  std::atomic<int> WaitingInStop{0};
  std::atomic<bool> FreeOwnerAfterRun{false};  // FreeWhenRunEnds: the worker frees the engine

  // The worker, around its whole run: it is the calling thread's worker signals from EnterWorker
  // to LeaveWorker, and a read it blocks in can be woken (WakeReader) meanwhile.
  void EnterWorker();
  void LeaveWorker();
  // Wakes a read of the worker blocked in the system (a stalled pipe or device); nothing when no
  // worker runs.
  void WakeReader();
  // Stop(true)'s wait for the worker to signal StopEvent: the GUI thread serves the calls other
  // threads make into it meanwhile; a blocked read is woken until the worker ends, and the outputs
  // are given up (AbortIO) once the worker has made no progress for two seconds. False, without
  // waiting on, when the caller is itself a worker waiting in a stop and this worker is one too.
  [[nodiscard]] bool WaitForWorker();

  // The signals of the engine whose worker is the calling thread; nullptr on other threads.
  [[nodiscard]] static TRunSignals* OfCallingWorker() { return tWorker; }

 private:
  static thread_local TRunSignals* tWorker;
  // The worker's system thread while it runs, for waking a read blocked in the system.
  std::mutex FReaderLock;
  pthread_t FReader{};
  bool FReading = false;
};
