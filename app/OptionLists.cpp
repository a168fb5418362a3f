/*
 * Resolves a preset code to its option entry and refills the six choosers from it.
 * FillOptionChoosers first empties and then enables every chooser in component order. For each
 * kind in fill order it looks up the entry's template label, adds that template's items and
 * selects the entry's default. Last, it disables choosers as the entry's video-list state
 * requires. FindTemplate tries the set's own templates before the shared disc templates, and the
 * free Find functions build the main set afresh on each call.
 */
#include "app/OptionLists.h"

#include <algorithm>

namespace {

using enum TOptionKind;

// The order in which the choosers are emptied and enabled, and the order in which a preset
// without video disables its video lists: the order of the window's own components.
constexpr TOptionKind kComponentOrder[] = {okResolution, okVideoBitrate, okAudioBitrate,
                                           okScalingMode, okFrameRate, okSampleRate};
// Includes scaling mode, so a preset without video disables that list too; a disc preset instead
// disables every kind except scaling mode.
constexpr TOptionKind kVideoLists[] = {okResolution, okVideoBitrate, okScalingMode, okFrameRate};
// Same order as TOptionKind, so the entry's Lists array is read from its first choice to its last.
constexpr TOptionKind kFillOrder[] = {okResolution, okVideoBitrate, okFrameRate,
                                      okAudioBitrate, okSampleRate, okScalingMode};

}  // namespace

const TOptionTemplate* TOptionTables::FindTemplate(std::string_view Label) const {
  const auto labelled = [Label](const TOptionTemplate& t) { return t.Label == Label; };
  if (const auto found = std::find_if(Templates.begin(), Templates.end(), labelled); found != Templates.end())
    return &*found;
  // Reached only when the set's own templates lack the label, so a set label equal to a disc label
  // would win over the disc template.
  const std::span<const TOptionTemplate> disc = DiscOptionTemplates();
  const auto found = std::find_if(disc.begin(), disc.end(), labelled);
  return found == disc.end() ? nullptr : &*found;
}

const TOptionEntry* TOptionTables::FindEntry(int PresetCode) const {
  const auto found = std::find_if(Entries.begin(), Entries.end(),
                                  [PresetCode](const TOptionEntry& e) { return e.PresetCode == PresetCode; });
  return found == Entries.end() ? nullptr : &*found;
}

TOptionTables MainOptionTables() { return {OptionTemplates(), OptionEntries()}; }

const TOptionTemplate* FindOptionTemplate(std::string_view Label) { return MainOptionTables().FindTemplate(Label); }

const TOptionEntry* FindOptionEntry(int PresetCode) { return MainOptionTables().FindEntry(PresetCode); }

IOptionChooser& TOptionChoosers::Of(TOptionKind Kind) const {
  switch (Kind) {
    case okResolution: return Resolution;
    case okVideoBitrate: return VideoBitrate;
    case okFrameRate: return FrameRate;
    case okAudioBitrate: return AudioBitrate;
    case okSampleRate: return SampleRate;
    case okScalingMode: return ScalingMode;
  }
  // Reached only for a value outside the six enumerators, such as one cast from an out-of-range
  // int.
  return Resolution;
}

void FillOptionChoosers(const TOptionChoosers& Choosers, int PresetCode) {
  FillOptionChoosers(Choosers, MainOptionTables(), PresetCode);
}

void FillOptionChoosers(const TOptionChoosers& Choosers, const TOptionTables& Tables, int PresetCode) {
  for (TOptionKind kind : kComponentOrder) Choosers.Of(kind).ClearItems();
  for (TOptionKind kind : kComponentOrder) Choosers.Of(kind).SetEnabled(true);

  const TOptionEntry* entry = Tables.FindEntry(PresetCode);
  if (!entry) return;
  for (TOptionKind kind : kFillOrder) {
    // Lists is indexed by the enum's value: okFrameRate has value 2, so it reads the entry's third
    // choice.
    const TOptionChoice& choice = entry->Lists[static_cast<int>(kind)];
    const TOptionTemplate* list = Tables.FindTemplate(choice.Template);
    if (!list) continue;  // the table's labels are checked by the tests; never in practice
    IOptionChooser& chooser = Choosers.Of(kind);
    for (std::string_view text : list->Items) chooser.AddItem(text);
    chooser.SetItemIndex(choice.Default);
  }
  // Runs after every list is filled, so a disabled list still holds its items and its selected
  // default.
  if (entry->VideoLists == TVideoListState::lsDisabled)
    for (TOptionKind kind : kVideoLists) Choosers.Of(kind).SetEnabled(false);
  if (entry->VideoLists == TVideoListState::lsLocked)
    for (TOptionKind kind : kComponentOrder)
      if (kind != okScalingMode) Choosers.Of(kind).SetEnabled(false);
}
