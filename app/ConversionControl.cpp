#include "app/ConversionControl.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "Src/FFUtils.h"
#include "app/FailureReasons.h"
#include "app/PresetParameters.h"
#include "platform/core/Memory.h"
#include "platform/core/SysUtils.h"

using enum TConversionCommand;
using enum TConversionState;
using enum TJobSubItem;

// What the component's handlers hold of the control: the liveness token it revokes when it goes.
// Progress and terminate records both come on the GUI thread, inside the component's delivery.
struct TConversionControl::TRelay {
  TLiveness Liveness;
};

TConversionControl::TConversionControl(TCustomConvexa& Convexa, TJobList& Jobs, const TOutputFolder& Folder,
                                       IConversionView& View, IAfterRunActions& Actions,
                                       TConversionSettingsSource Settings)
    : convexa_(Convexa),
      jobs_(Jobs),
      folder_(Folder),
      view_(View),
      actions_(Actions),
      settings_(std::move(Settings)),
      relay_(std::make_shared<TRelay>()) {
  // Progress must arrive on the GUI thread, where the rows live.
  convexa_.SetTriggerEventInMainThread(true);
  convexa_.OnProgress = [relay = relay_, this](TObject*, PProgressInfo Info) {
    if (relay->Liveness.Alive()) ConvexaProgress(*Info);
  };
  convexa_.OnTerminate = [relay = relay_, this](TObject*, const TTerminateInfo& Info) {
    if (relay->Liveness.Alive()) ConvexaTerminate(Info);
  };
}

TConversionControl::~TConversionControl() { relay_->Liveness.Revoke(); }

bool TConversionControl::RowsLocked() const { return state_ == csRunning || state_ == csPaused || state_ == csStopped; }

void TConversionControl::Start() {
  if (state_ == csRunning || state_ == csPaused) return;
  const TConversionSettings settings = settings_ ? settings_() : TConversionSettings{};
  if (settings.Priority) convexa_.SetThreadPriority(*settings.Priority);
  failures_.clear();
  converted_ = 0;
  // A new batch starts from nothing: no reason and no progress of the last run stays on a row
  // (a row that fails before writing anything would keep the last run's figures).
  for (int row = 0; row < jobs_.Count(); ++row) {
    jobs_.SetHint(row, std::string());
    for (TJobSubItem item : {jsProgress, jsFramesPerSecond, jsCurrentTime, jsConvertedSize}) SetText(row, item, "");
  }
  (void)RebuildTasks();  // the rows it skips show "失败" and join the batch's message
  Enable(ccAdd, false);
  LockEditing();
  Enable(ccRemove, false);
  Enable(ccRename, false);
  Enable(ccClear, false);
  Enable(ccMove, false);
  Enable(ccStart, false);
  Enable(ccStartButton, false);
  Enable(ccStop, true);
  Enable(ccPause, true);
  Enable(ccResume, false);
  view_.ShowPauseButton(true);
  state_ = csRunning;
  convexa_.Start(ThreadCountOf(settings.ThreadCount));
}

std::vector<std::string> TConversionControl::RebuildTasks() {
  task_rows_.clear();
  std::vector<std::string> skipped;
  // A row's task from the add (or its last rename) that never ran and was set up from what the
  // row says now is kept as it is: its file is then opened by the run alone. The others go, and
  // the rows without a kept task get new ones.
  const std::vector<int> kept = KeptTasks();
  if (std::count(kept.begin(), kept.end(), -1) == static_cast<long>(kept.size())) {
    convexa_.ClearTasks();  // also ends the last batch's state
  } else {
    for (int task = convexa_.TasksCount() - 1; task >= 0; --task)
      if (std::find(kept.begin(), kept.end(), task) == kept.end()) convexa_.RemoveTask(task);
  }
  // Each row's task index from here on: the kept ones moved up over the removed ones.
  std::vector<int> taskOfRow(jobs_.Count(), -1);
  for (int row = 0; row < jobs_.Count(); ++row)
    if (kept[row] >= 0)
      taskOfRow[row] = static_cast<int>(std::count_if(kept.begin(), kept.end(), [&](int t) { return t >= 0 && t < kept[row]; }));
  for (int row = 0; row < jobs_.Count(); ++row) {
    if (taskOfRow[row] >= 0) continue;
    TInputOptions input;
    TOutputOptions output;
    RowRecords(row, input, output);
    const int task = convexa_.AddTask(input.FileName, &input);
    if (task < 0) {
      // The row says so at once; the batch's message lists it with the others at the end.
      view_.Log(kLogCannotOpen + convexa_.LastErrMsg());
      skipped.push_back(convexa_.LastErrMsg());
      RowFailed(row, convexa_.LastErrMsg(), convexa_.LastErrCause());
      continue;
    }
    // A refused output is the task's failure when it starts, with its cause.
    (void)convexa_.SetOutputFile(task, RowOutputPath(row), &output);
    taskOfRow[row] = task;
  }
  PutTasksInRowOrder(taskOfRow);
  return skipped;
}

