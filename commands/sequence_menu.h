#pragma once
// The synthesizer's sequencer memory to and from sequence files: all sequences (.VQA) or one
// (.VQS), received as the synthesizer's size and data messages and written unpacked, and sent
// back the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/sequence_file.h"
#include "midi/midi.h"
#include "toolbox/str.h"

namespace commands {

inline constexpr uint8_t kSequenceWaitingColumn = 72;

// The message types of a sequence dump in each direction.
struct SequenceMessages {
  uint8_t kind;      // the file's first byte
  uint8_t sizeType;  // the size message
  uint8_t dataType;  // the data message
};
inline constexpr SequenceMessages kSequenceMessages[] = {
    {0xFC, 0x03, 0x06},  // all sequences of an ESQ-1
    {0xFB, 0x21, 0x23},  // all sequences of an SQ-80
    {0xFA, 0x07, 0x08},  // one sequence
};

// The most data bytes a sequence file of the kind holds: what a 16-bit size count can announce,
// after the sequencer area for all sequences.
std::size_t LargestSequenceData(uint8_t kind);

// What a size message's count announces (formats/sequence_file.h).
using formats::AnnouncedBytes;
using formats::CountHolds;

// What a sequence request brought back: the size message, then the data message.
struct SequenceDump {
  bool sized = false;         // the size message came whole
  uint16_t count = 0;         // the count it gave
  std::vector<uint8_t> data;  // the data bytes that came whole and checked, in order
  // How reading ended: kEnded when the data message came whole and clean, else where it stopped.
  midi::MidiRead end = midi::MidiRead::kReading;
  // Bytes may have been lost anywhere in the data message (an odd number of nybbles, more than
  // any count announces): none of its data can be trusted.
  bool shifted = false;
  // Something to write: the size came, and the data are not shifted.
  bool Keep() const { return sized && !shifted; }
  // An all-sequences dump of an ESQ-1 carries the sequencer area and the `count` bytes; false
  // when a clean dump of that kind came with another number of bytes.
  bool CountHolds(uint8_t kind) const;
};
// Reads the answer to a request of the kind; `sized` is told the count as soon as it came.
// A clean data message is taken whole, whatever the count.
SequenceDump ReadSequenceDump(uint8_t kind, void (*sized)(uint16_t count));

// The name as a receive writes it: its last character becomes A (all) or S (one).
toolbox::Str70 SequenceFileName(std::string_view name, bool allSequences);

// The n-th name (1 to 99) beside `name` for a dump that must not replace that file: the stem,
// "_" and two digits, the extension kept; a DOS 8.3 name stays one, its stem cut to five
// characters (C:\\SEQ\\KEEP.VQA: C:\\SEQ\\KEEP_01.VQA; SEQUENCE.VQA: SEQUE_01.VQA).
std::string NameBeside(std::string_view name, int n);

// Receives sequence `number` (0: all) into the file `name` (completed by AskFileName).
// Without `mayReplace` (the name was free when it was asked for) a file another program makes
// under it meanwhile is written over only when the user says so.
void ReceiveSequences(uint8_t number, std::string_view name, bool mayReplace = true);
// Sends an existing sequence file back to the synthesizer.
void TransmitSequences(std::string_view name);

// The receiver's answer to a size message: nothing within a second, accept, reject (no room),
// no free sequence (any other empty answer to a one-sequence size message); kStopped when
// `stop` ended the transfer.
enum class SequenceAnswer : uint8_t { kSilence, kAccept, kReject, kNoFreeSequence, kStopped };
// A sequence file's parts (of a kind of kSequenceMessages, no more data than
// LargestSequenceData) to the synthesizer: the sequencer key, the size message, and the data
// message when it accepts or says nothing. `stop` is asked while the answer is awaited and
// between the data's runs. No screen work; the caller makes the time-out report.
SequenceAnswer SendSequenceParts(const formats::SequenceFileParts& parts, midi::MidiStopCheck stop);

// The Sequence menu's Receive (after All or One was chosen) and Transmit: the number asked
// for One, the file name asked, then the transfer.
void SequenceReceiveCommand(bool allSequences);
void SequenceTransmitCommand();

}  // namespace commands
