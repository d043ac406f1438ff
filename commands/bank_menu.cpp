#include "commands/bank_menu.h"

#include <cstring>

#include "config/settings.h"
#include "editor/printing.h"
#include "library/bank_windows.h"
#include "library/bankfile.h"
#include "library/transfers.h"
#include "platform/machine/console.h"
#include "platform/machine/heap.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "toolbox/window.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/prompts.h"

namespace commands {

namespace {

constexpr std::size_t kEditedCommentLength = 68;

int PatchAfterAscending(const void* a, const void* b) {
  return PatchAfter(*static_cast<const formats::Patch*>(a), *static_cast<const formats::Patch*>(b), false) ? 1 : 0;
}
int PatchAfterDescending(const void* a, const void* b) {
  return PatchAfter(*static_cast<const formats::Patch*>(a), *static_cast<const formats::Patch*>(b), true) ? 1 : 0;
}

std::string_view NameBytes(const formats::Patch& p) {
  return std::string_view(reinterpret_cast<const char*>(p.bytes), formats::patchNameSize);
}

void EditComment(library::Bank& bank) {
  ui::ClearAndWrite(" Comment: ");
  toolbox::Str<kEditedCommentLength> text(bank.comment.view().substr(0, kEditedCommentLength));
  toolbox::TrimRight(text);
  if (!ui::EditLine(text, true, ui::colours.menuNormal, kEditedCommentLength)) return;
  std::memset(bank.comment.ch, ' ', formats::kBankCommentSize);
  std::memcpy(bank.comment.ch, text.ch, text.size());
  bank.comment.len = formats::kBankCommentSize;
  bank.saved = 0;
}

void EditPatchName(library::Bank& bank) {
  ui::ClearAndWrite(" Which patch name do you wish to edit [1-40]? ");
  toolbox::Str<2> number;
  if (!ui::EditLine(number, true, ui::colours.menuNormal, 2) || number.empty()) return;
  int n = 0;
  for (char c : number.view()) {
    if (c < '0' || c > '9') return;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > library::kPatchesPerBank) return;
  formats::Patch& patch = bank.patches[n - 1];
  ui::ClearAndWrite(" New patch name: ");
  toolbox::Str<6> name = formats::PatchName(patch);
  toolbox::TrimRight(name);
  if (!ui::EditLine(name, true, ui::colours.menuNormal, 6)) return;
  toolbox::UpperCase(name);
  toolbox::PadRight(name, formats::patchNameSize);
  std::memcpy(patch.bytes, name.ch, formats::patchNameSize);
  bank.saved = 0;
}

library::Bank& ActiveBank() { return *library::BankAt(library::banks.activeBank); }

// The active bank's patches in order of their names, the bank shown changed.
void SortActiveBank(bool descending) {
  ui::ClearAndWrite(" Sorting...");
  SortPatches(ActiveBank(), descending);
  ActiveBank().saved = 0;
  library::ShowBank(library::banks.activeBank);
}

// The bank's own window, partly under the Edit window `w`, drawn again with what the edit
// changed; `w` stays in front.
void ShowBankUnder(toolbox::Window* w, library::BankLetter letter) {
  if (toolbox::windowState.topWindow != w) return;
  uint8_t* copy = nullptr;
  toolbox::BeginOffscreen(copy);
  toolbox::CloseTopWindow();
  library::ShowBank(letter);
  toolbox::OpenWindow(w);
  toolbox::EndOffscreen(copy);
}

}  // namespace

bool PatchAfter(const formats::Patch& a, const formats::Patch& b, bool descending) {
  int c = descending ? toolbox::CompareText(NameBytes(b), NameBytes(a)) : toolbox::CompareText(NameBytes(a), NameBytes(b));
  return c > 0;
}

void SortPatches(library::Bank& bank, bool descending) {
  toolbox::SortArray(bank.patches, library::kPatchesPerBank, sizeof(formats::Patch), descending ? PatchAfterDescending : PatchAfterAscending);
}

void BankLoad() {
  library::BankLetter letter = library::banks.activeBank;
  if (!library::BankAt(letter)) {
    ui::ShowError("Bank has not been created.");
    return;
  }
  ui::ClearTopLines(ui::colours.status);
  if (!library::OfferSave(letter)) return;
  toolbox::Str70 name;
  ui::AskFileName(name, ui::kBankToLoad);
  if (name.empty()) return;
  if (toolbox::FileExists(name))
    library::LoadBankFile(letter, name);
  else
    ui::ShowFileError("", name, " file does not exist.");
}

void BankSave() {
  if (!library::BankAt(library::banks.activeBank)) {
    ui::ShowError("Bank has not been created.");
    return;
  }
  library::AskAndSaveBank(library::banks.activeBank);
}

void BankCopy() {
  if (library::banks.bankCount <= 1) {
    ui::ShowError("Need two banks in memory for Bank Copy to work.");
    return;
  }
  library::BankLetter source = library::ChooseBank("Choose source bank", false);
  if (!source) return;
  library::BankLetter destination = library::ChooseBank("Choose destination bank", false);
  if (source == destination) {
    ui::ShowError("Source and destination banks are the same.");
    return;
  }
  library::Bank* from = library::BankAt(source);
  library::Bank* to = library::BankAt(destination);
  if (!from || !to) return;
  toolbox::Str80 question = "Copy bank [";
  question += source;
  question += "] to bank [";
  question += destination;
  question += "]?";
  if (ui::AskYesNo(question) != 'Y') return;
  to->comment.len = from->comment.len;
  std::memcpy(to->comment.ch, from->comment.ch, from->comment.len);
  to->fileName.clear();
  for (int i = 0; i < library::kPatchesPerBank; ++i) to->patches[i] = from->patches[i];
  to->saved = 0;
  library::BankLetter old = library::banks.activeBank;
  library::banks.activeBank = destination;
  library::SwitchActiveWindow(old, destination);
  library::ShowBank(destination);
}

void BankDestroy() {
  library::BankLetter letter = library::banks.activeBank;
  library::Bank* bank = library::BankAt(letter);
  if (!bank) return;
  if (ui::AskYesNo("Destroy bank?") != 'Y' || !library::OfferSave(letter)) return;
  for (formats::Patch& p : bank->patches) p = formats::Patch{};
  bank->saved = 1;
  library::ShowBank(letter);
}

void BankEdit() {
  library::BankLetter letter = library::banks.activeBank;
  library::Bank* bank = library::BankAt(letter);
  if (!bank) return;
  toolbox::Window* w = toolbox::NewWindow(1, 7, 79, 25, ui::colours.mainText, false);
  if (!w) {
    ui::ShowError("Out of memory.");
    return;
  }
  toolbox::SetFrame(w, "", ui::colours.mainText, 0);
  toolbox::OpenWindow(w);
  static constexpr ui::MenuItem rows[] = {{"Comment", "[Bank][Edit] Edit comment field", [] { EditComment(ActiveBank()); }},
                                          {"Patch", "[Bank][Edit] Edit the name of a patch", [] { EditPatchName(ActiveBank()); }}};
  uint16_t selection = 1;
  for (;;) {
    toolbox::ActivateTopWindow();
    editor::BankReport(true, {}, letter);
    if (ui::MenuBar(selection, rows) == 0 || ui::abortRequested) break;
    rows[selection - 1].action();
    ShowBankUnder(w, letter);
    if (ui::abortRequested) break;
  }
  toolbox::DisposeWindow(w);
  if (!bank->saved) library::ShowBank(letter);
}

void BankOrder() {
  if (!library::BankAt(library::banks.activeBank)) return;
  static constexpr ui::MenuItem rows[] = {
      {"Ascending", "[Bank][Sort] Sort patch names in ascending (A to Z) order", [] { SortActiveBank(false); }},
      {"Descending", "[Bank][Sort] Sort patch names in descending (Z to A) order", [] { SortActiveBank(true); }}};
  uint16_t selection = 1;
  if (ui::MenuBar(selection, rows) != 0) rows[selection - 1].action();
}

void BankPrint() {
  if (library::BankAt(library::banks.activeBank)) editor::PrintBank(library::banks.activeBank);
}

void BankReceive() {
  library::BankLetter letter = library::ChooseBank("[Bank][Receive] Choose bank to receive to", true);
  if (letter == 0) return;
  if (library::BankAt(letter)) {
    ui::ShowError("Bank to receive to exists.");
    return;
  }
  library::ReceiveBank(letter);
}

void BankTransmit() {
  if (library::BankAt(library::banks.activeBank))
    library::TransmitBank(library::banks.activeBank);
  else
    ui::ShowError("Bank does not exist.");
}

void LoadStartupBank(std::string_view fileName) {
  toolbox::Str70 name(fileName);
  toolbox::DefaultExt(name, "ESQ");
  toolbox::DefaultDir(name, config::settings.bankPath);
  if (!toolbox::FileExists(name)) {
    ui::ShowFileError("", name, " file not found.");
    return;
  }
  library::BankLetter letter = 0;
  if (!library::BankAt(library::banks.activeBank)) {
    letter = library::BankAt('A') ? 0 : 'A';
  }
  if (!letter) {
    if (library::banks.bankCount == library::kBankLetters) {
      ui::ShowError("No available banks.");
      return;
    }
    for (library::BankLetter l = 'A'; l <= 'Z' && !letter; ++l)
      if (!library::BankAt(l)) letter = l;
  }
  if (CreateActiveBank(letter)) library::LoadBankFile(letter, name);
}

void BankNew() {
  library::BankLetter letter = library::ChooseBank("[Bank][New] Choose bank to create", true);
  if (!letter) return;
  if (heap::MaxAvail() <= library::kNewBankMemory) {
    ui::ShowError("Out of memory.");
    return;
  }
  CreateActiveBank(letter);
}

bool CreateActiveBank(library::BankLetter letter) {
  library::BankLetter old = library::banks.activeBank;
  library::SwitchActiveWindow(old, 0);
  library::banks.activeBank = letter;
  if (library::CreateBank(letter)) return true;
  // The record itself found no room after all: nothing was made, the old bank stays active.
  library::banks.activeBank = old;
  library::SwitchActiveWindow(0, old);
  ui::ShowError("Out of memory.");
  return false;
}

void BankKill() {
  library::BankLetter letter = library::ChooseBank("[Bank][Kill] Choose bank to kill", false);
  if (letter < 'A' || letter > 'Z') return;
  if (!library::BankAt(letter)) {
    ui::ShowError("Bank does not exist.");
    return;
  }
  toolbox::Str<16> question = "Kill bank [";
  question += letter;
  question += "]?";
  if (ui::AskYesNo(question) != 'Y' || !library::OfferSave(letter)) return;
  library::DestroyBank(letter);
  if (letter == library::banks.activeBank) {
    if (library::banks.bankCount > 0)
      library::CycleBank(library::banks.activeBank, library::CycleDirection::NextWithoutRedraw);
    else
      library::banks.activeBank = 0;
  }
  ui::DrawBankIndicator();
}

void BankJump() {
  library::BankLetter letter = library::ChooseBank("Choose bank to jump to", false);
  if (letter < 'A' || letter > 'Z' || !library::BankAt(letter)) return;
  library::BankLetter old = library::banks.activeBank;
  library::banks.activeBank = letter;
  library::SwitchActiveWindow(old, letter);
  library::ShowBank(letter);
}

}  // namespace commands
