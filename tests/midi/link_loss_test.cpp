// A cable whose far end goes away: the MIDI layer sees it at once, says so, and finds the
// synthesizer again when it is back (a socket served anew).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/host/midi_transport.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "tests/support/testsupport.h"

namespace {

std::vector<std::string> shown;
void Show(std::string_view message) { shown.emplace_back(message); }

class LinkLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    mpuDriver = MpuDriver{};
    settings = Settings{};
    shown.clear();
    midiTimedOut = false;
    midiLinkLost = false;
  }
  void TearDown() override {
    MpuRemove();
    mpu401::Unplug();
    mpuDriver = MpuDriver{};
    settings = Settings{};
    midiTimedOut = false;
    midiLinkLost = false;
    machine::ResetForTests();
  }
  // Lets the reader thread see the hang-up and the program thread hear of it.
  static void LetTheNewsArrive() {
    for (int i = 0; i < 100 && !mpu401::CableLost(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      machine::Service();
    }
  }
};

TEST_F(LinkLoss, AHungUpSocketFailsAtOnceAndIsReconnectedWhenServedAgain) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "esq.sock").string();
  auto synth = std::make_unique<midi_transport::CablePeer>();
  ASSERT_TRUE(synth->ListenUnix(path));
  setenv("VDESQ_MIDI", ("unix:" + path).c_str(), 1);
  ASSERT_TRUE(midi_transport::PlugFromEnvironment(0x330, 2));
  unsetenv("VDESQ_MIDI");
  ASSERT_TRUE(MidiOpen());
  MidiSetShowMessage(Show);
  ASSERT_TRUE(synth->Accept(2000));

  // The synthesizer is ended: its socket closes, and nobody listens any more.
  synth.reset();
  LetTheNewsArrive();
  ASSERT_TRUE(mpu401::CableLost());
  for (int transfer = 0; transfer < 2; ++transfer) {
    uint64_t start = machine::Now();
    MidiPrepare();
    uint8_t b = 0;
    MidiReceive(b);
    MidiTimeoutReport();
    EXPECT_LT(machine::Now() - start, 1000000u) << "no 10 s wait";
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Connection to the synthesizer lost.",
                                             "Connection to the synthesizer lost."}));

  // Started again: the next transfer reaches it.
  shown.clear();
  synth = std::make_unique<midi_transport::CablePeer>();
  ASSERT_TRUE(synth->ListenUnix(path));
  MidiPrepare();
  EXPECT_FALSE(midiLinkLost);
  ASSERT_TRUE(synth->Accept(2000));
  MidiSend(0xF8);
  EXPECT_EQ(synth->Read(1, 2000), std::vector<uint8_t>{0xF8});
  ASSERT_TRUE(synth->Write({0xF0, 0x7E}));
  ASSERT_TRUE(mpu401::Cable()->WaitReceived(2, 2000));
  std::vector<uint8_t> got(2);
  for (uint8_t& b : got) MidiReceive(b);
  EXPECT_FALSE(midiTimedOut);
  EXPECT_EQ(got, (std::vector<uint8_t>{0xF0, 0x7E}));
  MidiTimeoutReport();
  EXPECT_TRUE(shown.empty());
}

// The news of a hang-up comes behind the bytes that came before it: none of them is lost.
TEST_F(LinkLoss, BytesSentJustBeforeTheHangUpAllArrive) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "esq.sock").string();
  auto synth = std::make_unique<midi_transport::CablePeer>();
  ASSERT_TRUE(synth->ListenUnix(path));
  std::string error;
  mpu401::Plug(0x330, 2, midi_transport::OpenUnixSocket(path, error));
  ASSERT_TRUE(MidiOpen());
  MidiSetShowMessage(Show);
  ASSERT_TRUE(synth->Accept(2000));
  std::vector<uint8_t> sent(300);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i & 0x7F);
  ASSERT_TRUE(synth->Write(sent));
  synth.reset();
  ASSERT_TRUE(mpu401::Cable()->WaitReceived(sent.size(), 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<uint8_t> got;
  for (std::size_t i = 0; i < sent.size() && !midiTimedOut; ++i) {
    uint8_t b = 0;
    MidiReceive(b);
    if (!midiTimedOut) got.push_back(b);
  }
  EXPECT_EQ(got, sent);
  uint8_t b = 0;
  MidiReceive(b);
  EXPECT_TRUE(midiLinkLost);
  MidiTimeoutReport();
  EXPECT_EQ(shown, std::vector<std::string>{"Connection to the synthesizer lost."});
}

}  // namespace
