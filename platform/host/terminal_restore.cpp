// Giving the terminal back: the record the signal handlers use, the handlers, raw mode.
#include "platform/host/terminal_internal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos/dos.h"

namespace terminal::internal {

Restore restore;

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      restore.lost = 1;  // the terminal is gone
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void GiveBack() {
  if (!restore.active) return;
  restore.active = 0;
  size_t done = 0;
  while (done < restore.length) {
    ssize_t n = ::write(restore.fd, restore.text + done, restore.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::tcsetattr(restore.fd, TCSADRAIN, &restore.saved);
}

namespace {

void Wake() {
  if (restore.resizeWrite >= 0) {
    char b = 0;
    [[maybe_unused]] ssize_t n = ::write(restore.resizeWrite, &b, 1);
  }
}

void OnFatalSignal(int sig) {
  int saved = errno;
  GiveBack();
  dos::RemoveOpenTemporaries();
  errno = saved;
  // The handler was reset on entry; the signal is blocked until we return, then acts as usual.
  ::raise(sig);
}

// A hang-up or a request to end (SIGTERM, and SIGINT or SIGQUIT sent from outside: typed at
// the keyboard, Ctrl-C and Ctrl-\ are keys, the terminal being raw): the terminal is given back
// at once and the program is told, as by a hang-up, so that it ends on its own after keeping
// what would be lost, and then by the same signal. Further hang-ups change nothing; the same
// request a second time ends the program at once.
bool Stops(int sig) { return sig == SIGHUP || sig == SIGTERM || sig == SIGINT || sig == SIGQUIT; }

void OnStopSignal(int sig) {
  int saved = errno;
  if (restore.stopSignal == sig && sig != SIGHUP) {
    GiveBack();
    dos::RemoveOpenTemporaries();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  }
  if (!restore.stopSignal) restore.stopSignal = sig;
  GiveBack();
  Wake();
  errno = saved;
}

void OnResize(int) {
  int saved = errno;
  restore.resized = 1;
  Wake();
  errno = saved;
}

}  // namespace

void InstallHandlers() {
  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND;
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  for (int i = 0; i < kFatalCount; ++i) {
    ::sigaction(kFatalSignals[i], Stops(kFatalSignals[i]) ? &stop : &fatal, &restore.previous[i]);
  }
  struct sigaction winch {};
  winch.sa_handler = OnResize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &winch, &restore.previousWinch);
  restore.handlers = true;
  if (!restore.atexitHooked) {
    std::atexit(GiveBack);
    restore.atexitHooked = true;
  }
}

void RemoveHandlers() {
  if (!restore.handlers) return;
  for (int i = 0; i < kFatalCount; ++i) ::sigaction(kFatalSignals[i], &restore.previous[i], nullptr);
  ::sigaction(SIGWINCH, &restore.previousWinch, nullptr);
  restore.handlers = false;
}

termios RawMode(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void TakeForeground() {
  if (!::isatty(STDIN_FILENO)) return;
  pid_t ours = ::getpgrp();
  if (::tcgetpgrp(STDIN_FILENO) == ours) return;
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTTOU, &ignore, &previous);
  ::tcsetpgrp(STDIN_FILENO, ours);
  ::sigaction(SIGTTOU, &previous, nullptr);
}

}  // namespace terminal::internal
