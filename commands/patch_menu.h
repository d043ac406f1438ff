#pragma once
// The Patch menu's commands: each works on a patch chosen in the bank windows with the patch
// selector (arrow keys within a bank, TAB and Shift-TAB between banks).
#include <cstdint>
#include <string_view>

namespace commands {

// A Patch menu command: `prompt` on the top line (none when empty), the patch selector, then
// `command` on the chosen patch (the active bank's current patch). Needs an active bank;
// without one it shows `missing` and runs nothing.
void OnChosenPatch(std::string_view prompt, void (*command)(), std::string_view missing = "Patch does not exist.");

// The patch selector: 13 (ENTER) with the chosen patch as the active bank's current patch
// (the active bank may have changed), 27 (ESC), or 0 when abortRequested was raised.
uint8_t SelectPatch();

// The commands on the active bank's current patch.
void PatchAudition();
void PatchListen();
void PatchCopy();
void PatchEdit();
void PatchGraphic();
void PatchKill();
void PatchName();
void PatchPrint();
void PatchReceive();
void PatchTransmit();
// Writes the current patch to a file as one single-program dump (210 bytes, the configured
// MIDI channel), the name asked for with the extension .SYX in the bank directory.
void PatchSave();

}  // namespace commands
