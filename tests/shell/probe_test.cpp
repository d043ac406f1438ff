// vdesq --probe: the line for each set-up of the virtual synthesizer, the advice under it and
// the exit status, on the virtual clock.
#include "shell/probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/settings.h"
#include "midi/mpu.h"
#include "platform/host/midi_transport.h"
#include "platform/machine/machine.h"
#include "tests/support/testsupport.h"

namespace {

std::string lines, progress;
const shell::ProbeOutput kOutput{[](std::string_view t) { lines += t; }, [](std::string_view t) { progress += t; }};

// The configuration file the advice names: VDESQ.CNF where the tests run, none being read.
std::string Cnf() { return (std::filesystem::current_path() / "VDESQ.CNF").string(); }

constexpr const char* kPageNote = "  It takes the programs it is sent only while it shows a program page.\n";

class ProbeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* value = std::getenv("VDESQ_MIDI");
    saved = value ? value : "";
    hadValue = value != nullptr;
    Reset();
  }
  void TearDown() override {
    Reset();
    if (hadValue) setenv("VDESQ_MIDI", saved.c_str(), 1);
    else unsetenv("VDESQ_MIDI");
  }
  void Reset() {
    machine::ResetForTests();
    midi::mpuDriver = midi::MpuDriver{};
    config::settings = config::Settings{};
    lines.clear();
    progress.clear();
  }
  // Probes with VDESQ_MIDI set to `chosen` (null: unset).
  int Probe(const char* chosen, const char* port = nullptr, const std::string& procRoot = {}) {
    if (chosen) setenv("VDESQ_MIDI", chosen, 1);
    else unsetenv("VDESQ_MIDI");
    return shell::ProbeMidiPorts(port, kOutput, procRoot);
  }
  std::string saved;
  bool hadValue = false;
};

