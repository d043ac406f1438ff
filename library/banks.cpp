/*
 * Keeps the loaded banks on the program heap, one table slot per letter, with BankAt as the
 * checked way from letter to record. CreateBank fills a slot and has InitBank blank and draw the
 * record; DestroyBank empties the slot again. Both keep bankCount in step with the table, and
 * ChooseBank relies on that count. DestroyBank discards changes without asking, so OfferSave has
 * to come first where they matter.
 */
#include "library/banks.h"

#include <cstring>
#include <new>

#include "library/bank_windows.h"
#include "library/bankfile.h"
#include "platform/dos/dos.h"
#include "platform/machine/heap.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"

namespace library {

BankLibrary banks;

namespace {

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// An active letter whose slot is empty is reported as no bank, since DestroyBank can leave one
// behind.
void FillBankStatus(ui::BankStatusView& view) {
  for (int i = 0; i < kBankLetters; ++i) view.inMemory[i] = banks.BankTable[i] != nullptr;
  Bank* active = BankAt(banks.activeBank);
  view.active = active ? banks.activeBank : 0;
  view.currentPatch = active ? active->currentPatch : 0;
}

}  // namespace

Bank* BankAt(BankLetter letter) {
  if (letter < 'A' || letter > 'Z') return nullptr;
  return banks.BankTable[letter - 'A'];
}

bool AnyBankUnsaved() {
  for (Bank* b : banks.BankTable)
    if (b && !b->saved) return true;
  return false;
}

void InitBank(BankLetter letter) {
  Bank* bank = BankAt(letter);
  if (!bank) return;
  // This also nulls the window pointer, so a window still held here must be disposed of
  // beforehand.
  std::memset(static_cast<void*>(bank), 0, sizeof(Bank));
  bank->timeStamp = dos::GetPackedDateTime();
  bank->saved = 1;
  bank->currentPatch = 1;
  for (formats::Patch& p : bank->patches) std::memset(p.bytes, ' ', formats::patchNameSize);
  std::memset(bank->comment.ch, ' ', formats::kBankCommentSize);
  ShowBank(letter);
}

bool CreateBank(BankLetter letter) {
  if (letter < 'A' || letter > 'Z' || BankAt(letter)) return false;
  void* block = heap::GetMem(sizeof(Bank));
  if (!block) return false;
  // InitBank finds the record through its slot, so the slot is filled first.
  banks.BankTable[letter - 'A'] = new (block) Bank{};
  InitBank(letter);
  ++banks.bankCount;
  return true;
}

void DestroyBank(BankLetter letter) {
  Bank* bank = BankAt(letter);
  if (!bank) return;
  if (bank->window) toolbox::DisposeWindow(bank->window);
  heap::FreeMem(bank);
  banks.BankTable[letter - 'A'] = nullptr;
  --banks.bankCount;
}

BankLetter ChooseBank(std::string_view prompt, bool wantFree) {
  if (wantFree && banks.bankCount == kBankLetters) {
    ui::ShowError("No available banks.");
    return 0;
  }
  if (!wantFree && banks.bankCount == 0) {
    ui::ShowError("No banks in memory.");
    return 0;
  }
  ui::MenuItem rows[kBankLetters];
  uint16_t count = 0, selection = 1;
  for (int i = 0; i < kBankLetters; ++i) {
    if ((banks.BankTable[i] == nullptr) != wantFree) continue;
    // Rows hold only matching letters: with A, C and F in use and C active, count is 1 here and
    // row 2 is preselected.
    if (banks.activeBank == 'A' + i) selection = static_cast<uint16_t>(count + 1);
    rows[count] = {kLetters.substr(i, 1), prompt};
    ++count;
  }
  uint8_t key = ui::MenuBar(selection, ui::MenuRows(rows, count));
  return static_cast<BankLetter>(key);
}

bool OfferSave(BankLetter letter) {
  Bank* bank = BankAt(letter);
  if (!bank || bank->saved) return true;
  toolbox::Str80 question = "Bank [";
  question += letter;
  question += "] has not been saved! Save it?";
  switch (ui::AskYesNo(question)) {
    case 'Y': return banks.saveBank ? banks.saveBank(letter) : AskAndSaveBank(letter);
    case 'N': return true;
    // Neither yes nor no: the caller must keep the bank.
    default: return false;
  }
}

void ResetBanks() {
  for (int i = 0; i < kBankLetters; ++i)
    if (banks.BankTable[i]) DestroyBank(static_cast<BankLetter>('A' + i));
  // Only after the loop, as the table holds the sole pointers; this also drops any saveBank step.
  banks = BankLibrary{};
  ui::bankStatusSource = FillBankStatus;
}

}  // namespace library
