#include "collection/collection.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "formats/bank_formats.h"
#include "formats/read_result.h"
#include "platform/host/cp437.h"
#include "platform/host/file_tree.h"
#include "toolbox/textutil.h"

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

// The pattern's characters from its UTF-8 (a byte that is not UTF-8 counts as itself),
// letters in upper case.
std::u32string PatternCharacters(std::string_view text) {
  std::u32string chars;
  for (std::size_t i = 0; i < text.size();) {
    char32_t ch = 0;
    std::size_t length = toolbox::Utf8At(text, i, ch);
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

// The shown name of PatchName's characters, without the blanks after it.
std::string ShownChars(std::string_view chars) {
  std::string shown;
  for (char c : chars) shown += cp437::Glyph(static_cast<uint8_t>(c));
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

// A fingerprint of some bytes: two mixes of them, eight at a time, and of how many they are.
void Fingerprint(std::span<const uint8_t> bytes, uint64_t& high, uint32_t& low) {
  auto mix = [](uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
  };
  uint64_t a = 0x9E3779B97F4A7C15ull ^ bytes.size(), b = 0x2545F4914F6CDD1Dull + bytes.size();
  for (std::size_t at = 0; at < bytes.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, std::min<std::size_t>(8, bytes.size() - at));
    a = mix(a ^ word);
    b = mix(b + word * 0x9FB21C651E98DF25ull);
  }
  high = a;
  low = static_cast<uint32_t>(b ^ (b >> 32));
}

// The sound of a patch: its bytes after the name.
std::span<const uint8_t> SoundBytes(const formats::Patch& patch) {
  return std::span<const uint8_t>(patch.bytes + formats::patchNameSize, formats::patchSize - formats::patchNameSize);
}

// Each character of a name by the first code that shows as it does (a blank for those that
// show as one), so that names equal as shown are equal here.
const std::array<char, 256>& ShownAlike() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int code = 0; code < 256; ++code) {
      t[code] = static_cast<char>(code);
      std::string_view glyph = cp437::Glyph(static_cast<uint8_t>(code));
      if (glyph == " ") t[code] = ' ';
      else
        for (int before = 0; before < code; ++before)
          if (cp437::Glyph(static_cast<uint8_t>(before)) == glyph) {
            t[code] = static_cast<char>(before);
            break;
          }
    }
    return t;
  }();
  return table;
}

bool SoundLess(const PatchPrint& a, const PatchPrint& b) {
  return a.soundHigh != b.soundHigh ? a.soundHigh < b.soundHigh : a.soundLow < b.soundLow;
}
bool FoundBefore(const PatchPrint& a, const PatchPrint& b) {
  return a.file != b.file ? a.file < b.file : a.number < b.number;
}
int CompareNames(const PatchPrint& a, const PatchPrint& b) {
  return std::memcmp(a.name, b.name, formats::patchNameSize);  // as shown: see PatchPrints::Add
}

// Groups of two or more, largest first, else by their first member.
void Order(std::vector<Group>& groups, const std::deque<PatchPrint>& prints) {
  std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
    if (a.count != b.count) return a.count > b.count;
    return FoundBefore(prints[a.first], prints[b.first]);
  });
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

void EachBankFile(std::span<const std::string> paths, const BankVisit& visit) {
  host::FileTreeVisit walk;
  walk.wanted = [](std::string_view name) { return IsBankFileName(name); };
  walk.failed = [&](const std::string& shown, std::string_view reason) {
    visit.problem(ShownPath(shown) + ": " + std::string(reason));
  };
  FileBank bank;
  walk.file = [&](const std::string& shown, std::span<const uint8_t> bytes) {
    std::string reason;
    if (!ReadAnyBank(shown, bytes, bank, reason)) {
      visit.problem(ShownPath(shown) + ": " + reason);
      return;
    }
    visit.bank(shown, bank);
  };
  host::WalkFileTree(paths, ReadLimit(), walk);
}

bool NameMatches(std::string_view pattern, const formats::Patch& patch) {
  std::u32string name = NameCharacters(patch);
  std::u32string mask = PatternCharacters(pattern);
  if (mask.find_first_of(U"*?") == std::u32string::npos) return name.find(mask) != std::u32string::npos;
  while (!name.empty() && name.back() == U' ') name.pop_back();
  return MaskMatches(mask, name);
}

std::string ShownName(const formats::Patch& patch) { return ShownChars(formats::PatchName(patch).view()); }

std::string ShownName(const PatchPrint& print) { return ShownChars(std::string_view(print.name, formats::patchNameSize)); }

std::string ShownPath(std::string_view path) { return toolbox::ShellWord(path); }

