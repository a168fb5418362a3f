// The job list of the main window: adding files (one, several, a folder), removing, clearing,
// moving and renaming rows. The rows and their job records are the job list's model; the list
// view shows them, and the converter's task list follows: every row has the task its add
// created, numbered in the row's task-number column.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "app/FailureReasons.h"
#include "app/PresetParameters.h"
#include "app/Unit1.h"
#include "lib/controls/vlSkinBoxCtrlsEdit.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsSlider.h"
#include "lib/controls/vlSkinCtrlsViews.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/Edit.h"
#include "platform/controls/Memo.h"
#include "platform/controls/Menus.h"
#include "platform/controls/Timers.h"
#include "platform/core/Clock.h"
#include "platform/windowing/Input.h"
#include "platform/core/Memory.h"
#include "platform/core/SysUtils.h"

namespace {

constexpr const char* kMessageCaption = "提示";
constexpr const char* kNoFileInFolder = "在该目录没有发现可以用的视频或音频文件！";
constexpr const char* kNothingToRemove = "请先选择您需要删除的项目！";
// Delete pressed in the list after a batch: the converter keeps a finished batch's tasks until
// the list is cleared, so single rows cannot go (删除 is greyed out then; the key is not).
constexpr const char* kBatchEndedKeepsRows =
    "这批文件已经转换完毕，不能单独删除其中的文件。\n请点击“清空”清空列表，再添加要转换的文件。";
constexpr const char* kNothingToRename = "请先选中您需要重命名的项目！";
// An add that found the list full: LeftOut files (the one refused and those after it) were not
// added.
std::string ListFullMessage(int LeftOut) {
  return "列表中最多只能有501个文件，还有 " + std::to_string(LeftOut) +
         " 个文件没有添加。请先转换或删除一些文件，再添加其余的文件！";
}

// Only regular files are taken: a named pipe or a device would block the probe or never end.
bool IsRegularFile(const std::string& Path) {
  struct stat st {};
  return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The longest file name the file systems take, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

// Why a typed name cannot be given to an output file (empty, a folder part, "." or ".."; or,
// as FileName, the file's name with its extension and any number that keeps it apart from
// the others, longer than a file system takes), with what to do next; empty for a name that can.
std::string WhyNotAFileName(const std::string& Name, const std::string& FileName) {
  constexpr const char* kNext = "请修改后按回车确认，或按Esc取消。";
  if (Name.empty()) return std::string("输出文件名不能为空，") + kNext;
  if (Name.find_first_of("/\\") != std::string::npos) return std::string("输出文件名不能包含“/”或“\\”，") + kNext;
  if (Name == "." || Name == "..") return std::string("输出文件名不能是“.”或“..”，") + kNext;
  if (FileName.size() > kMaxFileNameBytes)
    return std::string("输出文件名太长：连同扩展名最多255个字节（一个汉字占3个字节），") + kNext;
  return {};
}

}  // namespace

// The files of a folder (sub-folders not entered), nothing when the folder does not exist. Only
// regular files count (a link counts as what it leads to); the names come sorted as the user sees
// them in a folder listing. One look at each name: a folder of hundreds of clips is listed at once.
std::optional<std::vector<std::string>> GetFilenames(const std::string& FilePath, const std::string& ExtMask) {
  if (!DirectoryExists(FilePath)) return std::nullopt;
  const std::string folder = IncludeTrailingPathDelimiter(FilePath);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return std::vector<std::string>{};
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !MatchesFileMask(ExtMask, name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& A, const std::string& B) {
    const int byText = AnsiCompareText(A, B);
    return byText != 0 ? byText < 0 : A < B;
  });
  std::vector<std::string> files;
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back(folder + name);
  return files;
}

// ---- Shared steps ------------------------------------------------------------------------------

void TForm1::Button15Click() {
  jobs_.Clear();
  RowsChanged();
}

