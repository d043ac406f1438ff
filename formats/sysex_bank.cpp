#include "formats/sysex_bank.h"

#include <algorithm>

namespace formats {

ReadResult ReadSysexBank(std::span<const uint8_t> bytes, SysexBankLayout layout,
                         std::vector<uint8_t>& data) {
  std::size_t least = std::max(layout.leastSize, kFrameHeaderSize);
  if (bytes.size() < least) return Refused(Verdict::kNotProperFormat, bytes.size());
  for (std::size_t i = 0; i < kFrameHeaderSize; ++i) {
    if (i != kFrameChannelOffset && bytes[i] != SysexBankHeader[i])
      return Refused(Verdict::kNotProperFormat, i);
  }
  std::size_t length = least - kFrameHeaderSize;
  if (bytes[least - 1] == kSysexEnd) --length;
  auto body = bytes.subspan(kFrameHeaderSize, length);
  if (layout.halves)
    data = JoinNybblePairs(body);
  else
    data.assign(body.begin(), body.end());
  return Accepted();
}

std::vector<uint8_t> WriteSysexBank(std::span<const uint8_t> data, SysexBankLayout layout, uint8_t channel) {
  std::vector<uint8_t> file(SysexBankHeader.begin(), SysexBankHeader.end());
  file[kFrameChannelOffset] = static_cast<uint8_t>(channel & 0x0F);
  if (layout.halves) {
    AppendNybbles(data, file);
  } else {
    file.resize(kFrameHeaderSize + data.size());
    std::copy(data.begin(), data.end(), file.begin() + kFrameHeaderSize);
  }
  file.push_back(kSysexEnd);
  return file;
}

}  // namespace formats
