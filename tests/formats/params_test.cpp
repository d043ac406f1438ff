#include "formats/params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace paramstest {
formats::Patch HeldBits();
}
using paramstest::HeldBits;

namespace {

// Where each entry lives: the bits of one byte, or of two for an LFO's modulation source.
struct Place {
  int n;
  int offset;
  uint8_t mask;
  int offset2 = -1;
  uint8_t mask2 = 0;
};

std::vector<Place> Places() {
  std::vector<Place> v;
  for (int i = 0; i < 3; ++i) {  // OSC: OCT, SEMI, FINE, WAVE, MOD #1, DEPTH, MOD #2, DEPTH
    int n = 1 + 8 * i, b = 58 + 10 * i;
    v.insert(v.end(), {{n, b, 0x7F}, {n + 1, b, 0x7F}, {n + 2, b + 1, 0xF8}, {n + 3, b + 5, 0xFF},
                       {n + 4, b + 2, 0x0F}, {n + 5, b + 3, 0xFE}, {n + 6, b + 2, 0xF0}, {n + 7, b + 4, 0xFE}});
  }
  for (int i = 0; i < 3; ++i) {  // DCA: LEVEL, OUTPUT, MOD #1, DEPTH, MOD #2, DEPTH
    int n = 25 + 6 * i, b = 64 + 10 * i;
    v.insert(v.end(), {{n, b, 0x7E}, {n + 1, b, 0x80}, {n + 2, b + 1, 0x0F}, {n + 3, b + 2, 0xFE},
                       {n + 4, b + 1, 0xF0}, {n + 5, b + 3, 0xFE}});
  }
  v.insert(v.end(), {{43, 89, 0x7F}, {44, 90, 0x1F}, {45, 94, 0x7E}, {46, 91, 0x0F}, {47, 92, 0x7F},
                     {48, 91, 0xF0}, {49, 93, 0x7F}});
  v.insert(v.end(), {{50, 88, 0x7E}, {51, 100, 0xF0}, {52, 100, 0x0F}, {53, 101, 0x7F}});
  for (int i = 0; i < 3; ++i) {  // LFO: FREQ, RESET, HUMAN, WAV, L1, DELAY, L2, MOD
    int n = 54 + 8 * i, b = 46 + 4 * i;
    v.insert(v.end(), {{n, b, 0x3F}, {n + 1, b + 3, 0x80}, {n + 2, b + 3, 0x40}, {n + 3, b, 0xC0},
                       {n + 4, b + 1, 0x3F}, {n + 5, b + 3, 0x3F}, {n + 6, b + 2, 0x3F},
                       {n + 7, b + 1, 0xC0, b + 2, 0xC0}});
  }
  for (int e = 0; e < 4; ++e) {  // ENV: L1, L2, L3, LV, T1V, T1, T2, T3, T4, TK
    int n = 78 + 10 * e, b = 6 + 10 * e;
    v.insert(v.end(), {{n, b, 0xFE}, {n + 1, b + 1, 0xFE}, {n + 2, b + 2, 0xFE}, {n + 3, b + 7, 0xFD},
                       {n + 4, b + 8, 0x3F}, {n + 5, b + 3, 0x3F}, {n + 6, b + 4, 0x3F}, {n + 7, b + 5, 0x3F},
                       {n + 8, b + 6, 0xBF}, {n + 9, b + 9, 0x3F}});
  }
  v.insert(v.end(), {{118, 89, 0x80}, {119, 88, 0x80}, {120, 93, 0x80}, {121, 95, 0x3F}, {122, 92, 0x80},
                     {123, 94, 0x80}, {124, 95, 0x80}, {125, 101, 0x80}});
  v.insert(v.end(), {{126, 99, 0x80}, {127, 99, 0x7F}, {128, 97, 0x80}, {129, 97, 0x7F}, {130, 98, 0x80},
                     {131, 98, 0x7F}, {132, 96, 0x7F}, {133, 96, 0x80}});
  return v;
}

// The bits no parameter holds, as a list of (offset, bits).
formats::Patch UnheldBits() {
  formats::Patch u;
  u.bytes[90] |= 0xE0;
  u.bytes[95] |= 0x40;
  for (int o : {61, 62, 71, 72, 81, 82, 66, 67, 76, 77, 86, 87, 88, 94, 64, 74, 84}) u.bytes[o] |= 0x01;
  for (int e = 0; e < 4; ++e) {
    int b = 6 + 10 * e;
    for (int o : {b, b + 1, b + 2}) u.bytes[o] |= 0x01;              // levels
    u.bytes[b + 7] |= 0x02;                                            // LV
    for (int o : {b + 3, b + 4, b + 5, b + 8, b + 9}) u.bytes[o] |= 0xC0;  // times, T1V, TK
    u.bytes[b + 6] |= 0x40;                                            // T4
  }
  for (int o : {58, 68, 78}) u.bytes[o] |= 0x80;
  for (int o : {59, 69, 79}) u.bytes[o] |= 0x07;
  return u;
}

formats::Patch Masked(const formats::Patch& p) {
  formats::Patch held = HeldBits(), out;
  for (std::size_t i = 0; i < formats::patchSize; ++i) out.bytes[i] = p.bytes[i] & held.bytes[i];
  return out;
}

toolbox::Str<6> NameOf(const formats::Patch& p) {
  return toolbox::Str<6>(std::string_view(reinterpret_cast<const char*>(p.bytes), formats::patchNameSize));
}

formats::Patch RoundTrip(const formats::Patch& p) {
  formats::Patch out;
  formats::PackPatch(formats::UnpackPatch(p), NameOf(p), out);
  return out;
}

// The octave and semitone of one oscillator share a byte.
int Partner(int n) {
  for (int osc : {1, 9, 17}) {
    if (n == osc) return osc + 1;
    if (n == osc + 1) return osc;
  }
  return 0;
}

std::string Describe(const formats::Patch& p) {
  std::string s;
  for (std::size_t i = 0; i < formats::patchSize; ++i)
    if (p.bytes[i]) s += " [" + std::to_string(i) + "]=" + std::to_string(p.bytes[i]);
  return s;
}

TEST(PatchLayout, EveryEntryHasItsPlaceAndTheHeldBitsAreExactlyTheirUnion) {
  std::vector<Place> places = Places();
  ASSERT_EQ(places.size(), 133u);
  formats::Patch uni;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Place& pl = places[i];
    EXPECT_EQ(pl.n, static_cast<int>(i) + 1);
    // No two parameters share a bit, except an oscillator's octave and semitone.
    if (pl.n != 2 && pl.n != 10 && pl.n != 18) {
      EXPECT_EQ(uni.bytes[pl.offset] & pl.mask, 0) << pl.n;
    }
    uni.bytes[pl.offset] |= pl.mask;
    if (pl.offset2 >= 0) uni.bytes[pl.offset2] |= pl.mask2;
  }
  for (std::size_t i = 0; i < formats::patchNameSize; ++i) uni.bytes[i] = 0xFF;
  EXPECT_EQ(uni, HeldBits());
}

