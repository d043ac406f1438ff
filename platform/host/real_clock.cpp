#include "platform/host/real_clock.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "platform/machine/machine.h"

namespace host {
namespace {

using machine::Clock;
using machine::kNoDeadline;

class RealClock : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      wakeRead_ = fds[0];
      wakeWrite_ = fds[1];
    }
  }
  ~RealClock() override {
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
  }
  uint64_t Now() override {
    auto d = std::chrono::steady_clock::now() - start_;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  }
  bool Wait(uint64_t until, int fd) override {
    pollfd fds[2];
    int n = 0;
    if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
    if (wakeRead_ >= 0) fds[n++] = {wakeRead_, POLLIN, 0};
    timespec ts{};
    timespec* timeout = nullptr;
    if (until != kNoDeadline) {
      uint64_t now = Now();
      uint64_t left = until > now ? until - now : 0;
      ts.tv_sec = static_cast<time_t>(left / 1000000);
      ts.tv_nsec = static_cast<long>((left % 1000000) * 1000);
      timeout = &ts;
    }
    int r = ppoll(fds, static_cast<nfds_t>(n), timeout, nullptr);
    if (r <= 0) return false;
    bool readable = false;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == wakeRead_) {
        char buf[64];
        while (read(wakeRead_, buf, sizeof buf) > 0) {
        }
      } else {
        readable = true;
      }
    }
    return readable;
  }
  void Wake() override {
    if (wakeWrite_ >= 0) {
      char c = 1;
      ssize_t r = write(wakeWrite_, &c, 1);
      (void)r;
    }
  }
  bool IsVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
};


uint64_t LocalTimeOfDayNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  uint64_t seconds = static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
                     static_cast<uint64_t>(local.tm_sec);
  return seconds * 1000000ull + static_cast<uint64_t>(micros);
}

}  // namespace

void UseRealClock() { machine::UseClock(std::make_unique<RealClock>(), LocalTimeOfDayNow()); }

}  // namespace host
