/*
 * Turns host pointer reports into the state that INT 33h calls read. Feed writes position, motion
 * and button releases into one shared state; Int33 answers from it, and reading motion or a
 * release count clears what was read. Neither side takes a lock, so both belong on the program
 * thread.
 */
#include "platform/machine/mouse.h"

namespace mouse {
namespace {

constexpr int kPixelsPerCell = 8;
constexpr uint16_t kDefaultHorizontal = 8;
constexpr uint16_t kDefaultVertical = 16;
constexpr uint16_t kDefaultThreshold = 64;

struct Button {
  uint16_t releases = 0;
  uint16_t releaseX = 0;
  uint16_t releaseY = 0;
};

struct MouseState {
  bool installed = true;
  bool seen = false;  // a first report gives the position, not motion
  uint16_t x = 0;     // pixels
  uint16_t y = 0;
  uint8_t buttons = 0;
  Button button[3] = {};
  int32_t motionX = 0;  // mickeys since the last reading
  int32_t motionY = 0;
  uint16_t horizontal = kDefaultHorizontal;
  uint16_t vertical = kDefaultVertical;
  uint16_t threshold = kDefaultThreshold;
};

constinit MouseState state;

int16_t Clamp16(int32_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

// Clears only the motion and release counts. Position and the seen flag stay, so the next report
// measures motion from the true place, and a button held across the reset still counts its
// release.
void ResetDriver() {
  bool installed = state.installed;
  uint16_t h = state.horizontal, v = state.vertical, t = state.threshold;
  uint16_t x = state.x, y = state.y;
  bool seen = state.seen;
  uint8_t buttons = state.buttons;
  state = MouseState{};
  state.installed = installed;
  state.horizontal = h;
  state.vertical = v;
  state.threshold = t;
  state.x = x;
  state.y = y;
  state.seen = seen;
  state.buttons = buttons;
}

}  // namespace

void Int33(machine::Registers& r) {
  // Due events and pending interrupts run first, so the answer includes whatever they change.
  machine::Service();
  if (!state.installed) {
    // AX stays 0 here; other functions leave every register as it was.
    if (r.ax == 0) r.bx = 0;
    return;
  }
  switch (r.ax) {
    case 0x00:
      ResetDriver();
      r.ax = 0xFFFF;
      r.bx = 3;
      break;
    case 0x03:
      r.bx = state.buttons;
      r.cx = state.x;
      r.dx = state.y;
      break;
    case 0x06: {
      uint16_t which = r.bx;
      r.ax = state.buttons;
      if (which < 3) {
        Button& b = state.button[which];
        r.bx = b.releases;
        r.cx = b.releaseX;
        r.dx = b.releaseY;
        // Only this button's count restarts; its last release position stays readable.
        b.releases = 0;
      } else {
        r.bx = r.cx = r.dx = 0;
      }
      break;
    }
    case 0x0B:
      // Negative motion goes out as two's complement: -8 reads as 0xFFF8. Anything beyond 16 bits
      // is dropped, since both counters restart at zero.
      r.cx = static_cast<uint16_t>(Clamp16(state.motionX));
      r.dx = static_cast<uint16_t>(Clamp16(state.motionY));
      state.motionX = state.motionY = 0;
      break;
    case 0x1A:
      state.horizontal = r.bx;
      state.vertical = r.cx;
      state.threshold = r.dx;
      break;
    case 0x1B:
      r.bx = state.horizontal;
      r.cx = state.vertical;
      r.dx = state.threshold;
      break;
    default: break;
  }
}

void Feed(const host::Input& report) {
  if (report.kind != host::Input::kMouse || !state.installed) return;
  int column = report.column < 1 ? 1 : (report.column > host::kColumns ? host::kColumns : report.column);
  int row = report.row < 1 ? 1 : (report.row > host::kRows ? host::kRows : report.row);
  auto x = static_cast<uint16_t>((column - 1) * kPixelsPerCell);
  auto y = static_cast<uint16_t>((row - 1) * kPixelsPerCell);
  if (state.seen) {
    // Positions are multiples of 8, so the division is exact: one column left at speed 8 gives -8
    // * 8 / 8 = -8 mickeys.
    state.motionX += (x - state.x) * state.horizontal / kPixelsPerCell;
    state.motionY += (y - state.y) * state.vertical / kPixelsPerCell;
  }
  state.seen = true;
  state.x = x;
  state.y = y;
  // Down before and up now: 3 followed by 1 leaves 2. This needs the old buttons, so they are
  // replaced last.
  uint8_t released = static_cast<uint8_t>(state.buttons & ~report.buttons);
  static constexpr uint8_t kBit[3] = {host::kLeftButton, host::kRightButton, host::kMiddleButton};
  for (int i = 0; i < 3; ++i) {
    if (released & kBit[i]) {
      Button& b = state.button[i];
      if (b.releases < 0xFFFF) ++b.releases;
      b.releaseX = x;
      b.releaseY = y;
    }
  }
  // Driver button status: bit 0 left, bit 1 right, bit 2 middle, as in the host's bits.
  state.buttons = report.buttons & 0x07;
}

void SetInstalled(bool installed) { state.installed = installed; }

// Unlike a driver reset, this also restores the speeds, forgets the position and marks the driver
// installed.
void ResetForTests() { state = MouseState{}; }

}  // namespace mouse
