#pragma once
// The MIDI device inquiry and the answer the ESQ-1 family gives to it:
//   inquiry  F0 7E 7F 06 01 F7                  (7F: every device; or a base channel 0-15)
//   answer   F0 7E <channel> 06 02 0F 02 00 <member> 00 00 00 <version> <version> F7
// member 1 ESQ-1, 2 ESQ-M, 3 SQ-80. The two version bytes are the minor and the major number
// (50 and 3 for 3.50), as the units send them; the SQ-80's manual prints the major first, so a
// reader takes either order where exactly one reading gives a version that can exist, and the
// minor first, as the units send it, where both can.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace formats {

inline constexpr uint8_t kUniversalNonRealTime = 0x7E;
inline constexpr uint8_t kEveryDevice = 0x7F;
inline constexpr uint8_t kGeneralInformation = 0x06;
inline constexpr uint8_t kIdentityRequest = 0x01;
inline constexpr uint8_t kIdentityReply = 0x02;
inline constexpr std::array<uint8_t, 6> kDeviceInquiry = {0xF0, kUniversalNonRealTime, kEveryDevice,
                                                          kGeneralInformation, kIdentityRequest, 0xF7};
inline constexpr std::size_t kInquiryAnswerSize = 15;

// The family member codes.
inline constexpr uint8_t kMemberEsq1 = 1;
inline constexpr uint8_t kMemberEsqM = 2;
inline constexpr uint8_t kMemberSq80 = 3;

struct InquiryAnswer {
  uint8_t channel = 0;  // the base channel, 0-15
  uint8_t member = 0;   // kMemberEsq1 ...
  uint8_t major = 0;    // 3 for 3.50
  uint8_t minor = 0;    // 50 for 3.50
};

// True for a device inquiry to every device or to `channel` (0-15): the whole message, F0 to F7.
bool IsDeviceInquiry(std::span<const uint8_t> message, uint8_t channel);

// The answer as the synthesizers send it, the minor number first (or, for tests of readers, the
// major first, as the manual prints it).
enum class VersionOrder : uint8_t { kMinorFirst, kMajorFirst };
std::vector<uint8_t> BuildInquiryAnswer(const InquiryAnswer& answer, VersionOrder order = VersionOrder::kMinorFirst);

// One whole message (F0 to F7, nothing else) read as an ESQ-1 family answer; nothing when it is
// another message: another maker or family, a member code not 1 to 3, no version that can
// exist in either order, or anything but F7 after the version.
std::optional<InquiryAnswer> ReadInquiryAnswer(std::span<const uint8_t> message);

// "ESQ-1", "ESQ-M", "SQ-80" ("" for another code).
const char* MemberName(uint8_t member);
// "3.50".
std::string VersionText(uint8_t major, uint8_t minor);

}  // namespace formats