TEST(PatchLayout, EachHeldBitReadsIntoItsOwnEntryAndNoOther) {
  const formats::PatchParams zero = formats::UnpackPatch(formats::Patch{});
  for (const Place& pl : Places()) {
    for (int pass = 0; pass < 2; ++pass) {
      int offset = pass == 0 ? pl.offset : pl.offset2;
      uint8_t mask = pass == 0 ? pl.mask : pl.mask2;
      if (offset < 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (!(mask & (1 << bit))) continue;
        formats::Patch p;
        p.bytes[offset] = static_cast<uint8_t>(1 << bit);
        formats::PatchParams got = formats::UnpackPatch(p);
        // A note bit moves the octave, the semitone or both.
        int partner = Partner(pl.n);
        bool moved = got[pl.n] != zero[pl.n] || (partner && got[partner] != zero[partner]);
        EXPECT_TRUE(moved) << "entry " << pl.n << " offset " << offset << " bit " << bit;
        for (int m = 1; m <= formats::paramEntries; ++m)
          if (m != pl.n && m != Partner(pl.n)) {
            EXPECT_EQ(got[m], zero[m]) << "entry " << m << " moved by offset " << offset << " bit " << bit;
          }
      }
    }
  }
}

TEST(PatchLayout, UnheldBitsReadAsNothing) {
  const formats::PatchParams zero = formats::UnpackPatch(formats::Patch{});
  formats::Patch unheld = UnheldBits();
  formats::PatchParams got = formats::UnpackPatch(unheld);
  EXPECT_EQ(std::memcmp(got.entry, zero.entry, sizeof got.entry), 0);
  EXPECT_EQ(std::memcmp(got.unheld, unheld.bytes, formats::patchSize), 0) << "kept beside the entries";
  // Nor do they change what the held bits say.
  formats::Patch ones;
  std::memset(ones.bytes, 0xFF, formats::patchSize);
  got = formats::UnpackPatch(ones);
  formats::PatchParams masked = formats::UnpackPatch(Masked(ones));
  EXPECT_EQ(std::memcmp(got.entry, masked.entry, sizeof got.entry), 0);
}

