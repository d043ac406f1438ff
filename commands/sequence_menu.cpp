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
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/prompts.h"

namespace {

constexpr uint16_t kReadChunk = 32768;
constexpr uint16_t kWriteChunk = 32768;
constexpr std::size_t kEscapeEvery = 256;
constexpr std::string_view kNotASequenceFile = " is not a sequence file.";

void FileMessage(std::string_view before, std::string_view name, std::string_view after) {
  Str80 text;
  text += before;
  text += name;
  text += after;
  ShowError(text);
}

const SequenceMessages* MessagesFor(uint8_t kind) {
  for (const SequenceMessages& m : kSequenceMessages)
    if (m.kind == kind) return &m;
  return nullptr;
}

// The data nybbles, ESC looked for every kEscapeEvery bytes; false when it stopped them.
bool SendDataNybbles(const std::vector<uint8_t>& data) {
  for (std::size_t i = 0; i < data.size() && !midiTimedOut; i += kEscapeEvery) {
    if (EscapeTyped()) return false;
    MidiSendNybbles(data.data() + i, std::min(kEscapeEvery, data.size() - i));
  }
  return true;
}

// The most a sequence file can hold: the header, the sequencer area and what a 16-bit size
// count announces.
constexpr std::size_t kLargestSequenceFile = kSequenceDataOffset + kSequencerAreaSize + 0xFFFF;

// Reads the file, at most kLargestSequenceFile + 1 bytes of it. 0 when read, else the message
// that says why not.
std::string_view ReadSequenceImage(Str70& name, std::vector<uint8_t>& image) {
  uint16_t handle = 0;
  if (OpenFile(name, handle, dos::kReadAccess, 0) != 0) return "Error opening ";
  uint16_t info = 0;
  // A device or FIFO is no sequence file (and might never end).
  if (dos::GetDeviceInformation(handle, info) != dos::kOk || (info & dos::kIsDevice)) {
    CloseFile(handle);
    return kNotASequenceFile;
  }
  std::vector<uint8_t> chunk(kReadChunk);
  for (;;) {
    uint16_t got = 0;
    if (ReadFile(handle, kReadChunk, chunk.data(), got) != 0) {
      CloseFile(handle);
      return "Error reading ";
    }
    image.insert(image.end(), chunk.begin(), chunk.begin() + got);
    if (got < kReadChunk || image.size() > kLargestSequenceFile) break;
  }
  CloseFile(handle);
  return {};
}

}  // namespace

Str70 SequenceFileName(std::string_view name, bool allSequences) {
  Str70 result = name;
  if (!result.empty()) result[result.size() - 1] = allSequences ? 'A' : 'S';
  return result;
}

// The file image, written through a replacement: the old file (if any) stays until the end,
// and is replaced only when the receive has something to put there. False when it could not
// be written (reported).
bool WriteSequenceFile(uint16_t handle, const Str70& name, const std::vector<uint8_t>& image) {
  bool ok = true;
  for (std::size_t at = 0; at < image.size() && ok; at += kWriteChunk) {
    uint16_t part = static_cast<uint16_t>(std::min<std::size_t>(kWriteChunk, image.size() - at));
    uint16_t written = 0;
    ok = WriteFile(handle, part, image.data() + at, written) == 0 && written == part;
  }
  ok = CloseFile(handle) == 0 && ok;
  if (!ok) FileMessage("Error writing ", name, "...");
  return ok;
}

