#pragma once
// The PC under the programs: one scheduler with a clock, the interrupt flag and the first
// interrupt controller, the I/O port bus, the BIOS data area and the idle instruction.
//
// Program code runs on one thread. Devices post timed events; they run, and pending hardware
// interrupts are delivered, at platform calls (port reads and writes, BIOS calls, tick reads,
// Halt). Interrupts are delivered only while the interrupt flag is set. Other threads (host
// input readers, MIDI transports) only call PostFromAnyThread and Wake.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/machine/host_interface.h"

namespace machine {

// The register set of a software interrupt call (INT 10h, 16h, 21h, 33h ...).
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, flags = 0;
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  void setAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void setAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void setBh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void setBl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void setCh(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void setCl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void setDh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
  void setDl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
};
inline constexpr uint16_t kZeroFlag = 0x0040;
inline constexpr uint16_t kCarryFlag = 0x0001;

// ---- Clock ----------------------------------------------------------------------------------

inline constexpr uint64_t kNoDeadline = UINT64_MAX;

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since the clock was made.
  virtual uint64_t Now() = 0;
  // Waits until `until` (kNoDeadline: no limit), until `fd` is readable (fd -1: none), or until
  // Wake. Returns true when the fd is readable.
  virtual bool Wait(uint64_t until, int fd) = 0;
  virtual void Wake() {}
  virtual bool IsVirtual() const = 0;
};

// Puts `clock` in, reading `timeOfDayUs` after midnight at its zero. The programs' clock (real
// time, sleeping in the host's wait) comes from host::UseRealClock.
void UseClock(std::unique_ptr<Clock> clock, uint64_t timeOfDayUs);
// The tests' clock: starts at `timeOfDayUs` after midnight and moves only when told to or when
// Halt jumps it to the next thing due.
void UseVirtualClock(uint64_t timeOfDayUs = 0);
bool ClockIsVirtual();
uint64_t Now();  // microseconds on the clock
// Virtual clock only: moves time on, running the events that fall due on the way.
void AdvanceClock(uint64_t microseconds);

// BIOS time-of-day ticks since midnight (1193182 / 65536 a second), as INT 1Ah function 0
// reads them. A tick read is a platform call.
uint32_t BiosTicks();
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// ---- Scheduler ------------------------------------------------------------------------------

using EventId = uint64_t;
// Runs `action` on the program thread once the clock reaches Now() + delay.
EventId PostEvent(uint64_t delayUs, std::function<void()> action);
EventId PostEventAt(uint64_t dueUs, std::function<void()> action);
void CancelEvent(EventId id);
// From any thread: runs `action` on the program thread at its next platform call.
void PostFromAnyThread(std::function<void()> action);
// From any thread: ends a Halt early.
void Wake();

// Runs what is due and delivers pending interrupts (every platform call does this).
void Service();

// The idle instruction: presents the screen, then sleeps until host input, a due event, a
// device change or `deadline` (absolute clock time). Like HLT it returns at once when work from
// another thread, a due event or an interrupt was taken on the way in. On the virtual clock it jumps time instead;
// with nothing at all to wait for there it throws Stalled rather than hang a test.
void Halt(uint64_t deadline = kNoDeadline);
// True while Halt waits without a deadline (the program waits for input).
bool WaitingForInput();
// When a Halt without a deadline would end with no input coming: the next event, the host's
// own wish to be asked for input, a present the host was not ready for. kNoDeadline: it
// sleeps until input (or work from another thread) comes.
uint64_t WaitDeadline();
struct Stalled : std::runtime_error {
  Stalled() : std::runtime_error("the program waits for input that will never come") {}
};
// A key is awaited but the host hung up (the terminal went away or the program was told to
// stop) and no key is left: nobody is there to answer.
struct HostLost {};

void Delay(unsigned milliseconds);

// Devices that hold output for the host (the MIDI card's bytes for its cable) put it out just
// before the machine sleeps, so that what a program wrote between two waits leaves in one go.
using BeforeSleep = void (*)();
void AddBeforeSleep(BeforeSleep hook);
void RemoveBeforeSleep(BeforeSleep hook);

// ---- Interrupts -----------------------------------------------------------------------------

using InterruptHandler = void (*)();
void SetInterruptVector(uint8_t vector, InterruptHandler handler);
InterruptHandler GetInterruptVector(uint8_t vector);

bool InterruptsEnabled();
void DisableInterrupts();  // cli
void EnableInterrupts();   // sti

// cli for its lifetime; restores the flag as it found it.
class InterruptGuard {
 public:
  InterruptGuard() : wasEnabled_(InterruptsEnabled()) { DisableInterrupts(); }
  ~InterruptGuard() {
    if (wasEnabled_) EnableInterrupts();
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  bool wasEnabled_;
};

// A device raises (or drops) an interrupt request line 0-7 of the first controller. The
// handler at vector 8 + irq runs when the line is unmasked (port 0x21), no request of the same
// or higher priority is in service (cleared by an EOI, 0x20 to port 0x20) and the flag is set.
void RaiseIrq(uint8_t irq);
void LowerIrq(uint8_t irq);

// ---- Ports ----------------------------------------------------------------------------------

// A device's range of I/O ports. Registers itself when made and unregisters when destroyed.
class PortHandler {
 public:
  PortHandler(uint16_t first, uint16_t count);
  virtual ~PortHandler();
  PortHandler(const PortHandler&) = delete;
  PortHandler& operator=(const PortHandler&) = delete;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  uint16_t first() const { return first_; }
  uint16_t count() const { return count_; }

 private:
  uint16_t first_;
  uint16_t count_;
};

// Unclaimed ports read 0xFF and ignore writes.
uint8_t PortIn(uint16_t port);
// True when a device decodes `port` (what a driver probing for a card may know at once).
bool PortClaimed(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// ---- BIOS data area and the host ------------------------------------------------------------

// The 256 bytes at 0040:0000.
uint8_t* BiosDataArea();
uint16_t BiosWord(uint16_t offset);
void SetBiosWord(uint16_t offset, uint16_t value);

// The host that shows the screen and gives input (not owned). Null: no host.
void SetHost(host::Host* h);
// Another host in front of the same terminal (the graphics screen's, and back): what the
// terminal has told (a hang-up) still holds.
void ChangeHostView(host::Host* h);
host::Host* GetHost();
// Shows the screen to the host (it throttles unless forced; a present the host is not ready
// for is made when it is).
void Present(bool force = false);
// The next present (when the program next polls or waits) is forced: a screen drawn anew as a
// whole, such as graphics opening or closing, goes out complete and at once, in one frame.
void PresentWhenDrawn();
// Takes waiting host input into the keyboard and mouse without waiting.
void PollInput();
// The host reported that it hung up.
bool HostHungUp();

// Back to power-on: virtual clock at midnight, no events, interrupts enabled, controller
// reset, no host. Port handlers stay registered (their owners remove them).
void ResetForTests();

}  // namespace machine
