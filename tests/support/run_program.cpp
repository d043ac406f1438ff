/*
 * Runs a program to its end under a time limit, either over three pipes or on a pseudo-terminal,
 * and collects what it writes. Both ways prepare arguments and environment, fork, and then serve
 * the child from a single poll loop that feeds input, reads output and checks the deadline. The
 * pipe loop ends when both output pipes reach end of file; the terminal loop ends when the child
 * has been reaped and nothing is left to read. Both turn the wait status into an exit status or
 * 128 + the signal.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace testsupport {
namespace {

void ClosePipe(int fds[2]) {
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) close(fds[i]);
}

// The environment a program under test gets: the test's own, but with the places where the
// programs keep and look for rescue files in its working directory, never the user's (a home
// the test chose itself stays).
struct ChildEnvironment {
  // HOME is replaced when it is unset or equals the home in the user's passwd entry. The names
  // carry their "=" so that the prefix comparison matches whole names: "TMPDIR=" does not match
  // "TMPDIR2=x".
  explicit ChildEnvironment(const std::string& dir) {
    std::vector<std::string> own = {"XDG_STATE_HOME=", "TMPDIR="};
    const passwd* user = getpwuid(getuid());
    const char* home = std::getenv("HOME");
    if (!home || (user && user->pw_dir && std::string(home) == user->pw_dir)) own.push_back("HOME=");
    for (char** e = environ; *e; ++e) {
      bool replaced = false;
      for (const std::string& name : own) replaced = replaced || std::strncmp(*e, name.c_str(), name.size()) == 0;
      if (!replaced) strings.emplace_back(*e);
    }
    for (const std::string& name : own) strings.push_back(name + dir);
    // Pointers are taken only once strings is complete, because a vector that grows moves its
    // strings and would leave earlier pointers dangling.
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir, const std::string& input, int limitSeconds) {
  // A child that stops reading its input must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);

  // The -1 marks a descriptor not opened yet, so ClosePipe can be called on all three pipes
  // whichever pipe() failed.
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    ClosePipe(in);
    ClosePipe(out);
    ClosePipe(err);
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argStrings;
  argStrings.push_back(program.string());
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string dir = workingDir.string();
  // Arguments, directory and environment are all built before fork, so the child makes only system
  // calls between fork and execve.
  ChildEnvironment environment(dir);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // After dup2 the originals must go: a child holding its own copy of in[1] would never see end
    // of input on its standard input.
    ClosePipe(in);
    ClosePipe(out);
    ClosePipe(err);
    // 126 reports a directory that could not be entered, 127 a program that could not be executed.
    // execve does not search PATH, and a relative program path is resolved from the new working
    // directory.
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), environment.pointers.data());
    _exit(127);
  }
  // The parent gives up the child's ends. While it held out[1] or err[1] open, read would never
  // return 0 and the loop below would not finish.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  ProgramRun run;
  std::size_t written = 0;
  int inFd = in[1];
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // With a blocking write, a large input could deadlock: the parent stuck on a full input pipe
    // while the child is stuck on a full output pipe that nobody reads.
    fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);
  }
  int outFd = out[0], errFd = err[0];
  time_t deadline = time(nullptr) + limitSeconds;
  bool killed = false;
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    // The one-second timeout lets the deadline be checked even when the child stays silent.
    int ready = poll(fds, static_cast<nfds_t>(n), 1000);
    if (ready < 0 && errno != EINTR) break;
    // Whole seconds are compared with ">", so a limit of 60 kills once the clock shows 61 seconds
    // more than at the start. The loop then goes on reading, to keep what the child wrote before.
    if (!killed && time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      killed = true;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        ssize_t w = write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // A write error such as EPIPE (the child closed its input) counts as everything written,
        // so the descriptor is closed below and no longer polled.
        if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
        if (written >= input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buffer[4096];
      ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      if (r > 0) {
        (fds[i].fd == outFd ? run.output : run.errors).append(buffer, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fds[i].fd);
        if (fds[i].fd == outFd) outFd = -1;
        else errFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
  return run;
}

TerminalRun RunProgramInTerminal(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& workingDir, const std::vector<TerminalStep>& steps,
                                 const std::string& signalAfter, int signal, int limitSeconds) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
  std::string slaveName = ptsname(master);
  // Held open by us too, so the terminal's modes can be read after the program has gone.
  int keep = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  if (keep < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  termios modes{};
  tcgetattr(keep, &modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(keep, TCSANOW, &modes);

  std::vector<std::string> argStrings;
  argStrings.push_back(program.string());
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string dir = workingDir.string();
  ChildEnvironment environment(dir);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A new session has no controlling terminal, so on Linux the open that follows, without
    // O_NOCTTY, makes the pseudo-terminal the child's own.
    setsid();
    int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(slave);
    close(keep);
    close(master);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), environment.pointers.data());
    _exit(127);
  }

  TerminalRun run;
  std::size_t step = 0;
  std::size_t searchFrom = 0;  // where the next step's text is looked for
  std::string input;           // typed and not yet written
  std::size_t written = 0;
  // An empty text would be found at once in any output, so without signalAfter the signal counts
  // as already sent.
  bool signalled = signalAfter.empty();
  bool killed = false;
  bool exited = false;
  int status = 0;
  time_t deadline = time(nullptr) + limitSeconds;
  for (;;) {
    // The open keep descriptor prevents a hangup on master when the child goes, so its end is
    // noticed here. Once it is reaped, poll no longer waits and the loop only drains what is left.
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    // POLLOUT is requested only while input is pending; a writable terminal would otherwise make
    // poll return at once on every pass.
    pollfd fd{master, static_cast<short>(POLLIN | (written < input.size() ? POLLOUT : 0)), 0};
    int ready = poll(&fd, 1, exited ? 0 : 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (fd.revents & POLLIN)) {
      char buffer[4096];
      ssize_t r = read(master, buffer, sizeof buffer);
      if (r > 0) run.output.append(buffer, static_cast<std::size_t>(r));
    } else if (ready > 0 && (fd.revents & POLLOUT)) {
      ssize_t w = write(master, input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
    } else if (exited) {
      break;  // gone, and everything it wrote has been read
    }
    // A step starts only when the previous keys are fully written. The search resumes behind the
    // last match: with the output "Name? Name?" and two steps waiting for "Name?", the first
    // matches at 0 and sets searchFrom to 5, the second matches at 6.
    if (written == input.size() && step < steps.size()) {
      std::size_t at = run.output.find(steps[step].waitFor, searchFrom);
      if (at != std::string::npos) {
        searchFrom = at + steps[step].waitFor.size();
        if (steps[step].first) steps[step].first();
        input = steps[step].send;
        written = 0;
        ++step;
      }
    }
    if (!signalled && run.output.find(signalAfter) != std::string::npos) {
      kill(pid, signal);
      signalled = true;
    }
    if (!killed && !exited && time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      killed = true;
    }
  }
  // Reached without a reaped child only when poll failed and broke the loop.
  if (!exited) waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
  if (tcgetattr(keep, &modes) == 0) run.terminalCanonical = (modes.c_lflag & ICANON) != 0;
  close(keep);
  close(master);
  return run;
}

}  // namespace testsupport
