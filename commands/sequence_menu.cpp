#include "commands/sequence_menu.h"

#include <vector>

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "formats/sequence_file.h"
#include "library/transfers.h"
#include "midi/midi.h"
#include "platform/machine/console.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/prompts.h"

namespace {

constexpr uint16_t kReadChunk = 32768;
constexpr std::size_t kWriteChunk = 4096;

void FileMessage(std::string_view before, std::string_view name, std::string_view after) {
  Str80 text;
  text += before;
  text += name;
  text += after;
  ShowError(text);
}

// The bytes for the file, written a chunk at a time. A write that fails is reported once.
struct SequenceWriter {
  uint16_t handle = 0;
  Str70 name;
  std::vector<uint8_t> pending;
  bool failed = false;

  void Flush() {
    if (failed || pending.empty()) return;
    uint16_t written = 0;
    if (WriteFile(handle, static_cast<uint16_t>(pending.size()), pending.data(), written) != 0 ||
        written != pending.size()) {
      failed = true;
      FileMessage("Error writing ", name, "...");
    }
    pending.clear();
  }
  void Put(uint8_t byte) {
    pending.push_back(byte);
    if (pending.size() >= kWriteChunk) Flush();
  }
};

// A time-out in the receive: reported, the flag cleared; true when it happened.
bool TimedOut() {
  if (!midiTimedOut) return false;
  MidiTimeoutReport();
  return true;
}

const SequenceMessages* MessagesFor(uint8_t kind) {
  for (const SequenceMessages& m : kSequenceMessages)
    if (m.kind == kind) return &m;
  return nullptr;
}

void SendDataNybbles(const std::vector<uint8_t>& data) {
  for (std::size_t i = 0; i < data.size() && !midiTimedOut; ++i) {
    MidiSend(static_cast<uint8_t>(data[i] & 0x0F));
    MidiSend(static_cast<uint8_t>(data[i] >> 4));
  }
}

}  // namespace

Str70 SequenceFileName(std::string_view name, bool allSequences) {
  Str70 result = name;
  if (!result.empty()) result[result.size() - 1] = allSequences ? 'A' : 'S';
  return result;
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

  SequenceWriter file;
  file.name = SequenceFileName(name, all);
  if (OpenFile(file.name, file.handle, kCreateMode, 0) != 0) {
    FileMessage("Error creating ", file.name, "...");
    SendKeyCodes(KeyCodeUse::kSequencer);
    return;
  }
  SequenceKind kind = SequenceKindFor(all, settings.synthModel);
  file.Put(kind.kind);
  for (std::size_t i = 0; i < kSequenceHeaderSize; ++i) file.Put(0);

  SendSysexHeader();
  MidiSend(kind.requestType);
  MidiSend(kSysexEnd);
  SetCursorShape(screenState.cursorNormal);

  uint8_t size[kSizeMessageSize] = {};
  for (uint8_t& b : size) MidiReceive(b);
  uint16_t count = SizeCountFromNybbles(std::span<const uint8_t, 4>(size + kFrameHeaderSize, 4));
  bool stopped = TimedOut();
  file.Put(static_cast<uint8_t>(count & 0xFF));
  file.Put(static_cast<uint8_t>(count >> 8));

  if (!stopped) {
    console::Write("Size = " + std::to_string(count));
    uint8_t frame = 0;
    for (std::size_t i = 0; i < kFrameHeaderSize; ++i) MidiReceive(frame);
    for (uint16_t i = 0; i < kind.leadingPairs && !midiTimedOut && !file.failed; ++i) {
      uint8_t low = 0, high = 0;
      MidiReceive(low);
      MidiReceive(high);
      if (!midiTimedOut) file.Put(JoinMaskedNybbles(low, high));
    }
    while (!midiTimedOut && !file.failed) {
      uint8_t low = 0, high = 0;
      MidiReceive(low);
      if (low == kSysexEnd || midiTimedOut) break;
      MidiReceive(high);
      if (high == kSysexEnd || midiTimedOut) break;
      file.Put(JoinMaskedNybbles(low, high));
    }
    TimedOut();
  }
  file.Flush();
  SetCursorShape(screenState.cursorHidden);
  SendKeyCodes(KeyCodeUse::kSequencer);
  if (CloseFile(file.handle) != 0 && !file.failed) FileMessage("Error writing ", file.name, "...");
}

void TransmitSequences(std::string_view name) {
  Str70 fileName = name;
  uint16_t handle = 0;
  if (OpenFile(fileName, handle, dos::kReadAccess, 0) != 0) {
    FileMessage("Error opening ", fileName, "...");
    return;
  }
  std::vector<uint8_t> image;
  std::vector<uint8_t> chunk(kReadChunk);
  bool readFailed = false;
  for (;;) {
    uint16_t got = 0;
    if (ReadFile(handle, kReadChunk, chunk.data(), got) != 0) {
      readFailed = true;
      break;
    }
    image.insert(image.end(), chunk.begin(), chunk.begin() + got);
    if (got < kReadChunk) break;
  }
  CloseFile(handle);
  if (readFailed) {
    FileMessage("Error reading ", fileName, "...");
    return;
  }
  SequenceFileParts parts;
  const SequenceMessages* messages = nullptr;
  if (ReadSequenceFile(image, parts).ok()) messages = MessagesFor(parts.kind);
  if (!messages) {
    FileMessage("", fileName, " is not a sequence file.");
    return;
  }

  ClearTopLines(colours.status);
  console::Write(" Transmitting sequence...");
  MidiPrepare();
  SendKeyCodes(KeyCodeUse::kSequencer);
  // The size message with the file's count, then at once the data message it announces.
  SendSysexHeader();
  MidiSend(messages->sizeType);
  for (uint8_t n : SizeCountNybbles(parts.sizeCount)) MidiSend(n);
  MidiSend(kSysexEnd);
  SendSysexHeader();
  MidiSend(messages->dataType);
  SendDataNybbles(parts.data);
  MidiSend(kSysexEnd);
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