void TForm1::RowsChanged() {
  lvFiles->Items()->SetCount(jobs_.Count());
  FitInputColumn();
  // An add under way shows the list as it fills, never the cover.
  vlSkinPanel5->SetVisible(jobs_.Count() == 0 && !Adding());
  // The view's selection follows the model's, without running the selection's handlers again.
  selection_sync_ = true;
  lvFiles->SetItemIndex(jobs_.ItemIndex());
  selection_sync_ = false;
  lvFiles->Invalidate();
}

void TForm1::FitInputColumn() {
  constexpr int kLeast = 80, kMost = 220, kMargins = 16;
  TBitmap measure;
  TCanvas* canvas = measure.Canvas();
  canvas->Font()->Assign(lvFiles->Font());
  // Rows only added since the last fit: the new ones are measured; any other change, all rows.
  const bool added = jobs_.Count() >= input_measured_rows_ && input_measured_rows_ > 0;
  int widest = added ? input_widest_ : 0;
  for (int row = added ? input_measured_rows_ : 0; row < jobs_.Count(); ++row)
    widest = std::max(widest, canvas->TextWidth(ExtractFileName(jobs_.Row(row).Caption)));
  input_widest_ = widest;
  input_measured_rows_ = jobs_.Count();
  TListColumn* column = lvFiles->Columns()->Items(0);
  const int width = std::clamp(widest + kMargins, kLeast, kMost);
  if (column->Width() != width) column->SetWidth(width);
}

bool TForm1::JobRowHint(THintInfo& Info) {
  const int row = lvFiles->IndexAt(Info.CursorPos);
  if (row < 0 || row >= jobs_.Count()) return false;
  // A failed row tells why (the reason ListMouseMove brought up); any other its input's path.
  const TJobRow& job = jobs_.Row(row);
  Info.HintStr = job.Hint.empty() ? job.Caption : job.Hint;
  Info.CursorRect = lvFiles->ItemRect(row, TDisplayCode::drBounds);
  return true;
}

void TForm1::FocusJobList() {
  if (lvFiles->CanFocus()) lvFiles->SetFocus();
}

void TForm1::ShowJobMessage(const std::string& Text) {
  setup_.Dialogs->ShowMessage(Text, kMessageCaption, TMsgDlgType::mtInformation);
}

void TForm1::SelectRow(int Index) {
  lvFiles->SetItemIndex(Index);
  if (Index < 0) jobs_.SetItemIndex(-1);
}

void TForm1::ListSelectItem(TListItem* Item, bool Selected) {
  if (selection_sync_) return;
  if (!Selected) {
    if (lvFiles->ItemIndex() < 0) jobs_.SetItemIndex(-1);
    return;
  }
  // Of several selected rows (Ctrl+A, Shift or Ctrl with a click) the focused one is the row
  // the choosers show.
  if (Item->Index() != lvFiles->ItemIndex() && lvFiles->ItemIndex() >= 0) return;
  jobs_.SetItemIndex(Item->Index());
  chain_->RowSelected();
}

// A click or key can move the list's focus onto a row that was already selected (after Ctrl+A,
// or inside a Shift range): no selection changes, so no event tells the choosers. The focused
// selected row is the one they show.
void TForm1::FollowFocusedRow() {
  const int focused = lvFiles->ItemIndex();
  if (focused < 0 || focused >= jobs_.Count() || focused == jobs_.ItemIndex() || !lvFiles->IsItemSelected(focused))
    return;
  jobs_.SetItemIndex(focused);
  chain_->RowSelected();
}

// The rows a choice of format or option goes into: those selected in the list, or the model's
// selected row while the list shows none.
std::vector<int> TForm1::RowsForChoosers() const {
  std::vector<int> rows;
  for (int row = 0; row < jobs_.Count(); ++row)
    if (lvFiles->IsItemSelected(row)) rows.push_back(row);
  if (rows.empty() && jobs_.ItemIndex() >= 0) rows.push_back(jobs_.ItemIndex());
  return rows;
}

