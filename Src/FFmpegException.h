#pragma once
// The one error channel of the conversion engine (FFmpeg.h) and of the steps it hands its work to.

#include "platform/core/Exceptions.h"

// The failures of the engine's set-up and run; the message is the text shown to the user.
class FFmpegException : public Exception {
 public:
  using Exception::Exception;
};
