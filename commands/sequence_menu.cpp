#include "commands/sequence_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "formats/sequence_file.h"
#include "library/transfers.h"
#include "midi/midi.h"
#include "platform/dos/dos.h"
#include "platform/machine/console.h"
#include "platform/machine/machine.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/prompts.h"

namespace commands {

namespace {

constexpr uint16_t kReadChunk = 32768;
constexpr std::size_t kEscapeEvery = 256;
constexpr std::string_view kNotASequenceFile = " is not a sequence file.";

const SequenceMessages* MessagesFor(uint8_t kind) {
  for (const SequenceMessages& m : kSequenceMessages)
    if (m.kind == kind) return &m;
  return nullptr;
}

// The data nybbles, ESC looked for every kEscapeEvery bytes; false when it stopped them.
bool SendDataNybbles(const std::vector<uint8_t>& data, midi::MidiStopCheck stop) {
  for (std::size_t i = 0; i < data.size() && !midi::MidiTimedOut(); i += kEscapeEvery) {
    if (stop && stop()) return false;
    midi::MidiSendNybbles(data.data() + i, std::min(kEscapeEvery, data.size() - i));
  }
  return true;
}

// How long a transmit listens for the answer to its size message.
constexpr uint64_t kSequenceAnswerWaitUs = 1000000;
constexpr std::string_view kNoRoomText = "Not sent: the synthesizer has no room for it.";
constexpr std::string_view kNoFreeSequenceText = "Not sent: the synthesizer has no free sequence.";

uint64_t answerDeadline = 0;
midi::MidiStopCheck answerStop = nullptr;
bool Stopped() { return answerStop && answerStop(); }
bool AnswerWaitOver() { return Stopped() || machine::Now() >= answerDeadline; }

// Listens (kSequenceAnswerWaitUs, ESC taken) for the receiver's answer to a size message: an
// empty message in the frame, accept or reject; to a one-sequence size message any other
// empty one means that no sequence location is free. Other messages are passed over. After an
// answer what has come with it is taken, without waiting for more: the data goes out at once,
// and every request drains the line before it anyway; after silence the line is drained.
SequenceAnswer ListenForSizeAnswer(bool oneSequence, midi::MidiStopCheck stop) {
  answerStop = stop;
  const uint8_t frame[] = {formats::kSysexStart, formats::kEnsoniqId, formats::kEsqFamily, static_cast<uint8_t>(config::settings.midiChannel - 1)};
  SequenceAnswer answer = SequenceAnswer::kSilence;
  answerDeadline = machine::Now() + kSequenceAnswerWaitUs;
  std::size_t at = 0;  // bytes of a message of ours so far: the frame, then the type
  uint8_t type = 0;
  uint8_t byte = 0;
  while (answer == SequenceAnswer::kSilence && midi::MidiReceiveOrStop(byte, AnswerWaitOver)) {
    if (byte >= midi::kFirstRealTime) continue;
    if (byte == formats::kSysexStart) {
      at = 1;
    } else if (at > 0 && at < sizeof frame) {
      at = byte == frame[at] ? at + 1 : 0;
    } else if (at == sizeof frame) {
      type = byte;
      ++at;
    } else if (at > sizeof frame) {
      at = 0;
      if (byte != formats::kSysexEnd) continue;
      if (type == formats::kSequenceAccept) answer = SequenceAnswer::kAccept;
      else if (type == formats::kSequenceReject) answer = SequenceAnswer::kReject;
      else if (oneSequence) answer = SequenceAnswer::kNoFreeSequence;
    }
  }
  midi::MidiDrain(stop, answer == SequenceAnswer::kSilence ? midi::kDrainQuietUs : 0);
  return Stopped() ? SequenceAnswer::kStopped : answer;
}

// The most a sequence file can hold: the header, the sequencer area and what a 16-bit size
// count announces.
constexpr std::size_t kLargestSequenceFile = formats::kSequenceDataOffset + formats::kSequencerAreaSize + 0xFFFF;

// Reads the file, at most kLargestSequenceFile + 1 bytes of it. 0 when read, else the message
// that says why not.
std::string_view ReadSequenceImage(toolbox::Str70& name, std::vector<uint8_t>& image) {
  uint16_t handle = 0;
  if (toolbox::OpenFile(name, handle, dos::kReadAccess, 0) != 0) return "Error opening ";
  // A device or FIFO is no sequence file (and might never end).
  if (toolbox::IsDevice(handle)) {
    toolbox::CloseFile(handle);
    return kNotASequenceFile;
  }
  std::vector<uint8_t> chunk(kReadChunk);
  for (;;) {
    uint16_t got = 0;
    if (toolbox::ReadFile(handle, kReadChunk, chunk.data(), got) != 0) {
      toolbox::CloseFile(handle);
      return "Error reading ";
    }
    image.insert(image.end(), chunk.begin(), chunk.begin() + got);
    if (got < kReadChunk || image.size() > kLargestSequenceFile) break;
  }
  toolbox::CloseFile(handle);
  return {};
}

}  // namespace

toolbox::Str70 SequenceFileName(std::string_view name, bool allSequences) {
  toolbox::Str70 result = name;
  if (!result.empty()) result[result.size() - 1] = allSequences ? 'A' : 'S';
  return result;
}

// The file image, written through a replacement: the old file (if any) stays until the end,
// and is replaced only when the receive has something to put there. False when it could not
// be written (reported).
bool WriteSequenceFile(uint16_t handle, const toolbox::Str70& name, const std::vector<uint8_t>& image) {
  toolbox::DosResult failed = toolbox::FinishFile(handle, image);
  // A file that another program made under a name that was free is written over only when the
  // user says so; no keeps it as it is.
  if (failed == toolbox::ResultOf(dos::kFileExists)) {
    if (!ui::AskOverwrite(name.view(), ui::kSequenceToReceive.noun)) return false;
    failed = toolbox::WriteWholeFile(name.view(), image);
  }
  if (failed) ui::ShowFileError("Error writing ", name, "...", toolbox::ReasonText(failed));
  return !failed;
}

std::string NameBeside(std::string_view whole, int n) {
  std::size_t part = whole.find_last_of("\\/:");
  part = part == std::string_view::npos ? 0 : part + 1;
  std::size_t dot = whole.rfind('.');
  if (dot == std::string_view::npos || dot < part) dot = whole.size();
  std::string_view stem = whole.substr(part, dot - part), ext = whole.substr(dot);
  const char number[] = {'_', static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), '\0'};
  std::size_t keep = stem.size() <= 8 && ext.size() <= 4 ? std::min<std::size_t>(stem.size(), 5) : stem.size();
  std::string result(whole.substr(0, part + keep));
  result += number;
  result += ext;
  return result;
}

