#pragma once
// Every kind of bank file the programs read and write, one row each: its name, its extension,
// its first byte, how much of a file its reader looks at, its reader and its writer. vdxlat's
// conversions, vdesq's Bank Load and Bank Save and the collection commands (--find,
// --duplicates) all find a file's kind here, so a new kind of bank file is one new row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "formats/bank_file.h"
#include "formats/read_result.h"

namespace formats {

// A bank as a file holds it.
struct BankImage {
  std::array<uint8_t, kBankCommentSize> comment = BlankComment();  // 80 blanks when the file keeps none
  // The patch bytes as the reader gave them, patch 1 first: 4080, or 4081 from an ESQLib file
  // whose last byte is not F7 (the writers pass on whatever count they are given).
  std::vector<uint8_t> patches;
  std::size_t count = 0;  // patches the file holds: 40, or the single-program dumps of a .syx file

  static std::array<uint8_t, kBankCommentSize> BlankComment();
};

struct BankFormat {
  std::string_view name;       // as vdxlat's menu and titles call it; rows of one name convert as one
  std::string_view extension;  // with its ".", upper case
  std::string_view what;       // a file of the kind, in words for a listing: "a MIDIex bank"
  uint8_t firstByte;           // the byte every such file starts with
  std::size_t least;           // the shortest file the reader takes; 0 for messages one after another
  std::size_t readSize;        // the most of a file the reader looks at (one past its limit, if it has one)
  ReadResult (*read)(std::span<const uint8_t> bytes, BankImage& bank);
  // The file of a bank; `channel` (0-15) goes into a system-exclusive dump's channel byte.
  std::vector<uint8_t> (*write)(const BankImage& bank, uint8_t channel);
};

// The rows, this system's own bank file first. Of the rows with one first byte, the first
// reads the files the others' extensions do not claim.
std::span<const BankFormat> BankFormats();

// The row of a file name's extension (any case; directories in front are not looked at);
// nullptr for a name without one of the extensions.
const BankFormat* BankFormatOfName(std::string_view fileName);

// The row a file is read by: its name's, when the file starts with that row's first byte;
// else the first row of the file's first byte; else this system's bank file (whose reader
// says what the file is instead).
const BankFormat& BankFormatOf(std::string_view fileName, std::span<const uint8_t> bytes);

// The most of a file any reader looks at.
std::size_t BankReadSize();

}  // namespace formats
