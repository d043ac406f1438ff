// The MIDI layer talking to the virtual ESQ-1, over the in-program cable and over a real Unix
// socket, on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/host/midi_transport.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "synth/sim_transport.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

class WithSynth : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiError = midi::MidiError::kNone;
    config::settings = config::Settings{};
  }
  void TearDown() override {
    midi::MpuRemove();
    mpu401::Unplug();
    midi::mpuDriver = midi::MpuDriver{};
    config::settings = config::Settings{};
    midi::midiError = midi::MidiError::kNone;
    midi_transport::SetSimFactory(nullptr);
    machine::ResetForTests();
  }
  synth::VirtualEsq& PlugSim() {
    auto sim = std::make_unique<synth::SimTransport>(synth::Model::kEsq1, 0);
    synth::VirtualEsq& esq = sim->esq();
    mpu401::Plug(0x330, 2, std::move(sim));
    EXPECT_TRUE(midi::MidiOpen());
    return esq;
  }
  void RequestAllPrograms() {
    midi::SendKeyCode(38);
    midi::SendSysexHeader();
    midi::MidiSend(formats::kAllProgramsRequest);
    midi::MidiSend(formats::kSysexEnd);
  }
  // The answer's frame, then 40 programs from nybble pairs.
  Bytes ReceiveBank() {
    uint8_t b = 0;
    for (int i = 0; i < 5; ++i) midi::MidiReceive(b);
    Bytes bank;
    for (int i = 0; i < synth::kPrograms * synth::kProgramSize && !midi::MidiTimedOut(); ++i) {
      uint8_t low = 0, high = 0;
      midi::MidiReceive(low);
      midi::MidiReceive(high);
      bank.push_back(formats::JoinNybbles(low, high));
    }
    return bank;
  }
};

TEST_F(WithSynth, ABankArrivesWholeAtTheWiresPace) {
  synth::VirtualEsq& esq = PlugSim();
  Bytes expected(&esq.programs[0][0], &esq.programs[0][0] + sizeof esq.programs);
  midi::MidiPrepare();
  RequestAllPrograms();
  uint64_t asked = machine::Now();
  Bytes bank = ReceiveBank();
  uint64_t took = machine::Now() - asked;
  EXPECT_FALSE(midi::MidiTimedOut());
  EXPECT_EQ(bank, expected);
  // The 5 frame bytes and 8160 nybbles need 8165 byte times at least, and the request's last
  // bytes were still on the wire when the receive began.
  EXPECT_GE(took, 8165u * midi_transport::kByteTimeUs);
  EXPECT_LE(took, 8165u * midi_transport::kByteTimeUs * 102 / 100);
  EXPECT_EQ(midi::mpuDriver.lost, 0u);
}

// A clock whose waits all end 1 ms late, as a busy program thread's do.
class LateClock : public machine::Clock {
 public:
  uint64_t Now() override { return now; }
  bool Wait(uint64_t until, int) override {
    if (until != machine::kNoDeadline && until + kLateUs > now) now = until + kLateUs;
    return false;
  }
  bool IsVirtual() const override { return true; }
  static constexpr uint64_t kLateUs = 1000;
  uint64_t now = 0;
};

TEST_F(WithSynth, LateWakeUpsCatchUpWithTheWire) {
  machine::UseClock(std::make_unique<LateClock>(), 0);
  synth::VirtualEsq& esq = PlugSim();
  Bytes expected(&esq.programs[0][0], &esq.programs[0][0] + sizeof esq.programs);
  midi::MidiPrepare();
  RequestAllPrograms();
  uint64_t asked = machine::Now();
  Bytes bank = ReceiveBank();
  uint64_t took = machine::Now() - asked;
  EXPECT_FALSE(midi::MidiTimedOut());
  EXPECT_EQ(bank, expected);
  // Each byte is due on the answer's own schedule, so a late wake-up takes every byte due by
  // then: the lateness counts once, not once a byte.
  EXPECT_LE(took, 8165u * midi_transport::kByteTimeUs * 101 / 100 + 2 * LateClock::kLateUs);
  EXPECT_EQ(midi::mpuDriver.lost, 0u);
}

TEST_F(WithSynth, ASilentSynthesizerGivesTheTimeOut) {
  synth::VirtualEsq& esq = PlugSim();
  esq.faults.silent = true;
  midi::MidiPrepare();
  RequestAllPrograms();
  Bytes bank = ReceiveBank();
  EXPECT_TRUE(midi::MidiTimedOut());
  EXPECT_TRUE(bank.empty());
}

