#include "midi/midi.h"

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "midi/mpu.h"
#include "platform/machine/machine.h"

bool midiTimedOut = false;
MidiState midiState;

namespace {

constexpr uint8_t kMpu401 = 1;  // settings.midiInterface

bool InterfaceInUse() { return settings.midiInterface == kMpu401; }
bool IsEsqM() { return settings.synthModel == kModelEsqM; }
uint8_t Channel() { return static_cast<uint8_t>(settings.midiChannel - 1); }

// Ticks from `from` to `to`, across midnight.
uint32_t TicksBetween(uint32_t from, uint32_t to) {
  return to >= from ? to - from : to + machine::kTicksPerDay - from;
}

constexpr uint64_t kTickUs = 54925;  // one BIOS tick

void SendHeaderBytes() {
  MidiSend(kSysexStart);
  MidiSend(kEnsoniqId);
  MidiSend(kEsqFamily);
  MidiSend(Channel());
}

}  // namespace

void MidiSetShowMessage(MidiShowMessage show) { midiState.showMessage = show; }

std::span<const uint8_t> MidiKeyCodes(KeyCodeUse use) {
  const KeyCodeList& list = kKeyCodes[static_cast<int>(use)][IsEsqM() ? 1 : 0];
  return {list.codes, list.count};
}

bool MidiOpen() {
  if (!InterfaceInUse()) return true;
  if (!MpuInstall(static_cast<uint16_t>(settings.ioAddress), static_cast<uint8_t>(settings.irqLevel))) {
    settings.midiInterface = 0;
    return false;
  }
  MpuSetReceiveMode(ReceiveMode::kStore);
  MpuFlush();
  MidiPrepare();
  return true;
}

void MidiPrepare() {
  if (InterfaceInUse()) {
    MpuCommand(kMpuUartMode);
    MpuFlush();
  }
  // Without an interface a receive counts as a time-out too; a command starts clear either way.
  midiTimedOut = false;
}

void MidiSend(uint8_t byte) {
  if (InterfaceInUse() && !midiTimedOut) MpuSendData(byte);
}

void MidiReceive(uint8_t& place) {
  if (midiTimedOut) return;
  if (!InterfaceInUse()) {
    midiTimedOut = true;
    place = kMidiTimeoutByte;
    return;
  }
  uint32_t start = machine::BiosTicks();
  for (;;) {
    int byte = MpuReadByte();
    if (byte >= 0) {
      place = static_cast<uint8_t>(byte);
      return;
    }
    if (TicksBetween(start, machine::BiosTicks()) > kMidiTimeoutTicks) {
      midiTimedOut = true;
      place = kMidiTimeoutByte;
      return;
    }
    // Sleeps until a byte comes in or the next tick.
    machine::Halt(machine::Now() + kTickUs);
  }
}

void MidiTimeoutReport(MidiShowMessage show) {
  if (!midiTimedOut) return;
  if (show) show(kMidiTimeoutText);
  midiTimedOut = false;
}

void MidiTimeoutReport() { MidiTimeoutReport(midiState.showMessage); }

void SendSysexHeader() {
  SendHeaderBytes();
  MidiTimeoutReport();
}

// The header's report comes at the end of the whole message, so that after a time-out nothing
// of it goes out, rather than its tail without the header.
void SendKeyCode(uint8_t code) {
  SendHeaderBytes();
  MidiSend(IsEsqM() ? kKeyCodeEsqM : kKeyCode);
  MidiSend(code);
  MidiSend(static_cast<uint8_t>(code + (IsEsqM() ? kKeyReleaseOffsetEsqM : kKeyReleaseOffset)));
  MidiSend(kSysexEnd);
  MidiTimeoutReport();
}

void SendKeyCodes(KeyCodeUse use) {
  for (uint8_t code : MidiKeyCodes(use)) SendKeyCode(code);
}

void SendAllNotesOff() {
  MidiPrepare();
  MidiSend(static_cast<uint8_t>(kControlChange + Channel()));
  MidiSend(kAllNotesOffController);
  MidiSend(0);
  MidiTimeoutReport();
}

void SendProgramChange(uint16_t program) {
  MidiPrepare();
  SendKeyCodes(KeyCodeUse::kPrograms);
  MidiSend(static_cast<uint8_t>(kProgramChange + Channel()));
  MidiSend(static_cast<uint8_t>(program - 1));
  MidiTimeoutReport();
}

void SendSongSelect(uint16_t song) {
  MidiPrepare();
  SendKeyCodes(KeyCodeUse::kSequencer);
  MidiSend(kSongSelect);
  MidiSend(static_cast<uint8_t>(song - 1));
  MidiTimeoutReport();
}

void SendSequenceSelect(uint16_t sequence) {
  MidiPrepare();
  SendKeyCodes(KeyCodeUse::kSequencer);
  MidiSend(kSongSelect);
  MidiSend(static_cast<uint8_t>(sequence - 1 + kFirstSequenceSong));
  MidiTimeoutReport();
}