void TForm1::EnableRowCommands(bool Enabled) {
  for (TConversionCommand command : {TConversionCommand::ccRemove, TConversionCommand::ccClear,
                                     TConversionCommand::ccStart, TConversionCommand::ccStartButton,
                                     TConversionCommand::ccRename})
    SetCommandEnabled(command, Enabled);
}

void TForm1::ListMouseMove(int X, int Y) {
  const int row = lvFiles->IndexAt(TPoint{X, Y});
  const std::string hint = row >= 0 && row < jobs_.Count() ? jobs_.Row(row).Hint : std::string();
  // A reason already on the screen stays as it is. One the tooltip no longer shows (the pointer
  // left the window, a message box took the tooltip away) comes up again with the next move over
  // its row.
  if (hint == lvFiles->Hint() && (hint.empty() || Application()->HintShowing())) return;
  lvFiles->SetHint(hint);
  // The tooltip follows the row under the mouse at once: a failed row shows its reason, any
  // other row none.
  if (hint.empty()) {
    Application()->HideHint();
  } else {
    TPoint cursor;
    GetCursorPos(&cursor);
    Application()->ActivateHint(cursor);
  }
}

void TForm1::lvFilesClick() {
  FollowFocusedRow();
  if (lvFiles->ItemIndex() < 0) preview_->ClearPreview();
}

// ---- Adding files ------------------------------------------------------------------------------

bool TForm1::PrepareAdd() {
  chain_->ResetFields();
  if (!Convexa->AVLibLoaded() && !Convexa->LoadAVLib(setup_.Folders.LibraryFolder())) {
    // Without the libraries nothing can be added: the user hears why and what to do, not silence.
    AddLog(Convexa->LastErrMsg());
    ShowWarning(LibraryLoadFailedMessage(Convexa->LastErrMsg()), kAddFailedCaption);
    return false;
  }
  return true;
}

TForm1::TAddEnd TForm1::AddOneFile(const std::string& File) {
  const auto logBlock = [this](const std::string& Text) {
    AddLog("");
    AddLog(Text);
    AddLog("");
  };
  // The list holds one job per record slot: a file beyond them is refused, and the add's
  // message says how many were left out.
  if (jobs_.Full()) return TAddEnd::aeListFull;
  // The task's own opening of the file is its probe: each file is opened and read once here.
  TInputOptions input;
  InitInputOptions(input);
  const int task = Convexa->AddTask(File, &input);
  TAVProbe* probe = task < 0 ? nullptr : Convexa->GetTaskProbe(task, 0);
  if (!probe) {
    const std::string error = Convexa->LastErrMsg();
    const TFailureCause cause = Convexa->LastErrCause();
    if (task >= 0) Convexa->RemoveTask(task);
    logBlock(kLogCannotRead + error);
    AddFailed(File, error, cause);
    return TAddEnd::aeNextFile;
  }
  chain_->Fields().Video_AddFileName = File;
  AddLog("");
  AddLog(probe->FileInfoText());
  // Read now: once its output is set the task lets go of the file, and its probe with it.
  const int64_t duration = probe->FileStreamInfo().Duration;
  const int64_t size = probe->FileSize();
  preview_->SetFileName(File);
  TOutputOptions output = chain_->OutputOptionsForNewJob(File);
  output.NameNumber = OutputNameNumber(File, ExtractFileName(chain_->Fields().Video_OutPutFileName));
  if (!Convexa->SetOutputFile(task, chain_->Fields().Video_OutPutFileName, &output)) {
    const std::string error = Convexa->LastErrMsg();
    const TFailureCause cause = Convexa->LastErrCause();
    Convexa->RemoveTask(task);
    logBlock(kLogCannotConvert + error);
    AddFailed(File, error, cause);
    return TAddEnd::aeStop;
  }
  const TNewJob job{input.FileName.empty() ? File : input.FileName,
                    duration,
                    size,
                    task,
                    chain_->CategoryCode(),
                    chain_->OptionCode()};
  jobs_.Add(MakeJobRow(job, output, chain_->Fields()), input, output);
  logBlock(kLogCanConvert);
  return TAddEnd::aeNextFile;
}