void TConversionControl::RowRecords(int Row, TInputOptions& Input, TOutputOptions& Output) const {
  Input = jobs_.IO1(Row);
  Input.FileName = jobs_.Row(Row).Caption;
  Output = jobs_.OO1(Row);
  RefreshOutputOptions(jobs_.Row(Row), Output);
}

std::string TConversionControl::RowOutputPath(int Row) const {
  return folder_.FileOutPutPath() + "/" + jobs_.Row(Row)[jsOutputName];
}

std::vector<int> TConversionControl::KeptTasks() const {
  std::vector<int> kept(jobs_.Count(), -1);
  if (convexa_.Working()) return kept;  // the last batch's tasks have run
  for (int row = 0; row < jobs_.Count(); ++row) {
    const TJobRow& columns = jobs_.Row(row);
    const int task = StrToIntDef(columns[jsTaskNumber], 0) - 1;
    if (task < 0 || std::find(kept.begin(), kept.end(), task) != kept.end()) continue;
    TInputOptions input;
    TOutputOptions output;
    RowRecords(row, input, output);
    if (convexa_.TaskSetUpAs(task, input, RowOutputPath(row), output)) kept[row] = task;
  }
  return kept;
}

void TConversionControl::PutTasksInRowOrder(const std::vector<int>& TaskOfRow) {
  // Tasks start in index order: the batch goes down the list.
  std::vector<int> rowOfTask(convexa_.TasksCount(), -1);
  for (int row = 0; row < static_cast<int>(TaskOfRow.size()); ++row)
    if (TaskOfRow[row] >= 0) rowOfTask[TaskOfRow[row]] = row;
  for (int row = 0; row < static_cast<int>(TaskOfRow.size()); ++row) {
    if (TaskOfRow[row] < 0) continue;
    const int place = static_cast<int>(task_rows_.size());
    const int at = static_cast<int>(std::find(rowOfTask.begin(), rowOfTask.end(), row) - rowOfTask.begin());
    if (at != place) {
      convexa_.Exchange(place, at);
      std::swap(rowOfTask[place], rowOfTask[at]);
    }
    task_rows_.push_back(row);
  }
}

void TConversionControl::LockEditing() { Enable(ccEditing, false); }

void TConversionControl::UnlockEditing() { Enable(ccEditing, true); }

void TConversionControl::Pause() {
  if (state_ != csRunning) return;
  Enable(ccPause, false);
  Enable(ccResume, true);
  view_.ShowPauseButton(false);
  state_ = csPaused;
  convexa_.Pause();
}

void TConversionControl::Resume() {
  if (state_ != csPaused) return;
  Enable(ccPause, true);
  Enable(ccResume, false);
  view_.ShowPauseButton(true);
  state_ = csRunning;
  convexa_.Resume();
}

void TConversionControl::Stop() {
  if (state_ != csRunning && state_ != csPaused) return;
  state_ = csStopped;
  Enable(ccStop, false);
  Enable(ccPause, false);
  Enable(ccResume, false);
  Enable(ccStartButton, true);
  UnlockEditing();
  // The wait serves the records the stop brings about; a warning among them would open a modal
  // box inside the wait, so it is held until the wait is over.
  struct TStopping {
    TConversionControl& Self;
    explicit TStopping(TConversionControl& C) : Self(C) { Self.stopping_ = true; }
    ~TStopping() { Self.stopping_ = false; }
  };
  {
    TStopping stopping(*this);
    convexa_.Stop(true);
  }
  const auto held = std::exchange(held_warnings_, {});
  for (const auto& [text, caption] : held) view_.ShowWarning(text, caption);
}

void TConversionControl::ConvexaProgress(const TProgressInfo& Info) {
  const std::optional<int> row = RowOfTask(Info.TaskIndex);
  if (!row) return;
  const TProgressTexts texts = ProgressTexts(Info);
  SetText(*row, jsProgress, texts.Progress);
  if (texts.FramesPerSecond) SetText(*row, jsFramesPerSecond, *texts.FramesPerSecond);
  SetText(*row, jsCurrentTime, texts.CurrentTime);
  SetText(*row, jsConvertedSize, texts.ConvertedSize);
}

