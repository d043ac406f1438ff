// The parameter model over programs that real synthesizers sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/params.h"
#include "tests/support/testsupport.h"

namespace paramstest {
formats::Patch HeldBits();  // params_test.cpp
}

namespace {

struct Dump {
  std::vector<formats::Patch> patches;  // every slot, empty ones included
};

// F0 0F 02 channel type, then two nybbles a byte (low first), then F7.
Dump ReadDump(const std::string& file) {
  Dump d;
  auto dir = testsupport::RealDataDir();
  if (!dir) return d;
  std::vector<uint8_t> bytes = testsupport::ReadBytes(*dir / file);
  if (bytes.size() < 6 || bytes[0] != 0xF0 || bytes[1] != 0x0F || bytes[2] != 0x02 || bytes.back() != 0xF7)
    return d;
  std::size_t nybbles = bytes[4] == 0x02 ? 8160 : bytes[4] == 0x01 ? 204 : 0;
  if (nybbles == 0 || bytes.size() != 5 + nybbles + 1) return d;
  for (std::size_t k = 0; k < nybbles / (2 * formats::patchSize); ++k) {
    formats::Patch p;
    for (std::size_t i = 0; i < formats::patchSize; ++i) {
      std::size_t at = 5 + 2 * (k * formats::patchSize + i);
      p.bytes[i] = static_cast<uint8_t>((bytes[at] & 0x0F) | ((bytes[at + 1] & 0x0F) << 4));
    }
    d.patches.push_back(p);
  }
  return d;
}

bool Empty(const formats::Patch& p) { return p == formats::Patch{}; }

std::vector<formats::Patch> RealPatches(const std::string& file) {
  std::vector<formats::Patch> out;
  for (const formats::Patch& p : ReadDump(file).patches)
    if (!Empty(p)) out.push_back(p);
  return out;
}

class RealPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::RealDataDir()) GTEST_SKIP() << "no ../shared/realdata beside the source tree";
    hits = ReadDump("panels_Esqhits2.syx").patches;
    clav = ReadDump("panels_Clav_Shootout_Results.syx").patches;
    ASSERT_EQ(hits.size(), 40u);
    ASSERT_EQ(clav.size(), 40u);
  }
  std::vector<formats::Patch> hits, clav;
};

toolbox::Str<6> StoredName(const formats::Patch& p) {
  return toolbox::Str<6>(std::string_view(reinterpret_cast<const char*>(p.bytes), formats::patchNameSize));
}

TEST_F(RealPrograms, UnpackThenPackGivesEveryByteBack) {
  formats::Patch held = paramstest::HeldBits();
  std::vector<formats::Patch> all = hits;
  for (const formats::Patch& p : clav)
    if (!Empty(p)) all.push_back(p);
  ASSERT_EQ(all.size(), 58u);
  for (const char* single :
       {"panels_SNADRM-ESQ1.syx", "knobkraft_Radzic-ESQ1.syx", "adamtao_BASIC.syx", "stuartkeith_tribel.syx"}) {
    std::vector<formats::Patch> one = RealPatches(single);
    ASSERT_EQ(one.size(), 1u) << single;
    all.push_back(one[0]);
  }
  // The real programs use bits no parameter holds: bit 1 of the LV bytes in 34 envelopes.
  int lvBit1 = 0, withUnheld = 0;
  for (const formats::Patch& p : all) {
    for (int e = 0; e < 4; ++e) lvBit1 += (p.bytes[13 + 10 * e] & 0x02) != 0;
    bool any = false;
    for (std::size_t i = 0; i < formats::patchSize; ++i) any |= (p.bytes[i] & ~held.bytes[i]) != 0;
    withUnheld += any;
  }
  EXPECT_EQ(lvBit1, 34);
  EXPECT_GT(withUnheld, 0);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const formats::Patch& p = all[k];
    formats::Patch back;
    formats::PackPatch(formats::UnpackPatch(p), StoredName(p), back);
    for (std::size_t i = 0; i < formats::patchSize; ++i) {
      EXPECT_EQ(back.bytes[i], p.bytes[i]) << "program " << k << " offset " << i;
    }
  }
}

TEST_F(RealPrograms, EveryEsqhitsParameterIsValidAndNoneNeedsAnSq80) {
  for (std::size_t k = 0; k < hits.size(); ++k) {
    formats::PatchParams v = formats::UnpackPatch(hits[k]);
    for (int n = 1; n <= formats::paramCount; ++n)
      EXPECT_TRUE(formats::ParamValid(v, n)) << "program " << k + 1 << " parameter " << n << " = " << int(v[n]);
    EXPECT_FALSE(formats::IsSq80Patch(v)) << "program " << k + 1;
  }
}

TEST_F(RealPrograms, ClavShootoutSq80ProgramsAreThoseWithSq80Waveforms) {
  int sq80 = 0;
  for (std::size_t k = 0; k < clav.size(); ++k) {
    if (Empty(clav[k])) continue;
    const formats::Patch& p = clav[k];
    bool sq80Wave = p.bytes[63] >= 32 || p.bytes[73] >= 32 || p.bytes[83] >= 32;
    formats::PatchParams v = formats::UnpackPatch(p);
    EXPECT_EQ(formats::IsSq80Patch(v), sq80Wave) << "program " << k + 1;
    for (int n = 1; n <= formats::paramCount; ++n)
      EXPECT_TRUE(formats::ParamValid(v, n)) << "program " << k + 1 << " parameter " << n << " = " << int(v[n]);
    sq80 += formats::IsSq80Patch(v);
  }
  EXPECT_EQ(sq80, 7);
}

TEST_F(RealPrograms, NamesReadAsTheSynthesizerShowsThem) {
  // Letters, digits, spaces; a few programs also use punctuation or leave name bytes 0.
  for (const std::vector<formats::Patch>* bank : {&hits, &clav}) {
    for (const formats::Patch& p : *bank) {
      if (Empty(p)) continue;
      toolbox::Str<6> name = formats::PatchName(p);
      ASSERT_EQ(name.size(), 6u);
      for (char c : name.view()) {
        EXPECT_TRUE(c == 0 || (c >= ' ' && c <= '~')) << int(c);
        EXPECT_EQ(std::string("!#%():;[?]").find(c), std::string::npos) << name.str();
      }
    }
  }
  EXPECT_EQ(formats::PatchName(hits[0]), "PIANO2");
  EXPECT_EQ(formats::PatchName(hits[36]), "STARS2");  // stored "STARS%"
  EXPECT_EQ(formats::PatchName(hits[37]), "STARS3");  // stored "STARS("
  EXPECT_EQ(formats::PatchName(hits[13]), std::string_view("ESTR\0\0", 6));
  EXPECT_EQ(formats::PatchName(clav[0]), "CLAV 1");   // stored "CLAV #"
  EXPECT_EQ(formats::PatchName(clav[3]), "CLAV*2");   // stored "CLAV*%"
}

}  // namespace
