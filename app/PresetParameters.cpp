/*
 * Turns a preset code into the parameters it stands for, copies them into the current-preset
 * fields, and builds and numbers output paths. FindPresetParameters searches the video, audio and
 * disc tables in that order and then the single RealVideo code; the first match wins. Each table
 * row type has its own converter into TPresetParameters. UniqueOutputPath and OutputNameNumber
 * share the "stem_N.ext" naming: the first produces it and the second reads N back.
 */
#include "app/PresetParameters.h"

#include <algorithm>

#include "platform/core/SysUtils.h"

namespace {

template <typename Row>
const Row* FindRow(std::span<const Row> Rows, int PresetCode) {
  // A linear search that returns a pointer into the table, or null; duplicate codes resolve to the
  // first row.
  const auto found = std::find_if(Rows.begin(), Rows.end(), [PresetCode](const Row& row) { return row.PresetCode == PresetCode; });
  return found == Rows.end() ? nullptr : &*found;
}

TPresetParameters FromVideoRow(const TVideoPresetRow& Row) {
  TPresetParameters p;
  p.PresetCode = Row.PresetCode;
  p.Kind = TPresetKind::pkVideo;
  // Video rows carry one extension, which serves both the output name and the FileExt column.
  p.Ext = p.FileExt = Row.Ext;
  p.VideoCodec = Row.VideoCodec;
  p.VideoTag = Row.VideoTag;
  p.FrameSize = Row.FrameSize;
  p.FrameRate = Row.FrameRate;
  p.FrameAspectRatio = Row.FrameAspectRatio;
  p.VideoBitrate = Row.VideoBitrate;
  p.AudioCodec = Row.AudioCodec;
  p.AudioChannels = Row.AudioChannels;
  p.AudioSampleRate = Row.AudioSampleRate;
  p.AudioBitrate = Row.AudioBitrate;
  return p;
}

TPresetParameters FromAudioRow(const TAudioPresetRow& Row) {
  TPresetParameters p;
  p.PresetCode = Row.PresetCode;
  p.Kind = TPresetKind::pkAudioOnly;
  p.Ext = Row.Ext;
  // Audio rows keep separate output and FileExt extensions, and every audio preset disables video.
  p.FileExt = Row.FileExt;
  p.AudioCodec = Row.AudioCodec;
  p.AudioChannels = Row.AudioChannels;
  p.AudioSampleRate = Row.AudioSampleRate;
  p.AudioBitrate = Row.AudioBitrate;
  p.DisableVideo = true;
  return p;
}

TPresetParameters FromDiscRow(const TDiscPresetRow& Row) {
  TPresetParameters p;
  p.PresetCode = Row.PresetCode;
  p.Kind = TPresetKind::pkDisc;
  // Disc rows have no extension column: the output is always .mpg with PAL norm and both bitrates
  // marked not set, while codecs and FileExt keep their defaults.
  p.Ext = ".mpg";
  p.TargetType = Row.TargetType;
  p.NormType = "PAL";
  p.VideoBitrate = kVideoBitrateNotSet;
  p.AudioBitrate = kAudioBitrateNotSet;
  return p;
}

// The one preset outside the three tables: RealVideo at a fixed size, no extension column.
constexpr int kRealVideoPresetCode = 14;

TPresetParameters RealVideoParameters() {
  TPresetParameters p;
  p.PresetCode = kRealVideoPresetCode;
  p.Kind = TPresetKind::pkRealVideo;
  p.Ext = ".rm";
  p.VideoCodec = "rv20";
  p.FrameSize = "320*240";
  return p;
}

}  // namespace

std::optional<TPresetParameters> FindPresetParameters(int PresetCode) {
  if (const TVideoPresetRow* row = FindRow(VideoPresetRows(), PresetCode)) return FromVideoRow(*row);
  if (const TAudioPresetRow* row = FindRow(AudioPresetRows(), PresetCode)) return FromAudioRow(*row);
  if (const TDiscPresetRow* row = FindRow(DiscPresetRows(), PresetCode)) return FromDiscRow(*row);
  if (PresetCode == kRealVideoPresetCode) return RealVideoParameters();
  return std::nullopt;
}

void SetPresetFields(const TPresetParameters& Parameters, TCurrentPreset& Fields) {
  // The reset clears every field, including those not copied below, so nothing of the previous
  // preset or input survives.
  Fields.Reset();
  Fields.Video_FileExt = Parameters.FileExt;
  Fields.Video_VideoCodec = Parameters.VideoCodec;
  Fields.Video_VideoTag = Parameters.VideoTag;
  Fields.Video_FrameSize = Parameters.FrameSize;
  Fields.Video_FrameRate = Parameters.FrameRate;
  Fields.Video_FrameAspectRatio = Parameters.FrameAspectRatio;
  Fields.Video_VideoBitrate = Parameters.VideoBitrate;
  Fields.Video_AudioCodec = Parameters.AudioCodec;
  Fields.Video_AudioChannels = Parameters.AudioChannels;
  Fields.Video_AudioSampleRate = Parameters.AudioSampleRate;
  Fields.Video_AudioBitrate = Parameters.AudioBitrate;
  Fields.Video_DisableVideo = Parameters.DisableVideo;
  Fields.Video_TargetType = Parameters.TargetType;
  Fields.Video_NormType = Parameters.NormType;
}

std::string OutputPathFor(std::string_view Folder, std::string_view InputFile, std::string_view Ext) {
  // Only the input's file name is kept: folder "/out", input "/in/clip.avi" and ext ".mpg" give
  // "/out/clip.mpg".
  return std::string(Folder) + "/" + ChangeFileExt(ExtractFileName(InputFile), Ext);
}

std::string UniqueOutputPath(const std::string& Path, TExistingOutput Existing, const TOutputTakenByJob& TakenByJob) {
  const auto taken = [&](const std::string& Candidate) {
    // A candidate is taken if the job hook says so or, when existing outputs are kept aside, if
    // the file exists; with eoOverwrite only jobs block it.
    return (TakenByJob && TakenByJob(Candidate)) || (Existing == TExistingOutput::eoKeepAside && FileExists(Candidate));
  };
  if (!taken(Path)) return Path;
  const std::string ext = ExtractFileExt(Path);
  const std::string stem = Path.substr(0, Path.size() - ext.size());
  for (int n = 1;; ++n) {
    // Tries "/out/clip_1.mpg", then "/out/clip_2.mpg" and so on, returning the first free one; the
    // loop has no upper bound.
    std::string candidate = stem + "_" + std::to_string(n) + ext;
    if (!taken(candidate)) return candidate;
  }
}

int OutputNameNumber(std::string_view InputFile, const std::string& OutputName) {
  const std::string ext = ExtractFileExt(OutputName);
  const std::string stem = OutputName.substr(0, OutputName.size() - ext.size());
  const std::string base = ChangeFileExt(ExtractFileName(InputFile), "") + "_";
  if (!stem.starts_with(base)) return 0;
  const std::string digits = stem.substr(base.size());
  // At most nine digits keeps stoi inside int. A leading zero, no digits or any non-digit means
  // the name is unnumbered: with input "clip.avi", "clip_12.mpg" gives 12 and "clip_012.mpg" gives
  // 0.
  if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::stoi(digits);
}
