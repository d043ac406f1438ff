#include "shell/options.h"

#include <string>

#include "config/settings.h"
#include "library/bank_windows.h"
#include "library/banks.h"
#include "platform/machine/console.h"
#include "platform/machine/heap.h"
#include "platform/machine/mpu401.h"
#include "shell/startup.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "toolbox/window.h"
#include "ui/colours.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/macros.h"
#include "ui/prompts.h"

namespace shell {

namespace {

constexpr uint8_t kMpu401 = 1;
constexpr uint8_t kSettingsFrameStyle = 1;

constexpr std::string_view kSynthesizers[] = {"Ensoniq ESQ-1", "Ensoniq ESQ-M", "Ensoniq SQ-80"};
constexpr std::string_view kSelected[] = {" ESQ-1 synthesizer selected.", " ESQ-M synthesizer selected.",
                                          " SQ-80 synthesizer selected."};

struct DirectoryItem {
  uint8_t key;
  std::string_view prompt;
  toolbox::Str70 config::Settings::*directory;
  uint8_t maxLength;
};
constexpr DirectoryItem kDirectories[] = {
    {'B', " Bank subdirectory: ", &config::Settings::bankPath, 62},
    {'E', " Executables subdirectory: ", &config::Settings::programPath, 55},
    {'M', " Macro subdirectory: ", &config::Settings::macroPath, 61},
    {'S', " Sequence subdirectory: ", &config::Settings::sequencePath, 57},
};

void WaitForKey() {
  uint16_t scan = ui::kCursorNormal;
  uint8_t ch = 0;
  ui::GetKey(scan, ch);
}

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

}  // namespace

std::string_view InterfaceName(uint8_t midiInterface) {
  return midiInterface == kMpu401 ? "Roland MPU-401 (or compatible)" : "No MIDI Interface";
}

std::string_view SynthesizerName(uint8_t synthModel) { return synthModel < 3 ? kSynthesizers[synthModel] : ""; }

void ChooseDisplayMode(uint8_t mode) {
  if (mode < ui::Color || mode > ui::OneColor) return;
  console::Window(1, 1, 80, 25);
  console::ClrScr();
  config::settings.displayMode = mode;
  library::RebuildScreen();
}

void EditDirectory(uint8_t key) {
  for (const DirectoryItem& item : kDirectories) {
    if (item.key != key) continue;
    ui::ClearAndWrite(item.prompt);
    toolbox::Str70 text = config::settings.*item.directory;
    if (ui::EditLine(text, true, ui::colours.menuNormal, item.maxLength)) {
      toolbox::AddBackslash(text);  // trims as well
      toolbox::StoredName(text);
      config::settings.*item.directory = text;
    }
    return;
  }
}

void ChooseSynthesizer(uint16_t item) {
  if (item < 1 || item > 3) return;
  config::settings.synthModel = static_cast<uint8_t>(item - 1);
  ui::ClearTopLines(ui::colours.menuNormal);
  console::Write(kSelected[item - 1]);
  console::GotoXY(1, 2);
  console::Write(" Press any key to continue...");
  WaitForKey();
}

void ChangeMidiChannel() {
  ui::ClearAndWrite(" Change to which channel [1-16]? ");
  int16_t channel = ui::EditNumber(static_cast<int16_t>(config::settings.midiChannel));
  if (channel >= 1 && channel <= 16) config::settings.midiChannel = static_cast<uint16_t>(channel);
}

void ShowSettings() {
  toolbox::Window* window = toolbox::NewWindow(1, 3, 80, 25, ui::colours.helpText, false);
  if (!window) {
    ui::ShowError("Out of memory.");
    return;
  }
  toolbox::SetFrame(window, "", ui::colours.helpFrame, kSettingsFrameStyle);
  toolbox::OpenWindow(window);
  ui::SetColour(ui::colours.helpText);
  console::ClrScr();

  std::string interface(InterfaceName(config::settings.midiInterface));
  if (config::settings.midiInterface == kMpu401)
    interface += ": IRQ" + std::to_string(config::settings.irqLevel) + " ($" +
                 std::string(toolbox::HexWord(static_cast<uint16_t>(config::settings.ioAddress)).view()) + ")";
  std::string synthesizer(SynthesizerName(config::settings.synthModel));
  if (synthesizer.empty()) synthesizer = "Unknown: " + std::to_string(config::settings.synthModel);
  uint8_t mode = config::settings.displayMode;
  std::string_view modeName = mode >= ui::Color && mode <= ui::OneColor ? ui::displayModes[mode - 1].shownAs : "";

  console::WriteLn();
  console::WriteLn(std::string(" Voxdesk: ESQ v") + ui::kVdesqVersion + " Current Settings:");
  console::WriteLn();
  console::WriteLn("  Executable subdirectory = " + config::settings.programPath.str());
  console::WriteLn("  Bank subdirectory       = " + config::settings.bankPath.str());
  console::WriteLn("  Sequence subdirectory   = " + config::settings.sequencePath.str());
  console::WriteLn("  Macro subdirectory      = " + config::settings.macroPath.str());
  console::WriteLn();
  console::WriteLn("  MIDI Channel            = " + std::to_string(config::settings.midiChannel));
  console::WriteLn("  MIDI Interface          = " + interface);
  // What the card's cable is plugged into (VDESQ_MIDI), so that a "MIDI Timeout." can be put
  // down to the right port; it takes the row under the interface, and is cut to the window
  // short of its last column (a character there would carry the cursor to the next row, and
  // the line's end would scroll the window by one).
  midi_transport::Transport* cable = mpu401::Cable();
  std::string cableName = cable ? cable->Describe() : std::string("none");
  std::string cableLine = "  MIDI cable              = " + cableName;
  if (cableLine.size() > 77) cableLine = cableLine.substr(0, 74) + "...";
  console::WriteLn(cableLine);
  console::WriteLn(std::string("  Recording a macro?      = ") + YesNo(ui::macroState.recording));
  console::WriteLn();
  console::WriteLn("  Num of banks in memory  = " + std::to_string(library::banks.bankCount));
  console::WriteLn("  Available memory        = " + std::to_string(heap::MemAvail() / 1024) + "K");
  console::WriteLn("  Display mode            = " + std::string(modeName));
  console::WriteLn("  Synthesizer             = " + synthesizer);
  console::WriteLn(std::string("  DESQView Installed?     = ") + YesNo(toolbox::screenState.multitaskerPresent));
  // The configuration file in use, its path cut from the left to the window, as the cable's.
  std::string cnfLine = "  Configuration file      = " + config::SettingsFilePath();
  if (cnfLine.size() > 77) cnfLine = "  Configuration file      = ..." + cnfLine.substr(cnfLine.size() - 46);
  console::WriteLn(cnfLine);
  console::WriteLn();
  console::Write(" Hit any key to continue...");
  WaitForKey();
  toolbox::DisposeWindow(window);
}

}  // namespace shell
