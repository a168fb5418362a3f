/*
 * Sets each name-value option of one bitstream filter entry on its filter context and throws
 * FFmpegException naming the filter when an option is unknown or its value is refused.
 */
#include "Src/EngineOptions.h"

#include "Src/AVCodecStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFMediaUtils.h"
#include "Src/FFmpegException.h"

void ApplyBitstreamFilterOptions(AVBSFContext* ABsf, const TBitstreamFilterEntry& AEntry) {
  for (const auto& [name, value] : AEntry.options) {
    // The filter context's class hands the search on to the filter's own options.
    const int result = av::av_opt_set(ABsf, name.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
    // Tested before the general negative check, so an unknown option gets its own message instead
    // of the invalid-value one.
    if (result == AVERROR_OPTION_NOT_FOUND)
      throw FFmpegException(Printf("Bitstream filter %s has no option %s", AEntry.filter->name, name.c_str()));
    if (result < 0)
      throw FFmpegException(Printf("Invalid value \"%s\" for option %s of bitstream filter %s", value.c_str(),
                                   name.c_str(), AEntry.filter->name));
  }
}
