#include "platform/machine/keyboard.h"

namespace keyboard {
namespace {

struct KeyboardState {
  uint16_t ring[kBufferSize] = {};
  int head = 0;
  int tail = 0;
  bool scanPending = false;  // ReadKey gave the 0 of an extended key
  uint8_t pendingScan = 0;
};

constinit KeyboardState state;

bool Empty() { return state.head == state.tail; }

uint16_t Take() {
  uint16_t w = state.ring[state.head];
  state.head = (state.head + 1) % kBufferSize;
  return w;
}

}  // namespace

void Push(uint8_t ch, uint8_t scan, uint8_t flags) {
  machine::BiosDataArea()[kFlagsOffset] = flags;
  int next = (state.tail + 1) % kBufferSize;
  if (next == state.head) return;  // full: the BIOS beeps and drops it
  state.ring[state.tail] = static_cast<uint16_t>(ch | (scan << 8));
  state.tail = next;
}

bool HasRoom() { return (state.tail + 1) % kBufferSize != state.head; }

void Feed(const host::Input& key) {
  if (key.kind == host::Input::kKey) Push(key.ch, key.scan, key.flags);
}

uint16_t ReadKeyWord() {
  machine::PollInput();
  while (Empty()) {
    if (machine::HostHungUp()) throw machine::HostLost{};
    machine::Halt();
    machine::PollInput();
  }
  return Take();
}

void Int16(machine::Registers& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10: r.ax = ReadKeyWord(); break;
    case 0x01:
    case 0x11:
      machine::PollInput();
      if (Empty()) {
        r.flags |= machine::kZeroFlag;
      } else {
        r.flags &= static_cast<uint16_t>(~machine::kZeroFlag);
        r.ax = state.ring[state.head];
      }
      break;
    case 0x02:
    case 0x12: r.setAl(ShiftFlags()); break;
    default: break;
  }
}

bool KeyPressed() {
  if (state.scanPending) return true;
  machine::PollInput();
  return !Empty();
}

uint8_t ReadKey() {
  if (state.scanPending) {
    state.scanPending = false;
    return state.pendingScan;
  }
  uint16_t w = ReadKeyWord();
  uint8_t ch = static_cast<uint8_t>(w);
  if (ch == 0) {
    state.scanPending = true;
    state.pendingScan = static_cast<uint8_t>(w >> 8);
    return 0;
  }
  return ch;
}

uint8_t ShiftFlags() {
  machine::Service();
  return machine::BiosDataArea()[kFlagsOffset];
}

int Waiting() { return (state.tail - state.head + kBufferSize) % kBufferSize; }

void ResetForTests() {
  state = KeyboardState{};
  machine::BiosDataArea()[kFlagsOffset] = 0;
}

}  // namespace keyboard
