#pragma once
// Small text routines on length-limited strings, byte scans, the in-place record sort and the
// environment lookup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/str.h"

namespace toolbox {

// Only the space character (32) counts as blank.
void TrimRight(StrRef s);
void TrimLeft(StrRef s);
void Trim(StrRef s);
// Appends spaces up to n characters, or cuts to n; n is held to the string's capacity.
void PadRight(StrRef s, std::size_t n);
// a..z to A..Z; every other byte stays.
void UpperCase(StrRef s);
constexpr uint8_t UpperChar(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// -1, 0 or 1. Bytes compare as signed 8-bit values, so codes 128-255 sort before 0-127; with
// no difference over the common length the shorter text is smaller.
int CompareText(std::string_view a, std::string_view b);

// Mode 1 looks for the first byte equal to `value`, mode 0 for the first byte unequal to it.
// A positive count scans forward from `address`, a negative one backward from it (address is
// then the highest byte of the range). The result is the 1-based position of the byte found,
// counted from the lowest byte of the range; 0 when there is none.
uint16_t ScanBytes(const void* address, uint8_t value, int16_t count, uint8_t mode);

// The 1-based position of the first occurrence of the p pattern bytes in the n buffer bytes;
// 0 when there is none, when n < p or when the pattern is empty.
std::size_t FindBytes(const void* pattern, std::size_t p, const void* buffer, std::size_t n);

// Returns 1 when the record at `a` sorts after the record at `b`; anything else means it does
// not.
using SortCompare = int (*)(const void* a, const void* b);

// Sorts `count` records of `size` bytes, lying one after another from `base`, into ascending
// order of `compare`. Quicksort with the first record of each range as pivot; not stable.
void SortArray(void* base, std::size_t count, std::size_t size, SortCompare compare);

// The value of the first environment entry that begins with `name` (which includes the "="),
// compared exactly; empty when there is none. Cut to 255 characters (and to the capacity of
// `result`).
void GetEnvValue(std::string_view name, StrRef result);
// The same over a given block of zero-terminated "NAME=value" strings ended by an empty one.
void GetEnvValueFrom(const char* block, std::string_view name, StrRef result);

// The length of the UTF-8 character at `at` and its code point; 0 when the bytes there are not
// one (a stray or cut-off byte, an overlong form, a surrogate, a number past Unicode).
std::size_t Utf8At(std::string_view text, std::size_t at, char32_t& ch);
// A name from outside (a file, a port) as a shell takes it back: as it is when it holds only
// characters a shell leaves alone, else in '...', and in $'...' with \xNN escapes for each byte
// that is no printable text (C0 and C1 controls, DEL, bytes that are no UTF-8) or belongs to a
// character that changes a line unseen (bidirectional controls, line and paragraph separators,
// zero-width spaces), so that nothing of it reaches the terminal as a control.
std::string ShellWord(std::string_view text);
// A message that holds names from outside, with those same bytes as \xNN escapes; nothing is
// quoted.
std::string EscapedText(std::string_view text);

}  // namespace toolbox
