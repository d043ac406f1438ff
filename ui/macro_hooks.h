#pragma once
// Where key input, the menus and the idle loop meet the macro recorder and player. The
// recorder and player fill these in; until then no macro ever plays or records and the hooks
// do nothing.
#include <cstdint>

#include "toolbox/str.h"

struct MacroState {
  uint8_t level = 0;       // open macro levels, 0 when none
  bool recording = false;  // a macro is being recorded (at level 1)
  bool playing = false;    // keys come from the macro file
};
extern MacroState macroState;

// A macro to start from the idle loop before the next key is read.
struct PendingMacro {
  bool pending = false;
  Str70 name;
};
extern PendingMacro pendingMacro;

// The name a menu's Ctrl-E leaves, which makes the idle loop ask for a macro to execute.
inline constexpr const char* kMacroFromMenu = "FromMenu$$$";

// The next key of the playing macro.
void MacroNextKey(uint16_t& scan, uint8_t& ch);
// Hands a key read from the keyboard or mouse to the recorder.
void MacroRecordKey(uint16_t scan, uint8_t ch);
// Ctrl-R while recording at level 1 ends the recording.
void MacroEndRecording();
// ShowError during playback: closes the innermost macro level.
void MacroAbortInnermost();
// A function key (scan code) starts its macro.
void StartFunctionKeyMacro(uint16_t scan);
// Ctrl-E in the idle loop, or a pending macro: executes a macro.
void ExecuteMacro();
// Quitting: closes every open macro level of a recording.
void CloseAllMacroLevels();
