// Speed of the engine at its defaults beside the ffmpeg command-line tool at its defaults, both on
// the cores this program may use (pin it with taskset; the tool's processes inherit the pinning).
// The engine runs inside a started program; each of the tool's runs starts a process and loads
// its libraries. The clips last 15 s or more, so the conversion makes most of the tool's time:
//  1. one file alone: a 720p H.264 job, an Xvid job and a DVD job (the tool less its start-ups);
//  2. "mixed": 8 jobs of four codecs (MPEG-4 AVI, 720p H.264 MP4, DVD, Xvid; twice each) with
//     k at once, the component against k tool processes running in parallel (as xargs -P k runs
//     them): five pairs per k, the sides alternating, each side in processes of its own; per k the
//     ratio of throughput (the tool's wall time over the component's batch time: median and range
//     of the pairs), processor seconds, peak memory (the component's process; the tool's summed
//     over the processes running at once), the share of the cores' time the run left idle
//     (sampled from the processes' processor time every 20 ms) and the machine's load;
//  3. "equal": 8 equal jobs (DVD, MPEG-4 AVI, 720p H.264) measured the same way, k = 3;
//  4. 7 short jobs and one long one last, 4 at once;
//  5. a 10 fps source written to a 25 fps AVI: time, pictures encoded and bytes.
// Prints its figures; it checks nothing. Build without the sanitizers for meaningful numbers.
//
// Usage: bench_codec_threads_bench [single|mixed|equal|long|avi [k,k,...]]
//   e.g. taskset -c 1-3 bench_codec_threads_bench mixed 1,2,3,4; bench_codec_threads_bench mixed 8

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Src/Convexa.h"
#include "Src/FFUtils.h"
#include "bench/BatchBenchSupport.h"
#include "platform/core/Memory.h"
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
  batchbench::TBatchRun run(convexa);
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
  const int failed = run.Run(AAtOnce);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed > 0) std::printf("  %d tasks FAILED\n", failed);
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

// ---- batches measured in pairs, each run a process of its own ----

// One process's run as the pair measure samples it: wall seconds, processor seconds, the peak of
// its memory (for the tool: the peak of the sum over the processes running at once) and the
// busy cores over time.
struct TSampledRun {
  double Wall = -1, Processor = 0, PeakMiB = 0, Idle = 0;
  std::vector<double> Busy;  // busy cores in each sampling step of TimelineStep seconds
};

constexpr double TimelineStep = 0.5;

