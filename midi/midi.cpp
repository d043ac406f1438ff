#include "midi/midi.h"

#include <algorithm>
#include <string>

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "midi/mpu.h"
#include "midi/probe.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"

namespace midi {

MidiError midiError = MidiError::kNone;
MidiState midiState;

namespace {

constexpr uint8_t kMpu401 = 1;  // settings.midiInterface

bool InterfaceInUse() { return config::settings.midiInterface == kMpu401; }
bool IsEsqM() { return config::settings.synthModel == kModelEsqM; }
uint8_t Channel() { return static_cast<uint8_t>(config::settings.midiChannel - 1); }

// Ticks from `from` to `to`, across midnight.
uint32_t TicksBetween(uint32_t from, uint32_t to) {
  return to >= from ? to - from : to + machine::kTicksPerDay - from;
}

constexpr uint64_t kTickUs = 54925;  // one BIOS tick
constexpr uint32_t kHungUpTimeoutTicks = 18;  // about a second
constexpr uint64_t kWireByteUs = 320;  // one byte at 31250 baud

// The wait of a receive. Real-time bytes (active sensing, the clock) are given to the caller
// but are no answer: the wait that one ends goes on from where it began, so that a line that
// carries nothing else still times out.
struct ReceiveWait {
  bool goesOn = false;   // the last byte given was a real-time one
  uint32_t since = 0;    // BIOS ticks: the start of the wait
  bool hungUp = false;   // the hang-up was seen, at `hungUpAt`
  uint64_t hungUpAt = 0;
  std::size_t longest = kLongestBankAnswer;
};
ReceiveWait receiveWait;

// After a hang-up: true once the longest answer the transfer takes, begun at the hang-up,
// would have crossed the wire and a second of silence after it passed too. Whatever still
// trickles in then is no dump that can be completing.
bool HungUpWaitOver() {
  if (!machine::HostHungUp()) {
    receiveWait.hungUp = false;
    return false;
  }
  uint64_t now = machine::Now();
  if (!receiveWait.hungUp) {
    receiveWait.hungUp = true;
    receiveWait.hungUpAt = now;
  }
  return now - receiveWait.hungUpAt > receiveWait.longest * kWireByteUs + kHungUpTimeoutTicks * kTickUs;
}

// An F0 that a drain met, kept for the next receive (-1: none).
int keptByte = -1;
// Bytes the receives of the transfer took, real-time ones aside.
uint64_t bytesHeard = 0;
// When the cable was last tried again in vain.
uint64_t lastReconnectUs = 0;
constexpr uint64_t kReconnectAgainUs = 100000;
// What the report says of a lost cable: the port's own words when it could not be had again
// (another program holds it), else kMidiLinkLostText.
std::string lostText;

// A raw port is let go once the MIDI layer has not talked for this long and no receive waits,
// so that other programs can use the interface between commands; the next transfer takes it
// again (mpu401::HoldCable).
constexpr uint64_t kReleaseQuietUs = 1000000;
uint64_t lastTalkUs = 0;
machine::EventId releaseEvent = 0;
bool receiving = false;

void CheckRelease() {
  releaseEvent = 0;
  uint64_t quietSince = receiving ? machine::Now() : lastTalkUs;
  if (machine::Now() - quietSince >= kReleaseQuietUs)
    mpu401::ReleaseCable();
  else
    releaseEvent = machine::PostEventAt(quietSince + kReleaseQuietUs, CheckRelease);
}

void Talked() {
  lastTalkUs = machine::Now();
  if (!releaseEvent && InterfaceInUse()) releaseEvent = machine::PostEvent(kReleaseQuietUs, CheckRelease);
}

// A cable already lost ends the operation without a new message.
void MarkLinkLost() {
  if (MidiLinkLost())
    MidiTimeOut();
  else
    midiError = MidiError::kLinkLost;
}

void SendHeaderBytes() {
  MidiSend(formats::kSysexStart);
  MidiSend(formats::kEnsoniqId);
  MidiSend(formats::kEsqFamily);
  MidiSend(Channel());
}

}  // namespace

bool MidiTimedOut() {
  return midiError != MidiError::kNone && midiError != MidiError::kSendShown && midiError != MidiError::kLinkLostShown;
}

bool MidiLinkLost() {
  return midiError == MidiError::kLinkLost || midiError == MidiError::kLinkLostShown ||
         midiError == MidiError::kLinkLostShownEnded;
}

void MidiTimeOut() {
  if (midiError == MidiError::kNone)
    midiError = MidiError::kTimedOut;
  else if (midiError == MidiError::kSendShown)
    midiError = MidiError::kSendShownEnded;
  else if (midiError == MidiError::kLinkLostShown)
    midiError = MidiError::kLinkLostShownEnded;
}

void MidiSetShowMessage(MidiShowMessage show) { midiState.showMessage = show; }
void MidiSetShowCause(MidiShowWithCause show) { midiState.showCause = show; }
uint64_t MidiBytesHeard() { return bytesHeard; }
void MidiSetSendStop(MidiStopCheck stop) { midiState.sendStop = stop; }

std::span<const uint8_t> MidiKeyCodes(KeyCodeUse use) {
  const KeyCodeList& list = kKeyCodes[static_cast<int>(use)][IsEsqM() ? 1 : 0];
  return {list.codes, list.count};
}

bool MidiOpen() {
  if (!InterfaceInUse()) return true;
  if (!MpuInstall(static_cast<uint16_t>(config::settings.ioAddress), static_cast<uint8_t>(config::settings.irqLevel))) {
    config::settings.midiInterface = 0;
    return false;
  }
  MpuSetReceiveMode(ReceiveMode::kStore);
  MpuFlush();
  // A new card starts its own watch for a quiet moment (a machine started again has forgotten
  // the old one's; a second watch still running only looks once more).
  releaseEvent = 0;
  MidiPrepare();
  return true;
}

void MidiPrepare() {
  // A cable whose far end went away is tried again: a synthesizer that came back is found.
  // A try made a moment ago (a transfer that prepares twice, as Listen does) is not repeated,
  // so that the transfer says once that the connection is lost.
  bool lost = false;
  bool again = false;
  lostText.clear();
  Talked();
  if (InterfaceInUse() && !mpu401::HoldCable()) {
    lost = true;
    lostText = mpu401::Problem();
  } else if (InterfaceInUse() && (MidiLinkLost() || mpu401::CableLost())) {
    again = MidiLinkLost() && machine::Now() - lastReconnectUs < kReconnectAgainUs;
    lost = again || !mpu401::ReconnectCable();
    if (lost && !again) lastReconnectUs = machine::Now();
  }
  if (InterfaceInUse()) {
    MpuCommand(kMpuUartMode);
    MpuFlush();
  }
  keptByte = -1;
  bytesHeard = 0;
  receiveWait = ReceiveWait{};
  // Without an interface a receive counts as a time-out too; a command starts clear either way,
  // unless its cable is still lost: a new transfer's report says so again.
  if (!lost)
    midiError = MidiError::kNone;
  else if (again)
    MarkLinkLost();
  else
    midiError = MidiError::kLinkLost;
}

void MidiSend(uint8_t byte) {
  if (!InterfaceInUse() || midiError != MidiError::kNone) return;
  Talked();
  // A cable that failed (a write refused, the far end gone) takes nothing more: the transfer
  // ends at the next byte, as a receive does, not when all its bytes went nowhere.
  if (mpu401::CableLost()) {
    MarkLinkLost();
    return;
  }
  // A card busy for longer than its own wait has a cable whose far end takes nothing: the
  // transfer waits on while ESC is not typed, and gives up when nothing has gone for
  // kMidiSendStallUs. The byte is never dropped on its own.
  uint64_t since = machine::Now();
  while (!MpuSendData(byte)) {
    if (mpu401::CableLost()) {
      MarkLinkLost();
      return;
    }
    bool stop = midiState.sendStop && midiState.sendStop();
    if (stop || machine::Now() - since >= kMidiSendStallUs) {
      midiError = stop ? MidiError::kSendAborted : MidiError::kSendTimedOut;
      return;
    }
  }
}

void MidiSendNybbles(const uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && !MidiTimedOut(); ++i) {
    MidiSend(static_cast<uint8_t>(bytes[i] & 0x0F));
    MidiSend(static_cast<uint8_t>(bytes[i] >> 4));
  }
}

