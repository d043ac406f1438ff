#include "shell/startup.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "commands/bank_menu.h"
#include "config/settings.h"
#include "editor/session.h"
#include "library/bank_windows.h"
#include "library/bankfile.h"
#include "library/banks.h"
#include "library/rescue.h"
#include "library/transfers.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/dos/dos.h"
#include "platform/host/midi_transport.h"
#include "platform/machine/console.h"
#include "platform/machine/heap.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "shell/mainloop.h"
#include "synth/sim_transport.h"
#include "toolbox/bios.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "ui/colours.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/macros.h"
#include "ui/menubar.h"

namespace shell {

ShellState shell;

namespace {

constexpr const char* kSignOff[] = {
    "Written by Korvane",
    "Copyright (C) Korvane",
    "All rights reserved.",
};


void ReleaseStartupBank() {
  if (!shell.startupBank) return;
  heap::FreeMem(shell.startupBank);
  shell.startupBank = nullptr;
}

// A name from the fourth character of a switch on, with its extension and directory.
toolbox::Str70 SwitchName(std::string_view arg, std::string_view ext, std::string_view dir) {
  toolbox::Str70 name = arg.size() > 3 ? arg.substr(3) : std::string_view();
  toolbox::DefaultExt(name, ext);
  toolbox::DefaultDir(name, dir);
  return name;
}

// The space bar, and nothing else, goes on.
void WaitForSpace() {
  for (;;) {
    uint8_t ch = console::ReadKey();
    if (ch == ' ') return;
    if (ch == 0) console::ReadKey();
  }
}

// Nobody is left to ask: a macro being recorded keeps the keys recorded so far, and unsaved
// banks go to rescue files. The terminal has been given back (or is gone): a line on standard
// error says where they went.
void KeepWhatWouldBeLost() {
  if (ui::macroState.recording) ui::CloseAllMacroLevels();
  std::string line = library::RescueLine(library::RescueBanks());
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

// The help file: in the program directory of the configuration, else beside the program's own
// file (a build tree), else in the installed tree's share directory (found from the program's
// place, so a tree installed under any prefix finds its own), else where the build installs it.
void CheckHelpFile() {
  std::vector<std::string> directories = {config::settings.programPath.str()};
  std::string programDirectory = dos::ProgramFileDirectory();
  if (!programDirectory.empty()) {
    directories.push_back(programDirectory);
    directories.push_back(programDirectory + "../share/voxdesk/");
  }
  directories.push_back(VD_INSTALLED_DATA_DIR "/");
  ui::FindHelpFile(directories, ui::kVdesqVersion);
}
void ConnectHooks() {
  synth::RegisterSimTransport(static_cast<uint8_t>(config::settings.midiChannel - 1));
  midi::MidiSetShowMessage(ui::ShowError);
  midi::MidiSetShowCause(ui::ShowErrorWithCause);
  midi::MidiSetSendStop(library::EscapeTypedNow);
}
bool InitMidiInterface() {
  if (config::settings.midiInterface == 1) midi_transport::PlugFromEnvironment(config::settings.ioAddress, config::settings.irqLevel);
  return midi::MidiOpen();
}
void ClearMidiState() { midi::midiError = midi::MidiError::kNone; }
void RemoveMidiDriver() {
  midi::MpuRemove();
  mpu401::Unplug();
}
void ReceiveBackupBank() { library::ReceiveBank('A'); }
// The bank named on the command line is loaded; then its name block is given back.
void LoadStartupBank() {
  if (shell.startupBank) commands::LoadStartupBank(shell.startupBank->view());
  ReleaseStartupBank();
}

namespace {

// VDESQ_HEAR=on (or yes, 1): the editors send each change to the synthesizer from the start; their
// H key still switches it for the rest of the run.
bool HearingAsked() {
  toolbox::Str255 value;
  toolbox::GetEnvValue("VDESQ_HEAR=", value);
  toolbox::UpperCase(value);
  return value == "ON" || value == "YES" || value == "1";
}

}  // namespace

void ReadSettings(int argc, const char* const* argv) {
  config::settings.displayMode = ui::DefaultDisplayMode();
  ui::pendingMacro.pending = false;
  config::LoadSettings();
  editor::hearEachChange = HearingAsked();
  for (int i = 0; i < argc; ++i) {
    toolbox::Str255 arg = std::string_view(argv[i]);
    toolbox::UpperCase(arg);
    if (arg.size() < 2) continue;
    switch (arg[1]) {
      case 'C': config::settings.displayMode = ui::Color; break;
      case 'F': config::settings.displayMode = ui::FullColor; break;
      case 'M': config::settings.displayMode = ui::Monochrome; break;
      case '1': config::settings.displayMode = ui::OneColor; break;
      case 'B': config::settings.quiet = false; break;
      case 'Q': config::settings.quiet = true; break;
      case 'S': config::settings.backupBank = true; break;
      case 'I': config::settings.backupBank = false; break;
      case 'D': config::settings.slowPlayback = true; break;
      case 'E':
        ui::pendingMacro.name = SwitchName(arg, "VDM", config::settings.macroPath);
        ui::pendingMacro.pending = true;
        break;
      case 'L':
        if (!shell.startupBank) {
          void* block = heap::GetMem(sizeof(toolbox::Str70));
          if (!block) {
            ui::ShowError("Out of memory");
            throw ProgramExit{1};
          }
          shell.startupBank = new (block) toolbox::Str70();
        }
        *shell.startupBank = SwitchName(arg, "ESQ", config::settings.bankPath);
        break;
      default: break;
    }
  }
}

void InitScreenAndState() {
  console::TextMode(3);
  ui::LoadColourScheme(config::settings.displayMode);
  ui::SetColour(ui::colours.mainText);
  console::ClrScr();
  console::Window(1, 1, 79, 25);
  console::GotoXY(1, 1);
  toolbox::SetCursorShape(toolbox::screenState.cursorHidden);
  toolbox::ApplyScreenSettings(config::settings.fastScreenWrites, config::settings.snowSuppression);
  console::consoleState.checkBreak = false;
  library::ResetBanks();
  ui::macroState = ui::MacroState{};
  ui::abortRequested = false;
  ClearMidiState();
}

void StartServices() {
  ui::MouseStart();
  if (!InitMidiInterface()) {
    // With the reason the cable could not be had, for the user to put right (VDESQ_MIDI), on
    // the same screen: a key typed at it answers it and nothing else.
    ui::ShowError("Error initializing MIDI interface.", mpu401::Problem());
    config::settings.midiInterface = 0;
  }
  if (config::settings.backupBank) ReceiveBackupBank();
  if (shell.startupBank) LoadStartupBank();
  library::ShowRescueFiles();
}

bool CloseBanks() {
  ui::ClearAndWrite(" Closing banks....");
  bool cancelled = false;
  for (library::BankLetter letter = 'A'; letter <= 'Z' && !cancelled; ++letter) {
    if (!library::BankAt(letter)) continue;
    if (library::OfferSave(letter))
      library::DestroyBank(letter);
    else
      cancelled = true;
  }
  if (cancelled) {
    // Banks that stay need an active one again if the active bank was among those removed.
    if (!library::BankAt(library::banks.activeBank)) {
      if (library::banks.bankCount > 0)
        library::CycleBank(library::banks.activeBank, library::CycleDirection::NextWithoutRedraw);
      else
        library::banks.activeBank = 0;
    }
    return false;
  }
  ui::ClearAndWrite(" Banks closed.");
  return true;
}

bool QuitSequence() {
  if (library::AnyBankUnsaved()) {
    switch (ui::AskYesNo("Not all banks saved!  Save?")) {
      case 'N': break;
      case 'Y':
        if (!CloseBanks()) return false;
        break;
      default: return false;
    }
  }
  if (ui::macroState.recording) ui::CloseAllMacroLevels();
  return true;
}

void FatalErrorScreen() {
  RemoveMidiDriver();
  ui::MouseRestore();
  console::Window(1, 1, 80, 25);
  ui::SetColour(0x07);
  toolbox::SetBorderColour(0);
  console::ClrScr();
  toolbox::SetCursorShape(toolbox::screenState.cursorNormal);
  console::WriteLn();
  console::WriteLn(std::string("Voxdesk: ESQ v") + ui::kVdesqVersion);
  for (const char* line : kSignOff) console::WriteLn(line);
  // Without a terminal (gone, or the program told to stop) nobody can be asked about unsaved
  // banks: they are written to rescue files.
  if (!shell.faultReported) {
    if (machine::HostHungUp()) KeepWhatWouldBeLost();
    return;
  }

  console::SetDirectVideo(false);
  console::WriteLn("AN ERROR HAS OCCURED. PLEASE SAVE ALL BANKS!");
  console::Write("Hit [SPACE] to continue...");
  try {
    if (machine::HostHungUp()) throw ui::HostGone{};
    WaitForSpace();
    // An abort pending from the moment of the fault would skip every question.
    ui::abortRequested = false;
    CloseBanks();
  } catch (const RuntimeFault&) {
  } catch (const ui::HostGone&) {
    KeepWhatWouldBeLost();  // the banks not closed yet
  }
  console::Window(1, 1, 79, 25);
  ui::SetColour(0x07);
  console::ClrScr();
  console::WriteLn();
  console::WriteLn("An unrecoverable error has occured. Please write");
  console::WriteLn("down the following error information and send it");
  console::WriteLn("to Korvane.");
  console::WriteLn();
  console::WriteLn("Error Code: " + std::to_string(shell.fault.code));
  console::WriteLn(std::string("Error Addr: ") + std::string(toolbox::HexWord(shell.fault.module).view()) + ":" +
                   std::string(toolbox::HexWord(shell.fault.line).view()));
  // What went wrong with which file, in the system's words, for the user to put right.
  if (!shell.fault.detail.empty()) console::WriteLn(shell.fault.detail);
  shell.faultReported = false;
  shell.fault = RuntimeFault{};
}

int VdesqMain(int argc, const char* const* argv) {
  shell = ShellState{};
  int status = 0;
  try {
    toolbox::StartScreen();
    ui::MouseInit();
    // From here on every end goes through the exit hook below.
    ReadSettings(argc, argv);
    ConnectHooks();
    InitScreenAndState();
    CheckHelpFile();
    StartServices();
    MainLoop();
  } catch (const RuntimeFault& fault) {
    shell.faultReported = true;
    shell.fault = fault;
    status = 1;
  } catch (const ProgramExit& end) {
    status = end.status;
  } catch (const ui::HostGone&) {
  }
  FatalErrorScreen();
  ReleaseStartupBank();
  return status;
}

}  // namespace shell
