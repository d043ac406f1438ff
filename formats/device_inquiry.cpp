#include "formats/device_inquiry.h"

#include <cstdio>

#include "formats/esq_sysex.h"

namespace formats {
namespace {

// Where the version bytes stand in the answer.
constexpr std::size_t kVersionOffset = 12;

// A version that can exist: 1.00 to 9.99.
bool VersionExists(uint8_t major, uint8_t minor) { return major >= 1 && major <= 9 && minor <= 99; }

}  // namespace

bool IsDeviceInquiry(std::span<const uint8_t> message, uint8_t channel) {
  return message.size() == kDeviceInquiry.size() && message[0] == kSysexStart &&
         message[1] == kUniversalNonRealTime && (message[2] == kEveryDevice || message[2] == channel) &&
         message[3] == kGeneralInformation && message[4] == kIdentityRequest && message[5] == kSysexEnd;
}

std::vector<uint8_t> BuildInquiryAnswer(const InquiryAnswer& a, VersionOrder order) {
  bool minorFirst = order == VersionOrder::kMinorFirst;
  return {kSysexStart, kUniversalNonRealTime, static_cast<uint8_t>(a.channel & 0x0F), kGeneralInformation,
          kIdentityReply, kEnsoniqId, kEsqFamily, 0x00, a.member, 0x00, 0x00, 0x00,
          minorFirst ? a.minor : a.major, minorFirst ? a.major : a.minor, kSysexEnd};
}

std::optional<InquiryAnswer> ReadInquiryAnswer(std::span<const uint8_t> m) {
  if (m.size() != kInquiryAnswerSize) return std::nullopt;
  // Everything but the channel, the member and the version is fixed.
  static constexpr uint8_t kFixed[][2] = {
      {0, kSysexStart},         {1, kUniversalNonRealTime}, {3, kGeneralInformation}, {4, kIdentityReply},
      {5, kEnsoniqId},          {6, kEsqFamily},            {7, 0x00},                {9, 0x00},
      {10, 0x00},               {11, 0x00},                 {14, kSysexEnd},
  };
  for (const auto& [at, value] : kFixed)
    if (m[at] != value) return std::nullopt;
  InquiryAnswer a;
  a.channel = m[2];
  a.member = m[8];
  if (a.channel > 0x0F || !MemberName(a.member)[0]) return std::nullopt;
  uint8_t first = m[kVersionOffset], second = m[kVersionOffset + 1];
  if (VersionExists(second, first)) {
    a.major = second;
    a.minor = first;
  } else if (VersionExists(first, second)) {
    a.major = first;
    a.minor = second;
  } else {
    return std::nullopt;
  }
  return a;
}

const char* MemberName(uint8_t member) {
  switch (member) {
    case kMemberEsq1: return "ESQ-1";
    case kMemberEsqM: return "ESQ-M";
    case kMemberSq80: return "SQ-80";
    default: return "";
  }
}

std::string VersionText(uint8_t major, uint8_t minor) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", major, minor);
  return text;
}

}  // namespace formats