// Processor seconds process APid has used so far (all its threads), 0 when it is gone.
double ProcessTicks(pid_t APid) {
  std::FILE* file = std::fopen(("/proc/" + std::to_string(APid) + "/stat").c_str(), "r");
  if (!file) return 0;
  char text[1024] = {};
  const size_t read = std::fread(text, 1, sizeof(text) - 1, file);
  std::fclose(file);
  text[read] = 0;
  const char* rest = std::strrchr(text, ')');  // the name may hold spaces
  if (!rest) return 0;
  unsigned long user = 0, system = 0;
  // Fields after the name: state, then 10 numbers, then utime and stime.
  if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2) return 0;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Runs the argument vectors as processes, at most AParallel at a time (each inheriting this
// program's pinning), with standard input, output and errors on /dev/null except standard output
// of the first, which goes to AOutput when given. Samples their processor time every 20 ms.
TSampledRun RunSampled(const std::vector<std::vector<std::string>>& ACommands, int AParallel, int ACores,
                       const std::string& AOutput = std::string()) {
  TSampledRun run;
  struct TRunning {
    pid_t Pid;
    double Start;
  };
  struct TEnded {
    double Start, End, PeakMiB;
  };
  std::vector<TRunning> running;
  std::vector<TEnded> ended;
  double endedProcessor = 0;
  std::vector<std::pair<double, double>> samples;  // (seconds, processor seconds)
  const auto start = Clock::now();
  const auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  size_t next = 0;
  while (next < ACommands.size() || !running.empty()) {
    while (static_cast<int>(running.size()) < AParallel && next < ACommands.size()) {
      const std::vector<std::string>& command = ACommands[next];
      const bool toFile = next == 0 && !AOutput.empty();
      const pid_t pid = ::fork();
      if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(toFile ? ::open(AOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : null, 1);
        ::dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
      }
      ++next;
      if (pid > 0) running.push_back({pid, now()});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int status = 0;
    rusage usage{};
    pid_t pid;
    while ((pid = ::wait4(-1, &status, WNOHANG, &usage)) > 0) {
      const auto it = std::find_if(running.begin(), running.end(), [&](const TRunning& r) { return r.Pid == pid; });
      if (it == running.end()) continue;
      endedProcessor += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                        usage.ru_stime.tv_usec / 1e6;
      ended.push_back({it->Start, now(), usage.ru_maxrss / 1024.0});
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.Wall = -2;  // marks a failed run
      running.erase(it);
    }
    double processor = endedProcessor;
    for (const TRunning& r : running) processor += ProcessTicks(r.Pid);
    samples.emplace_back(now(), processor);
  }
  if (run.Wall == -2) return run;
  run.Wall = now();
  run.Processor = endedProcessor;
  // The peak of the summed peaks of the processes running at once.
  for (const TEnded& e : ended) {
    double sum = 0;
    for (const TEnded& o : ended)
      if (o.Start <= e.Start && o.End > e.Start) sum += o.PeakMiB;
    run.PeakMiB = std::max(run.PeakMiB, sum);
  }
  // Busy cores per step from the samples; the idle share is the core time of the cores this
  // program may use that no process of the run used, over the run's wall time.
  double last = 0, lastProcessor = 0, idle = 0;
  for (double step = TimelineStep; last < run.Wall; step += TimelineStep) {
    auto it = std::find_if(samples.begin(), samples.end(), [&](const auto& s) { return s.first >= step; });
    const auto& s = it == samples.end() ? samples.back() : *it;
    const double span = std::max(s.first - last, 1e-6);
    if (s.first <= last) break;
    const double busy = (s.second - lastProcessor) / span;
    run.Busy.push_back(busy);
    idle += std::max(0.0, ACores - busy) * span;
    last = s.first;
    lastProcessor = s.second;
  }
  run.Idle = run.Wall > 0 ? idle / (ACores * run.Wall) : 0;
  return run;
}

// The batches measured in pairs: the jobs of each.
std::vector<TJob> BatchJobs(const std::string& ABatch) {
  std::vector<TJob> jobs;
  if (ABatch == "mixed") {
    for (int i = 0; i < 2; ++i) {
      jobs.push_back(AviJob(Small(15)));
      jobs.push_back(H264Job(H264(15)));
      jobs.push_back(DvdJob(H264(15)));
      jobs.push_back(XvidJob(H264(15)));
    }
  } else if (ABatch == "equal-mpeg2") {
    jobs.assign(8, DvdJob(H264(15)));
  } else if (ABatch == "equal-mpeg4") {
    jobs.assign(8, AviJob(H264(15)));
  } else if (ABatch == "equal-h264") {
    jobs.assign(8, H264Job(H264(15)));
  }
  return jobs;
}

// The engine's side of a pair, in a process of its own (this program with "--engine-run"): its
// wall seconds for the batch, written to its standard output, are what counts (the process's
// start-up and library loading are left out, as for a program already started).
int EngineRunMain(const std::string& ABatch, int AAtOnce, const fs::path& ADir) {
  SetAllocatorLimits();  // as the program does first
  if (!batchbench::LoadConverterLibraries()) return 1;
  const double seconds = RunEngine(BatchJobs(ABatch), AAtOnce, ADir, "engine");
  std::printf("%.6f\n", seconds);
  return seconds > 0 ? 0 : 1;
}

struct TPairFigures {
  std::vector<double> Ratios;
  std::vector<TSampledRun> Engine, Tool;
};

double Median(std::vector<double> AValues) { return TRuns::Median(std::move(AValues)); }

// APairs pairs of the batch ABatch, AAtOnce tasks at once, the sides alternating (the engine
// first in even pairs): each pair's ratio is the tool's wall time over the engine's (throughput
// engine/tool).
TPairFigures MeasurePairs(const std::string& ABatch, int AAtOnce, int APairs, const fs::path& ADir,
                          const std::string& ASelf, int ACores) {
  const std::vector<TJob> jobs = BatchJobs(ABatch);
  std::vector<std::vector<std::string>> tool;
  for (size_t i = 0; i < jobs.size(); ++i) {
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", jobs[i].Input};
    std::istringstream words(jobs[i].ToolArguments);
    for (std::string word; words >> word;) command.push_back(word);
    command.push_back(OutputName(ADir, "tool", i, jobs[i]));
    tool.push_back(command);
  }
  const std::vector<std::vector<std::string>> engine{
      {ASelf, "--engine-run", ABatch, std::to_string(AAtOnce), ADir.string()}};
  const std::string result = (ADir / "engine-result.txt").string();
  TPairFigures figures;
  for (int pair = 0; pair < APairs; ++pair) {
    TSampledRun e, t;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == (pair % 2 == 0)) {
        e = RunSampled(engine, 1, ACores, result);
        std::ifstream in(result);
        double seconds = -1;
        if (!(in >> seconds) || e.Wall < 0) {
          std::printf("  engine run FAILED\n");
          e.Wall = -1;
        } else {
          // The batch's own time; the busy timeline keeps the process's start-up in front.
          e.Idle = std::max(0.0, 1.0 - e.Processor / (ACores * seconds));
          e.Wall = seconds;
        }
      } else {
        t = RunSampled(tool, AAtOnce, ACores);
        if (t.Wall < 0) std::printf("  tool run FAILED\n");
      }
    }
    if (e.Wall <= 0 || t.Wall <= 0) continue;
    figures.Ratios.push_back(t.Wall / e.Wall);
    figures.Engine.push_back(std::move(e));
    figures.Tool.push_back(std::move(t));
  }
  return figures;
}

