#pragma once
// The mouse driver (INT 33h) as the program calls it, fed from the host's pointer reports.
//
// The pointer moves over the 80 x 25 cells, 8 x 8 pixels each (640 x 200). Motion is counted in
// mickeys: per 8 pixels, the horizontal and vertical speed values (function 1Ah); at the speed
// start-up sets (8, 16) one column of motion is 8 mickeys and one row 16.
#include <cstdint>

#include "platform/machine/host_interface.h"
#include "platform/machine/machine.h"

namespace mouse {

// Functions: 00h reset (AX -1 when installed, BX buttons), 03h position and buttons,
// 06h release data of button BX (count since the last call), 0Bh motion counters since the
// last call, 1Ah set speed (BX horizontal, CX vertical, DX double-speed threshold), 1Bh get speed.
void Int33(machine::Registers& r);

// A pointer report: the cell (1-based) and the buttons down now.
void Feed(const host::Input& report);

// Tests: no driver installed (reset answers 0).
void SetInstalled(bool installed);

void ResetForTests();

}  // namespace mouse
