// Start to painted window: the program started as a user starts it, on an X server with a window
// manager (openbox, started for the run when none runs), timed from the start of its process until
// its main window is on the screen with the program's pixels (a row and a column read back across
// the window are no longer the window's black background). Beside it, measured the same way in
// the same run: the least any program pays for that on this server and machine, this benchmark
// started again as a bare X client that maps a window of the main window's size and puts its
// pixels (the floor). The two alternate, pair after pair; each pair, the medians and their ratio
// are printed with the machine's load. Pin it (taskset) on a busy machine. Aim: the program's
// median under 200 ms at rest. A run whose figures cannot be (no window within 10 s, a time of
// zero or less, painted before mapped) fails the benchmark.
//
// Usage: bench_start_bench [pairs] [program]   (default 7 pairs, the program built beside it)

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BatchBenchSupport.h"
// Last: Xlib, with its names the program's own headers use too renamed.
#include "bench/DesktopWindowManager.h"
#define Display XDisplay
#define Region X11Region
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#undef Region
#undef Display

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The main window's size, which the bare window takes too.
constexpr int kWidth = 811, kHeight = 576;

double Milliseconds(Clock::time_point AFrom, Clock::time_point ATo) {
  return std::chrono::duration<double, std::milli>(ATo - AFrom).count();
}

// Processor time of every thread of the process so far, in milliseconds (the scheduler's count).
double ProcessorMilliseconds(pid_t APid) {
  double total = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(APid) + "/task", error)) {
    std::ifstream file(task.path() / "schedstat");
    unsigned long long onCpu = 0;
    if (file >> onCpu) total += static_cast<double>(onCpu) / 1e6;
  }
  return total;
}

// ---- The bare window: the floor -------------------------------------------------------------------

// Maps a window of the main window's size, puts light pixels into it once it is shown, and waits
// to be ended.
int BareWindow() {
  XDisplay* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0, 0, BlackPixel(display, screen));
  const long pid = ::getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0xE0E0E0);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), kWidth, kHeight, 32, 0);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != Expose) continue;
    XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, kWidth, kHeight);
    XFlush(display);
  }
}

// ---- Watching a started process's window ------------------------------------------------------------

int IgnoreErrors(XDisplay*, XErrorEvent*) { return 0; }

class TWatcher {
 public:
  TWatcher() : display_(XOpenDisplay(nullptr)) {
    if (display_) pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
  }
  ~TWatcher() {
    if (display_) XCloseDisplay(display_);
  }
  [[nodiscard]] bool Ready() const { return display_ != nullptr; }

  // The viewable top-level window of at least 400 x 300 whose _NET_WM_PID is APid (a child of the
  // root, or of a manager's frame), or none.
  [[nodiscard]] Window Find(pid_t APid) {
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      found = Matching(children[i], APid);
      Window* inner = nullptr;
      unsigned int innerCount = 0;
      Window innerRoot = 0, innerParent = 0;
      if (!found && XQueryTree(display_, children[i], &innerRoot, &innerParent, &inner, &innerCount)) {
        for (unsigned int j = 0; j < innerCount && !found; ++j) found = Matching(inner[j], APid);
        if (inner) XFree(inner);
      }
    }
    if (children) XFree(children);
    return found;
  }

  // Whether a row at a quarter of the window's height and a column at a quarter of its width are
  // at least nine tenths unlike the black background.
  [[nodiscard]] bool Painted(Window AWindow) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, AWindow, &a) || a.map_state != IsViewable) return false;
    return Shown(AWindow, 0, a.height / 4, a.width, 1) && Shown(AWindow, a.width / 4, 0, 1, a.height);
  }

 private:
  Window Matching(Window AWindow, pid_t APid) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, AWindow, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data);
    const bool ours = data && count == 1 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == APid;
    if (data) XFree(data);
    if (!ours) return 0;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, AWindow, &a) || a.map_state != IsViewable || a.width < 400 || a.height < 300)
      return 0;
    return AWindow;
  }

  bool Shown(Window AWindow, int AX, int AY, int AW, int AH) {
    XImage* image = XGetImage(display_, AWindow, AX, AY, static_cast<unsigned>(AW), static_cast<unsigned>(AH), AllPlanes,
                              ZPixmap);
    if (!image) return false;
    long lit = 0;
    for (int y = 0; y < AH; ++y)
      for (int x = 0; x < AW; ++x) lit += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return lit * 10 >= static_cast<long>(AW) * AH * 9;
  }

  XDisplay* display_;
  Atom pidAtom_ = 0;
};

struct TStart {
  double Mapped = 0;   // ms from the process's start until its window was viewable
  double Painted = 0;  // ms until its pixels were on the screen
  double Processor = 0;  // ms of the process's processor time by then
  std::string Failure;   // why the run's figures cannot be, empty when they can
};

