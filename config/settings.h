#pragma once
// VDESQ's settings: the thirteen values of VDESQ.CNF, read once at start-up, plus the two that
// only its command line sets.
#include <cstdint>
#include <string>
#include <span>
#include <string_view>

#include "toolbox/str.h"

namespace config {

struct Settings {
  uint8_t midiInterface = 1;   // 1 = MPU-401; anything else, no MIDI
  toolbox::Str70 programPath;
  toolbox::Str70 bankPath;
  toolbox::Str70 macroPath;
  toolbox::Str70 sequencePath;
  uint16_t midiChannel = 1;    // 1 to 16
  bool backupBank = false;
  bool quiet = false;
  bool fastScreenWrites = true;
  bool snowSuppression = false;
  uint8_t synthModel = 0;      // 0 ESQ-1, 1 ESQ-M, 2 SQ-80
  int16_t irqLevel = 2;        // 1 to 7
  int16_t ioAddress = 0x330;   // 0x200 to 0x370
  // Run-time only, from the command line; never read from or written to the file.
  uint8_t displayMode = 0;     // a DisplayMode, 1 to 4, once start-up has set it
  bool slowPlayback = false;
};

// The program's one settings record.
extern Settings settings;

// The settings in a configuration file's bytes. The run-time fields keep their initial values.
Settings ReadSettingsFile(std::span<const uint8_t> bytes);

// The settings when there is no file; `currentDirectory` is the current drive and directory
// as DOS reports them ("C:\VOX", "C:\").
Settings DefaultSettings(std::string_view currentDirectory);

// The configuration file named by the value of VDESQ= (empty when there is none).
toolbox::Str70 ConfigFileName(std::string_view envValue);

// The current drive and directory, "C:\VOX" or "C:\".
toolbox::Str70 CurrentDirectoryName();

// The configuration of one's own, for a vdesq started with VDESQ unset and no VDESQ.CNF in its
// current directory: $XDG_CONFIG_HOME/voxdesk/VDESQ.CNF, else ~/.config/voxdesk/VDESQ.CNF
// (host names). Empty when neither variable gives an absolute directory or the name does not
// fit. Only the program looks there (UseUserConfiguration), so that tests never touch a home.
toolbox::Str70 UserConfigFileName();
// `makeWhenMissing` false: the configuration of one's own is read when it is there and never
// written (for commands that write nothing).
void UseUserConfiguration(bool use, bool makeWhenMissing = true);

// Fills `settings` from the file that VDESQ= points to, or from the defaults when there is
// none. With UseUserConfiguration and VDESQ unset, a missing VDESQ.CNF in the current
// directory sends it to the configuration of one's own, which is written with the defaults
// (every directory empty: the one vdesq starts in) when it does not exist yet. The run-time fields are left alone. An input/output error while reading the file is an
// unhandled fault.
void LoadSettings();
// The Linux path of the VDESQ.CNF that LoadSettings read, or of the one it looked for when there
// was none (where vdconfig would make it); before any LoadSettings, VDESQ.CNF in the current
// directory.
std::string SettingsFilePath();

}  // namespace config
