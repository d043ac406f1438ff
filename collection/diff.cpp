#include "collection/diff.h"

#include <algorithm>
#include <cstdio>

#include "formats/params.h"

namespace collection {


namespace {

std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool SameSound(const formats::Patch& a, const formats::Patch& b) {
  return std::equal(a.bytes + formats::patchNameSize, a.bytes + formats::patchSize, b.bytes + formats::patchNameSize);
}

// The name as shown, or what stands for none.
std::string NameOf(const formats::Patch& p) {
  if (IsEmptySound(p)) return "(empty)";
  std::string name = ShownName(p);
  return name.empty() ? "(no name)" : name;
}

std::string Slot(std::size_t number) {
  std::string text = std::to_string(number);
  return text.size() < 2 ? " " + text : text;
}

std::string Hex(unsigned b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b & 0xFF);
  return text;
}

// The slot of `in` holding `sound` that is not already in that slot of `other`, else any slot
// holding it; 0 for none. Empty patches are no sound.
std::size_t Find(const formats::Patch& sound, const FileBank& in, const FileBank& other, std::size_t slots) {
  if (IsEmptySound(sound)) return 0;
  std::size_t any = 0;
  for (std::size_t s = 0; s < slots; ++s) {
    if (!SameSound(in.patches[s], sound)) continue;
    if (!SameSound(other.patches[s], sound)) return s + 1;
    if (!any) any = s + 1;
  }
  return any;
}

}  // namespace

std::vector<std::string> PatchDifferences(const formats::Patch& a, const formats::Patch& b) {
  std::vector<std::string> lines;
  if (!std::equal(a.bytes, a.bytes + formats::patchNameSize, b.bytes)) {
    std::string from = ShownName(a), to = ShownName(b);
    lines.push_back("NAME  " + from + " -> " + to + (from == to ? " (stored differently)" : ""));
  }
  formats::PatchParams pa = UnpackPatch(a), pb = UnpackPatch(b);
  for (int n = 1; n <= formats::paramCount; ++n) {
    if (pa[n] == pb[n]) continue;
    lines.push_back(std::string(formats::ParamLabel(n)) + "  " + Trimmed(formats::FormatParam(pa, n).view()) + " -> " +
                    Trimmed(formats::FormatParam(pb, n).view()));
  }
  // Entry 133 is shown on no screen: it counts with the bits no parameter holds.
  formats::Patch other = formats::HeldBits();
  other.bytes[96] &= 0x7F;
  for (std::size_t i = formats::patchNameSize; i < formats::patchSize; ++i) {
    unsigned mask = static_cast<uint8_t>(~other.bytes[i]);
    if (((a.bytes[i] ^ b.bytes[i]) & mask) == 0) continue;
    lines.push_back("OFFSET " + std::to_string(i) + " OTHER BITS  " + Hex(a.bytes[i] & mask) + " -> " +
                    Hex(b.bytes[i] & mask));
  }
  return lines;
}

std::vector<std::string> BankDifferences(const FileBank& a, const FileBank& b) {
  std::vector<std::string> lines;
  std::size_t slots = std::max(a.count, b.count);
  for (std::size_t s = 0; s < slots; ++s) {
    const formats::Patch& pa = a.patches[s];
    const formats::Patch& pb = b.patches[s];
    if (pa == pb) continue;
    std::string slot = Slot(s + 1);
    if (SameSound(pa, pb)) {
      lines.push_back(slot + " renamed  " + NameOf(pa) + " -> " + NameOf(pb));
      continue;
    }
    std::size_t to = Find(pa, b, a, slots);
    if (!to) {
      lines.push_back(slot + " differs  " + NameOf(pa) + " -> " + NameOf(pb));
      continue;
    }
    std::string moved = slot + " moved to " + std::to_string(to) + "  " + NameOf(pa);
    if (NameOf(b.patches[to - 1]) != NameOf(pa)) moved += " -> " + NameOf(b.patches[to - 1]);
    lines.push_back(moved);
    // What the slot holds now, unless it is a sound moved here from a slot of A (told there).
    bool movedHere = false;
    for (std::size_t k = 0; k < slots && !IsEmptySound(pb); ++k)
      movedHere = movedHere || (k != s && SameSound(a.patches[k], pb) && !SameSound(b.patches[k], pb));
    if (!movedHere) lines.push_back(slot + " now  " + NameOf(pb));
  }
  return lines;
}

}  // namespace collection
