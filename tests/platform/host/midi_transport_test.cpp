// The cables: the VDESQ_MIDI syntax, a real Unix socket, a pseudo-terminal as the device, the
// refusal of a port another program holds, and the search for a raw MIDI device.
#include "platform/host/midi_transport.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "tests/support/testsupport.h"

namespace {

using midi_transport::Choice;
using Bytes = std::vector<uint8_t>;

Bytes received;
void Collect(uint8_t b) { received.push_back(b); }

class Cable : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    received.clear();
  }
  void TearDown() override {
    midi_transport::SetOpenFunctionForTests(nullptr);
    midi_transport::SetDeviceFolderForTests("");
    machine::ResetForTests();
  }
  // Waits for the reader thread to have taken `total` bytes, then lets the program thread
  // take them.
  void TakeFromCable(midi_transport::Transport& t, uint64_t total) {
    ASSERT_TRUE(t.WaitReceived(total, 5000));
    machine::Service();
  }
};

struct ChoiceCase {
  const char* text;
  Choice::Kind kind;
  const char* target;
  uint32_t pauseMs;
};

TEST_F(Cable, TheEnvironmentValueNamesTheCableAndItsOptions) {
  const ChoiceCase cases[] = {
      {"", Choice::kAuto, "", 0},
      {"auto", Choice::kAuto, "", 0},
      {"auto,sysex-pause=20", Choice::kAuto, "", 20},
      {"none", Choice::kNone, "", 0},
      {"sim", Choice::kSim, "", 0},
      {"sim:esqm", Choice::kSim, "esqm", 0},
      {"sim:sq80,sysex-pause=0", Choice::kSim, "sq80", 0},
      {"unix:/tmp/esq.sock", Choice::kUnix, "/tmp/esq.sock", 0},
      {"/dev/snd/midiC1D0,sysex-pause=250", Choice::kDevice, "/dev/snd/midiC1D0", 250},
      {"/dev/midi1", Choice::kDevice, "/dev/midi1", 0},
      {"jack", Choice::kJack, "", 0},
      {"jack:esq", Choice::kJack, "esq", 0},
      {"jack:system:midi_capture_1|system:midi_playback_1,sysex-pause=5", Choice::kJack,
       "system:midi_capture_1|system:midi_playback_1", 5},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.text);
    Choice choice;
    std::string error;
    ASSERT_TRUE(midi_transport::ParseChoice(c.text, choice, error)) << error;
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.target, c.target);
    EXPECT_EQ(choice.sysexPauseMs, c.pauseMs);
  }
}

TEST_F(Cable, AWrongValueIsRefusedWithAReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"unix:", "VDESQ_MIDI: unix: needs the path of a socket."},
      {"sim,sysex-pause=251", "VDESQ_MIDI: sysex-pause takes milliseconds from 0 to 250."},
      {"sim,sysex-pause=", "VDESQ_MIDI: sysex-pause takes milliseconds from 0 to 250."},
      {"sim,sysex-pause=2x", "VDESQ_MIDI: sysex-pause takes milliseconds from 0 to 250."},
      {"/dev/midi1,speed=9", "VDESQ_MIDI: unknown option \"speed=9\"."},
  };
  for (const auto& [text, message] : cases) {
    Choice choice;
    std::string error;
    EXPECT_FALSE(midi_transport::ParseChoice(text, choice, error)) << text;
    EXPECT_EQ(error, message);
  }
}

TEST_F(Cable, BytesGoBothWaysOverAUnixSocket) {
  testsupport::TempDir dir;
  std::string path = (dir.path() / "esq.sock").string();
  midi_transport::CablePeer peer;
  ASSERT_TRUE(peer.ListenUnix(path));
  std::string error;
  auto t = midi_transport::OpenUnixSocket(path, error);
  ASSERT_TRUE(t) << error;
  ASSERT_TRUE(peer.Accept(5000));
  t->Connect(Collect);
  EXPECT_EQ(t->Describe(), "unix:" + path);
  Bytes out = {0xF0, 0x0F, 0x02, 0x00, 0x0A, 0xF7};
  for (uint8_t b : out) t->Send(b, 0);
  t->Flush();
  EXPECT_EQ(peer.Read(out.size(), 5000), out);
  Bytes in(3000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 13);
  ASSERT_TRUE(peer.Write(in));
  TakeFromCable(*t, in.size());
  EXPECT_EQ(received, in);
  // The far end hangs up: sending goes on quietly, the program is not killed by SIGPIPE.
  peer.Close();
  for (int i = 0; i < 100; ++i) {
    t->Send(0x90, 0);
    t->Flush();
  }
  EXPECT_FALSE(t->WaitReceived(in.size() + 1, 50));
}

TEST_F(Cable, ASocketNobodyServesIsRefused) {
  std::string error;
  EXPECT_FALSE(midi_transport::OpenUnixSocket("/nonexistent/esq.sock", error));
  EXPECT_EQ(error, "Cannot connect to MIDI socket /nonexistent/esq.sock: No such file or directory.");
}

TEST_F(Cable, APseudoTerminalCarriesEveryByteUnchanged) {
  midi_transport::CablePeer peer;
  std::string device;
  ASSERT_TRUE(peer.OpenPseudoTerminal(device));
  std::string error;
  auto t = midi_transport::OpenDevice(device, error);
  ASSERT_TRUE(t) << error;
  t->Connect(Collect);
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  for (uint8_t b : all) t->Send(b, 0);
  t->Flush();
  EXPECT_EQ(peer.Read(all.size(), 5000), all);
  ASSERT_TRUE(peer.Write(all));
  TakeFromCable(*t, all.size());
  EXPECT_EQ(received, all);
}

int busyOpens = 0;
int OpenBusy(const char*, int) {
  ++busyOpens;
  errno = EBUSY;
  return -1;
}

