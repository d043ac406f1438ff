#include "ui/macro_hooks.h"

MacroState macroState;
PendingMacro pendingMacro;

void MacroNextKey(uint16_t& scan, uint8_t& ch) {
  scan = 0;
  ch = 0;
}
void MacroRecordKey(uint16_t, uint8_t) {}
void MacroEndRecording() {}
void MacroAbortInnermost() {}
void StartFunctionKeyMacro(uint16_t) {}
// Not yet: the request is dropped so the idle loop goes on reading keys.
void ExecuteMacro() { pendingMacro = PendingMacro{}; }
void CloseAllMacroLevels() {}
