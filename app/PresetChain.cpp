/*
 * Keeps the category list, the preset list and the six option choosers in step with each other and
 * with the selected job rows. The constructor binds change events that drive the flow. A category
 * change refills the preset list, and selecting preset 0 there fires PresetChanged, which refills
 * the choosers and rewrites the selected rows. fields_ is the staging area that every column write
 * reads from, so each write path fills it before copying. The restoring_ flag lets RowSelected set
 * the controls from a row without their events rewriting that row.
 */
#include "app/PresetChain.h"

#include <sys/stat.h>

#include <exception>
#include <utility>

#include "app/OptionTexts.h"
#include "app/PresetCatalogue.h"
#include "app/PresetParameters.h"
#include "platform/core/SysUtils.h"

namespace {

using enum TOptionKind;
using enum TJobSubItem;

// Binding, unbinding and whole-row writes walk this list, while kRestoreOrder only fixes the order
// of RowSelected's writes.
constexpr TOptionKind kAllKinds[] = {okResolution, okVideoBitrate, okFrameRate, okAudioBitrate, okSampleRate, okScalingMode};

// The order in which a row's indexes are put back: the order of the window's components.
constexpr TOptionKind kRestoreOrder[] = {okResolution, okVideoBitrate, okAudioBitrate, okScalingMode, okFrameRate, okSampleRate};

// Maps a chooser kind to the job column that holds its value; the return after the switch covers a
// value outside the enumerators.
TJobSubItem ValueColumn(TOptionKind Kind) {
  switch (Kind) {
    case okResolution: return jsFrameSize;
    case okVideoBitrate: return jsVideoBitrate;
    case okFrameRate: return jsFrameRate;
    case okAudioBitrate: return jsAudioBitrate;
    case okSampleRate: return jsAudioSampleRate;
    case okScalingMode: return jsFrameAspectRatio;
  }
  return jsFrameSize;
}

}  // namespace

TPresetChain::TPresetChain(IPresetPicker& CategoryList, IPresetPicker& PresetList, const TOptionChoosers& Choosers,
                           TJobList& Jobs, const TOutputFolder& Folder, TPresetChainHooks Hooks)
    : categories_(CategoryList),
      presets_(PresetList),
      choosers_(Choosers),
      jobs_(Jobs),
      folder_(Folder),
      hooks_(std::move(Hooks)) {
  // Each handler captures this and runs synchronously inside the control's write, which is why the
  // destructor clears the same eight handlers.
  categories_.SetOnChange([this] { FillPresetList(); });
  presets_.SetOnChange([this] { PresetChanged(); });
  for (TOptionKind kind : kAllKinds) choosers_.Of(kind).SetOnChange([this, kind] { ChooserChanged(kind); });
}

TPresetChain::~TPresetChain() {
  categories_.SetOnChange(nullptr);
  presets_.SetOnChange(nullptr);
  for (TOptionKind kind : kAllKinds) choosers_.Of(kind).SetOnChange(nullptr);
}

void TPresetChain::AddCategoryItems(IPresetPicker& CategoryList) {
  for (const TPresetCategory& category : PresetCategories()) CategoryList.AddItem(category.Caption, category.PresetGroup);
}

std::optional<int> TPresetChain::SelectedPresetCode() const {
  const std::optional<int> group = PresetGroupOfCategory(categories_.ItemIndex());
  if (!group) return std::nullopt;
  return MakePresetCode(*group, presets_.ItemIndex());
}

void TPresetChain::FocusJobList() const {
  if (hooks_.FocusJobList) hooks_.FocusJobList();
}

// ---- Category and preset lists -----------------------------------------------------------------

void TPresetChain::FillPresetList() {
  // Cleared first, so an unknown category leaves the list empty instead of still holding the last
  // group's names.
  presets_.ClearItems();
  const std::optional<int> group = PresetGroupOfCategory(categories_.ItemIndex());
  if (!group) return;
  int index = 0;
  // The image index alternates 0, 1, 0 down the list; SetItemIndex(0) then raises the preset
  // change for the first name.
  for (std::string_view name : PresetNamesOfGroup(*group)) presets_.AddItem(name, index++ % 2);
  presets_.SetItemIndex(0);
}

void TPresetChain::PresetChanged() {
  // The choosers are refilled even while restoring, so that RowSelected can afterwards select
  // indexes inside the new lists.
  FillOptionLists();
  if (restoring_) return;
  if (hooks_.RowsChanging) hooks_.RowsChanging();
  if (ApplyPresetToRows(RowsToRewrite())) FocusJobList();
}

