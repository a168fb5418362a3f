#pragma once
// One case of the running test program run again in a process of its own: what happens when two
// programs work side by side, or when a program's display goes away under it, is seen with a
// second process that shares nothing with the test's. The child case is a disabled one (its name
// starts with DISABLED_, so it never runs on its own) that reads what it needs from the
// environment the parent gives it; the parent talks to it through pipes whose descriptors it
// names there.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace test_child {

// Starts this program running only the case Case ("Suite.DISABLED_Name") with the environment of
// this process plus Variables ("NAME=value"), none of this process's shard settings, and its
// standard error into ErrorFile when one is named. Descriptors without close-on-exec are
// inherited. The child's process id, or -1 when it could not start.
inline pid_t StartCase(const std::string& Case, const std::vector<std::string>& Variables,
                       const std::string& ErrorFile = {}) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    if (variable.starts_with("GTEST_SHARD_INDEX=") || variable.starts_with("GTEST_TOTAL_SHARDS=")) continue;
    environment.push_back(variable);
  }
  environment.insert(environment.end(), Variables.begin(), Variables.end());
  std::vector<std::string> arguments = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=" + Case};
  std::vector<char*> argv, envp;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!ErrorFile.empty())
    ::posix_spawn_file_actions_addopen(&actions, 2, ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

// The child's exit status (the signal's number + 128 when a signal ended it); -1 on failure.
inline int WaitForCase(pid_t Child) {
  int status = 0;
  if (Child <= 0 || ::waitpid(Child, &status, 0) != Child) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The value of the environment variable Name in a child case; empty when it is not set.
inline std::string Given(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

// A pipe whose ends a child inherits (neither is closed on exec).
struct TPipe {
  int Read = -1, Write = -1;
  TPipe() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    Read = fds[0];
    Write = fds[1];
  }
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  // The parent closes the end it leaves to the child once the child has started, so that a read
  // of the other end ends when the child does.
  void CloseRead() {
    if (Read >= 0) ::close(std::exchange(Read, -1));
  }
  void CloseWrite() {
    if (Write >= 0) ::close(std::exchange(Write, -1));
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  // One byte from the pipe; 0 when the writer has gone.
  [[nodiscard]] char Take() const {
    char byte = 0;
    return ::read(Read, &byte, 1) == 1 ? byte : 0;
  }
  void Put(char Byte) const { (void)!::write(Write, &Byte, 1); }
};

}  // namespace test_child
