#pragma once
// The synthesizer's sequencer memory to and from sequence files: all sequences (.VQA) or one
// (.VQS), received as the synthesizer's size and data messages and written unpacked, and sent
// back the same way.
#include <cstdint>
#include <string_view>

#include "toolbox/str.h"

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

// The name as a receive writes it: its last character becomes A (all) or S (one).
Str70 SequenceFileName(std::string_view name, bool allSequences);

// Receives sequence `number` (0: all) into the file `name` (completed by AskFileName).
void ReceiveSequences(uint8_t number, std::string_view name);
// Sends an existing sequence file back to the synthesizer.
void TransmitSequences(std::string_view name);

// The Sequence menu's Receive (after All or One was chosen) and Transmit: the number asked
// for One, the file name asked, then the transfer.
void SequenceReceiveCommand(bool allSequences);
void SequenceTransmitCommand();
