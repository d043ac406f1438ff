// The MIDI layer and esqsim, over a real Unix socket chosen by VDESQ_MIDI.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/host/midi_transport.h"
#include "platform/host/unix_socket.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "synth/demo_bank.h"
#include "tests/support/run_program.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Plugs the card once esqsim has made its socket, trying for about ten seconds.
bool PlugWhenListening(const std::string& socket) {
  setenv("VDESQ_MIDI", ("unix:" + socket).c_str(), 1);
  bool plugged = false;
  for (int tries = 0; tries < 1000 && !plugged; ++tries) {
    plugged = midi_transport::PlugFromEnvironment(0x330, 2);
    if (!plugged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  unsetenv("VDESQ_MIDI");
  return plugged;
}

TEST(Esqsim, APatchRequestIsAnsweredWithTheEditBuffer) {
  machine::ResetForTests();
  midi::mpuDriver = midi::MpuDriver{};
  config::settings = config::Settings{};
  config::settings.midiChannel = 2;
  testsupport::TempDir dir;
  const std::string socket = (dir.path() / "esq.sock").string();
  testsupport::TerminalRun run;
  std::thread server([&] {
    run = testsupport::RunProgramInTerminal(ESQSIM_PATH, {"--listen", socket, "--channel", "2"}, dir.path(), {},
                                            "client 1 gone", SIGTERM, 30);
  });
  Bytes got;
  bool plugged = PlugWhenListening(socket);
  if (plugged && midi::MidiOpen()) {
    midi::SendSysexHeader();
    midi::MidiSend(formats::kSingleProgramRequest);
    midi::MidiSend(formats::kSysexEnd);
    // 5 frame bytes, 204 nybbles, F7: wait until they are on our side of the socket, then take
    // them as the transfer does.
    constexpr std::size_t kAnswer = 5 + 2 * 102 + 1;
    EXPECT_TRUE(mpu401::Cable()->WaitReceived(kAnswer, 10000));
    for (std::size_t i = 0; i < kAnswer && !midi::MidiTimedOut(); ++i) {
      uint8_t b = 0;
      midi::MidiReceive(b);
      got.push_back(b);
    }
    EXPECT_FALSE(midi::MidiTimedOut());
  }
  midi::MpuRemove();
  mpu401::Unplug();
  server.join();
  midi::mpuDriver = midi::MpuDriver{};
  config::settings = config::Settings{};
  machine::ResetForTests();
  ASSERT_TRUE(plugged) << run.output;

  uint8_t programs[40][102] = {};
  synth::MakeDemoBank(programs);
  Bytes expected = {0xF0, 0x0F, 0x02, 0x01, formats::kSingleProgramDump};
  formats::AppendNybbles(programs[0], expected);
  expected.push_back(0xF7);
  EXPECT_EQ(got, expected);
}

// One MIDI cable joins two instruments: while a program is served, a second one that plugs
// in is turned away at once with esqsim's message (what vdesq shows at its start), and is
// served once the first has gone.
TEST(Esqsim, ASecondProgramIsTurnedAwayWhileOneIsServed) {
  machine::ResetForTests();
  midi::mpuDriver = midi::MpuDriver{};
  config::settings = config::Settings{};
  testsupport::TempDir dir;
  const std::string socket = (dir.path() / "esq.sock").string();
  testsupport::TerminalRun run;
  std::thread server([&] {
    run = testsupport::RunProgramInTerminal(ESQSIM_PATH, {"--listen", socket}, dir.path(), {}, "client 2 gone",
                                            SIGTERM, 30);
  });
  int first = -1;
  for (int tries = 0; tries < 1000 && first < 0; ++tries) {
    first = platform::UnixConnect(socket);
    if (first < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  uint8_t greeting = 0;
  EXPECT_EQ(platform::UnixReceive(first, &greeting, 1, 5000), 1u);
  EXPECT_EQ(greeting, platform::kServedGreeting);

  setenv("VDESQ_MIDI", ("unix:" + socket).c_str(), 1);
  auto start = std::chrono::steady_clock::now();
  bool second = midi_transport::PlugFromEnvironment(0x330, 2);
  auto took = std::chrono::steady_clock::now() - start;
  unsetenv("VDESQ_MIDI");
  std::string problem = mpu401::Problem();
  platform::UnixCloseFd(first);
  // Once the first has gone the next is served.
  bool later = PlugWhenListening(socket);
  mpu401::Unplug();
  server.join();
  machine::ResetForTests();

  EXPECT_FALSE(second);
  EXPECT_EQ(problem, "esqsim is already serving another program on this socket.");
  EXPECT_LT(took, std::chrono::milliseconds(150)) << "the refusal comes at once, without waiting out the greeting";
  EXPECT_TRUE(later) << run.output;
  EXPECT_NE(run.output.find("client refused: client 1 is connected"), std::string::npos) << run.output;
}

}  // namespace
