#pragma once
// Wake-ups and processor time of each thread of this process, read from /proc, for the idle
// benchmarks: a sample before and after a quiet span, and a line per thread that woke in between.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace wakeups {

struct TThreadSample {
  std::string Name;  // the thread's name, then where it sleeps in the kernel
  long Switches = 0;  // voluntary and involuntary context switches
  long Ticks = 0;     // user and system time, clock ticks
};

using TSample = std::map<int, TThreadSample>;

inline TSample Sample() {
  TSample result;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return result;
  while (dirent* entry = readdir(dir)) {
    const int tid = std::atoi(entry->d_name);
    if (tid <= 0) continue;
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    TThreadSample& s = result[tid];
    std::ifstream comm(base + "/comm"), wchan(base + "/wchan"), status(base + "/status"), stat(base + "/stat");
    std::string name, where, line;
    std::getline(comm, name);
    std::getline(wchan, where);
    s.Name = tid == getpid() ? "main" : name;
    if (!where.empty() && where != "0") s.Name += "@" + where;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.Switches += std::atol(line.c_str() + 24);
      if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) s.Switches += std::atol(line.c_str() + 27);
    }
    // utime and stime are fields 14 and 15; the name in parentheses may hold spaces.
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(line.substr(close + 2));
      std::string field;
      for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) s.Ticks += std::atol(field.c_str());
    }
  }
  closedir(dir);
  return result;
}

// Wake-ups a second of the whole process between ABefore and AAfter, ASeconds apart; prints the
// threads that woke, busiest first, after ALabel.
inline double Print(const char* ALabel, const TSample& ABefore, const TSample& AAfter, double ASeconds) {
  struct TRow {
    int Tid;
    std::string Name;
    double PerSecond;
    double CpuPercent;
  };
  std::vector<TRow> rows;
  double total = 0;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& [tid, now] : AAfter) {
    const auto was = ABefore.find(tid);
    const long woke = now.Switches - (was != ABefore.end() ? was->second.Switches : 0);
    const long used = now.Ticks - (was != ABefore.end() ? was->second.Ticks : 0);
    if (woke <= 0 && used <= 0) continue;
    rows.push_back({tid, now.Name, woke / ASeconds, 100.0 * used / ticks / ASeconds});
    total += woke / ASeconds;
  }
  std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.PerSecond > b.PerSecond; });
  std::printf("    %s: %.1f wake-ups a second;", ALabel, total);
  for (const TRow& r : rows) std::printf(" %s#%d %.1f/s %.2f%%", r.Name.c_str(), r.Tid, r.PerSecond, r.CpuPercent);
  std::printf("\n");
  return total;
}

}  // namespace wakeups
