#pragma once
// A ring of bytes between one thread that writes and one that reads, without a lock: neither
// ever waits for the other, and neither allocates once it is made (for JACK's process callback,
// which must do neither).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace midi_transport {

class ByteRing {
 public:
  // `capacity` is rounded up to a power of two.
  explicit ByteRing(std::size_t capacity) {
    while (size_ < capacity) size_ <<= 1;
    bytes_ = std::make_unique<uint8_t[]>(size_);
  }
  std::size_t Used() const { return head_.load() - tail_.load(); }
  std::size_t Free() const { return size_ - Used(); }
  // The writer: `count` bytes, and then `more` bytes, all of them or none (false); the reader
  // sees them all at once.
  bool Write(const uint8_t* from, std::size_t count, const uint8_t* then = nullptr, std::size_t more = 0) {
    std::size_t head = head_.load(std::memory_order_relaxed);
    if (size_ - (head - tail_.load()) < count + more) return false;
    Put(head, from, count);
    Put(head + count, then, more);
    head_.store(head + count + more);
    return true;
  }
  // The reader: copies `count` bytes from `offset` past the first unread one (they must be
  // there), and lets the first `count` go.
  void Peek(std::size_t offset, uint8_t* into, std::size_t count) const {
    if (count == 0) return;
    std::size_t start = (tail_.load(std::memory_order_relaxed) + offset) & (size_ - 1);
    std::size_t first = count < size_ - start ? count : size_ - start;
    std::memcpy(into, bytes_.get() + start, first);
    std::memcpy(into + first, bytes_.get(), count - first);
  }
  void Skip(std::size_t count) { tail_.store(tail_.load(std::memory_order_relaxed) + count); }
  // Up to `count` bytes read and let go: how many.
  std::size_t Read(uint8_t* into, std::size_t count) {
    std::size_t have = Used();
    if (count > have) count = have;
    Peek(0, into, count);
    Skip(count);
    return count;
  }
  // The reader, or nobody, lets everything go.
  void Clear() { tail_.store(head_.load()); }

 private:
  void Put(std::size_t at, const uint8_t* from, std::size_t count) {
    if (count == 0) return;
    std::size_t start = at & (size_ - 1);
    std::size_t first = count < size_ - start ? count : size_ - start;
    std::memcpy(bytes_.get() + start, from, first);
    std::memcpy(bytes_.get(), from + first, count - first);
  }
  std::size_t size_ = 1;
  std::unique_ptr<uint8_t[]> bytes_;
  std::atomic<std::size_t> head_{0};  // bytes written, ever
  std::atomic<std::size_t> tail_{0};  // bytes read, ever
};

}  // namespace midi_transport
