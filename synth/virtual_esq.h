#pragma once
// The virtual ESQ-1: a model of the synthesizer's MIDI side (not of its sound). It takes the
// bytes that arrive on its MIDI in, one at a time, and queues what it sends back on its MIDI out.
// It knows nothing of time: whoever carries its bytes (the in-program transport, esqsim) paces
// them at MIDI's 31250 baud, adding each byte's extra pause for the faults that need one.
//
// What it answers (every message in the frame F0 0F 02 <channel> <type> <nybbles, low first> F7,
// on its own channel; messages for other channels are not looked at):
//   0x09 single program request   -> 0x01 dump of the edit buffer (204 nybbles)
//   0x0A all programs request     -> 0x02 dump of the 40 programs (8160 nybbles)
//   0x0B all sequences (ESQ-1)    -> size message 0x03, then data message 0x06
//   0x22 all sequences (SQ-80)    -> size message 0x21, then data message 0x23
//   0x0C one sequence (both)      -> size message 0x07, then data message 0x08
// The ESQ-M has no sequencer: it ignores every sequence message. The ESQ-1 does not know the
// SQ-80's 0x21/0x22/0x23, and the SQ-80 is modelled with its own all-sequences messages only.
//
// A size message is exactly 10 bytes: the frame, the 16-bit count as four nybbles (lowest
// first), F7. The count is the number of sequence bytes after the sequencer area: an
// all-sequences data message carries the 306-byte sequencer area and then `count` bytes; a
// one-sequence data message carries exactly `count` bytes.
//
// Sending sequences back (what a transmit must send, and all that is taken into the sequencer
// memory): the same two messages that the synthesizer sends for the kind, on its channel —
//   all sequences of an ESQ-1:  size message 0x03, then data message 0x06 (306 + count bytes)
//   all sequences of an SQ-80:  size message 0x21, then data message 0x23 (306 + count bytes)
//   one sequence:               size message 0x07, then data message 0x08 (count bytes)
// So the transmit side sends, for a sequence file: the size message with the count of the
// file's offset 81 (low byte first there), then the data message with the file's bytes from
// offset 83 on. The kind byte (0xFC, 0xFB, 0xFA) chooses the pair. A size message is answered
// with the accept message F0 0F 02 <channel> 04 F7, or (set up so) with reject 05 (not enough
// memory) or, for one sequence, no free sequence; after those the data message is refused. The data
// message must come as the next system-exclusive message and hold exactly the bytes that the
// count announced; anything else is refused and the sequencer memory stays as it was.
//
// Key codes (0x0E on the ESQ-1 and SQ-80, 0x0F on the ESQ-M) carry bytes that are not split
// into nybbles: each key as its press code, then its release code (press + 0x33; ESQ-M press +
// 0x10). What the panel keys do here is only what the librarian relies on: key 38 (ESQ-M: 13)
// selects the internal programs, which leaves a dump heard from the edit buffer and puts the
// selected program back into it; key 41 shows the sequencer. Other keys are only logged.
//
// The set-up it is found in, as on the synthesizer's own pages:
//   the device inquiry F0 7E 7F 06 01 F7 (or to its channel) is answered by the ESQ-M and the
//     SQ-80, and by the ESQ-1 from software 3.0 on, whatever the SysEx setting
//     (formats/device_inquiry.h);
//   with SysEx off on its MIDI page every Ensoniq message is ignored (requests, dumps, keys);
//   while it shows another page than a program page (its MIDI page, an edit page), program
//     dumps are ignored; requests are still answered.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

enum class Model : uint8_t { kEsq1, kEsqM, kSq80 };

// Faults it can put on what it sends. They apply to each answer (all the bytes that one request
// brings back, both messages of a sequence dump together), counting its bytes from 1.
struct Faults {
  bool silent = false;            // answers nothing
  int stallAfter = -1;            // pause stallMs after this many bytes of an answer (-1: never)
  uint32_t stallMs = 0;
  int dropEvery = 0;              // leave out every n-th byte of an answer (0: none)
  int garbageEvery = 0;           // replace every n-th byte of an answer with a wrong one
  int extraBytes = 0;             // bytes of noise after each answer
  bool wrongChannel = false;      // answer on another channel than it listens to
  int hangUpAfter = -1;           // the cable is pulled once this many bytes came in (-1: never);
                                  // plugged in again, it counts anew
  int countError = 0;             // added to the count that a sequence size message announces
  // Set-ups of the sequencer memory that refuse what a host sends:
  bool rejectSequences = false;   // a size message is answered with reject (not enough memory)
  bool noFreeSequence = false;    // a one-sequence size message is answered with no free sequence
};

// One byte on its way out, and the pause before it on top of the wire's pace.
struct OutByte {
  uint8_t byte;
  uint32_t pauseUs;
};

inline constexpr int kPrograms = 40;
inline constexpr int kProgramSize = 102;