bool TPresetChain::ApplyPresetToRows(const std::vector<int>& Rows) {
  const std::string ext = OutputExtension();
  // Nothing is written when no preset is selected, when its name lacks a "(*.ext)" suffix or when
  // there are no rows; the focus then stays where it is.
  if (ext.empty() || Rows.empty()) return false;
  // Order matters: the parameters fill fields_ and the parameter columns first. ReadChoosers then
  // overwrites the six chooser fields with what the refilled choosers show, and only then are
  // values and names written.
  ApplyPresetParametersTo(Rows);
  ReadChoosers();
  for (int row : Rows) RewriteRowForPreset(row, ext);
  return true;
}

void TPresetChain::RewriteRowForPreset(int Row, const std::string& Ext) {
  // The preset's parameters wrote their own values into the value columns, and a chooser whose
  // text did not change while the lists were refilled never told the row its new index: the row
  // takes what the choosers now show.
  WriteChooserValuesToRow(Row);
  const std::string name = ExtractFileName(jobs_.SubItem(Row, jsOutputName));
  std::string renamed = ChangeFileExt(name, Ext);
  // A name is made unique only when its extension really changed, checked against the other rows
  // and the disk but not this row's own old name: "a.avi" may become "a_1.mpg" if "a.mpg" is
  // taken.
  if (renamed != name) renamed = ExtractFileName(UniqueJobOutput(folder_.Text() + "/" + renamed, Row));
  jobs_.SetSubItem(Row, jsOutputName, renamed);
  jobs_.SetSubItem(Row, jsCategoryCode, std::to_string(CategoryCode()));
  // The hook hears only of real renames, not of a row whose extension was already right.
  if (renamed != name && hooks_.OutputRenamed) hooks_.OutputRenamed(Row);
}

std::vector<int> TPresetChain::RowsToRewrite() const {
  std::vector<int> rows;
  if (hooks_.SelectedRows) {
    // Indexes from the hook are bounds-checked against the job list; without the hook only the
    // focused row counts, and none when ItemIndex is negative.
    for (int row : hooks_.SelectedRows())
      if (row >= 0 && row < jobs_.Count()) rows.push_back(row);
  } else if (jobs_.ItemIndex() >= 0) {
    rows.push_back(jobs_.ItemIndex());
  }
  return rows;
}

void TPresetChain::FillOptionLists() {
  const std::optional<int> code = SelectedPresetCode();
  if (code) {
    fields_.All_Trant_Number = *code + 100;
    fields_.Video_DisableVideo = false;
  }
  // Without a selected preset the choosers are refilled for code -1.
  FillOptionChoosers(choosers_, code.value_or(-1));
}

std::string TPresetChain::OutputExtension() const {
  const std::optional<int> code = SelectedPresetCode();
  if (!code) return std::string();
  const std::optional<std::string_view> name = PresetNameOfCode(*code);
  return name ? OutputExtensionOfName(*name) : std::string();
}

int TPresetChain::CategoryCode() const { return MakeCategoryCode(categories_.ItemIndex(), presets_.ItemIndex()); }

// ---- Preset parameters -------------------------------------------------------------------------

void TPresetChain::ApplyPresetParameters(TRowUpdate Update) {
  ApplyPresetParametersTo(Update == TRowUpdate::ruSelectedRow ? RowsToRewrite() : std::vector<int>{});
}

void TPresetChain::ApplyPresetParametersTo(const std::vector<int>& Rows) {
  // Reset comes first, so a missing preset or a code with no parameter row leaves fields_ reset
  // and writes no row.
  fields_.Reset();
  const std::optional<int> code = SelectedPresetCode();
  if (!code) return;
  fields_.All_Trant_Number = *code + 100;
  fields_.Video_DisableVideo = false;
  const std::optional<TPresetParameters> parameters = FindPresetParameters(*code);
  if (!parameters) return;
  SetPresetFields(*parameters, fields_);
  // ExceptRow -1 makes the output differ from every row's output name and from the file being
  // added.
  fields_.Video_OutPutFileName = UniqueJobOutput(OutputPathFor(folder_.Text(), fields_.Video_AddFileName, parameters->Ext), -1);
  for (int row : Rows) WriteParameterColumns(row);
}