TEST_F(WithSynth, TheEnvironmentReachesTheVirtualSynthesizer) {
  synth::RegisterSimTransport(0);
  const std::pair<const char*, const char*> cases[] = {
      {"sim", "virtual ESQ-1"}, {"sim:esqm", "virtual ESQ-M"}, {"sim:sq80", "virtual SQ-80"}};
  for (const auto& [value, name] : cases) {
    setenv("VDESQ_MIDI", value, 1);
    ASSERT_TRUE(midi_transport::PlugFromEnvironment(0x330, 2)) << mpu401::Problem();
    EXPECT_EQ(mpu401::Cable()->Describe(), name);
  }
  setenv("VDESQ_MIDI", "sim:dx7", 1);
  EXPECT_FALSE(midi_transport::PlugFromEnvironment(0x330, 2));
  EXPECT_EQ(mpu401::Problem(), "VDESQ_MIDI: the virtual synthesizer is sim, sim:esq1, sim:esqm or sim:sq80.");
  unsetenv("VDESQ_MIDI");
}

TEST_F(WithSynth, ARealSocketCarriesTheMessagesBothWays) {
  testsupport::TempDir dir;
  std::string path = (dir.path() / "synth.sock").string();
  midi_transport::CablePeer peer;
  ASSERT_TRUE(peer.ListenUnix(path));
  setenv("VDESQ_MIDI", ("unix:" + path).c_str(), 1);
  ASSERT_TRUE(midi_transport::PlugFromEnvironment(0x330, 2)) << mpu401::Problem();
  unsetenv("VDESQ_MIDI");
  ASSERT_TRUE(peer.Accept(5000));
  config::settings.midiChannel = 3;
  ASSERT_TRUE(midi::MidiOpen());
  midi::SendProgramChange(7);
  machine::Halt(machine::Now());  // the program waits: what it wrote goes out
  Bytes wire = {0xF0, 0x0F, 0x02, 0x02, 0x0E, 38, 38 + 0x33, 0xF7, 0xC2, 6};
  EXPECT_EQ(peer.Read(wire.size(), 5000), wire);
  // The far end answers a patch request: frame, two nybbles, F7.
  midi::MidiPrepare();
  Bytes answer = {0xF0, 0x0F, 0x02, 0x02, 0x01, 0x0B, 0x04, 0xF7};
  ASSERT_TRUE(peer.Write(answer));
  ASSERT_TRUE(mpu401::Cable()->WaitReceived(answer.size(), 5000));
  Bytes got;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    uint8_t b = 0;
    midi::MidiReceive(b);
    got.push_back(b);
  }
  EXPECT_FALSE(midi::MidiTimedOut());
  EXPECT_EQ(got, answer);
}

TEST_F(WithSynth, ABankThatComesInRunsOverASocketIsTheBankSent) {
  testsupport::TempDir dir;
  std::string path = (dir.path() / "synth.sock").string();
  midi_transport::CablePeer peer;
  ASSERT_TRUE(peer.ListenUnix(path));
  setenv("VDESQ_MIDI", ("unix:" + path).c_str(), 1);
  ASSERT_TRUE(midi_transport::PlugFromEnvironment(0x330, 2)) << mpu401::Problem();
  unsetenv("VDESQ_MIDI");
  ASSERT_TRUE(peer.Accept(5000));
  ASSERT_TRUE(midi::MidiOpen());
  midi::MidiPrepare();
  // A bank's answer: the frame, 40 programs as nybble pairs, F7; written in runs of every
  // size from one byte up, with pauses between, so that the reader takes it in many pieces.
  Bytes bank;
  for (int i = 0; i < synth::kPrograms * synth::kProgramSize; ++i) bank.push_back(static_cast<uint8_t>(i * 7 + i / 204));
  Bytes answer = {0xF0, 0x0F, 0x02, 0x00, 0x02};
  for (uint8_t b : bank) {
    answer.push_back(b & 0x0F);
    answer.push_back(b >> 4);
  }
  answer.push_back(0xF7);
  std::thread far([&] {
    std::size_t at = 0;
    for (std::size_t run = 1; at < answer.size(); run = run * 3 + 1) {
      std::size_t n = std::min(run, answer.size() - at);
      peer.Write(Bytes(answer.begin() + static_cast<std::ptrdiff_t>(at), answer.begin() + static_cast<std::ptrdiff_t>(at + n)));
      at += n;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  far.join();
  ASSERT_TRUE(mpu401::Cable()->WaitReceived(answer.size(), 5000));
  EXPECT_EQ(ReceiveBank(), bank);
  EXPECT_FALSE(midi::MidiTimedOut());
  uint8_t end = 0;
  midi::MidiReceive(end);
  EXPECT_EQ(end, 0xF7);
  // Nothing more: the next receive times out as always.
  midi::MidiReceive(end);
  EXPECT_TRUE(midi::MidiTimedOut());
  EXPECT_EQ(end, midi::kMidiTimeoutByte);
  EXPECT_EQ(midi::mpuDriver.lost, 0u);
}

}  // namespace
