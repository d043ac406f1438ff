#pragma once
// A patch's parameters as the editors work on them: one signed byte per parameter, numbered as
// the editor screen shows them. UnpackPatch spreads the 102 bytes out, PackPatch builds them again.
#include <cstdint>
#include <string_view>

#include "formats/patch.h"
#include "toolbox/str.h"

namespace formats {

constexpr int paramCount = 132;    // the editor's parameters, 1 to 132
constexpr int paramEntries = 133;  // and entry 133: bit 7 of offset 96, kept but never shown

// Entries are numbered 1 to 133. Beside them, every bit of the patch that no entry holds, as the
// patch had it: other editors and the synthesizers themselves keep things there.
struct PatchParams {
  int8_t entry[paramEntries] = {};
  uint8_t unheld[patchSize] = {};

  int8_t& operator[](int n) { return entry[n - 1]; }
  int8_t operator[](int n) const { return entry[n - 1]; }
  bool operator==(const PatchParams&) const = default;
};

// Oscillator waveforms; an index of 32 or more needs an SQ-80.
inline constexpr std::string_view waveNames[75] = {
    " SAW  ", " BELL ", " SINE ", "SQUARE", "PULSE ", "NOISE1", "NOISE2", "NOISE3", " BASS ", "PIANO ",
    "EL PNO", "VOICE1", "VOICE2", " KICK ", " REED ", "ORGAN ", "SYNTH1", "SYNTH2", "SYNTH3", "FORMT1",
    "FORMT2", "FORMT3", "FORMT4", "FORMT5", "PULSE2", "SQR 2 ", "4 OCTS", "PRIME ", "BASS 2", "E PNO2",
    "OCTAVE", "OCT+5 ", "SAW 2 ", "TRIANG", "REED 2", "REED 3", "GRIT 1", "GRIT 2", "GRIT 3", "GLINT1",
    "GLINT2", "GLINT3", " CLAV ", "BRASS ", "STRING", "DIGIT1", "DIGIT2", "BELL 2", "ALIEN ", "BREATH",
    "VOICE3", "STEAM ", "METAL ", "CHIME ", "BOWING", "PICK 1", "PICK 2", "MALLET", " SLAP ", "PLINK ",
    "PLUCK ", "PLUNK ", "CLICK ", "CHIFF ", "THUMP ", "LOGDRM", "KICK 2", "SNARE ", "TOMTOM", "HIHAT ",
    "DRUMS1", "DRUMS2", "DRUMS3", "DRUMS4", "DRUMS5",
};

// Modulation sources; the patch stores 15 - index.
inline constexpr std::string_view modSourceNames[16] = {
    "*OFF*", "PRESS", "XCTRL", "PEDAL", "WHEEL", "KBD 2", " KBD ", "VEL 2",
    " VEL ", "ENV 4", "ENV 3", "ENV 2", "ENV 1", "LFO 3", "LFO 2", "LFO 1",
};

inline constexpr std::string_view lfoWaveNames[4] = {" TRI ", " SAW ", " SQR ", "NOISE"};

PatchParams UnpackPatch(const Patch& patch);
// The six name characters, every parameter into its bits, and the bits no parameter holds as
// UnpackPatch found them (0 for params that came from no patch).
void PackPatch(const PatchParams& params, const toolbox::Str<6>& name, Patch& patch);
// Whether entry n (1 to 132) lies in its range; an octave or semitone is checked with its pair.
bool ParamValid(const PatchParams& params, int n);
// Entry n as the number the patch stores (a whole-byte waveform of 128 or more stays positive).
int ParamNumber(const PatchParams& params, int n);
// Entry n moved to the valid value nearest the number it holds (the lower one on a tie); false,
// and the entry as it was, when no value of its range is valid beside its pair.
bool NearestValid(PatchParams& params, int n);
// The display text of entry n, at most six characters; a value beyond its range shows as its number.
toolbox::Str<6> FormatParam(const PatchParams& params, int n);
// The bits of each patch byte that a parameter or the name holds.
Patch HeldBits();
// Parameter n (1 to 132) named as the editor screen heads it, its section first: "OSC 1 FINE",
// "OSC 1 DEPTH #1" (the depth beside MOD #1), "ENV 2 T4", "MODES SYNC", "SPLIT KEY".
std::string_view ParamLabel(int n);
// Whether the patch needs an SQ-80: a waveform of 32 or more, or an envelope LV or T4 of 64 or more.
bool IsSq80Patch(const PatchParams& params);

}  // namespace formats
