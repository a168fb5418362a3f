#pragma once
// What the batch-conversion benchmarks share: the converter's libraries, a scratch folder, and
// the clips of a batch (copies of one test-picture clip with sound, made once by the ffmpeg tool).

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <atomic>

#include "Src/Convexa.h"
#include "Src/FFmpegLoader.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Messages.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/support/PumpMessages.h"

namespace batchbench {

// Loads the converter's library set for the whole run; false, with a line on standard output,
// when it cannot be loaded.
inline bool LoadConverterLibraries() {
  static const int holder = 0;
  if (FFLoader().Load(ConverterLibraries, &holder)) return true;
  std::printf("cannot load the libraries: %s\n", FFLoader().LastErrMsg().c_str());
  return false;
}

// The machine's 1-minute load average as the system prints it ("?" when it cannot be read): the
// benchmarks print it beside their figures, which a busy machine makes slower.
inline std::string LoadAverage() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  if (!file) return "?";
  char one[32] = "?";
  if (std::fscanf(file, "%31s", one) != 1) one[0] = '?', one[1] = 0;
  std::fclose(file);
  return one;
}

// A fresh folder of this run under the system's temporary folder.
inline std::filesystem::path ScratchFolder(const std::string& AName) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / (AName + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// ACount copies, in ADir, of ASource (named clip0.mp4, clip1.mp4 ...).
inline std::vector<std::string> CopiesOf(const std::string& ASource, const std::filesystem::path& ADir, int ACount) {
  std::vector<std::string> clips;
  std::filesystem::create_directories(ADir);
  for (int i = 0; i < ACount; ++i) {
    const std::filesystem::path target = ADir / ("clip" + std::to_string(i) + ".mp4");
    std::filesystem::copy_file(ASource, target, std::filesystem::copy_options::overwrite_existing);
    clips.push_back(target.string());
  }
  return clips;
}

// ACount copies, in ADir, of a clip of ASeconds seconds: 320x240 at 25 pictures a second
// (MPEG-4 at 600 kb/s) with a 440 Hz tone (AAC).
inline std::vector<std::string> MakeClips(const std::filesystem::path& ADir, int ACount, int ASeconds) {
  const std::string seconds = std::to_string(ASeconds);
  const std::string source = fixtures::Make(
      ASeconds == 5 ? std::string("bench-clip.mp4") : "bench-clip-" + seconds + "s.mp4",
      "-f lavfi -i testsrc=size=320x240:rate=25:duration=" + seconds +
          " -f lavfi -i sine=frequency=440:duration=" + seconds + " -c:v mpeg4 -b:v 600k -c:a aac -f mp4");
  return CopiesOf(source, ADir, ACount);
}

// ACount copies, in ADir, of a camera-like clip of ASeconds seconds: 1280x720 H.264 at 25
// pictures a second with a 440 Hz tone (AAC). Converting one takes seconds, so a tool's process
// start-up is a small part of its run.
inline std::vector<std::string> MakeHdClips(const std::filesystem::path& ADir, int ACount, int ASeconds) {
  const std::string seconds = std::to_string(ASeconds);
  const std::string source = fixtures::Make(
      "bench-clip-720p-" + seconds + "s.mp4", "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=" + seconds +
                                                  " -f lavfi -i sine=frequency=440:duration=" + seconds +
                                                  " -c:v libx264 -preset veryfast -c:a aac -f mp4");
  return CopiesOf(source, ADir, ACount);
}

// Runs the shell commands with at most AParallel of them at a time (each a process of its own, as
// a user would start them); seconds from the first start to the last end.
inline double RunParallel(const std::vector<std::string>& ACommands, int AParallel) {
  const auto start = std::chrono::steady_clock::now();
  size_t next = 0;
  int running = 0;
  while (next < ACommands.size() || running > 0) {
    while (running < AParallel && next < ACommands.size()) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", ACommands[next].c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ++next;
      if (pid > 0) ++running;
    }
    int status = 0;
    if (::wait(&status) > 0) --running;
    else break;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The command-line tool's own start-up and end, without conversion: the median of five runs that
// convert a single tiny picture.
inline double ToolStartSeconds() {
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i)
    runs.push_back(RunParallel({"ffmpeg -nostdin -v error -f lavfi -i color=size=16x16:duration=0.04 -f null - "
                                "</dev/null >/dev/null 2>&1"},
                               1));
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// Runs a batch of the component to its end: Run starts it AAtOnce at a time and sleeps on the
// calling thread's queue until the batch's end record wakes it (it takes no processor time from
// the conversion meanwhile). Answers how many tasks failed. Set up before the tasks are added:
// it takes the component's OnTerminate.
class TBatchRun {
 public:
  explicit TBatchRun(TConvexa& AConvexa) : convexa_(AConvexa) {
    const DWORD waiter = GetCurrentThreadId();
    convexa_.OnTerminate = [this, waiter](TObject*, const TTerminateInfo& AInfo) {
      if (AInfo.TaskIndex == -1) {
        done_ = true;
        PostThreadMessage(waiter, WM_APP, 0, 0);
      } else if (!AInfo.Finished) {
        ++failed_;
      }
    };
  }
  int Run(int AAtOnce) {
    convexa_.Start(AAtOnce);
    while (!done_) {
      PumpPendingMessages();
      if (!done_) WaitMessage();
    }
    return failed_;
  }

 private:
  TConvexa& convexa_;
  std::atomic<bool> done_{false};
  std::atomic<int> failed_{0};
};

}  // namespace batchbench
