#include "library/transfers.h"

#include <cstring>

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "library/bank_windows.h"
#include "midi/midi.h"
#include "platform/machine/console.h"
#include "platform/machine/heap.h"
#include "toolbox/screen.h"
#include "ui/colours.h"
#include "ui/keys.h"

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kBlink = 0x80;

void SendNybbles(const uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && !midiTimedOut; ++i) {
    MidiSend(static_cast<uint8_t>(bytes[i] & 0x0F));
    MidiSend(static_cast<uint8_t>(bytes[i] >> 4));
  }
}

// The answer's five frame bytes, not looked at; fewer when a receive times out.
void SkipFrame() {
  uint8_t b = 0;
  for (std::size_t i = 0; i < kFrameHeaderSize && !midiTimedOut; ++i) MidiReceive(b);
}

void StartMessage(std::string_view text) {
  ClearTopLines(colours.status);
  console::Write(text);
}

}  // namespace

void ShowWaiting(uint8_t column) {
  PutString(column, 1, "WAITING", static_cast<uint8_t>((colours.error & 0x7F) | kBlink));
}

void SendPatch(const Patch& patch) {
  Patch copy = patch;
  MidiPrepare();
  SendKeyCodes(KeyCodeUse::kPrograms);
  SendSysexHeader();
  MidiSend(kSingleProgramDump);
  SendNybbles(copy.bytes, patchSize);
  MidiSend(kSysexEnd);
  MidiTimeoutReport();
}

void ListenPatch(const Patch& patch) {
  Patch copy = patch;
  MidiPrepare();
  SendPatch(copy);
  uint16_t scan = kCursorHidden;
  uint8_t ch = 0;
  GetKey(scan, ch);
  SendKeyCodes(KeyCodeUse::kLeaveEditBuffer);
  MidiTimeoutReport();
}

void AuditionPatch(const Patch& patch) {
  Patch copy = patch;
  MidiPrepare();
  SendPatch(copy);
  uint8_t channel = static_cast<uint8_t>(settings.midiChannel - 1);
  for (uint8_t note = kAuditionFirstNote; note <= kAuditionLastNote && !midiTimedOut; ++note) {
    MidiSend(static_cast<uint8_t>(kNoteOn + channel));
    MidiSend(note);
    MidiSend(kAuditionVelocity);
    console::Delay(kAuditionNoteMs);
    MidiSend(static_cast<uint8_t>(kNoteOff + channel));
    MidiSend(note);
    MidiSend(kAuditionVelocity);
  }
  SendKeyCodes(KeyCodeUse::kLeaveEditBuffer);
  MidiTimeoutReport();
}

bool ReceivePatch(Patch& buffer) {
  StartMessage(" Receiving patch...");
  ShowWaiting(kWaitingColumn);
  MidiPrepare();
  SendSysexHeader();
  MidiSend(kSingleProgramRequest);
  MidiSend(kSysexEnd);
  SkipFrame();
  // The answer is gathered aside: the buffer takes a whole patch or nothing.
  Patch received;
  std::size_t stored = 0;
  while (!midiTimedOut) {
    uint8_t low = 0, high = 0;
    MidiReceive(low);
    if (low == kSysexEnd || midiTimedOut) break;
    MidiReceive(high);
    if (midiTimedOut) break;
    if (stored < patchSize) received.bytes[stored++] = JoinMaskedNybbles(low, high);
  }
  bool ok = !midiTimedOut && stored == patchSize;
  if (ok) buffer = received;
  MidiTimeoutReport();
  return ok;
}

void ReceiveBank(BankLetter letter) {
  Str80 text = " Receiving to bank [";
  text += letter;
  text += "]. Hit [ESC] to abort...";
  StartMessage(text);
  ShowWaiting(kWaitingColumn);
  MidiPrepare();
  SendKeyCodes(KeyCodeUse::kPrograms);
  if (heap::MaxAvail() <= kReceiveBankMemory || !CreateBank(letter)) {
    ShowError("Out of memory.");
    return;
  }
  Bank* bank = BankAt(letter);
  bank->saved = 0;
  SwitchActiveWindow(banks.activeBank, letter);
  SendSysexHeader();
  MidiSend(kAllProgramsRequest);
  MidiSend(kSysexEnd);
  uint8_t frame = 0;
  for (std::size_t i = 0; i < kFrameHeaderSize; ++i) MidiReceive(frame);

  DrawPatchName(letter, 1, colours.bankText);
  int p = 1;
  std::size_t b = 0;
  bool aborted = false;
  while (p <= kPatchesPerBank && !aborted && !midiTimedOut) {
    uint8_t low = 0, high = 0;
    MidiReceive(low);
    MidiReceive(high);
    // A byte made from a time-out's filler is not data.
    if (midiTimedOut) break;
    bank->patches[p - 1].bytes[b++] = JoinNybbles(low, high);
    if (b == patchSize) {
      DrawPatchName(letter, static_cast<uint8_t>(p), colours.bankText);
      b = 0;
      ++p;
      if (p <= kPatchesPerBank) DrawPatchName(letter, static_cast<uint8_t>(p), colours.highlight);
    }
    if (console::KeyPressed()) {
      uint16_t scan = kCursorHidden;
      uint8_t ch = 0;
      GetKey(scan, ch);
      if (ch == kEsc) aborted = true;
    }
    if (abortRequested) aborted = true;
  }
  banks.activeBank = letter;
  // The highlight stands on the current patch again, whatever ended the receive.
  if (p <= kPatchesPerBank) DrawPatchName(letter, static_cast<uint8_t>(p), colours.bankText);
  DrawPatchName(letter, bank->currentPatch, colours.highlight);
  DrawBankIndicator();
  if (aborted) {
    ShowError("Receive aborted.");
    return;
  }
  if (midiTimedOut) {
    MidiTimeoutReport();
    return;
  }
  console::Window(1, 1, 79, 25);
}

void TransmitBank(BankLetter letter) {
  Bank* bank = BankAt(letter);
  if (!bank) return;
  Patch copy[kPatchesPerBank];
  std::memcpy(copy, bank->patches, sizeof copy);
  MidiPrepare();
  SendSysexHeader();
  MidiSend(kAllProgramsDump);
  for (const Patch& patch : copy) SendNybbles(patch.bytes, patchSize);
  MidiSend(kSysexEnd);
  MidiTimeoutReport();
}

void BankReceive() {
  BankLetter letter = ChooseBank("[Bank][Receive] Choose bank to receive to", true);
  if (letter == 0) return;
  if (BankAt(letter)) {
    ShowError("Bank to receive to exists.");
    return;
  }
  ReceiveBank(letter);
}

void BankTransmit() {
  if (BankAt(banks.activeBank))
    TransmitBank(banks.activeBank);
  else
    ShowError("Bank does not exist.");
}
