/*
 * Runs one child at a time with its output in a log file, and tracks it through pid_, which is
 * positive only until the child has been reaped. Running and Stop both reap: whichever sees the
 * end first stores the status in status_ and sets pid_ to -1, so that no later signal goes to a
 * pid the system may have given to another process.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// A child ended by signal 15 gives 128 + 15 = 143, as a shell reports it.
int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args, const std::string& log) {
  Stop();
  log_ = log;
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // File actions run in the order they were added: descriptor 1 is already the log here, so 2
  // shares its open file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int r = posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) pid_ = -1;
  lastPid_ = pid_;
  status_ = -1;
  return pid_ > 0;
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) {
    status_ = StatusOf(raw);
    pid_ = -1;
    return false;
  }
  return true;
}

int ChildProcess::Stop(int signal, int graceMs) {
  // A child that ended by itself is reaped by Running, so its own exit status comes back here,
  // also on repeated calls.
  if (!Running()) return status_;
  kill(pid_, signal);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (Running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(pid_, &raw, 0);
    status_ = StatusOf(raw);
    pid_ = -1;
  }
  return status_;
}

std::string ChildProcess::Log() const {
  std::ifstream in(log_);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
