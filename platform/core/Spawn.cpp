#include "platform/core/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/Thread.h"

extern char** environ;

namespace {

// What the thread that collects a program's exit learns once the start is over: the program's
// id, 0 when none started.
struct TStarted {
  std::mutex lock;
  std::condition_variable told;
  bool known = false;
  pid_t pid = 0;

  void Tell(pid_t APid) {
    {
      std::lock_guard guard(lock);
      known = true;
      pid = APid;
    }
    told.notify_all();
  }
};

// Starts the thread that waits for the exit of the program about to start and then calls OnExit.
// Null, with the reason in Error, when the system gives no thread.
std::shared_ptr<TStarted> StartExitCollector(std::function<void(int AWaitStatus)> OnExit, const std::string& AProgram,
                                             std::string& Error) {
  auto started = std::make_shared<TStarted>();
  try {
    StartSystemThread([started, OnExit = std::move(OnExit)] {
      pid_t pid = 0;
      {
        std::unique_lock guard(started->lock);
        started->told.wait(guard, [&] { return started->known; });
        pid = started->pid;
      }
      if (pid <= 0) return;
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (OnExit) OnExit(status);
    }).detach();
  } catch (const std::exception& e) {  // no thread to be had (std::system_error), no memory
    Error = "cannot start " + AProgram + ": no thread to wait for it (" + e.what() + ")";
    return nullptr;
  }
  return started;
}

}  // namespace

bool SpawnDetached(const std::vector<std::string>& Argv, TSpawnSession Session,
                   std::function<void(int AWaitStatus)> OnExit, std::string& Error) {
  if (Argv.empty() || Argv[0].empty()) {
    Error = "no program to start";
    return false;
  }
  // The thread that collects the exit is there before the program starts: a program started
  // with nothing to collect its exit would stay a zombie.
  const std::shared_ptr<TStarted> started = StartExitCollector(std::move(OnExit), Argv[0], Error);
  if (!started) return false;

  std::vector<char*> argv;
  for (const std::string& argument : Argv) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Whatever this process's threads have blocked or ignored, the program starts clean.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (Session == TSpawnSession::OwnSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    started->Tell(0);
    Error = "cannot start " + Argv[0] + ": " + std::strerror(rc);
    return false;
  }
  // The program may run long (an opener may wait for what it opened, the login manager may ask
  // the user first), so nobody waits for it here.
  started->Tell(pid);
  return true;
}