TEST(PatchLayout, TheModelsHeldBitsAreTheLayouts) { EXPECT_EQ(formats::HeldBits(), HeldBits()); }

TEST(PatchRoundTrip, EverySingleBitComesBack) {
  for (std::size_t i = 0; i < formats::patchSize; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      formats::Patch p;
      p.bytes[i] = static_cast<uint8_t>(1 << bit);
      EXPECT_EQ(RoundTrip(p), p) << "offset " << i << " bit " << bit << ":" << Describe(RoundTrip(p));
    }
  }
}

TEST(PatchRoundTrip, AllOnesAndPseudoRandomPatches) {
  formats::Patch ones;
  std::memset(ones.bytes, 0xFF, formats::patchSize);
  EXPECT_EQ(RoundTrip(ones), ones);
  uint32_t seed = 12345;
  for (int k = 0; k < 500; ++k) {
    formats::Patch p;
    for (auto& b : p.bytes) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 16);
    }
    ASSERT_EQ(RoundTrip(p), p) << "patch " << k;
    ASSERT_EQ(formats::UnpackPatch(RoundTrip(p)), formats::UnpackPatch(p)) << "patch " << k;
  }
}

// A patch holding a bit no parameter holds, one parameter changed: only that parameter's bits
// change, the unheld bits stay, every other byte stays.
TEST(PatchRoundTrip, UnheldBitsStayWhenAParameterChanges) {
  struct Case {
    const char* what;
    int offset;
    uint8_t before;
    int n, value;
    int changedOffset;
    uint8_t after;  // at changedOffset
  };
  const Case cases[] = {
      {"self-oscillating resonance kept by another editor, OSC 1 FINE changed", 90, 0x20, 3, 5, 59, 5 << 3},
      {"offset 90 bits 7-5 beside Q, Q changed", 90, 0xEA, 44, 31, 90, 0xFF},
      {"a mode in bit 7 of the note byte, semitone changed", 58, 0x80 | 36, 2, 1, 58, 0x80 | 37},
      {"bit 1 of an LV byte, LV changed", 13, 0x02, 81, 5, 13, (5 << 2) | 0x02},
      {"offset 95 bit 6, GLIDE changed", 95, 0x40, 121, 3, 95, 0x43},
      {"bit 0 of a shifted depth, the depth changed", 61, 0x01, 6, -1, 61, 0xFF},
      {"bits 2-0 of a fine byte, FINE changed", 79, 0x05, 19, 7, 79, (7 << 3) | 5},
      {"bit 6 of a T4 byte, T4 changed to 6R", 42, 0x40, 116, 70, 42, 0xC6},
      {"bits 7-6 of a TK byte, ENV 1 L1 changed", 15, 0xC0, 78, 1, 6, 0x02},
  };
  for (const Case& c : cases) {
    formats::Patch p;
    std::memcpy(p.bytes, "KEEP%#", 6);
    p.bytes[c.offset] = c.before;
    formats::PatchParams v = formats::UnpackPatch(p);
    v[c.n] = static_cast<int8_t>(c.value);
    formats::Patch out;
    formats::PackPatch(v, NameOf(p), out);
    formats::Patch expect = p;
    expect.bytes[c.changedOffset] = c.after;
    EXPECT_EQ(out, expect) << c.what << ":" << Describe(out);
  }
}

