// Speed of the engine at its defaults beside the ffmpeg command-line tool at its defaults, both on
// the cores this program may use (pin it with taskset; the tool's processes inherit the pinning).
// The engine runs inside a started program; each of the tool's runs starts a process and loads
// its libraries. So every comparison leads with the tool's time less its process start-ups
// (measured apart in the same run), then gives its wall time; the clips last 15 s or more, so
// the conversion makes most of the tool's time:
//  1. one file alone: a 720p H.264 job, an Xvid job and a DVD job;
//  2. 8 mixed jobs with k = 1, 2, 4 and all cores at once: the component against k tool processes
//     running in parallel;
//  3. 7 short jobs and one long one last, 4 at once;
//  4. a 10 fps source written to a 25 fps AVI: time, pictures encoded and bytes.
// Prints its figures; it checks nothing. Build without the sanitizers for meaningful numbers.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Src/Convexa.h"
#include "Src/FFUtils.h"
#include "bench/BatchBenchSupport.h"
#include "platform/core/Thread.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Messages.h"
#include "tests/support/PumpMessages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One conversion as the component is told it and as the tool is.
struct TJob {
  std::string Name;
  std::string Input;
  std::function<void(TOutputOptions&)> Options;
  std::string ToolArguments;  // the tool's output options
  std::string Extension;
};

std::string Source(const std::string& AName, const std::string& AArguments) {
  return fixtures::Make(AName, AArguments);
}

// Sources: a 720p camera-like clip, a 640x360 H.264 clip, a small MPEG-4 clip, a 10 fps clip.
std::string Hd(int ASeconds) {
  const std::string d = std::to_string(ASeconds);
  return Source("bench-threads-hd-" + d + "s.mkv", "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=" + d +
                                                       " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
                                                       d + " -ac 2 -c:v mpeg4 -q:v 3 -c:a pcm_s16le -f matroska");
}
std::string H264(int ASeconds) {
  const std::string d = std::to_string(ASeconds);
  return Source("bench-threads-h264-" + d + "s.mp4", "-f lavfi -i testsrc2=size=640x360:rate=25:duration=" + d +
                                                         " -f lavfi -i sine=frequency=440:duration=" + d +
                                                         " -c:v libx264 -preset veryfast -c:a aac -f mp4");
}
std::string Small(int ASeconds) {
  const std::string d = std::to_string(ASeconds);
  return Source("bench-threads-small-" + d + "s.mp4", "-f lavfi -i testsrc=size=320x240:rate=25:duration=" + d +
                                                          " -f lavfi -i sine=frequency=440:duration=" + d +
                                                          " -c:v mpeg4 -b:v 600k -c:a aac -f mp4");
}
std::string TenFps() {
  return Source("bench-threads-10fps.mp4", "-f lavfi -i testsrc=size=640x360:rate=10:duration=30 -f lavfi -i "
                                           "sine=frequency=440:duration=30 -c:v mpeg4 -q:v 3 -c:a aac -f mp4");
}

TJob H264Job(const std::string& AInput) {
  return {"720p H.264", AInput,
          [](TOutputOptions& o) {
            o.VideoCodec = "libx264";
            o.FrameSize = "1280x720";
            o.AudioCodec = "aac";
          },
          "-c:v libx264 -s 1280x720 -c:a aac", ".mp4"};
}
TJob XvidJob(const std::string& AInput) {
  return {"Xvid AVI", AInput,
          [](TOutputOptions& o) {
            o.VideoCodec = "libxvid";
            o.AudioCodec = "libmp3lame";
            o.AudioBitrate = 128000;
          },
          "-c:v libxvid -c:a libmp3lame -b:a 128k", ".avi"};
}
TJob DvdJob(const std::string& AInput) {
  return {"PAL DVD", AInput,
          [](TOutputOptions& o) {
            o.TargetType = TOptionTargetType::ttDVD;
            o.NormType = TOptionNormType::ntPAL;
          },
          "-target pal-dvd", ".mpg"};
}
TJob AviJob(const std::string& AInput) {
  return {"MPEG-4 AVI", AInput,
          [](TOutputOptions& o) {
            o.VideoCodec = "mpeg4";
            o.VideoBitrate = 800000;
            o.FrameRate = "25";
            o.AudioCodec = "mp2";
            o.AudioBitrate = 128000;
          },
          "-c:v mpeg4 -b:v 800k -r 25 -c:a mp2 -b:a 128k", ".avi"};
}

