#pragma once
// Bank commands that create, remove and switch banks.

// Chooses a free letter and creates an empty bank there, which becomes active.
void BankNew();
// Chooses a bank, asks, offers to save it, and removes it.
void BankKill();
// Chooses a bank in memory and makes it the active one.
void BankJump();