void TForm1::BeginAdd(TAddKind Kind, std::vector<std::string> Files) {
  add_run_ = std::make_unique<TAddRun>();
  add_run_->Kind = Kind;
  add_run_->Files = std::move(Files);
  add_run_->RowsBefore = jobs_.Count();
  if (Kind != TAddKind::akOneFile) add_run_->Prefetch = std::make_unique<TInputPrefetch>(add_run_->Files);
  // Several files may take more than a step: the window says so at once, and the list shows
  // itself (not the empty-list cover) with what the closed dialog uncovered painted before the
  // first step takes its share of time.
  if (Kind != TAddKind::akOneFile) {
    ShowAddBusy();
    RowsChanged();
    Update();
  }
  if (!add_timer_) {
    add_timer_ = new TTimer(this);
    add_timer_->SetEnabled(false);
    add_timer_->SetInterval(kAddStepGapMs);
    add_timer_->OnTimer = [this](TObject*) {
      add_timer_->SetEnabled(false);
      if (add_run_) AddStep();
    };
  }
  AddStep();
}

void TForm1::AddStep() {
  TAddRun& run = *add_run_;
  const std::uint64_t started = GetTickCount64();
  // The next step is due kAddStepGapMs after this one began: a step that took longer is followed
  // at once by the next, once the window has painted and taken the input that came meanwhile
  // (each look at the queue takes in what the display sent), without idling between them.
  add_timer_->SetEnabled(true);
  {
    // The step's log lines (dozens a file) reach the log as one change, not one change each.
    const TStringsUpdate logUpdate(*mmoLog->Lines());
    for (int taken = 0; run.Next < run.Files.size() && !run.Stopped; ++taken) {
      if (taken == kAddStepFiles || GetTickCount64() - started >= kAddStepMs) break;
      const std::string& file = run.Files[run.Next++];
      // A file that is no longer a regular file ends the add without a word, as a chosen one that
      // is not does.
      if (!IsRegularFile(file)) {
        run.Stopped = true;
        continue;
      }
      switch (AddOneFile(file)) {
        case TAddEnd::aeNextFile:
          break;
        case TAddEnd::aeStop:
          run.Stopped = true;
          run.Untried = static_cast<int>(run.Files.size() - run.Next);
          break;
        case TAddEnd::aeListFull:
          run.Stopped = true;
          run.LeftOut = static_cast<int>(run.Files.size() - run.Next) + 1;
          break;
      }
    }
  }
  if (run.Next < run.Files.size() && !run.Stopped) {
    if (!run.Busy) ShowAddBusy();
    // The rows of this step show when the window paints, before the next step.
    RowsChanged();
  } else {
    EndAdd();
  }
}

void TForm1::ShowAddBusy() {
  TAddRun& run = *add_run_;
  run.Busy = true;
  run.SavedCursor = Screen()->Cursor();
  Screen()->SetCursor(crHourGlass);
  using enum TConversionCommand;
  run.SavedCommands = {{ccRemove, N13->Enabled()},
                       {ccClear, N14->Enabled()},
                       {ccStart, N7->Enabled()},
                       {ccStartButton, vlSkinButton2->Enabled()},
                       {ccRename, N26->Enabled()}};
  SetCommandEnabled(ccAdd, false);
  EnableRowCommands(false);
}

