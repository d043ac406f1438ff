#pragma once
// The other librarians' bank files, both an all-programs dump frame:
//   MIDIex (.MDX), 8166 bytes: SysexBankHeader, the 4080 patch bytes as nybbles (low first), F7
//   ESQLib (.BNK), 4086 bytes: SysexBankHeader, the 4080 patch bytes as they are, F7
// The converter reads the file (at most the least size), shows its progress words and hands
// the bytes to ReadSysexBank; WriteSysexBank gives the bytes it writes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/esq_sysex.h"
#include "formats/read_result.h"

namespace formats {

// System exclusive, Ensoniq, ESQ-1 family, channel 0, all programs dump.
inline constexpr std::array<uint8_t, kFrameHeaderSize> SysexBankHeader = {
    kSysexStart, kEnsoniqId, kEsqFamily, 0x00, kAllProgramsDump};

struct SysexBankLayout {
  std::size_t leastSize;  // bytes read and required
  bool halves;            // each data byte split into two nybbles
};
inline constexpr SysexBankLayout kMidiex{8166, true};
inline constexpr SysexBankLayout kEsqlib{4086, false};

// Accepts the first `leastSize` bytes when there are that many and bytes 0, 1, 2 and 4 are
// those of SysexBankHeader (the channel byte is not looked at); otherwise kNotProperFormat at
// the size or at the first wrong byte. The data are those bytes less the header and less a
// last F7; MIDIex joins them in pairs, (first + 16 * second) mod 256, halving the count
// (rounded down). So 4080 bytes, or 4081 from an ESQLib file whose last byte is not F7.
ReadResult ReadSysexBank(std::span<const uint8_t> bytes, SysexBankLayout layout,
                         std::vector<uint8_t>& data);

// SysexBankHeader with the channel byte given (0-15; the converter writes 0), the data (split
// into nybbles for MIDIex), F7.
std::vector<uint8_t> WriteSysexBank(std::span<const uint8_t> data, SysexBankLayout layout, uint8_t channel = 0);

}  // namespace formats
