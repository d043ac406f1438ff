#include "shell/mainloop.h"

#include "library/bank_windows.h"
#include "library/banks.h"
#include "platform/machine/console.h"
#include "shell/menus.h"
#include "toolbox/textutil.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/macros.h"

namespace shell {

namespace {

constexpr uint8_t kCtrlR = 18;

// Runs a main menu command; the key that comes back ends the cycle when it is 0, D or Q.
uint8_t DispatchMain(uint8_t key) {
  if (key == kCtrlR) return 0;
  if (key == '?') {
    ui::HelpCommand();
    return key;
  }
  RunMainCommand(key);
  if (key == 'Q' && !QuitChosen()) key = 0;
  return key;
}

uint8_t CommandCycle(uint8_t first) {
  uint16_t selection = 1;
  uint8_t key = first;
  bool firstPass = true;
  do {
    if (first == ui::kEnter || !firstPass) key = RunMenu(mainMenu, selection);
    firstPass = false;
    key = DispatchMain(key);
  } while (key != 0 && key != 'D' && key != 'Q' && !ui::abortRequested);
  return key;
}

}  // namespace

void MainLoop() {
  uint8_t key = 0;
  bool skipStatus = false;
  do {
    if (!skipStatus) ui::DrawStatusLines();
    skipStatus = false;
    ui::abortRequested = false;
    uint16_t scan = 0;
    uint8_t ch = 0;
    if (ui::pendingMacro.pending) {
      ch = ui::kCtrlE;
    } else {
      console::Window(1, 1, 79, 25);
      console::GotoXY(1, 2);
      scan = ui::kCursorNormal;
      ui::GetKey(scan, ch);
      ch = toolbox::UpperChar(ch);
    }
    key = ch;
    if (ch == ui::kCtrlE) {
      ui::ExecuteMacro();
    } else if (ch == ui::kTab) {
      library::CycleBank(library::banks.activeBank, library::CycleDirection::Next);
    } else if (ch == ui::kEnter || ch == kCtrlR || ch == '?' || (ch >= 'A' && ch <= 'Z')) {
      key = CommandCycle(ch);
    } else if (ch == 0 && scan >= ui::kScanHome && scan <= ui::kScanPgDn) {
      if (library::Bank* bank = library::BankAt(library::banks.activeBank)) {
        uint8_t old = bank->currentPatch;
        library::MovePatchCursor(bank->currentPatch, scan);
        if (bank->currentPatch != old) library::MoveHighlight(library::banks.activeBank, bank->currentPatch, old);
      }
      skipStatus = true;
    } else if (ch == 0 && ui::IsFunctionKey(scan)) {
      ui::FunctionKeyMacro(scan);
    } else if (ch == 0 && scan == ui::kScanShiftTab) {
      library::CycleBank(library::banks.activeBank, library::CycleDirection::Previous);
      skipStatus = true;
    }
  } while (key != 'Q');
  if (ui::macroState.recording) ui::CloseAllMacroLevels();
}

}  // namespace shell
