#pragma once
// This system's sequence files: VD All Sequence Format (.VQA, kinds 0xFC and 0xFB) and
// VD Single Sequence File (.VQS, kind 0xFA). One layout:
//   0     kind
//   1     80 header bytes (VDESQ writes zeros)
//   81    the size count the synthesizer reported, low byte first
//   83    the dump's data bytes, to the end of the file
// In a 0xFC file bytes 83 to 388 are the sequencer area and the sequences follow from 389.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/esq_sysex.h"
#include "formats/file_kinds.h"
#include "formats/read_result.h"

namespace formats {

inline constexpr std::size_t kSequenceHeaderOffset = 1;
inline constexpr std::size_t kSequenceHeaderSize = 80;
inline constexpr std::size_t kSequenceCountOffset = 81;
inline constexpr std::size_t kSequenceDataOffset = 83;
inline constexpr std::size_t kSequencerAreaSize = 306;
inline constexpr std::size_t kSequencesOffset = kSequenceDataOffset + kSequencerAreaSize;  // 389

// The data bytes that a size message's count announces for the ESQ-1's all sequences: the
// sequencer area and `count` bytes of sequences.
inline constexpr std::size_t AnnouncedBytes(uint16_t count) { return kSequencerAreaSize + count; }
// Whether a count says what a dump of the kind must hold: the ESQ-1's all sequences is the one
// kind whose count is documented.
inline constexpr bool CountJudged(uint8_t kind) { return kind == kKindAllSequences; }
// Whether `dataBytes` are what the count announces; every kind whose count is not judged holds.
inline constexpr bool CountHolds(uint8_t kind, uint16_t count, std::size_t dataBytes) {
  return !CountJudged(kind) || dataBytes == AnnouncedBytes(count);
}

// How each kind is received: the request sent, and how many nybble pairs are taken before
// the receive starts looking for the end mark.
struct SequenceKind {
  uint8_t kind;
  uint8_t requestType;
  uint16_t leadingPairs;
};
inline constexpr SequenceKind kAllSequencesKind{kKindAllSequences, kAllSequencesRequest, 154};
inline constexpr SequenceKind kAllSequencesSq80Kind{kKindAllSequencesSq80, kAllSequencesRequestSq80, 244};
inline constexpr SequenceKind kOneSequenceKind{kKindOneSequence, kOneSequenceRequest, 0};

// The kind of a receive: all sequences (by model: 2 is the SQ-80) or one.
SequenceKind SequenceKindFor(bool allSequences, uint8_t synthModel);

// The size message: five frame bytes, four nybbles of the count (lowest first), F7.
inline constexpr std::size_t kSizeMessageSize = 10;
// n0 + 16 n1 + 256 n2 + 4096 n3, kept to 16 bits (the nybbles are not masked).
uint16_t SizeCountFromNybbles(std::span<const uint8_t, 4> nybbles);
std::array<uint8_t, 4> SizeCountNybbles(uint16_t count);

struct SequenceFileParts {
  uint8_t kind = kKindOneSequence;
  std::array<uint8_t, kSequenceHeaderSize> header{};
  uint16_t sizeCount = 0;
  std::vector<uint8_t> data;  // from offset 83 to the end
};

// A file image from its parts.
std::vector<uint8_t> BuildSequenceFile(const SequenceFileParts& parts);

// Reads a sequence file image: kWrongKind at 0 unless the first byte is 0xFA, 0xFB or 0xFC;
// kNotProperFormat at the size when it is shorter than 83 bytes.
ReadResult ReadSequenceFile(std::span<const uint8_t> bytes, SequenceFileParts& parts);

}  // namespace formats