// Starts AArgs (the program first) with AEnvironment, times its window, then ends the process.
TStart TimeStart(TWatcher& AWatcher, std::vector<std::string> AArgs, const std::vector<std::string>& AEnvironment,
                 const std::string& AFolder) {
  std::vector<char*> argv, envp;
  for (std::string& arg : AArgs) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = AEnvironment;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The program keeps its options beside itself: it starts from its scratch folder.
  if (!AFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, AFolder.c_str());
  TStart start;
  pid_t pid = 0;
  const auto started = Clock::now();
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    start.Failure = std::string("cannot start ") + AArgs[0];
    return start;
  }
  Window window = 0;
  const auto watchdog = started + std::chrono::seconds(10);
  while (Clock::now() < watchdog) {
    if (!window && (window = AWatcher.Find(pid))) start.Mapped = Milliseconds(started, Clock::now());
    if (window && AWatcher.Painted(window)) {
      start.Painted = Milliseconds(started, Clock::now());
      start.Processor = ProcessorMilliseconds(pid);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (start.Painted <= 0) start.Failure = window ? "the window was never painted" : "no window within 10 s";
  else if (start.Mapped <= 0 || start.Painted < start.Mapped) start.Failure = "painted before it was mapped";
  ::kill(pid, SIGTERM);
  const auto ending = Clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > ending) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return start;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  const std::size_t half = AValues.size() / 2;
  return AValues.size() % 2 ? AValues[half] : (AValues[half - 1] + AValues[half]) / 2;
}

// The program and what it reads beside itself, copied to a scratch folder with a home of its own:
// the run touches nothing of the build's or the user's.
std::optional<fs::path> ProgramCopy(const fs::path& AProgram, const fs::path& AScratch) {
  std::error_code error;
  fs::create_directories(AScratch / "program", error);
  fs::create_directories(AScratch / "home", error);
  fs::copy_file(AProgram, AScratch / "program" / AProgram.filename(), error);
  if (error) return std::nullopt;
  if (fs::exists(AProgram.parent_path() / "sounds"))
    fs::copy(AProgram.parent_path() / "sounds", AScratch / "program" / "sounds", fs::copy_options::recursive, error);
  return AScratch / "program" / AProgram.filename();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return BareWindow();
  const int pairs = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 50) : 7;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path built = argc > 2 ? fs::path(argv[2]) : self.parent_path().parent_path() / "app" / "QireloConverter";
  const fs::path scratch = fs::temp_directory_path() / ("start-bench-" + std::to_string(::getpid()));
  const std::optional<fs::path> program = ProgramCopy(built, scratch);
  if (!program) {
    std::printf("FAILED: cannot copy the program %s\n", built.c_str());
    return 1;
  }
  const benchwm::TDesktopWindowManager manager;
  TWatcher watcher;
  if (!watcher.Ready()) {
    std::printf("no X display (run under xvfb-run)\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);  // a window that goes while it is read is no fault
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "HOME=", 5) != 0) environment.emplace_back(*entry);
  environment.push_back("HOME=" + (scratch / "home").string());

  std::printf("window manager: %s\n", manager.Describe().c_str());
  std::printf("start to painted window, ms; the bare window (an X client that only maps and fills a window of\n"
              "the main window's size) is the floor; load is the 1-minute load average before each pair\n");
  std::printf("%6s %6s %14s %14s %14s %16s %14s\n", "pair", "load", "program mapped", "program painted",
              "program cpu", "bare painted", "program/bare");
  // The first start of each fills the system's caches; it is not counted.
  (void)TimeStart(watcher, {program->string()}, environment, program->parent_path().string());
  (void)TimeStart(watcher, {self.string(), "--bare-window"}, environment, {});
  std::vector<double> ours, oursProcessor, bare;
  std::string failure;
  for (int pair = 0; pair < pairs && failure.empty(); ++pair) {
    const std::string load = batchbench::LoadAverage();
    const TStart program1 = TimeStart(watcher, {program->string()}, environment, program->parent_path().string());
    const TStart floor = TimeStart(watcher, {self.string(), "--bare-window"}, environment, {});
    if (!program1.Failure.empty()) failure = "the program: " + program1.Failure;
    if (!floor.Failure.empty()) failure = "the bare window: " + floor.Failure;
    if (!failure.empty()) break;
    ours.push_back(program1.Painted);
    oursProcessor.push_back(program1.Processor);
    bare.push_back(floor.Painted);
    std::printf("%6d %6s %14.1f %15.1f %14.1f %16.1f %13.2fx\n", pair + 1, load.c_str(), program1.Mapped,
                program1.Painted, program1.Processor, floor.Painted, program1.Painted / floor.Painted);
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  if (!failure.empty()) {
    std::printf("FAILED: %s\n", failure.c_str());
    return 1;
  }
  const double median = Median(ours), floorMedian = Median(bare);
  std::printf("%6s %6s %14s %15.1f %14.1f %16.1f %13.2fx   (aim: program under 200 ms at rest)\n", "median",
              batchbench::LoadAverage().c_str(), "", median, Median(oursProcessor), floorMedian, median / floorMedian);
  return 0;
}
