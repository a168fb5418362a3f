#pragma once
// Opening and probing, on a thread of its own, the files an add of many files is about to take.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Src/EngineInputs.h"
#include "Src/FFmpegLogger.h"
#include "Src/FileIdentity.h"

// While it lives, threads of its own open the local files it was given, in their order (two
// files at once), at most a few files ahead of the one last taken, as engines open them
// (TEngineInputs::OpenContext). The engine that describes one of them takes the ready context
// instead of opening the file again (TakeOpened): the file is read once, and while the engine's
// thread sets up one task the next files are being probed. How to open them it learns from the
// first file an engine asks for, which that engine opens itself; a file asked for otherwise
// (other input options, a seek), a file that was changed since it was opened here, that failed
// to open or that is not a regular file is opened by the engine, which then reports what goes
// wrong. The threads also close the files the engines let go of (CloseLater). Whatever was not
// taken is closed when the prefetch goes. One prefetch works at a time: a second made while one
// lives opens nothing. The libraries must be loaded.
class TInputPrefetch {
 public:
  explicit TInputPrefetch(std::vector<std::string> AFiles);
  ~TInputPrefetch();
  TInputPrefetch(const TInputPrefetch&) = delete;
  TInputPrefetch& operator=(const TInputPrefetch&) = delete;

  // The context of the file AHow names, opened ahead the way AHow and AOptions say by the living
  // prefetch, now the caller's, with the library text its opening logged (for the caller to log
  // as its own) and the timestamp the input starts at; nullptr when there is none. Waits while
  // the file is being opened. Contexts of files before it in the order that were not taken are
  // closed. Not to be called holding the codec lock.
  [[nodiscard]] static AVFormatContext* TakeOpened(const TInputReopen& AHow, const TEngineOptions& AOptions,
                                                   THeldLibraryLog& ALog, int64_t& ATimestamp);

  // Hands AContext (a local file's, let go of by an engine) to the living prefetch's threads to
  // close, and empties it; false (AContext kept) when no prefetch lives. Contexts handed over are
  // closed by the time the prefetch has gone.
  static bool CloseLater(AVFormatContext*& AContext);

  // How many files the living prefetch opened so far, and how many of them engines took (for
  // tests).
  [[nodiscard]] int Opened();
  [[nodiscard]] int Taken();

 private:
  struct TReady {
    std::size_t Index = 0;  // in FFiles
    std::string FileName;
    TFileStamp Stamp;  // the file as it was just before it was opened
    AVFormatContext* Context = nullptr;
    int64_t Timestamp = 0;
    THeldLibraryLog Log;
  };
  // How the files are opened: learnt from the first one asked for.
  struct TWay {
    TInputReopen How;  // without a file name
    int Verbose = 0;
  };
  static constexpr std::size_t kAhead = 8;  // contexts ready or being opened at most
  static constexpr int kThreads = 2;         // files opened at once

  void Run();
  void Open(const TWay& AWay, TReady& AReady);
  [[nodiscard]] AVFormatContext* Take(const TInputReopen& AHow, const TEngineOptions& AOptions, THeldLibraryLog& ALog,
                                      int64_t& ATimestamp);
  // Notes that the file AFileName is asked for now: the files before it are of no more use.
  // Answers its index, FFiles.size() when it is none of them.
  std::size_t Asked(const std::string& AFileName);
  static void Close(TReady& AReady);
  static int Interrupt(void* AThis);

  const std::vector<std::string> FFiles;
  bool FRegistered = false;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::optional<TWay> FWay;
  std::deque<TReady> FReady;  // in the files' order
  std::vector<AVFormatContext*> FToClose;
  std::size_t FNext = 0;              // the index of the file opened next
  std::vector<std::size_t> FOpening;  // the indexes of the files being opened now
  std::size_t FPassed = 0;            // the files before this index were asked for (the last of them) or passed over
  int FOpened = 0;
  std::atomic<int> FTaken{0};
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FThreads;
};
