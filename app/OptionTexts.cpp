/*
 * Turns the texts shown in the six choosers into TCurrentPreset fields, and packs item indexes
 * into an option code string. ReadOptionChoosers hands each chooser's current text to
 * ReadOptionText, which picks the converter for that kind. Sizes and frame rates pass through as
 * text, except the keep-source and no-video texts, which become empty. Sample rates pass
 * unchanged, bit rates become thousandths of the number before "kbps", and scaling-mode texts map
 * to ratio strings through kAspectTexts. The option code holds a two-digit pair per kind in
 * component order, not TOptionKind order, so MakeOptionCode, ReplaceOptionCodePair and
 * SplitOptionCode all map kinds to pairs through OptionCodePosition.
 */
#include "app/OptionTexts.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "app/CurrentPreset.h"
#include "platform/core/SysUtils.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

using enum TOptionKind;

// False for an empty text, so Thousandths fails when the whole part or the fraction is empty: ".5"
// and "5." both give nothing.
bool IsDigits(std::string_view Text) {
  return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The trimmed text before "kbps"; nothing when there is no "kbps".
std::optional<std::string> KilobitsPart(std::string_view Text) {
  const std::size_t unit = Text.find("kbps");
  if (unit == std::string_view::npos) return std::nullopt;
  return Trim(Text.substr(0, unit));
}

// Thousandths of a decimal number of digits with an optional fraction ("7.95" gives 7950),
// computed on the digits themselves so that "10.2" gives exactly 10200. Fraction digits past the
// third are dropped. Nothing for any other text or a value beyond an int.
std::optional<int> Thousandths(std::string_view Number) {
  const std::size_t point = Number.find('.');
  const std::string_view whole = Number.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : Number.substr(point + 1);
  if (!IsDigits(whole) || (point != std::string_view::npos && !IsDigits(fraction))) return std::nullopt;
  long long value = 0;
  for (char c : whole) {
    value = value * 10 + (c - '0');
    if (value > INT_MAX / 1000) return std::nullopt;
  }
  // Weights for the first three fraction digits: "12.2" adds 2*100 to 12000, giving 12200, and
  // "4.75" adds 700 and 50, giving 4750.
  int scale = 100;
  long long thousandths = 0;
  for (std::size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10) thousandths += (fraction[i] - '0') * scale;
  return static_cast<int>(value * 1000 + thousandths);
}

constexpr std::pair<std::string_view, std::string_view> kAspectTexts[] = {
    {kKeepSourceShape, ""},        {kNoVideo, ""},
    {"普通视频4:3模式", "4:3"},     {"宽屏视频16:9模式", "16:9"},
    {"宽屏视频37:20模式", "37:20"}, {"宽屏视频47:20模式", "47:20"},
};

}  // namespace

std::string FrameSizeOfText(std::string_view Text) {
  if (Text == kKeepSourceSize || Text == kFormatHasNoVideo) return std::string();
  return std::string(Text);
}

std::string FrameRateOfText(std::string_view Text) {
  if (Text == kKeepSourceRate || Text == kNoVideo) return std::string();
  return std::string(Text);
}

std::string SampleRateOfText(std::string_view Text) { return std::string(Text); }

// Unlike the audio rate, the number here must be whole digits, so "7.4 kbps" gives nothing while
// "816 kbps" gives 816000.
std::optional<int> VideoBitrateOfText(std::string_view Text) {
  if (Text == kNoVideo) return kVideoBitrateNotSet;
  const std::optional<std::string> number = KilobitsPart(Text);
  if (!number || !IsDigits(*number)) return std::nullopt;
  return Thousandths(*number);
}

std::optional<int> AudioBitrateOfText(std::string_view Text) {
  const std::optional<std::string> number = KilobitsPart(Text);
  if (!number) return std::nullopt;
  return Thousandths(*number);
}

// Gives an empty string for the keep-source and no-video texts, which still overwrite the field,
// and gives nothing for any unlisted text, which leaves the field unchanged.
std::optional<std::string> AspectRatioOfText(std::string_view Text) {
  for (const auto& [text, ratio] : kAspectTexts)
    if (Text == text) return std::string(ratio);
  return std::nullopt;
}

