#pragma once
// The one error channel of the conversion engine (FFmpeg.h) and of the steps it hands its work to.

#include <cerrno>
#include <exception>
#include <string>

#include "platform/core/Exceptions.h"

// The step of a conversion that failed. The application tells the user why by the step and the
// system's error number; the message is then only the detail.
enum class TFailStep {
  fsUnknown,      // set-up, options, a step that says nothing of its own
  fsReadInput,    // opening or reading an input file
  fsOpenCodec,    // finding or opening a decoder or encoder
  fsRunCodec,     // decoding or encoding
  fsWriteOutput,  // creating or writing an output file
  fsPlaceOutput,  // putting a finished output under its name
};

// A failure's step and the system's error number (errno; 0 when the failure has none: the
// libraries' own codes such as invalid data are no system error).
struct TFailureCause {
  TFailStep Step = TFailStep::fsUnknown;
  int Error = 0;

  friend bool operator==(const TFailureCause&, const TFailureCause&) = default;
};

// The system's error number a library error code carries (AVERROR(errno)), or 0 for the
// libraries' own codes.
[[nodiscard]] constexpr int SystemErrorOf(int AVError) { return AVError < 0 && AVError > -4096 ? -AVError : 0; }

// The failures of the engine's set-up and run; the message is the text shown to the user.
class FFmpegException : public Exception {
 public:
  using Exception::Exception;
  // A failure of AStep; AVError is the library's code (AVERROR(errno) for a system error).
  FFmpegException(TFailStep AStep, int AVError, std::string AMessage)
      : Exception(std::move(AMessage)), Cause{AStep, SystemErrorOf(AVError)} {}
  FFmpegException(TFailureCause ACause, std::string AMessage) : Exception(std::move(AMessage)), Cause(ACause) {}

  TFailureCause Cause;
};

// The cause an exception carries: an FFmpegException's own, no memory for a std::bad_alloc, the
// system's number of a std::system_error (a thread that could not start); none otherwise.
[[nodiscard]] TFailureCause CauseOf(const std::exception& AError);
