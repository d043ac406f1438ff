#pragma once
// Code page 437, the PC's character set, against Unicode.
#include <cstdint>
#include <string_view>

namespace cp437 {

// The Unicode character of each code: 0x80-0xFF as the Unicode Consortium's CP437.TXT, the
// glyphs of 0x01-0x1F and 0x7F as IBMGRAPH.TXT, 0x00 as U+0000 and 0xFF as U+00A0.
extern const char32_t kToUnicode[256];

// The UTF-8 bytes that show a code on a terminal (0x00 shows as a blank), in the glyph set in
// use.
std::string_view Glyph(uint8_t code);

// The characters a terminal is sent for the PC's graphic codes. kFull: the PC's own glyphs.
// kLines, for fonts without double lines and arrows (ISO 8859-1 fonts in xterm): frames in
// single lines, the shades and blocks as U+2592, the arrows and markers as < > ^ v, other
// symbols as ASCII -- what such a terminal draws itself. kAscii, for any font: frames of
// + - = |, blocks as #, the rest as kLines has it, what lies beyond ISO 8859-1 as ?. ASCII
// and Latin-1 letters stay as they are.
enum class Glyphs : uint8_t { kFull, kLines, kAscii };
// "lines" or "ascii" (any case); anything else, an empty name too, is kFull.
Glyphs GlyphsNamed(std::string_view name);
// The set Glyph gives from now on (kFull at first).
void UseGlyphs(Glyphs glyphs);
// The character that shows a code in a set (0x00 as a blank).
char32_t ShownCharacter(uint8_t code, Glyphs glyphs);

// The code of a character typed at the keyboard (U+0080 and above), or -1 where code page 437
// has none. ASCII does not come through here: those bytes are keys of their own.
int FromUnicode(char32_t ch);

// Appends the UTF-8 form of a character to `out` (at most 4 bytes); returns the count.
int EncodeUtf8(char32_t ch, char* out);

}  // namespace cp437
