/*
 * Hands out one process-wide settings object, made on its first call.
 */
#include "platform/core/FormatSettings.h"

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}
