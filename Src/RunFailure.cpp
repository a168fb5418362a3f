#include "Src/RunFailure.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "Src/FFMediaUtils.h"
#include "Src/FFmpegLogger.h"
#include "Src/UnicodeProtocol.h"
#include "platform/core/Exceptions.h"

void TRunFailure::GuardedStep(TObject* ASender, const std::function<void()>& AStep) {
  std::string message;
  TFailureCause cause;
  try {
    AStep();
    return;
  } catch (const Exception& e) {
    message = e.Message;
    cause = CauseOf(e);
  } catch (const std::bad_alloc& e) {
    // Memory the step could not have (codec buffers under an address-space limit): the run fails
    // and still ends, with its termination notice, like any other failed step.
    message = OutOfMemoryText;
    cause = CauseOf(e);
  } catch (const std::exception& e) {
    message = e.what();  // a thread the step could not start, among others
    cause = CauseOf(e);
  }
  GetLogger()->Log(ASender, TLogLevel::llQuiet, message);
  std::lock_guard<std::mutex> guard(FLock);
  FFailed = true;
  FMessage = message;
  FCause = cause;
}

void TRunFailure::Clear() {
  std::lock_guard<std::mutex> guard(FLock);
  FFailed = false;
  FMessage.clear();
  FCause = {};
}

TFailureCause TRunFailure::Cause() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FCause;
}

void TRunFailure::NoteStopped(const std::vector<std::string>& AOutputs) {
  // What the stop left behind: the outputs that received something hold only the part converted
  // so far (one that had received nothing was deleted, the file from before left as it was).
  std::string kept;
  int count = 0;
  for (const std::string& name : AOutputs) kept += (count++ ? ", '" : "'") + name + "'";
  std::lock_guard<std::mutex> guard(FLock);
  if (count == 0)
    FMessage = "Conversion stopped before anything was written";
  else
    FMessage = Printf("Conversion stopped: the output file%s %s %s incomplete", count > 1 ? "s" : "", kept.c_str(),
                      count > 1 ? "are" : "is");
}

void TRunFailure::NoteDeleted(const std::vector<std::string>& AOutputs) {
  if (AOutputs.empty()) return;
  std::string names;
  for (const std::string& name : AOutputs) names += (names.empty() ? "'" : ", '") + name + "'";
  const bool several = AOutputs.size() > 1;
  // The files already under those names (those the run would have replaced) are as they were.
  const bool older = std::all_of(AOutputs.begin(), AOutputs.end(), [](const std::string& AName) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(LocalFileName(AName), error);
    return std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status);
  });
  std::lock_guard<std::mutex> guard(FLock);
  FMessage += Printf("; the incomplete output file%s %s %s deleted", several ? "s" : "", names.c_str(),
                     several ? "were" : "was");
  if (older)
    FMessage += several ? " (the files already under those names are unchanged)"
                        : " (the file already under that name is unchanged)";
}

void TRunFailure::NoteNeverStarted() {
  std::lock_guard<std::mutex> guard(FLock);
  FMessage = "Conversion stopped before it started; nothing was written";
}

std::string TRunFailure::Message() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FMessage;
}
