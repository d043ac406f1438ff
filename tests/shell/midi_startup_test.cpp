// vdesq's MIDI at start-up and at every end, the backup bank, and the MIDI submenu's messages,
// against the virtual ESQ-1 on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/machine/mpu401.h"
#include "shell/midioptions.h"
#include "synth/sim_transport.h"
#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

using namespace headless::keys;

// vdesq opens the cable that VDESQ_MIDI names. The program's tests talk to the virtual
// synthesizer unless told otherwise, never to a MIDI device of the machine that runs them.
class VirtualSynthEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { setenv("VDESQ_MIDI", "sim", 0); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new VirtualSynthEnvironment);

class MidiStartup : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const char* value = std::getenv("VDESQ_MIDI");
    saved = value ? value : "";
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiState = midi::MidiState{};
  }
  void TearDown() override {
    shell::RemoveMidiDriver();
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiState = midi::MidiState{};
    midi::midiError = midi::MidiError::kNone;
    setenv("VDESQ_MIDI", saved.c_str(), 1);
    ShellTest::TearDown();
  }
  synth::VirtualEsq& Esq() { return dynamic_cast<synth::SimTransport&>(*mpu401::Cable()).esq(); }
  // Every error report is answered with ENTER; its row-1 text is kept.
  void AnswerErrors() {
    machine::PostEvent(20000, [this] {
      if (++polls > 2000) return;
      if (machine::WaitingForInput() && host.Pending() == 0 && !ShownError().empty()) {
        errors.push_back(ShownError());
        host.Key(kEnter);
      }
      AnswerErrors();
    });
  }
  int polls = 0;
  std::string saved;
  std::vector<std::string> errors;
};

TEST_F(MidiStartup, TheVirtualSynthesizerListensOnTheConfiguredChannel) {
  setenv("VDESQ_MIDI", "sim", 1);
  config::settings.midiChannel = 6;
  shell::ConnectHooks();
  shell::StartServices();
  EXPECT_EQ(config::settings.midiInterface, 1);
  EXPECT_TRUE(midi::mpuDriver.installed);
  ASSERT_TRUE(mpu401::Plugged());
  EXPECT_EQ(Esq().channel, 5);
  midi::SendProgramChange(4);
  machine::AdvanceClock(100000);
  EXPECT_EQ(Esq().currentProgram, 3) << "the message reached the synthesizer on its channel";
  // The exit hook takes the driver and the card away.
  shell::FatalErrorScreen();
  EXPECT_FALSE(midi::mpuDriver.installed);
  EXPECT_FALSE(mpu401::Plugged());
}

TEST_F(MidiStartup, ACableThatCannotBeHadIsReportedAndMidiIsOff) {
  const struct {
    const char* value;
    std::vector<std::string> shown;
  } cases[] = {
      {"none", {"Error initializing MIDI interface."}},
      // The reason on the same screen: one key answers it.
      {"sim:dx7",
       {"Error initializing MIDI interface. VDESQ_MIDI: the virtual synthesizer is sim, sim:esq1, sim:esqm or "
        "sim:sq80."}},
      {"/nonexistent/a-long-folder-name/of-midi-devices/on-this-machine/midiC9D9",
       {"Error initializing MIDI interface. No MIDI port ...s/on-this-machine/midiC9D9."}},
  };
  for (const auto& c : cases) {
    setenv("VDESQ_MIDI", c.value, 1);
    config::settings.midiInterface = 1;
    errors.clear();
    polls = 0;
    AnswerErrors();
    shell::ConnectHooks();
    shell::StartServices();
    machine::AdvanceClock(100000);
    EXPECT_EQ(errors, c.shown) << c.value;
    EXPECT_EQ(config::settings.midiInterface, 0) << c.value;
    EXPECT_FALSE(midi::mpuDriver.installed);
  }
}