// Frame size, frame rate and sample rate are always written; the two bit rates and the aspect
// ratio are written only when their text parses.
void ReadOptionText(TOptionKind Kind, std::string_view Text, TCurrentPreset& Fields) {
  switch (Kind) {
    case okResolution: Fields.Video_FrameSize = FrameSizeOfText(Text); break;
    case okFrameRate: Fields.Video_FrameRate = FrameRateOfText(Text); break;
    case okSampleRate: Fields.Video_AudioSampleRate = SampleRateOfText(Text); break;
    case okVideoBitrate:
      if (const std::optional<int> rate = VideoBitrateOfText(Text)) Fields.Video_VideoBitrate = *rate;
      break;
    case okAudioBitrate:
      if (const std::optional<int> rate = AudioBitrateOfText(Text)) Fields.Video_AudioBitrate = *rate;
      break;
    case okScalingMode:
      if (std::optional<std::string> ratio = AspectRatioOfText(Text)) Fields.Video_FrameAspectRatio = std::move(*ratio);
      break;
  }
}

void ReadOptionChoosers(const TOptionChoosers& Choosers, TCurrentPreset& Fields) {
  for (TOptionKind kind : {okResolution, okFrameRate, okVideoBitrate, okSampleRate, okAudioBitrate, okScalingMode})
    ReadOptionText(kind, Choosers.Of(kind).Text(), Fields);
}

int OptionCodePosition(TOptionKind Kind) {
  switch (Kind) {
    case okResolution: return 0;
    case okVideoBitrate: return 1;
    case okAudioBitrate: return 2;
    case okScalingMode: return 3;
    case okFrameRate: return 4;
    case okSampleRate: return 5;
  }
  return 0;
}

// Gives two digits for 0 to 99, so 7 gives "07" and 12 gives "12"; an index of 100 or more gives
// three digits and lengthens the code.
std::string OptionCodePair(int ItemIndex) {
  GCC12_STRING_COPY_WARNINGS_OFF
  return ItemIndex <= 9 ? "0" + std::to_string(ItemIndex) : std::to_string(ItemIndex);
  GCC12_STRING_COPY_WARNINGS_ON
}

// ItemIndexes is in TOptionKind order. Preset 6's defaults {4, 3, 9, 10, 4, 0} land as "04", "03",
// "10", "00", "09", "04", which gives "040310000904".
std::string MakeOptionCode(const std::array<int, kOptionKindCount>& ItemIndexes) {
  std::array<std::string, kOptionKindCount> pairs;
  for (int kind = 0; kind < kOptionKindCount; ++kind)
    pairs[OptionCodePosition(static_cast<TOptionKind>(kind))] = OptionCodePair(ItemIndexes[kind]);
  std::string code;
  for (const std::string& pair : pairs) code += pair;
  return code;
}

// Pads a short code with '0' to twelve characters first. Setting the frame rate to 10 in
// "040310000904" replaces the pair at offset 8 and gives "040310001004".
std::string ReplaceOptionCodePair(std::string_view Code, TOptionKind Kind, int ItemIndex) {
  std::string code(Code);
  if (code.size() < 2 * kOptionKindCount) code.resize(2 * kOptionKindCount, '0');
  const std::string pair = OptionCodePair(ItemIndex);
  return code.replace(2 * OptionCodePosition(Kind), 2, pair);
}

// Accepts exactly twelve digits and returns indexes in TOptionKind order, which undoes
// MakeOptionCode for indexes up to 99.
std::optional<std::array<int, kOptionKindCount>> SplitOptionCode(std::string_view Code) {
  if (Code.size() != 2 * kOptionKindCount || !IsDigits(Code)) return std::nullopt;
  std::array<int, kOptionKindCount> indexes{};
  for (int kind = 0; kind < kOptionKindCount; ++kind) {
    const int at = 2 * OptionCodePosition(static_cast<TOptionKind>(kind));
    indexes[kind] = (Code[at] - '0') * 10 + (Code[at + 1] - '0');
  }
  return indexes;
}