void TPresetChain::WriteParameterColumns(int Row) {
  jobs_.SetSubItem(Row, jsVideoCodec, fields_.Video_VideoCodec);
  jobs_.SetSubItem(Row, jsAudioCodec, fields_.Video_AudioCodec);
  jobs_.SetSubItem(Row, jsAudioChannels, fields_.Video_AudioChannels);
  jobs_.SetSubItem(Row, jsVideoTag, fields_.Video_VideoTag);
  jobs_.SetSubItem(Row, jsFileExt, fields_.Video_FileExt);
  for (TOptionKind kind : kAllKinds) jobs_.SetSubItem(Row, ValueColumn(kind), FieldText(kind));
  jobs_.SetSubItem(Row, jsDisableVideo, fields_.Video_DisableVideo ? "True" : "False");
  jobs_.SetSubItem(Row, jsTargetType, fields_.Video_TargetType);
  jobs_.SetSubItem(Row, jsNormType, fields_.Video_NormType);
}

std::string TPresetChain::UniqueJobOutput(const std::string& Path, int ExceptRow) const {
  const bool overwrite = hooks_.OverwriteOutput && hooks_.OverwriteOutput();
  // All outputs share one folder, so only file names are compared: "/x/a.mpg" is taken if any
  // other row's output name is "a.mpg".
  const auto takenByJob = [this, ExceptRow](const std::string& Candidate) {
    const std::string name = ExtractFileName(Candidate);
    for (int row = 0; row < jobs_.Count(); ++row)
      if (row != ExceptRow && jobs_.SubItem(row, jsOutputName) == name) return true;
    return IsJobInput(Candidate, ExceptRow);
  };
  return UniqueOutputPath(Path, overwrite ? TExistingOutput::eoOverwrite : TExistingOutput::eoKeepAside, takenByJob);
}

std::vector<int> TPresetChain::ChooseNamesForFolder() {
  std::vector<int> rows;
  std::vector<std::string> before;
  for (int row = 0; row < jobs_.Count(); ++row) {
    // Typed names are left untouched but still block the chosen names, because those rows keep
    // their names in the list.
    if (jobs_.Row(row).NameTyped) continue;
    rows.push_back(row);
    before.push_back(jobs_.SubItem(row, jsOutputName));
  }
  // The names chosen against the last folder count for nothing in this one: they are let go
  // first, so no row keeps a number another row's old name forced on it.
  for (int row : rows) jobs_.SetSubItem(row, jsOutputName, std::string());
  std::vector<int> changed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = rows[i];
    // The name is rebuilt from the input caption with the old extension: caption "/in/clip.avi"
    // and old name "clip_2.mpg" in folder "/out" give "/out/clip.mpg" before uniqueness.
    const std::string path = OutputPathFor(folder_.Text(), jobs_.Row(row).Caption, ExtractFileExt(before[i]));
    const std::string name = ExtractFileName(UniqueJobOutput(path, row));
    jobs_.SetSubItem(row, jsOutputName, name);
    if (name != before[i]) changed.push_back(row);
  }
  return changed;
}

bool TPresetChain::IsJobInput(const std::string& Candidate, int ExceptRow) const {
  // Only a file that exists can be an input (the usual new name costs one look).
  struct stat candidate {};
  if (::stat(Candidate.c_str(), &candidate) != 0) return false;
  const auto same = [&candidate](const std::string& Input) {
    struct stat input {};
    // Comparing device and inode matches the same file reached through another spelling of its
    // path.
    return !Input.empty() && ::stat(Input.c_str(), &input) == 0 && input.st_dev == candidate.st_dev &&
           input.st_ino == candidate.st_ino;
  };
  // The file being added counts only for a new job; every row's input counts, ExceptRow's
  // included, since an output must never replace its own input.
  if (ExceptRow < 0 && same(fields_.Video_AddFileName)) return true;
  for (int row = 0; row < jobs_.Count(); ++row)
    if (same(jobs_.Row(row).Caption)) return true;
  return false;
}

TOutputOptions TPresetChain::OutputOptionsForNewJob(const std::string& InputFile) {
  // The input is stored first: ApplyPresetParametersTo builds the output path from
  // fields_.Video_AddFileName.
  fields_.Video_AddFileName = InputFile;
  ApplyPresetParameters(TRowUpdate::ruNoRow);
  // The chooser texts override the preset's six values before the fields are copied into the
  // options.
  ReadChoosers();
  TOutputOptions options;
  InitOutputOptions(options);
  fields_.ApplyTo(options);
  return options;
}

// ---- Option choosers ---------------------------------------------------------------------------

