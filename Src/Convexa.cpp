// The converter component: option records, tasks, the task list and the task operations.

#include "Src/Convexa.h"

#include <algorithm>

#include "Src/FFUtils.h"
#include "Src/FFmpegLogger.h"
#include "platform/core/SysUtils.h"

void InitInputOptions(TInputOptions& AOptions) { AOptions = TInputOptions{}; }

void InitOutputOptions(TOutputOptions& AOptions) { AOptions = TOutputOptions{}; }

// ---- TFFmpeg ----

TFFmpeg::TFFmpeg(int AMaxFiles) : TCustomFFmpeg(AMaxFiles) {
  FAVProbes.resize(AMaxFiles);
  FInputOptions.resize(AMaxFiles);
  FOutputOptions.resize(AMaxFiles);
}

TFFmpeg::~TFFmpeg() {
  // The worker may still use the engine: it ends before the probes and records go, and the
  // probes let go of the inputs before the engine closes them.
  Stop(true);
  DetachProbes();
  FAVProbes.clear();
  FInputOptions.clear();
  FOutputOptions.clear();
  // Nothing reads the registered streams any more once the inputs and outputs are released.
  FreeResources();
  for (int id : FStreamIds) TStreamRegistry::Unregister(id);
}

void TFFmpeg::CheckFileIndex(int AFileIndex) const {
  PLATFORM_ASSERT(AFileIndex >= 0 && AFileIndex < MaxFiles(), "Assertion failure");
}

TAVProbe* TFFmpeg::GetAVProbe(int AFileIndex) {
  CheckFileIndex(AFileIndex);
  auto& probe = FAVProbes[AFileIndex];
  if (!probe) probe = std::make_unique<TAVProbe>(nullptr);
  return probe.get();
}

TAVProbe* TFFmpeg::FindAVProbe(int AFileIndex) const {
  CheckFileIndex(AFileIndex);
  return FAVProbes[AFileIndex].get();
}

void TFFmpeg::SetInputOptions(int AFileIndex, const TInputOptions& AOptions) {
  CheckFileIndex(AFileIndex);
  auto& slot = FInputOptions[AFileIndex];
  if (!slot) slot = std::make_unique<TInputOptions>();
  *slot = AOptions;
}

void TFFmpeg::SetOutputOptions(int AFileIndex, const TOutputOptions& AOptions) {
  CheckFileIndex(AFileIndex);
  auto& slot = FOutputOptions[AFileIndex];
  if (!slot) slot = std::make_unique<TOutputOptions>();
  *slot = AOptions;
}

void TFFmpeg::ResetInputOptions(int AFileIndex) {
  CheckFileIndex(AFileIndex);
  if (FInputOptions[AFileIndex]) InitInputOptions(*FInputOptions[AFileIndex]);
}

void TFFmpeg::ResetOutputOptions(int AFileIndex) {
  CheckFileIndex(AFileIndex);
  if (FOutputOptions[AFileIndex]) InitOutputOptions(*FOutputOptions[AFileIndex]);
}

const TInputOptions* TFFmpeg::InputOptions(int AFileIndex) const {
  CheckFileIndex(AFileIndex);
  return FInputOptions[AFileIndex].get();
}

const TOutputOptions* TFFmpeg::OutputOptions(int AFileIndex) const {
  CheckFileIndex(AFileIndex);
  return FOutputOptions[AFileIndex].get();
}

void TFFmpeg::DetachProbes() {
  for (auto& probe : FAVProbes)
    if (probe && probe->FileHandle()) probe->CloseFile();  // the handle is shared: only let go of it
}

void TFFmpeg::ApplyInputRecord(const std::string& AFileName, TInputOptions& AOptions) {
  if (AOptions.FileName.empty()) AOptions.FileName = AFileName;
  SetInputOptions(NbInputFiles(), AOptions);
  ApplyExtOptions(AOptions.ExtOptions, true);
  ParseOption("f", AOptions.FileFormat);
  SetStartTime(AOptions.TimeStart);
  SetProgramID(AOptions.ProgramID);
}

void TFFmpeg::LetGoOfInputs() {
  if (InputsReleased() || NbInputFiles() == 0 || Converting()) return;
  DetachProbes();  // no probe points into a closed input
  (void)ReleaseInputs();
}

// ---- TFFmpegList ----

TFFmpegList::~TFFmpegList() { Clear(); }