void ReceiveSequences(uint8_t number, std::string_view name) {
  bool all = number == 0;
  ClearTopLines(colours.status);
  console::Write(" Receiving sequence...");
  ShowWaiting(kSequenceWaitingColumn);
  SetColour(colours.status);
  console::GotoXY(24, 1);
  MidiPrepare();
  SendKeyCodes(KeyCodeUse::kSequencer);

  Str70 fileName = SequenceFileName(name, all);
  uint16_t handle = 0;
  if (dos::CreateReplacement(fileName.c_str(), 0, handle) != dos::kOk) {
    FileMessage("Error creating ", fileName, "...");
    SendKeyCodes(KeyCodeUse::kSequencer);
    return;
  }
  SequenceKind kind = SequenceKindFor(all, settings.synthModel);
  const SequenceMessages* messages = MessagesFor(kind.kind);
  std::vector<uint8_t> image(kSequenceDataOffset, 0);
  image[0] = kind.kind;

  SendRequest(kind.requestType);
  SetCursorShape(screenState.cursorNormal);

  // The size message: the count as two data bytes (four nybbles), checked like every answer.
  MidiAnswer answer;
  uint8_t low = 0, high = 0;
  bool sized = answer.Header(messages->sizeType) && answer.Byte(low) && answer.Byte(high) && answer.End();
  uint16_t count = static_cast<uint16_t>(low | high << 8);
  bool keep = sized;
  bool dataError = !sized && !midiTimedOut;
  if (sized) {
    image[kSequenceCountOffset] = low;
    image[kSequenceCountOffset + 1] = high;
    console::Write("Size = " + std::to_string(count));
    // The data message holds the sequencer area (all sequences) and the `count` bytes.
    std::size_t expected = count + (all ? kSequencerAreaSize : 0);
    MidiAnswer data;
    if (data.Header(messages->dataType)) {
      uint8_t byte = 0;
      std::size_t got = 0;
      while (got < expected && data.Byte(byte)) {
        image.push_back(byte);
        ++got;
      }
      if (got == expected) data.End();
      // An end before the count, or data beyond it: bytes were lost or added at a place nobody
      // can know, so none of the data is whole.
      bool miscounted = data.status == MidiRead::kEnded ? got != expected : got == expected && data.Overlong();
      if (miscounted) {
        keep = false;
        image.resize(kSequenceDataOffset);
      }
      dataError = miscounted || data.status == MidiRead::kDataError;
    } else {
      dataError = data.status == MidiRead::kDataError;
    }
  }
  if (dataError) ShowError(kMidiDataErrorText);
  MidiTimeoutReport();
  SetCursorShape(screenState.cursorHidden);
  SendKeyCodes(KeyCodeUse::kSequencer);
  if (keep)
    WriteSequenceFile(handle, fileName, image);
  else
    dos::Discard(handle);
}

void TransmitSequences(std::string_view name) {
  Str70 fileName = name;
  std::vector<uint8_t> image;
  std::string_view problem = ReadSequenceImage(fileName, image);
  if (problem == kNotASequenceFile) {
    FileMessage("", fileName, kNotASequenceFile);
    return;
  }
  if (!problem.empty()) {
    FileMessage(problem, fileName, "...");
    return;
  }
  SequenceFileParts parts;
  const SequenceMessages* messages = nullptr;
  if (ReadSequenceFile(image, parts).ok()) messages = MessagesFor(parts.kind);
  if (!messages) {
    FileMessage("", fileName, kNotASequenceFile);
    return;
  }
  // More data than the size count can announce (after the sequencer area of all sequences).
  std::size_t largest = 0xFFFF + (parts.kind == kKindOneSequence ? 0 : kSequencerAreaSize);
  if (parts.data.size() > largest) {
    FileMessage("", fileName, " is too large for a sequence file.");
    return;
  }

  ClearTopLines(colours.status);
  console::Write(" Transmitting sequence...  Hit [ESC] to abort...");
  MidiPrepare();
  ClearEscape();
  SendKeyCodes(KeyCodeUse::kSequencer);
  // The size message with the file's count, then at once the data message it announces.
  SendSysexHeader();
  MidiSend(messages->sizeType);
  for (uint8_t n : SizeCountNybbles(parts.sizeCount)) MidiSend(n);
  MidiSend(kSysexEnd);
  bool sent = !EscapeTyped();
  if (sent) {
    SendSysexHeader();
    MidiSend(messages->dataType);
    // Stopped, the message is closed at once: the synthesizer refuses a short one.
    sent = SendDataNybbles(parts.data);
    MidiSend(kSysexEnd);
  }
  if (!sent) ShowError("Transmit aborted.");
  MidiTimeoutReport();
}

void SequenceReceiveCommand(bool allSequences) {
  uint8_t number = 0;
  if (!allSequences) {
    ClearTopLines(colours.status);
    console::Write(" Sequence number to receive [1-60]? ");
    int16_t n = EditNumber(0);
    if (n < 1 || n > 60) return;
    number = static_cast<uint8_t>(n);
  }
  Str70 name;
  AskFileName(name, FileNameKind::SequenceReceive);
  if (name.empty()) return;
  // The question is asked about the file that will be written, unless it was asked already.
  Str70 written = SequenceFileName(name, allSequences);
  if (!(written == name) && FileExists(written)) {
    Str255 question = written + " sequence exists! Overwrite?";
    if (AskYesNo(question.view().substr(0, 80)) != 'Y') return;
  }
  ReceiveSequences(number, name);
}

void SequenceTransmitCommand() {
  Str70 name;
  AskFileName(name, FileNameKind::SequenceTransmit);
  if (!name.empty()) TransmitSequences(name);
}
