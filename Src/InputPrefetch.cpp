#include "Src/InputPrefetch.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "Src/AVUtilStubs.h"
#include "Src/FFmpegException.h"
#include "Src/UnicodeProtocol.h"
#include "platform/core/Thread.h"

namespace {

// The living prefetch, and the lock that guards the pointer.
std::mutex& CurrentLock() {
  static std::mutex lock;
  return lock;
}

TInputPrefetch*& Current() {
  static TInputPrefetch* current = nullptr;
  return current;
}

std::unique_ptr<AVDictionary, TDictionaryDeleter> Copied(const AVDictionary* ADictionary) {
  AVDictionary* copy = nullptr;
  if (ADictionary) av::av_dict_copy(&copy, ADictionary, 0);
  return std::unique_ptr<AVDictionary, TDictionaryDeleter>(copy);
}

// Whether every entry of A is in B with the same value.
bool Within(const AVDictionary* A, const AVDictionary* B) {
  for (const AVDictionaryEntry* e = nullptr; (e = av::av_dict_get(A, "", e, AV_DICT_IGNORE_SUFFIX));) {
    const AVDictionaryEntry* other = av::av_dict_get(B, e->key, nullptr, 0);
    if (!other || std::string_view(other->value) != e->value) return false;
  }
  return true;
}

bool SameEntries(const AVDictionary* A, const AVDictionary* B) { return Within(A, B) && Within(B, A); }

// A file opened ahead is opened from its start, as a local file.
bool OpensAhead(const TInputReopen& AHow) { return !AHow.ByteStream && AHow.StartTime == 0; }

// How AHow opens its file, for another file: the same format, decoders, options and program.
TInputReopen OpeningOf(const TInputReopen& AHow, const std::string& AFileName) {
  TInputReopen how;
  how.FileName = AFileName;
  how.Format = AHow.Format;
  how.VideoId = AHow.VideoId;
  how.AudioId = AHow.AudioId;
  how.SubtitleId = AHow.SubtitleId;
  how.ContextOptions = Copied(AHow.ContextOptions.get());
  how.Params = Copied(AHow.Params.get());
  how.ProgramId = AHow.ProgramId;
  return how;
}

bool OpenedAlike(const TInputReopen& A, const TInputReopen& B) {
  return A.Format == B.Format && A.VideoId == B.VideoId && A.AudioId == B.AudioId && A.SubtitleId == B.SubtitleId &&
         A.ProgramId == B.ProgramId && SameEntries(A.ContextOptions.get(), B.ContextOptions.get()) &&
         SameEntries(A.Params.get(), B.Params.get());
}

}  // namespace

TInputPrefetch::TInputPrefetch(std::vector<std::string> AFiles) : FFiles(std::move(AFiles)) {
  {
    const std::lock_guard guard(CurrentLock());
    if (Current()) return;
    Current() = this;
    FRegistered = true;
  }
  try {
    for (int i = 0; i < kThreads; ++i) FThreads.push_back(StartSystemThread([this] { Run(); }));
  } catch (const std::exception&) {  // no thread to be had (std::system_error), no memory
    // Fewer threads open the files ahead; with none, the engines open every file themselves.
  }
}