std::string OutputName(const fs::path& ADir, const std::string& ATag, size_t AIndex, const TJob& AJob) {
  return (ADir / (ATag + "-" + std::to_string(AIndex) + AJob.Extension)).string();
}

// The jobs through the component, AAtOnce at a time; seconds for the whole batch, -1 on failure.
double RunEngine(const std::vector<TJob>& AJobs, int AAtOnce, const fs::path& ADir, const std::string& ATag) {
  TConvexa convexa(nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> failed{0};
  // The batch's end wakes this thread with a message of its own: it sleeps meanwhile instead of
  // looking now and then, and takes no processor time from the conversion.
  const DWORD waiter = GetCurrentThreadId();
  convexa.OnTerminate = [&](TObject*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == -1) {
      done = true;
      PostThreadMessage(waiter, WM_APP, 0, 0);
    } else if (!AInfo.Finished) {
      ++failed;
    }
  };
  for (size_t i = 0; i < AJobs.size(); ++i) {
    const int index = convexa.AddTask(AJobs[i].Input);
    TOutputOptions options;
    AJobs[i].Options(options);
    if (index < 0 || !convexa.SetOutputFile(index, OutputName(ADir, ATag, i, AJobs[i]), &options)) {
      std::printf("  cannot set up %s: %s\n", AJobs[i].Name.c_str(), convexa.LastErrMsg().c_str());
      return -1;
    }
  }
  const auto start = Clock::now();
  convexa.Start(AAtOnce);
  while (!done) {
    PumpPendingMessages();
    if (!done) WaitMessage();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed > 0) std::printf("  %d tasks FAILED\n", failed.load());
  return seconds;
}

// The same jobs as tool processes, AAtOnce at a time.
double RunTool(const std::vector<TJob>& AJobs, int AAtOnce, const fs::path& ADir, const std::string& ATag) {
  std::vector<std::string> commands;
  for (size_t i = 0; i < AJobs.size(); ++i)
    commands.push_back("ffmpeg -nostdin -v error -y -i " + fixtures::Quoted(AJobs[i].Input) + " " +
                       AJobs[i].ToolArguments + " " + fixtures::Quoted(OutputName(ADir, ATag, i, AJobs[i])) +
                       " </dev/null >/dev/null 2>&1");
  return batchbench::RunParallel(commands, AAtOnce);
}