bool MidiReceiveOrStop(uint8_t& place, MidiStopCheck stop) {
  if (MidiTimedOut()) return false;
  // What the transfer asked for never went out.
  if (midiError == MidiError::kSendShown || !InterfaceInUse()) {
    MidiTimeOut();
    place = kMidiTimeoutByte;
    return false;
  }
  if (keptByte >= 0) {
    place = static_cast<uint8_t>(keptByte);
    keptByte = -1;
    receiveWait.goesOn = false;
    return true;
  }
  if (!receiveWait.goesOn) receiveWait.since = machine::BiosTicks();
  receiveWait.goesOn = false;
  // While the receive waits the port is held, however long the synthesizer takes.
  receiving = true;
  struct Received {
    ~Received() {
      receiving = false;
      Talked();
    }
  } received;
  for (;;) {
    if (HungUpWaitOver()) {
      MidiTimeOut();
      place = kMidiTimeoutByte;
      return false;
    }
    int byte = MpuReadByte();
    if (byte >= 0) {
      place = static_cast<uint8_t>(byte);
      receiveWait.goesOn = place >= kFirstRealTime;
      if (!receiveWait.goesOn) ++bytesHeard;
      return true;
    }
    // Nothing more can come from a cable whose far end hung up.
    if (MidiLinkLost() || mpu401::CableLost()) {
      MarkLinkLost();
      place = kMidiTimeoutByte;
      return false;
    }
    if (stop && stop()) return false;
    // With the terminal gone (or the program told to end) nobody waits for a slow synthesizer:
    // what still flows is taken whole, and a second of silence ends the wait as its time-out
    // would, so that what arrived is kept at once.
    uint32_t limit = machine::HostHungUp() ? kHungUpTimeoutTicks : kMidiTimeoutTicks;
    if (TicksBetween(receiveWait.since, machine::BiosTicks()) > limit) {
      MidiTimeOut();
      place = kMidiTimeoutByte;
      return false;
    }
    // Sleeps until a byte comes in or the next tick.
    machine::Halt(machine::Now() + kTickUs);
  }
}

