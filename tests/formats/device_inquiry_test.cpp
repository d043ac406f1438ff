#include "formats/device_inquiry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An answer written out from the layout: F0 7E <channel> 06 02 0F 02 00 <member> 00 00 00 <a> <b> F7.
Bytes Answer(uint8_t channel, uint8_t member, uint8_t a, uint8_t b) {
  return {0xF0, 0x7E, channel, 0x06, 0x02, 0x0F, 0x02, 0x00, member, 0x00, 0x00, 0x00, a, b, 0xF7};
}

struct Case {
  const char* what;
  Bytes message;
  const char* found;  // "SQ-80 1.80 on 3", or null: not taken for a synthesizer
};

std::string Describe(const std::optional<formats::InquiryAnswer>& a) {
  if (!a) return "nothing";
  return std::string(formats::MemberName(a->member)) + " " + formats::VersionText(a->major, a->minor) + " on " +
         std::to_string(a->channel + 1);
}

TEST(DeviceInquiryTest, AnswersAreReadInEitherOrderOfTheVersionAndOnlyWhenWhole) {
  Bytes overlong = Answer(0, 1, 3, 50);
  overlong.insert(overlong.end() - 1, 0x11);
  Bytes misprinted = Answer(0, 1, 3, 50);
  misprinted.back() = 0xFE;
  Bytes cut = Answer(0, 1, 3, 50);
  cut.pop_back();
  const Case cases[] = {
      {"major first", Answer(0, 1, 3, 50), "ESQ-1 3.50 on 1"},
      {"minor first", Answer(0, 1, 50, 3), "ESQ-1 3.50 on 1"},
      {"both orders could be: the minor first, as the units send it", Answer(0, 1, 5, 1), "ESQ-1 1.05 on 1"},
      {"minor 0 first", Answer(0, 1, 0, 3), "ESQ-1 3.00 on 1"},
      {"ESQ-M on channel 16", Answer(15, 2, 3, 50), "ESQ-M 3.50 on 16"},
      {"SQ-80 on channel 3", Answer(2, 3, 1, 80), "SQ-80 1.80 on 3"},
      {"another family", {0xF0, 0x7E, 0, 0x06, 0x02, 0x0F, 0x03, 0x00, 1, 0, 0, 0, 3, 50, 0xF7}, nullptr},
      {"another maker", {0xF0, 0x7E, 0, 0x06, 0x02, 0x41, 0x02, 0x00, 1, 0, 0, 0, 3, 50, 0xF7}, nullptr},
      {"a member not of the family", Answer(0, 4, 3, 50), nullptr},
      {"the misprinted last byte", misprinted, nullptr},
      {"no F7", cut, nullptr},
      {"garbage before the F7", overlong, nullptr},
      {"no version in either order", Answer(0, 1, 0, 0), nullptr},
      {"versions too high both ways", Answer(0, 1, 100, 120), nullptr},
      {"a channel byte above 15", Answer(0x10, 1, 3, 50), nullptr},
      {"the inquiry itself", Bytes(formats::kDeviceInquiry.begin(), formats::kDeviceInquiry.end()), nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(formats::ReadInquiryAnswer(c.message)), c.found ? c.found : "nothing") << c.what;
}

// The units send the minor number first; the manual's order is there for tests of readers.
TEST(DeviceInquiryTest, TheBuiltAnswerHasTheMinorFirstAsTheUnitsSendIt) {
  EXPECT_EQ(formats::BuildInquiryAnswer({4, formats::kMemberSq80, 1, 80}), Answer(4, 3, 80, 1));
  EXPECT_EQ(formats::BuildInquiryAnswer({4, formats::kMemberSq80, 1, 80}, formats::VersionOrder::kMajorFirst),
            Answer(4, 3, 1, 80));
  for (formats::VersionOrder order : {formats::VersionOrder::kMinorFirst, formats::VersionOrder::kMajorFirst})
    for (formats::InquiryAnswer a : {formats::InquiryAnswer{0, 1, 3, 50}, formats::InquiryAnswer{2, 3, 1, 5},
                                     formats::InquiryAnswer{15, 2, 3, 0}, formats::InquiryAnswer{0, 1, 2, 2}}) {
      auto back = formats::ReadInquiryAnswer(formats::BuildInquiryAnswer(a, order));
      ASSERT_TRUE(back);
      // Where both orders give a version, the units' order is the reading.
      bool swapped = order == formats::VersionOrder::kMajorFirst && a.minor >= 1 && a.minor <= 9;
      EXPECT_EQ(formats::VersionText(back->major, back->minor),
                swapped ? formats::VersionText(a.minor, a.major) : formats::VersionText(a.major, a.minor));
    }
}

TEST(DeviceInquiryTest, AnInquiryIsToEveryDeviceOrToTheChannel) {
  Bytes toAll = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  Bytes toFive = {0xF0, 0x7E, 0x04, 0x06, 0x01, 0xF7};
  EXPECT_TRUE(formats::IsDeviceInquiry(toAll, 0));
  EXPECT_TRUE(formats::IsDeviceInquiry(toFive, 4));
  EXPECT_FALSE(formats::IsDeviceInquiry(toFive, 0));
  EXPECT_FALSE(formats::IsDeviceInquiry(Answer(0, 1, 3, 50), 0));
}

}  // namespace
