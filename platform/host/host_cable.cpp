#include "platform/host/host_cable.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/machine/machine.h"

namespace midi_transport {
namespace {

constexpr std::size_t kReadChunk = 4096;

}  // namespace

HostCable::HostCable(std::string name) : name_(std::move(name)) {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    stopRead_ = fds[0];
    stopWrite_ = fds[1];
  }
}

HostCable::~HostCable() {
  StopThread();
  if (stopRead_ >= 0) close(stopRead_);
  if (stopWrite_ >= 0) close(stopWrite_);
}

void HostCable::Shut() {
  StopThread();
  if (!open_) return;
  {
    // What the end had not taken yet: one last try, without waiting.
    std::lock_guard<std::mutex> lock(outLock_);
    FlushLocked();
  }
  CloseEnd();
  open_ = false;
}

bool HostCable::Reopen(ByteSink sink) {
  if (!Lost()) return true;
  Shut();
  std::string why;
  if (!OpenAgain(why)) {
    // Still gone: the cable stays lost, to be tried again at the next transfer.
    hungUp_ = true;
    *lostSeen_ = true;
    return false;
  }
  Restart(sink);
  return true;
}

void HostCable::Release() {
  if (!releasable_ || !open_ || Lost()) return;
  Shut();
  released_ = true;
}

bool HostCable::Hold(std::string& error) {
  if (!released_) return true;
  if (!OpenAgain(error)) return false;
  released_ = false;
  Restart(sink_);
  return true;
}

void HostCable::Restart(ByteSink sink) {
  open_ = true;
  released_ = false;
  // A new flag: what the old thread posted cannot mark the new connection lost.
  lostSeen_ = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard<std::mutex> lock(outLock_);
    pending_.clear();
    unflushed_ = refused_ = false;
    broken_ = false;
  }
  hungUp_ = false;
  stopping_ = false;
  sink_ = nullptr;
  Connect(sink);
}

void HostCable::Connect(ByteSink sink) {
  if (thread_.joinable() || !open_) return;
  sink_ = sink;
  thread_ = std::thread([this] { ThreadLoop(); });
  pthread_setname_np(thread_.native_handle(), kThreadName);
}

void HostCable::Send(uint8_t byte, uint64_t) {
  // A port let go between exchanges is taken again by the first byte of the next; one another
  // program holds now is a cable lost.
  std::string why;
  if (released_ && !Hold(why)) broken_ = true;
  std::lock_guard<std::mutex> lock(outLock_);
  if (broken_) return;
  if (pending_.size() >= kMaxPendingOutput) {
    ++dropped_;
    return;
  }
  pending_.push_back(byte);
  unflushed_ = true;
}

void HostCable::Flush() {
  std::lock_guard<std::mutex> lock(outLock_);
  if (!unflushed_) return;
  unflushed_ = false;
  // The end refused bytes before: the thread writes these with them when it takes more.
  if (refused_) return;
  FlushLocked();
  if (refused_) Poke();  // the thread waits for the end to take more
}

std::size_t HostCable::Backlog() const {
  std::lock_guard<std::mutex> lock(outLock_);
  return pending_.size();
}

bool HostCable::WaitReceived(uint64_t total, int timeoutMs) {
  Flush();  // what was sent goes out before its answer is awaited
  std::unique_lock<std::mutex> lock(countLock_);
  return countChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return received_.load() >= total || hungUp_.load(); }) &&
         received_.load() >= total;
}

void HostCable::StopThread() {
  if (thread_.joinable()) {
    stopping_ = true;
    Poke();
    thread_.join();
  }
}

void HostCable::Poke() {
  if (stopWrite_ >= 0) {
    char c = 1;
    ssize_t r = write(stopWrite_, &c, 1);
    (void)r;
  }
}

void HostCable::FlushLocked() {
  std::size_t done = 0;
  while (done < pending_.size() && !broken_) {
    long n = Write(pending_.data() + done, pending_.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n == 0)
      break;
    else
      broken_ = true;  // unplugged or hung up: the rest is lost, as on a pulled cable
  }
  if (broken_) {
    dropped_ += pending_.size() - done;
    pending_.clear();
  } else {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
  }
  refused_ = !pending_.empty();
}

void HostCable::Delivered(const uint8_t* bytes, std::size_t count) {
  ByteSink sink = sink_;
  machine::PostFromAnyThread([sink, run = std::vector<uint8_t>(bytes, bytes + count)] {
    for (uint8_t b : run) sink(b);
  });
  {
    std::lock_guard<std::mutex> lock(countLock_);
    received_ += count;
  }
  countChanged_.notify_all();
}

void HostCable::HangUp() {
  {
    std::lock_guard<std::mutex> lock(countLock_);
    hungUp_ = true;
  }
  countChanged_.notify_all();
  // Behind the bytes already posted, so that none of them is lost to the news.
  machine::PostFromAnyThread([flag = lostSeen_] { *flag = true; });
}

void HostCable::ThreadLoop() {
  bool reading = true;
  bool gather = false;
  while (!stopping_) {
    if (gather) {
      // Bytes are coming in: let the rest of the run gather (a write to send ends it early).
      pollfd stop{stopRead_, POLLIN, 0};
      poll(&stop, 1, kGatherMs);
      gather = false;
      continue;
    }
    bool wantOut;
    {
      std::lock_guard<std::mutex> lock(outLock_);
      wantOut = refused_ && !broken_;
    }
    // An end with nothing to wait for is left out (a hung-up one would report at once).
    pollfd fds[2] = {{reading || wantOut ? WaitDescriptor() : -1, WaitEvents(reading, wantOut), 0},
                     {stopRead_, POLLIN, 0}};
    int r = poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) {
      char buf[64];
      while (read(stopRead_, buf, sizeof buf) > 0) {
      }
    }
    short news = fds[0].revents;
    if (news) Woken();
    if (wantOut && (news & (WaitEvents(false, true) | POLLERR | POLLHUP))) {
      std::lock_guard<std::mutex> lock(outLock_);
      FlushLocked();
    }
    if (reading && (news & (WaitEvents(true, false) | POLLHUP | POLLERR))) {
      uint8_t buf[kReadChunk];
      long n = Read(buf, sizeof buf);
      if (n > 0) {
        Delivered(buf, static_cast<std::size_t>(n));
        gather = true;
      } else if (n == kHungUp) {
        reading = false;
        HangUp();
      }
    }
  }
}

}  // namespace midi_transport
