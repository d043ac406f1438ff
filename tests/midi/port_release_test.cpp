// A raw port is held only while vdesq talks: let go a moment after a transfer, so that other
// programs can use the interface between commands, and taken again by the next transfer; a
// port another program holds then is reported in the port's own words, with the program's
// name where the system tells it. A pseudo-terminal stands in for the device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/host/midi_transport.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::string> shown;
void Show(std::string_view message) { shown.emplace_back(message); }

// Whether this process has `path` open.
bool HeldHere(const std::string& path) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code e;
    if (std::filesystem::read_symlink(fd.path(), e) == path) return true;
  }
  return false;
}

int OpenBusy(const char*, int) {
  errno = EBUSY;
  return -1;
}

class PortRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiError = midi::MidiError::kNone;
    midi::midiState = midi::MidiState{};
    midi::MidiSetShowMessage(Show);
    shown.clear();
    config::settings = config::Settings{};
    ASSERT_TRUE(peer.OpenPseudoTerminal(device));
    std::string error;
    mpu401::Plug(0x330, 2, midi_transport::OpenDevice(device, error));
    ASSERT_TRUE(midi::MidiOpen()) << error;
  }
  void TearDown() override {
    midi_transport::SetOpenFunctionForTests(nullptr);
    midi::MpuRemove();
    mpu401::Unplug();
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiError = midi::MidiError::kNone;
    midi::midiState = midi::MidiState{};
    config::settings = config::Settings{};
    machine::ResetForTests();
  }
  // A transfer of one byte to the far end.
  Bytes Transfer(uint8_t byte) {
    midi::MidiPrepare();
    midi::MidiSend(byte);
    midi::MidiTimeoutReport();
    machine::Halt(machine::Now());  // the program waits: what it wrote goes out
    return peer.Read(1, 2000);
  }
  midi_transport::CablePeer peer;
  std::string device;
};

TEST_F(PortRelease, ThePortIsLetGoBetweenCommandsAndTakenAgain) {
  EXPECT_EQ(Transfer(0xF8), Bytes{0xF8});
  EXPECT_TRUE(HeldHere(device)) << "held while it talks";
  machine::AdvanceClock(500000);
  EXPECT_TRUE(HeldHere(device)) << "held through a short pause";
  machine::AdvanceClock(700000);
  EXPECT_FALSE(HeldHere(device)) << "let go a second after the last word";
  EXPECT_EQ(Transfer(0xFE), Bytes{0xFE}) << "the next command takes it again";
  EXPECT_TRUE(HeldHere(device));
  EXPECT_TRUE(shown.empty());
  // A receive that waits for a slow answer keeps it.
  midi::MidiPrepare();
  uint8_t b = 0;
  midi::MidiReceive(b);  // times out after its 10 s
  EXPECT_TRUE(midi::MidiTimedOut());
  midi::MidiTimeoutReport();
  EXPECT_TRUE(HeldHere(device)) << "the time-out's report is the last word";
  machine::AdvanceClock(1100000);
  EXPECT_FALSE(HeldHere(device));
}

// Also after a transfer whose quiet moment the machine forgot (started again, as between tests).
TEST_F(PortRelease, APortAnotherProgramTookMeanwhileIsReportedAsAtStart) {
  midi::MidiPrepare();
  midi::MidiSend(0xF8);
  midi::MpuRemove();
  mpu401::Unplug();
  machine::ResetForTests();
  midi::mpuDriver = midi::MpuDriver{};
  std::string error;
  mpu401::Plug(0x330, 2, midi_transport::OpenDevice(device, error));
  ASSERT_TRUE(midi::MidiOpen()) << error;
  peer.Read(1, 200);

  EXPECT_EQ(Transfer(0xF8), Bytes{0xF8});
  machine::AdvanceClock(1200000);
  ASSERT_FALSE(HeldHere(device));
  midi_transport::SetOpenFunctionForTests(OpenBusy);
  midi::MidiPrepare();
  midi::MidiSend(0xF8);
  midi::MidiTimeoutReport();
  EXPECT_EQ(shown, std::vector<std::string>{"MIDI port " + device + " is busy: another program is using it."});
  // Once the other program has let it go, the next command has it.
  midi_transport::SetOpenFunctionForTests(nullptr);
  shown.clear();
  EXPECT_EQ(Transfer(0xFE), Bytes{0xFE});
  EXPECT_TRUE(shown.empty());
}

// The program that holds a busy port is named when the system tells it.
TEST(PortHolder, TheProgramHoldingABusyPortIsNamed) {
  midi_transport::CablePeer peer;
  std::string device;
  ASSERT_TRUE(peer.OpenPseudoTerminal(device));
  testsupport::TempDir dir;
  testsupport::ChildProcess holder;
  ASSERT_TRUE(holder.Start("sh", {"-c", "exec sleep 30 < " + device}, (dir.path() / "log").string()));
  std::string error;
  for (int i = 0; i < 200 && error.find("sleep") == std::string::npos; ++i) {
    midi_transport::SetOpenFunctionForTests(OpenBusy);
    midi_transport::OpenDevice(device, error);
    midi_transport::SetOpenFunctionForTests(nullptr);
    usleep(10000);
  }
  holder.Stop();
  EXPECT_EQ(error, "MIDI port " + device + " is busy: sleep, process " + std::to_string(holder.LastPid()) +
                       " is using it.");
}

}  // namespace