void TFFmpegList::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(Format("List index out of bounds (%d)", AIndex));
}

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> ATask) {
  FList.push_back(std::move(ATask));
  return Count() - 1;
}

void TFFmpegList::Clear() {
  // Each task stops and waits for its worker as it goes; the list keeps it until then, so a
  // worker looking up its index meanwhile still finds it.
  for (auto& task : FList) task->Stop(true);
  while (!FList.empty()) {
    // A handler on this task's own worker is clearing the list (freeing the component): the run
    // is still under way below the handler, so the worker frees the task when the run ends.
    if (FList.back()->OnOwnWorker()) FList.back().release()->FreeWhenRunEnds();
    FList.pop_back();
  }
}

void TFFmpegList::Delete(int AIndex) {
  CheckIndex(AIndex);
  std::unique_ptr<TFFmpeg> task = std::move(FList[AIndex]);
  FList.erase(FList.begin() + AIndex);
}

void TFFmpegList::Exchange(int AIndex1, int AIndex2) {
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  std::swap(FList[AIndex1], FList[AIndex2]);
}

TFFmpeg* TFFmpegList::Items(int AIndex) const {
  CheckIndex(AIndex);
  return FList[AIndex].get();
}

int TFFmpegList::IndexOf(const TObject* ATask) const {
  for (int i = 0; i < Count(); ++i)
    if (FList[i].get() == ATask) return i;
  return -1;
}

int TFFmpegList::IndexOfSender(const TObject* ASender) const {
  const int index = IndexOf(ASender);
  if (index < 0) throw EInvalidCast("Invalid class typecast");
  return index;
}

void TFFmpegList::LetGoOfInputs(const TFFmpeg* AKeep) {
  for (auto& task : FList)
    if (task.get() != AKeep) task->LetGoOfInputs();
}

void TFFmpegList::PauseAll() {
  for (auto& task : FList) task->Pause();
}

void TFFmpegList::ResumeAll() {
  for (auto& task : FList) task->Resume();
}

void TFFmpegList::CancelAll(bool AWaitFor) {
  // Every task hears of the stop before any is waited for: they finish side by side, and none
  // keeps converting while the others are waited for.
  for (auto& task : FList) task->Cancel(false);
  if (AWaitFor)
    for (auto& task : FList) task->WaitForCancel();
}

void TFFmpegList::SetPostHookAll(TPostHook AHook, bool AValue) {
  for (auto& task : FList) {
    // Read and written under the post-hook lock, so a worker changing the set meanwhile is kept.
    std::lock_guard<TCriticalSection> guard(PostHookLock());
    TPostHooks hooks = task->PostHooks();
    if (AValue)
      hooks.Include(AHook);
    else
      hooks.Exclude(AHook);
    task->SetPostHooks(hooks);
  }
}

void TFFmpegList::SetPreviewAll(bool AValue) { SetPostHookAll(TPostHook::phPreview, AValue); }

void TFFmpegList::SetPreviewBitmapAll(bool AValue) { SetPostHookAll(TPostHook::phBitmap, AValue); }

// ---- TCustomConvexa: life and properties ----

TCustomConvexa::TCustomConvexa(TComponent* AOwner)
    : TFFBaseComponent(AOwner) {
  FAVProbe = new TAVProbe(this);  // owned as a component
}

TCustomConvexa::~TCustomConvexa() {
  ShutDown();
  delete FAVProbe;
  FAVProbe = nullptr;
  // A holder of the lock finishes with it first.
  FTerminateLock.Enter();
  FTerminateLock.Leave();
}

void TCustomConvexa::ShutDown() {
  if (FGone->exchange(true)) return;
  // From here on no handler is called and no task is started; news still queued for the GUI
  // thread is dropped. A handler on a worker that frees the component leaves that worker to end by
  // itself (it frees its task).
  FNews.Revoke();
  {
    std::lock_guard<TCriticalSection> guard(FTerminateLock);
    FPendingTasks = 0;
  }
  FFFmpegList.Clear();
}

void TCustomConvexa::SetPreview(bool Value) {
  FFFmpegList.SetPreviewAll(Value);
  FPreview = Value;
}

void TCustomConvexa::SetPreviewBitmap(bool Value) {
  FFFmpegList.SetPreviewBitmapAll(Value);
  FPreviewBitmap = Value;
}

bool TCustomConvexa::AVLibLoaded() const { return FFLoader().Loaded(ConverterLibraries); }

