#include "synth/demo_bank.h"

#include <cstring>

#include "formats/bank_file.h"
#include "formats/params.h"
#include "formats/sysex_bank.h"

namespace synth {
namespace {

// Parameter entries as the editor numbers them.
constexpr int OscBase(int n) { return 1 + 8 * n; }  // OCT, SEMI, FINE, WAVE, MOD #1, DEPTH, MOD #2, DEPTH
constexpr int DcaBase(int n) { return 25 + 6 * n; }  // LEVEL, OUTPUT, MOD #1, DEPTH, MOD #2, DEPTH
constexpr int LfoBase(int n) { return 54 + 8 * n; }  // FREQ, RESET, HUMAN, WAV, L1, DELAY, L2, MOD
constexpr int EnvBase(int n) { return 78 + 10 * n; } // L1, L2, L3, LV, T1V, T1, T2, T3, T4, TK
constexpr int kFilterFreq = 43, kFilterQ = 44, kFilterKeybd = 45, kFilterMod1 = 46, kFilterDepth1 = 47;
constexpr int kFinalVol = 50, kPan = 51;
constexpr int kMono = 120, kGlide = 121, kVoiceCycle = 125;

// Modulation sources by index (modSourceNames).
constexpr int8_t kSrcWheel = 4, kSrcVel = 8, kSrcEnv3 = 10, kSrcEnv2 = 11, kSrcLfo1 = 15;

// A family of sounds: its oscillators, filter and envelopes.
struct Family {
  int8_t wave[3];
  int8_t octave[3];
  int8_t level[3];
  int8_t filterFreq, filterQ, filterEnvDepth;
  int8_t attack, decay, sustain, release;  // the amplitude envelope (ENV 4)
  int8_t filterAttack, filterDecay;        // the filter envelope (ENV 3)
  bool mono;
};
// Waves by index: 0 SAW, 1 BELL, 2 SINE, 3 SQUARE, 4 PULSE, 5 NOISE1, 8 BASS, 9 PIANO,
// 10 EL PNO, 11 VOICE1, 12 VOICE2, 13 KICK, 14 REED, 15 ORGAN, 16 SYNTH1, 19 FORMT1, 27 PRIME.
constexpr Family kFamilies[] = {
    {{0, 0, 24}, {0, 0, -1}, {63, 55, 40}, 40, 8, 40, 12, 30, 55, 20, 10, 30, false},   // brass
    {{0, 0, 16}, {0, 1, 0}, {58, 50, 44}, 70, 4, 12, 30, 40, 58, 38, 20, 40, false},    // strings
    {{9, 10, 2}, {0, 1, 0}, {63, 40, 30}, 80, 2, 20, 0, 45, 0, 25, 0, 40, false},       // keys
    {{15, 15, 2}, {0, 1, -1}, {60, 45, 45}, 100, 0, 0, 0, 10, 63, 8, 0, 0, false},      // organ
    {{8, 28, 3}, {-1, -2, -1}, {63, 50, 35}, 45, 12, 30, 0, 35, 30, 15, 0, 25, true},   // bass
    {{3, 0, 4}, {0, 0, 1}, {60, 52, 30}, 60, 18, 35, 2, 30, 50, 18, 5, 30, true},       // lead
    {{11, 12, 19}, {0, 0, 1}, {58, 52, 40}, 75, 3, 10, 35, 40, 55, 40, 25, 45, false},  // voices
    {{1, 13, 5}, {1, 0, 0}, {63, 48, 20}, 90, 6, 15, 0, 38, 0, 30, 0, 30, false},       // bells and noises
};
constexpr int kVariants = 5;
constexpr const char* kNames[std::size(kFamilies) * kVariants] = {
    "BRASS1", "BRASS2", "HORNS ", "TRMPET", "FANFAR",  //
    "STRNGS", "VIOLIN", "CELLOS", "ORCHST", "PADSTR",  //
    "PIANO1", "EPIANO", "CLAVI ", "HRPSCD", "VIBES ",  //
    "ORGAN1", "ORGAN2", "CHURCH", "PERCUS", "REEDOR",  //
    "BASS 1", "FRETLS", "SYNBAS", "SLAPBS", "FATBAS",  //
    "LEAD 1", "SOLO  ", "SQRLED", "WHISTL", "SYNLED",  //
    "CHOIR ", "VOICES", "AAHS  ", "GLASS ", "SPACE ",  //
    "BELLS ", "MARIMB", "KICKDR", "NOISE ", "WIND  ",  //
};
static_assert(std::size(kNames) == kPrograms, "one name for each program");

formats::PatchParams DemoParams(const Family& f, int variant) {
  formats::PatchParams p;
  for (int o = 0; o < 3; ++o) {
    int b = OscBase(o);
    p[b + 0] = f.octave[o];
    p[b + 1] = static_cast<int8_t>(o == 1 && variant == 2 ? 7 : 0);  // a fifth on one variant
    p[b + 2] = static_cast<int8_t>(o == 1 ? 2 + variant : 0);        // oscillator 2 detuned
    p[b + 3] = f.wave[o];
    p[b + 4] = kSrcLfo1;  // vibrato from LFO 1
    p[b + 5] = 3;
    int d = DcaBase(o);
    p[d + 0] = f.level[o];
    p[d + 1] = 1;
    p[d + 2] = kSrcVel;
    p[d + 3] = 10;
  }
  p[kFilterFreq] = static_cast<int8_t>(f.filterFreq + 6 * variant);
  p[kFilterQ] = f.filterQ;
  p[kFilterKeybd] = 32;
  p[kFilterMod1] = kSrcEnv3;
  p[kFilterDepth1] = static_cast<int8_t>(f.filterEnvDepth - 3 * variant);
  p[kFinalVol] = 63;
  p[kPan] = 8;
  // LFO 1: a gentle vibrato, deeper with the wheel.
  int l = LfoBase(0);
  p[l + 0] = 20;
  p[l + 3] = 0;  // triangle
  p[l + 4] = 0;
  p[l + 5] = 10;
  p[l + 6] = 8;
  p[l + 7] = kSrcWheel;
  // ENV 3 (filter) and ENV 4 (amplitude).
  int e3 = EnvBase(2);
  p[e3 + 0] = 63; p[e3 + 1] = 40; p[e3 + 2] = 30;
  p[e3 + 3] = 20; p[e3 + 4] = 10;
  p[e3 + 5] = f.filterAttack; p[e3 + 6] = f.filterDecay; p[e3 + 7] = 30; p[e3 + 8] = 25; p[e3 + 9] = 10;
  int e4 = EnvBase(3);
  p[e4 + 0] = 63; p[e4 + 1] = 55; p[e4 + 2] = f.sustain;
  p[e4 + 3] = 30; p[e4 + 4] = 0;
  p[e4 + 5] = static_cast<int8_t>(f.attack + 2 * variant); p[e4 + 6] = f.decay; p[e4 + 7] = 30;
  p[e4 + 8] = f.release; p[e4 + 9] = 0;
  // ENV 2: a short blip for the pitch of oscillator 3 on the bright variants.
  int e2 = EnvBase(1);
  p[e2 + 0] = 20; p[e2 + 5] = 0; p[e2 + 6] = 8; p[e2 + 8] = 8;
  if (variant == 4) {
    p[OscBase(2) + 6] = kSrcEnv2;
    p[OscBase(2) + 7] = 6;
  }
  p[kMono] = f.mono ? 1 : 0;
  p[kGlide] = static_cast<int8_t>(f.mono ? 8 : 0);
  p[kVoiceCycle] = 1;
  return p;
}

}  // namespace

void MakeDemoBank(uint8_t programs[kPrograms][kProgramSize]) {
  for (int i = 0; i < kPrograms; ++i) {
    formats::Patch patch;
    formats::PackPatch(DemoParams(kFamilies[i / kVariants], i % kVariants), toolbox::Str<6>(kNames[i]), patch);
    std::memcpy(programs[i], patch.bytes, kProgramSize);
  }
}

bool LoadBankImage(VirtualEsq& esq, std::span<const uint8_t> bytes, std::string& error) {
  if (!bytes.empty() && bytes[0] == formats::kKindBankFile) {
    formats::BankFileParts parts;
    if (!formats::ReadBankFile(bytes, parts).ok()) {
      error = "not a whole bank file (4161 bytes)";
      return false;
    }
    SetPrograms(esq, parts.patches);
    return true;
  }
  if (!bytes.empty() && bytes[0] == formats::kSysexStart) {
    std::vector<uint8_t> data;
    if (!formats::ReadSysexBank(bytes, formats::kMidiex, data).ok() || data.size() != formats::kBankDataSize) {
      error = "not an all-programs dump (8166 bytes)";
      return false;
    }
    SetPrograms(esq, data);
    return true;
  }
  error = "neither a bank file nor an all-programs dump";
  return false;
}

void MakeDemoSequences(VirtualEsq& esq) {
  // Made-up contents: the synthesizer's own layout inside them is not modelled.
  esq.sequencerMemory.assign(kSequencerArea + 120, 0);
  for (std::size_t i = 0; i < esq.sequencerMemory.size(); ++i)
    esq.sequencerMemory[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
  esq.oneSequence.assign(64, 0);
  for (std::size_t i = 0; i < esq.oneSequence.size(); ++i)
    esq.oneSequence[i] = static_cast<uint8_t>((i * 53 + 200) & 0xFF);
}

}  // namespace synth