TEST(PatchRoundTrip, UnheldBitsNeverReachAParametersBits) {
  // Params that came from no patch carry no unheld bits; whatever they hold there, packing
  // writes only unheld places from it.
  formats::PatchParams v = formats::UnpackPatch(formats::Patch{});
  formats::Patch out;
  formats::PackPatch(v, toolbox::Str<6>("ABCDEF"), out);
  for (std::size_t i = formats::patchNameSize; i < formats::patchSize; ++i) EXPECT_EQ(out.bytes[i], 0) << i;
  std::memset(v.unheld, 0xFF, sizeof v.unheld);
  formats::PackPatch(v, toolbox::Str<6>("ABCDEF"), out);
  formats::Patch expect = UnheldBits();
  std::memcpy(expect.bytes, "ABCDEF", 6);
  EXPECT_EQ(out, expect) << Describe(out);
}

TEST(PackPatch, StartsFromZeroAndTakesTheGivenName) {
  formats::Patch p;
  std::memset(p.bytes, 0xFF, formats::patchSize);
  formats::PatchParams params = formats::UnpackPatch(formats::Patch{});
  formats::PackPatch(params, toolbox::Str<6>("PIANO2"), p);
  formats::Patch expect;
  std::memcpy(expect.bytes, "PIANO2", 6);
  // The zero patch's own bits: every modulation source is stored as 15 - 15 = 0, so all zero.
  EXPECT_EQ(p, expect) << Describe(p);

  // A shorter name leaves the rest of the name bytes 0.
  formats::PackPatch(params, toolbox::Str<6>("AB"), p);
  EXPECT_EQ(p.bytes[0], 'A');
  EXPECT_EQ(p.bytes[1], 'B');
  for (int i = 2; i < 6; ++i) EXPECT_EQ(p.bytes[i], 0) << i;
}

TEST(PackPatch, WritesEncodedValuesIntoTheirBits) {
  formats::PatchParams params = formats::UnpackPatch(formats::Patch{});
  params[1] = 2;    // OSC 1 octave 2, semitone 7: note 5 * 12 + 7 = 67
  params[2] = 7;
  params[3] = 31;   // fine 31 * 8
  params[6] = -63;  // (-63 + 128) * 2
  params[5] = 0;    // *OFF*: stored 15
  params[7] = 12;   // ENV 1: stored 3
  params[47] = -1;  // filter depth, 7 bits
  params[122] = 1;  // VC, bit 7 of the same byte
  params[61] = 6;   // LFO 1 mod " KBD ": code 9 = 10 01
  params[81] = 69;  // LV 5X: 5 in bits 7-2, bit 0 set
  params[86] = 70;  // T4 6R: 6 in bits 5-0, bit 7 set
  params[133] = 1;
  formats::Patch p;
  formats::PackPatch(params, toolbox::Str<6>("      "), p);
  EXPECT_EQ(p.bytes[58], 67);
  EXPECT_EQ(p.bytes[59], 0xF8);
  EXPECT_EQ(p.bytes[61], 0x82);
  EXPECT_EQ(p.bytes[60], 0x3F);
  EXPECT_EQ(p.bytes[92], 0xFF);
  EXPECT_EQ(p.bytes[47], 0x80);
  EXPECT_EQ(p.bytes[48], 0x40);
  EXPECT_EQ(p.bytes[13], (5 << 2) | 1);
  EXPECT_EQ(p.bytes[12], 0x80 | 6);
  EXPECT_EQ(p.bytes[96], 0x80);
}

// One stored byte and the value it gives.
struct Decoding {
  int n;
  int offset;
  uint8_t byte;
  int value;
};

