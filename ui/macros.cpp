#include "ui/macros.h"

#include <string>

#include "config/settings.h"
#include "platform/dos/dos.h"
#include "platform/machine/console.h"
#include "platform/machine/fault.h"
#include "platform/machine/machine.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/prompts.h"

namespace ui {

MacroState macroState;
PendingMacro pendingMacro;

namespace {

constexpr uint16_t kMacroModule = 0x0203;
constexpr uint16_t kSlowPlaybackMs = 100;

// Refills the buffer when it is used up; false at the physical end of the file.
bool FillMacroBuffer(MacroFile& file) {
  if (file.position < file.count) return true;
  if (file.physicalEnd) return false;
  uint16_t got = 0;
  toolbox::DosResult r = toolbox::ReadFile(file.handle, sizeof file.buffer, file.buffer, got);
  if (r != 0) RaiseFault(toolbox::DosCode(r), kMacroModule, __LINE__);
  file.position = 0;
  file.count = got > sizeof file.buffer ? static_cast<uint16_t>(sizeof file.buffer) : got;
  if (file.count == 0) file.physicalEnd = true;
  return file.count > 0;
}

// At the physical end, or before the text end mark.
bool MacroAtEnd(MacroFile& file) {
  return !FillMacroBuffer(file) || file.buffer[file.position] == kMacroTextEnd;
}

// The next byte; the end reads as the text end mark.
uint8_t ReadMacroByte(MacroFile& file) {
  if (MacroAtEnd(file)) return kMacroTextEnd;
  return file.buffer[file.position++];
}

void WriteMacroBytes(const void* bytes, uint16_t count) {
  uint16_t written = 0;
  toolbox::DosResult r = toolbox::WriteFile(macroState.files[1].handle, count, bytes, written);
  if (r != 0) RaiseFault(toolbox::DosCode(r), kMacroModule, __LINE__);
  if (written != count) RaiseFault(fault::kDiskWriteError, kMacroModule, __LINE__);
}

void WriteMacroPair(uint8_t code) {
  const uint8_t pair[2] = {kMacroPrefix, code};
  WriteMacroBytes(pair, 2);
}

// Opens the next level for reading; the level is taken back when that fails.
bool OpenMacroLevel(toolbox::Str70& name) {
  ++macroState.level;
  MacroFile& file = macroState.files[macroState.level];
  file = MacroFile{};
  if (toolbox::OpenFile(name, file.handle, dos::kReadAccess, 0) != 0) {
    file = MacroFile{};
    --macroState.level;
    return false;
  }
  return true;
}

// ESC during playback: only Y or N answers; true for Y.
bool AskAbortMacro() {
  ClearTopLines(colours.error);
  console::Write(" Abort macro [Y/N]? ");
  toolbox::SetCursorShape(toolbox::screenState.cursorNormal);
  bool yes = false;
  for (;;) {
    uint8_t c = console::ReadKey();
    if (c == 0) {
      console::ReadKey();
      continue;
    }
    if (c == 'Y' || c == 'y') {
      yes = true;
      break;
    }
    if (c == 'N' || c == 'n') break;
  }
  toolbox::SetCursorShape(toolbox::screenState.cursorHidden);
  DrawStatusLines();
  return yes;
}

// A key waiting on the keyboard: ESC asks whether to abort, any other is thrown away.
bool KeyboardAbortsMacro() {
  if (!console::KeyPressed()) return false;
  uint8_t c = console::ReadKey();
  if (c == 0) {
    console::ReadKey();
    return false;
  }
  return c == kEsc && AskAbortMacro();
}

}  // namespace

bool FunctionKeyMacroName(uint16_t scan, toolbox::Str70& name) {
  static constexpr const char* kPrefixes[] = {"F", "SHFT-F", "CTRL-F", "ALT-F"};
  int group = -1;
  int number = 0;
  if (scan >= kScanF1 && scan <= kScanF10) {
    group = 0;
    number = scan - kScanF1 + 1;
  } else if (scan >= kScanShiftF1 && scan <= kScanAltF10) {
    group = (scan - kScanShiftF1) / 10 + 1;
    number = (scan - kScanShiftF1) % 10 + 1;
  } else if (scan >= kScanF11 && scan <= kScanAltF12) {
    group = (scan - kScanF11) / 2;
    number = (scan - kScanF11) % 2 + 11;
  }
  if (group < 0) return false;
  name = kPrefixes[group];
  name += std::to_string(number);
  return true;
}

void CloseMacroLevel() {
  if (macroState.level == 0) return;
  toolbox::CloseFile(macroState.files[macroState.level].handle);
  macroState.files[macroState.level] = MacroFile{};
  --macroState.level;
  if (macroState.level == 0) {
    macroState.recording = false;
    macroState.playing = false;
  } else if (macroState.recording && macroState.playing && macroState.level == 1) {
    macroState.playing = false;
  }
}

void EndRecording() {
  if (!macroState.recording || macroState.level != 1) return;
  MacroFile& file = macroState.files[1];
  if (!file.mayReplace && toolbox::FileExists(file.name)) {
    macroState.recording = false;  // the answer is no key of the macro
    uint8_t rows[2 * 80 * 2];
    toolbox::SaveRect(1, 1, 80, 2, rows);
    bool yes = AskOverwrite(file.name.view(), kMacroToRecord.noun);
    toolbox::RestoreRect(1, 1, 80, 2, rows);
    if (yes) {
      toolbox::LetReplace(file.handle);
    } else {
      toolbox::DiscardFile(file.handle);
      file.handle = 0;
    }
  }
  CloseMacroLevel();
}

void CloseAllMacroLevels() {
  while (macroState.level > 0) CloseMacroLevel();
  macroState.recording = false;
  macroState.playing = false;
}

void RecordMacro() {
  if (macroState.recording || macroState.playing) return;
  toolbox::Str70 name;
  bool agreed = AskFileName(name, kMacroToRecord);
  if (name.empty()) return;
  MacroFile& file = macroState.files[1];
  file = MacroFile{};
  // A name that was free gets a file that replaces nothing: one another program made since is
  // written over only when the user says so.
  toolbox::DosResult r = agreed ? toolbox::CreateReplacement(name, file.handle) : toolbox::CreateNewFile(name, file.handle);
  if (r == toolbox::ResultOf(dos::kFileExists)) {
    if (!AskOverwrite(name.view(), kMacroToRecord.noun)) return;
    agreed = true;
    r = toolbox::CreateReplacement(name, file.handle);
  }
  if (r != 0) {
    file = MacroFile{};
    ShowError("Error opening macro " + name.str() + ".");
    return;
  }
  macroState.level = 1;
  file.name = name;
  file.mayReplace = agreed;
  macroState.recording = true;
  macroState.playing = false;
}

void ExecuteMacro() {
  if (pendingMacro.pending && pendingMacro.name == kMacroFromMenu) pendingMacro.pending = false;
  if (macroState.level >= kMacroLevels) {
    CloseAllMacroLevels();
    ShowError("Macros nested too deep. All macros closed.");
    return;
  }
  toolbox::Str70 name;
  if (pendingMacro.pending) {
    name = pendingMacro.name;
    pendingMacro = PendingMacro{};
  } else {
    AskFileName(name, kMacroToExecute);
  }
  toolbox::DefaultDir(name, config::settings.macroPath);
  if (!name.empty() && toolbox::FileExists(name)) {
    if (!OpenMacroLevel(name)) {
      ShowError("Error opening macro " + name.str() + ".");
      return;
    }
    macroState.playing = true;
    // An empty file has nothing to play.
    if (MacroAtEnd(macroState.files[macroState.level])) CloseMacroLevel();
  } else if (!name.empty()) {
    ShowError(name.str() + " macro does not exist.");
    DrawStatusLines();
  }
}

void FunctionKeyMacro(uint16_t scan) {
  if (macroState.playing) return;
  toolbox::Str70 name;
  if (!FunctionKeyMacroName(scan, name)) return;
  toolbox::DefaultExt(name, "VDM");
  toolbox::DefaultDir(name, config::settings.macroPath);
  if (!toolbox::FileExists(name)) {
    ShowError(name.str() + " macro does not exist.");
    return;
  }
  pendingMacro.pending = true;
  pendingMacro.name = name;
  if (macroState.recording) {
    const uint8_t start = kCtrlE, end = kEnter;
    WriteMacroBytes(&start, 1);
    WriteMacroBytes(name.view().data(), static_cast<uint16_t>(name.size()));
    WriteMacroBytes(&end, 1);
  }
}

void NextMacroKey(uint16_t& scan, uint8_t& ch) {
  MacroFile& file = macroState.files[macroState.level];
  if (macroState.level == 0 || MacroAtEnd(file)) {
    // Nothing left to play here (the file ended without a key): the next source answers.
    CloseMacroLevel();
    GetKey(scan, ch);
    return;
  }
  uint8_t byte = ReadMacroByte(file);
  if (config::settings.slowPlayback) machine::Delay(kSlowPlaybackMs);
  ch = 0;
  scan = 0;
  if (byte == kMacroPrefix) {
    static constexpr uint16_t kArrows[] = {kScanUp, kScanDown, kScanLeft, kScanRight, kScanHome, kScanEnd};
    uint8_t code = ReadMacroByte(file);
    if (code >= 1 && code <= 6) {
      scan = kArrows[code - 1];
    } else if (code == 7) {
      ch = kTab;
      scan = kScanShiftTab;
    } else if (code == kMacroAbortCode) {
      abortRequested = true;
    }
  } else {
    ch = byte;
  }
  bool abort = KeyboardAbortsMacro();
  if (abort || MacroAtEnd(macroState.files[macroState.level])) CloseMacroLevel();
}

void RecordKey(uint16_t scan, uint8_t ch) {
  if (!macroState.recording || macroState.level == 0) return;
  if (scan != 0) {
    uint8_t code = 0;
    switch (scan) {
      case kScanUp: code = 1; break;
      case kScanDown: code = 2; break;
      case kScanLeft: code = 3; break;
      case kScanRight: code = 4; break;
      case kScanHome: code = 5; break;
      case kScanEnd: code = 6; break;
      default: break;
    }
    if (code) WriteMacroPair(code);
  } else {
    WriteMacroBytes(&ch, 1);  // Ctrl-ESC too: its character 0 goes before the abort code
  }
  if (abortRequested) WriteMacroPair(kMacroAbortCode);
}

}  // namespace ui
