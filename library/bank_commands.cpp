#include "library/bank_commands.h"

#include "library/bank_windows.h"
#include "library/banks.h"
#include "platform/heap.h"
#include "ui/keys.h"
#include "ui/menubar.h"

void BankNew() {
  BankLetter letter = ChooseBank("[Bank][New] Choose bank to create", true);
  if (!letter) return;
  if (heap::MaxAvail() <= kNewBankMemory) {
    ShowError("Out of memory.");
    return;
  }
  CreateActiveBank(letter);
}

bool CreateActiveBank(BankLetter letter) {
  BankLetter old = banks.activeBank;
  SwitchActiveWindow(old, 0);
  banks.activeBank = letter;
  if (CreateBank(letter)) return true;
  // The record itself found no room after all: nothing was made, the old bank stays active.
  banks.activeBank = old;
  SwitchActiveWindow(0, old);
  ShowError("Out of memory.");
  return false;
}

void BankKill() {
  BankLetter letter = ChooseBank("[Bank][Kill] Choose bank to kill", false);
  if (letter < 'A' || letter > 'Z') return;
  if (!BankAt(letter)) {
    ShowError("Bank does not exist.");
    return;
  }
  Str<16> question = "Kill bank [";
  question += letter;
  question += "]?";
  if (AskYesNo(question) != 'Y' || !OfferSave(letter)) return;
  DestroyBank(letter);
  if (letter == banks.activeBank) {
    if (banks.bankCount > 0)
      CycleBank(banks.activeBank, CycleDirection::NextWithoutRedraw);
    else
      banks.activeBank = 0;
  }
  DrawBankIndicator();
}

void BankJump() {
  BankLetter letter = ChooseBank("Choose bank to jump to", false);
  if (letter < 'A' || letter > 'Z' || !BankAt(letter)) return;
  BankLetter old = banks.activeBank;
  banks.activeBank = letter;
  SwitchActiveWindow(old, letter);
  ShowBank(letter);
}