TEST(UnpackPatch, DecodesEachEncoding) {
  const Decoding cases[] = {
      // signed 7 bits, shifted
      {6, 61, 0x82, -63}, {6, 61, 0x7E, 63}, {6, 61, 0x80, -64}, {6, 61, 0xFE, -1}, {6, 61, 0x02, 1},
      {6, 61, 0x01, 0}, {78, 6, 0x82, -63}, {110, 38, 0x7E, 63},
      // signed 7 bits, bit 7 not ours
      {47, 92, 0x41, -63}, {47, 92, 0x3F, 63}, {47, 92, 0x40, -64}, {47, 92, 0xC1, -63}, {53, 101, 0xFF, -1},
      // 15 - value
      {5, 60, 0x0F, 0}, {5, 60, 0x00, 15}, {7, 60, 0xF0, 0}, {5, 60, 0x3C, 3}, {7, 60, 0x3C, 12},
      {52, 100, 0x0F, 0},
      // value x k
      {3, 59, 0xF8, 31}, {3, 59, 0x08, 1}, {3, 59, 0x07, 0}, {25, 64, 0x7E, 63}, {25, 64, 0x02, 1},
      {26, 64, 0x80, 1}, {51, 100, 0xF0, 15}, {57, 46, 0xC0, 3}, {54, 46, 0x3F, 63}, {44, 90, 0xFF, 31},
      // whole byte
      {4, 63, 74, 74}, {4, 63, 75, 75},
      // octave and semitone
      {1, 58, 0, -3}, {2, 58, 0, 0}, {1, 58, 96, 5}, {2, 58, 96, 0}, {1, 58, 97, 5}, {2, 58, 97, 1},
      {1, 58, 35, -1}, {2, 58, 35, 11}, {1, 58, 0x80 | 60, 2}, {2, 58, 0x80 | 61, 1},
      // LV: bits 5-0 in 7-2, bit 6 in bit 0
      {81, 13, 0xFC, 63}, {81, 13, 0x01, 64}, {81, 13, 0xFD, 127}, {81, 13, 0x04, 1}, {81, 13, 0x02, 0},
      // T4: bits 5-0 in 5-0, bit 6 in bit 7
      {86, 12, 0x3F, 63}, {86, 12, 0x80, 64}, {86, 12, 0xBF, 127}, {86, 12, 0x40, 0},
      {132, 96, 0x7F, 127}, {133, 96, 0x80, 1}, {132, 96, 0x80, 0},
  };
  for (const Decoding& c : cases) {
    formats::Patch p;
    p.bytes[c.offset] = c.byte;
    EXPECT_EQ(formats::UnpackPatch(p)[c.n], c.value) << "entry " << c.n << " from byte " << int(c.byte);
  }
}

TEST(UnpackPatch, LfoModulationSourceIsSplitOverTwoBytes) {
  struct Case {
    uint8_t l1, l2;
    int index;
  };
  // Stored code 15 - index: bits 3-2 in bits 7-6 of the L1 byte, bits 1-0 in those of the L2 byte.
  const Case cases[] = {{0x80, 0x40, 6}, {0xC0, 0xC0, 0}, {0x00, 0x00, 15}, {0x40, 0x00, 11}, {0x00, 0x40, 14}};
  for (const Case& c : cases) {
    for (int lfo = 0; lfo < 3; ++lfo) {
      formats::Patch p;
      p.bytes[47 + 4 * lfo] = static_cast<uint8_t>(c.l1 | 0x15);  // L1 value beside it
      p.bytes[48 + 4 * lfo] = static_cast<uint8_t>(c.l2 | 0x2A);  // L2 value beside it
      formats::PatchParams v = formats::UnpackPatch(p);
      EXPECT_EQ(v[61 + 8 * lfo], c.index) << "LFO " << lfo + 1;
      EXPECT_EQ(v[58 + 8 * lfo], 0x15);
      EXPECT_EQ(v[60 + 8 * lfo], 0x2A);
    }
  }
}

TEST(UnpackPatch, ZeroPatch) {
  formats::PatchParams v = formats::UnpackPatch(formats::Patch{});
  for (int osc : {1, 9, 17}) {
    EXPECT_EQ(v[osc], -3);
    EXPECT_EQ(v[osc + 1], 0);
  }
  for (int n : {5, 7, 13, 15, 21, 23, 27, 29, 33, 35, 39, 41, 46, 48, 52, 61, 69, 77}) {
    EXPECT_EQ(v[n], 15) << n;
    EXPECT_EQ(formats::FormatParam(v, n), "LFO 1") << n;
  }
  for (int n : {26, 32, 38, 55, 56, 63, 64, 71, 72, 118, 119, 120, 122, 123, 124, 125, 126, 128, 130}) {
    EXPECT_EQ(v[n], 0) << n;
    EXPECT_EQ(formats::FormatParam(v, n), "OFF") << n;
  }
  for (int n : {25, 31, 37, 50, 78, 79, 80, 88, 108}) EXPECT_EQ(v[n], 0) << n;
  for (int n = 1; n <= formats::paramCount; ++n) EXPECT_TRUE(formats::ParamValid(v, n)) << n;
  EXPECT_FALSE(formats::IsSq80Patch(v));
}

