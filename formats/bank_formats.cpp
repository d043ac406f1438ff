#include "formats/bank_formats.h"

#include <algorithm>

#include "formats/esq_sysex.h"
#include "formats/file_kinds.h"
#include "formats/sysex_bank.h"
#include "formats/syx_bank.h"

namespace formats {

namespace {

ReadResult ReadOwnBankFile(std::span<const uint8_t> bytes, BankImage& bank) {
  BankFileParts parts;
  ReadResult read = ReadBankFile(bytes, parts);
  if (!read.ok()) return read;
  bank.comment = parts.comment;
  bank.patches.assign(parts.patches.begin(), parts.patches.end());
  bank.count = kBankPatchCount;
  return read;
}

std::vector<uint8_t> WriteOwnBankFile(const BankImage& bank, uint8_t) { return WriteBankFile(bank.comment, bank.patches); }

template <const SysexBankLayout& layout>
ReadResult ReadLibrarianBank(std::span<const uint8_t> bytes, BankImage& bank) {
  ReadResult read = ReadSysexBank(bytes, layout, bank.patches);
  if (read.ok()) bank.count = kBankPatchCount;
  return read;
}

template <const SysexBankLayout& layout>
std::vector<uint8_t> WriteLibrarianBank(const BankImage& bank, uint8_t channel) {
  return WriteSysexBank(bank.patches, layout, channel);
}

// Longer than the most a bank's dumps can be: refused, never cut.
ReadResult ReadDumps(std::span<const uint8_t> bytes, BankImage& bank) {
  if (bytes.size() > kSyxReadLimit) return Refused(Verdict::kTooLong, kSyxReadLimit);
  SyxBank syx;
  ReadResult read = ReadSyxBank(bytes, syx);
  if (!read.ok()) return read;
  bank.patches.assign(syx.patches.begin(), syx.patches.end());
  bank.count = syx.count;
  return read;
}

constexpr std::string_view kOwnName = "Ensoniq/Blank/VD:ESQ";
constexpr std::string_view kMidiexName = "MIDIex";

// A .syx file is written as the all-programs dump that MIDIex keeps, and read as any file of
// dumps; to vdxlat it is MIDIex under the name dumps on the net carry.
const BankFormat kRows[] = {
    {kOwnName, ".ESQ", "a bank file", kKindBankFile, kBankFileSize, kBankFileSize, ReadOwnBankFile, WriteOwnBankFile},
    {kMidiexName, ".SYX", "a bank's dumps", kKindSysex, 0, kSyxReadLimit + 1, ReadDumps, WriteLibrarianBank<kMidiex>},
    {kMidiexName, ".MDX", "a MIDIex bank", kKindSysex, kMidiex.leastSize, kMidiex.leastSize, ReadLibrarianBank<kMidiex>,
     WriteLibrarianBank<kMidiex>},
    {"ESQLib", ".BNK", "an ESQLib bank", kKindSysex, kEsqlib.leastSize, kEsqlib.leastSize, ReadLibrarianBank<kEsqlib>,
     WriteLibrarianBank<kEsqlib>},
};

// The extension of a file name's last component, upper-cased; empty when it has none.
std::string_view::size_type ExtensionStart(std::string_view name) {
  std::size_t start = name.find_last_of("\\/:");
  start = start == std::string_view::npos ? 0 : start + 1;
  std::size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos || dot < start ? std::string_view::npos : dot;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
           return upper(x) == upper(y);
         });
}

}  // namespace

std::array<uint8_t, kBankCommentSize> BankImage::BlankComment() {
  std::array<uint8_t, kBankCommentSize> blank;
  blank.fill(' ');
  return blank;
}

std::span<const BankFormat> BankFormats() { return kRows; }

const BankFormat* BankFormatOfName(std::string_view fileName) {
  std::size_t dot = ExtensionStart(fileName);
  if (dot == std::string_view::npos) return nullptr;
  for (const BankFormat& row : kRows)
    if (SameLetters(fileName.substr(dot), row.extension)) return &row;
  return nullptr;
}

const BankFormat& BankFormatOf(std::string_view fileName, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return kRows[0];
  const BankFormat* named = BankFormatOfName(fileName);
  if (named && named->firstByte == bytes[0]) return *named;
  for (const BankFormat& row : kRows)
    if (row.firstByte == bytes[0]) return row;
  return kRows[0];
}

std::size_t BankReadSize() {
  std::size_t most = 0;
  for (const BankFormat& row : kRows) most = std::max(most, row.readSize);
  return most;
}

}  // namespace formats