void TConversionControl::ConvexaTerminate(const TTerminateInfo& Info) {
  if (!RowsLocked()) return;  // no batch, or its end was handled
  if (Info.TaskIndex < 0) {
    BatchEnded();
    return;
  }
  const std::optional<int> row = RowOfTask(Info.TaskIndex);
  if (!row) return;
  if (Info.Finished) {
    SetText(*row, jsProgress, "100%");
    // The length converted, not the one the input's header stated.
    if (Info.ConvertedLength > 0) SetText(*row, jsDuration, DurationText(Info.ConvertedLength));
    ++converted_;
  } else if (!Info.Exception)
    // Only a stop ends a task neither finished nor failed: the user's own doing, no error.
    SetText(*row, jsProgress, kStoppedText);
  if (Info.Exception)
    RowFailed(*row, Info.ExceptionMsg, Info.Cause);
  else
    ShowPlacedName(*row, Info.TaskIndex);
}

void TConversionControl::ShowPlacedName(int Row, int TaskIndex) {
  // Another file took the output's name while the task ran: it stays, and the output took the
  // next free name, which the row shows from now on.
  const std::string placed = convexa_.OutputFilePlaced(TaskIndex);
  if (placed.empty() || placed == RowOutputPath(Row)) return;
  const std::string wanted = jobs_.SubItem(Row, jsOutputName);
  const std::string hint = TakenNameHint(wanted, ExtractFileName(placed));
  SetText(Row, jsOutputName, ExtractFileName(placed));
  jobs_.SetHint(Row, hint);
  view_.Log(hint);
}

void TConversionControl::RowFailed(int Row, const std::string& LibraryText, const TFailureCause& Cause) {
  const std::string reason = FailureReason(Cause, LibraryText, folder_.FileOutPutPath(), jobs_.Row(Row).Caption);
  SetText(Row, jsProgress, kFailedProgress);
  jobs_.SetHint(Row, reason + OutputNote(LibraryText));
  failures_.push_back({jobs_.Row(Row).Caption, reason, LibraryText});
}

void TConversionControl::BatchEnded() {
  const bool stoppedByUser = state_ == csStopped;
  state_ = csEnded;
  task_rows_.clear();
  Enable(ccRemove, false);
  Enable(ccRename, false);
  Enable(ccClear, true);
  Enable(ccStop, false);
  Enable(ccPause, false);
  Enable(ccResume, false);
  UnlockEditing();
  Enable(ccMove, true);
  // The tasks' codecs and frames are gone; what the allocator kept of them goes back.
  ReturnFreedMemory();
  // One message for the whole batch, before the after-run action.
  if (!failures_.empty()) {
    // After the end the window starts nothing until the list is cleared: the advice says so.
    Warn(FailureMessage(BatchFailureHeading(static_cast<int>(failures_.size())), failures_, {},
                        TAdviceFor::afBatchEnd),
         kConvertFailedCaption);
    failures_.clear();
  }
  // The after-run action follows a batch that ran to its end and converted something: never one
  // the user stopped, nor one in which every file failed (no power-off right after the failure
  // box, no folder of nothing).
  if (stoppedByUser || converted_ == 0) return;
  RunAfterRunAction(settings_ ? settings_().AfterRun : TAfterRunAction::arNothing);
}

void TConversionControl::RunAfterRunAction(TAfterRunAction Action) {
  switch (Action) {
    case TAfterRunAction::arOpenFolder: {
      std::string error;
      if (const std::string gone = MissingFolderMessage(folder_.Text()); !gone.empty())
        Warn(gone, kOpenFolderFailedCaption);
      else if (!actions_.OpenOutputFolder(folder_.Text(), error))
        Warn(NoOpenerMessage(folder_.Text(), error), kOpenFolderFailedCaption);
      break;
    }
    case TAfterRunAction::arShutDown: actions_.ShutDown(); break;
    case TAfterRunAction::arPlaySound: actions_.PlayEndSound(); break;
    case TAfterRunAction::arNothing: break;
  }
}

void TConversionControl::Warn(const std::string& Text, const std::string& Caption) {
  if (stopping_)
    held_warnings_.emplace_back(Text, Caption);
  else
    view_.ShowWarning(Text, Caption);
}

std::optional<int> TConversionControl::RowOfTask(int TaskIndex) const {
  if (TaskIndex < 0 || TaskIndex >= static_cast<int>(task_rows_.size())) return std::nullopt;
  const int row = task_rows_[TaskIndex];
  if (row >= jobs_.Count()) return std::nullopt;
  return row;
}

void TConversionControl::SetText(int Row, TJobSubItem Item, const std::string& Text) {
  if (jobs_.SubItem(Row, Item) != Text) jobs_.SetSubItem(Row, Item, Text);
}

// ---- records and texts ---------------------------------------------------------------------

