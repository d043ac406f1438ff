// Number texts and file-name helpers.
#include "toolbox/textfmt.h"

#include "toolbox/textutil.h"

namespace toolbox {

namespace {

// Decimal digits of a value, no leading zeros.
Str<10> Digits(uint32_t v) {
  char buf[10];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  Str<10> r;
  while (n > 0) r += buf[--n];
  return r;
}

}  // namespace

Str<4> HexWord(uint16_t value) {
  static const char kHex[] = "0123456789ABCDEF";
  Str<4> r;
  for (int shift = 12; shift >= 0; shift -= 4) r += kHex[(value >> shift) & 0xF];
  return r;
}

Str<6> SignedText(int16_t value) {
  Str<6> r;
  r += value < 0 ? '-' : '+';
  int magnitude = value < 0 ? -static_cast<int>(value) : value;
  r += Digits(static_cast<uint32_t>(magnitude));
  if (r.size() == 2) r = " " + r;
  return r;
}

Str<3> OnOffText(bool on) { return on ? " ON" : "OFF"; }

Str<5> NumberText2(uint16_t value) {
  Str<5> r = Digits(value);
  if (r.size() < 2) r = " " + r;
  return r;
}

Str<3> NumberText1(uint8_t value) { return Digits(value); }

int16_t SignedByte(uint8_t v) { return static_cast<int16_t>(v < 64 ? v : v - 128); }

uint32_t PowerOfTen(uint8_t n) {
  uint32_t r = 1;
  for (uint8_t i = 0; i < n; ++i) r *= 10;
  return r;
}

Str13 GroupedNumber(uint32_t value) {
  Str13 r;
  bool written = false;
  // From the ten-thousand-millions place down to the units; a comma after the
  // thousand-millions, millions and thousands places once a digit has been written.
  uint64_t place = 10000000000ULL;
  for (int exponent = 10; exponent >= 0; --exponent, place /= 10) {
    auto digit = static_cast<char>('0' + (value / place) % 10);
    if (digit != '0' || written || exponent == 0) {
      r += digit;
      written = true;
    }
    if (written && (exponent == 9 || exponent == 6 || exponent == 3)) r += ',';
  }
  return r;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// "/" separates directories as "\" does, as DOS accepts it.
constexpr std::string_view kSeparators = ":\\/";

// What follows the last separator.
static std::string_view LastPart(std::string_view path) {
  std::size_t cut = path.find_last_of(kSeparators);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

void DefaultExt(StrRef name, std::string_view ext) {
  Trim(name);
  // Only the file's own name counts: a dot in a directory (C:\MY.DIR\BANK) is no extension.
  if (name.size() == 0 || LastPart(name.view()).find('.') != std::string_view::npos) return;
  Str255 full(name.view());
  full += '.';
  full += ext;
  name.assign(full);
}

void DefaultDir(StrRef name, std::string_view dir) {
  Trim(name);
  if (name.size() == 0 || name.view().find_first_of(kSeparators) != std::string_view::npos) return;
  Str255 full(dir);
  full += name.view();
  name.assign(full);
}

void AddBackslash(StrRef dir) {
  Trim(dir);
  if (dir.size() == 0) return;
  char last = dir.view().back();
  if (kSeparators.find(last) != std::string_view::npos) return;
  Str255 full(dir.view());
  full += '\\';
  dir.assign(full);
}

Str70 FileNamePart(std::string_view path) { return LastPart(path); }

std::string ShortenPathToFit(std::string_view text, std::size_t width) {
  std::string result(text);
  if (result.size() <= width) return result;
  // The longest word with a separator in it.
  std::size_t best = 0, bestSize = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    if (word.find_first_of("\\/") != std::string_view::npos && word.size() > bestSize) {
      best = at;
      bestSize = word.size();
    }
    at = end + 1;
  }
  constexpr std::string_view kLeftOut = "...";
  constexpr std::size_t kLeastKept = 12;  // enough for a DOS file name and its extension
  std::size_t excess = result.size() - width;
  if (bestSize < excess + kLeftOut.size() + kLeastKept) return result;
  std::size_t cut = excess + kLeftOut.size();
  result.replace(best, cut, kLeftOut);
  return result;
}

namespace {

constexpr std::string_view kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string_view MonthName(unsigned month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : "?"; }

std::string DosTimeText(uint16_t time) {
  unsigned hour = time >> 11;
  unsigned minute = (time >> 5) & 0x3F;
  std::string text = std::to_string(hour % 12 == 0 ? 12 : hour % 12) + ':';
  if (minute < 10) text += '0';
  return text + std::to_string(minute) + (hour >= 12 ? "pm" : "am");
}

std::string DosDateTimeText(uint16_t date, uint16_t time) {
  return std::string(MonthName((date >> 5) & 0x0F)) + ' ' + std::to_string(date & 0x1F) + ", " +
         std::to_string(1980u + (date >> 9)) + ' ' + DosTimeText(time);
}

}  // namespace toolbox
