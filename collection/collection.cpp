#include "collection/collection.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "formats/bank_formats.h"
#include "formats/read_result.h"
#include "platform/host/cp437.h"
#include "platform/host/file_tree.h"

namespace collection {

namespace {

std::string CutShort(std::size_t got, std::size_t whole) {
  return "cut short: " + std::to_string(got) + " of " + std::to_string(whole) + " bytes";
}

// Why a reader refused a file, in words for the listing of problems.
std::string Refusal(const formats::BankFormat& format, formats::ReadResult read, std::size_t size) {
  switch (read.verdict) {
    case formats::Verdict::kIsSequence:
      return "a sequence, not a bank";
    case formats::Verdict::kTooLong:
      return "longer than " + std::string(format.what) + " can be (" + std::to_string(read.position) + " bytes)";
    case formats::Verdict::kNotProperFormat:
      if (format.least == 0) return "no ESQ-1 bank in its dumps (one whole all-programs dump, or 1 to 40 single programs)";
      if (read.position >= size) return CutShort(size, format.least);
      return "not " + std::string(format.what) + ": byte " + std::to_string(read.position) + " is wrong";
    default:
      return "not " + std::string(format.what);
  }
}

// The shown name's characters, one code point each, letters in upper case.
std::u32string NameCharacters(const formats::Patch& patch) {
  toolbox::Str<6> name = formats::PatchName(patch);
  std::u32string chars;
  for (std::size_t i = 0; i < name.size(); ++i) {
    uint8_t code = name.byte(i);
    char32_t ch = code == 0 ? U' ' : cp437::kToUnicode[code];
    if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
    chars += ch;
  }
  return chars;
}

// The length of the UTF-8 character at `at` and its code point; 0 when the bytes there are not
// one (a stray or cut-off byte, an overlong form, a surrogate, a number past Unicode).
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

// The pattern's characters from its UTF-8 (a byte that is not UTF-8 counts as itself),
// letters in upper case.
std::u32string PatternCharacters(std::string_view text) {
  std::u32string chars;
  for (std::size_t i = 0; i < text.size();) {
    char32_t ch = 0;
    std::size_t length = Utf8At(text, i, ch);
    if (length == 0) {
      ch = static_cast<uint8_t>(text[i]);
      length = 1;
    }
    if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
    chars += ch;
    i += length;
  }
  return chars;
}

// "*" any run, "?" one character or, past the end of the name, none.
bool MaskMatches(const std::u32string& mask, const std::u32string& name) {
  // can[j]: the mask so far matches the first j characters of the name.
  std::vector<bool> can(name.size() + 1, false), next(name.size() + 1);
  can[0] = true;
  for (char32_t m : mask) {
    std::fill(next.begin(), next.end(), false);
    for (std::size_t j = 0; j <= name.size(); ++j) {
      if (m == U'*') {
        next[j] = can[j] || (j > 0 && next[j - 1]);
      } else {
        if (j > 0 && can[j - 1] && (m == U'?' || m == name[j - 1])) next[j] = true;
        if (m == U'?' && j == name.size() && can[j]) next[j] = true;
      }
    }
    can.swap(next);
  }
  return can[name.size()];
}

std::string_view Sound(const formats::Patch& patch) {
  return std::string_view(reinterpret_cast<const char*>(patch.bytes) + formats::patchNameSize, formats::patchSize - formats::patchNameSize);
}

// Groups of two or more, largest first, else by their first member.
std::vector<Group> Ordered(std::vector<Group> groups) {
  std::erase_if(groups, [](const Group& g) { return g.size() < 2; });
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.size() > b.size(); });
  return groups;
}

}  // namespace

bool IsEmptySound(const formats::Patch& patch) {
  return std::all_of(patch.bytes + formats::patchNameSize, patch.bytes + formats::patchSize, [](uint8_t b) { return b == 0; });
}

bool IsBankFileName(std::string_view name) { return formats::BankFormatOfName(name) != nullptr; }

std::size_t ReadLimit() { return formats::BankReadSize(); }