void TForm1::EndAdd() {
  const std::unique_ptr<TAddRun> run = std::move(add_run_);
  add_timer_->SetEnabled(false);
  const bool grew = jobs_.Count() > run->RowsBefore;
  if (run->Busy) {
    Screen()->SetCursor(run->SavedCursor);
    SetCommandEnabled(TConversionCommand::ccAdd, true);
    // Each button is drawn once, in the state it keeps: rows added enable the row commands.
    for (const auto& [command, enabled] : run->SavedCommands) SetCommandEnabled(command, enabled || grew);
  } else if (grew) {
    EnableRowCommands(true);
  }
  RowsChanged();
  const bool select = !run->Stopped && jobs_.Count() > 0 && (run->Kind != TAddKind::akOneFile || grew);
  if (select) SelectRow(jobs_.Count() - 1);
  if (select || grew || run->Busy) FocusJobList();
  // One message for the whole add: a full list with the files it left out, the files it could
  // not take, each with its reason.
  std::string text;
  if (run->LeftOut > 0) text = ListFullMessage(run->LeftOut);
  if (run->Kind == TAddKind::akFolder && !run->Stopped && !grew) text = kNoFileInFolder;
  if (!run->Failures.empty()) {
    if (!text.empty()) text += "\n\n";
    text += FailureMessage(AddFailureHeading(static_cast<int>(run->Failures.size())), run->Failures,
                           run->Untried > 0 ? UntriedFilesLine(run->Untried) : std::string());
  }
  TrimLog();
  // Files refused make it a warning of the add; a full list or a folder without media a notice.
  if (!run->Failures.empty())
    ShowWarning(text, kAddFailedCaption);
  else if (!text.empty())
    ShowJobMessage(text);
}

void TForm1::CancelAdd() {
  if (!add_run_) return;
  add_timer_->SetEnabled(false);
  if (add_run_->Busy) Screen()->SetCursor(add_run_->SavedCursor);
  add_run_.reset();
}

void TForm1::AddFailed(const std::string& File, const std::string& LibraryText, const TFailureCause& Cause) {
  struct stat st {};
  const bool empty = ::stat(File.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  std::string reason = empty ? std::string(kEmptyFileReason) : FailureReason(Cause, LibraryText, folder_.Text(), File);
  // An add converts nothing: a cause nothing tells is the add's own.
  if (reason == kGeneralReason) reason = kAddGeneralReason;
  add_run_->Failures.push_back({File, reason, LibraryText});
}

void TForm1::btnAddClick() {
  if (Adding() || !EndRename() || !PrepareAdd()) return;
  if (!setup_.Dialogs->OpenFiles(OpenDialog1) || !IsRegularFile(OpenDialog1.FileName)) return;
  BeginAdd(TAddKind::akOneFile, {OpenDialog1.FileName});
}

void TForm1::Button8Click() {
  if (Adding() || !EndRename() || !PrepareAdd()) return;
  if (!setup_.Dialogs->OpenFiles(OpenDialog2) || !IsRegularFile(OpenDialog2.FileName)) return;
  // The files are taken from the last chosen to the first.
  std::vector<std::string> files =
      OpenDialog2.Files.empty() ? std::vector<std::string>{OpenDialog2.FileName} : OpenDialog2.Files;
  std::reverse(files.begin(), files.end());
  BeginAdd(TAddKind::akSeveralFiles, std::move(files));
}

void TForm1::Button12Click() {
  if (Adding() || !EndRename() || !PrepareAdd()) return;
  if (!setup_.Dialogs->SelectFolder(vlSkinSelectDirectoryDialog1)) return;
  std::optional<std::vector<std::string>> files = GetFilenames(vlSkinSelectDirectoryDialog1.Directory, "*.*");
  if (!files) return;
  // As several files: the folder listing's last first.
  std::reverse(files->begin(), files->end());
  BeginAdd(TAddKind::akFolder, std::move(*files));
}

// ---- Remove, clear, move -----------------------------------------------------------------------

std::vector<int> TForm1::SelectedRows() const {
  std::vector<int> rows;
  for (int row = jobs_.Count() - 1; row >= 0; --row) {
    if (lvFiles->IsItemSelected(row) || row == jobs_.ItemIndex()) rows.push_back(row);
  }
  return rows;
}

void TForm1::btnRemoveClick() {
  // An add under way is still appending rows and tasks.
  if (Adding()) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) {
    ShowJobMessage(kNothingToRemove);
    return;
  }
  // While a batch runs the tasks write into the rows by their places.
  if (conversion_->RowsLocked()) return;
  if (Convexa->Working()) {
    ShowJobMessage(kBatchEndedKeepsRows);
    return;
  }
  // A rename of a job that goes is dropped; one of a job that stays is taken first.
  const int renamed = jobs_.IndexOf(rename_job_);
  if (std::find(rows.begin(), rows.end(), renamed) != rows.end())
    CancelRename();
  else if (!EndRename())
    return;
  // Last row first; each removal renumbers the later tasks, so every number read is current.
  for (int row : rows) {
    const int number = jobs_.Remove(row);
    if (number >= 1 && number <= Convexa->TasksCount()) Convexa->RemoveTask(number - 1);
  }
  RowsChanged();
  EnableRowCommands(jobs_.Count() > 0);
  FocusJobList();
  if (jobs_.Count() > 0) {
    // The row that came after the first removed one takes its place in the selection (the last
    // row when the removed ones ended the list), shown where the list is scrolled to, so the
    // keys go on from there.
    const int next = std::min(rows.back(), jobs_.Count() - 1);
    SelectRow(next);
    lvFiles->Items()->Item(next)->MakeVisible(false);
    FocusJobList();
  } else {
    preview_->ClearPreview();
  }
}

