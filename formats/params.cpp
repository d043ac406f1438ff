#include "formats/params.h"

#include <cstdlib>

#include "toolbox/textfmt.h"

namespace formats {

namespace {

// How a parameter's value is kept in its bits.
enum class Code : uint8_t {
  Field,     // unsigned, shifted to the field's lowest bit (a flag is a field of one bit)
  Source,    // modulation source index, stored as 15 - index
  Signed7,   // 7-bit two's complement in the field (bits 7-1 when shifted, else bits 6-0)
  Octave,    // note = (octave + 3) * 12 + semitone in bits 6-0, with the next entry
  Semitone,  // the other half of the note, with the entry before
  LfoSource, // 15 - index, bits 3-2 in bits 7-6 of this byte, bits 1-0 in bits 7-6 of the next
  EnvLevel,  // LV: value bits 5-0 in bits 7-2, value bit 6 in bit 0
  EnvTime4,  // T4: value bits 5-0 in bits 5-0, value bit 6 in bit 7
};

enum class Form : uint8_t { Signed, Digits2, Digits3, OnOff, XForm, RForm, Wave, Source, LfoWave };

struct ParamDesc {
  uint8_t offset;
  uint8_t shift;  // lowest bit of the field
  uint8_t width;  // bits in the field
  Code code;
  int8_t low, high;
  Form form;
};

constexpr ParamDesc Oct(uint8_t o) { return {o, 0, 7, Code::Octave, -3, 5, Form::Signed}; }
constexpr ParamDesc Semi(uint8_t o) { return {o, 0, 7, Code::Semitone, 0, 11, Form::Digits2}; }
constexpr ParamDesc Fine(uint8_t o) { return {o, 3, 5, Code::Field, 0, 31, Form::Digits2}; }
constexpr ParamDesc Wave(uint8_t o) { return {o, 0, 8, Code::Field, 0, 74, Form::Wave}; }
constexpr ParamDesc Mod(uint8_t o, uint8_t shift) { return {o, shift, 4, Code::Source, 0, 15, Form::Source}; }
constexpr ParamDesc Depth(uint8_t o) { return {o, 1, 7, Code::Signed7, -63, 63, Form::Signed}; }
constexpr ParamDesc Depth7(uint8_t o) { return {o, 0, 7, Code::Signed7, -63, 63, Form::Signed}; }
constexpr ParamDesc Level(uint8_t o) { return {o, 1, 6, Code::Field, 0, 63, Form::Digits2}; }
constexpr ParamDesc Flag(uint8_t o, uint8_t bit) { return {o, bit, 1, Code::Field, 0, 1, Form::OnOff}; }
constexpr ParamDesc Six(uint8_t o, Form form) { return {o, 0, 6, Code::Field, 0, 63, form}; }
constexpr ParamDesc Seven(uint8_t o) { return {o, 0, 7, Code::Field, 0, 127, Form::Digits3}; }
constexpr ParamDesc LfoWave(uint8_t o) { return {o, 6, 2, Code::Field, 0, 3, Form::LfoWave}; }
constexpr ParamDesc LfoMod(uint8_t o) { return {o, 6, 2, Code::LfoSource, 0, 15, Form::Source}; }
constexpr ParamDesc Lv(uint8_t o) { return {o, 0, 8, Code::EnvLevel, 0, 127, Form::XForm}; }
constexpr ParamDesc T4(uint8_t o) { return {o, 0, 8, Code::EnvTime4, 0, 127, Form::RForm}; }
constexpr ParamDesc Time(uint8_t o) { return Six(o, Form::Digits2); }

// Entries 1 to 133, in order.
constexpr ParamDesc paramTable[paramEntries] = {
    // 1-24: OSC 1 to 3: OCT, SEMI, FINE, WAVE, MOD #1, DEPTH, MOD #2, DEPTH
    Oct(58), Semi(58), Fine(59), Wave(63), Mod(60, 0), Depth(61), Mod(60, 4), Depth(62),
    Oct(68), Semi(68), Fine(69), Wave(73), Mod(70, 0), Depth(71), Mod(70, 4), Depth(72),
    Oct(78), Semi(78), Fine(79), Wave(83), Mod(80, 0), Depth(81), Mod(80, 4), Depth(82),
    // 25-42: DCA 1 to 3: LEVEL, OUTPUT, MOD #1, DEPTH, MOD #2, DEPTH
    Level(64), Flag(64, 7), Mod(65, 0), Depth(66), Mod(65, 4), Depth(67),
    Level(74), Flag(74, 7), Mod(75, 0), Depth(76), Mod(75, 4), Depth(77),
    Level(84), Flag(84, 7), Mod(85, 0), Depth(86), Mod(85, 4), Depth(87),
    // 43-49: FILTER: FREQ, Q, KEYBD, MOD #1, DEPTH, MOD #2, DEPTH
    Seven(89), {90, 0, 5, Code::Field, 0, 31, Form::Digits2}, Level(94), Mod(91, 0), Depth7(92),
    Mod(91, 4), Depth7(93),
    // 50-53: DCA 4: FINAL VOL, PAN, PAN MODULATOR, DEPTH
    Level(88), {100, 4, 4, Code::Field, 0, 15, Form::Digits2}, Mod(100, 0), Depth7(101),
    // 54-77: LFO 1 to 3: FREQ, RESET, HUMAN, WAV, L1, DELAY, L2, MOD
    Six(46, Form::Digits3), Flag(49, 7), Flag(49, 6), LfoWave(46), Time(47), Time(49), Time(48), LfoMod(47),
    Six(50, Form::Digits3), Flag(53, 7), Flag(53, 6), LfoWave(50), Time(51), Time(53), Time(52), LfoMod(51),
    Six(54, Form::Digits3), Flag(57, 7), Flag(57, 6), LfoWave(54), Time(55), Time(57), Time(56), LfoMod(55),
    // 78-117: ENV 1 to 4: L1, L2, L3, LV, T1V, T1, T2, T3, T4, TK
    Depth(6), Depth(7), Depth(8), Lv(13), Time(14), Time(9), Time(10), Time(11), T4(12), Time(15),
    Depth(16), Depth(17), Depth(18), Lv(23), Time(24), Time(19), Time(20), Time(21), T4(22), Time(25),
    Depth(26), Depth(27), Depth(28), Lv(33), Time(34), Time(29), Time(30), Time(31), T4(32), Time(35),
    Depth(36), Depth(37), Depth(38), Lv(43), Time(44), Time(39), Time(40), Time(41), T4(42), Time(45),
    // 118-125: MODES: SYNC, AM, MONO, GLIDE, VC, ENV, OSC, CYC
    Flag(89, 7), Flag(88, 7), Flag(93, 7), Time(95), Flag(92, 7), Flag(94, 7), Flag(95, 7), Flag(101, 7),
    // 126-132: S/L: S/L, S/L PRG, LAY, LAYER PRG, SPLIT, SPLIT PRG, SPLIT KEY
    Flag(99, 7), Seven(99), Flag(97, 7), Seven(97), Flag(98, 7), Seven(98), Seven(96),
    // 133: bit 7 of offset 96
    Flag(96, 7),
};

constexpr bool TablesHold() {
  for (auto s : waveNames)
    if (s.size() != 6) return false;
  for (auto s : modSourceNames)
    if (s.size() != 5) return false;
  for (auto s : lfoWaveNames)
    if (s.size() != 5) return false;
  for (const ParamDesc& d : paramTable)
    if (d.offset < patchNameSize || d.offset >= patchSize || d.shift + d.width > 8) return false;
  return true;
}
static_assert(TablesHold(), "name tables or parameter table out of shape");

// The bits of its byte (and of the next, for an LFO's source) that an entry holds.
constexpr uint8_t HeldMask(const ParamDesc& d) {
  switch (d.code) {
    case Code::Octave:
    case Code::Semitone: return 0x7F;
    case Code::LfoSource: return 0xC0;
    case Code::EnvLevel: return 0xFD;
    case Code::EnvTime4: return 0xBF;
    default: return static_cast<uint8_t>(((1 << d.width) - 1) << d.shift);
  }
}

constexpr Patch HeldTable() {
  Patch held;
  for (std::size_t i = 0; i < patchNameSize; ++i) held.bytes[i] = 0xFF;
  for (const ParamDesc& d : paramTable) {
    held.bytes[d.offset] = static_cast<uint8_t>(held.bytes[d.offset] | HeldMask(d));
    if (d.code == Code::LfoSource) held.bytes[d.offset + 1] = static_cast<uint8_t>(held.bytes[d.offset + 1] | 0xC0);
  }
  return held;
}
constexpr Patch kHeld = HeldTable();

int Field(const Patch& p, const ParamDesc& d) {
  return (p.bytes[d.offset] >> d.shift) & ((1 << d.width) - 1);
}

void PutField(Patch& p, const ParamDesc& d, int value) {
  int mask = (1 << d.width) - 1;
  p.bytes[d.offset] = static_cast<uint8_t>(p.bytes[d.offset] | ((value & mask) << d.shift));
}

int Decode(const Patch& p, const ParamDesc& d) {
  uint8_t b = p.bytes[d.offset];
  switch (d.code) {
    case Code::Field: return Field(p, d);
    case Code::Source: return 15 - Field(p, d);
    case Code::Signed7: return toolbox::SignedByte(static_cast<uint8_t>(Field(p, d)));
    case Code::Octave: return (b & 0x7F) / 12 - 3;
    case Code::Semitone: return (b & 0x7F) % 12;
    case Code::LfoSource: return 15 - (((b >> 6) << 2) | (p.bytes[d.offset + 1] >> 6));
    case Code::EnvLevel: return ((b >> 2) & 0x3F) | ((b & 1) << 6);
    case Code::EnvTime4: return (b & 0x3F) | ((b >> 7) << 6);
  }
  return 0;
}

void Encode(Patch& p, const ParamDesc& d, const PatchParams& params, int n) {
  int v = params[n];
  uint8_t& b = p.bytes[d.offset];
  switch (d.code) {
    case Code::Field: PutField(p, d, v); break;
    case Code::Source: PutField(p, d, 15 - v); break;
    case Code::Signed7: PutField(p, d, v < 0 ? v + 128 : v); break;
    case Code::Octave: PutField(p, d, (v + 3) * 12 + params[n + 1]); break;
    case Code::Semitone: break;  // written with its octave
    case Code::LfoSource: {
      int code = (15 - v) & 0x0F;
      b = static_cast<uint8_t>(b | ((code >> 2) << 6));
      uint8_t& low = p.bytes[d.offset + 1];
      low = static_cast<uint8_t>(low | ((code & 3) << 6));
      break;
    }
    case Code::EnvLevel: b = static_cast<uint8_t>(b | ((v & 0x3F) << 2) | ((v >> 6) & 1)); break;
    case Code::EnvTime4: b = static_cast<uint8_t>(b | (v & 0x3F) | (((v >> 6) & 1) << 7)); break;
  }
}

// The number in decimal, right-aligned in width characters (longer when it does not fit).
toolbox::Str<6> Number(int v, std::size_t width) {
  char digits[12];
  int len = 0;
  unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    digits[len++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) digits[len++] = '-';
  toolbox::Str<6> text;
  for (std::size_t i = static_cast<std::size_t>(len); i < width; ++i) text += ' ';
  while (len > 0) text += digits[--len];
  return text;
}

// A table entry, or for a value beyond the table the number in the entry's width.
template <std::size_t N>
toolbox::Str<6> TableText(const std::string_view (&table)[N], int v) {
  if (v >= 0 && static_cast<std::size_t>(v) < N) return toolbox::Str<6>(table[v]);
  return Number(v, table[0].size());
}

// 0-63 in three digits; 64-127 as value - 64 in two digits and the suffix.
toolbox::Str<6> SuffixText(int v, char suffix) {
  if (v < 64) return Number(v, 3);
  toolbox::Str<6> text = Number(v - 64, 2);
  text += suffix;
  return text;
}

bool Known(int n) { return n >= 1 && n <= paramCount; }

// Parameters 1 to 132 as the screen's sections and column headings name them.
constexpr std::string_view kLabels[paramCount] = {
    "OSC 1 OCT", "OSC 1 SEMI", "OSC 1 FINE", "OSC 1 WAVE", "OSC 1 MOD #1", "OSC 1 DEPTH #1", "OSC 1 MOD #2",
    "OSC 1 DEPTH #2", "OSC 2 OCT", "OSC 2 SEMI", "OSC 2 FINE", "OSC 2 WAVE", "OSC 2 MOD #1", "OSC 2 DEPTH #1",
    "OSC 2 MOD #2", "OSC 2 DEPTH #2", "OSC 3 OCT", "OSC 3 SEMI", "OSC 3 FINE", "OSC 3 WAVE", "OSC 3 MOD #1",
    "OSC 3 DEPTH #1", "OSC 3 MOD #2", "OSC 3 DEPTH #2",
    "DCA 1 LEVEL", "DCA 1 OUTPUT", "DCA 1 MOD #1", "DCA 1 DEPTH #1", "DCA 1 MOD #2", "DCA 1 DEPTH #2",
    "DCA 2 LEVEL", "DCA 2 OUTPUT", "DCA 2 MOD #1", "DCA 2 DEPTH #1", "DCA 2 MOD #2", "DCA 2 DEPTH #2",
    "DCA 3 LEVEL", "DCA 3 OUTPUT", "DCA 3 MOD #1", "DCA 3 DEPTH #1", "DCA 3 MOD #2", "DCA 3 DEPTH #2",
    "FILTER FREQ", "FILTER Q", "FILTER KEYBD", "FILTER MOD #1", "FILTER DEPTH #1", "FILTER MOD #2",
    "FILTER DEPTH #2",
    "DCA 4 FINAL VOL", "DCA 4 PAN", "DCA 4 PAN MODULATOR", "DCA 4 DEPTH",
    "LFO 1 FREQ", "LFO 1 RESET", "LFO 1 HUMAN", "LFO 1 WAV", "LFO 1 L1", "LFO 1 DELAY", "LFO 1 L2", "LFO 1 MOD",
    "LFO 2 FREQ", "LFO 2 RESET", "LFO 2 HUMAN", "LFO 2 WAV", "LFO 2 L1", "LFO 2 DELAY", "LFO 2 L2", "LFO 2 MOD",
    "LFO 3 FREQ", "LFO 3 RESET", "LFO 3 HUMAN", "LFO 3 WAV", "LFO 3 L1", "LFO 3 DELAY", "LFO 3 L2", "LFO 3 MOD",
    "ENV 1 L1", "ENV 1 L2", "ENV 1 L3", "ENV 1 LV", "ENV 1 T1V", "ENV 1 T1", "ENV 1 T2", "ENV 1 T3", "ENV 1 T4",
    "ENV 1 TK", "ENV 2 L1", "ENV 2 L2", "ENV 2 L3", "ENV 2 LV", "ENV 2 T1V", "ENV 2 T1", "ENV 2 T2", "ENV 2 T3",
    "ENV 2 T4", "ENV 2 TK", "ENV 3 L1", "ENV 3 L2", "ENV 3 L3", "ENV 3 LV", "ENV 3 T1V", "ENV 3 T1", "ENV 3 T2",
    "ENV 3 T3", "ENV 3 T4", "ENV 3 TK", "ENV 4 L1", "ENV 4 L2", "ENV 4 L3", "ENV 4 LV", "ENV 4 T1V", "ENV 4 T1",
    "ENV 4 T2", "ENV 4 T3", "ENV 4 T4", "ENV 4 TK",
    "MODES SYNC", "MODES AM", "MODES MONO", "MODES GLIDE", "MODES VC", "MODES ENV", "MODES OSC", "MODES CYC",
    "S/L", "S/L PRG", "LAY", "LAYER PRG", "SPLIT", "SPLIT PRG", "SPLIT KEY",
};

int Note(const PatchParams& params, int octave) { return (params[octave] + 3) * 12 + params[octave + 1]; }

}  // namespace

PatchParams UnpackPatch(const Patch& patch) {
  PatchParams out;
  for (int n = 1; n <= paramEntries; ++n) out[n] = static_cast<int8_t>(Decode(patch, paramTable[n - 1]));
  for (std::size_t i = 0; i < patchSize; ++i) out.unheld[i] = static_cast<uint8_t>(patch.bytes[i] & ~kHeld.bytes[i]);
  return out;
}

Patch HeldBits() { return kHeld; }

void PackPatch(const PatchParams& values, const toolbox::Str<6>& name, Patch& patch) {
  patch = Patch{};
  for (std::size_t i = 0; i < patchSize; ++i) patch.bytes[i] = static_cast<uint8_t>(values.unheld[i] & ~kHeld.bytes[i]);
  for (std::size_t i = 0; i < name.size(); ++i) patch.bytes[i] = name.byte(i);
  for (int n = 1; n <= paramEntries; ++n) Encode(patch, paramTable[n - 1], values, n);
}

int ParamNumber(const PatchParams& values, int n) {
  if (n < 1 || n > paramEntries) return 0;
  const ParamDesc& d = paramTable[n - 1];
  if (d.code == Code::Field && d.width == 8) return static_cast<uint8_t>(values[n]);
  return values[n];
}

bool NearestValid(PatchParams& values, int n) {
  if (!Known(n)) return false;
  const ParamDesc& d = paramTable[n - 1];
  int8_t old = values[n];
  int at = ParamNumber(values, n);
  int best = 0;
  bool found = false;
  for (int v = d.low; v <= d.high; ++v) {
    values[n] = static_cast<int8_t>(v);
    if (!ParamValid(values, n)) continue;
    if (!found || std::abs(v - at) < std::abs(best - at)) best = v;
    found = true;
  }
  values[n] = found ? static_cast<int8_t>(best) : old;
  return found;
}

bool ParamValid(const PatchParams& values, int n) {
  if (!Known(n)) return false;
  const ParamDesc& d = paramTable[n - 1];
  int v = ParamNumber(values, n);
  if (v < d.low || v > d.high) return false;
  if (d.code == Code::Octave || d.code == Code::Semitone) {
    int note = Note(values, d.code == Code::Octave ? n : n - 1);
    return note >= 0 && note <= 96;
  }
  return true;
}

toolbox::Str<6> FormatParam(const PatchParams& values, int n) {
  if (!Known(n)) return toolbox::Str<6>();
  int v = ParamNumber(values, n);
  switch (paramTable[n - 1].form) {
    case Form::Signed: return toolbox::SignedText(static_cast<int16_t>(v));
    case Form::Digits2: return Number(v, 2);
    case Form::Digits3: return Number(v, 3);
    case Form::OnOff: return toolbox::OnOffText(v != 0);
    case Form::XForm: return SuffixText(v, 'X');
    case Form::RForm: return SuffixText(v, 'R');
    case Form::Wave: return TableText(waveNames, v);
    case Form::Source: return TableText(modSourceNames, v);
    case Form::LfoWave: return TableText(lfoWaveNames, v);
  }
  return toolbox::Str<6>();
}

std::string_view ParamLabel(int n) { return Known(n) ? kLabels[n - 1] : std::string_view(); }

bool IsSq80Patch(const PatchParams& values) {
  for (int n : {4, 12, 20})
    if (values[n] >= 32) return true;
  for (int n : {81, 91, 101, 111, 86, 96, 106, 116})
    if (values[n] >= 64) return true;
  return false;
}

}  // namespace formats
