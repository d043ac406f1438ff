#pragma once
// A program started beside the test and ended by it (a server the test talks to): what it
// writes goes to a log file; ending it is bounded (a signal, then SIGKILL after a while).
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `args`, its standard output and error to `log`. False when it could
  // not be started.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& log);
  // True while it runs (it has not ended on its own).
  bool Running();
  // Sends `signal`, waits up to `graceMs` for the end, then kills it. The exit status (128 +
  // the signal when a signal ended it), or -1 when it was not running.
  int Stop(int signal = 15, int graceMs = 5000);
  std::string Log() const;
  // The process id it was started with (also after it ended).
  pid_t LastPid() const { return lastPid_; }

 private:
  pid_t pid_ = -1;
  pid_t lastPid_ = -1;
  int status_ = -1;
  std::string log_;
};

}  // namespace testsupport
