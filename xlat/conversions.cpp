// The ten conversions: read the input in one read, check it, map it, write the output in one
// write.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "formats/bank_file.h"
#include "formats/ensoniq_sequence.h"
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
  std::vector<uint8_t> bankInput;  // a bank conversion's input, as much as its reader looks at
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
  RaiseFileFault(code, kModuleConversions, line, TypedName(path), words);
}

// Reads at most `size` bytes of the file, in one read when they fit one (65535 bytes).
std::span<const uint8_t> ReadInto(const toolbox::Str80& name, uint8_t* buffer, std::size_t size) {
  toolbox::Str80 path = name;
  uint16_t handle = 0;
  std::size_t total = 0;
  if (toolbox::DosResult r = toolbox::OpenFile(path, handle, dos::kReadAccess, 0)) FileFault(toolbox::DosCode(r), __LINE__, path, toolbox::DosCode(r));
  while (total < size) {
    uint16_t want = static_cast<uint16_t>(std::min<std::size_t>(size - total, UINT16_MAX));
    uint16_t count = 0;
    if (toolbox::DosResult r = toolbox::ReadFile(handle, want, buffer + total, count))
      FileFault(toolbox::DosCode(r), __LINE__, path, toolbox::DosCode(r), handle);
    total += count;
    if (count < want) break;
  }
  if (toolbox::DosResult r = toolbox::CloseFile(handle)) FileFault(toolbox::DosCode(r), __LINE__, path, toolbox::DosCode(r));
  return std::span<const uint8_t>(buffer, total);
}

// Writes the file. It takes the place of an old file of that name only when all of it was
// written, so a failure leaves neither a partial file nor a lost old one; a full disk is the
// disk write error. A name that was free when it was asked about gets a file that replaces
// nothing: one that another program made there since is written over only when the user says
// so to the question that then comes.
void WriteOutput(const toolbox::Str80& name, std::span<const uint8_t> bytes) {
  const auto& agreed = converter.mayReplace;
  bool mayReplace = std::find(agreed.begin(), agreed.end(), name.view()) != agreed.end();
  toolbox::DosResult r = mayReplace ? toolbox::WriteWholeFile(name.view(), bytes) : toolbox::WriteNewFile(name.view(), bytes);
  if (r == toolbox::ResultOf(dos::kFileExists) && !mayReplace) {
    ConfirmOverwrite(name);
    r = toolbox::WriteWholeFile(name.view(), bytes);
  }
  if (r) {
    uint16_t code = toolbox::DosCode(r);
    FileFault(code == dos::kWriteFault ? fault::kDiskWriteError : code, __LINE__, name, code);
  }
}

void ErrorMessage(std::string_view message) {
  BeginError();
  tt::Write(message);
  EndError();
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

// A bank input is read by its format's reader: at most as much of it as that reader looks at.
bool ReadBankForConversion(const toolbox::Str80& name, const formats::BankFormat& format, formats::BankImage& bank) {
  tt::LineEnd();
  tt::Write("Reading...  ");
  buffers.bankInput.resize(format.readSize);
  std::span<const uint8_t> bytes = ReadInto(name, buffers.bankInput.data(), format.readSize);
  formats::ReadResult result = format.read(bytes, bank);
  if (result.verdict == formats::Verdict::kIsSequence) {
    RefuseOnProgressLine("ERROR: The input file you selected is an Ensoniq single sequence file.");
    EndProgram(kXlatWrongInput);
  }
  if (!result.ok()) {
    RefuseOnProgressLine(kNotProperFormat);
    return false;
  }
  tt::Write("Converting...  ");
  return true;
}

// The input is read by the reader of its own extension when that is one of the conversion's
// input format (a .SYX file of dumps for MIDIex), else by the format's first reader.
bool ConvertBank(const ConversionSpec& conversion, const toolbox::Str80& inputName, const toolbox::Str80& outputName) {
  BankConversion pair = BankFormatsOf(conversion);
  const formats::BankFormat* own = formats::BankFormatOfName(inputName);
  const formats::BankFormat& reader = own && own->name == pair.from->name ? *own : *pair.from;
  formats::BankImage bank;
  if (!ReadBankForConversion(inputName, reader, bank)) return false;
  tt::Write("Writing...  ");
  WriteOutput(outputName, pair.to->write(bank, 0));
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
    tt::Write(ShownName(byDefault));
    tt::Write("]? ");
    tt::ClearToEndOfLine();
    int x = tt::WhereX(), y = tt::WhereY();
    std::string answer;
    tt::ReadLine(answer, toolbox::Str80::capacity());  // no more answers: the name offered
    toolbox::Str80 name = CompletedName(answer, ".VQA");
    if (name.empty()) name = byDefault;
    tt::GoToXY(x, y);
    tt::Write(ShownName(name));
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