bool TCustomConvexa::LoadAVLib(const TPathFileName& APath) {
  if (ComponentState().Contains(TComponentStateFlag::csDesigning)) return true;
  FFLoader().SetLibraryPath(APath);
  if (FFLoader().Load(ConverterLibraries, this)) return true;
  FLastErrMsg = FFLoader().LastErrMsg();
  FLastErrCause = {};
  return false;
}

void TCustomConvexa::UnloadAVLib() { FFLoader().Unload(ConverterLibraries, this); }

void TCustomConvexa::CheckNotWorking(const char* AOperation) const {
  if (FWorking) throw Exception(Format("Cannot %s while working.", AOperation));
}

std::unique_ptr<TFFmpeg> TCustomConvexa::CreateTask(int AMaxFiles) { return std::make_unique<TFFmpeg>(AMaxFiles); }

// ---- tasks ----

int TCustomConvexa::AddTask(const std::string& AFileName, PInputOptions AOptions) {
  CheckNotWorking("AddTask");
  FFFmpegList.LetGoOfInputs(nullptr);
  std::unique_ptr<TFFmpeg> task = CreateTask(FCustomMaxFiles);
  try {
    task->Reset();
    task->OptVerbose(FVerbose);
    TPostHooks hooks;
    if (FPreview) hooks.Include(TPostHook::phPreview);
    if (FPreviewBitmap) hooks.Include(TPostHook::phBitmap);
    task->SetPostHooks(hooks);
    task->OnPreviewBitmap = [this](TObject* Sender, TBitmap* ABitmap, int AFrameNumber, int64_t APTS) {
      DoPreviewBitmap(Sender, ABitmap, AFrameNumber, APTS);
    };
    if (AOptions) task->ApplyInputRecord(AFileName, *AOptions);
    const int last = task->OptInputFile(AFileName) - 1;
    task->GetAVProbe(last)->SetFileHandle(task->InputFile(last));
    task->OnProgress = [this](TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS, float AQuality,
                              float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration, int64_t ATotalDuration) {
      DoProgress(Sender, AFileIndex, AFrameNumber, AFPS, AQuality, ABitRate, ACurrentSize, ACurrentDuration,
                 ATotalDuration);
    };
    task->OnTerminate = [this](TObject* Sender) { DoTerminate(Sender); };
  } catch (const Exception& e) {
    FLastErrMsg = e.Message;
    FLastErrCause = CauseOf(e);
    return -1;
  }
  return FFFmpegList.Add(std::move(task));
}

int TCustomConvexa::AddTask(const std::string& AFileName, const std::string& AExtOptions) {
  TInputOptions options = detail::InputOptionsFromText(AExtOptions);
  return AddTask(AFileName, &options);
}

int TCustomConvexa::AddTask(TStream* AStream, const std::string& APrivateData, PInputOptions AOptions) {
  CheckNotWorking("AddTask");
  const int id = TStreamRegistry::Register(AStream);
  const int index = AddTask(TStreamRegistry::StreamName(id, APrivateData), AOptions);
  if (index < 0)
    TStreamRegistry::Unregister(id);
  else
    FFFmpegList.Items(index)->HoldStream(id);
  return index;
}

bool TCustomConvexa::AddInputFile(int ATaskIndex, const std::string& AFileName, PInputOptions AOptions) {
  CheckNotWorking("AddInputFile");
  TFFmpeg* task = FFFmpegList.Items(ATaskIndex);
  FFFmpegList.LetGoOfInputs(task);
  if (task->NbInputFiles() >= task->MaxFiles()) {
    FLastErrMsg = Format("max input files %d reached", task->MaxFiles());
    FLastErrCause = {};
    return false;
  }
  const int index = task->NbInputFiles();
  try {
    if (AOptions)
      task->ApplyInputRecord(AFileName, *AOptions);
    else
      task->ResetInputOptions(index);
    task->OptInputFile(AFileName);
    task->GetAVProbe(index)->SetFileHandle(task->InputFile(index));
  } catch (const Exception& e) {
    // An input that was not opened leaves no record of its options.
    task->ResetInputOptions(index);
    FLastErrMsg = e.Message;
    FLastErrCause = CauseOf(e);
    return false;
  }
  return true;
}

bool TCustomConvexa::AddInputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions) {
  TInputOptions options = detail::InputOptionsFromText(AExtOptions);
  return AddInputFile(ATaskIndex, AFileName, &options);
}

