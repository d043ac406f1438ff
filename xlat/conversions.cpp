// The ten conversions: read the input in one read, check it, map it, write the output in one
// write.
#include <span>
#include <string>
#include <vector>

#include "formats/bank_file.h"
#include "formats/ensoniq_sequence.h"
#include "formats/sysex_bank.h"
#include "formats/syx_bank.h"
#include "platform/dos/dos.h"
#include "platform/host/teletype.h"
#include "toolbox/dosfile.h"
#include "xlat/converter.h"

namespace xlat {

namespace tt = teletype;

namespace {

constexpr std::size_t kBankBufferSize = 8200;
// One byte more than a sequence file may have, so that a longer file is seen and refused.
constexpr std::size_t kSequenceReadSize = formats::kSequenceBufferSize + 1;

struct ConversionBuffers {
  uint8_t bank[kBankBufferSize];
  uint8_t syx[formats::kSyxReadLimit];
  uint8_t sequence[kSequenceReadSize];
  uint8_t merge[kSequenceReadSize];  // the sequence file joined into a block
};
ConversionBuffers buffers;

constexpr std::string_view kNotProperFormat = "ERROR: The input file is not in the proper format.";

// A fault over the file, with the system's words for `error`; taken before anything else is
// asked of the system.
[[noreturn]] void FileFault(uint16_t code, uint16_t line, const toolbox::Str80& path, uint16_t error, uint16_t closing = 0) {
  std::string words = dos::ErrorText(error);
  if (closing) toolbox::CloseFile(closing);
  RaiseFileFault(code, kModuleConversions, line, path.view(), words);
}

// Reads at most `size` bytes of the file in one read.
std::span<const uint8_t> ReadInto(const toolbox::Str80& name, uint8_t* buffer, std::size_t size) {
  toolbox::Str80 path = name;
  uint16_t handle = 0;
  uint16_t count = 0;
  if (toolbox::DosResult r = toolbox::OpenFile(path, handle, dos::kReadAccess, 0)) FileFault(toolbox::DosCode(r), __LINE__, path, toolbox::DosCode(r));
  if (toolbox::DosResult r = toolbox::ReadFile(handle, static_cast<uint16_t>(size), buffer, count))
    FileFault(toolbox::DosCode(r), __LINE__, path, toolbox::DosCode(r), handle);
  if (toolbox::DosResult r = toolbox::CloseFile(handle)) FileFault(toolbox::DosCode(r), __LINE__, path, toolbox::DosCode(r));
  return std::span<const uint8_t>(buffer, count);
}

// Writes the file. It takes the place of an old file of that name only when all of it was
// written, so a failure leaves neither a partial file nor a lost old one; a full disk is the
// disk write error.
void WriteOutput(const toolbox::Str80& name, std::span<const uint8_t> bytes) {
  if (toolbox::DosResult r = toolbox::WriteWholeFile(name.view(), bytes)) {
    uint16_t code = toolbox::DosCode(r);
    FileFault(code == dos::kWriteFault ? fault::kDiskWriteError : code, __LINE__, name, code);
  }
}

void ErrorMessage(std::string_view message) {
  tt::SetColour(tt::kWhite);
  tt::Bell();
  tt::Write(message);
  tt::SetColour(tt::kLightGrey);
}

// A refusal that ends the program at once.
[[noreturn]] void WrongKind(std::string_view message) {
  ErrorMessage(message);
  EndProgram(kXlatWrongInput);
}

// The progress line's word is replaced by the message.
void RefuseOnProgressLine(std::string_view message) {
  tt::CarriageReturn();
  tt::ClearToEndOfLine();
  ErrorMessage(message);
}

bool ReadSysexBankFile(const toolbox::Str80& name, formats::SysexBankLayout layout, std::vector<uint8_t>& data) {
  tt::LineEnd();
  tt::Write("Reading...  ");
  std::span<const uint8_t> bytes = ReadInto(name, buffers.bank, layout.leastSize);
  if (!formats::ReadSysexBank(bytes, layout, data).ok()) {
    RefuseOnProgressLine(kNotProperFormat);
    return false;
  }
  tt::Write("Converting...  ");
  return true;
}

// A .SYX input is read as Bank Load reads one: an all-programs dump, or 1 to 40 single-program
// dumps into patches 1 onwards (the rest blank). A file that fills the whole read is too long.
bool ReadSyxFileForConversion(const toolbox::Str80& name, std::vector<uint8_t>& data) {
  tt::LineEnd();
  tt::Write("Reading...  ");
  std::span<const uint8_t> bytes = ReadInto(name, buffers.syx, sizeof buffers.syx);
  formats::SyxBank syx;
  if (bytes.size() >= sizeof buffers.syx || !formats::ReadSyxBank(bytes, syx).ok()) {
    RefuseOnProgressLine(kNotProperFormat);
    return false;
  }
  tt::Write("Converting...  ");
  data.assign(syx.patches.begin(), syx.patches.end());
  return true;
}

bool ReadBankFileForConversion(const toolbox::Str80& name, std::vector<uint8_t>& data) {
  tt::LineEnd();
  tt::Write("Reading...  ");
  std::span<const uint8_t> bytes = ReadInto(name, buffers.bank, formats::kBankFileSize);
  formats::BankFileParts parts;
  formats::ReadResult result = formats::ReadBankFile(bytes, parts);
  if (result.verdict == formats::Verdict::kIsSequence) {
    RefuseOnProgressLine("ERROR: The input file you selected is an Ensoniq single sequence file.");
    EndProgram(kXlatWrongInput);
  }
  if (!result.ok()) {
    RefuseOnProgressLine(kNotProperFormat);
    return false;
  }
  tt::Write("Converting...  ");
  data.assign(parts.patches.begin(), parts.patches.end());
  return true;
}

bool ConvertBank(const ConversionSpec& conversion, const toolbox::Str80& inputName, const toolbox::Str80& outputName) {
  std::vector<uint8_t> data;
  bool read = false;
  if (ExtensionOf(inputName) == ".SYX") read = ReadSyxFileForConversion(inputName, data);
  else if (conversion.inputExt == ".MDX") read = ReadSysexBankFile(inputName, formats::kMidiex, data);
  else if (conversion.inputExt == ".BNK") read = ReadSysexBankFile(inputName, formats::kEsqlib, data);
  else read = ReadBankFileForConversion(inputName, data);
  if (!read) return false;

  tt::Write("Writing...  ");
  if (conversion.outputExt == ".MDX") WriteOutput(outputName, formats::WriteSysexBank(data, formats::kMidiex));
  else if (conversion.outputExt == ".BNK") WriteOutput(outputName, formats::WriteSysexBank(data, formats::kEsqlib));
  else WriteOutput(outputName, formats::WriteBankFile(data));
  return true;
}

bool SplitBlock(const toolbox::Str80& inputName, const toolbox::Str80& outputName) {
  tt::LineEnd();
  std::span<const uint8_t> block = ReadInto(inputName, buffers.sequence, kSequenceReadSize);
  tt::Write("Reading...  ");
  formats::SequenceBlockSplit split;
  formats::ReadResult result = formats::SplitSequenceBlock(block, split);
  if (result.verdict == formats::Verdict::kWrongKind) {
    tt::LineEnd();
    WrongKind("ERROR: The input file you selected is not an Ensoniq Sequence Block File.");
  }
  if (!result.ok()) {
    ErrorMessage(kNotProperFormat);
    return false;
  }
  tt::Write("Converting...  ");
  WriteOutput(outputName, split.bankFile);
  tt::Write("Writing...  ");
  WriteOutput(converter.sequenceName, split.sequenceFile);
  return true;
}

// Asks for the sequence file that goes into the block, until one that exists is named.
toolbox::Str80 AskSequenceName(const toolbox::Str80& outputName) {
  toolbox::Str80 byDefault = BaseOf(outputName);
  byDefault += ".VQA";
  tt::LineEnd();
  for (;;) {
    tt::CarriageReturn();
    tt::Write("What is the name of the sequence you wish to use [");
    tt::Write(byDefault);
    tt::Write("]? ");
    tt::ClearToEndOfLine();
    int x = tt::WhereX(), y = tt::WhereY();
    std::string answer;
    tt::ReadLine(answer, toolbox::Str80::capacity());  // no more answers: the name offered
    toolbox::Str80 name = CompletedName(answer, ".VQA");
    if (name.empty()) name = byDefault;
    tt::GoToXY(x, y);
    tt::Write(name);
    tt::ClearToEndOfLine();
    if (FileCanBeOpened(name)) return name;
    ReportMissingFile(name);
    if (tt::InputEnded()) EndProgram(kXlatStoppedByUser);
  }
}

bool JoinBlock(const toolbox::Str80& inputName, const toolbox::Str80& outputName) {
  tt::LineEnd();
  std::span<const uint8_t> bankBytes = ReadInto(inputName, buffers.bank, kBankBufferSize);
  formats::BankFileParts bank;
  formats::ReadResult result = formats::ReadBankFile(bankBytes, bank);
  if (result.verdict == formats::Verdict::kWrongKind || result.verdict == formats::Verdict::kIsSequence)
    WrongKind("ERROR: The input file you selected is not an Ensoniq/Blank/VD:ESQ Bank.");
  if (!result.ok()) {
    ErrorMessage(kNotProperFormat);
    return false;
  }

  ListInputFiles("", ".VQA", true);
  toolbox::Str80 sequenceName = AskSequenceName(outputName);

  tt::LineEnd();
  tt::LineEnd();
  tt::Write("Reading...  ");
  std::span<const uint8_t> sequenceFile = ReadInto(sequenceName, buffers.merge, kSequenceReadSize);
  std::vector<uint8_t> block;
  if (!formats::JoinSequenceBlock(bank, sequenceFile, block).ok()) {
    ErrorMessage(kNotProperFormat);
    return false;
  }
  tt::Write("Converting...  ");
  tt::Write("Writing...  ");
  WriteOutput(outputName, block);
  return true;
}

bool ConvertSingle(const ConversionSpec& conversion, const toolbox::Str80& inputName, const toolbox::Str80& outputName) {
  tt::LineEnd();
  tt::Write("Reading...  ");
  std::span<const uint8_t> file = ReadInto(inputName, buffers.sequence, kSequenceReadSize);
  std::vector<uint8_t> converted;
  bool toVd = conversion.code == '9';
  formats::ReadResult result = toVd ? formats::EnsoniqToVdSingleSequence(file, converted) : formats::VdToEnsoniqSingleSequence(file, converted);
  if (result.verdict == formats::Verdict::kWrongKind) {
    tt::LineEnd();
    WrongKind(toVd ? "ERROR: The input file you selected is not an Ensoniq Single Sequence File."
                   : "ERROR: The input file you selected is not a VD Single Sequence File.");
  }
  if (!result.ok()) {
    ErrorMessage(kNotProperFormat);
    return false;
  }
  tt::Write("Converting...  ");
  tt::Write("Writing...  ");
  WriteOutput(outputName, converted);
  return true;
}

}  // namespace

bool RunConversion(const ConversionSpec& conversion, toolbox::Str80& inputName, toolbox::Str80& outputName) {
  GetConversionNames(conversion, inputName, outputName);
  switch (conversion.code) {
    case '7':
      return SplitBlock(inputName, outputName);
    case '8':
      return JoinBlock(inputName, outputName);
    case '9':
    case '0':
      return ConvertSingle(conversion, inputName, outputName);
    default:
      return ConvertBank(conversion, inputName, outputName);
  }
}

}  // namespace xlat
