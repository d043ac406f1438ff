#pragma once
// Files the converter tests make, built straight from the layouts, and a way to run vdxlat.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/testsupport.h"

namespace xlattest {

using Bytes = std::vector<uint8_t>;

inline testsupport::ProgramRun RunXlat(const std::vector<std::string>& args, const std::string& input = "") {
  return testsupport::RunProgram(VDXLAT_PATH, args, std::filesystem::current_path(), input);
}

// 4080 patch bytes that use every bit, different for each seed.
inline Bytes PatchData(unsigned seed) {
  Bytes data(4080);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 7 + seed * 31 + i / 256) & 0xFF);
  return data;
}

// System exclusive, Ensoniq, ESQ-1, the channel, all programs.
inline Bytes Header(uint8_t channel) { return {0xF0, 0x0F, 0x02, channel, 0x02}; }

inline Bytes Midiex(const Bytes& data, uint8_t channel = 0) {
  Bytes file = Header(channel);
  for (uint8_t b : data) {
    file.push_back(b & 0x0F);
    file.push_back(b >> 4);
  }
  file.push_back(0xF7);
  return file;
}

inline Bytes Esqlib(const Bytes& data, uint8_t channel = 0) {
  Bytes file = Header(channel);
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(0xF7);
  return file;
}

inline Bytes Filled(std::size_t n, uint8_t first) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i * 3);
  return b;
}

inline Bytes Cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline Bytes BankFile(const Bytes& data, const Bytes& comment = Bytes(80, ' ')) {
  return Cat({{0xFF}, comment, data});
}

// The parts of a sequence block, and the block and the sequence file made of them.
struct SequenceParts {
  Bytes header = Filled(80, 0x40);
  Bytes area = Filled(306, 0x11);
  Bytes programs = PatchData(5);
  Bytes field = {0x3A, 0x01};
  Bytes sequences = Filled(1000, 0x07);
};

inline Bytes Block(const SequenceParts& p) { return Cat({{0xFE}, p.header, p.area, p.programs, p.field, p.sequences}); }
inline Bytes VqaFile(const SequenceParts& p) { return Cat({{0xFC}, p.header, p.field, p.area, p.sequences}); }

inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

inline int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The output of a run here after the title block: none, since standard output is a pipe and a
// run whose output is not a terminal writes no title ("VDXLAT v1.00a" and the notices);
// "<title in a plain run>" when one is there.
inline std::string AfterTitle(const std::string& output) {
  return output.find("VDXLAT v1.00a") == std::string::npos ? output : "<title in a plain run>";
}

}  // namespace xlattest
