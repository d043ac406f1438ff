#include "platform/host/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct Known {
  uint8_t code;
  char32_t unicode;
};

// Points read off CP437.TXT and IBMGRAPH.TXT.
constexpr Known kKnown[] = {
    {0x01, 0x263A}, {0x02, 0x263B}, {0x03, 0x2665}, {0x07, 0x2022}, {0x0A, 0x25D9},
    {0x0F, 0x263C}, {0x10, 0x25BA}, {0x11, 0x25C4}, {0x13, 0x203C}, {0x14, 0x00B6},
    {0x15, 0x00A7}, {0x16, 0x25AC}, {0x17, 0x21A8}, {0x1C, 0x221F}, {0x1F, 0x25BC},
    {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7},
    {0x82, 0x00E9}, {0x8F, 0x00C5}, {0x9B, 0x00A2}, {0x9E, 0x20A7}, {0x9F, 0x0192},
    {0xA4, 0x00F1}, {0xA9, 0x2310}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551},
    {0xBF, 0x2510}, {0xC0, 0x2514}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCD, 0x2550},
    {0xD9, 0x2518}, {0xDA, 0x250C}, {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE0, 0x03B1},
    {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xEC, 0x221E}, {0xF0, 0x2261}, {0xF9, 0x2219},
    {0xFA, 0x00B7}, {0xFB, 0x221A}, {0xFC, 0x207F}, {0xFD, 0x00B2}, {0xFE, 0x25A0},
    {0xFF, 0x00A0},
};

TEST(Cp437, KnownPoints) {
  for (const Known& k : kKnown) {
    EXPECT_EQ(static_cast<uint32_t>(cp437::kToUnicode[k.code]), static_cast<uint32_t>(k.unicode))
        << "code 0x" << std::hex << int(k.code);
  }
}

TEST(Cp437, AsciiIsItself) {
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(cp437::kToUnicode[c], static_cast<char32_t>(c));
}

TEST(Cp437, TwoHundredFiftySixDistinctCharacters) {
  std::set<char32_t> seen(std::begin(cp437::kToUnicode), std::end(cp437::kToUnicode));
  EXPECT_EQ(seen.size(), 256u);
  for (char32_t ch : seen) {
    EXPECT_LE(static_cast<uint32_t>(ch), 0xFFFFu);
    EXPECT_FALSE(ch >= 0xD800 && ch <= 0xDFFF);
  }
}

TEST(Cp437, GlyphsAreUtf8) {
  EXPECT_EQ(cp437::Glyph(0x00), " ");
  EXPECT_EQ(cp437::Glyph('A'), "A");
  EXPECT_EQ(cp437::Glyph(0x82), "\xC3\xA9");      // é
  EXPECT_EQ(cp437::Glyph(0xC9), "\xE2\x95\x94");  // ╔
  EXPECT_EQ(cp437::Glyph(0x01), "\xE2\x98\xBA");  // ☺
  EXPECT_EQ(cp437::Glyph(0x7F), "\xE2\x8C\x82");  // ⌂
  EXPECT_EQ(cp437::Glyph(0xFF), "\xC2\xA0");      // no-break space
}

TEST(Cp437, KeyboardCharactersMapBack) {
  for (int code = 0x80; code < 0x100; ++code) EXPECT_EQ(cp437::FromUnicode(cp437::kToUnicode[code]), code);
  EXPECT_EQ(cp437::FromUnicode(U'é'), 0x82);
  EXPECT_EQ(cp437::FromUnicode(U'Ñ'), 0xA5);
  EXPECT_EQ(cp437::FromUnicode(0x20AC), -1);  // the euro sign is not in the code page
  EXPECT_EQ(cp437::FromUnicode(0x263A), -1);  // the control-range glyphs are not typed
  EXPECT_EQ(cp437::FromUnicode('A'), -1);
}