namespace {

// A column's number, when it holds one.
std::optional<int> NumberOf(const std::string& Text) {
  int value = 0;
  if (Text.empty() || !TryStrToInt(Text, value)) return std::nullopt;
  return value;
}

// A column that holds no value gives the field its fresh record's value: the row's columns carry
// every setting its preset and choosers give, so nothing an earlier preset of the row set stays.
void TakeNumber(const std::string& Text, int& Field, int Unset) { Field = NumberOf(Text).value_or(Unset); }

void TakeText(const std::string& Text, std::string& Field, const std::string& Unset) {
  Field = Text.empty() ? Unset : Text;
}

}  // namespace

void RefreshOutputOptions(const TJobRow& Row, TOutputOptions& Options) {
  TOutputOptions fresh;
  InitOutputOptions(fresh);
  const std::string& videoCodec = Row[jsVideoCodec];
  TakeText(videoCodec, Options.VideoCodec, fresh.VideoCodec);
  Options.VideoPreset = videoCodec == "libx264" ? "libx264-default" : videoCodec.empty() ? fresh.VideoPreset : "";
  TakeText(Row[jsAudioCodec] != "AUTO" ? Row[jsAudioCodec] : "", Options.AudioCodec, fresh.AudioCodec);
  TakeNumber(Row[jsAudioChannels], Options.AudioChannels, fresh.AudioChannels);
  Options.VideoTag = videoCodec != "libx264" ? Row[jsVideoTag] : std::string();
  TakeText(Row[jsFileExt], Options.FileExt, fresh.FileExt);
  TakeText(Row[jsFrameSize], Options.FrameSize, fresh.FrameSize);
  TakeNumber(Row[jsVideoBitrate] != "-1000" ? Row[jsVideoBitrate] : "", Options.VideoBitrate, fresh.VideoBitrate);
  TakeText(Row[jsFrameRate], Options.FrameRate, fresh.FrameRate);
  const bool audioBitrateSet = Row[jsAudioBitrate] != "-1000" && Row[jsAudioBitrate] != "-2000";
  TakeNumber(audioBitrateSet ? Row[jsAudioBitrate] : "", Options.AudioBitrate, fresh.AudioBitrate);
  TakeNumber(Row[jsAudioSampleRate] != "AUTO" ? Row[jsAudioSampleRate] : "", Options.AudioSampleRate,
             fresh.AudioSampleRate);
  TakeText(Row[jsFrameAspectRatio], Options.FrameAspectRatio, fresh.FrameAspectRatio);
  Options.DisableVideo = Row[jsDisableVideo] == "True";
  const std::string& target = Row[jsTargetType];
  Options.TargetType = target.empty()      ? fresh.TargetType
                       : target == "vcd"  ? TOptionTargetType::ttVCD
                       : target == "svcd" ? TOptionTargetType::ttSVCD
                       : target == "dvd"  ? TOptionTargetType::ttDVD
                                          : TOptionTargetType::ttIgnore;
  const std::string& norm = Row[jsNormType];
  Options.NormType = norm == "PAL"    ? TOptionNormType::ntPAL
                     : norm == "NTSC" ? TOptionNormType::ntNTSC
                                      : TOptionNormType::ntAuto;
  Options.NameNumber = OutputNameNumber(Row.Caption, Row[jsOutputName]);
}

TProgressTexts ProgressTexts(const TProgressInfo& Info) {
  TProgressTexts texts;
  if (Info.TotalDuration > 0) {
    // In 128 bits: a wild time from a damaged file must not overflow. A run is done only when its
    // task ends ("100%"): a converted time past the expected length shows no more than 99.
    const __int128 percent = static_cast<__int128>(Info.CurrentDuration) * 100 / Info.TotalDuration;
    texts.Progress = std::to_string(static_cast<int>(std::clamp<__int128>(percent, 0, 99))) + "%";
  } else {
    texts.Progress = "N/A";
  }
  if (Info.FPS > 0) texts.FramesPerSecond = std::to_string(Info.FPS);
  const int64_t seconds = std::clamp<int64_t>(Info.CurrentDuration / 1000000, 0, INT_MAX);
  texts.CurrentTime = SecToDate(static_cast<int>(seconds));
  texts.ConvertedSize = FileSizeText(Info.CurrentSize);
  return texts;
}

int ThreadCountOf(const std::string& Text) { return std::max(1, StrToIntDef(Text, 1)); }

std::string TakenNameHint(const std::string& Wanted, const std::string& Placed) {
  return "转换期间，输出目录中的“" + Wanted + "”被另一个文件（或文件夹）占用，它保持原样；转换结果已保存为“" +
         Placed + "”。";
}
