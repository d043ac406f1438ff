#include "platform/dos/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace printer {
namespace {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool AppendToFile(const char* path, std::string_view text) {
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text);
  return ::close(fd) == 0 && ok;
}

// Runs the command (through /bin/sh when it is a command line, else `lp` itself) with the text
// on its standard input; its own output goes nowhere, so that the screen stays as it is.
bool FeedCommand(const char* commandLine, std::string_view text) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  if (pid == 0) {
    ::dup2(pipeFds[0], 0);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    if (commandLine)
      ::execl("/bin/sh", "sh", "-c", commandLine, static_cast<char*>(nullptr));
    else
      ::execlp("lp", "lp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[0]);
  // A command that stops reading must not end this program.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  bool ok = WriteAll(pipeFds[1], text);
  ::close(pipeFds[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool PrintText(uint8_t port, std::string_view text) {
  if (port != 1 && port != 2) return false;
  const char* value = std::getenv(port == 1 ? "VDESQ_LPT1" : "VDESQ_LPT2");
  if (value == nullptr) return FeedCommand(nullptr, text);
  if (value[0] == '|') return FeedCommand(value + 1, text);
  if (value[0] == '\0') return false;
  return AppendToFile(value, text);
}

}  // namespace printer