void PatchPrints::Add(const std::string& file, const FileBank& bank) {
  auto number = static_cast<uint32_t>(pathEnds_.size());
  const std::array<char, 256>& alike = ShownAlike();
  // The whole bank's fingerprint is made of its patches' names and their sounds' fingerprints.
  std::array<uint8_t, formats::kBankPatchCount * (formats::patchNameSize + 12)> whole{};
  bool any = false;
  for (std::size_t p = 0; p < bank.count; ++p) {
    const formats::Patch& patch = bank.patches[p];
    PatchPrint print;
    Fingerprint(SoundBytes(patch), print.soundHigh, print.soundLow);
    uint8_t* at = whole.data() + p * (formats::patchNameSize + 12);
    std::memcpy(at, patch.bytes, formats::patchNameSize);
    std::memcpy(at + formats::patchNameSize, &print.soundHigh, 8);
    std::memcpy(at + formats::patchNameSize + 8, &print.soundLow, 4);
    if (IsEmptySound(patch)) continue;
    print.file = number;
    print.number = static_cast<uint8_t>(p + 1);
    // Each character by the first code that shows as it does, so that names equal as shown
    // are equal byte for byte (and show as they did).
    toolbox::Str<formats::patchNameSize> name = formats::PatchName(patch);
    for (std::size_t i = 0; i < name.size() && i < formats::patchNameSize; ++i)
      print.name[i] = alike[static_cast<uint8_t>(name.view()[i])];
    prints_.push_back(print);
    any = true;
  }
  if (!any) return;  // a file with no sound is never named
  paths_ += file;
  pathEnds_.push_back(paths_.size());
  BankPrint bankPrint;
  bankPrint.file = number;
  bankPrint.count = static_cast<uint8_t>(bank.count);
  Fingerprint(std::span<const uint8_t>(whole.data(), bank.count * (formats::patchNameSize + 12)), bankPrint.high,
              bankPrint.low);
  banks_.push_back(bankPrint);
}

std::vector<std::vector<uint32_t>> PatchPrints::SameBanks() {
  std::vector<BankPrint> sorted = banks_;
  auto same = [](const BankPrint& a, const BankPrint& b) { return a.high == b.high && a.low == b.low && a.count == b.count; };
  std::sort(sorted.begin(), sorted.end(), [&](const BankPrint& a, const BankPrint& b) {
    if (!same(a, b)) return std::tie(a.high, a.low, a.count) < std::tie(b.high, b.low, b.count);
    return a.file < b.file;
  });
  std::vector<std::vector<uint32_t>> groups;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t end = i + 1;
    while (end < sorted.size() && same(sorted[i], sorted[end])) ++end;
    if (end - i >= 2) {
      groups.emplace_back();
      for (std::size_t k = i; k < end; ++k) groups.back().push_back(sorted[k].file);
    }
    i = end;
  }
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
  });
  return groups;
}

void PatchPrints::LeaveOut(const std::vector<std::vector<uint32_t>>& sameBanks) {
  std::vector<bool> copy(pathEnds_.size(), false);
  for (const auto& group : sameBanks)
    for (std::size_t k = 1; k < group.size(); ++k) copy[group[k]] = true;
  std::erase_if(prints_, [&](const PatchPrint& print) { return copy[print.file]; });
}

uint8_t PatchPrints::Count(uint32_t file) const { return banks_[file].count; }

std::string_view PatchPrints::File(uint32_t file) const {
  std::size_t from = file == 0 ? 0 : pathEnds_[file - 1];
  return std::string_view(paths_).substr(from, pathEnds_[file] - from);
}

void PatchPrints::AppendPlace(const PatchPrint& print, std::string& line) const {
  if (shownFile_ != print.file || shownPath_.empty()) {  // a file's patches come one after another
    shownFile_ = print.file;
    shownPath_ = ShownPath(File(print.file));
  }
  line += shownPath_;
  line += print.number < 10 ? "  " : " ";
  line += std::to_string(print.number);
  std::string name = ShownName(print);
  if (!name.empty()) {
    line += ' ';
    line += name;
  }
}

std::vector<Group> PatchPrints::SoundGroups() {
  std::sort(prints_.begin(), prints_.end(), [](const PatchPrint& a, const PatchPrint& b) {
    return SameSound(a, b) ? FoundBefore(a, b) : SoundLess(a, b);
  });
  std::vector<Group> groups;
  for (std::size_t i = 0; i < prints_.size();) {
    std::size_t end = i + 1;
    while (end < prints_.size() && SameSound(prints_[i], prints_[end])) ++end;
    if (end - i >= 2) groups.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(end - i), 1});
    i = end;
  }
  Order(groups, prints_);
  return groups;
}

std::vector<Group> PatchPrints::NameGroups() {
  std::sort(prints_.begin(), prints_.end(), [](const PatchPrint& a, const PatchPrint& b) {
    int names = CompareNames(a, b);
    if (names != 0) return names < 0;
    return SameSound(a, b) ? FoundBefore(a, b) : SoundLess(a, b);
  });
  std::vector<Group> groups;
  for (std::size_t i = 0; i < prints_.size();) {
    std::size_t end = i + 1;
    uint32_t sounds = 1;
    for (; end < prints_.size() && CompareNames(prints_[i], prints_[end]) == 0; ++end)
      if (!SameSound(prints_[end - 1], prints_[end])) ++sounds;
    if (sounds >= 2) {
      // Each sound's places together, in the order found; the sounds by their first place.
      struct Run {
        uint64_t firstPlace;
        std::size_t from, to;
      };
      std::vector<Run> runs;
      for (std::size_t k = i; k < end; ++k) {
        if (k > i && SameSound(prints_[k - 1], prints_[k])) {
          runs.back().to = k + 1;
          continue;
        }
        runs.push_back({static_cast<uint64_t>(prints_[k].file) << 8 | prints_[k].number, k, k + 1});
      }
      std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.firstPlace < b.firstPlace; });
      std::vector<PatchPrint> ordered;
      ordered.reserve(end - i);
      for (const Run& run : runs)
        ordered.insert(ordered.end(), prints_.begin() + static_cast<std::ptrdiff_t>(run.from),
                       prints_.begin() + static_cast<std::ptrdiff_t>(run.to));
      std::copy(ordered.begin(), ordered.end(), prints_.begin() + static_cast<std::ptrdiff_t>(i));
      groups.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(end - i), sounds});
    }
    i = end;
  }
  Order(groups, prints_);
  return groups;
}

}  // namespace collection