void TPresetChain::ReadChooser(TOptionKind Kind) { ReadOptionText(Kind, choosers_.Of(Kind).Text(), fields_); }

std::string TPresetChain::FieldText(TOptionKind Kind) const {
  switch (Kind) {
    case okResolution: return fields_.Video_FrameSize;
    // Bitrates are held as numbers and written as decimal text; the other four are already text.
    case okVideoBitrate: return std::to_string(fields_.Video_VideoBitrate);
    case okFrameRate: return fields_.Video_FrameRate;
    case okAudioBitrate: return std::to_string(fields_.Video_AudioBitrate);
    case okSampleRate: return fields_.Video_AudioSampleRate;
    case okScalingMode: return fields_.Video_FrameAspectRatio;
  }
  return std::string();
}

void TPresetChain::ReadChoosers() { ReadOptionChoosers(choosers_, fields_); }

void TPresetChain::ChooserChanged(TOptionKind Kind) {
  if (restoring_) return;
  // With no target rows the change returns early and does not update fields_ either.
  const std::vector<int> rows = RowsToRewrite();
  if (rows.empty()) return;
  ReadChooser(Kind);
  for (int row : rows) {
    // The row's stored code is passed through ReplaceOptionCodePair with this kind's new index,
    // and then the kind's value column is rewritten from the field just read.
    jobs_.SetSubItem(row, jsOptionCode,
                     ReplaceOptionCodePair(jobs_.SubItem(row, jsOptionCode), Kind, choosers_.Of(Kind).ItemIndex()));
    jobs_.SetSubItem(row, ValueColumn(Kind), FieldText(Kind));
  }
  FocusJobList();
}

void TPresetChain::WriteChooserValuesToRow(int Row) {
  jobs_.SetSubItem(Row, jsOptionCode, OptionCode());
  for (TOptionKind kind : kAllKinds) jobs_.SetSubItem(Row, ValueColumn(kind), FieldText(kind));
}

std::string TPresetChain::OptionCode() const {
  std::array<int, kOptionKindCount> indexes{};
  // Each kind writes the slot numbered by its enumerator value, so the order of kAllKinds does not
  // change the code.
  for (TOptionKind kind : kAllKinds) indexes[static_cast<int>(kind)] = choosers_.Of(kind).ItemIndex();
  return MakeOptionCode(indexes);
}

// ---- Row selection -----------------------------------------------------------------------------

void TPresetChain::RowSelected() {
  try {
    const int row = jobs_.ItemIndex();
    if (row < 0) return;
    const std::optional<TCatalogueChoice> choice = SplitCategoryCode(jobs_.SubItem(row, jsCategoryCode));
    const std::optional<std::array<int, kOptionKindCount>> indexes = SplitOptionCode(jobs_.SubItem(row, jsOptionCode));
    // A row whose category or option code no longer parses returns before any control is touched.
    if (!choice || !indexes) return;
    const std::string inputFile = jobs_.Row(row).Caption;

    // The controls are set to the row's choice first, and the changes their writes raise leave
    // the row alone: the category's write selects its first preset on the way, whose name and
    // settings are not the row's. Then the row is written once for what the controls show, so
    // a stored choice the lists no longer hold is replaced by the one shown.
    {
      restoring_ = true;
      // Clears restoring_ on every exit from the block, including an exception thrown from a
      // control's handler, so later changes are not ignored.
      struct TRestored {
        bool& Flag;
        ~TRestored() { Flag = false; }
      } restored{restoring_};
      categories_.SetItemIndex(choice->CategoryIndex);
      // The category goes before the preset: writing the category refills the preset list and
      // selects preset 0, which this write then replaces.
      presets_.SetItemIndex(choice->PresetIndex);
      for (TOptionKind kind : kRestoreOrder) {
        IOptionChooser& chooser = choosers_.Of(kind);
        const int index = (*indexes)[static_cast<int>(kind)];
        // An index past the end of the refilled chooser is skipped, leaving whatever the refill
        // selected.
        if (index < chooser.ItemCount()) chooser.SetItemIndex(index);
      }
    }
    // Runs after restoring_ is cleared, so this is the write that reaches the row.
    if (ApplyPresetToRows({row})) FocusJobList();
    // The preview is shown even when the preset had nothing to write.
    if (hooks_.PreviewRow) hooks_.PreviewRow(inputFile);
  } catch (const std::exception&) {
    // Whatever was done stays; a failed selection tells the user nothing.
  }
}
