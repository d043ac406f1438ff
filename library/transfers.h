#pragma once
// Patches to and from the synthesizer as system-exclusive dumps: one program through the edit
// buffer (to hear it, or to fetch it), and all 40 internal programs at once.
//
// Every transfer starts with MidiPrepare and ends with the time-out report ("MIDI Timeout.").
// A patch given to a transfer is copied first, so the caller's patch may change meanwhile.
#include <cstdint>
#include <functional>
#include <string>

#include "formats/patch.h"
#include "library/banks.h"
#include "midi/midi.h"

namespace library {

inline constexpr uint8_t kAuditionFirstNote = 48;  // C, then the 12 notes up to the C above
inline constexpr uint8_t kAuditionLastNote = 60;
inline constexpr uint8_t kAuditionVelocity = 64;
inline constexpr unsigned kAuditionNoteMs = 500;
// Where "WAITING" blinks on row 1 while a dump is awaited.
inline constexpr uint8_t kWaitingColumn = 69;

// The patch into the synthesizer's edit buffer.
void SendPatch(const formats::Patch& patch);
// Sends the patch, lets the user play it until a key, then back to the internal programs.
void ListenPatch(const formats::Patch& patch);
// Sends the patch, plays the scale from C to C on it, then back to the internal programs.
void AuditionPatch(const formats::Patch& patch);
// Fetches the program in the edit buffer. True only when all 102 bytes came without a
// time-out; `buffer` is changed only then (pairs past the 102nd are dropped).
bool ReceivePatch(formats::Patch& buffer);
// Creates the bank (a free letter) and fills it with the 40 programs as they arrive, the
// highlight walking down its window. ESC aborts. The bank becomes active and stays, unsaved,
// with whatever arrived, also after an abort or a time-out; a receive that kept no patch
// leaves no bank behind (the bank active before is again). After "MIDI Timeout." or a data
// error the second row gives the likely cause.
void ReceiveBank(BankLetter letter);

// How the reading of an all-programs dump ended.
struct ProgramsRead {
  int received = 0;        // whole patches stored, from the first
  bool framed = false;     // the dump's header came
  bool aborted = false;    // ESC or an abort stopped it
  bool dataError = false;  // a byte came that no dump holds there
  bool shortened = false;  // it ended early or ran on past its end: no patch of it is sure
  int otherChannel = 0;    // 1-16: the answer was the family's frame for this channel
};
// Requests the 40 internal programs and stores each patch into `patches` (40 of them) as its
// last byte arrives, telling `arrived` its number (1 to 40); ESC stops it. No screen work.
ProgramsRead ReadAllPrograms(formats::Patch* patches, const std::function<void(int)>& arrived);
// The 40 patches into the synthesizer's internal programs: the programs key first (it takes a
// bank only while it shows a program page), then the all-programs dump, telling `sent` each
// program's number (1 to 40) as it has gone. `stop` is asked before every byte: true ends the
// dump at once (kStopped), closed with its F7 so that the synthesizer drops it whole. kSent when all of it
// went; after a time-out or a lost cable the report is the caller's (unless the header's report
// showed it on the way). No screen work.
enum class SendEnd : uint8_t { kSent, kStopped, kFailed };
SendEnd SendAllPrograms(const formats::Patch* patches, const std::function<void(int)>& sent, midi::MidiStopCheck stop);
// "All 40 programs match." or which programs differ between what was sent and what came back.
std::string ProgramsMatchText(const formats::Patch* sent, const formats::Patch* back);
// Bank Transmit: the bank's 40 patches sent (SendAllPrograms), the highlight walking down its
// window; ESC stops it ("Transmit aborted."). Sent whole, it says so and offers to read the
// bank back and compare it program by program. The bank is not changed. True when sent.
bool TransmitBank(BankLetter letter);

// For transfers that the user may stop: a key waiting is read (others are dropped); true once
// ESC or an abort came since the last ClearEscape.
bool EscapeTyped();
void ClearEscape();
// ESC or an abort came just now (what came earlier is kept for EscapeTyped): asked while a
// send waits on a cable that takes nothing.
bool EscapeTypedNow();

// "WAITING" blinking in the error colour at `column` of row 1.
void ShowWaiting(uint8_t column);

}  // namespace library
