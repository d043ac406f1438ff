#pragma once
// A whole collection of bank files at once: every patch of every bank file under some paths,
// for finding patches by name and finding the same sound kept in several places. Each kind of
// bank file is read by its own reader in formats/; nothing is ever written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bank_file.h"
#include "formats/patch.h"

namespace collection {

// The names a bank file goes by: the extensions of formats::BankFormats() (.ESQ, .SYX, .MDX,
// .BNK), in any case.
bool IsBankFileName(std::string_view name);

// The patches a file holds: 40, or as many single-program dumps as a .syx file carries.
struct FileBank {
  std::array<formats::Patch, formats::kBankPatchCount> patches{};
  std::size_t count = 0;
};

// The most of a file that is read: one byte past the longest .syx a bank is read from.
std::size_t ReadLimit();

// Reads a file's first bytes (at most ReadLimit) as the bank file its first byte and its name
// say it is (formats::BankFormatOf): 0xFF a bank file; 0xF0 an ESQLib bank (.BNK), a MIDIex
// bank (.MDX) or the system-exclusive dumps of a .syx file (any other name). False, with why,
// for anything else.
bool ReadAnyBank(std::string_view name, std::span<const uint8_t> bytes, FileBank& bank, std::string& reason);

// Every bank file under the paths (files, or directories searched through), one at a time as
// it is read, so that nothing of a file is kept once it has been looked at: `bank` is given
// each file that holds a bank (as the user reaches it) with its patches, `problem` a line
// "PATH: reason" for each file that cannot be read or holds no bank.
struct BankVisit {
  std::function<void(const std::string& file, const FileBank& bank)> bank;
  std::function<void(const std::string& problem)> problem;
};
void EachBankFile(std::span<const std::string> paths, const BankVisit& visit);

// Whether a patch's name, as the bank window shows it, matches: case-blind; "*" stands for any
// characters and "?" for one (or, at the end, none, as the blanks that pad a name); a pattern
// without either matches anywhere in the name.
bool NameMatches(std::string_view pattern, const formats::Patch& patch);

// The name as the bank window shows it, as UTF-8 for a terminal (the PC's characters for
// every code, so no byte of it is a control), without the blanks after it.
std::string ShownName(const formats::Patch& patch);

// A path as one would type it to a shell: as it is when that is safe, else in quotes, with
// control bytes and bytes that are not UTF-8 written as $'\xNN' escapes so that none of them
// reaches the terminal.
std::string ShownPath(std::string_view path);

// Whether a patch is no sound: every byte after the name 0.
bool IsEmptySound(const formats::Patch& patch);

// What the search for the same sound keeps of each patch that is not empty (every byte after
// the name 0 is no sound): a fingerprint of its 96 bytes after the name, its name as the bank
// window shows it and its place. 24 bytes a patch, so that millions of patches fit.
struct PatchPrint {
  uint64_t soundHigh = 0;
  uint32_t soundLow = 0;
  uint32_t file = 0;  // the file's number in the order the files were read
  uint8_t number = 0;  // 1 to 40
  char name[formats::patchNameSize] = {};  // PatchName's characters, each by the first code shown alike
};
static_assert(sizeof(PatchPrint) <= 24);

// Patches that share a sound (or a name), two or more: `count` prints from `first` of
// PatchPrints::prints, in the order they were found; `sounds` how many sounds they have.
struct Group {
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t sounds = 1;
};

// Whether two prints are of one sound.
inline bool SameSound(const PatchPrint& a, const PatchPrint& b) {
  return a.soundHigh == b.soundHigh && a.soundLow == b.soundLow;
}

// The name kept with a print, as ShownName gives it.
std::string ShownName(const PatchPrint& print);

class PatchPrints {
 public:
  // Takes the patches of one more file.
  void Add(const std::string& file, const FileBank& bank);
  // Files that hold the same bank: as many patches, each the same in all of its 102 bytes in
  // the same place (as far as a fingerprint of them tells), two or more files to a group;
  // largest group first, else by the first file; each in the order read.
  std::vector<std::vector<uint32_t>> SameBanks();
  // Leaves out the patches of every file but the first of each of those groups.
  void LeaveOut(const std::vector<std::vector<uint32_t>>& sameBanks);
  // Patches whose 102 bytes are the same but for the name (as far as their fingerprints tell,
  // which two different sounds share once in about 10^28 pairs), two or more to a group;
  // largest group first, else in the order found; each group in the order found.
  std::vector<Group> SoundGroups();
  // Patches of one name (as shown) whose sounds differ, grouped and ordered the same way; in
  // a group the places of each sound come together, the sounds in the order first found.
  std::vector<Group> NameGroups();
  const PatchPrint& At(std::size_t i) const { return prints_[i]; }
  std::string_view File(uint32_t file) const;
  // How many patches a file holds.
  uint8_t Count(uint32_t file) const;
  // Appends "FILE NN NAME": the file as one would type it, the patch number, the name as shown.
  void AppendPlace(const PatchPrint& print, std::string& line) const;

 private:
  // A file's whole bank: a fingerprint of all its patches' bytes, and how many they are.
  struct BankPrint {
    uint64_t high = 0;
    uint32_t low = 0;
    uint32_t file = 0;
    uint8_t count = 0;
  };
  std::deque<PatchPrint> prints_;  // grows without ever moving what it holds
  std::vector<BankPrint> banks_;    // by file
  std::string paths_;               // the files' paths, one after another
  std::vector<std::size_t> pathEnds_;
  mutable uint32_t shownFile_ = 0;  // the file whose path AppendPlace showed last, and how
  mutable std::string shownPath_;
};


}  // namespace collection