void TForm1::btnClearClick() {
  // The converter keeps its tasks while a batch runs, and the rows go with them; an add under way
  // ends first.
  if (conversion_->RowsLocked() || Adding()) return;
  // Its job goes with the rest: an open rename has nowhere to go.
  CancelRename();
  Convexa->ClearTasks();
  jobs_.Clear();
  SetCommandEnabled(TConversionCommand::ccAdd, true);
  EnableRowCommands(false);
  Button15Click();
  preview_->ClearPreview();
  // The tasks and the preview are gone; what the allocator kept of them goes back.
  ReturnFreedMemory();
}

void TForm1::MoveSelected(int Delta) {
  const int row = jobs_.ItemIndex();
  if (row < 0 || conversion_->RowsLocked()) return;
  const int other = row + Delta;
  if (other < 0 || other >= jobs_.Count() || !EndRename()) return;
  jobs_.Exchange(row, other);
  SelectRow(other);
  FocusJobList();
}

void TForm1::vlSkinButton3Click() { MoveSelected(-1); }

void TForm1::vlSkinButton4Click() { MoveSelected(+1); }

// ---- Rename ------------------------------------------------------------------------------------

void TForm1::vlSkinButton21Click() { BeginRename(true); }

void TForm1::lvFilesDblClick() { BeginRename(false); }

void TForm1::BeginRename(bool TellWhenNone) {
  const int row = jobs_.ItemIndex();
  if (row < 0) {
    if (TellWhenNone) ShowJobMessage(kNothingToRename);
    return;
  }
  // An add under way is still appending rows; a batch holds them.
  if (conversion_->RowsLocked() || Adding()) return;
  // A rename already open on another job ends first (the rename button leaves it the focus).
  if (!EndRename()) return;
  // The editor lies over the output-name column of the row, centred on it: the skin gives the
  // editor its height.
  const TRect bounds = lvFiles->ItemRect(row, TDisplayCode::drBounds);
  int left = bounds.Left;
  for (int column = 0; column < 3; ++column) left += lvFiles->Columns()->Items(column)->Width();
  edt->SetBounds(left + 2, bounds.Top, lvFiles->Columns()->Items(3)->Width(), bounds.Height());
  edt->SetTop(bounds.Top + (bounds.Height() - edt->Height()) / 2);
  edt->SetText(ChangeFileExt(jobs_.SubItem(row, TJobSubItem::jsOutputName), ""));
  rename_job_ = jobs_.Row(row).Id;
  edt->SetVisible(true);
  if (edt->CanFocus()) {
    edt->SetFocus();
    edt->SelectAll();
  }
}

