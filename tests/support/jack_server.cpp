#include "tests/support/jack_server.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace testsupport {
namespace {

std::atomic<int> started{0};

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t from = 0; from <= dirs.size();) {
    std::size_t end = std::min(dirs.find(':', from), dirs.size());
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(from, end - from)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    from = end + 1;
  }
  return false;
}

}  // namespace

std::string JackServer::Start(const std::string& folder, bool (*ready)(), bool& cannotRun, uint32_t periodFrames) {
  cannotRun = false;
  if (!OnPath("jackd")) {
    cannotRun = true;
    return "jackd is not installed (Debian: jackd2)";
  }
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  const std::string log = folder + "/jackd.log";
  // jackd2 runs a few servers at once on a machine: while that many run, a place is waited for.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    name_ = "vdtest-" + std::to_string(getpid()) + "-" + std::to_string(++started);
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    std::filesystem::remove(log);
    if (!jackd_.Start("jackd", {"-n", name_, "--no-realtime", "-d", "dummy", "-r", "48000", "-p",
                                std::to_string(periodFrames)},
                      log)) {
      cannotRun = true;
      return "jackd could not be started";
    }
    while (jackd_.Running() && !ready() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (jackd_.Running() && ready()) return {};
    std::string output = jackd_.Log();
    bool full = output.find("Too many servers") != std::string::npos;
    if (std::chrono::steady_clock::now() >= until) {
      Stop();
      return "no JACK server of the test's own answered in 30 s: " + output;
    }
    if (!full) {
      cannotRun = true;
      return "jackd ended at once: " + output;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

void JackServer::Stop() {
  jackd_.Stop(SIGTERM, 5000);
  RemoveLeftovers();
}

void JackServer::Kill() {
  jackd_.Stop(SIGKILL, 5000);
  RemoveLeftovers();
}

// A server taken away leaves its semaphores in /dev/shm, named after it.
void JackServer::RemoveLeftovers() {
  if (name_.empty()) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/shm", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find("_" + name_ + "_") != std::string::npos)
      std::filesystem::remove(it->path(), ec);
}

}  // namespace testsupport
