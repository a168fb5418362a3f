/*
 * Turns any exception into the cause the application reports: the engine's own, ENOMEM for a
 * failed allocation, a system error's number, otherwise no cause.
 */
#include "Src/FFmpegException.h"

#include <new>
#include <system_error>

TFailureCause CauseOf(const std::exception& AError) {
  if (const auto* failure = dynamic_cast<const FFmpegException*>(&AError)) return failure->Cause;
  if (dynamic_cast<const std::bad_alloc*>(&AError)) return {TFailStep::fsUnknown, ENOMEM};
  if (const auto* system = dynamic_cast<const std::system_error*>(&AError);
      system && system->code().category() == std::system_category())
    return {TFailStep::fsUnknown, system->code().value()};
  return {};
}
