#pragma once
// The MIDI layer: opening the interface, byte sends and receives with a time-out on the PC's
// clock, and the short messages the commands send. It uses `settings.midiInterface` (only 1,
// the MPU-401, enables it), `settings.midiChannel` (1 to 16) and `settings.synthModel`.
//
// A receive that times out sets `midiTimedOut`; from then on every send and receive returns
// at once until the time-out report, which shows "MIDI Timeout." and clears the flag. Every
// message operation here ends with that report, and so must every transfer.
#include <cstdint>
#include <span>
#include <string_view>

extern bool midiTimedOut;

inline constexpr uint32_t kMidiTimeoutTicks = 180;  // about 9.9 seconds
inline constexpr std::string_view kMidiTimeoutText = "MIDI Timeout.";
inline constexpr uint8_t kMidiTimeoutByte = 0xFF;   // stored by a receive that timed out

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

struct MidiState {
  MidiShowMessage showMessage = nullptr;
};
extern MidiState midiState;

// True when MIDI is usable or not configured; false when the interface failed to open (the
// caller shows "Error initializing MIDI interface."); `settings.midiInterface` is then 0.
bool MidiOpen();
// At the start of every command that talks to the synthesizer.
void MidiPrepare();
void MidiSend(uint8_t byte);
// Waits for a byte and stores it in `place`. Without an interface in use this is a time-out
// at once.
void MidiReceive(uint8_t& place);
// If `midiTimedOut` is set: shows "MIDI Timeout." and clears the flag. The first form uses
// the message shower set by MidiSetShowMessage.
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
