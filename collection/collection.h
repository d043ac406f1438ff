#pragma once
// A whole collection of bank files at once: every patch of every bank file under some paths,
// for finding patches by name and finding the same sound kept in several places. Each kind of
// bank file is read by its own reader in formats/; nothing is ever written.
#include <array>
#include <cstddef>
#include <cstdint>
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

struct FoundPatch {
  std::size_t file = 0;  // in Collection::files
  uint8_t number = 0;    // 1 to 40
  formats::Patch patch;
};

struct Collection {
  std::vector<std::string> files;  // each bank file read, as the user reaches it
  std::vector<FoundPatch> patches;  // file by file, patch 1 first
};

// Every patch of every bank file under the paths (files, or directories searched through).
// Each file that cannot be read or holds no bank adds a line "PATH: reason" to `problems`.
Collection Gather(std::span<const std::string> paths, std::vector<std::string>& problems);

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

// Indexes into Collection::patches.
using Group = std::vector<std::size_t>;

// Patches whose 102 bytes are the same but for the name, two or more to a group; largest
// group first, else in the order found; each group in the order found. Empty patches (every
// byte after the name 0) are no sound and join no group.
std::vector<Group> SoundGroups(const Collection& found);

// Patches of one name (as shown) whose sounds differ, grouped like SoundGroups.
std::vector<Group> NameGroups(const Collection& found);

}  // namespace collection
