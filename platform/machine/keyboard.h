#pragma once
// The BIOS keyboard: a type-ahead buffer of key words (scan code high, character low) and the
// flags byte at 0040:0017, fed from the host's key input.
#include <cstdint>

#include "platform/machine/host_interface.h"
#include "platform/machine/machine.h"

namespace keyboard {

inline constexpr int kBufferSize = 16;  // one place stays free, as in the BIOS ring
inline constexpr uint16_t kFlagsOffset = 0x17;

// A key from the host: into the buffer (dropped when it is full), its modifiers into the flags.
// The machine holds the host's keys back until HasRoom.
void Feed(const host::Input& key);
bool HasRoom();
// Tests: puts a key straight into the buffer.
void Push(uint8_t ch, uint8_t scan, uint8_t flags = 0);

// INT 16h: 00h read (waits), 01h check (ZF set when empty), 02h flags.
void Int16(machine::Registers& r);

// Key pressed: a key, or the second half of an extended key, is waiting. Presents the screen
// and takes host input that is ready.
bool KeyPressed();
// Read key: waits; an extended key gives 0 and then its scan code at the next call.
uint8_t ReadKey();
// The BIOS word of the next key (waits); no 0-then-scan splitting. Both throw machine::HostLost
// when the host hung up and no key is left.
uint16_t ReadKeyWord();
uint8_t ShiftFlags();
int Waiting();  // keys in the buffer

void ResetForTests();

}  // namespace keyboard