std::size_t LargestSequenceData(uint8_t kind) {
  return 0xFFFF + (kind == formats::kKindOneSequence ? 0 : formats::kSequencerAreaSize);
}

bool SequenceDump::CountHolds(uint8_t kind) const { return commands::CountHolds(kind, count, data.size()); }

SequenceDump ReadSequenceDump(uint8_t kind, void (*sized)(uint16_t count)) {
  const SequenceMessages* messages = MessagesFor(kind);
  SequenceDump dump;
  // The size message: the count as two data bytes (four nybbles), checked like every answer.
  midi::MidiAnswer answer;
  uint8_t low = 0, high = 0;
  dump.sized = answer.Header(messages->sizeType) && answer.Byte(low) && answer.Byte(high) && answer.End();
  if (!dump.sized) {
    dump.end = answer.status == midi::MidiRead::kEnded ? midi::MidiRead::kDataError : answer.status;
    return dump;
  }
  dump.count = static_cast<uint16_t>(low | high << 8);
  if (sized) sized(dump.count);
  // The data message, to its end mark: the count does not limit it.
  std::size_t largest = LargestSequenceData(kind);
  midi::MidiLongestAnswer(formats::kFrameHeaderSize + 2 * largest + 1);
  midi::MidiAnswer data;
  if (data.Header(messages->dataType)) {
    uint8_t byte = 0;
    while (data.Byte(byte)) {
      if (dump.data.size() == largest) {
        data.status = midi::MidiRead::kDataError;
        dump.shifted = true;
        break;
      }
      dump.data.push_back(byte);
    }
    // An end between the two nybbles of a pair: a byte was lost or added somewhere.
    if (data.oddEnd) {
      data.status = midi::MidiRead::kDataError;
      dump.shifted = true;
    }
  }
  dump.end = data.status;
  if (dump.shifted) dump.data.clear();
  return dump;
}

