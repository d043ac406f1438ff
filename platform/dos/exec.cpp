// Running another program with the terminal handed to it.
#include "platform/dos/exec.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/dos_internal.h"
#include "platform/machine/machine.h"

extern char** environ;

namespace exec {

namespace {

dos::Error StartError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos::kFileNotFound;
    case ENOMEM:
    case EAGAIN: return dos::kInsufficientMemory;
    case EACCES:
    case EPERM:
    case ETXTBSY: return dos::kAccessDenied;
    case ENOEXEC: return 11;  // invalid format
    default: return dos::kGeneralFailure;
  }
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// The signals that end the program (a hang-up, or a request to end), and what handled them
// before the run. While a program runs they are taken here first: the program is hung up
// too and the wait for it ends at once, so that the caller keeps what would be lost.
constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr int kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];

struct Running {
  volatile sig_atomic_t child = 0;    // the program's process
  volatile sig_atomic_t stopped = 0;  // a stop signal came while it ran
  struct sigaction previous[kStopCount] = {};
};
Running running;

// Async-signal-safe.
void OnStopWhileRunning(int sig, siginfo_t* info, void* context) {
  int saved = errno;
  // Ctrl-C and Ctrl-\ typed on the terminal, which is the program's now, are the program's.
  bool typed = info && info->si_code == SI_KERNEL;
  if ((sig == SIGINT || sig == SIGQUIT) && typed) return;
  running.stopped = sig;
  // The program, and the job it runs in the terminal's foreground, are hung up as the terminal
  // would hang them up.
  if (running.child > 0) {
    ::kill(running.child, SIGHUP);
    ::kill(running.child, SIGCONT);
  }
  pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  if (foreground > 0 && foreground != ::getpgrp()) {
    ::kill(-foreground, SIGHUP);
    ::kill(-foreground, SIGCONT);
  }
  int i = 0;
  while (kStopSignals[i] != sig) ++i;
  const struct sigaction& before = running.previous[i];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler == SIG_DFL) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  } else if (before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  }
  errno = saved;
}

// Waits for the program to end, or for a stop signal (then the program is left to end on
// its own). False when the wait failed.
bool WaitForProgram(pid_t pid, int& status, const sigset_t& open) {
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool ok = true;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      ok = false;
      break;
    }
    if (running.stopped) break;
    // Sleeps with the stop signals let in until the program ends or one comes; without a
    // descriptor for the process, a tenth of a second at a time.
    pollfd p{pidfd, POLLIN, 0};
    timespec tenth{0, 100000000};
    ::ppoll(&p, pidfd >= 0 ? 1 : 0, pidfd >= 0 ? nullptr : &tenth, &open);
  }
  if (pidfd >= 0) ::close(pidfd);
  return ok;
}

}  // namespace

dos::Error RunProgram(std::string_view program, const std::vector<std::string>& args, int& exitStatus,
                      std::string_view notice) {
  // What the program does in the directories is not known: they are read afresh after it.
  dos::internal::DirectoryChange change;
  std::string path(program);
  if (path.empty()) return dos::kFileNotFound;
  std::vector<char*> argv;
  argv.push_back(path.data());
  std::vector<std::string> copies(args);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  machine::Present(true);
  host::Host* h = machine::GetHost();
  if (h) h->Suspend();
  if (!notice.empty() && ::isatty(STDOUT_FILENO)) {
    WriteAll(STDOUT_FILENO, notice);
    WriteAll(STDOUT_FILENO, "\r\n");
  }

  // While the program runs, the keys that interrupt or quit it are its own; a stop signal
  // from outside hangs it up and ends the wait. The stop signals stay blocked except while the
  // wait sleeps.
  running.child = 0;
  running.stopped = 0;
  struct sigaction stop {};
  stop.sa_sigaction = OnStopWhileRunning;
  stop.sa_flags = SA_SIGINFO;
  sigset_t stops, before, open;
  sigemptyset(&stops);
  for (int sig : kStopSignals) sigaddset(&stops, sig);
  stop.sa_mask = stops;
  ::sigprocmask(SIG_BLOCK, &stops, &before);
  for (int i = 0; i < kStopCount; ++i) ::sigaction(kStopSignals[i], &stop, &running.previous[i]);
  open = before;
  for (int sig : kStopSignals) sigdelset(&open, sig);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : kStopSignals) sigaddset(&defaults, sig);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);

  dos::Error result = dos::kOk;
  if (rc != 0) {
    result = StartError(rc);
  } else {
    running.child = pid;
    int status = 0;
    if (!WaitForProgram(pid, status, open) || running.stopped)
      exitStatus = -1;
    else if (WIFEXITED(status))
      exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      exitStatus = 128 + WTERMSIG(status);
    else
      exitStatus = -1;
  }

  // A stop signal that came after the program ended goes to the handler of before the run.
  for (int i = 0; i < kStopCount; ++i) ::sigaction(kStopSignals[i], &running.previous[i], nullptr);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (h) h->Resume();
  return result;
}

}  // namespace exec
