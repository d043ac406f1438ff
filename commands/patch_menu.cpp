#include "commands/patch_menu.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor/envelope.h"
#include "editor/patcheditor.h"
#include "editor/printing.h"
#include "config/settings.h"
#include "formats/bank_formats.h"
#include "formats/esq_sysex.h"
#include "library/bank_windows.h"
#include "library/bankfile.h"
#include "library/banks.h"
#include "library/transfers.h"
#include "platform/machine/console.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/prompts.h"

namespace commands {

namespace {


library::Bank* Active() { return library::BankAt(library::banks.activeBank); }
formats::Patch& Current() { return Active()->patches[Active()->currentPatch - 1]; }

// "A7", "B12": the letter and the number without leading blanks.
toolbox::Str<4> PatchPlace(library::BankLetter letter, uint8_t patch) {
  toolbox::Str<4> place;
  place += letter;
  place += std::to_string(patch);
  return place;
}

void Changed(library::BankLetter letter) {
  library::BankAt(letter)->saved = 0;
  library::ShowBank(letter);
}

}  // namespace

uint8_t SelectPatch() {
  toolbox::PutString(1, 2, " Use the [TAB] and [ARROW KEYS] to change patch and [ENTER] to select it.", ui::colours.status);
  int column = console::WhereX(), row = console::WhereY();
  for (;;) {
    library::Bank* bank = Active();
    uint8_t old = bank ? bank->currentPatch : 0;
    ui::DrawBankIndicator();
    console::GotoXY(column, row);
    uint16_t scan = ui::kCursorNormal;
    uint8_t ch = 0;
    ui::GetKey(scan, ch);
    if (ui::abortRequested) return 0;
    if (ch == ui::kTab) {
      library::CycleBank(library::banks.activeBank, library::CycleDirection::Next);
    } else if (ch == 0 && scan == ui::kScanShiftTab) {
      library::CycleBank(library::banks.activeBank, library::CycleDirection::Previous);
    } else if (bank && scan >= ui::kScanHome && scan <= ui::kScanDown) {
      library::MovePatchCursor(bank->currentPatch, scan);
      library::MoveHighlight(library::banks.activeBank, bank->currentPatch, old);
    }
    if (ch == ui::kEnter || ch == ui::kEsc) return ch;
  }
}

void PatchAudition() {
  toolbox::Str80 text = " Auditioning ";
  text += formats::PatchName(Current());
  text += "...";
  ui::ClearAndWrite(text);
  library::AuditionPatch(Current());
}

void PatchListen() {
  ui::ClearAndWrite(" Listening to patch.  Press any key to return...");
  library::ListenPatch(Current());
}

void PatchCopy() {
  library::BankLetter source = library::banks.activeBank;
  uint8_t sourcePatch = Active()->currentPatch;
  ui::ClearAndWrite(" Choose destination patch... ");
  if (SelectPatch() != ui::kEnter) return;
  library::BankLetter destination = library::banks.activeBank;
  uint8_t destinationPatch = Active()->currentPatch;
  if (source == destination && sourcePatch == destinationPatch) {
    ui::ShowError("Source and destination patches are the same.");
    return;
  }
  toolbox::Str80 question = "Copy patch [";
  question += PatchPlace(source, sourcePatch);
  question += "] to [";
  question += PatchPlace(destination, destinationPatch);
  question += "]? ";
  if (ui::AskYesNo(question) == 'Y') {
    library::BankAt(destination)->patches[destinationPatch - 1] = library::BankAt(source)->patches[sourcePatch - 1];
    Changed(destination);
  }
  library::SwitchActiveWindow(source, library::banks.activeBank);
}

void PatchKill() {
  toolbox::Str80 question = "Erase patch [";
  question += PatchPlace(library::banks.activeBank, Active()->currentPatch);
  question += "]? ";
  if (ui::AskYesNo(question) != 'Y') return;
  std::memset(Current().bytes, 0, formats::patchSize);
  Changed(library::banks.activeBank);
}

void PatchName() {
  toolbox::Str<formats::patchNameSize> text = formats::PatchName(Current());
  toolbox::TrimRight(text);
  ui::ClearAndWrite(" New patch name: ");
  if (!ui::EditLine(text, true, ui::colours.menuNormal, formats::patchNameSize)) return;
  toolbox::UpperCase(text);
  toolbox::PadRight(text, formats::patchNameSize);
  std::memcpy(Current().bytes, text.ch, formats::patchNameSize);
  Changed(library::banks.activeBank);
}

void PatchReceive() {
  formats::Patch buffer = Current();
  if (!library::ReceivePatch(buffer)) return;
  Current() = buffer;
  Changed(library::banks.activeBank);
}

void PatchTransmit() { library::SendPatch(Current()); }

void PatchEdit() { editor::EditPatch(Current()); }
void PatchGraphic() { editor::EditEnvelopes(Current()); }
void PatchPrint() { editor::PrintPatch(Current()); }

void PatchSave() {
  ui::ClearTopLines(ui::colours.status);
  toolbox::Str70 name;
  bool agreed = ui::AskFileName(name, ui::kPatchToSave);
  if (name.empty()) {
    ui::SetMenuNotice("Nothing was saved.");
    return;
  }
  // A single-program dump under a bank's extension would be one format under another's name
  // (and written over a bank file, the bank would be lost): such a name is refused.
  const formats::BankFormat* kind = formats::BankFormatOfName(name.view());
  if (kind && kind->extension != ".SYX") {
    ui::ShowFileError("", name.view(), std::string(": a patch is saved as .SYX, not as ") + std::string(kind->what) + ".");
    ui::SetMenuNotice("Nothing was saved.");
    return;
  }
  uint8_t channel = static_cast<uint8_t>((config::settings.midiChannel - 1) & 0x0F);
  std::vector<uint8_t> dump = formats::BuildFrame(channel, formats::kSingleProgramDump, Current().bytes);
  if (library::WriteSavedFile(name.view(), dump, agreed, ui::kPatchToSave.noun))
    ui::SetMenuNotice("Saved " + toolbox::HostPath(name.view()) + ".");
  else
    ui::SetMenuNotice("Nothing was saved.");
}

void OnChosenPatch(std::string_view prompt, void (*command)(), std::string_view missing) {
  if (!Active()) {
    ui::ShowError(missing);
    return;
  }
  ui::ClearTopLines(ui::colours.status);
  if (!prompt.empty()) {
    toolbox::PutString(1, 1, prompt, ui::colours.menuNormal);
    console::GotoXY(static_cast<int>(prompt.size()) + 1, 1);
  }
  if (SelectPatch() == ui::kEnter) command();
}

}  // namespace commands