TInputPrefetch::~TInputPrefetch() {
  if (!FRegistered) return;
  {
    const std::lock_guard guard(CurrentLock());
    Current() = nullptr;
  }
  {
    const std::lock_guard guard(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  for (std::thread& thread : FThreads) thread.join();
  for (TReady& ready : FReady) Close(ready);
  for (AVFormatContext*& context : FToClose) CloseInputFile(&context);
}

void TInputPrefetch::Close(TReady& AReady) { CloseInputFile(&AReady.Context); }

int TInputPrefetch::Interrupt(void* AThis) { return static_cast<TInputPrefetch*>(AThis)->FStop.load() ? 1 : 0; }

void TInputPrefetch::Open(const TWay& AWay, TReady& AReady) {
  const TInputReopen how = OpeningOf(AWay.How, AReady.FileName);
  TEngineOptions options;
  options.Fverbose = AWay.Verbose;
  TEngineInputs inputs(nullptr, AVIOInterruptCB{Interrupt, this}, false);
  inputs.ProbeWithoutCodecLock();
  TEngineInputs::TOpening opening;
  const TLibraryLogHold hold(AReady.Log);
  try {
    AReady.Timestamp = inputs.OpenContext(how, options, opening);
    AReady.Context = opening.Take();
  } catch (const std::exception&) {
    // The engine opens the file itself and says why it cannot.
  }
}

void TInputPrefetch::Run() {
  std::unique_lock lock(FLock);
  for (;;) {
    FChanged.wait(lock, [this] {
      return FStop || !FToClose.empty() ||
             (FWay && FReady.size() + FOpening.size() < kAhead && std::max(FNext, FPassed) < FFiles.size());
    });
    if (!FToClose.empty()) {
      std::vector<AVFormatContext*> closing = std::move(FToClose);
      FToClose.clear();
      lock.unlock();
      for (AVFormatContext*& context : closing) CloseInputFile(&context);
      lock.lock();
      continue;
    }
    if (FStop) break;
    FNext = std::max(FNext, FPassed);
    const std::size_t index = FNext++;
    const std::string& file = FFiles[index];
    // Only what opening cannot keep waiting: a pipe among the files would hold the thread.
    struct stat st {};
    const std::optional<TFileStamp> stamp = TFileStamp::Of(file);
    if (!stamp || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    FOpening.push_back(index);
    lock.unlock();
    TReady ready{index, file, *stamp, nullptr, 0, {}};
    Open(*FWay, ready);  // FWay is set once and never changed
    lock.lock();
    std::erase(FOpening, index);
    ++FOpened;
    if (index + 1 < FPassed)
      Close(ready);  // the add went past it meanwhile
    else if (ready.Context)
      FReady.insert(std::upper_bound(FReady.begin(), FReady.end(), index,
                                     [](std::size_t AIndex, const TReady& AOther) { return AIndex < AOther.Index; }),
                    std::move(ready));
    FChanged.notify_all();
  }
}

bool TInputPrefetch::CloseLater(AVFormatContext*& AContext) {
  const std::lock_guard guard(CurrentLock());
  TInputPrefetch* prefetch = Current();
  if (!prefetch || !AContext) return false;
  {
    const std::lock_guard lock(prefetch->FLock);
    prefetch->FToClose.push_back(std::exchange(AContext, nullptr));
  }
  prefetch->FChanged.notify_all();
  return true;
}

std::size_t TInputPrefetch::Asked(const std::string& AFileName) {
  std::size_t index = FPassed;
  while (index < FFiles.size() && FFiles[index] != AFileName) ++index;
  if (index == FFiles.size()) return index;
  FPassed = index + 1;
  // The contexts of the files before it were passed over: the add took them otherwise or not at
  // all. The thread goes on after it.
  while (!FReady.empty() && FReady.front().Index < index) {
    Close(FReady.front());
    FReady.pop_front();
  }
  return index;
}

AVFormatContext* TInputPrefetch::Take(const TInputReopen& AHow, const TEngineOptions& AOptions, THeldLibraryLog& ALog,
                                      int64_t& ATimestamp) {
  if (!OpensAhead(AHow)) return nullptr;
  std::unique_lock lock(FLock);
  const std::size_t index = Asked(AHow.FileName);
  if (!FWay) {
    // The first file asked for shows how the others are opened; its engine opens it itself.
    FWay.emplace(TWay{OpeningOf(AHow, {}), AOptions.Fverbose});
    lock.unlock();
    FChanged.notify_all();
    return nullptr;
  }
  FChanged.notify_all();
  if (index == FFiles.size() || !OpenedAlike(AHow, FWay->How) || AOptions.Fverbose != FWay->Verbose) return nullptr;
  // The file may be being opened now.
  FChanged.wait(lock, [&] { return std::find(FOpening.begin(), FOpening.end(), index) == FOpening.end(); });
  if (FReady.empty() || FReady.front().Index != index) return nullptr;
  TReady ready = std::move(FReady.front());
  FReady.pop_front();
  lock.unlock();
  FChanged.notify_all();
  // A file written to or replaced since it was opened here is opened again as it is now.
  if (TFileStamp::Of(AHow.FileName) != std::optional<TFileStamp>(ready.Stamp)) {
    Close(ready);
    return nullptr;
  }
  ++FTaken;
  ALog = std::move(ready.Log);
  ATimestamp = ready.Timestamp;
  return std::exchange(ready.Context, nullptr);
}

AVFormatContext* TInputPrefetch::TakeOpened(const TInputReopen& AHow, const TEngineOptions& AOptions,
                                            THeldLibraryLog& ALog, int64_t& ATimestamp) {
  const std::lock_guard guard(CurrentLock());
  return Current() ? Current()->Take(AHow, AOptions, ALog, ATimestamp) : nullptr;
}

int TInputPrefetch::Opened() {
  const std::lock_guard guard(FLock);
  return FOpened;
}

int TInputPrefetch::Taken() { return FTaken.load(); }
