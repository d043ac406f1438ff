#pragma once
// Screen tests with banks and an MPU-401 card at 0x330, level 2, whose cable a test plugs in:
// the virtual ESQ-1 or a cable of its own. Error reports are answered and kept.
#include <memory>
#include <string>
#include <vector>

#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/machine/mpu401.h"
#include "synth/sim_transport.h"
#include "tests/library/bank_fixture.h"
#include "ui/keys.h"

namespace banktest {

class MidiBankTest : public BankTest {
 protected:
  void TearDown() override {
    Unplug();
    BankTest::TearDown();
  }
  // Takes out any cable and forgets the driver's and the MIDI layer's state.
  static void Unplug() {
    midi::MpuRemove();
    mpu401::Unplug();
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiError = midi::MidiError::kNone;
    midi::midiState = midi::MidiState{};
  }
  // Puts the cable into the card and opens the MIDI layer on it, messages through ShowError.
  static void PlugCable(std::unique_ptr<midi_transport::Transport> cable) {
    Unplug();
    mpu401::Plug(0x330, 2, std::move(cable));
    ASSERT_TRUE(midi::MidiOpen());
    midi::MidiSetShowMessage(ui::ShowError);
  }
  // The virtual synthesizer of the model on the channel (0-15), plugged in.
  static synth::VirtualEsq& PlugSynth(synth::Model model = synth::Model::kEsq1, uint8_t channel = 0) {
    auto sim = std::make_unique<synth::SimTransport>(model, channel);
    synth::VirtualEsq& esq = sim->esq();
    PlugCable(std::move(sim));
    return esq;
  }
  // Every error report is answered with ENTER from now on; its row-1 text goes into `errors`,
  // what stands on row 2 before the key prompt (the likely cause) into `causes`.
  void AnswerErrors() {
    machine::PostEvent(20000, [this] {
      if (++polls > 20000) return;
      constexpr std::string_view kPrompt = " Hit any key to continue...";
      std::string second = Text(1, 2, 79);
      while (!second.empty() && second.back() == ' ') second.pop_back();
      if (machine::WaitingForInput() && host.Pending() == 0 && second.ends_with(kPrompt)) {
        errors.push_back(Message());
        second.resize(second.size() - kPrompt.size());
        causes.push_back(second.empty() ? second : second.substr(1));
        host.Key(headless::keys::kEnter);
      }
      AnswerErrors();
    });
  }

  // Types `keys` once a question whose text ends in `question` stands in the help line.
  void AnswerWhenAsked(std::string question, std::string keys) {
    machine::PostEvent(20000, [this, question, keys] {
      std::string row = Text(1, 2, 79);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      if (machine::WaitingForInput() && host.Pending() == 0 && row.ends_with(question)) {
        host.Type(keys);
        return;
      }
      if (++polls <= 20000) AnswerWhenAsked(question, keys);
    });
  }

  std::vector<std::string> errors;
  std::vector<std::string> causes;
  int polls = 0;
};

}  // namespace banktest