// Sequence message types (beyond the requests of formats/esq_sysex.h).
inline constexpr uint8_t kEsq1AllSequencesSize = 0x03;
inline constexpr uint8_t kEsq1AllSequencesData = 0x06;
// The answer to a one-sequence size message when no sequence location is free. The manual's
// page with its code was not at hand: this is the model's own, and the librarian takes any
// other empty answer to that size message (neither accept nor reject) as this one.
inline constexpr uint8_t kSequenceNoFree = 0x0D;
inline constexpr uint8_t kOneSequenceSize = 0x07;
inline constexpr uint8_t kOneSequenceData = 0x08;
inline constexpr uint8_t kSq80AllSequencesSize = 0x21;
inline constexpr uint8_t kSq80AllSequencesData = 0x23;
// The sequencer area that leads an all-sequences dump.
inline constexpr std::size_t kSequencerArea = 306;
// The most sequence bytes a 16-bit count can announce.
inline constexpr std::size_t kMaxSequenceBytes = 0xFFFF;

// What the panel shows, as far as the librarian's key codes change it.
// kOther: a page that is no program page (the MIDI page, an edit page).
enum class Panel : uint8_t { kPrograms, kSequencer, kOther };

struct VirtualEsq {
  Model model = Model::kEsq1;
  uint8_t channel = 0;  // 0-15, its base channel
  uint16_t software = 0;  // its software version in hundredths: 350 is 3.50
  bool sysexOn = true;    // ENABLE=KEYS+CT+PC+SS+SX on its MIDI page
  // Its answer to the device inquiry carries the version minor first, as the units send it;
  // set, the major first, as the SQ-80's manual prints it (for tests of readers).
  bool inquiryMajorFirst = false;
  Faults faults;
  uint8_t programs[kPrograms][kProgramSize] = {};
  uint8_t editBuffer[kProgramSize] = {};
  std::vector<uint8_t> sequencerMemory;  // what an all-sequences dump carries
  std::vector<uint8_t> oneSequence;      // what a one-sequence dump carries
  std::deque<OutByte> out;               // queued for MIDI out
  std::vector<std::string> log;          // one line for each message it took, for tests and --log
  // The message being received (system exclusive or channel message).
  std::vector<uint8_t> incoming;

  // Panel state.
  int currentProgram = 0;          // 0-39, the selected internal program
  bool playingEditBuffer = false;  // a single program dump is being heard from the edit buffer
  Panel panel = Panel::kPrograms;
  bool pageHeld = false;           // the keys received change no page
  int selectedSong = -1;           // 0-19 after a song select, else -1
  int selectedSequence = -1;       // 0-59 after a sequence select, else -1
  int notesOn = 0;                 // keys held down by note on messages

  // Receiver state.
  bool inSysex = false;
  uint8_t runningStatus = 0;    // the channel status that data bytes continue, 0 for none
  uint8_t pendingSizeType = 0;  // a size message taken, its data message awaited (0: none)
  uint16_t pendingCount = 0;
};

// A synthesizer of the model, listening on the channel, holding its demo bank (made by our own
// code) and empty sequencer memory (a sequencer area of zeros, no sequence bytes), with the
// model's own software version, SysEx on and a program page shown.
void Init(VirtualEsq& esq, Model model, uint8_t channel);
uint16_t DefaultSoftware(Model model);
// False for an ESQ-1 before software 3.0.
bool AnswersInquiry(const VirtualEsq& esq);

// A set-up chosen from outside (esqsim's options, VDESQ_MIDI=sim:...).
struct Setup {
  Model model = Model::kEsq1;
  int channel = -1;       // 0-15; -1: the one the caller gives
  uint16_t software = 0;  // 0: the model's own
  bool sysexOn = true;
  bool otherPage = false;
  bool pageHeld = false;  // the other page is one the panel keys do not leave
  bool inquiryMajorFirst = false;
  Faults faults;
};
// Init with the set-up; `channel` (0-15) unless the set-up names one.
void Init(VirtualEsq& esq, const Setup& setup, uint8_t channel);
// "esq1", "esqm", "sq80".
bool ParseModel(std::string_view text, Model& model);
// "3.50", "3.5", "2.2", "3": 1.00 to 9.99, in hundredths.
bool ParseSoftware(std::string_view text, uint16_t& software);
// "programs" or "other".
// "programs", "other", or "held": another page that the panel keys sent over MIDI do not
// leave (a question the synthesizer waits at), so that it ignores every program dump.
bool ParsePage(std::string_view text, bool& otherPage, bool& held);
// The version's order in the inquiry answer: "minor-first" (the units') or "major-first".
bool ParseInquiryOrder(std::string_view text, bool& majorFirst);
// One byte off the cable into its MIDI in.
void Receive(VirtualEsq& esq, uint8_t byte);
// The next byte it sends, if any.
bool TakeOutput(VirtualEsq& esq, OutByte& byte);

// The cable pulled out: what was queued for MIDI out and a message half received are lost;
// the memory stays.
void Unplug(VirtualEsq& esq);

// The 40 programs replaced (4080 bytes, program 1 first); the edit buffer takes the selected one.
void SetPrograms(VirtualEsq& esq, std::span<const uint8_t> bank);

// The count that the size message of a sequence dump carries for `dataSize` data bytes.
uint16_t SequenceSizeCount(uint8_t sizeType, std::size_t dataSize);

// The byte that the garbage fault puts in the place of `byte`: always a different one.
inline uint8_t GarbageByte(uint8_t byte) { return static_cast<uint8_t>(byte ^ 0x55); }
// The i-th byte (from 0) of the noise after an answer: data bytes, never a status byte.
inline uint8_t NoiseByte(int i) { return static_cast<uint8_t>((0x3C + 7 * i) & 0x7F); }

}  // namespace synth
