// Text, search and sort utilities.
#include "toolbox/textutil.h"

#include <cstring>
#include <vector>

#include "platform/dos/dos.h"

namespace toolbox {

void TrimRight(StrRef s) {
  std::size_t n = *s.len;
  while (n > 0 && s.ch[n - 1] == ' ') --n;
  *s.len = static_cast<uint8_t>(n);
}

void TrimLeft(StrRef s) {
  std::size_t n = *s.len;
  std::size_t first = 0;
  while (first < n && s.ch[first] == ' ') ++first;
  if (first == 0) return;
  std::memmove(s.ch, s.ch + first, n - first);
  *s.len = static_cast<uint8_t>(n - first);
}

void Trim(StrRef s) {
  TrimRight(s);
  TrimLeft(s);
}

void PadRight(StrRef s, std::size_t n) {
  if (n > s.cap) n = s.cap;
  for (std::size_t i = *s.len; i < n; ++i) s.ch[i] = ' ';
  *s.len = static_cast<uint8_t>(n);
}

void UpperCase(StrRef s) {
  for (std::size_t i = 0; i < *s.len; ++i)
    s.ch[i] = static_cast<char>(UpperChar(static_cast<uint8_t>(s.ch[i])));
}

int CompareText(std::string_view a, std::string_view b) {
  std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    auto x = static_cast<int8_t>(a[i]);
    auto y = static_cast<int8_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

uint16_t ScanBytes(const void* address, uint8_t value, int16_t count, uint8_t mode) {
  const auto* p = static_cast<const uint8_t*>(address);
  bool wantEqual = mode != 0;
  if (count > 0) {
    for (int i = 0; i < count; ++i)
      if ((p[i] == value) == wantEqual) return static_cast<uint16_t>(i + 1);
  } else if (count < 0) {
    int n = -static_cast<int>(count);
    // Byte k below `address` is at position n - k of the range.
    for (int k = 0; k < n; ++k)
      if ((*(p - k) == value) == wantEqual) return static_cast<uint16_t>(n - k);
  }
  return 0;
}

std::size_t FindBytes(const void* pattern, std::size_t p, const void* buffer, std::size_t n) {
  if (p == 0 || n < p) return 0;
  const auto* pat = static_cast<const uint8_t*>(pattern);
  const auto* buf = static_cast<const uint8_t*>(buffer);
  for (std::size_t i = 0; i + p <= n; ++i)
    if (std::memcmp(buf + i, pat, p) == 0) return i + 1;
  return 0;
}

namespace {

struct SortRun {
  uint8_t* base;
  std::size_t size;
  SortCompare compare;
  uint8_t* pivot;
};

uint8_t* Rec(const SortRun& r, std::ptrdiff_t i) {
  return r.base + static_cast<std::size_t>(i) * r.size;
}

bool After(const SortRun& r, const uint8_t* a, const uint8_t* b) { return r.compare(a, b) == 1; }

void SortRange(const SortRun& r, std::ptrdiff_t lo, std::ptrdiff_t hi) {
  while (hi > lo) {
    std::memcpy(r.pivot, Rec(r, lo), r.size);
    std::ptrdiff_t i = lo;
    std::ptrdiff_t j = hi;
    while (i < j) {
      // A consistent comparison stops j at lo at the latest; the bound keeps a faulty one
      // inside the block.
      while (j > lo && After(r, Rec(r, j), r.pivot)) --j;
      std::memmove(Rec(r, i), Rec(r, j), r.size);
      while (i < j && !After(r, Rec(r, i), r.pivot)) ++i;
      std::memmove(Rec(r, j), Rec(r, i), r.size);
    }
    std::memcpy(Rec(r, i), r.pivot, r.size);
    std::ptrdiff_t c = i;
    // Recurse into the smaller part only, loop on the larger.
    if (c - lo < hi - c) {
      if (c - 1 > lo) SortRange(r, lo, c - 1);
      lo = c + 1;
    } else {
      if (hi > c + 1) SortRange(r, c + 1, hi);
      hi = c - 1;
    }
  }
}

}  // namespace

void SortArray(void* base, std::size_t count, std::size_t size, SortCompare compare) {
  if (base == nullptr || count < 2 || size == 0 || compare == nullptr) return;
  std::vector<uint8_t> pivot(size);
  SortRun r{static_cast<uint8_t*>(base), size, compare, pivot.data()};
  SortRange(r, 0, static_cast<std::ptrdiff_t>(count) - 1);
}

void GetEnvValueFrom(const char* block, std::string_view name, StrRef result) {
  result.assign({});
  if (block == nullptr) return;
  for (const char* e = block; *e != '\0'; e += std::strlen(e) + 1) {
    std::string_view entry(e);
    if (entry.starts_with(name)) {
      result.assign(entry.substr(name.size()).substr(0, 255));
      return;
    }
  }
}

void GetEnvValue(std::string_view name, StrRef result) {
  GetEnvValueFrom(dos::GetEnvironmentBlock(), name, result);
}

std::size_t Utf8At(std::string_view text, std::size_t at, char32_t& ch) {
  uint8_t lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) {
    ch = lead;
    return 1;
  }
  if (lead < 0xC2 || lead >= 0xF5) return 0;
  std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  if (at + extra >= text.size()) return 0;
  ch = lead & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    uint8_t b = static_cast<uint8_t>(text[at + k]);
    if ((b & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (b & 0x3F);
  }
  char32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
  if (ch < least || (ch >= 0xD800 && ch < 0xE000) || ch > 0x10FFFF) return 0;
  return 1 + extra;
}

namespace {

// Characters that change how a line shows without showing themselves: the bidirectional
// controls (a right-to-left override turns "gpj.esq" into "qse.jpg"), the line and paragraph
// separators, and the invisible spaces a name can hide behind. The joiners that scripts and
// emoji are written with (U+200C, U+200D) are text.
bool Invisible(char32_t ch) {
  return ch == 0x061C || ch == 0x200B || ch == 0x200E || ch == 0x200F || (ch >= 0x2028 && ch <= 0x202E) ||
         (ch >= 0x2060 && ch <= 0x2069) || ch == 0xFEFF;
}

// Which bytes of `text` are to be shown as escapes: those of a character that is no printable
// text. True when there is one.
bool EscapedBytes(std::string_view text, std::vector<bool>& escaped) {
  escaped.assign(text.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t ch = 0;
    std::size_t length = Utf8At(text, i, ch);
    if (length == 0 || ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || Invisible(ch)) {
      // The bytes after the first are escaped on their own: none is UTF-8 by itself.
      escaped[i] = any = true;
      ++i;
      continue;
    }
    i += length;
  }
  return any;
}

void AppendEscape(std::string& out, char c) {
  static const char hex[] = "0123456789abcdef";
  uint8_t b = static_cast<uint8_t>(c);
  out += "\\x";
  out += hex[b >> 4];
  out += hex[b & 15];
}

}  // namespace

std::string ShellWord(std::string_view text) {
  // A name with an escape needs $'...', a name with any other character a shell treats on its
  // own needs '...'.
  std::vector<bool> escaped;
  bool escapes = EscapedBytes(text, escaped);
  bool plain = !escapes && !text.empty() && text[0] != '~';
  for (std::size_t i = 0; plain && i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    plain = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::strchr("/._-+,:@%=~^", c) != nullptr;
  }
  if (plain) return std::string(text);
  std::string out = escapes ? "$'" : "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (escaped[i]) {
      AppendEscape(out, c);
    } else if (c == '\'' && !escapes) {
      out += "'\\''";
    } else if ((c == '\'' || c == '\\') && escapes) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string EscapedText(std::string_view text) {
  std::vector<bool> escaped;
  if (!EscapedBytes(text, escaped)) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (escaped[i]) AppendEscape(out, text[i]);
    else out += text[i];
  }
  return out;
}

}  // namespace toolbox