bool ReadAnyBank(std::string_view name, std::span<const uint8_t> bytes, FileBank& bank, std::string& reason) {
  bank = FileBank{};
  if (bytes.empty()) {
    reason = "empty";
    return false;
  }
  const formats::BankFormat& format = formats::BankFormatOf(name, bytes);
  formats::BankImage image;
  formats::ReadResult read = format.read(bytes.first(std::min(bytes.size(), format.readSize)), image);
  if (!read.ok()) {
    reason = Refusal(format, read, bytes.size());
    return false;
  }
  bank.count = image.count;
  for (std::size_t p = 0; p < image.count; ++p) std::memcpy(bank.patches[p].bytes, image.patches.data() + p * formats::patchSize, formats::patchSize);
  return true;
}

Collection Gather(std::span<const std::string> paths, std::vector<std::string>& problems) {
  Collection found;
  host::FileTreeVisit visit;
  visit.wanted = [](std::string_view name) { return IsBankFileName(name); };
  visit.failed = [&](const std::string& shown, std::string_view reason) {
    problems.push_back(ShownPath(shown) + ": " + std::string(reason));
  };
  visit.file = [&](const std::string& shown, std::span<const uint8_t> bytes) {
    FileBank bank;
    std::string reason;
    if (!ReadAnyBank(shown, bytes, bank, reason)) {
      problems.push_back(ShownPath(shown) + ": " + reason);
      return;
    }
    found.files.push_back(shown);
    for (std::size_t p = 0; p < bank.count; ++p)
      found.patches.push_back({found.files.size() - 1, static_cast<uint8_t>(p + 1), bank.patches[p]});
  };
  host::WalkFileTree(paths, ReadLimit(), visit);
  return found;
}

bool NameMatches(std::string_view pattern, const formats::Patch& patch) {
  std::u32string name = NameCharacters(patch);
  std::u32string mask = PatternCharacters(pattern);
  if (mask.find_first_of(U"*?") == std::u32string::npos) return name.find(mask) != std::u32string::npos;
  while (!name.empty() && name.back() == U' ') name.pop_back();
  return MaskMatches(mask, name);
}

std::string ShownName(const formats::Patch& patch) {
  toolbox::Str<6> name = formats::PatchName(patch);
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) shown += cp437::Glyph(name.byte(i));
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

std::string ShownPath(std::string_view path) {
  // Each byte that is not printable text is written as an escape; a name with one of those
  // needs $'...', a name with any other character a shell treats on its own needs '...'.
  std::vector<bool> escaped(path.size(), false);
  bool plain = !path.empty() && path[0] != '~';
  bool escapes = false;
  for (std::size_t i = 0; i < path.size();) {
    char32_t ch = 0;
    std::size_t length = Utf8At(path, i, ch);
    if (length == 0 || ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
      escaped[i] = escapes = true;
      plain = false;
      ++i;
      continue;
    }
    bool safe = ch >= 0x80 || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                std::strchr("/._-+,:@%=~^", static_cast<int>(ch)) != nullptr;
    if (!safe) plain = false;
    i += length;
  }
  if (plain) return std::string(path);
  std::string out = escapes ? "$'" : "'";
  static const char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (escaped[i]) {
      uint8_t b = static_cast<uint8_t>(c);
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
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

std::vector<Group> SoundGroups(const Collection& found) {
  std::vector<Group> groups;
  std::unordered_map<std::string_view, std::size_t> bySound;
  for (std::size_t i = 0; i < found.patches.size(); ++i) {
    const formats::Patch& patch = found.patches[i].patch;
    if (IsEmptySound(patch)) continue;
    auto [at, fresh] = bySound.try_emplace(Sound(patch), groups.size());
    if (fresh) groups.emplace_back();
    groups[at->second].push_back(i);
  }
  return Ordered(std::move(groups));
}

std::vector<Group> NameGroups(const Collection& found) {
  std::vector<Group> groups;
  std::vector<bool> sounds;  // whether a group holds more than one sound
  std::unordered_map<std::string, std::size_t> byName;
  for (std::size_t i = 0; i < found.patches.size(); ++i) {
    const formats::Patch& patch = found.patches[i].patch;
    if (IsEmptySound(patch)) continue;
    auto [at, fresh] = byName.try_emplace(ShownName(patch), groups.size());
    if (fresh) {
      groups.emplace_back();
      sounds.push_back(false);
    }
    Group& group = groups[at->second];
    if (!group.empty() && Sound(found.patches[group.front()].patch) != Sound(patch)) sounds[at->second] = true;
    group.push_back(i);
  }
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!sounds[g]) groups[g].clear();
  return Ordered(std::move(groups));
}

}  // namespace collection
