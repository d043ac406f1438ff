#include "library/bankfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "config/settings.h"
#include "formats/bank_formats.h"
#include "library/bank_windows.h"
#include "platform/dos/dos.h"
#include "platform/machine/console.h"
#include "platform/machine/fault.h"
#include "toolbox/dosfile.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/prompts.h"

namespace library {

namespace {

constexpr uint16_t kBankFileModule = 0x0502;
constexpr std::size_t kLoadedCommentLength = 68;

// The file's DOS date and time, date in the high word; false when it cannot be read.
bool FileTimeStamp(toolbox::Str70 name, uint32_t& stamp, toolbox::DosResult& failure) {
  uint16_t handle = 0, time = 0, date = 0;
  failure = toolbox::OpenFile(name, handle, dos::kReadAccess, 0);
  if (failure) return false;
  failure = toolbox::GetFileDateTime(handle, time, date);
  toolbox::DosResult closed = toolbox::CloseFile(handle);
  if (!failure) failure = closed;
  if (failure) return false;
  stamp = (static_cast<uint32_t>(date) << 16) | time;
  return true;
}

// What a file gave, put into the bank under `bankName` and shown; the bank takes the time stamp
// of the file it was read from.
void TakeIntoBank(BankLetter letter, const toolbox::Str70& readFrom, const toolbox::Str70& bankName, const uint8_t* comment,
                  const uint8_t* patches, uint8_t saved) {
  Bank* bank = BankAt(letter);
  bank->fileName = bankName;
  std::memcpy(bank->comment.ch, comment, formats::kBankCommentSize);
  bank->comment.len = kLoadedCommentLength;
  for (std::size_t i = 0; i < formats::kBankPatchCount; ++i)
    std::memcpy(bank->patches[i].bytes, patches + i * formats::patchSize, formats::patchSize);
  bank->saved = saved;
  ShowBank(letter);
  toolbox::DosResult failure = 0;
  if (!FileTimeStamp(readFrom, bank->timeStamp, failure)) RaiseFault(toolbox::DosCode(failure), kBankFileModule, __LINE__);
}

// The name a bank read from a dump is saved under: in the bank directory, the dump's own name
// (the Linux one, not its short alias) with the extension .ESQ, so a Save writes a bank file
// there and never over the dump or into the folder it was downloaded to. The file is made in
// the dump's own case. A long name that does not fit takes the dump's short name instead.
// A "*" or "?" of the dump's name (a Linux name after a patch: PROG003_CLAV*2.syx) becomes
// "_", since a new file is never made under a name that reads as a pattern: the name offered
// is one the save can make.
toolbox::Str70 BankNameOfDump(const toolbox::Str70& dumpName) {
  auto baseOf = [](std::string_view name) {
    std::size_t start = name.find_last_of("\\/:");
    name.remove_prefix(start == std::string_view::npos ? 0 : start + 1);
    std::size_t dot = name.rfind('.');
    std::string base(name.substr(0, dot == std::string_view::npos || dot == 0 ? name.size() : dot));
    std::replace_if(base.begin(), base.end(), [](char c) { return c == '*' || c == '?'; }, '_');
    return base;
  };
  char host[4096];
  std::string own = dos::HostPathOf(dumpName.str().c_str(), host, sizeof host) ? std::string(host) : dumpName.str();
  own = own.substr(own.find_last_of('/') == std::string::npos ? 0 : own.find_last_of('/') + 1);
  std::replace_if(own.begin(), own.end(), [](char c) { return c == '*' || c == '?'; }, '_');
  toolbox::Str70 directory = config::settings.bankPath.empty() ? config::CurrentDirectoryName() : config::settings.bankPath;
  toolbox::AddBackslash(directory);
  for (const std::string& base : {baseOf(own), baseOf(dumpName.view())}) {
    if (base.empty() || directory.size() + base.size() + 4 > toolbox::Str70::capacity()) continue;
    toolbox::Str70 bankName = directory;
    bankName += base;
    toolbox::UpperCase(bankName);
    bankName += ".ESQ";
    dos::NoteTypedName(own);  // made as the dump spells its name: panels_Esqhits2.esq
    return bankName;
  }
  toolbox::Str70 bankName = std::string_view(baseOf(dumpName.view()));
  if (bankName.size() + 4 > toolbox::Str70::capacity()) bankName.resize(toolbox::Str70::capacity() - 4);
  bankName += ".ESQ";
  return bankName;
}

}  // namespace

bool LoadBankFile(BankLetter letter, std::string_view fileName) {
  Bank* bank = BankAt(letter);
  if (!bank) return false;
  toolbox::Str70 name(fileName);
  ui::ClearAndWrite(toolbox::ShortenPathToFit(" Loading " + name.str() + "...", 78));  // on its row

  static uint8_t buffer[formats::kBankLoadReadSize];
  uint16_t handle = 0, got = 0;
  if (toolbox::OpenFile(name, handle, dos::kReadAccess, 0)) {
    ui::ShowFileError("Error opening ", name, "...");
    return false;
  }
  if (toolbox::ReadFile(handle, formats::kBankLoadReadSize, buffer, got)) {
    toolbox::CloseFile(handle);
    ui::ShowFileError("Error reading ", name, "...");
    return false;
  }
  // The first bytes and the name tell the kind of bank file; a kind whose reader looks at more
  // (a file of dumps, up to one byte past the most it may hold) is read on to that.
  std::vector<uint8_t> bytes(buffer, buffer + got);
  const formats::BankFormat& format = formats::BankFormatOf(name.view(), bytes);
  for (uint16_t more = got; more > 0 && bytes.size() < format.readSize;) {
    static uint8_t chunk[4096];
    uint16_t want = static_cast<uint16_t>(std::min(sizeof chunk, format.readSize - bytes.size()));
    if (toolbox::ReadFile(handle, want, chunk, more)) {
      toolbox::CloseFile(handle);
      ui::ShowFileError("Error reading ", name, "...");
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + more);
  }
  if (toolbox::CloseFile(handle)) {
    ui::ShowFileError("Error closing ", name, "...");
    return false;
  }
  formats::BankImage image;
  formats::ReadResult read = format.read(std::span<const uint8_t>(bytes).first(std::min(bytes.size(), format.readSize)), image);
  if (!read.ok()) {
    ui::ShowFileError("", name, read.verdict == formats::Verdict::kIsSequence ? " is a sequence, not a bank." : " is not in the proper format.");
    return false;
  }
  // A bank from another kind of file (dumps, another librarian's bank) has no bank file yet:
  // it counts as unsaved, under a bank file's name of its own.
  bool ownFile = &format == &formats::BankFormats().front();
  TakeIntoBank(letter, name, ownFile ? name : BankNameOfDump(name), image.comment.data(), image.patches.data(), ownFile ? 1 : 0);
  return true;
}

namespace {

// The bank as a file keeps it: its comment (all 80 positions) and its 40 patches.
formats::BankImage ImageOf(const Bank& bank) {
  formats::BankImage image;
  std::memcpy(image.comment.data(), bank.comment.ch, formats::kBankCommentSize);
  image.patches.resize(formats::kBankDataSize);
  for (std::size_t i = 0; i < formats::kBankPatchCount; ++i)
    std::memcpy(image.patches.data() + i * formats::patchSize, bank.patches[i].bytes, formats::patchSize);
  image.count = formats::kBankPatchCount;
  return image;
}

}  // namespace

std::vector<uint8_t> BankFileImage(const Bank& bank) { return formats::BankFormats().front().write(ImageOf(bank), 0); }

bool WriteSavedFile(std::string_view fileName, std::span<const uint8_t> image, bool mayReplace, std::string_view noun) {
  // The new file takes the old one's place only when every byte of it was written. A name that
  // was free gets a new file that replaces nothing: one another program made there since is
  // written over only when the user says so.
  toolbox::DosResult failed = mayReplace ? toolbox::WriteWholeFile(fileName, image) : toolbox::WriteNewFile(fileName, image);
  if (failed == toolbox::ResultOf(dos::kFileExists) && !mayReplace) {
    if (!ui::AskOverwrite(fileName, noun)) return false;
    failed = toolbox::WriteWholeFile(fileName, image);
  }
  if (failed) {
    ui::ShowFileError("Error writing ", fileName, "...", toolbox::ReasonText(failed));
    return false;
  }
  return true;
}

bool SaveBankFile(BankLetter letter, bool mayReplace) {
  Bank* bank = BankAt(letter);
  if (!bank) return false;
  // The file is of the kind its name says: a .syx name gets the all-programs dump on the
  // configured channel, as the synthesizer sends it; .MDX and .BNK the other librarians'
  // banks; any other name this system's bank file.
  const formats::BankFormat* format = formats::BankFormatOfName(bank->fileName.view());
  uint8_t channel = static_cast<uint8_t>((config::settings.midiChannel - 1) & 0x0F);
  std::vector<uint8_t> image = format ? format->write(ImageOf(*bank), channel) : BankFileImage(*bank);

  if (!WriteSavedFile(bank->fileName.view(), image, mayReplace, ui::kBankToSave.noun)) {
    bank->saved = 0;
    return false;
  }
  bank->saved = 1;
  uint32_t stamp = 0;
  toolbox::DosResult failure = 0;
  if (FileTimeStamp(bank->fileName, stamp, failure)) bank->timeStamp = stamp;
  ShowBank(letter);
  return true;
}

bool AskAndSaveBank(BankLetter letter) {
  Bank* bank = BankAt(letter);
  if (!bank) return false;
  ui::ClearTopLines(ui::colours.status);
  toolbox::Str70 name = bank->fileName;
  bool agreed = ui::AskFileName(name, ui::kBankToSave);
  if (name.empty()) {
    ui::SetMenuNotice("Nothing was saved.");
    return false;
  }
  toolbox::Str70 previous = bank->fileName;
  bank->fileName = name;
  if (SaveBankFile(letter, agreed)) {
    // Where it went, as one would type it.
    ui::SetMenuNotice("Saved " + toolbox::HostPath(bank->fileName.view()) + ".");
    return true;
  }
  // Nothing was stored under the new name: the bank keeps the file it came from.
  bank->fileName = previous;
  ShowBank(letter);
  return false;
}

}  // namespace library