TEST(Cp437, EncodesEveryLength) {
  char buf[4];
  EXPECT_EQ(std::string(buf, cp437::EncodeUtf8(0x24, buf)), "$");
  EXPECT_EQ(std::string(buf, cp437::EncodeUtf8(0xA2, buf)), "\xC2\xA2");
  EXPECT_EQ(std::string(buf, cp437::EncodeUtf8(0x20AC, buf)), "\xE2\x82\xAC");
  EXPECT_EQ(std::string(buf, cp437::EncodeUtf8(0x1F600, buf)), "\xF0\x9F\x98\x80");
}

// The plainer glyph sets for fonts without double lines: each code as each set shows it.
TEST(Cp437, PlainerGlyphSetsForFontsWithoutDoubleLines) {
  using cp437::Glyphs;
  const struct {
    uint8_t code;
    char32_t full, lines, ascii;
  } cases[] = {
      {0xC9, 0x2554, 0x250C, U'+'},  // a double corner
      {0xCD, 0x2550, 0x2500, U'='},  // a double line across
      {0xBA, 0x2551, 0x2502, U'|'},  // a double line down
      {0xD5, 0x2552, 0x250C, U'+'},  // a mixed corner
      {0xC4, 0x2500, 0x2500, U'-'},  // single lines stay in lines
      {0xB3, 0x2502, 0x2502, U'|'},
      {0x10, 0x25BA, U'>', U'>'},    // the MORE markers
      {0x11, 0x25C4, U'<', U'<'},
      {0x1E, 0x25B2, U'^', U'^'},
      {0x1F, 0x25BC, U'v', U'v'},
      {0xB1, 0x2592, 0x2592, U'#'},  // the status rows' shade
      {0xDB, 0x2588, 0x2592, U'#'},
      {0x14, 0x00B6, 0x00B6, 0x00B6},  // Latin-1 symbols stay
      {0x82, 0x00E9, 0x00E9, 0x00E9},  // letters stay
      {0xEC, 0x221E, 0x221E, U'?'},    // beyond Latin-1 in ascii
      {'A', U'A', U'A', U'A'},
      {0x00, U' ', U' ', U' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(c.code));
    EXPECT_EQ(static_cast<uint32_t>(cp437::ShownCharacter(c.code, Glyphs::kFull)), static_cast<uint32_t>(c.full));
    EXPECT_EQ(static_cast<uint32_t>(cp437::ShownCharacter(c.code, Glyphs::kLines)), static_cast<uint32_t>(c.lines));
    EXPECT_EQ(static_cast<uint32_t>(cp437::ShownCharacter(c.code, Glyphs::kAscii)), static_cast<uint32_t>(c.ascii));
  }
  // Over every code: lines leaves no double line, arrow or marker; ascii nothing beyond Latin-1.
  for (int code = 0; code < 256; ++code) {
    char32_t lines = cp437::ShownCharacter(static_cast<uint8_t>(code), Glyphs::kLines);
    EXPECT_FALSE(lines >= 0x2550 && lines <= 0x256C) << code;
    EXPECT_FALSE(lines >= 0x2190 && lines <= 0x21FF) << code;
    EXPECT_FALSE(lines >= 0x25A0 && lines <= 0x25FF) << code;
    EXPECT_LE(static_cast<uint32_t>(cp437::ShownCharacter(static_cast<uint8_t>(code), Glyphs::kAscii)), 0xFFu) << code;
  }
  EXPECT_EQ(cp437::GlyphsNamed("lines"), Glyphs::kLines);
  EXPECT_EQ(cp437::GlyphsNamed("ASCII"), Glyphs::kAscii);
  EXPECT_EQ(cp437::GlyphsNamed(""), Glyphs::kFull);
  EXPECT_EQ(cp437::GlyphsNamed("double"), Glyphs::kFull);
  cp437::UseGlyphs(Glyphs::kLines);
  EXPECT_EQ(cp437::Glyph(0xC9), "\xe2\x94\x8c");  // U+250C
  cp437::UseGlyphs(Glyphs::kFull);
  EXPECT_EQ(cp437::Glyph(0xC9), "\xe2\x95\x94");  // U+2554
}

}  // namespace
