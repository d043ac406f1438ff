/*
 * Builds the text --list prints for one file: a summary line, followed by the patch names when the
 * file holds a bank. ListFile picks the reader by the first byte. Sequence kinds go to VdSequence,
 * an Ensoniq single sequence is converted first and then takes the same path, an Ensoniq block is
 * split into its bank and its sequences, and anything else is tried as a bank. ListFile sets
 * `listed` to true and the failing branches, here and in VdSequence, only lower it. RunList takes
 * its name filter and read limit from here too.
 */
#include "collection/listing.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "collection/collection.h"
#include "formats/bank_formats.h"
#include "formats/ensoniq_sequence.h"
#include "formats/file_kinds.h"
#include "formats/sequence_file.h"

namespace collection {


namespace {

std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// " 1 PIANO2" a line, each patch indented.
std::string Names(const FileBank& bank) {
  std::string out;
  for (std::size_t p = 0; p < bank.count; ++p) {
    std::string number = std::to_string(p + 1);
    if (number.size() < 2) number.insert(0, 1, ' ');
    // Emptiness is tested before the name, so a patch whose sound bytes are all 0 shows as
    // "(empty)" even if its name has letters.
    std::string name = IsEmptySound(bank.patches[p]) ? "(empty)" : ShownName(bank.patches[p]);
    out += "  " + number + (name.empty() ? "" : " " + name) + "\n";
  }
  return out;
}

// What the data is against the synthesizer's size message: the sequencer area and the count's
// bytes for the ESQ-1's all sequences, the one kind whose count is documented; for the others
// the count is only told.
std::string Against(uint8_t kind, std::size_t data, uint16_t count) {
  if (!formats::CountJudged(kind))
    return data == count ? "as its size message announced" : "(its size message gave " + Bytes(count) + ")";
  std::size_t announced = formats::AnnouncedBytes(count);
  if (data == announced) return "as its size message announced";
  // The sizes are unsigned, so each subtraction runs only on the side where it cannot wrap: 990
  // bytes against 1000 announced gives "10 bytes missing".
  if (data < announced)
    return "of the " + Bytes(announced) + " its size message announced: " + Bytes(announced - data) + " missing";
  return "where its size message announced " + Bytes(announced) + ": " + Bytes(data - announced) + " more";
}

std::string VdSequence(const std::string& shown, std::span<const uint8_t> bytes, bool& listed) {
  formats::SequenceFileParts parts;
  formats::ReadResult read = ReadSequenceFile(bytes, parts);
  if (!read.ok()) {
    listed = false;
    return shown + ": cut short: " + Bytes(bytes.size()) + ", a sequence file has at least " + Bytes(formats::kSequenceDataOffset) + "\n";
  }
  // Works because ListReadLimit lets at least one byte more than the buffer size through; with a
  // tighter limit an overlong file would look like a full one.
  if (bytes.size() > formats::kSequenceBufferSize) {
    listed = false;
    return shown + ": longer than a sequence file can be (more than " + Bytes(formats::kSequenceBufferSize) + ")\n";
  }
  std::size_t data = parts.data.size();
  std::string what = parts.kind == formats::kKindOneSequence ? "one sequence"
                     : parts.kind == formats::kKindAllSequencesSq80 ? "all sequences of an SQ-80"
                                                          : "all sequences of an ESQ-1";
  std::string line = shown + ": " + what + ", " + DataAgainstCount(parts.kind, data, parts.sizeCount);
  // The size test keeps the subtraction from wrapping when the data ends inside the sequencer
  // area; data of exactly that size reports "0 bytes of sequences".
  if (parts.kind == formats::kKindAllSequences && data >= formats::kSequencerAreaSize)
    line += "; " + Bytes(formats::kSequencerAreaSize) + " of sequencer area, " + Bytes(data - formats::kSequencerAreaSize) + " of sequences";
  return line + "\n";
}

}  // namespace

std::string DataAgainstCount(uint8_t kind, std::size_t data, uint16_t count) {
  return Bytes(data) + " of data " + Against(kind, data, count);
}

std::size_t ListReadLimit() { return std::max(ReadLimit(), formats::kSequenceBufferSize + 1); }

bool IsListedFileName(std::string_view name) {
  if (IsBankFileName(name)) return true;
  std::size_t dot = name.rfind('.');
  // The dot counts among the four, so "a.seq" passes (5 - 1 = 4) and "a.sequ" does not.
  if (dot == std::string_view::npos || name.size() - dot != 4) return false;
  std::string ext;
  for (char c : name.substr(dot)) ext += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".VQA" || ext == ".VQS" || ext == ".SEQ" || ext == ".SSQ";
}

std::string ListFile(const std::string& shown, std::span<const uint8_t> bytes, bool& listed) {
  listed = true;
  std::string path = ShownPath(shown);
  // An empty file gets kind 0, since there is no first byte to look at.
  uint8_t kind = bytes.empty() ? 0 : bytes[0];
  if (kind == formats::kKindAllSequences || kind == formats::kKindAllSequencesSq80 || kind == formats::kKindOneSequence)
    return VdSequence(path, bytes, listed);
  if (kind == formats::kKindEnsoniqSingle) {
    std::vector<uint8_t> vd;
    formats::ReadResult read = formats::EnsoniqToVdSingleSequence(bytes, vd);
    std::string line = read.ok() ? VdSequence(path, vd, listed) : path + ": longer than a sequence file can be\n";
    if (!read.ok()) listed = false;
    // Overwrites the ": " that VdSequence puts right after the path, so this depends on its line
    // starting with exactly `path` and those two characters. Failure lines stay as they are.
    if (listed) line.replace(path.size(), 2, ": Ensoniq single sequence file, ");
    return line;
  }
  if (kind == formats::kKindSequenceBlock) {
    formats::SequenceBlockSplit split;
    formats::ReadResult read = SplitSequenceBlock(bytes, split);
    FileBank bank;
    std::string reason;
    // The bank comes from inside the block, so a fixed bank file name stands in for the file's
    // own, which would mislead a reader that goes by extension.
    if (!read.ok() || !ReadAnyBank(".ESQ", split.bankFile, bank, reason)) {
      listed = false;
      if (read.verdict == formats::Verdict::kTooLong) return path + ": longer than a sequence block can be (more than " + Bytes(formats::kSequenceBufferSize) + ")\n";
      return path + ": cut short: " + Bytes(bytes.size()) + ", an Ensoniq sequence block has at least " +
             Bytes(formats::kSequenceBlockLeastSize) + "\n";
    }
    // Taken only after the split succeeded, as a file shorter than the offset would wrap to a huge
    // size.
    std::size_t sequences = bytes.size() - formats::kBlockSequencesOffset;
    return path + ": Ensoniq all-sequence block, " + Bytes(sequences) + " of sequences, " +
           std::to_string(bank.count) + " patches\n" + Names(bank);
  }
  FileBank bank;
  std::string reason;
  // ListReadLimit may exceed what ReadAnyBank accepts, so the bytes are cut to its own limit.
  if (!ReadAnyBank(shown, bytes.first(std::min(bytes.size(), ReadLimit())), bank, reason)) {
    listed = false;
    return path + ": " + reason + "\n";
  }
  const formats::BankFormat& format = formats::BankFormatOf(shown, bytes);
  std::string what = format.firstByte == formats::kKindBankFile ? "bank file"
                     : format.least == 0               ? "system-exclusive dumps"
                                                       : std::string(format.name) + " bank";
  return path + ": " + what + ", " + std::to_string(bank.count) + (bank.count == 1 ? " patch\n" : " patches\n") +
         Names(bank);
}

}  // namespace collection
