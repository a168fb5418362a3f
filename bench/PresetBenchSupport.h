#pragma once
// What the benchmarks that convert through the main window's presets share: the output settings a
// preset gives a clip, made the way the add operation and the start make them, and the ffmpeg
// tool's arguments for the same settings.

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/ConversionControl.h"
#include "tests/app/PresetJobs.h"

namespace presetbench {

// The output settings preset APreset gives AClip, as the start hands them to the converter; the
// rows are made in AOutDir.
inline TOutputOptions PresetOutput(const std::string& AClip, const std::filesystem::path& AOutDir, int APreset) {
  preset_jobs::TPresetJobs presets(AOutDir.string());
  const int row = presets.AddJob(AClip, APreset);
  TOutputOptions options = presets.jobs.OO1(row);
  RefreshOutputOptions(presets.jobs.Row(row), options);
  return options;
}

// The tool's arguments for the codecs, rates and sizes of AOptions; a codec left empty is the
// output format's own on both sides.
inline std::string ToolArguments(const TOutputOptions& AOptions) {
  std::string args;
  if (!AOptions.VideoCodec.empty()) args += " -c:v " + AOptions.VideoCodec;
  if (!AOptions.VideoTag.empty()) args += " -vtag " + AOptions.VideoTag;
  if (AOptions.VideoBitrate > 0) args += " -b:v " + std::to_string(AOptions.VideoBitrate);
  if (!AOptions.FrameRate.empty()) args += " -r " + AOptions.FrameRate;
  if (!AOptions.FrameSize.empty()) {
    std::string size = AOptions.FrameSize;
    std::replace(size.begin(), size.end(), '*', 'x');
    args += " -s " + size;
  }
  if (!AOptions.AudioCodec.empty()) args += " -c:a " + AOptions.AudioCodec;
  if (AOptions.AudioBitrate > 0) args += " -b:a " + std::to_string(AOptions.AudioBitrate);
  if (AOptions.AudioChannels > 0) args += " -ac " + std::to_string(AOptions.AudioChannels);
  if (AOptions.AudioSampleRate > 0) args += " -ar " + std::to_string(AOptions.AudioSampleRate);
  return args.empty() ? args : args.substr(1);
}

}  // namespace presetbench
