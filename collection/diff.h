#pragma once
// What differs between two patches or two banks, as vdesq --diff tells it.
#include <string>
#include <vector>

#include "collection/collection.h"
#include "formats/patch.h"

namespace collection {

// One line for each thing that differs, in the editor's names and shown values: the name
// first ("NAME  PIANO2 -> PIANO3"), then each parameter in number order ("OSC 1 FINE  12 -> 20"),
// then the bits no parameter holds, byte by byte ("OFFSET 90 OTHER BITS  20 -> 00", in hex).
// Nothing when the 102 bytes are the same.
std::vector<std::string> PatchDifferences(const formats::Patch& a, const formats::Patch& b);

// One line for each slot that differs, in slot order, by the sound test --duplicates uses
// (the 102 bytes but the name): " 3 renamed  PIANO2 -> PIANO3"; " 5 moved to 7  BRASS1" (its
// sound is in slot 7 of B, " -> NAME" when renamed there), then " 5 now  STRNGS" unless what
// slot 5 of B holds was moved there from another slot of A; " 9 differs  CLAV1 -> CLAV2" when
// the sound of A's slot is nowhere in B. Empty patches are "(empty)" and no sound; slots past
// the end of a file with fewer patches count as empty.
std::vector<std::string> BankDifferences(const FileBank& a, const FileBank& b);

}  // namespace collection
