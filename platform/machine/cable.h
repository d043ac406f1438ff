#pragma once
// The MIDI cable behind the MPU-401 card: what carries its bytes to a synthesizer and back. The
// card sees only this interface; the cables themselves (sockets, devices, the virtual
// synthesizer) are built on the host side (platform/host/midi_transport.h).
//
// A transport is used from the program thread only. Bytes that arrive are handed to the sink
// on the program thread, through the scheduler (PostFromAnyThread or scheduled events); a
// transport never blocks and never calls program code from another thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace midi_transport {

inline constexpr uint32_t kByteTimeUs = 320;  // one byte at 31250 baud: 10 bits of 32 us
inline constexpr uint32_t kMaxSysexPauseMs = 250;
inline constexpr uint8_t kEndOfExclusive = 0xF7;

// Where bytes from the cable go, on the program thread.
using ByteSink = void (*)(uint8_t byte);

class Transport {
 public:
  virtual ~Transport() = default;
  // Starts delivering received bytes to `sink`.
  virtual void Connect(ByteSink sink) = 0;
  // A byte onto the cable; `startUs` is the clock time at which it starts on the wire (it has
  // arrived at the far end kByteTimeUs later). Never blocks. A cable to the host may hold the
  // bytes until Flush, to hand them on in one go.
  virtual void Send(uint8_t byte, uint64_t startUs) = 0;
  // Hands what Send gave on now (the card calls it before the machine sleeps). Never blocks.
  virtual void Flush() {}
  // Bytes given to the cable that its far end has not taken yet (a peer that stopped reading
  // leaves them here); the card reports itself busy while there are too many.
  virtual std::size_t Backlog() const { return 0; }
  // For messages: "/dev/snd/midiC1D0", "unix:/tmp/esq", "virtual ESQ-1".
  virtual std::string Describe() const = 0;
  // Bytes taken off the cable so far (counted when they are read, before they reach the sink).
  virtual uint64_t BytesReceived() const = 0;
  // True once the far end hung up or the cable failed (end of file, a read or write error):
  // nothing more will come until Reopen succeeds.
  virtual bool Lost() const { return false; }
  // Opens a lost cable again (the socket reconnected, the device reopened) and delivers to
  // `sink` from then on; true when it is usable again. Never blocks for long.
  virtual bool Reopen(ByteSink sink) {
    (void)sink;
    return !Lost();
  }
  // Lets the port go between exchanges, so that other programs can use the interface (a raw
  // device; cables that are not shared keep theirs); the next Hold, or the next Send, takes it
  // again.
  virtual void Release() {}
  // Takes a released port again; false, with the reason for the user, when it cannot be had
  // now (another program holds it).
  virtual bool Hold(std::string& error) {
    (void)error;
    return true;
  }
  // Waits up to `timeoutMs` of real time until BytesReceived() reaches `total` (transports fed by
  // another thread); true when it did. For tests and benchmarks that must know bytes are on
  // their way before they look on the program side.
  virtual bool WaitReceived(uint64_t total, int timeoutMs) {
    (void)timeoutMs;
    return BytesReceived() >= total;
  }
};

}  // namespace midi_transport
