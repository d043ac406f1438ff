#include "formats/patch.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

formats::Patch Named(const std::string& six) {
  formats::Patch p;
  for (std::size_t i = 0; i < formats::patchNameSize; ++i) p.bytes[i] = static_cast<uint8_t>(six[i]);
  return p;
}

TEST(Patch, IsAPlainCopyableRecordOfItsBytes) {
  static_assert(std::is_trivially_copyable_v<formats::Patch>);
  formats::Patch a;
  for (std::size_t i = 0; i < formats::patchSize; ++i) EXPECT_EQ(a.bytes[i], 0) << i;
  a.bytes[101] = 0x5A;
  formats::Patch b = a;
  EXPECT_EQ(b, a);
  b.bytes[6] = 1;
  EXPECT_FALSE(b == a);
}

TEST(PatchName, MapsTheStoredDigitCharacters) {
  // Each stored character and the digit it stands for.
  const std::string stored = "!#%():;[?]";
  for (int d = 0; d < 10; ++d) {
    formats::Patch p = Named(std::string(6, stored[d]));
    EXPECT_EQ(formats::PatchName(p), std::string(6, static_cast<char>('0' + d))) << stored[d];
  }
  EXPECT_EQ(formats::PatchName(Named("(A)!#%")), "3A4012");
  // The synthesizer's own 8 is 0x5C; a stored "?" stays an 8 as well.
  EXPECT_EQ(formats::PatchName(Named("[\\]?#!")), "789810");
  EXPECT_EQ(formats::PatchName(Named("PAD\\ \\")), "PAD8 8");
}

TEST(PatchName, PassesLettersDigitsSpaceAndEverythingElse) {
  EXPECT_EQ(formats::PatchName(Named("AZ 09M")), "AZ 09M");
  // Not letters, digits or the stored digits: shown as they are.
  EXPECT_EQ(formats::PatchName(Named("a*-\"z/")), "a*-\"z/");
  formats::Patch high = Named("ABCDEF");
  high.bytes[2] = 0xFF;
  high.bytes[3] = 0x80;
  toolbox::Str<6> name = formats::PatchName(high);
  ASSERT_EQ(name.size(), 6u);
  EXPECT_EQ(name.byte(2), 0xFF);
  EXPECT_EQ(name.byte(3), 0x80);
}

TEST(PatchName, KeepsAnErasedNameAsSixZeroCharacters) {
  formats::Patch erased;
  toolbox::Str<6> name = formats::PatchName(erased);
  EXPECT_EQ(name, std::string(6, '\0'));
  EXPECT_EQ(name.size(), 6u);
}

TEST(PatchName, ReadsOnlyTheNameBytes) {
  formats::Patch p = Named("PIANO2");
  p.bytes[6] = '!';
  EXPECT_EQ(formats::PatchName(p), "PIANO2");
}

}  // namespace
