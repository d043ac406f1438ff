/*
 * Makes bank files in memory for the benchmarks. SourcePatches gathers a pool of patches once, and
 * BankFile draws from it for each index, handing back the bytes and a file extension for the
 * caller to write. The randomness comes from the caller's generator, so the same pool, seed and
 * order of calls give the same files.
 */
#pragma once
// Bank files of every kind the programs read, for the benchmarks of the collection commands.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "formats/bank_file.h"
#include "formats/esq_sysex.h"
#include "formats/sysex_bank.h"
#include "formats/syx_bank.h"

namespace bench {

using Bytes = std::vector<uint8_t>;

// Patches to build the banks from: the real dumps' when they are there, else made up; every
// tenth bank repeats an earlier one under other names, so there are duplicates to find.
inline std::vector<formats::Patch> SourcePatches(const char* realdata) {
  std::vector<formats::Patch> patches;
  std::error_code ec;
  // With `ec`, a directory that cannot be opened gives an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(realdata, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    formats::SyxBank bank;
    if (!formats::ReadSyxBank(bytes, bank).ok()) continue;
    for (std::size_t p = 0; p < bank.count; ++p) {
      formats::Patch patch;
      std::memcpy(patch.bytes, bank.patches.data() + p * formats::patchSize, formats::patchSize);
      patches.push_back(patch);
    }
  }
  std::mt19937 random(1);
  // Tops the pool up to 200, so BankFile's modulo by its size never divides by zero.
  while (patches.size() < 200) {
    formats::Patch patch;
    for (uint8_t& b : patch.bytes) b = static_cast<uint8_t>(random() & 0x7F);
    std::memcpy(patch.bytes, "RANDOM", 6);
    patches.push_back(patch);
  }
  return patches;
}

inline Bytes BankFile(int index, const std::vector<formats::Patch>& source, std::mt19937& random, std::string& ext) {
  Bytes data(formats::kBankDataSize);
  for (std::size_t p = 0; p < formats::kBankPatchCount; ++p) {
    formats::Patch patch = source[random() % source.size()];
    // The XOR value is 1 to 7, never 0, so the byte at offset 6 to 101, past the six-letter name,
    // must change, yet a 7-bit value stays 7-bit.
    if (index % 10 != 0) patch.bytes[6 + random() % 96] ^= static_cast<uint8_t>(1 + random() % 7);
    // Only the name's sixth letter changes: patches 0 and 26 both get 'A'.
    patch.bytes[5] = static_cast<uint8_t>('A' + p % 26);
    std::memcpy(data.data() + p * formats::patchSize, patch.bytes, formats::patchSize);
  }
  // Index 13 gives 3, a .BNK; multiples of ten, whose sounds stay unaltered, all land on .ESQ.
  switch (index % 5) {
    case 0: ext = ".ESQ"; return formats::WriteBankFile(data);
    case 1: ext = ".syx"; return formats::BuildFrame(0, formats::kAllProgramsDump, data);
    case 2: ext = ".MDX"; return formats::WriteSysexBank(data, formats::kMidiex);
    case 3: ext = ".BNK"; return formats::WriteSysexBank(data, formats::kEsqlib);
    default: {
      ext = ".syx";
      Bytes singles;
      // One complete frame for each patch, end to end.
      for (std::size_t p = 0; p < formats::kBankPatchCount; ++p) {
        Bytes one = formats::BuildFrame(0, formats::kSingleProgramDump,
                                        std::span<const uint8_t>(data.data() + p * formats::patchSize, formats::patchSize));
        singles.insert(singles.end(), one.begin(), one.end());
      }
      return singles;
    }
  }
}

}  // namespace bench