// A JACK cable without libjack on the machine: one screen says so, and vdesq runs on without MIDI.
TEST_F(MidiStartup, AJackCableWithoutItsLibraryIsReportedAndMidiIsOff) {
  setenv("VDESQ_MIDI", "jack", 1);
  setenv("VDESQ_JACK_LIBRARY", "/nonexistent/libjack.so.0", 1);
  config::settings.midiInterface = 1;
  AnswerErrors();
  shell::ConnectHooks();
  shell::StartServices();
  machine::AdvanceClock(100000);
  unsetenv("VDESQ_JACK_LIBRARY");
  EXPECT_EQ(errors, std::vector<std::string>{
                        "Error initializing MIDI interface. No JACK library: .../libjack.so.0 cannot be loaded."});
  EXPECT_EQ(config::settings.midiInterface, 0);
  EXPECT_FALSE(midi::mpuDriver.installed);
}

TEST_F(MidiStartup, NoInterfaceConfiguredPlugsNothingAndSaysNothing) {
  config::settings.midiInterface = 0;
  shell::ConnectHooks();
  shell::StartServices();
  EXPECT_FALSE(mpu401::Plugged());
  EXPECT_FALSE(midi::mpuDriver.installed);
  EXPECT_EQ(host.Pending(), 0u);
}

TEST_F(MidiStartup, TheBackupBankArrivesInBankA) {
  setenv("VDESQ_MIDI", "sim", 1);
  config::settings.backupBank = true;
  shell::ConnectHooks();
  shell::StartServices();
  library::Bank* a = library::BankAt('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::memcmp(a->patches, Esq().programs, sizeof Esq().programs), 0);
  EXPECT_EQ(library::banks.activeBank, 'A');
  EXPECT_EQ(a->saved, 0);
}

TEST_F(MidiStartup, TheMidiSubmenuSendsItsMessages) {
  setenv("VDESQ_MIDI", "sim", 1);
  shell::ConnectHooks();
  shell::StartServices();
  synth::VirtualEsq& esq = Esq();
  const struct {
    uint16_t item;
    const char* typed;
    const char* prompt;
  } cases[] = {
      {3, "128\r", " Change to which program [1-128]? "},
      {4, "60\r", " Which sequence to select [1-60]? "},
      {5, "20\r", " Which song to select [1-20]? "},
  };
  for (const auto& c : cases) {
    std::string prompt;
    Check([&] { prompt = Text(1, 1, static_cast<int>(std::strlen(c.prompt))); });
    Type(c.typed);
    if (c.item == 3) shell::MidiProgram();
    if (c.item == 4) shell::MidiSequence();
    if (c.item == 5) shell::MidiSong();
    EXPECT_EQ(prompt, c.prompt);
  }
  machine::AdvanceClock(100000);
  // Program 128 goes out as 127: beyond the 40 internal programs, on the cartridge.
  EXPECT_NE(std::find(esq.log.begin(), esq.log.end(), "refused program change to program 128: no cartridge"),
            esq.log.end());
  EXPECT_EQ(esq.selectedSong, 19);
  // Out of range and ESC send nothing.
  std::size_t logged = esq.log.size();
  Type("61\r");
  shell::MidiSequence();
  Type("0\r");
  shell::MidiSong();
  Key(kEsc);
  shell::MidiProgram();
  machine::AdvanceClock(100000);
  EXPECT_EQ(esq.log.size(), logged);
  esq.notesOn = 3;
  shell::MidiAllNotesOff();
  machine::AdvanceClock(100000);
  ASSERT_FALSE(esq.log.empty());
  EXPECT_EQ(esq.log.back(), "all notes off");
}

TEST_F(MidiStartup, SequenceSelectComesBeforeTheSong) {
  setenv("VDESQ_MIDI", "sim", 1);
  shell::ConnectHooks();
  shell::StartServices();
  Type("60\r");
  shell::MidiSequence();
  machine::AdvanceClock(100000);
  EXPECT_EQ(Esq().selectedSequence, 59);
}

}  // namespace
}  // namespace shelltest
