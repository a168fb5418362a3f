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
  fsOpenDecoder,  // finding or opening a decoder
  fsOpenEncoder,  // finding or opening an encoder
  fsEncode,       // encoding
  fsWriteOutput,  // creating or writing an output file
  fsPlaceOutput,  // putting a finished output under its name
};

// A picture wider or taller than this is more than MPEG-1 and MPEG-2 (and the H.263 family) can
// code: an encoder that refuses such a picture refuses its size.
inline constexpr int kLargestCommonPicture = 4095;

// A failure's step and the system's error number (errno; 0 when the failure has none: the
// libraries' own codes, such as invalid data, a muxer or an encoder refusing its settings or
// their generic -1, are no system error).
struct TFailureCause {
  TFailStep Step = TFailStep::fsUnknown;
  int Error = 0;
  // At fsOpenEncoder: the encoder was given a picture wider or taller than kLargestCommonPicture
  // (as the input's header claims it).
  bool LargePicture = false;
  // At fsWriteOutput without a system error: the muxer refused a packet after its header had
  // taken the output's settings, so what it refused is what the program handed it (the packet's
  // times or data), not the user's choice of format or settings.
  bool PacketRefused = false;

  friend bool operator==(const TFailureCause&, const TFailureCause&) = default;
};

// The system's error number a code the libraries returned carries (AVERROR(errno)), or 0 for
// their own codes. Their -1 is their generic "it did not work" (a muxer refusing a sample rate,
// say), not EPERM, whose number it shares: a real EPERM is known only where the code comes from
// the file itself (SystemErrorOfFileCode).
[[nodiscard]] constexpr int SystemErrorOf(int AVError) { return AVError < -1 && AVError > -4096 ? -AVError : 0; }

// The system's error number of AVERROR(errno) given by a file operation: the framework's own
// (making, checking or placing a file), the file I/O under the libraries, or an I/O context's
// error. Every number counts, EPERM too.
[[nodiscard]] constexpr int SystemErrorOfFileCode(int AVError) {
  return AVError < 0 && AVError > -4096 ? -AVError : 0;
}

// The failures of the engine's set-up and run; the message is the text shown to the user.
class FFmpegException : public Exception {
 public:
  using Exception::Exception;
  // A failure of AStep; AVError is the libraries' code (SystemErrorOf).
  FFmpegException(TFailStep AStep, int AVError, std::string AMessage)
      : Exception(std::move(AMessage)), Cause{AStep, SystemErrorOf(AVError)} {}
  FFmpegException(TFailureCause ACause, std::string AMessage) : Exception(std::move(AMessage)), Cause(ACause) {}

  TFailureCause Cause;
};

// The cause an exception carries: an FFmpegException's own, no memory for a std::bad_alloc, the
// system's number of a std::system_error (a thread that could not start); none otherwise.
[[nodiscard]] TFailureCause CauseOf(const std::exception& AError);