void MidiLongestAnswer(std::size_t bytes) { receiveWait.longest = std::max(bytes, kLongestBankAnswer); }

void MidiReceive(uint8_t& place) { MidiReceiveOrStop(place, nullptr); }

void MidiDrain(MidiStopCheck stop, uint64_t quietUs) {
  if (!InterfaceInUse() || midiError != MidiError::kNone) return;
  uint64_t begin = machine::Now();
  // The line has been quiet since the last byte the card gave: a drain that finds it quiet for
  // long enough already has nothing to wait for.
  machine::Service();
  uint64_t quietSince = std::min(begin, mpuDriver.lastHeardAt);
  keptByte = -1;
  receiveWait.goesOn = false;
  for (;;) {
    int byte = MpuReadByte();
    uint64_t now = machine::Now();
    if (byte == formats::kSysexStart) {
      keptByte = byte;
      return;
    }
    // Real-time bytes are no earlier answer's rest: a line that carries only those is quiet.
    if (byte >= kFirstRealTime) continue;
    if (byte >= 0) {
      quietSince = now;
      continue;
    }
    if (now - quietSince >= quietUs || now - begin >= kDrainMostUs) return;
    if (mpu401::CableLost() || (stop && stop())) return;
    machine::Halt(std::min(quietSince + quietUs, begin + kDrainMostUs));
  }
}

void SendRequest(uint8_t type, MidiStopCheck stop) {
  MidiDrain(stop);
  SendSysexHeader();
  MidiSend(type);
  MidiSend(formats::kSysexEnd);
}

bool MidiAnswer::Next(uint8_t& byte) {
  for (;;) {
    if (!MidiReceiveOrStop(byte, stop)) {
      status = MidiTimedOut() ? MidiRead::kTimedOut : MidiRead::kStopped;
      return false;
    }
    if (byte < kFirstRealTime) {
      last = byte;
      return true;
    }
  }
}