TEST_F(ProbeCommand, EachSetUpOfTheVirtualSynthesizer) {
  const std::string kFound = ", SysEx on: programs can be received\n";
  const std::string kNoAnswer =
      "  no answer: check the cables (the computer's MIDI Out to the synthesizer's MIDI In, its MIDI Out to the "
      "computer's MIDI In); an ESQ-1 before software 3.0 answers only with SysEx on (ENABLE=KEYS+CT+PC+SS+SX on "
      "its MIDI page) and on its base channel\n";
  const std::string kCableBack =
      "check the cable from its MIDI Out to the computer's MIDI In, and the interface (a merger or thru box on the "
      "line does this too)\n";
  const std::string kDamaged =
      "answers come back damaged: the synthesizer hears the computer, but what it sends arrives broken; " + kCableBack;
  struct Case {
    const char* chosen;
    std::string printed;
    int status;
  } cases[] = {
      {"sim", "sim  ESQ-1, software 3.50, MIDI channel 1" + kFound + kPageNote, 0},
      {"sim:esqm", "sim:esqm  ESQ-M, software 3.50, MIDI channel 1" + kFound +
                       "  Set " + Cnf() + " to the Ensoniq ESQ-M: vdconfig in its folder, item 11 (Synthesizer preference).\n" +
                       kPageNote,
       0},
      {"sim:sq80,channel=12", "sim:sq80,channel=12  SQ-80, software 1.80, MIDI channel 12" + kFound +
                                  "  Set " + Cnf() + " to MIDI channel 12: vdconfig in its folder, item 6 (Default MIDI Channel).\n" +
                                  "  Set " + Cnf() + " to the Ensoniq SQ-80: vdconfig in its folder, item 11 (Synthesizer preference).\n" +
                                  kPageNote,
       0},
      {"sim:esq1,software=2.20,channel=3",
       "sim:esq1,software=2.20,channel=3  ESQ-1, software before 3.0 (no answer to the device inquiry), MIDI "
       "channel 3" + kFound + "  Set " + Cnf() + " to MIDI channel 3: vdconfig in its folder, item 6 (Default MIDI Channel).\n" +
           kPageNote,
       0},
      {"sim:esq1,sysex=off",
       "sim:esq1,sysex=off  ESQ-1, software 3.50, MIDI channel 1, no answer to a program request: set SysEx on "
       "(ENABLE=KEYS+CT+PC+SS+SX on its MIDI page)\n",
       1},
      {"sim:esq1,page=other", "sim:esq1,page=other  ESQ-1, software 3.50, MIDI channel 1" + kFound + kPageNote, 0},
      {"sim:esq1,software=2.2,sysex=off", "sim:esq1,software=2.2,sysex=off" + kNoAnswer, 1},
      // Answers that begin late are found on the synthesizer's own channel.
      {"sim:esq1,software=2.2,late=1000",
       "sim:esq1,software=2.2,late=1000  ESQ-1, software before 3.0 (no answer to the device inquiry), MIDI "
       "channel 1" + kFound + kPageNote,
       0},
      {"sim:esq1,late=500", "sim:esq1,late=500  ESQ-1, software 3.50, MIDI channel 1" + kFound + kPageNote, 0},
      {"sim:esq1,wrong-channel",
       "sim:esq1,wrong-channel  answers a request on MIDI channel 1 as channel 2, and nothing on channel 2: "
       "something on the line changes the channel of what it sends (a MIDI mapper, merger or thru box); connect "
       "its MIDI Out straight to the computer's MIDI In\n",
       1},
      // Each fault on the way back gets the one finding that is true of it: answers that began as
      // the synthesizer's and came broken are damage, never SysEx or the other cable.
      {"sim:esq1,garbage-every=100", "sim:esq1,garbage-every=100  ESQ-1, software 3.50, MIDI channel 1: " + kDamaged, 1},
      {"sim:esq1,drop-every=50", "sim:esq1,drop-every=50  ESQ-1, software 3.50, MIDI channel 1: " + kDamaged, 1},
      {"sim:esq1,garbage-every=3", "sim:esq1,garbage-every=3  " + kDamaged, 1},
      {"sim:esq1,drop-every=3", "sim:esq1,drop-every=3  " + kDamaged, 1},
      {"sim:esq1,drop-every=4", "sim:esq1,drop-every=4  " + kDamaged, 1},
      {"sim:esq1,garbage-every=700",
       "sim:esq1,garbage-every=700  ESQ-1, software 3.50, MIDI channel 1, SysEx on, but a whole bank comes back "
       "damaged (from program 4): " + kCableBack,
       1},
      {"sim:esq1,drop-every=700",
       "sim:esq1,drop-every=700  ESQ-1, software 3.50, MIDI channel 1, SysEx on, but a whole bank comes back "
       "damaged: " + kCableBack,
       1},
      {"sim:esq1,extra=20", "sim:esq1,extra=20  ESQ-1, software 3.50, MIDI channel 1" + kFound + kPageNote, 0},
      // A port that fails while it is asked is no cable to check.
      {"sim:esq1,hang-up-after=3",
       "sim:esq1,hang-up-after=3  the port failed while it was asked (the connection was lost: a device unplugged "
       "or gone, a far end that closed); plug the interface in again, or name another port\n",
       1},
      {"sim:esq1,hang-up-after=10",
       "sim:esq1,hang-up-after=10  the port failed while it was asked (the connection was lost: a device unplugged "
       "or gone, a far end that closed); plug the interface in again, or name another port\n",
       1},
  };
  for (const Case& c : cases) {
    Reset();
    EXPECT_EQ(Probe(c.chosen), c.status) << c.chosen;
    EXPECT_EQ(lines, c.printed) << c.chosen;
  }
}

TEST_F(ProbeCommand, TheChannelSearchShowsItsProgress) {
  EXPECT_EQ(Probe("sim:esq1,software=2.20,channel=3"), 0);
  EXPECT_EQ(progress,
            "sim:esq1,software=2.20,channel=3  no answer to the device inquiry; asking for a program on channel"
            " 1 2 3 found\n");
  Reset();
  EXPECT_EQ(Probe("sim:esq1,software=2.20,sysex=off"), 1);
  EXPECT_NE(progress.find(" 14 15 16 none\n"), std::string::npos) << progress;
}