namespace {

void ShowSize(uint16_t count) { console::Write("Size = " + std::to_string(count)); }

// What the user is told when a clean dump did not hold the bytes its size message announced.
toolbox::Str80 CountNotice(const SequenceDump& dump) {
  return toolbox::Str80("Kept all " + std::to_string(dump.data.size()) + " data bytes; the size message announced " +
               std::to_string(AnnouncedBytes(dump.count)) + ".");
}

// " N data bytes" with the noun's number right.
std::string DataBytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " data byte" : " data bytes"); }

// Writes the image to a file that nothing had: `name` itself when `asNamed`, else the first
// name beside it that no file has, in the case of the file beside which it stands. The file
// name written as the program shows it, or empty when none could be (reported).
toolbox::Str70 WriteNewSequenceFile(const toolbox::Str70& name, bool asNamed, const std::vector<uint8_t>& image) {
  constexpr int kBeside = 99;
  std::string spelled = toolbox::SpelledAsMade(name.view());
  for (int n = asNamed ? 0 : 1; n <= kBeside; ++n) {
    std::string candidate = n == 0 ? std::string(name.view()) : NameBeside(spelled, n);
    toolbox::DosResult r = toolbox::WriteNewFile(candidate, image);
    toolbox::Str70 shown = toolbox::FileNamePart(candidate);
    toolbox::UpperCase(shown);
    if (!r) return shown;
    if (r == toolbox::ResultOf(dos::kFileExists)) continue;
    ui::ShowFileError("Error writing ", candidate, "...", toolbox::ReasonText(r));
    return {};
  }
  ui::ShowFileError("Error creating ", NameBeside(name.view(), kBeside), "...",
                    toolbox::ReasonText(toolbox::ResultOf(dos::kFileExists)));
  return {};
}

// Puts a dump that did not come whole, clean and consistent with its count where it harms
// nothing: under the name typed when no file has it, else under a new name beside it. Gives
// what the user is told after the transfer's own report: which file holds what, and that the
// old file is unchanged.
std::string KeepDoubtfulDump(toolbox::Str70 fileName, const SequenceDump& dump, const std::vector<uint8_t>& image,
                             bool incomplete) {
  bool old = toolbox::FileExists(fileName);
  std::string unchanged = old ? "; " + toolbox::FileNamePart(fileName.view()).str() + " is unchanged." : ".";
  toolbox::Str70 kept;
  // Beside a file, a dump is kept only when some of its data came.
  if (dump.Keep() && !(old && dump.data.empty())) kept = WriteNewSequenceFile(fileName, !old, image);
  if (kept.empty()) return old ? "Nothing was kept" + unchanged : std::string();
  std::string held = kept.str();
  std::size_t n = dump.data.size();
  if (n == 0) return "No data came; " + held + " holds only the size count" + unchanged;
  if (!incomplete) return "The " + DataBytes(n) + " are in " + held + ", which may be damaged" + unchanged;
  return "The " + DataBytes(n) + " that came clean " + (n == 1 ? "is" : "are") + " in " + held +
         ", which is incomplete" + unchanged;
}

}  // namespace