bool MidiAnswer::Header(uint8_t type) {
  status = MidiRead::kReading;
  oddEnd = false;
  uint8_t byte = 0;
  // Up to the F0: what an earlier answer left (its tail, its F7) is not this answer.
  for (uint32_t skipped = 0;; ++skipped) {
    if (!Next(byte)) return false;
    if (byte == formats::kSysexStart) break;
    if (skipped == kMostSkippedBeforeAnswer) {
      status = MidiRead::kDataError;
      return false;
    }
  }
  otherChannel = 0;
  const uint8_t expected[] = {formats::kEnsoniqId, formats::kEsqFamily, Channel(), type};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    if (!Next(byte)) return false;
    if (byte != expected[i]) {
      // The family's frame for another channel: a reply that names it.
      if (i == 2 && byte < 0x10) otherChannel = byte + 1;
      status = MidiRead::kDataError;
      return false;
    }
  }
  return true;
}

bool MidiAnswer::Byte(uint8_t& byte) {
  if (status != MidiRead::kReading) return false;
  uint8_t low = 0, high = 0;
  if (!Next(low)) return false;
  if (low == formats::kSysexEnd) {
    status = MidiRead::kEnded;
    return false;
  }
  if (low >= 0x10 || !Next(high)) {
    if (low >= 0x10) status = MidiRead::kDataError;
    return false;
  }
  if (high >= 0x10) {
    // An end between the two nybbles is an early end, as the caller counts it.
    status = high == formats::kSysexEnd ? MidiRead::kEnded : MidiRead::kDataError;
    oddEnd = high == formats::kSysexEnd;
    return false;
  }
  byte = formats::JoinNybbles(low, high);
  return true;
}

bool MidiAnswer::End() {
  if (status == MidiRead::kEnded) return true;
  if (status != MidiRead::kReading) return false;
  uint8_t byte = 0;
  if (!Next(byte)) return false;
  status = byte == formats::kSysexEnd ? MidiRead::kEnded : MidiRead::kDataError;
  return status == MidiRead::kEnded;
}

void MidiTimeoutReport(MidiShowMessage show) {
  switch (midiError) {
    case MidiError::kTimedOut:
    case MidiError::kSendTimedOut:
      if (show) show(kMidiTimeoutText);
      break;
    case MidiError::kSendAborted:
      if (show) show(kMidiSendAbortedText);
      break;
    case MidiError::kLinkLost:
      if (show) show(lostText.empty() ? std::string_view(kMidiLinkLostText) : std::string_view(lostText));
      break;
    default:
      break;
  }
  // What stays is shown no more.
  if (midiError == MidiError::kTimedOut)
    midiError = MidiError::kNone;
  else if (midiError == MidiError::kSendTimedOut || midiError == MidiError::kSendAborted ||
           midiError == MidiError::kSendShownEnded)
    midiError = MidiError::kSendShown;
  else if (midiError == MidiError::kLinkLost || midiError == MidiError::kLinkLostShownEnded)
    midiError = MidiError::kLinkLostShown;
}

void MidiTimeoutReport() {
  bool timedOut = midiError == MidiError::kTimedOut || midiError == MidiError::kSendTimedOut;
  if (timedOut && midiState.showCause && InterfaceInUse()) {
    std::string cause = MidiTimeoutCause(midiError == MidiError::kSendTimedOut);
    midiState.showCause(kMidiTimeoutText, cause);
    MidiTimeoutReport(nullptr);
    return;
  }
  MidiTimeoutReport(midiState.showMessage);
}

void SendSysexHeader() {
  SendHeaderBytes();
  MidiTimeoutReport();
}

// The header's report comes at the end of the whole message, so that after a time-out nothing
// of it goes out, rather than its tail without the header.
void SendKeyCode(uint8_t code) {
  SendHeaderBytes();
  MidiSend(IsEsqM() ? formats::kKeyCodeEsqM : formats::kKeyCode);
  MidiSend(code);
  MidiSend(static_cast<uint8_t>(code + (IsEsqM() ? kKeyReleaseOffsetEsqM : kKeyReleaseOffset)));
  MidiSend(formats::kSysexEnd);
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

}  // namespace midi
