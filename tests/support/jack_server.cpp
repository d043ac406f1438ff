#include "tests/support/jack_server.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace testsupport {
namespace {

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
  // jackd2 keeps a machine's servers in a table of eight places, and a server that was killed
  // leaves its place taken until a server of its name starts again: the tests take their names
  // from a few of their own, and try the next while one is in use (another run's).
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int attempt = 0;; ++attempt) {
    name_ = "vdtest-jack-" + std::to_string(1 + attempt % kNames);
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    // A jackd started under the name of one that runs would take its socket away from it.
    if (ready()) {
      if (std::chrono::steady_clock::now() >= until) return "every JACK server name of the tests' own is in use";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    std::filesystem::remove(log);
    if (!jackd_.Start("jackd", {"-n", name_, "--no-realtime", "-d", "dummy", "-r", "48000", "-p",
                                std::to_string(periodFrames)},
                      log)) {
      cannotRun = true;
      return "jackd could not be started";
    }
    auto tryUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool refused = false;
    while (jackd_.Running() && !refused && std::chrono::steady_clock::now() < tryUntil) {
      if (ready()) {
        running_ = true;
        return {};
      }
      std::string output = jackd_.Log();
      refused = output.find("Too many servers") != std::string::npos ||
                output.find("Failed to open server") != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string output = jackd_.Log();
    bool ended = !jackd_.Running();
    jackd_.Stop(SIGKILL, 1000);
    // One that ends at once for another reason than a name in use cannot run here.
    if (ended && !refused && attempt == 0 && output.find("already") == std::string::npos) {
      cannotRun = true;
      return "jackd ended at once: " + output;
    }
    if (std::chrono::steady_clock::now() >= until) return "no JACK server of the test's own answered in 30 s: " + output;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void JackServer::Stop() {
  jackd_.Stop(SIGTERM, 5000);
  if (running_) RemoveLeftovers();
  running_ = false;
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
