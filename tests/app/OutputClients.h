#pragma once
// Clients that share no code with FFmpeg, as the preset tests run them on an output: dvdauthor,
// and the times GStreamer's tools print.

#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/Src/ConvexaTestSupport.h"

namespace output_clients {

// What a command printed (both channels) and whether it succeeded.
struct TRun {
  std::string Output;
  bool Succeeded = false;
};
inline TRun RunCommand(const std::string& ACommand) {
  TRun run;
  run.Output = fixtures::Run(ACommand + " 2>&1; echo \"exit=$?\"");
  run.Succeeded = run.Output.ends_with("exit=0\n");
  return run;
}

// True when every named sink of APipeline logged (GST_DEBUG=basesink:5) that it took the end of
// the stream, it has one at least, and no element reported an error: what the sinks took is
// whole, however the run ended.
inline bool EverySinkEnded(const std::string& ALog, const std::string& APipeline) {
  if (ALog.find("ERROR: from element") != std::string::npos) return false;
  int sinks = 0;
  for (size_t at = APipeline.find("sink name="); at != std::string::npos; at = APipeline.find("sink name=", at + 1)) {
    const size_t from = at + 10, to = APipeline.find_first_of(" !", from);
    const std::string name = APipeline.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (ALog.find("<" + name + "> Now posting EOS") == std::string::npos) return false;
    ++sinks;
  }
  return sinks > 0;
}

// Runs "gst-launch-1.0 APipeline" with AEnvironment's settings before it (GST_DEBUG, which must
// log basesink at level 5 at least) and what it printed (both channels). gst-launch now and then
// hangs on its way out after every sink took the end of the stream: it is ended as soon as that
// is seen (EverySinkEnded), or after a minute without it; Succeeded tells whether it ended by
// itself without a failure.
inline TRun RunGStreamer(const std::string& AEnvironment, const std::string& APipeline) {
  const std::string pid = "gst-launch pid=", exit = "exit=";
  FILE* pipe = ::popen((AEnvironment + " timeout 60 gst-launch-1.0 " + APipeline + " 2>&1 & echo \"" + pid +
                        "$!\"; wait $! 2>/dev/null; echo \"" + exit + "$?\"")
                           .c_str(),
                       "r");
  TRun run;
  if (!pipe) return run;
  pid_t launched = 0;
  bool ended = false;
  std::string line;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line += buffer;
    if (!line.ends_with('\n')) continue;
    if (line.starts_with(pid)) {
      launched = static_cast<pid_t>(std::atol(line.c_str() + pid.size()));
    } else {
      run.Output += line;
      if (!ended && launched > 0 && line.find("Now posting EOS") != std::string::npos &&
          EverySinkEnded(run.Output, APipeline)) {
        ended = true;
        ::kill(launched, SIGTERM);  // timeout passes it on to gst-launch
      }
    }
    line.clear();
  }
  run.Output += line;
  ::pclose(pipe);
  run.Succeeded = !ended && run.Output.ends_with(exit + "0\n");
  return run;
}

// The lines of a client's report that warn or fail ("WARN:", "++ WARN:", "ERR:").
inline std::string Complaints(const std::string& AReport) {
  std::string lines;
  for (const std::string& line : fixtures::Lines(AReport))
    if (line.find("WARN") != std::string::npos || line.find("ERR") != std::string::npos) lines += line + "\n";
  return lines;
}

// dvdauthor puts the file into a DVD's title set (in AFolder) and states the aspect it read.
struct TDvdVerdict {
  bool Accepted = false;
  std::string Complaints, Aspect;
};
inline TDvdVerdict DvdAuthor(const std::string& AFile, const std::filesystem::path& AFolder) {
  const TRun run = RunCommand("VIDEO_FORMAT=PAL dvdauthor -o " + fixtures::Quoted(AFolder.string()) + " -t " +
                              fixtures::Quoted(AFile));
  TDvdVerdict verdict{run.Succeeded, Complaints(run.Output), ""};
  const size_t at = run.Output.find("Aspect ratio: ");
  if (at != std::string::npos) verdict.Aspect = run.Output.substr(at + 14, run.Output.find('\n', at) - at - 14);
  return verdict;
}

// Seconds of a GStreamer time at AAt ("0:00:01.420000000"); -1 for no time ("99:99:99.9…",
// "none").
inline double GstSeconds(const std::string& AText, size_t AAt) {
  int hours = 0, minutes = 0;
  double seconds = 0;
  return AText.compare(AAt, 5, "99:99") != 0 &&
                 std::sscanf(AText.c_str() + AAt, "%d:%d:%lf", &hours, &minutes, &seconds) == 3
             ? hours * 3600.0 + minutes * 60.0 + seconds
             : -1;
}

}  // namespace output_clients
