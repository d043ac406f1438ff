#pragma once
// A cable for tests: records what the card sends (with the wire start times) and feeds the
// card bytes from the far end, at once or at a given clock time.
#include <cstdint>
#include <vector>

#include "platform/host/midi_transport.h"
#include "platform/machine/machine.h"

namespace testcable {

struct Sent {
  uint8_t byte;
  uint64_t start;   // on the wire
  uint64_t handed;  // clock time the cable was given it
};

struct CableLog {
  std::vector<Sent> sent;
  std::vector<std::size_t> flushes;  // how many bytes had been sent at each Flush
  midi_transport::ByteSink sink = nullptr;
};
inline CableLog cableLog;

class RecordingCable : public midi_transport::Transport {
 public:
  RecordingCable() { cableLog = CableLog{}; }
  void Connect(midi_transport::ByteSink sink) override { cableLog.sink = sink; }
  void Send(uint8_t byte, uint64_t startUs) override { cableLog.sent.push_back({byte, startUs, machine::Now()}); }
  void Flush() override { cableLog.flushes.push_back(cableLog.sent.size()); }
  std::string Describe() const override { return "test cable"; }
  uint64_t BytesReceived() const override { return 0; }
};

inline std::vector<uint8_t> SentBytes() {
  std::vector<uint8_t> out;
  for (const Sent& s : cableLog.sent) out.push_back(s.byte);
  return out;
}

// The far end sends `bytes` now (they reach the card at the next platform call).
inline void FromSynth(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) cableLog.sink(b);
}

// The far end sends `byte` so that it arrives at clock time `at`.
inline void FromSynthAt(uint64_t at, uint8_t byte) {
  machine::PostEventAt(at, [byte] { cableLog.sink(byte); });
}

}  // namespace testcable