TEST_F(Cable, APortHeldByAnotherProgramIsRefusedAtOnce) {
  busyOpens = 0;
  midi_transport::SetOpenFunctionForTests(OpenBusy);
  std::string error;
  EXPECT_FALSE(midi_transport::OpenDevice("/dev/snd/midiC1D0", error));
  EXPECT_EQ(error, "MIDI port /dev/snd/midiC1D0 is busy: another program is using it.");
  EXPECT_EQ(busyOpens, 1);
}

int OpenFirstBusy(const char* path, int flags) {
  if (std::string(path).ends_with("midiC0D0")) {
    errno = EBUSY;
    return -1;
  }
  return midi_transport::SystemOpen(path, flags);
}

TEST_F(Cable, TheSearchTakesTheFirstRawMidiDeviceThatOpens) {
  testsupport::TempDir dir;
  // FIFOs stand in for the devices: a regular file is no port.
  for (const char* name : {"midiC10D0", "midiC1D1", "midiC0D0", "midiC1D0", "pcmC0D0p", "midiCxD0"})
    ASSERT_EQ(mkfifo((dir.path() / name).c_str(), 0600), 0);
  midi_transport::SetDeviceFolderForTests(dir.path().string());
  std::vector<std::string> names;
  for (const std::string& p : midi_transport::RawMidiDevices())
    names.push_back(std::filesystem::path(p).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"midiC0D0", "midiC1D0", "midiC1D1", "midiC10D0"}));

  midi_transport::SetOpenFunctionForTests(OpenFirstBusy);
  std::string error;
  auto t = midi_transport::Open(Choice{Choice::kAuto, "", 0}, error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->Describe(), (dir.path() / "midiC1D0").string());

  // None opens: the first refusal is what the user sees.
  midi_transport::SetOpenFunctionForTests(OpenBusy);
  EXPECT_FALSE(midi_transport::Open(Choice{Choice::kAuto, "", 0}, error));
  EXPECT_EQ(error, "MIDI port " + (dir.path() / "midiC0D0").string() + " is busy: another program is using it.");
}

TEST_F(Cable, NoDeviceAtAllIsSaidSo) {
  testsupport::TempDir dir;
  midi_transport::SetDeviceFolderForTests(dir.path().string());
  std::string error;
  EXPECT_FALSE(midi_transport::Open(Choice{Choice::kAuto, "", 0}, error));
  EXPECT_EQ(error, "No MIDI device found under /dev/snd (set VDESQ_MIDI to choose one).");
}

TEST_F(Cable, TheEnvironmentChoosesTheCardsCable) {
  setenv("VDESQ_MIDI", "none", 1);
  EXPECT_FALSE(midi_transport::PlugFromEnvironment(0x330, 2));
  EXPECT_FALSE(mpu401::Plugged());
  EXPECT_EQ(mpu401::Problem(), "");
  setenv("VDESQ_MIDI", "sim,sysex-pause=900", 1);
  EXPECT_FALSE(midi_transport::PlugFromEnvironment(0x330, 2));
  EXPECT_EQ(mpu401::Problem(), "VDESQ_MIDI: sysex-pause takes milliseconds from 0 to 250.");
  setenv("VDESQ_MIDI", "/nonexistent/midiC9D9", 1);
  EXPECT_FALSE(midi_transport::PlugFromEnvironment(0x330, 2));
  EXPECT_EQ(mpu401::Problem(), "No MIDI port /nonexistent/midiC9D9.");
  setenv("VDESQ_MIDI", "/dev/null", 1);
  EXPECT_FALSE(midi_transport::PlugFromEnvironment(0x330, 2));
  EXPECT_EQ(mpu401::Problem(), "/dev/null is not a MIDI device.");
  std::string pty;
  midi_transport::CablePeer peer;
  ASSERT_TRUE(peer.OpenPseudoTerminal(pty));
  setenv("VDESQ_MIDI", pty.c_str(), 1);
  EXPECT_TRUE(midi_transport::PlugFromEnvironment(0x330, 2));
  EXPECT_TRUE(mpu401::Plugged());
  EXPECT_EQ(mpu401::Cable()->Describe(), pty);
  mpu401::Unplug();
  unsetenv("VDESQ_MIDI");
}

// What VDESQ_MIDI names must be a port: a regular file (a bank file typed for the port), a
// directory and the memory devices are refused with the name, and the file is not touched;
// a FIFO, a terminal and a socket (without "unix:") are taken.
TEST_F(Cable, OnlyAPortIsTakenAsTheCable) {
  testsupport::TempDir dir;
  std::string bank = (dir.path() / "MYBANK.SYX").string();
  std::ofstream(bank) << "F0 bank";
  std::string fifo = (dir.path() / "midi.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string socketPath = (dir.path() / "esq.sock").string();
  midi_transport::CablePeer server;
  ASSERT_TRUE(server.ListenUnix(socketPath));
  struct Case {
    std::string path;
    const char* refusal;  // null: taken
  };
  const Case cases[] = {
      {bank, " is a regular file, not a MIDI port."},
      {dir.path().string(), " is a directory, not a MIDI port."},
      {"/dev/null", " is not a MIDI device."},
      {"/dev/zero", " is not a MIDI device."},
      {fifo, nullptr},
      {socketPath, nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    auto t = midi_transport::OpenDevice(c.path, error);
    if (c.refusal) {
      EXPECT_FALSE(t) << c.path;
      EXPECT_EQ(error, c.path + c.refusal);
    } else {
      EXPECT_TRUE(t) << c.path << ": " << error;
      if (t) t->Send(0xF8, 0);
    }
  }
  std::ifstream in(bank);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "F0 bank");
}


}  // namespace
