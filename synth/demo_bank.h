#pragma once
// The banks the virtual synthesizer starts from: its own demo bank, made here from parameter
// settings (packed as the editor packs them), or a bank file or MIDIex dump from disk; and a
// small demo sequencer memory for the sequence dumps.
#include <cstdint>
#include <span>
#include <string>

#include "synth/virtual_esq.h"

namespace synth {

// Forty named programs of plain ESQ-1 settings (no SQ-80 waveform or envelope range).
void MakeDemoBank(uint8_t programs[kPrograms][kProgramSize]);

// Replaces the 40 programs with those of a bank file image (.ESQ, first byte 0xFF) or an
// all-programs dump as MIDIex keeps it (.MDX, .syx: F0 0F 02 <channel> 02 <8160 nybbles> F7).
// False, with the reason in `error`, when the bytes are neither; the programs then stay.
bool LoadBankImage(VirtualEsq& esq, std::span<const uint8_t> bytes, std::string& error);

// Fills the sequencer memory with made-up contents: a sequencer area and some bytes of
// sequence data for the all-sequences dump, and a one-sequence dump.
void MakeDemoSequences(VirtualEsq& esq);

}  // namespace synth