namespace {

// The settings an output record makes before its output is opened. The record is kept with the
// task (an empty file name filled from AFileName); a disc target's norm overrides what the norm
// fixes (logged per field); then the codecs, the presets, ExtOptions, the record's other fields,
// the frame size and the filters apply, in that order. Answers the defaults the streams ExtOptions
// adds take once the output is open.
detail::TStreamDefaults ApplyOutputRecord(TFFmpeg& ATask, int AIndex, const std::string& AFileName,
                                          TOutputOptions& AOptions, TObject* ALogSender) {
  if (AOptions.FileName.empty()) AOptions.FileName = AFileName;
  ATask.SetOutputOptions(AIndex, AOptions);
  std::vector<std::string> dropped;
  const TOutputOptions applied = detail::WithDiscNorm(AOptions, &dropped);
  for (const std::string& field : dropped)
    GetLogger()->Log(ALogSender, TLogLevel::llInfo, field + " of " + AFileName + ": the disc norm decides it");
  detail::TStreamDefaults defaults = detail::BuildStreamDefaults(applied);
  detail::ApplyTarget(ATask, applied);
  ATask.ParseOption("acodec", defaults.Default("acodec"));
  ATask.ParseOption("vcodec", defaults.Default("vcodec"));
  ATask.ParseOption("scodec", defaults.Default("scodec"));
  ATask.OptPreset("apre", defaults.Default("apre"));
  ATask.OptPreset("vpre", defaults.Default("vpre"));
  ATask.OptPreset("spre", defaults.Default("spre"));
  ATask.ApplyExtOptions(AOptions.ExtOptions, false);
  detail::ApplyOutputOptions(ATask, applied);
  ATask.ParseOption("s", defaults.Default("s"));
  ATask.ParseOption("vfilters", defaults.Default("vf"));
  return defaults;
}

// A failed SetOutputFile of output AIndex leaves its cause to the task's termination record.
void KeepOutputFailure(TFFmpeg& ATask, int AIndex, const std::string& AMessage, TFailureCause ACause) {
  if (ATask.NbOutputFiles() == AIndex) {
    // Nothing was described: a task left without any output reports this cause when it starts.
    ATask.ResetOutputOptions(AIndex);
    ATask.NoteSetupFailure(AMessage, ACause);
  } else {
    // The output exists but lacks the streams asked for: converting it would pass for a
    // success, so the task fails with this cause when it starts.
    ATask.RefuseStart(AMessage, ACause);
  }
}

}  // namespace

bool TCustomConvexa::SetOutputFile(int ATaskIndex, const std::string& AFileName, POutputOptions AOptions) {
  CheckNotWorking("SetOutputFile");
  TFFmpeg* task = FFFmpegList.Items(ATaskIndex);
  if (task->NbOutputFiles() >= task->MaxFiles()) {
    FLastErrMsg = Format("max output files %d reached", task->MaxFiles());
    FLastErrCause = {};
    return false;
  }
  FFFmpegList.LetGoOfInputs(task);
  // With its output described the task lets go of its files until it starts or is set up further.
  struct TLetGo {
    TFFmpeg& Task;
    ~TLetGo() { Task.LetGoOfInputs(); }
  } letGo{*task};
  const int index = task->NbOutputFiles();
  try {
    detail::TStreamDefaults defaults;
    if (AOptions) {
      defaults = ApplyOutputRecord(*task, index, AFileName, *AOptions, this);
      if (AOptions->CustomHook)
        task->OnCustomHook = [this](TObject* Sender, TBitmap* ABitmap, int AFrameNumber, int64_t APTS, bool& AUpdate,
                                    bool& AStopHook) {
          DoCustomHook(Sender, ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
        };
    } else {
      task->ResetOutputOptions(index);
    }
    task->OptOutputFile(AFileName, AOptions && AOptions->Join);
    if (AOptions) task->OutputFile(index).name_number = AOptions->NameNumber;
    if (AOptions) detail::ApplyNewStreamOptions(*task, AOptions->ExtOptions, defaults);
  } catch (const Exception& e) {
    // The one place a failure of this output becomes the component's message, and the task's
    // when it starts.
    FLastErrMsg = e.Message;
    FLastErrCause = CauseOf(e);
    KeepOutputFailure(*task, index, FLastErrMsg, FLastErrCause);
    return false;
  }
  return true;
}

bool TCustomConvexa::SetOutputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions) {
  TOutputOptions options = detail::OutputOptionsFromText(AExtOptions);
  return SetOutputFile(ATaskIndex, AFileName, &options);
}

