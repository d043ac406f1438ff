#pragma once
// Number texts and file-name helpers used all over the screens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/str.h"

namespace toolbox {

// Four upper-case hexadecimal digits, most significant first.
Str<4> HexWord(uint16_t value);
// "+" before values from 0 up, right-aligned in three characters: " +5", " -5", "+12", "-63".
// Values beyond two digits are shown in full.
Str<6> SignedText(int16_t value);
// " ON" or "OFF".
Str<3> OnOffText(bool on);
// Decimal, right-aligned in 2 columns (wider numbers in full).
Str<5> NumberText2(uint16_t value);
// Decimal, no leading blanks.
Str<3> NumberText1(uint8_t value);
// v when v < 64, else v - 128.
int16_t SignedByte(uint8_t v);
// 10 to the power n; n from 0 to 9 fits.
uint32_t PowerOfTen(uint8_t n);
// Decimal with a comma before every group of three digits: "1,234,567"; "0" for zero.
Str13 GroupedNumber(uint32_t value);
// The name of month 1 to 12 of a DOS packed date ("January"), "?" for any other number.
std::string_view MonthName(unsigned month);
// The time of a DOS packed time as the listings show it: "6:59pm", "12:05am".
std::string DosTimeText(uint16_t time);
// A DOS packed date and time: "January 3, 2027 6:59pm".
std::string DosDateTimeText(uint16_t date, uint16_t time);

// True when the text holds "*" or "?".
bool HasWildcards(std::string_view s);
// "/" counts as a separator wherever "\" does, as DOS accepts both.
// Trims the name; a name that is not empty and whose last part has no "." gets "." and the
// extension (a dot in a directory, as in C:\MY.DIR\BANK, is no extension).
void DefaultExt(StrRef name, std::string_view ext);
// Trims the name; a name that is not empty and has neither ":" nor "\" gets the directory in
// front.
void DefaultDir(StrRef name, std::string_view dir);
// Trims the directory; one that is not empty and ends in neither "\" nor ":" gets "\".
void AddBackslash(StrRef dir);
// What follows the last "\", "/" or ":"; the whole path when it has none.
Str70 FileNamePart(std::string_view path);

// The text made to fit `width` by shortening its longest path (a word that holds "\" or "/")
// from the left, "..." standing for the part left out, so that the file's own name stays. A
// text that fits, or whose path cannot be shortened enough, comes back as it is.
std::string ShortenPathToFit(std::string_view text, std::size_t width);

}  // namespace toolbox
