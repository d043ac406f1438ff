#include "library/transfers.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "library/bank_windows.h"
#include "midi/midi.h"
#include "midi/probe.h"
#include "platform/machine/console.h"
#include "platform/machine/heap.h"
#include "toolbox/screen.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"

namespace library {

namespace {

constexpr uint8_t kBlink = 0x80;

// Set by EscapeTyped when the user asked a transfer to stop.
bool escapeTyped = false;

}  // namespace

bool EscapeTyped() {
  if (!escapeTyped && console::KeyPressed()) {
    uint16_t scan = ui::kCursorHidden;
    uint8_t ch = 0;
    ui::GetKey(scan, ch);
    if (ch == ui::kEsc) escapeTyped = true;
  }
  if (ui::abortRequested) escapeTyped = true;
  return escapeTyped;
}

void ClearEscape() { escapeTyped = false; }

bool EscapeTypedNow() {
  bool before = escapeTyped;
  escapeTyped = false;
  bool now = EscapeTyped();
  escapeTyped = before || now;
  return now;
}

void ShowWaiting(uint8_t column) {
  toolbox::PutString(column, 1, "WAITING", static_cast<uint8_t>((ui::colours.error & 0x7F) | kBlink));
}

void SendPatch(const formats::Patch& patch) {
  formats::Patch copy = patch;
  midi::MidiPrepare();
  midi::SendKeyCodes(midi::KeyCodeUse::kPrograms);
  midi::SendSysexHeader();
  midi::MidiSend(formats::kSingleProgramDump);
  midi::MidiSendNybbles(copy.bytes, formats::patchSize);
  midi::MidiSend(formats::kSysexEnd);
  midi::MidiTimeoutReport();
}

void ListenPatch(const formats::Patch& patch) {
  formats::Patch copy = patch;
  midi::MidiPrepare();
  SendPatch(copy);
  uint16_t scan = ui::kCursorHidden;
  uint8_t ch = 0;
  ui::GetKey(scan, ch);
  midi::SendKeyCodes(midi::KeyCodeUse::kLeaveEditBuffer);
  midi::MidiTimeoutReport();
}

void AuditionPatch(const formats::Patch& patch) {
  formats::Patch copy = patch;
  midi::MidiPrepare();
  SendPatch(copy);
  uint8_t channel = static_cast<uint8_t>(config::settings.midiChannel - 1);
  for (uint8_t note = kAuditionFirstNote; note <= kAuditionLastNote && !midi::MidiTimedOut(); ++note) {
    midi::MidiSend(static_cast<uint8_t>(midi::kNoteOn + channel));
    midi::MidiSend(note);
    midi::MidiSend(kAuditionVelocity);
    console::Delay(kAuditionNoteMs);
    midi::MidiSend(static_cast<uint8_t>(midi::kNoteOff + channel));
    midi::MidiSend(note);
    midi::MidiSend(kAuditionVelocity);
  }
  midi::SendKeyCodes(midi::KeyCodeUse::kLeaveEditBuffer);
  midi::MidiTimeoutReport();
}

bool ReceivePatch(formats::Patch& buffer) {
  ui::ClearAndWrite(" Receiving patch...");
  ShowWaiting(kWaitingColumn);
  midi::MidiPrepare();
  midi::SendRequest(formats::kSingleProgramRequest);
  // The answer is gathered aside: the buffer takes a whole, clean patch or nothing.
  formats::Patch received;
  midi::MidiAnswer answer;
  bool ok = answer.Header(formats::kSingleProgramDump);
  for (std::size_t i = 0; ok && i < formats::patchSize; ++i) ok = answer.Byte(received.bytes[i]);
  ok = ok && answer.End();
  if (ok) buffer = received;
  // Not a time-out: the answer came, but not as a patch must.
  if (!ok && !midi::MidiTimedOut())
    ui::ShowErrorWithCause(midi::kMidiDataErrorText, midi::MidiDataErrorCause(answer.otherChannel));
  midi::MidiTimeoutReport();
  return ok;
}

ProgramsRead ReadAllPrograms(formats::Patch* patches, const std::function<void(int)>& arrived) {
  ProgramsRead read;
  ClearEscape();
  midi::SendRequest(formats::kAllProgramsRequest, EscapeTyped);
  midi::MidiAnswer answer;
  answer.stop = EscapeTyped;
  read.framed = !escapeTyped && answer.Header(formats::kAllProgramsDump);
  // The patch under way is gathered aside: a patch is stored only when all its bytes came.
  formats::Patch incoming;
  std::size_t b = 0;
  while (read.framed && read.received < kPatchesPerBank && !escapeTyped) {
    if (!answer.Byte(incoming.bytes[b])) break;
    if (++b == formats::patchSize) {
      patches[read.received++] = incoming;
      b = 0;
      arrived(read.received);
    }
    EscapeTyped();
  }
  bool whole = read.received == kPatchesPerBank;
  if (whole && !escapeTyped) answer.End();
  read.aborted = escapeTyped || answer.status == midi::MidiRead::kStopped;
  // An answer that ended early, or ran on past its end, lost or gained bytes at a place nobody
  // can know: none of its patches is right for sure.
  read.shortened = (answer.status == midi::MidiRead::kEnded && !whole) || (whole && answer.Overlong());
  read.dataError = answer.status == midi::MidiRead::kDataError;
  read.otherChannel = answer.otherChannel;
  return read;
}

void ReceiveBank(BankLetter letter) {
  toolbox::Str80 text = " Receiving to bank [";
  text += letter;
  text += "]. Hit [ESC] to abort...";
  ui::ClearAndWrite(text);
  ShowWaiting(kWaitingColumn);
  midi::MidiPrepare();
  midi::SendKeyCodes(midi::KeyCodeUse::kPrograms);
  if (heap::MaxAvail() <= kReceiveBankMemory || !CreateBank(letter)) {
    ui::ShowError("Out of memory.");
    return;
  }
  Bank* bank = BankAt(letter);
  bank->saved = 0;
  BankLetter before = banks.activeBank;
  SwitchActiveWindow(banks.activeBank, letter);
  // The new window drew the bank letters over row 1: the message stands again.
  ui::ClearAndWrite(text);
  ShowWaiting(kWaitingColumn);

  DrawPatchName(letter, 1, ui::colours.bankText);
  formats::Patch asCreated[kPatchesPerBank];
  std::memcpy(asCreated, bank->patches, sizeof asCreated);
  // The highlight walks down the window as the patches arrive.
  ProgramsRead read = ReadAllPrograms(bank->patches, [letter](int arrived) {
    DrawPatchName(letter, static_cast<uint8_t>(arrived), ui::colours.bankText);
    if (arrived < kPatchesPerBank) DrawPatchName(letter, static_cast<uint8_t>(arrived + 1), ui::colours.highlight);
  });
  int p = read.received + 1;  // the first patch that did not come
  bool shortened = read.shortened;
  // None of a shortened answer's patches is kept.
  if (shortened) {
    std::memcpy(bank->patches, asCreated, sizeof asCreated);
    for (uint8_t q = 1; q < p; ++q) DrawPatchName(letter, q, ui::colours.bankText);
  }
  if (read.received == 0 || shortened) {
    // Nothing was kept: no empty bank stays behind, and the bank that was active is again.
    DestroyBank(letter);
    SwitchActiveWindow(0, before);
    banks.activeBank = before;
  } else {
    banks.activeBank = letter;
    // The highlight stands on the current patch again, whatever ended the receive.
    if (p <= kPatchesPerBank) DrawPatchName(letter, static_cast<uint8_t>(p), ui::colours.bankText);
    DrawPatchName(letter, bank->currentPatch, ui::colours.highlight);
  }
  ui::DrawBankIndicator();
  if (read.aborted) {
    ui::ShowError("Receive aborted.");
    return;
  }
  if (read.dataError || shortened) {
    toolbox::Str80 error = midi::kMidiDataErrorText;
    if (read.framed && p <= kPatchesPerBank && !shortened) {
      error = "MIDI data error in patch ";
      error += std::string_view(std::to_string(p));
      error += ".";
    }
    ui::ShowErrorWithCause(error, midi::MidiDataErrorCause(read.otherChannel));
    midi::MidiTimeoutReport();
    return;
  }
  if (midi::MidiTimedOut()) {
    midi::MidiTimeoutReport();
    return;
  }
  console::Window(1, 1, 79, 25);
}

SendEnd SendAllPrograms(const formats::Patch* patches, const std::function<void(int)>& sent, midi::MidiStopCheck stop) {
  formats::Patch copy[kPatchesPerBank];
  std::memcpy(copy, patches, sizeof copy);
  // It takes programs only while it shows a program page: the programs key first, as before a
  // receive.
  midi::SendKeyCodes(midi::KeyCodeUse::kPrograms);
  midi::SendSysexHeader();
  midi::MidiSend(formats::kAllProgramsDump);
  bool stopped = false;
  for (int p = 0; p < kPatchesPerBank && !stopped && !midi::MidiTimedOut(); ++p) {
    for (std::size_t i = 0; i < formats::patchSize && !midi::MidiTimedOut(); ++i) {
      if (stop && stop()) {
        stopped = true;
        break;
      }
      midi::MidiSendNybbles(&copy[p].bytes[i], 1);
    }
    if (!stopped && !midi::MidiTimedOut() && sent) sent(p + 1);
  }
  // Stopped, the message is closed at once: the synthesizer drops a dump cut short whole.
  midi::MidiSend(formats::kSysexEnd);
  // A failure may have been reported on the way already (the header's report).
  if (midi::midiError != midi::MidiError::kNone) return SendEnd::kFailed;
  return stopped ? SendEnd::kStopped : SendEnd::kSent;
}

std::string ProgramsMatchText(const formats::Patch* sent, const formats::Patch* back) {
  std::vector<int> differ;
  for (int p = 0; p < kPatchesPerBank; ++p)
    if (std::memcmp(sent[p].bytes, back[p].bytes, formats::patchSize) != 0) differ.push_back(p + 1);
  if (differ.empty()) return "All 40 programs match.";
  if (differ.size() == kPatchesPerBank) return "None of the 40 programs match: the synthesizer did not take the bank.";
  constexpr std::size_t kMostNamed = 8;
  std::string text = differ.size() == 1 ? "Program " : "Programs ";
  for (std::size_t i = 0; i < differ.size() && i < kMostNamed; ++i) {
    if (i > 0) text += i + 1 == differ.size() ? " and " : ", ";
    text += std::to_string(differ[i]);
  }
  if (differ.size() > kMostNamed) text += " and " + std::to_string(differ.size() - kMostNamed) + " more";
  return text + (differ.size() == 1 ? " differs" : " differ") + " from what was sent.";
}

namespace {

// The highlight on patch `p` of the bank's window as it goes out (or comes back).
void Walk(BankLetter letter, int p) {
  DrawPatchName(letter, static_cast<uint8_t>(p), ui::colours.bankText);
  if (p < kPatchesPerBank) DrawPatchName(letter, static_cast<uint8_t>(p + 1), ui::colours.highlight);
}

void HighlightCurrent(BankLetter letter, int walked) {
  Bank* bank = BankAt(letter);
  if (walked < kPatchesPerBank) DrawPatchName(letter, static_cast<uint8_t>(walked + 1), ui::colours.bankText);
  DrawPatchName(letter, bank->currentPatch, ui::colours.highlight);
}

// Reads the programs back and tells whether they are the ones sent.
void CheckBank(BankLetter letter, const formats::Patch* sent) {
  toolbox::Str80 text = " Reading bank [";
  text += letter;
  text += "] back from the synthesizer. Hit [ESC] to abort...";
  ui::ClearAndWrite(text);
  ShowWaiting(kWaitingColumn);
  midi::MidiPrepare();
  formats::Patch back[kPatchesPerBank];
  DrawPatchName(letter, BankAt(letter)->currentPatch, ui::colours.bankText);
  int walked = 0;
  DrawPatchName(letter, 1, ui::colours.highlight);
  ProgramsRead read = ReadAllPrograms(back, [letter, &walked](int arrived) {
    walked = arrived;
    Walk(letter, arrived);
  });
  HighlightCurrent(letter, walked);
  if (read.aborted) {
    ui::ShowError("Check aborted: the bank was sent, not checked.");
  } else if (read.dataError || read.shortened) {
    ui::ShowErrorWithCause("MIDI data error: the bank was sent, not checked.", midi::MidiDataErrorCause(read.otherChannel));
  } else if (read.received == kPatchesPerBank) {
    std::string result = ProgramsMatchText(sent, back);
    if (result.starts_with("All"))
      ui::SetMenuNotice(result);
    else
      ui::ShowError(result);
  }
  midi::MidiTimeoutReport();
}

}  // namespace

bool TransmitBank(BankLetter letter) {
  Bank* bank = BankAt(letter);
  if (!bank) return false;
  formats::Patch copy[kPatchesPerBank];
  std::memcpy(copy, bank->patches, sizeof copy);
  toolbox::Str80 text = " Transmitting bank [";
  text += letter;
  text += "]. Hit [ESC] to abort...";
  ui::ClearAndWrite(text);
  midi::MidiPrepare();
  ClearEscape();
  // The highlight walks down the window as the programs go out.
  int walked = 0;
  DrawPatchName(letter, bank->currentPatch, ui::colours.bankText);
  DrawPatchName(letter, 1, ui::colours.highlight);
  SendEnd end = SendAllPrograms(copy, [letter, &walked](int sent) {
    walked = sent;
    Walk(letter, sent);
  }, EscapeTyped);
  HighlightCurrent(letter, walked);
  if (end == SendEnd::kStopped) ui::ShowError(midi::kMidiSendAbortedText);
  midi::MidiTimeoutReport();
  if (end != SendEnd::kSent) return false;
  // Sent: said so, and the bank may be read back to see that the synthesizer took it.
  toolbox::Str80 question = "Bank [";
  question += letter;
  question += "] sent: 40 programs. Read them back to check?";
  if (ui::AskYesNo(question) == 'Y') CheckBank(letter, copy);
  return true;
}

}  // namespace library
