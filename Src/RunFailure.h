#pragma once
// Why a conversion run failed, or what a stop left of it (TRunFailure): the engine's fatal flag
// and message. Written by the thread that runs or ends the run (the worker, the caller of a run
// without a worker, Cancel's notice thread) and read from any thread.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Src/FFmpegException.h"
#include "platform/core/Object.h"

class TRunFailure {
 public:
  // Runs AStep, turning an exception it raises (Exception, or a standard one: no memory,
  // OutOfMemoryText; no thread) into the failure (logged at llQuiet as ASender's); the last one
  // counts.
  void GuardedStep(TObject* ASender, const std::function<void()>& AStep);
  // No failure and no message.
  void Clear();
  // No failure; the message stays.
  void ClearFailed() { FFailed = false; }
  // A run that was stopped: the message says which outputs (AOutputs, those holding what the run
  // wrote) are incomplete, or that nothing was written; no failure.
  void NoteStopped(const std::vector<std::string>& AOutputs);
  // A run that failed and deleted the incomplete files AOutputs: the message says so.
  void NoteDeleted(const std::vector<std::string>& AOutputs);
  // A task stopped before its run started.
  void NoteNeverStarted();

  [[nodiscard]] bool Failed() const { return FFailed.load(); }
  [[nodiscard]] std::string Message() const;
  // The failed step and the system's error number of the failure (CauseOf its exception).
  [[nodiscard]] TFailureCause Cause() const;

 private:
  std::atomic<bool> FFailed{false};
  mutable std::mutex FLock;  // a leaf: guards FMessage and FCause
  std::string FMessage;
  TFailureCause FCause;
};
