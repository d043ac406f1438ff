// The MPU-401 card on the port bus, with its MIDI cable.
#include "platform/machine/mpu401.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "platform/machine/machine.h"

namespace mpu401 {
namespace {

using midi_transport::kByteTimeUs;
using midi_transport::kEndOfExclusive;

constexpr uint64_t kBufferTimeUs = kTransmitBuffer * kByteTimeUs;
// A program waiting for the card is woken when half the buffer has gone out, so that it writes
// bytes in runs instead of one at each wake-up.
constexpr uint64_t kRefillTimeUs = kBufferTimeUs / 2;
// While the cable's far end leaves this many bytes untaken, the card is busy: a transfer keeps
// the pace of what really leaves, and nothing piles up or is thrown away.
constexpr std::size_t kMostBacklog = 1024;
// How often a program waiting on such a cable looks again.
constexpr uint64_t kBacklogLookUs = 10000;

class CardPorts : public machine::PortHandler {
 public:
  explicit CardPorts(uint16_t base) : machine::PortHandler(base, 2) {}
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
};

// A byte given to the wire whose start lies behind a system-exclusive pause: the cable sees
// it only when the pause is over, so that the pause is real on a device.
struct Held {
  uint8_t byte;
  uint64_t start;
  bool gate;  // first byte after a paused F7
};

struct CardState {
  bool plugged = false;
  uint16_t base = 0;
  uint8_t irq = 0;
  bool uartMode = false;
  std::deque<uint8_t> input;
  uint8_t lastRead = 0xFF;
  uint64_t wireFreeAt = 0;  // when the wire has sent everything given to it
  uint32_t sysexPauseUs = 0;
  bool pauseAfterLast = false;
  std::deque<Held> held;
  machine::EventId readyEvent = 0;
  machine::EventId heldEvent = 0;
  machine::EventId flushEvent = 0;  // bytes given to the cable wait for its Flush
  std::unique_ptr<midi_transport::Transport> cable;
  std::unique_ptr<CardPorts> ports;
  Counters counters;
  std::string problem;
};
CardState card;

void FromCable(uint8_t byte) {
  ++card.counters.received;
  if (!card.plugged) return;
  if (!card.uartMode || card.input.size() >= kInputBuffer) {
    ++card.counters.inputDropped;
    return;
  }
  card.input.push_back(byte);
  machine::RaiseIrq(card.irq);
}

void Answer(uint8_t byte) {
  card.input.push_back(byte);
  machine::RaiseIrq(card.irq);
}

// What the program wrote since its last wait goes to the host in one go.
void FlushCable() {
  if (card.flushEvent) machine::CancelEvent(card.flushEvent);
  card.flushEvent = 0;
  if (card.cable) card.cable->Flush();
}

void ToCable(uint8_t byte, uint64_t start) {
  ++card.counters.sent;
  if (!card.cable) return;
  card.cable->Send(byte, start);
  // A program that writes on without waiting still has its bytes out within this time.
  if (!card.flushEvent) card.flushEvent = machine::PostEvent(kRefillTimeUs, [] {
    card.flushEvent = 0;
    FlushCable();
  });
}

void BeforeSleep() {
  if (card.flushEvent) FlushCable();
}

void ReleaseHeld(bool all) {
  uint64_t now = machine::Now();
  while (!card.held.empty()) {
    const Held& h = card.held.front();
    if (!all && h.gate && h.start > now) break;
    ToCable(h.byte, h.start);
    card.held.pop_front();
  }
  if (card.heldEvent) machine::CancelEvent(card.heldEvent);
  card.heldEvent = 0;
  if (!card.held.empty())
    card.heldEvent = machine::PostEventAt(card.held.front().start, [] {
      card.heldEvent = 0;
      ReleaseHeld(false);
    });
}

bool Backlogged() { return card.cable && card.cable->Backlog() > kMostBacklog; }

bool NotReady() { return card.wireFreeAt > machine::Now() + kBufferTimeUs || Backlogged(); }

uint8_t ReadStatus() {
  uint8_t status = 0;
  if (card.input.empty()) status |= kStatusNoInput;
  if (NotReady()) {
    status |= kStatusNotReady;
    // Wake whoever waits for the card once there is room for a run of bytes, or to look again
    // at a cable that was not taking them.
    uint64_t at = Backlogged() ? machine::Now() + kBacklogLookUs : card.wireFreeAt - kRefillTimeUs;
    if (!card.readyEvent) card.readyEvent = machine::PostEventAt(at, [] { card.readyEvent = 0; });
  }
  return status;
}

uint8_t ReadData() {
  if (card.input.empty()) return card.lastRead;
  card.lastRead = card.input.front();
  card.input.pop_front();
  if (!card.input.empty()) machine::RaiseIrq(card.irq);
  return card.lastRead;
}

void WriteData(uint8_t byte) {
  if (!card.uartMode || NotReady()) {
    ++card.counters.outputDropped;
    return;
  }
  uint64_t now = machine::Now();
  uint64_t start = std::max(now, card.wireFreeAt);
  bool gate = card.pauseAfterLast;
  card.pauseAfterLast = byte == kEndOfExclusive && card.sysexPauseUs > 0;
  card.wireFreeAt = start + kByteTimeUs + (card.pauseAfterLast ? card.sysexPauseUs : 0);
  if (!card.held.empty() || (gate && start > now)) {
    card.held.push_back({byte, start, gate});
    ReleaseHeld(false);
  } else {
    ToCable(byte, start);
  }
}

void WriteCommand(uint8_t command) {
  if (command == kCommandReset) {
    card.uartMode = false;
    card.input.clear();
    ReleaseHeld(true);  // a message under way still reaches the cable whole
    Answer(kAcknowledge);
    return;
  }
  if (card.uartMode) return;  // UART mode knows no command but reset
  Answer(kAcknowledge);
  if (command == kCommandUartMode) card.uartMode = true;
  if (command == kCommandVersion) Answer(kVersion);
}

uint8_t CardPorts::In(uint16_t port) { return port == card.base ? ReadData() : ReadStatus(); }

void CardPorts::Out(uint16_t port, uint8_t value) {
  if (port == card.base)
    WriteData(value);
  else
    WriteCommand(value);
}

}  // namespace

void Plug(uint16_t base, uint8_t irq, std::unique_ptr<midi_transport::Transport> cable, uint32_t sysexPauseMs) {
  Unplug();
  std::string problem = std::move(card.problem);
  card = CardState{};
  card.problem = std::move(problem);
  card.plugged = true;
  card.base = base;
  card.irq = irq;
  card.sysexPauseUs = sysexPauseMs * 1000;
  card.wireFreeAt = machine::Now();
  card.cable = std::move(cable);
  card.ports = std::make_unique<CardPorts>(base);
  if (card.cable) card.cable->Connect(FromCable);
  machine::AddBeforeSleep(BeforeSleep);
}

const std::string& Problem() { return card.problem; }
void SetProblem(std::string problem) { card.problem = std::move(problem); }

void Unplug() {
  if (!card.plugged) return;
  ReleaseHeld(true);
  FlushCable();
  machine::RemoveBeforeSleep(BeforeSleep);
  if (card.readyEvent) machine::CancelEvent(card.readyEvent);
  card.readyEvent = 0;
  card.ports.reset();
  card.cable.reset();
  card.input.clear();
  machine::LowerIrq(card.irq);
  card.plugged = false;
}

bool Plugged() { return card.plugged; }
bool CableLost() { return card.plugged && card.cable && card.cable->Lost(); }
bool ReconnectCable() {
  if (!CableLost()) return true;
  return card.cable->Reopen(FromCable);
}
midi_transport::Transport* Cable() { return card.cable.get(); }

void ReleaseCable() {
  if (!card.plugged || !card.cable) return;
  FlushCable();
  if (card.held.empty() && card.cable->Backlog() == 0) card.cable->Release();
}

bool HoldCable() {
  if (!card.plugged || !card.cable) return true;
  std::string error;
  if (card.cable->Hold(error)) return true;
  card.problem = error;
  return false;
}
Counters GetCounters() { return card.counters; }
uint64_t WireIdleAt() { return card.wireFreeAt; }

}  // namespace mpu401