void ReceiveSequences(uint8_t number, std::string_view name, bool mayReplace) {
  bool all = number == 0;
  ui::ClearAndWrite(" Receiving sequence...");
  library::ShowWaiting(kSequenceWaitingColumn);
  ui::SetColour(ui::colours.status);
  console::GotoXY(24, 1);
  midi::MidiPrepare();
  midi::SendKeyCodes(midi::KeyCodeUse::kSequencer);

  toolbox::Str70 fileName = SequenceFileName(name, all);
  uint16_t handle = 0;
  toolbox::DosResult r = mayReplace ? toolbox::CreateReplacement(fileName, handle) : toolbox::CreateNewFile(fileName, handle);
  if (r == toolbox::ResultOf(dos::kFileExists)) {
    if (!ui::AskOverwrite(fileName.view(), ui::kSequenceToReceive.noun)) {
      midi::SendKeyCodes(midi::KeyCodeUse::kSequencer);
      return;
    }
    r = toolbox::CreateReplacement(fileName, handle);
  }
  if (r) {
    ui::ShowFileError("Error creating ", fileName, "...", toolbox::ReasonText(r));
    midi::SendKeyCodes(midi::KeyCodeUse::kSequencer);
    return;
  }
  formats::SequenceKind kind = formats::SequenceKindFor(all, config::settings.synthModel);
  midi::SendRequest(kind.requestType);
  toolbox::SetCursorShape(toolbox::screenState.cursorNormal);
  SequenceDump dump = ReadSequenceDump(kind.kind, ShowSize);

  // The synthesizer is given its panel back and the file put in place before any message
  // waits for a key, so that nothing received is lost if the user never comes back.
  // After a receive that timed out the key codes still go; every report waits for the end.
  bool timedOut = midi::MidiTimedOut();
  if (midi::midiError == midi::MidiError::kTimedOut) midi::midiError = midi::MidiError::kNone;
  toolbox::SetCursorShape(toolbox::screenState.cursorHidden);
  if (!midi::MidiTimedOut()) midi::SendKeyCodes(midi::KeyCodeUse::kSequencer);
  std::vector<uint8_t> image(formats::kSequenceDataOffset, 0);
  image[0] = kind.kind;
  image[formats::kSequenceCountOffset] = static_cast<uint8_t>(dump.count & 0xFF);
  image[formats::kSequenceCountOffset + 1] = static_cast<uint8_t>(dump.count >> 8);
  image.insert(image.end(), dump.data.begin(), dump.data.end());
  // Only a dump that came whole, clean and consistent with its count takes the file's place;
  // any other is kept where it replaces nothing.
  bool whole = dump.Keep() && dump.end == midi::MidiRead::kEnded;
  bool countHolds = dump.CountHolds(kind.kind);
  std::string where;
  if (whole && countHolds) {
    WriteSequenceFile(handle, fileName, image);
  } else {
    toolbox::DiscardFile(handle);
    where = KeepDoubtfulDump(fileName, dump, image, !whole);
  }
  if (dump.end == midi::MidiRead::kDataError)
    ui::ShowError(midi::kMidiDataErrorText);
  else if (whole && !countHolds)
    ui::ShowError(CountNotice(dump));
  if (timedOut) midi::MidiTimeOut();
  midi::MidiTimeoutReport();
  if (!where.empty()) ui::ShowError(where);
}