// Seconds of processor time this process (ASelf) or its ended children have used so far.
double ProcessorSeconds(bool ASelf) {
  rusage usage{};
  ::getrusage(ASelf ? RUSAGE_SELF : RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& AValue) { return AValue.tv_sec + AValue.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Figures of each round of one side: wall and processor seconds and, for the tool, its wall
// seconds less the process start-up measured in the same round.
struct TRuns {
  std::vector<double> Wall, Processor, Conversion;
  [[nodiscard]] static double Min(const std::vector<double>& AValues) {
    return AValues.empty() ? 0 : *std::min_element(AValues.begin(), AValues.end());
  }
  [[nodiscard]] static double Median(std::vector<double> AValues) {
    if (AValues.empty()) return 0;
    std::sort(AValues.begin(), AValues.end());
    const size_t half = AValues.size() / 2;
    return AValues.size() % 2 ? AValues[half] : (AValues[half - 1] + AValues[half]) / 2;
  }
};

// ARounds of each side, alternating so a cold cache favours neither. The tool's start-up is
// measured right after its run, under the same load of the machine.
void Measure(const std::vector<TJob>& AJobs, int AAtOnce, const fs::path& ADir, int ARounds, TRuns& AEngine,
             TRuns& ATool) {
  for (int round = 0; round < ARounds; ++round) {
    double before = ProcessorSeconds(true);
    const double engine = RunEngine(AJobs, AAtOnce, ADir, "engine");
    if (engine > 0) {
      AEngine.Wall.push_back(engine);
      AEngine.Processor.push_back(ProcessorSeconds(true) - before);
    }
    before = ProcessorSeconds(false);
    const double tool = RunTool(AJobs, AAtOnce, ADir, "tool");
    ATool.Processor.push_back(ProcessorSeconds(false) - before);
    ATool.Wall.push_back(tool);
    ATool.Conversion.push_back(tool - batchbench::ToolStartSeconds());
  }
}

// Best of ARounds, alternating the two sides so a cold cache favours neither.
void Compare(const std::vector<TJob>& AJobs, int AAtOnce, const fs::path& ADir, int ARounds, double& AEngine,
             double& ATool) {
  AEngine = ATool = 1e9;
  for (int round = 0; round < ARounds; ++round) {
    const double engine = RunEngine(AJobs, AAtOnce, ADir, "engine");
    const double tool = RunTool(AJobs, AAtOnce, ADir, "tool");
    if (engine > 0) AEngine = std::min(AEngine, engine);
    ATool = std::min(ATool, tool);
  }
}

std::string Summary(const std::string& AFile) {
  auto info = fixtures::Probe(AFile);
  return info["streams.stream.0.codec_name"] + " " + info["streams.stream.0.width"] + "x" +
         info["streams.stream.0.height"] + ", " + info["streams.stream.1.codec_name"] + ", " +
         info["format.duration"] + " s, " + std::to_string(fs::exists(AFile) ? fs::file_size(AFile) / 1024 : 0) +
         " KiB";
}

// Video packets that carry a picture (an empty AVI chunk stands for a skipped one).
int CodedPictures(const std::string& AFile) {
  int count = 0;
  for (const std::string& line : fixtures::Lines(fixtures::Run(
           "ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 " + fixtures::Quoted(AFile))))
    if (!line.empty() && std::stol(line) > 0) ++count;
  return count;
}

void SingleJobs(const fs::path& ADir) {
  const int rounds = 3;
  std::printf("One file alone (%d rounds: min / median wall seconds, processor seconds at the median; the tool less\n"
              "its start-up, measured in each round, in brackets)\n",
              rounds);
  for (const TJob& job : {H264Job(Hd(15)), XvidJob(H264(15)), DvdJob(Hd(15))}) {
    TRuns engine, tool;
    Measure({job}, 1, ADir, rounds, engine, tool);
    const double engineMin = TRuns::Min(engine.Wall), engineMedian = TRuns::Median(engine.Wall);
    const double toolMin = TRuns::Min(tool.Wall), toolMedian = TRuns::Median(tool.Wall);
    const double ownMin = TRuns::Min(tool.Conversion), ownMedian = TRuns::Median(tool.Conversion);
    std::printf("  %-11s engine %6.3f / %6.3f s (cpu %6.3f)   ffmpeg %6.3f / %6.3f s (%6.3f / %6.3f s, cpu %6.3f)\n",
                job.Name.c_str(), engineMin, engineMedian, TRuns::Median(engine.Processor), toolMin, toolMedian,
                ownMin, ownMedian, TRuns::Median(tool.Processor));
    std::printf("      engine/ffmpeg less start-up: min %.2f  median %.2f   (engine/ffmpeg wall: min %.2f  median %.2f)\n",
                engineMin / ownMin, engineMedian / ownMedian, engineMin / toolMin, engineMedian / toolMedian);
    std::printf("      engine: %s\n      ffmpeg: %s\n", Summary(OutputName(ADir, "engine", 0, job)).c_str(),
                Summary(OutputName(ADir, "tool", 0, job)).c_str());
  }
}

// The tool's batch time less its process start-ups: k processes start side by side, so a batch of
// AJobs pays about ceil(AJobs / k) start-ups one after another.
double LessStartUps(double ATool, size_t AJobs, int AAtOnce, double AStartUp) {
  return ATool - static_cast<double>((AJobs + AAtOnce - 1) / AAtOnce) * AStartUp;
}

void MixedBatches(const fs::path& ADir, int ACores, double AStartUp) {
  std::vector<TJob> jobs;
  for (int i = 0; i < 2; ++i) {
    jobs.push_back(AviJob(Small(15)));
    jobs.push_back(H264Job(H264(15)));
    jobs.push_back(DvdJob(H264(15)));
    jobs.push_back(XvidJob(H264(15)));
  }
  std::printf("8 mixed jobs (MPEG-4 AVI, 720p H.264, DVD, Xvid; 15 s each), k at once (best of 2)\n");
  std::vector<int> ks{1, 2, 4};
  if (ACores != 1 && ACores != 2 && ACores != 4) ks.push_back(ACores);
  for (const int k : ks) {
    double engine = 0, tool = 0;
    Compare(jobs, k, ADir, 2, engine, tool);
    const double own = LessStartUps(tool, jobs.size(), k, AStartUp);
    std::printf("  k=%d  engine %7.3f s   %d parallel ffmpeg less start-ups %7.3f s: throughput engine/ffmpeg %.2f"
                "   (wall %7.3f s: %.2f)\n",
                k, engine, k, own, own / engine, tool, tool / engine);
  }
}

void ShortAndLong(const fs::path& ADir, double AStartUp) {
  std::vector<TJob> jobs;
  for (int i = 0; i < 7; ++i) jobs.push_back(AviJob(Small(15)));
  jobs.push_back(H264Job(Hd(30)));
  double engine = 0, tool = 0;
  Compare(jobs, 4, ADir, 2, engine, tool);
  const double own = LessStartUps(tool, jobs.size(), 4, AStartUp);
  std::printf("7 MPEG-4 AVI jobs of 15 s + 1 long 720p H.264 job of 30 s last, 4 at once (best of 2)\n");
  std::printf("  engine %7.3f s   4 parallel ffmpeg less start-ups %7.3f s: throughput engine/ffmpeg %.2f"
              "   (wall %7.3f s: %.2f)\n",
              engine, own, own / engine, tool, tool / engine);
}

void TenFpsToAvi(const fs::path& ADir, double AStartUp) {
  const TJob job = AviJob(TenFps());
  double engine = 0, tool = 0;
  Compare({job}, 1, ADir, 2, engine, tool);
  const std::string ours = OutputName(ADir, "engine", 0, job), theirs = OutputName(ADir, "tool", 0, job);
  std::printf("30 s 10 fps 640x360 source to a 25 fps MPEG-4 AVI (best of 2)\n");
  std::printf("  engine %7.3f s, %4d pictures coded, %s\n", engine, CodedPictures(ours), Summary(ours).c_str());
  std::printf("  ffmpeg %7.3f s less start-up (wall %7.3f s), %4d pictures coded, %s\n", tool - AStartUp, tool,
              CodedPictures(theirs), Summary(theirs).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (!batchbench::LoadConverterLibraries()) return 1;
  const fs::path dir = batchbench::ScratchFolder("codec-threads-bench");
  const int cores = ProcessorCores();
  const std::string only = argc > 1 ? argv[1] : "";
  std::printf("Preparing clips...\n");
  (void)Hd(15), (void)Hd(30), (void)H264(15), (void)Small(15), (void)TenFps();
  (void)RunEngine({AviJob(Small(15))}, 1, dir, "warm");  // caches and lazily made tables
  const double toolStart = batchbench::ToolStartSeconds();
  std::printf("%d cores; ffmpeg process start-up and end: %.3f s\n", cores, toolStart);
  if (only.empty() || only == "single") SingleJobs(dir);
  if (only.empty() || only == "mixed") MixedBatches(dir, cores, toolStart);
  if (only.empty() || only == "long") ShortAndLong(dir, toolStart);
  if (only.empty() || only == "avi") TenFpsToAvi(dir, toolStart);
  std::error_code error;
  fs::remove_all(dir, error);
  return 0;
}