bool TCustomConvexa::SetOutputStream(int ATaskIndex, TStream* AStream, const std::string& APrivateData,
                                     POutputOptions AOptions) {
  CheckNotWorking("SetOutputFile");
  TFFmpeg* task = FFFmpegList.Items(ATaskIndex);
  const int id = TStreamRegistry::Register(AStream);
  task->HoldStream(id);  // released with the task, which may still write to it until then
  return SetOutputFile(ATaskIndex, TStreamRegistry::StreamName(id, APrivateData), AOptions);
}

bool TCustomConvexa::TaskSetUpAs(int ATaskIndex, const TInputOptions& AInput, const std::string& AOutputFile,
                                 const TOutputOptions& AOutput) const {
  if (FWorking || ATaskIndex < 0 || ATaskIndex >= TasksCount()) return false;
  const TFFmpeg& task = *FFFmpegList.Items(ATaskIndex);
  if (task.Converting() || task.Terminated() || task.NbInputFiles() != 1 || task.NbOutputFiles() != 1) return false;
  const TInputOptions* input = task.InputOptions(0);
  const TOutputOptions* output = task.OutputOptions(0);
  // A file changed or gone since is opened anew, as a new task would (and fails there if gone).
  // So is an output whose name holds something else now: the task would not replace it.
  if (!input || !output || !task.InputFilesUnchanged() || !task.OutputFile(0).FinalNameUnchanged()) return false;
  // The output record names the file it was opened for (SetOutputFile fills an empty name). The
  // fields only the caller reads do not matter.
  TOutputOptions wanted = AOutput;
  wanted.FileName = AOutputFile;
  wanted.FileExt = output->FileExt;
  wanted.Tag = output->Tag;
  wanted.Data = output->Data;
  TInputOptions from = AInput;
  from.Tag = input->Tag;
  from.Data = input->Data;
  return *input == from && *output == wanted;
}

std::string TCustomConvexa::OutputFilePlaced(int ATaskIndex) const {
  if (ATaskIndex < 0 || ATaskIndex >= TasksCount()) return {};
  const std::vector<TEngineOutputs::TPlacedOutput>& placed = FFFmpegList.Items(ATaskIndex)->Outputs().Placed();
  return placed.empty() ? std::string() : placed.front().Placed;
}

TAVProbe* TCustomConvexa::GetTaskProbe(int ATaskIndex, int AFileIndex) {
  TFFmpeg* task = FFFmpegList.Items(ATaskIndex);
  TAVProbe* probe = task->FindAVProbe(AFileIndex);
  // A batch under way let every task go of its probes at its start; its workers own the inputs.
  if (!probe || FWorking || AFileIndex >= task->NbInputFiles()) return nullptr;
  if (task->InputsReleased()) {
    FFFmpegList.LetGoOfInputs(task);
    try {
      task->ReopenInputs();
    } catch (const Exception& e) {
      FLastErrMsg = e.Message;
      FLastErrCause = CauseOf(e);
      return nullptr;
    }
  }
  if (!probe->FileHandle() && task->InputFile(AFileIndex))
    probe->SetFileHandle(task->InputFile(AFileIndex));
  return probe->FileHandle() ? probe : nullptr;
}

void TCustomConvexa::ClearTasks() {
  if (FWorking && !FTerminated) throw Exception("Cannot ClearTasks while working.");
  // Records of the batch still on their way to the GUI thread reach it first, as the batch's own
  // (a handler may free the component).
  if (GetCurrentThreadId() == MainThreadID()) {
    const std::shared_ptr<std::atomic<bool>> gone = FGone;
    DeliverPendingTerminates();
    if (*gone) return;
  }
  FFFmpegList.Clear();
  FLastErrMsg.clear();
  std::lock_guard<TCriticalSection> guard(FTerminateLock);
  FCompleteTasks = 0;
  FCurrentTask = -1;
  FPendingTasks = 0;
  FTerminated = false;
  FThreadMode = false;
  FWorking = false;
}

void TCustomConvexa::Exchange(int ATaskIndex1, int ATaskIndex2) {
  CheckNotWorking("Exchange");
  FFFmpegList.Exchange(ATaskIndex1, ATaskIndex2);
}

void TCustomConvexa::RemoveTask(int ATaskIndex) {
  CheckNotWorking("RemoveTask");
  FFFmpegList.Delete(ATaskIndex);
}