void TForm1::edtExit() {
  if (rename_telling_) return;  // the message about a bad name took the focus
  CommitRename();
}

void TForm1::edtKeyDown(WORD& Key) {
  if (Key == VK_RETURN) {
    Key = 0;
    if (CommitRename()) FocusJobList();
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    CancelRename();
    FocusJobList();
  }
}

bool TForm1::CommitRename() {
  // The job the editor was opened on, wherever it is now; gone, the name goes nowhere.
  const int row = jobs_.IndexOf(rename_job_);
  if (row < 0 || conversion_->RowsLocked()) {
    CancelRename();
    return true;
  }
  // A name that cannot be taken is not: the user is told why, and the editor stays on its row.
  const std::string text = edt->Text();
  // The job's own extension: the preset list shows the selected row's, which may be another job.
  const std::string before = jobs_.SubItem(row, TJobSubItem::jsOutputName);
  const std::string name =
      ExtractFileName(chain_->UniqueJobOutput(folder_.Text() + "/" + text + ExtractFileExt(before), row));
  if (const std::string why = WhyNotAFileName(text, name); !why.empty()) {
    rename_telling_ = true;
    ShowJobMessage(why);
    rename_telling_ = false;
    // The editor takes the keyboard back once the input that left it is done: a click on another
    // row goes on to select that row, which gives the list the focus, and an editor focused
    // before that would be left (and its name refused) a second time.
    if (HandleAllocated()) PostMessage(Handle(), kRefocusRenameEditor, 0, 0);
    return false;
  }
  jobs_.SetSubItem(row, TJobSubItem::jsOutputName, name);
  if (name != before) {
    // The user's own name: a new output folder leaves it as typed.
    jobs_.SetNameTyped(row, true);
    FollowRowOutput(row);
  }
  CancelRename();
  return true;
}

void TForm1::RefocusRenameEditor() {
  if (rename_job_ != 0 && edt->Visible() && edt->CanFocus()) edt->SetFocus();
}

void TForm1::CancelRename() {
  rename_job_ = 0;
  edt->SetVisible(false);
}

bool TForm1::EndRename() { return rename_job_ == 0 || CommitRename(); }

void TForm1::FollowRowOutput(int Row) {
  if (Convexa->Working() || Row < 0 || Row >= jobs_.Count()) return;
  const int task = StrToIntDef(jobs_.SubItem(Row, TJobSubItem::jsTaskNumber), 0) - 1;
  if (task < 0 || task >= Convexa->TasksCount()) return;
  const TJobRow& columns = jobs_.Row(Row);
  TInputOptions input = jobs_.IO1(Row);
  input.FileName = columns.Caption;
  const int fresh = Convexa->AddTask(input.FileName, &input);
  if (fresh < 0) {
    AddLog(kLogCannotOpen + Convexa->LastErrMsg());
    return;
  }
  // The old task goes first, and with it its hold on the file it was to write.
  Convexa->Exchange(task, fresh);
  Convexa->RemoveTask(fresh);
  TOutputOptions output = jobs_.OO1(Row);
  RefreshOutputOptions(columns, output);
  const std::string path = folder_.FileOutPutPath() + "/" + columns[TJobSubItem::jsOutputName];
  output.FileName = path;
  // A refused output is the task's failure when it starts; the log says it now.
  if (!Convexa->SetOutputFile(task, path, &output)) AddLog(kLogCannotConvert + Convexa->LastErrMsg());
}
