#pragma once
// The MIDI layer: opening the interface, byte sends and receives with a time-out on the PC's
// clock, and the short messages the commands send. It uses `settings.midiInterface` (only 1,
// the MPU-401, enables it), `settings.midiChannel` (1 to 16) and `settings.synthModel`.
//
// What went wrong in the transfer under way is one latched value, `midiError`. While it says
// the transfer's operations have ended (MidiTimedOut), every send and receive returns at once
// until the time-out report, which shows the error's message once. Every message operation here
// ends with that report, and so must every transfer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/esq_sysex.h"
#include "formats/patch.h"

namespace midi {

enum class MidiError : uint8_t {
  kNone,
  // A receive waited kMidiTimeoutTicks in vain (or no interface is in use): "MIDI Timeout.".
  // The report clears it.
  kTimedOut,
  // A send gave up: the card stayed busy because the cable took nothing for kMidiSendStallUs (a
  // peer that stopped reading), or ESC was typed while it waited: "MIDI Timeout.", "Transmit
  // aborted.". The rest of the transfer sends and receives nothing (no byte of a message goes
  // out after one that did not): after the report it is kSendShown until MidiPrepare, and a
  // receive then ends at once (kSendShownEnded) with nothing more to report.
  kSendTimedOut,
  kSendAborted,
  kSendShown,
  kSendShownEnded,
  // The cable's far end hung up (a socket closed, a device gone): every send and receive returns
  // at once, and the report says "Connection to the synthesizer lost." once. MidiPrepare tries
  // to get the cable back at the start of every later transfer and clears it when that works.
  kLinkLost,
  kLinkLostShown,
  kLinkLostShownEnded,
};
extern MidiError midiError;
// The transfer's operations have ended: its report is due.
bool MidiTimedOut();
bool MidiLinkLost();
// Ends the operation under way as a receive time-out would (what a report already showed is
// not shown again).
void MidiTimeOut();
inline constexpr uint64_t kMidiSendStallUs = 3000000;
inline constexpr std::string_view kMidiSendAbortedText = "Transmit aborted.";

inline constexpr uint32_t kMidiTimeoutTicks = 180;  // about 9.9 seconds
inline constexpr std::string_view kMidiTimeoutText = "MIDI Timeout.";
inline constexpr uint8_t kMidiTimeoutByte = 0xFF;   // stored by a receive that timed out
inline constexpr std::string_view kMidiLinkLostText = "Connection to the synthesizer lost.";
inline constexpr std::string_view kMidiDataErrorText = "MIDI data error.";
// Bytes 0xF8 to 0xFF are real-time messages: they may come anywhere, even inside a
// system-exclusive message, and are skipped by the checked reader.
inline constexpr uint8_t kFirstRealTime = 0xF8;
// Before a request the input is drained until it has been quiet this long (or an F0 came), but
// never for longer than the second figure.
inline constexpr uint64_t kDrainQuietUs = 60000;
inline constexpr uint64_t kDrainMostUs = 3000000;
// Bytes before an answer's F0 that are skipped as another message's rest, at most.
inline constexpr uint32_t kMostSkippedBeforeAnswer = 24000;

// Channel messages (the channel, 0 to 15, is added to the status byte).
inline constexpr uint8_t kNoteOff = 0x80;
inline constexpr uint8_t kNoteOn = 0x90;
inline constexpr uint8_t kControlChange = 0xB0;
inline constexpr uint8_t kProgramChange = 0xC0;
inline constexpr uint8_t kAllNotesOffController = 123;
inline constexpr uint8_t kSongSelect = 0xF3;
inline constexpr uint8_t kFirstSequenceSong = 20;  // sequences 1 to 60 are songs 20 to 79

// Key-code messages: each code goes out as its press code and its release code.
inline constexpr uint8_t kKeyReleaseOffset = 0x33;
inline constexpr uint8_t kKeyReleaseOffsetEsqM = 0x10;
inline constexpr uint8_t kModelEsqM = 1;  // settings.synthModel

// The key codes the commands send, by what they are for.
enum class KeyCodeUse : uint8_t {
  kPrograms,         // before a program change, a patch to the edit buffer, a bank receive
  kSequencer,        // before a song or sequence select, before and after a sequence receive
  kLeaveEditBuffer,  // after Listen and Audition
};
struct KeyCodeList {
  uint8_t count;
  uint8_t codes[4];
};
// [use][0: ESQ-1 and SQ-80, 1: ESQ-M]
inline constexpr KeyCodeList kKeyCodes[3][2] = {
    {{1, {38}}, {1, {13}}},
    {{1, {41}}, {1, {41}}},
    {{3, {47, 23, 38}}, {4, {14, 14, 14, 13}}},
};
// The list for the synthesizer model in the settings.
std::span<const uint8_t> MidiKeyCodes(KeyCodeUse use);

// Shows a message on the top lines (ShowError); the program sets it once at start-up.
using MidiShowMessage = void (*)(std::string_view message);
void MidiSetShowMessage(MidiShowMessage show);

// Asked while a send waits on a cable that takes nothing: true gives the transfer up (ESC).
using MidiStopCheck = bool (*)();
void MidiSetSendStop(MidiStopCheck stop);

// Shows a message with the likely cause of the failure under it (ShowError's two rows). Set, it
// is what the time-out report uses for "MIDI Timeout.": the cause comes from what the transfer
// saw and from a device inquiry asked then (MidiTimeoutCause).
using MidiShowWithCause = void (*)(std::string_view message, std::string_view cause);
void MidiSetShowCause(MidiShowWithCause show);

struct MidiState {
  MidiShowMessage showMessage = nullptr;
  MidiShowWithCause showCause = nullptr;
  MidiStopCheck sendStop = nullptr;
};
// Bytes (real-time ones aside) that receives took since MidiPrepare.
uint64_t MidiBytesHeard();
extern MidiState midiState;

// True when MIDI is usable or not configured; false when the interface failed to open (the
// caller shows "Error initializing MIDI interface."); `settings.midiInterface` is then 0.
bool MidiOpen();
// At the start of every command that talks to the synthesizer.
void MidiPrepare();
void MidiSend(uint8_t byte);
// Sends each byte as two nybble bytes, low first, as the dumps carry data (stops at a time-out).
void MidiSendNybbles(const uint8_t* bytes, std::size_t count);
// Waits for a byte and stores it in `place`. Without an interface in use this is a time-out
// at once.
void MidiReceive(uint8_t& place);
// Asked while a receive waits, at every byte and every tick: true stops the receive (ESC).
// MidiReceive with the check: false when it stopped the wait (the byte is not taken; no
// time-out is set) or the receive timed out.
//
// A real-time byte (0xF8 and up) is given as any byte, but the next receive's wait goes on
// from where the one before it began: active sensing or a clock alone never keeps a transfer
// from timing out. After a hang-up a second without other bytes ends the wait, and so does
// the time the transfer's longest answer (MidiLongestAnswer) needs on the wire, counted from
// the hang-up, whatever still trickles in.
bool MidiReceiveOrStop(uint8_t& place, MidiStopCheck stop);
// The whole 40 programs' dump: the longest answer a transfer takes unless it says otherwise.
inline constexpr std::size_t kLongestBankAnswer = formats::kFrameHeaderSize + 2 * 40 * formats::patchSize + 1;
// The longest answer the transfer under way may still be taking (never less than a bank's);
// MidiPrepare sets it back.
void MidiLongestAnswer(std::size_t bytes);

// Empties the input of whatever an earlier answer left: reads until the line has been quiet
// for `quietUs`, or up to an F0 (a new message, kept for the next receive), or kDrainMostUs.
// Real-time bytes do not break the quiet. A quiet time of 0 takes only what has come already and never waits.
void MidiDrain(MidiStopCheck stop = nullptr, uint64_t quietUs = kDrainQuietUs);
// A request: the input drained, then F0 0F 02 <channel> <type> F7.
void SendRequest(uint8_t type, MidiStopCheck stop = nullptr);

// One answer read and checked against the frame it must have: F0 0F 02 <channel> <type>, data
// bytes each as two nybbles below 0x10 (low first), F7. Bytes before the F0 are another
// answer's rest and are skipped; real-time bytes are skipped wherever they come; any other
// status byte inside the message, a nybble of 0x10 or more or a wrong frame byte is a data
// error, and reading stops at the first.
enum class MidiRead : uint8_t { kReading, kEnded, kTimedOut, kStopped, kDataError };
struct MidiAnswer {
  MidiStopCheck stop = nullptr;
  MidiRead status = MidiRead::kReading;
  uint8_t last = 0;  // the byte last taken (real-time bytes aside)
  bool oddEnd = false;  // the F7 came between the two nybbles of a pair
  int otherChannel = 0;  // 1-16: the data error was a frame of the family for this channel
  // The frame of the answer; true when it came right.
  bool Header(uint8_t type);
  // The next data byte; false when the F7 came (kEnded, also between the two nybbles of a
  // pair: the caller knows how many bytes it needed) or reading stopped.
  bool Byte(uint8_t& byte);
  // The F7 that must come now; true when it did (kEnded).
  bool End();
  bool Failed() const { return status != MidiRead::kReading && status != MidiRead::kEnded; }
  // After End failed: data came where the F7 was due, so the message is longer than it must be.
  bool Overlong() const { return status == MidiRead::kDataError && last < 0x10; }

 private:
  bool Next(uint8_t& byte);
};

// If the transfer's operations have ended (MidiTimedOut): shows the error's message, unless it
// was shown before, and lets the transfer go on. The first form uses the message shower set by
// MidiSetShowMessage.
void MidiTimeoutReport();
void MidiTimeoutReport(MidiShowMessage show);

// F0 0F 02 <channel - 1>, then the time-out report.
void SendSysexHeader();
void SendKeyCode(uint8_t code);
// Each code of MidiKeyCodes(use) with SendKeyCode.
void SendKeyCodes(KeyCodeUse use);
void SendAllNotesOff();
void SendProgramChange(uint16_t program);      // 1 to 128
void SendSongSelect(uint16_t song);            // 1 to 20
void SendSequenceSelect(uint16_t sequence);    // 1 to 60

}  // namespace midi