TEST_F(ProbeCommand, ItNamesWhatToSetForTheConfigurationAndThePort) {
  config::settings.midiChannel = 4;
  config::settings.synthModel = 2;
  config::settings.midiInterface = 0;
  EXPECT_EQ(Probe(nullptr, "sim:esq1"), 0);
  EXPECT_EQ(lines,
            "sim:esq1  ESQ-1, software 3.50, MIDI channel 4, SysEx on: programs can be received\n"
            "  Set the MIDI interface in " + Cnf() + " to the MPU-401: vdconfig in its folder, item 1 (MIDI Interface).\n" +
            "  Set " + Cnf() + " to the Ensoniq ESQ-1: vdconfig in its folder, item 11 (Synthesizer preference).\n" +
            "  To use this port: VDESQ_MIDI=sim:esq1\n" +
                std::string(kPageNote))
      << "the virtual synthesizer listens on the configured channel";
  EXPECT_EQ(config::settings.midiInterface, 0) << "the configuration in use is left as it was";
}

TEST_F(ProbeCommand, NothingConnectedAndAPortThatDoesNotOpen) {
  midi_transport::CablePeer peer;
  std::string device;
  ASSERT_TRUE(peer.OpenPseudoTerminal(device));
  EXPECT_EQ(Probe("sim", device.c_str()), 1);
  EXPECT_EQ(lines.rfind(device + "  no answer: check the cables", 0), 0u) << lines;
  EXPECT_EQ(lines.find("To use this port"), std::string::npos) << lines;

  // A port that cannot be opened gets the message start-up gives for it.
  const char* missing = "/nonexistent/midiC9D0";
  midi_transport::Choice choice;
  std::string error;
  ASSERT_TRUE(midi_transport::ParseChoice(missing, choice, error));
  EXPECT_EQ(midi_transport::Open(choice, error), nullptr);
  ASSERT_FALSE(error.empty());
  Reset();
  EXPECT_EQ(Probe(missing), 1);
  EXPECT_EQ(lines, std::string(missing) + "  " + error + "\n");
  Reset();
  EXPECT_EQ(Probe("none"), 1);
  EXPECT_EQ(lines, "none  no MIDI cable chosen\n");
}

// A port named with control bytes (or a right-to-left override) is echoed with them escaped,
// in the message of a port that does not open too: nothing of the name acts on the terminal.
TEST_F(ProbeCommand, APortNameIsEchoedWithoutControls) {
  const std::string port = "/nonexistent/\x1B]0;x\x07mid\xE2\x80\xAEi";
  EXPECT_EQ(Probe(nullptr, port.c_str()), 1);
  EXPECT_EQ(lines.rfind("$'/nonexistent/\\x1b]0;x\\x07mid\\xe2\\x80\\xaei'  ", 0), 0u) << lines;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_FALSE(static_cast<unsigned char>(lines[i]) < 0x20) << "a control at " << i << ": " << lines;
  EXPECT_EQ(lines.find("\xE2\x80\xAE"), std::string::npos) << lines;
}

TEST_F(ProbeCommand, WithoutAChoiceEveryPortOfTheMachineIsAsked) {
  testsupport::TempDir proc, dev;
  auto write = [&](const std::string& name, const std::string& text) {
    std::filesystem::create_directories((proc.path() / name).parent_path());
    std::ofstream(proc.path() / name) << text;
  };
  write("cards", " 1 [UMONE          ]: USB-Audio - UM-ONE\n 2 [M4             ]: USB-Audio - MIDI4\n");
  write("card1/midi0", "UM-ONE\n\nOutput 0\n  Tx bytes     : 0\nInput 0\n  Rx bytes     : 0\n");
  write("card2/midi0", "MIDI4\n\nOutput 0\n  Tx bytes     : 0\nInput 0\n  Rx bytes     : 0\n");
  // The first port is an interface with nothing on its cable; the second has no device.
  midi_transport::CablePeer peer;
  std::string pty;
  ASSERT_TRUE(peer.OpenPseudoTerminal(pty));
  std::filesystem::create_symlink(pty, dev.path() / "midiC1D0");
  midi_transport::SetDeviceFolderForTests(dev.path().string());
  std::string missing = (dev.path() / "midiC2D0").string();
  int status = Probe(nullptr, nullptr, proc.path().string());
  midi_transport::SetDeviceFolderForTests("");
  EXPECT_EQ(status, 1);
  std::size_t second = lines.find("hw:2,0  ");
  ASSERT_NE(second, std::string::npos) << lines;
  EXPECT_EQ(lines.rfind("hw:1,0  no answer: check the cables", 0), 0u) << lines;
  EXPECT_EQ(lines.substr(second), "hw:2,0  No MIDI port " + missing + " (hw:2,0).\n");
}

}  // namespace
