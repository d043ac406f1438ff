#include "shell/midioptions.h"

#include <string_view>

#include "midi/midi.h"
#include "platform/machine/console.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/prompts.h"

namespace shell {

namespace {

// The prompt on row 1 and a number from 1 to `highest`; 0 for anything else.
uint16_t AskNumber(std::string_view prompt, int16_t highest) {
  ui::ClearAndWrite(prompt);
  int16_t n = ui::EditNumber(0);
  return n >= 1 && n <= highest ? static_cast<uint16_t>(n) : 0;
}

}  // namespace

void MidiAllNotesOff() { midi::SendAllNotesOff(); }

void MidiProgram() {
  if (uint16_t n = AskNumber(" Change to which program [1-128]? ", 128)) midi::SendProgramChange(n);
}

void MidiSequence() {
  if (uint16_t n = AskNumber(" Which sequence to select [1-60]? ", 60)) midi::SendSequenceSelect(n);
}

void MidiSong() {
  if (uint16_t n = AskNumber(" Which song to select [1-20]? ", 20)) midi::SendSongSelect(n);
}

}  // namespace shell
