#pragma once
// What every MIDI cable to the host needs, whatever carries its bytes: a thread of its own that
// waits for the far end and hands what came to the program thread through the scheduler (in
// runs: it lets bytes gather for kGatherMs after some came), the counters and the waits tests
// use, the news of a far end that hung up (behind the bytes that came before it) and the cable
// opened again, and the output that waits for the card's Flush and, when the far end does not
// take it at once, in a backlog that the thread empties when it can take more.
//
// A back end says how its end is read and written: a file descriptor (midi_transport_fd.cpp),
// or a client that takes and gives whole messages (midi_transport_jack.cpp). The thread waits
// on one descriptor the back end names (its device or socket, or one its own callbacks signal).
// Read and Write are called on the cable's thread, and Write also on the program thread (in
// Flush), never both at once; CloseEnd and OpenAgain only while the thread is stopped.
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/cable.h"

namespace midi_transport {

class HostCable : public Transport {
 public:
  // After bytes have come in, the thread lets more gather this long before it reads again, so
  // that a dump reaches the program in runs rather than a wake-up for every byte (an answer is
  // that much later at most; a screen shows it 16 ms after that at most).
  static constexpr int kGatherMs = 10;
  static constexpr std::size_t kMaxPendingOutput = 65536;
  // The cable thread's name, as ps -L and /proc show it.
  static constexpr const char* kThreadName = "vd-cable";
  // What Read answers for a far end that hung up (or a device that went away).
  static constexpr long kHungUp = -1;
  // What Write answers for an end that failed: the rest is lost, as on a pulled cable.
  static constexpr long kBroken = -1;

  ~HostCable() override;
  HostCable(const HostCable&) = delete;
  HostCable& operator=(const HostCable&) = delete;

  void Connect(ByteSink sink) override;
  // Bytes wait for Flush, which writes all of them in one call.
  void Send(uint8_t byte, uint64_t startUs) override;
  void Flush() override;
  std::size_t Backlog() const override;
  std::string Describe() const override { return name_; }
  uint64_t BytesReceived() const override { return received_.load(); }
  // Seen on the program thread after the last bytes that came before the hang-up.
  bool Lost() const override { return lostSeen_->load() || broken_.load(); }
  bool Reopen(ByteSink sink) override;
  // A back end that calls ReleaseWhenQuiet lets its end go at Release and opens it again at
  // Hold or at the next Send.
  void Release() override;
  bool Hold(std::string& error) override;
  bool WaitReceived(uint64_t total, int timeoutMs) override;

 protected:
  explicit HostCable(std::string name);

  // The descriptor the thread waits on, and for what: readable when bytes may be read (or the
  // far end hung up), and when writing, ready to take more. -1: nothing to wait on.
  virtual int WaitDescriptor() const = 0;
  virtual short WaitEvents(bool reading, bool writing) const {
    return static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0));
  }
  // The wait descriptor had news (a back end whose callbacks signal it takes the signal here).
  virtual void Woken() {}
  // Up to `size` bytes from the far end into `buffer`: how many, 0 when none is there now, or
  // kHungUp when nothing more will come.
  virtual long Read(uint8_t* buffer, std::size_t size) = 0;
  // Gives the far end what it takes now of `size` bytes: how many (0: it takes none now), or
  // kBroken.
  virtual long Write(const uint8_t* bytes, std::size_t size) = 0;
  // Closes the end, and opens it again (false, with the reason, when it cannot yet).
  virtual void CloseEnd() = 0;
  virtual bool OpenAgain(std::string& why) = 0;

  // A back end's destructor calls this first: the thread stops, what waits is tried once more
  // and the end is closed while the back end is still whole.
  void Shut();
  void ReleaseWhenQuiet() { releasable_ = true; }

 private:
  void Restart(ByteSink sink);
  void StopThread();
  void Poke();
  void FlushLocked();  // outLock_ held
  void ThreadLoop();
  void Delivered(const uint8_t* bytes, std::size_t count);
  void HangUp();

  std::string name_;
  int stopRead_ = -1;
  int stopWrite_ = -1;
  ByteSink sink_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> hungUp_{false};
  std::shared_ptr<std::atomic<bool>> lostSeen_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<uint64_t> received_{0};
  std::mutex countLock_;
  std::condition_variable countChanged_;
  mutable std::mutex outLock_;
  std::vector<uint8_t> pending_;
  bool unflushed_ = false;  // Send gave bytes that no Flush has written yet
  bool refused_ = false;    // the end did not take all of pending_
  std::atomic<bool> broken_{false};
  uint64_t dropped_ = 0;
  bool open_ = true;  // the end is open (a back end is made with it open)
  bool releasable_ = false;
  bool released_ = false;  // let go by Release, not lost
};

}  // namespace midi_transport
