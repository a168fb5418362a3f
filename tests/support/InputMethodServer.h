#pragma once
// A Chinese input method as a user runs one: fcitx5 with its pinyin engine over XIM, on an X
// server of a test's own, in a home of its own whose profile has pinyin on from the start (no
// Ctrl+Space needed). Only the addons XIM typing needs are loaded, so it runs without a session
// bus. The candidate window it shows is read back from the server.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "tests/PollUntil.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

// Xlib names types as the platform names functions and classes: its names are kept out of the
// way (a file that includes this header includes Xlib itself, so it is compiled alone).
#include "tests/support/Xlib.h"

namespace test_input_method {

// XMODIFIERS that makes a client of the server pick it.
inline constexpr const char* kModifiers = "@im=fcitx";

class TInputMethodServer {
 public:
  TInputMethodServer() = default;
  TInputMethodServer(const TInputMethodServer&) = delete;
  TInputMethodServer& operator=(const TInputMethodServer&) = delete;
  ~TInputMethodServer() { Stop(); }

  // Starts fcitx5 on the X server Display (":N") reached through Probe, and waits until it
  // serves XIM there (again after Stop: the same profile). Empty once it does; else why it cannot run on this machine (not
  // installed, or it ended without serving), for the caller to skip with.
  std::string Start(const std::string& Display, XDisplay* Probe) {
    const std::string program = test_programs::FindProgram("fcitx5");
    if (program.empty()) return "fcitx5 is not installed";
    if (!std::filesystem::exists("/usr/share/fcitx5/addon/pinyin.conf")) return "fcitx5's pinyin is not installed";
    const std::filesystem::path config = home_.Path() / ".config" / "fcitx5";
    std::filesystem::create_directories(config);
    std::ofstream(config / "profile") << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                                         "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                                         "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n[GroupOrder]\n0=Default\n";
    std::ofstream(config / "config") << "[Behavior]\nActiveByDefault=True\n";
    const std::string home = home_.Path().string();
    std::vector<std::string> env{"DISPLAY=" + Display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                 "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache",
                                 "XDG_RUNTIME_DIR=" + home, "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    std::vector<std::string> args{program, "--disable=all", "--enable=xcb,xim,keyboard,pinyin,punctuation,classicui"};
    if (!Spawn(args, env)) return "fcitx5 does not start";
    const Atom servers = XInternAtom(Probe, "XIM_SERVERS", False);
    const Atom fcitx = XInternAtom(Probe, "@server=fcitx", False);
    // The list may still name a server that ended: the one started here owns the name too. fcitx5
    // names itself as soon as its XIM part is loaded but reads no request until every part is:
    // a program that asks before then waits for an answer for ever (Xlib gives it no time limit).
    const auto loaded = [&] {
      const std::string log = Log();
      for (const char* part : {"xcb", "xim", "keyboard", "pinyin", "punctuation", "classicui"})
        if (log.find(std::string("Loaded addon ") + part) == std::string::npos) return false;
      return true;
    };
    const bool serving = test_wait::PollUntil(
        [&] { return Ended() || (Lists(Probe, servers, fcitx) && XGetSelectionOwner(Probe, fcitx) != 0 && loaded()); },
        std::chrono::milliseconds(30000));
    if (serving && !Ended()) return {};
    return "fcitx5 did not come to serve XIM: " + Log();
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!test_wait::PollUntil([&] { return Ended(); }, std::chrono::milliseconds(5000))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
  }

 private:
  bool Spawn(const std::vector<std::string>& Args, std::vector<std::string> Env) {
    std::vector<char*> argv, envp;
    for (const auto& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : Env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = home_.File("fcitx5.log");
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const bool started = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) pid_ = 0;
    return started;
  }
  // True once the process has ended (and is reaped).
  bool Ended() {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = 0;
    return true;
  }
  // The root's atom list Property names Wanted.
  static bool Lists(XDisplay* Probe, Atom Property, Atom Wanted) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(Probe, DefaultRootWindow(Probe), Property, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success && data) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == Wanted;
      XFree(data);
    }
    return found;
  }
  std::string Log() const {
    std::ifstream in(home_.File("fcitx5.log"));
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
  }

  TTempFolder home_{"fcitx5-home"};
  pid_t pid_ = 0;
};

// The screen rectangle of the input method's candidate window while it is shown; an empty one
// when none is shown.
inline TRect CandidateWindow(XDisplay* Probe) {
  const Window root = DefaultRootWindow(Probe);
  Window parent = 0, rootOut = 0, *children = nullptr;
  unsigned count = 0;
  TRect found;
  if (!XQueryTree(Probe, root, &rootOut, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count && found.IsEmpty(); ++i) {
    char* name = nullptr;
    const bool candidates = XFetchName(Probe, children[i], &name) && name && std::string(name) == "Fcitx5 Input Window";
    if (name) XFree(name);
    XWindowAttributes a;
    if (!candidates || !XGetWindowAttributes(Probe, children[i], &a) || a.map_state != IsViewable) continue;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(Probe, children[i], root, 0, 0, &x, &y, &child);
    found = Bounds(x, y, a.width, a.height);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace test_input_method