// Range and display width of a parameter.
struct Range {
  int low, high;
  std::size_t width;
};

Range RangeOf(int n) {
  const Range depth{-63, 63, 3}, mod{0, 15, 5}, flag{0, 1, 3}, six2{0, 63, 2}, seven3{0, 127, 3};
  if (n <= 24) {
    const Range osc[8] = {{-3, 5, 3}, {0, 11, 2}, {0, 31, 2}, {0, 74, 6}, mod, depth, mod, depth};
    return osc[(n - 1) % 8];
  }
  if (n <= 42) {
    const Range dca[6] = {six2, flag, mod, depth, mod, depth};
    return dca[(n - 25) % 6];
  }
  if (n <= 49) {
    const Range filter[7] = {seven3, {0, 31, 2}, six2, mod, depth, mod, depth};
    return filter[n - 43];
  }
  if (n <= 53) {
    const Range dca4[4] = {six2, {0, 15, 2}, mod, depth};
    return dca4[n - 50];
  }
  if (n <= 77) {
    const Range lfo[8] = {{0, 63, 3}, flag, flag, {0, 3, 5}, six2, six2, six2, mod};
    return lfo[(n - 54) % 8];
  }
  if (n <= 117) {
    const Range env[10] = {depth, depth, depth, seven3, six2, six2, six2, six2, seven3, six2};
    return env[(n - 78) % 10];
  }
  if (n == 121) return six2;
  if (n <= 126 || n == 128 || n == 130) return flag;
  return seven3;
}

TEST(ParamValid, AcceptsEachRangeAndNothingBeyond) {
  for (int n = 1; n <= formats::paramCount; ++n) {
    Range r = RangeOf(n);
    formats::PatchParams v;  // a neutral partner: octave 0 or semitone 0
    for (int value : {r.low, r.high, r.low - 1, r.high + 1}) {
      if (value < -128 || value > 127) continue;
      v[n] = static_cast<int8_t>(value);
      bool inside = value >= r.low && value <= r.high;
      EXPECT_EQ(formats::ParamValid(v, n), inside) << "entry " << n << " value " << value;
    }
  }
  formats::PatchParams v;
  EXPECT_FALSE(formats::ParamValid(v, 0));
  EXPECT_FALSE(formats::ParamValid(v, 133));
}

TEST(ParamValid, OctaveAndSemitoneAreCheckedAsOneNote) {
  struct Case {
    int octave, semitone;
    bool octaveValid, semitoneValid;
  };
  const Case cases[] = {
      {5, 0, true, true},     // note 96, the top
      {5, 1, false, false},   // note 97
      {4, 11, true, true},    // note 95
      {-3, 0, true, true},    // note 0
      {-3, 11, true, true},
      {6, 0, false, true},    // note 108: the semitone fails on the note
      {-4, 11, false, false}, // note -1
      {-3, 12, true, false},  // note 12 is fine, the semitone is not
      {0, -1, true, false},   // note 35
  };
  for (const Case& c : cases) {
    for (int osc : {1, 9, 17}) {
      formats::PatchParams v;
      v[osc] = static_cast<int8_t>(c.octave);
      v[osc + 1] = static_cast<int8_t>(c.semitone);
      int note = (c.octave + 3) * 12 + c.semitone;
      bool noteOk = note >= 0 && note <= 96;
      EXPECT_EQ(formats::ParamValid(v, osc), c.octaveValid && noteOk) << c.octave << "/" << c.semitone;
      EXPECT_EQ(formats::ParamValid(v, osc + 1), c.semitoneValid && noteOk) << c.octave << "/" << c.semitone;
    }
  }
  // A stored note of 97 to 127 is refused on both counts.
  for (int note = 97; note <= 127; ++note) {
    formats::Patch p;
    p.bytes[68] = static_cast<uint8_t>(note);
    formats::PatchParams v = formats::UnpackPatch(p);
    EXPECT_FALSE(formats::ParamValid(v, 9)) << note;
    EXPECT_FALSE(formats::ParamValid(v, 10)) << note;
  }
}