std::string Timeline(const std::vector<double>& ABusy) {
  std::string text;
  char cell[16];
  for (const double busy : ABusy) {
    std::snprintf(cell, sizeof(cell), "%.1f ", busy);
    text += cell;
  }
  return text;
}

// One line per k: the pairs' ratio (median and range), then the medians of processor seconds,
// peak memory and idle share of each side, and the machine's load before the pairs.
void PairedBatches(const std::string& ABatch, const std::vector<int>& AKs, const fs::path& ADir,
                   const std::string& ASelf, int ACores) {
  const int pairs = 5;
  std::printf("%s: %zu jobs of 15 s, engine beside k ffmpeg processes (as xargs -P k would run them), %d pairs\n"
              "  k  cores load | ratio med (min-max) n | cpu s eng/tool | peak MiB eng/tool-sum | idle eng/tool\n",
              ABatch.c_str(), BatchJobs(ABatch).size(), pairs);
  std::fflush(stdout);
  for (const int k : AKs) {
    const std::string load = batchbench::LoadAverage();
    const TPairFigures f = MeasurePairs(ABatch, k, pairs, ADir, ASelf, ACores);
    if (f.Ratios.empty()) continue;
    auto medianOf = [](const std::vector<TSampledRun>& ARuns, double TSampledRun::* AField) {
      std::vector<double> values;
      for (const TSampledRun& r : ARuns) values.push_back(r.*AField);
      return Median(values);
    };
    std::printf("  %d  %5d %4s | %.2f (%.2f-%.2f) %zu | %5.1f / %5.1f | %6.0f / %6.0f | %4.1f%% / %4.1f%%"
                "   (wall med eng %.2f s / tool %.2f s; load after %s)\n",
                k, ACores, load.c_str(), Median(f.Ratios), *std::min_element(f.Ratios.begin(), f.Ratios.end()),
                *std::max_element(f.Ratios.begin(), f.Ratios.end()), f.Ratios.size(),
                medianOf(f.Engine, &TSampledRun::Processor), medianOf(f.Tool, &TSampledRun::Processor),
                medianOf(f.Engine, &TSampledRun::PeakMiB), medianOf(f.Tool, &TSampledRun::PeakMiB),
                100 * medianOf(f.Engine, &TSampledRun::Idle), 100 * medianOf(f.Tool, &TSampledRun::Idle),
                medianOf(f.Engine, &TSampledRun::Wall), medianOf(f.Tool, &TSampledRun::Wall),
                batchbench::LoadAverage().c_str());
    std::printf("     busy cores every %.1f s, last engine run (from its process start): %s\n", TimelineStep,
                Timeline(f.Engine.back().Busy).c_str());
    std::printf("     last tool run:                                             %s\n",
                Timeline(f.Tool.back().Busy).c_str());
    std::fflush(stdout);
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

// "1,2,4" as numbers.
std::vector<int> NumberList(const std::string& AText) {
  std::vector<int> numbers;
  std::istringstream items(AText);
  for (std::string item; std::getline(items, item, ',');)
    if (!item.empty()) numbers.push_back(std::stoi(item));
  return numbers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--engine-run") return EngineRunMain(argv[2], std::stoi(argv[3]), argv[4]);
  if (!batchbench::LoadConverterLibraries()) return 1;
  const fs::path dir = batchbench::ScratchFolder("codec-threads-bench");
  const int cores = ProcessorCores();
  const std::string only = argc > 1 ? argv[1] : "";
  std::vector<int> ks = argc > 2 ? NumberList(argv[2]) : std::vector<int>{1, 2, 3, 4};
  if (argc <= 2 && cores > 4) ks.push_back(cores);
  std::printf("Preparing clips...\n");
  (void)Hd(15), (void)Hd(30), (void)H264(15), (void)Small(15), (void)TenFps();
  (void)RunEngine({AviJob(Small(15))}, 1, dir, "warm");  // caches and lazily made tables
  const double toolStart = batchbench::ToolStartSeconds();
  std::printf("%d cores; ffmpeg process start-up and end: %.3f s\n", cores, toolStart);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  if (only.empty() || only == "single") SingleJobs(dir);
  if (only.empty() || only == "mixed") PairedBatches("mixed", ks, dir, self, cores);
  if (only.empty() || only == "equal")
    for (const char* batch : {"equal-mpeg2", "equal-mpeg4", "equal-h264"})
      PairedBatches(batch, argc > 2 ? ks : std::vector<int>{3}, dir, self, cores);
  if (only.empty() || only == "long") ShortAndLong(dir, toolStart);
  if (only.empty() || only == "avi") TenFpsToAvi(dir, toolStart);
  std::error_code error;
  fs::remove_all(dir, error);
  return 0;
}
