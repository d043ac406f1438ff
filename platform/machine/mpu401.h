#pragma once
// The MPU-401 card: two I/O ports at its base address (data at base, status and command at
// base + 1), an interrupt request line of the first controller, and a MIDI cable (a transport).
//
// Commands: 0xFF reset (always acknowledged; leaves UART mode), 0x3F UART mode, 0xAC version
// (answered by the acknowledgement and then the version byte); in UART mode every command but
// reset is ignored, unacknowledged. The acknowledgement 0xFE and the bytes received from MIDI
// wait in the card's input buffer; bit 7 of the status is set while it is empty, and the card
// raises its interrupt for each byte (again after each read while more wait).
//
// Its transmit side keeps MIDI's pace: each byte holds the wire for 320 us (after an F7 also
// the cable's system-exclusive pause). The card takes bytes ahead of the wire into a small
// transmit buffer and reports bit 6 (not ready) while that is full, so a program that waits
// for bit 6 sends at exactly the wire's rate. What the program wrote goes to the host in one
// go when it next waits (at most half a buffer's time later), and the card stays busy while
// the cable's far end has not taken what it was given. In intelligent mode (after reset) data bytes
// are not sent and bytes from MIDI are not passed on.
//
// Without a card (nothing plugged, or a program looking at another port) the ports read 0xFF:
// never ready, nothing waiting.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/cable.h"

namespace mpu401 {

inline constexpr uint8_t kStatusNotReady = 0x40;  // bit 6: cannot take a byte now
inline constexpr uint8_t kStatusNoInput = 0x80;   // bit 7: nothing to read
inline constexpr uint8_t kCommandReset = 0xFF;
inline constexpr uint8_t kCommandUartMode = 0x3F;
inline constexpr uint8_t kCommandVersion = 0xAC;
inline constexpr uint8_t kAcknowledge = 0xFE;
inline constexpr uint8_t kVersion = 0x15;  // 1.5, the MPU-401's firmware

inline constexpr std::size_t kTransmitBuffer = 32;  // bytes taken ahead of the wire
inline constexpr std::size_t kInputBuffer = 65536;  // bytes kept while nobody reads them

// Puts a card on the bus at `base` and `irq` with its cable (null: a card with nothing plugged
// into it). A card already there is taken out first.
void Plug(uint16_t base, uint8_t irq, std::unique_ptr<midi_transport::Transport> cable,
          uint32_t sysexPauseMs = 0);

// Why the card could not be plugged, for the user (set by whoever chose its cable; empty when
// there is nothing to say). Plug keeps it.
const std::string& Problem();
void SetProblem(std::string problem);

// Takes the card out; bytes still waiting for the wire go to the cable first.
void Unplug();
bool Plugged();
// True when the cable's far end hung up (Transport::Lost).
bool CableLost();
// A lost cable opened again (a socket reconnected, a device reopened); true when it is usable.
bool ReconnectCable();
midi_transport::Transport* Cable();
// The cable's port let go between exchanges once nothing waits for the wire (Transport::Release),
// and taken again (false, with the reason in Problem(), when another program holds it now).
void ReleaseCable();
bool HoldCable();

// Counters for tests and diagnostics.
struct Counters {
  uint64_t sent = 0;          // bytes handed to the cable
  uint64_t received = 0;      // bytes that came off the cable
  uint64_t inputDropped = 0;  // received while not in UART mode, or with the buffer full
  uint64_t outputDropped = 0; // written while not ready, or in intelligent mode
};
Counters GetCounters();
// Clock time at which the wire has sent everything it was given.
uint64_t WireIdleAt();

}  // namespace mpu401