TEST(ParamValid, RejectsTheOutOfRangeStoredValues) {
  formats::Patch p;
  p.bytes[61] = 0x80;  // depth -64
  p.bytes[92] = 0x40;  // filter depth -64
  p.bytes[73] = 75;    // waveform past the table
  p.bytes[83] = 0xFF;
  formats::PatchParams v = formats::UnpackPatch(p);
  EXPECT_FALSE(formats::ParamValid(v, 6));
  EXPECT_FALSE(formats::ParamValid(v, 47));
  EXPECT_FALSE(formats::ParamValid(v, 12));
  EXPECT_FALSE(formats::ParamValid(v, 20));
  p.bytes[61] = 0x82;
  p.bytes[73] = 74;
  v = formats::UnpackPatch(p);
  EXPECT_TRUE(formats::ParamValid(v, 6));
  EXPECT_TRUE(formats::ParamValid(v, 12));
  EXPECT_TRUE(formats::IsSq80Patch(v));
}

TEST(NearestValid, TakesAValueBeyondItsRangeToTheNearestValidOne) {
  struct Case {
    int n;
    int value, partner;  // partner: the other half of a note, for an octave or semitone
    bool found;
    int after;
  };
  const Case cases[] = {
      {4, 80, 0, true, 74},   {4, 200, 0, true, 74},  // a whole-byte waveform of 128 or more stays positive
      {4, 74, 0, true, 74},   {6, -64, 0, true, -63},  {47, -64, 0, true, -63},
      {1, 6, 0, true, 5},     {1, 7, 7, true, 4},      // octave 7, semitone 7: note 127; octave 4 gives 91
      {2, 0, 6, false, 0},    // no semitone fits under octave 6
      {2, 1, 5, true, 0},     {1, -3, 0, true, -3},
  };
  for (const Case& c : cases) {
    formats::PatchParams v;
    v[c.n] = static_cast<int8_t>(c.value);
    if (c.n == 1) v[2] = static_cast<int8_t>(c.partner);
    if (c.n == 2) v[1] = static_cast<int8_t>(c.partner);
    EXPECT_EQ(formats::NearestValid(v, c.n), c.found) << c.n << " " << c.value;
    EXPECT_EQ(formats::ParamNumber(v, c.n), c.after) << c.n << " " << c.value;
  }
  formats::Patch p;
  p.bytes[63] = 200;
  EXPECT_EQ(formats::ParamNumber(formats::UnpackPatch(p), 4), 200);
  EXPECT_EQ(formats::FormatParam(formats::UnpackPatch(p), 4), "   200");
}

struct Shown {
  int n;
  int value;
  const char* text;
};

TEST(FormatParam, EveryForm) {
  const Shown cases[] = {
      // signed
      {6, 0, " +0"}, {6, 63, "+63"}, {6, -7, " -7"}, {6, -63, "-63"}, {6, 5, " +5"}, {6, 12, "+12"},
      {47, -1, " -1"}, {1, -3, " -3"}, {1, 5, " +5"},
      // 2 and 3 digits
      {2, 0, " 0"}, {2, 11, "11"}, {3, 31, "31"}, {3, 5, " 5"}, {43, 0, "  0"}, {43, 127, "127"},
      {54, 63, " 63"}, {54, 7, "  7"}, {132, 64, " 64"},
      // on/off
      {26, 1, " ON"}, {26, 0, "OFF"}, {118, 1, " ON"},
      // X and R
      {81, 0, "  0"}, {81, 63, " 63"}, {81, 64, " 0X"}, {81, 69, " 5X"}, {81, 70, " 6X"}, {81, 127, "63X"},
      {86, 0, "  0"}, {86, 63, " 63"}, {86, 64, " 0R"}, {86, 127, "63R"},
      // tables
      {4, 0, " SAW  "}, {4, 31, "OCT+5 "}, {4, 32, "SAW 2 "}, {4, 42, " CLAV "}, {4, 74, "DRUMS5"},
      {5, 0, "*OFF*"}, {5, 6, " KBD "}, {5, 8, " VEL "}, {5, 15, "LFO 1"}, {61, 12, "ENV 1"},
      {57, 0, " TRI "}, {57, 2, " SQR "}, {57, 3, "NOISE"},
      // beyond a table: the number in the table's width
      {4, 75, "    75"}, {4, -1, "   255"}, {5, 16, "   16"}, {57, 4, "    4"},
  };
  for (const Shown& c : cases) {
    formats::PatchParams v;
    v[c.n] = static_cast<int8_t>(c.value);
    EXPECT_EQ(formats::FormatParam(v, c.n), c.text) << "entry " << c.n << " value " << c.value;
  }
  formats::PatchParams v;
  EXPECT_TRUE(formats::FormatParam(v, 0).empty());
  EXPECT_TRUE(formats::FormatParam(v, 133).empty());
}

