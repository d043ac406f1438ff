#pragma once
// Keyboard macros: a recorded stream of key events in a macro file (extension VDM, in
// macroPath). While a macro plays, GetKey takes its keys from the file of the highest level;
// while one records, GetKey hands every key read from the keyboard or the mouse to RecordKey.
// Macros can call macros, up to 10 files open at once; slot 1 may be a recording, the slots
// above it play. A macro file stays open while its macro records or plays.
//
// File format: no header. A byte other than 251 is that character with scan 0; 251 followed
// by 1 to 6 is Up, Down, Left, Right, Home, End; by 7 character 9 with scan 15 (Shift-TAB);
// by 8 the abort code (abortRequested raised, character 0, scan 0); by anything else
// character 0, scan 0. Reading stops at the physical end or at the first byte 26.
#include <cstdint>

#include "toolbox/str.h"

namespace ui {

inline constexpr uint16_t kMacroLevels = 10;
inline constexpr uint8_t kMacroPrefix = 251;
inline constexpr uint8_t kMacroAbortCode = 8;
inline constexpr uint8_t kMacroTextEnd = 26;

// One open macro file with its read buffer.
struct MacroFile {
  uint16_t handle = 0;
  toolbox::Str70 name;      // of a recording
  bool mayReplace = false;  // a recording the user let write over a file of its name
  uint16_t count = 0;     // bytes in the buffer
  uint16_t position = 0;  // next byte of the buffer
  bool physicalEnd = false;
  uint8_t buffer[128] = {};
};

struct MacroState {
  uint16_t level = 0;                 // open macro files, 0 to 10
  MacroFile files[kMacroLevels + 1];  // slot k is the file of level k; slot 0 unused
  bool recording = false;             // slot 1 is a file being written
  bool playing = false;               // keys come from the file of the highest level
};
extern MacroState macroState;

// A macro to start from the idle loop before the next key is read.
struct PendingMacro {
  bool pending = false;
  toolbox::Str70 name;
};
extern PendingMacro pendingMacro;

// The name a menu's Ctrl-E leaves, which makes the idle loop ask for a macro to execute.
inline constexpr const char* kMacroFromMenu = "FromMenu$$$";

// Starts a macro: the pending one, or one asked for (Macro menu Execute, Ctrl-E at idle).
void ExecuteMacro();
// Starts a recording (Macro menu Record); nothing while recording or playing.
void RecordMacro();
// A function key (scan code) makes its macro pending; while recording the keys that execute
// it are written instead of the function key.
void FunctionKeyMacro(uint16_t scan);
// Closes the file of the highest level.
void CloseMacroLevel();
// Ctrl-R: ends the recording. When its name was free at the start and another program has made
// a file under it since, that file is written over only when the user says so; no drops the
// recording.
void EndRecording();
// Closes every open level, a recording included.
void CloseAllMacroLevels();
// The next key of the playing macro (GetKey while playing). `scan` in: the cursor request,
// used when the keys must come from elsewhere after all.
void NextMacroKey(uint16_t& scan, uint8_t& ch);
// Writes a key read from the keyboard or the mouse to the recording.
void RecordKey(uint16_t scan, uint8_t ch);
// The macro file name of a function key, before directory and extension ("F1", "SHFT-F12");
// false for any other scan code.
bool FunctionKeyMacroName(uint16_t scan, toolbox::Str70& name);

}  // namespace ui
