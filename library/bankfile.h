#pragma once
// Loading a bank from its bank file and saving it back.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "library/banks.h"

namespace library {

// Fills the bank from the file (a complete name); true when it was loaded. On any failure the
// bank stays as it was and the reason has been shown. The file is read as the kind of bank file
// its first byte and its name say (formats/bank_formats.h): one that starts with F0 as
// system-exclusive dumps (.syx), or as a MIDIex or ESQLib bank under those extensions. The
// bank then takes the file's name with the extension .ESQ and counts as unsaved, so a Save
// writes a bank file beside the dump.
bool LoadBankFile(BankLetter letter, std::string_view fileName);
// The bytes of the bank's file: its comment (all 80 positions) and its patches as they stand.
std::vector<uint8_t> BankFileImage(const Bank& bank);
// Writes the bank to its fileName; true when the file is in place. A failed save leaves any
// old file as it was, says "Error writing <name>..." and leaves the bank marked unsaved.
// Without `mayReplace` (a name found free when it was asked for) a file that stands there by
// now is written over only when the user says so to the overwrite question; no leaves it as it
// is and the bank unsaved.
bool SaveBankFile(BankLetter letter, bool mayReplace = true);
// Writes a file the user named for saving, as SaveBankFile does (`noun` for the overwrite
// question: "bank", "patch"); true when it is in place, else the failure was shown.
bool WriteSavedFile(std::string_view fileName, std::span<const uint8_t> image, bool mayReplace, std::string_view noun);
// Asks for the file name as Bank Save does, starting from the bank's own, and saves; true only
// when the bank was saved. Bank Save, and the save a closing bank is offered (OfferSave).
bool AskAndSaveBank(BankLetter letter);

}  // namespace library