TEST(FormatParam, EveryValidValueFillsItsColumn) {
  for (int n = 1; n <= formats::paramCount; ++n) {
    Range r = RangeOf(n);
    for (int value = r.low; value <= r.high; ++value) {
      formats::PatchParams v;
      v[n] = static_cast<int8_t>(value);
      EXPECT_EQ(formats::FormatParam(v, n).size(), r.width) << "entry " << n << " value " << value;
    }
  }
}

TEST(NameTables, HoldTheirEntries) {
  // The tables as the synthesizer names them, entry after entry.
  const std::string waves =
      " SAW   BELL  SINE SQUAREPULSE NOISE1NOISE2NOISE3 BASS PIANO "
      "EL PNOVOICE1VOICE2 KICK  REED ORGAN SYNTH1SYNTH2SYNTH3FORMT1"
      "FORMT2FORMT3FORMT4FORMT5PULSE2SQR 2 4 OCTSPRIME BASS 2E PNO2"
      "OCTAVEOCT+5 SAW 2 TRIANGREED 2REED 3GRIT 1GRIT 2GRIT 3GLINT1"
      "GLINT2GLINT3 CLAV BRASS STRINGDIGIT1DIGIT2BELL 2ALIEN BREATH"
      "VOICE3STEAM METAL CHIME BOWINGPICK 1PICK 2MALLET SLAP PLINK "
      "PLUCK PLUNK CLICK CHIFF THUMP LOGDRMKICK 2SNARE TOMTOMHIHAT "
      "DRUMS1DRUMS2DRUMS3DRUMS4DRUMS5";
  const std::string sources = "*OFF*PRESSXCTRLPEDALWHEELKBD 2 KBD VEL 2 VEL ENV 4ENV 3ENV 2ENV 1LFO 3LFO 2LFO 1";
  const std::string shapes = " TRI  SAW  SQR NOISE";
  ASSERT_EQ(waves.size(), 75u * 6);
  for (std::size_t i = 0; i < 75; ++i) EXPECT_EQ(formats::waveNames[i], waves.substr(6 * i, 6)) << i;
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(formats::modSourceNames[i], sources.substr(5 * i, 5)) << i;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(formats::lfoWaveNames[i], shapes.substr(5 * i, 5)) << i;
}

TEST(IsSq80Patch, WaveformsEnvelopeLevelsAndReleaseTimes) {
  formats::PatchParams base = formats::UnpackPatch(formats::Patch{});
  ASSERT_FALSE(formats::IsSq80Patch(base));
  struct Case {
    int n, below, from;
  };
  const Case cases[] = {{4, 31, 32}, {12, 31, 32}, {20, 31, 32}, {81, 63, 64}, {91, 63, 64},
                        {101, 63, 64}, {111, 63, 64}, {86, 63, 64}, {96, 63, 64}, {106, 63, 64}, {116, 63, 64}};
  for (const Case& c : cases) {
    formats::PatchParams v = base;
    v[c.n] = static_cast<int8_t>(c.below);
    EXPECT_FALSE(formats::IsSq80Patch(v)) << c.n;
    v[c.n] = static_cast<int8_t>(c.from);
    EXPECT_TRUE(formats::IsSq80Patch(v)) << c.n;
  }
  // Other parameters at their tops are plain ESQ-1.
  formats::PatchParams v = base;
  for (int n : {43, 127, 129, 131, 132, 82, 87}) v[n] = 127;
  EXPECT_FALSE(formats::IsSq80Patch(v));
}

}  // namespace

namespace paramstest {

// Every bit of the name and every bit not in the unheld list.
formats::Patch HeldBits() {
  formats::Patch held, unheld = UnheldBits();
  for (std::size_t i = formats::patchNameSize; i < formats::patchSize; ++i) held.bytes[i] = static_cast<uint8_t>(~unheld.bytes[i]);
  for (std::size_t i = 0; i < formats::patchNameSize; ++i) held.bytes[i] = 0xFF;
  return held;
}

}  // namespace paramstest
