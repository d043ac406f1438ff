#pragma once
// A JACK server of the test's own: Debian's jackd with its dummy back end (no sound hardware,
// no real-time scheduling), under a name of the tests' own that no other server uses at the
// moment, named in JACK_DEFAULT_SERVER for this process and the programs it starts. Started and
// ended within bounded waits.
#include <cstdint>
#include <string>

#include "tests/support/child_process.h"

namespace testsupport {

class JackServer {
 public:
  ~JackServer() { Stop(); }
  // Starts the server and waits (up to ten seconds) until `ready` says clients reach it.
  // Empty when it runs; else why not, with `cannotRun` set when jackd cannot run here at all
  // (not installed, or it ended at once by itself).
  std::string Start(const std::string& folder, bool (*ready)(), bool& cannotRun, uint32_t periodFrames = 256);
  // Ends it as a user would (SIGTERM; SIGKILL when it does not end).
  void Stop();
  const std::string& Name() const { return name_; }

 private:
  static constexpr int kNames = 8;
  void RemoveLeftovers();
  ChildProcess jackd_;
  std::string name_;
  bool running_ = false;  // a server of ours ran under name_
};

}  // namespace testsupport
