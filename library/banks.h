#pragma once
// The banks in memory: up to 26, named 'A' to 'Z', each with its window, its 40 patches and
// its bookkeeping; the operations every bank and patch command shares.
#include <array>
#include <cstdint>
#include <string_view>

#include "formats/bank_file.h"
#include "formats/patch.h"
#include "toolbox/str.h"
#include "toolbox/window.h"

namespace library {

// 'A' to 'Z'; 0 means no bank.
using BankLetter = char;

inline constexpr int kBankLetters = 26;
inline constexpr int kPatchesPerBank = 40;

struct Bank {
  uint8_t currentPatch;      // 1 to 40
  toolbox::Window* window;            // null until the bank is first drawn; owned by the bank
  uint8_t saved;             // 1 while unchanged since created, loaded or saved
  uint32_t timeStamp;        // DOS packed date and time
  toolbox::Str70 fileName;            // empty when none
  toolbox::Str<formats::kBankCommentSize> comment;  // a length and 80 character positions
  formats::Patch patches[kPatchesPerBank];
};

// OfferSave's save step: true only when the bank was saved.
using SaveBankStep = bool (*)(BankLetter letter);

struct BankLibrary {
  std::array<Bank*, kBankLetters> BankTable{};  // the only owner of the bank records
  BankLetter activeBank = 0;
  uint8_t bankCount = 0;
  SaveBankStep saveBank = nullptr;  // a test may put another step in; none: AskAndSaveBank
};
extern BankLibrary banks;

// The bank of a letter, or null (also for 0 and anything outside 'A'-'Z').
Bank* BankAt(BankLetter letter);
bool AnyBankUnsaved();

// Largest free block a new bank needs (Bank New) and a received one (Bank Receive).
inline constexpr std::size_t kNewBankMemory = 30720;
inline constexpr std::size_t kReceiveBankMemory = 10000;

// The entry already refers to a new record: clears it and draws the bank.
void InitBank(BankLetter letter);
// The entry is empty: allocates, initialises, counts. False (nothing changed) without memory.
bool CreateBank(BankLetter letter);
// Removes the window and the record; activeBank stays as it is.
void DestroyBank(BankLetter letter);
// A free letter (wantFree) or one in use, chosen on the menu bar with the prompt as help; 0
// when none is available or the user escapes.
BankLetter ChooseBank(std::string_view prompt, bool wantFree);
// True when the caller may discard or replace the bank.
bool OfferSave(BankLetter letter);

// Every bank removed, no active bank; the status line is told where the banks are.
void ResetBanks();

}  // namespace library
