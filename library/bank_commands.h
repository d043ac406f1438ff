#pragma once
// Bank commands that create, remove and switch banks.

#include "library/banks.h"

// Creates an empty bank at a free letter and makes it the active one, drawn so. When its record
// finds no room, the old bank stays active, "Out of memory." is shown and the result is false.
bool CreateActiveBank(BankLetter letter);
// Chooses a free letter and creates an empty bank there, which becomes active.
void BankNew();
// Chooses a bank, asks, offers to save it, and removes it.
void BankKill();
// Chooses a bank in memory and makes it the active one.
void BankJump();