void TransmitSequences(std::string_view name) {
  toolbox::Str70 fileName = name;
  std::vector<uint8_t> image;
  std::string_view problem = ReadSequenceImage(fileName, image);
  if (problem == kNotASequenceFile) {
    ui::ShowFileError("", fileName, kNotASequenceFile);
    return;
  }
  if (!problem.empty()) {
    ui::ShowFileError(problem, fileName, "...");
    return;
  }
  formats::SequenceFileParts parts;
  const SequenceMessages* messages = nullptr;
  if (formats::ReadSequenceFile(image, parts).ok()) messages = MessagesFor(parts.kind);
  if (!messages) {
    ui::ShowFileError("", fileName, kNotASequenceFile);
    return;
  }
  // More data than the size count can announce (after the sequencer area of all sequences).
  if (parts.data.size() > LargestSequenceData(parts.kind)) {
    ui::ShowFileError("", fileName, " is too large for a sequence file.");
    return;
  }
  // A file whose data and count disagree (a receive that lost bytes keeps one beside the old
  // file) is sent only when the user says so; the synthesizer may refuse it.
  if (!CountHolds(parts.kind, parts.sizeCount, parts.data.size())) {
    std::string question = toolbox::FileNamePart(fileName.view()).str() + ": " + DataBytes(parts.data.size()) +
                           ", count says " + std::to_string(AnnouncedBytes(parts.sizeCount)) + ". Send anyway?";
    if (ui::AskYesNo(question) != 'Y') return;
  }

  ui::ClearAndWrite(" Transmitting sequence...  Hit [ESC] to abort...");
  midi::MidiPrepare();
  library::ClearEscape();
  SequenceAnswer answer = SendSequenceParts(parts, library::EscapeTyped);
  if (answer == SequenceAnswer::kReject) ui::ShowError(kNoRoomText);
  else if (answer == SequenceAnswer::kNoFreeSequence) ui::ShowError(kNoFreeSequenceText);
  else if (answer == SequenceAnswer::kStopped) ui::ShowError("Transmit aborted.");
  midi::MidiTimeoutReport();
}

SequenceAnswer SendSequenceParts(const formats::SequenceFileParts& parts, midi::MidiStopCheck stop) {
  const SequenceMessages* messages = MessagesFor(parts.kind);
  if (!messages) return SequenceAnswer::kStopped;
  midi::SendKeyCodes(midi::KeyCodeUse::kSequencer);
  // The size message with the file's count; the data message follows when the synthesizer
  // accepts it, or says nothing (as the synthesizers themselves send to a silent receiver).
  midi::SendSysexHeader();
  midi::MidiSend(messages->sizeType);
  for (uint8_t n : formats::SizeCountNybbles(parts.sizeCount)) midi::MidiSend(n);
  midi::MidiSend(formats::kSysexEnd);
  SequenceAnswer answer = ListenForSizeAnswer(parts.kind == formats::kKindOneSequence, stop);
  if (answer == SequenceAnswer::kAccept || answer == SequenceAnswer::kSilence) {
    midi::SendSysexHeader();
    midi::MidiSend(messages->dataType);
    // Stopped, the message is closed at once: the synthesizer refuses a short one.
    if (!SendDataNybbles(parts.data, stop)) answer = SequenceAnswer::kStopped;
    midi::MidiSend(formats::kSysexEnd);
  }
  return answer;
}

void SequenceReceiveCommand(bool allSequences) {
  uint8_t number = 0;
  if (!allSequences) {
    ui::ClearAndWrite(" Sequence number to receive [1-60]? ");
    int16_t n = ui::EditNumber(0);
    if (n < 1 || n > 60) return;
    number = static_cast<uint8_t>(n);
  }
  toolbox::Str70 name;
  bool agreed = ui::AskFileName(name, ui::kSequenceToReceive);
  if (name.empty()) return;
  // The question is asked about the file that will be written, unless it was asked already.
  toolbox::Str70 written = SequenceFileName(name, allSequences);
  if (!(written == name)) {
    agreed = toolbox::FileExists(written);
    if (agreed && !ui::AskOverwrite(written.view(), ui::kSequenceToReceive.noun)) return;
  }
  ReceiveSequences(number, name, agreed);
}

void SequenceTransmitCommand() {
  toolbox::Str70 name;
  ui::AskFileName(name, ui::kSequenceToTransmit);
  if (!name.empty()) TransmitSequences(name);
}

}  // namespace commands
