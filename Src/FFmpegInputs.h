#pragma once
// The steps that open, open again and close a job's input files (FFmpegInputs.cpp). A
// TEngineInputs is made on the spot for the engine it works on (it holds nothing of its own); the
// engine keeps the entry points (OptInputFile, ReleaseInputs, ReopenInputs, FreeResources).
// Set-up thread only, like the option fields themselves.

#include <cstdint>

#include "Src/FFmpeg.h"

class TEngineInputs {
 public:
  explicit TEngineInputs(TCustomFFmpeg& AEngine) : FEngine(AEngine) {}

  // An input being opened, released unless it is taken over.
  struct TOpening;
  // Opens the file of AHow into AOpening.Context as AHow says: the context's options, the forced
  // format and decoders, the program, the stream information, the seek to the start asked for.
  // Answers the timestamp the input starts at. Raises FFmpegException with the reason.
  int64_t OpenContext(const TInputReopen& AHow, TOpening& AOpening);
  // One input let go of, opened again (see TCustomFFmpeg::ReopenInputs): refused when the file
  // was changed or replaced since it was first opened.
  AVFormatContext* OpenAgain(const TInputReopen& AHow);
  // Closes every input (and the byte streams' I/O contexts) and forgets how they were opened.
  void CloseAll();

 private:
  TCustomFFmpeg& FEngine;
};
