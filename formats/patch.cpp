#include "formats/patch.h"

namespace formats {

namespace {

// The synthesizer stores the digits 0 to 9 as these characters. Its own 7, 8 and 9 are 0x5B,
// 0x5C and 0x5D (librarians written against real units show them so): a backslash is an 8 too.
constexpr char storedDigits[10] = {'!', '#', '%', '(', ')', ':', ';', '[', '?', ']'};
constexpr char storedEight = '\\';

char ShownChar(char c) {
  if ((c >= 'A' && c <= 'Z') || c == ' ' || (c >= '0' && c <= '9')) return c;
  if (c == storedEight) return '8';
  for (int d = 0; d < 10; ++d)
    if (c == storedDigits[d]) return static_cast<char>('0' + d);
  return c;
}

}  // namespace

toolbox::Str<6> PatchName(const Patch& patch) {
  toolbox::Str<6> name;
  for (std::size_t i = 0; i < patchNameSize; ++i)
    name += ShownChar(static_cast<char>(patch.bytes[i]));
  return name;
}

}  // namespace formats
