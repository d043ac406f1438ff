#pragma once
// Code page 437, the PC's character set, against Unicode.
#include <cstdint>
#include <string_view>

namespace cp437 {

// The Unicode character of each code: 0x80-0xFF as the Unicode Consortium's CP437.TXT, the
// glyphs of 0x01-0x1F and 0x7F as IBMGRAPH.TXT, 0x00 as U+0000 and 0xFF as U+00A0.
extern const char32_t kToUnicode[256];

// The UTF-8 bytes that show a code on a terminal (0x00 shows as a blank).
std::string_view Glyph(uint8_t code);

// The code of a character typed at the keyboard (U+0080 and above), or -1 where code page 437
// has none. ASCII does not come through here: those bytes are keys of their own.
int FromUnicode(char32_t ch);

// Appends the UTF-8 form of a character to `out` (at most 4 bytes); returns the count.
int EncodeUtf8(char32_t ch, char* out);

}  // namespace cp437
