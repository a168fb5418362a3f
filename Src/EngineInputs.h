#pragma once
// The input files of one conversion job (TEngineInputs): opened, let go of until the run, opened
// again the way they were opened first, and closed. The engine (FFmpeg.h) owns one; its entry
// points (OptInputFile, ReleaseInputs, ReopenInputs, FreeResources) hand over the job's options
// as a const whole and keep writing the options themselves.
// Set-up thread, and the worker at the start of its run (ReopenInputs).

#include <cstdint>  // before the library headers, which need its constant macros

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Src/EngineOptions.h"
#include "Src/FFMediaUtils.h"
#include "Src/FileIdentity.h"
#include "platform/core/Object.h"

// The rate of an input video stream as an output takes it when none is given: the stream's base
// rate, or its average rate where the base rate is implausible (a container that declares its
// time base, such as 1000 a second, for the rate).
[[nodiscard]] AVRational InputFrameRate(AVFormatContext* AInput, AVStream* AStream);

// Whether an input stream carries anything to convert: a sound stream with channels or a picture
// stream with a size, or one that delivered packets while the input was probed. A stream a
// container only declares (an empty program entry) carries nothing and gets no output stream.
[[nodiscard]] bool StreamCarriesData(const AVStream* AStream);

// How one input was opened, so that it can be opened again the same way after ReleaseInputs.
struct TInputReopen {
  std::string FileName;  // as given
  bool ByteStream = false;
  const AVInputFormat* Format = nullptr;
  AVCodecID VideoId = AV_CODEC_ID_NONE, AudioId = AV_CODEC_ID_NONE, SubtitleId = AV_CODEC_ID_NONE;
  std::unique_ptr<AVDictionary, TDictionaryDeleter> ContextOptions;  // the option set's values for the context
  std::unique_ptr<AVDictionary, TDictionaryDeleter> Params;          // the demuxer's parameters
  int ProgramId = 0;
  int64_t StartTime = 0;  // the seek asked for, from the file's own start
  std::vector<AVDiscard> Discards;  // per stream, as the set-up left them
  std::vector<std::pair<AVMediaType, AVCodecID>> Streams;  // what the file held
  int VideoPixels = 0;  // width times height of its first picture stream taken; 0 without one
  std::optional<TFileStamp> Stamp;  // a local file as it was when opened
};

class TEngineInputs {
 public:
  // AOwner: the engine, named in the log; AInterrupt: the libraries' interrupt check every input
  // is opened with (a stop gives up a read that waits for bytes).
  // ALogsFailures: OpenContext logs why an input could not be read (off for opening ahead, whose
  // failures the engine that opens the file again logs).
  TEngineInputs(TObject* AOwner, AVIOInterruptCB AInterrupt, bool ALogsFailures = true)
      : FOwner(AOwner), FInterrupt(AInterrupt), FLogsFailures(ALogsFailures) {}
  TEngineInputs(const TEngineInputs&) = delete;
  TEngineInputs& operator=(const TEngineInputs&) = delete;

  // OpenContext probes without the codec lock, as the prober does: the libraries guard what
  // their decoders share themselves, and files opened ahead on several threads at once would
  // otherwise be probed one at a time.
  void ProbeWithoutCodecLock() { FProbesLocked = false; }

  // An input being opened, released unless it is taken over.
  struct TOpening {
    AVFormatContext* Context = nullptr;
    AVIOContext* StreamIO = nullptr;  // a registered byte stream's I/O context, ours to free
    bool Opened = false;              // Context went through OpenInputFile
    TOpening() = default;
    TOpening(const TOpening&) = delete;
    TOpening& operator=(const TOpening&) = delete;
    ~TOpening();
    // The context, now the caller's (with its byte stream's I/O context).
    [[nodiscard]] AVFormatContext* Take() {
      StreamIO = nullptr;
      return std::exchange(Context, nullptr);
    }
  };
  // Opens the file of AHow into AOpening.Context as AHow says: the context's options, the forced
  // format and decoders, the program, the stream information, the seek to the start asked for.
  // Answers the timestamp the input starts at. Raises FFmpegException with the reason.
  [[nodiscard]] int64_t OpenContext(const TInputReopen& AHow, const TEngineOptions& AOptions, TOpening& AOpening);
  // OpenContext for an input first described: the file opened ahead the same way (TInputPrefetch)
  // is taken when there is one.
  [[nodiscard]] int64_t OpenFirstContext(const TInputReopen& AHow, const TEngineOptions& AOptions, TOpening& AOpening);
  // Registers an input opened by OpenContext (taken over from its opening) with how it was opened.
  void Add(AVFormatContext* AContext, TInputReopen AHow);

  // See TCustomFFmpeg::ReleaseInputs, ReopenInputs and InputFilesUnchanged.
  bool Release();
  void Reopen(const TEngineOptions& AOptions);
  [[nodiscard]] bool Unchanged() const;
  // Closes every input (and the byte streams' I/O contexts) and forgets how they were opened.
  void CloseAll();

  [[nodiscard]] int Count() const { return static_cast<int>(FFiles.size()); }
  // nullptr while the inputs are let go of.
  [[nodiscard]] AVFormatContext* File(int AIndex) const { return FFiles.at(AIndex); }
  [[nodiscard]] const std::vector<AVFormatContext*>& Files() const { return FFiles; }
  [[nodiscard]] bool Released() const { return FReleased; }
  // The name input AIndex was opened by, as it was given.
  [[nodiscard]] const std::string& FileName(int AIndex) const { return FReopens.at(AIndex).FileName; }
  [[nodiscard]] int VideoPixels(int AIndex) const { return FReopens.at(AIndex).VideoPixels; }

 private:
  // One input let go of, opened again: refused when the file was changed or replaced since it was
  // first opened.
  [[nodiscard]] AVFormatContext* OpenAgain(const TInputReopen& AHow, const TEngineOptions& AOptions);

  TObject* const FOwner;
  const AVIOInterruptCB FInterrupt;
  const bool FLogsFailures;
  bool FProbesLocked = true;
  std::vector<AVFormatContext*> FFiles;  // entries are nullptr while the inputs are let go of
  std::vector<TInputReopen> FReopens;    // per input
  bool FReleased = false;
};
