// The MIDI layer and esqsim connected only through a real JACK server (jackd's dummy back end,
// started by each test under a name of its own): every transfer gives the same bytes as over
// esqsim's socket; a server that goes away is a lost cable; without libjack or a server the
// cable says so in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/host/jack_client.h"
#include "platform/host/midi_transport.h"
#include "platform/host/real_clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "synth/demo_bank.h"
#include "tests/support/child_process.h"
#include "tests/support/jack_server.h"
#include "tests/support/run_program.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPatchAnswer = 5 + 2 * 102 + 1;
constexpr std::size_t kBankAnswer = 5 + 2 * 102 * 40 + 1;

bool ServerAnswers() {
  std::vector<midi_transport::JackMidiPortInfo> ports;
  std::string error;
  return midi_transport::ListJackMidiPorts(ports, error);
}

bool HasJackPort(const std::string& name) {
  std::vector<midi_transport::JackMidiPortInfo> ports;
  std::string error;
  midi_transport::ListJackMidiPorts(ports, error);
  for (const auto& p : ports)
    if (p.name == name) return true;
  return false;
}

// Waits (real time, bounded) until `done` holds.
template <typename F>
bool WaitUntil(F done, int ms = 10000) {
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class JackLink : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    // On the real clock, as the programs run: the card keeps the wire's pace, and a wait for a
    // cable is a wait.
    host::UseRealClock();
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiError = midi::MidiError::kNone;
    config::settings = config::Settings{};
    bool cannotRun = false;
    std::string why = server.Start(dir.path().string(), ServerAnswers, cannotRun);
    if (cannotRun) GTEST_SKIP() << why;
    ASSERT_TRUE(why.empty()) << why;
    // jackd2 names a client's socket by the client alone: tests that run at once under servers
    // of their own give their clients names of their own.
    setenv("VDESQ_JACK_NAME", vdesq.c_str(), 1);
  }
  void TearDown() override {
    Unplug();
    jackSynth.Stop();
    socketSynth.Stop();
    server.Stop();
    unsetenv("JACK_DEFAULT_SERVER");
    unsetenv("VDESQ_JACK_NAME");
    config::settings = config::Settings{};
    machine::ResetForTests();
  }
  // esqsim as the JACK client `esq`, with `extra` options.
  void StartJackSynth(const std::vector<std::string>& extra = {"--no-pacing"}) {
    std::vector<std::string> args = {"--jack", esq};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(jackSynth.Start(ESQSIM_PATH, args, (dir.path() / "esqsim-jack.log").string()));
    ASSERT_TRUE(WaitUntil([&] { return HasJackPort(esq + ":midi_in") && HasJackPort(esq + ":midi_out"); }))
        << jackSynth.Log();
  }
  // esqsim on a socket, set up alike.
  std::string StartSocketSynth() {
    std::string socket = (dir.path() / "esq.sock").string();
    EXPECT_TRUE(socketSynth.Start(ESQSIM_PATH, {"--listen", socket, "--no-pacing"},
                                  (dir.path() / "esqsim-socket.log").string()));
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); })) << socketSynth.Log();
    return "unix:" + socket;
  }
  // Plugs the card with the cable VDESQ_MIDI names; the problem when it cannot.
  std::string Plug(const std::string& value) {
    Unplug();
    setenv("VDESQ_MIDI", value.c_str(), 1);
    bool plugged = midi_transport::PlugFromEnvironment(0x330, 2);
    unsetenv("VDESQ_MIDI");
    if (!plugged) return mpu401::Problem();
    return midi::MidiOpen() ? std::string() : "the card did not open";
  }
  void Unplug() {
    midi::MpuRemove();
    mpu401::Unplug();
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiError = midi::MidiError::kNone;
  }
  // Sends `request` and takes what answers as a transfer does: `count` bytes, or (0) all that
  // comes until the line has been quiet for a moment.
  static Bytes Ask(const Bytes& request, std::size_t count) {
    midi::MidiPrepare();
    midi_transport::Transport* cable = mpu401::Cable();
    uint64_t before = cable->BytesReceived();
    for (uint8_t b : request) midi::MidiSend(b);
    if (count) {
      EXPECT_TRUE(cable->WaitReceived(before + count, 15000));
    } else {
      cable->WaitReceived(before + 1, 3000);
      uint64_t seen = 0;
      for (int quiet = 0; quiet < 30 && cable->BytesReceived() < before + (1u << 20);) {
        uint64_t now = cable->BytesReceived();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      count = static_cast<std::size_t>(cable->BytesReceived() - before);
    }
    Bytes got;
    for (std::size_t i = 0; i < count && !midi::MidiTimedOut(); ++i) {
      uint8_t b = 0;
      midi::MidiReceive(b);
      if (!midi::MidiTimedOut()) got.push_back(b);
    }
    EXPECT_FALSE(midi::MidiTimedOut());
    return got;
  }
  static Bytes Request(uint8_t type) { return {0xF0, 0x0F, 0x02, 0x00, type, 0xF7}; }

  // Each transfer through the cable now plugged: what came back, in order.
  static std::vector<Bytes> Transfers() {
    std::vector<Bytes> answers;
    answers.push_back(Ask(Request(formats::kSingleProgramRequest), kPatchAnswer));
    answers.push_back(Ask(Request(formats::kAllProgramsRequest), kBankAnswer));
    // A bank of programs the synthesizer never had, sent as one message and asked back.
    uint8_t programs[40][102] = {};
    for (int p = 0; p < 40; ++p)
      for (int b = 0; b < 102; ++b) programs[p][b] = static_cast<uint8_t>(p * 31 + b * 7);
    Bytes dump = {0xF0, 0x0F, 0x02, 0x00, formats::kAllProgramsDump};
    for (const auto& program : programs) formats::AppendNybbles(program, dump);
    dump.push_back(0xF7);
    for (uint8_t b : dump) midi::MidiSend(b);
    // No answer comes: the card is let put its last bytes on the wire before the next transfer.
    for (uint64_t end = machine::Now() + 100000; machine::Now() < end;) machine::Halt(end);
    answers.push_back(Ask(Request(formats::kAllProgramsRequest), kBankAnswer));
    if (answers.back().size() == dump.size()) {
      EXPECT_EQ(Bytes(answers.back().begin() + 5, answers.back().end()), Bytes(dump.begin() + 5, dump.end()))
          << "the bank sent is the bank the synthesizer holds";
    }
    // The sequences, received, sent back as they came (its size message, then its data) and
    // received again.
    Bytes sequences = Ask(Request(formats::kAllSequencesRequest), 0);
    answers.push_back(sequences);
    answers.push_back(Ask(sequences, 0));
    answers.push_back(Ask(Request(formats::kAllSequencesRequest), 0));
    return answers;
  }

  const std::string esq = "esq" + std::to_string(getpid());
  const std::string vdesq = "vdesq" + std::to_string(getpid());
  testsupport::TempDir dir;
  testsupport::JackServer server;
  testsupport::ChildProcess jackSynth;
  testsupport::ChildProcess socketSynth;
};

TEST_F(JackLink, EveryTransferGivesTheBytesItGivesOverTheSocket) {
  StartJackSynth();
  std::string socket = StartSocketSynth();
  ASSERT_EQ(Plug(socket), "");
  std::vector<Bytes> overSocket = Transfers();
  ASSERT_EQ(Plug("jack:" + esq), "");
  std::vector<Bytes> overJack = Transfers();
  ASSERT_EQ(overJack.size(), overSocket.size());
  for (std::size_t i = 0; i < overJack.size(); ++i) EXPECT_EQ(overJack[i], overSocket[i]) << "transfer " << i;

  uint8_t programs[40][102] = {};
  synth::MakeDemoBank(programs);
  Bytes patch = {0xF0, 0x0F, 0x02, 0x00, formats::kSingleProgramDump};
  formats::AppendNybbles(programs[0], patch);
  patch.push_back(0xF7);
  EXPECT_EQ(overJack[0], patch);
  EXPECT_EQ(overJack[1].size(), kBankAnswer) << "a bank dump, one message of 8166 bytes";
  EXPECT_GT(overJack[3].size(), 100u) << "the demo sequences";
  EXPECT_EQ(overJack[5], overJack[3]) << "the sequences sent back are the ones it holds";
}

// The card's bytes are gathered into whole messages: the synthesizer, which reads them as a
// byte stream, takes the bank dump whole also from a server whose periods are short, and its
// paced answer comes at the wire's pace.
TEST_F(JackLink, APacedBankDumpArrivesWhole) {
  StartJackSynth({});
  ASSERT_EQ(Plug("jack:" + esq), "");
  Bytes bank = Ask(Request(formats::kAllProgramsRequest), kBankAnswer);
  ASSERT_EQ(bank.size(), kBankAnswer);
  EXPECT_EQ(bank.front(), 0xF0);
  EXPECT_EQ(bank.back(), 0xF7);
}

// The server ends (as a user stops it) while a dump is on its way.
TEST_F(JackLink, TheServerGoingAwayMidTransferIsALostCable) {
  StartJackSynth({});  // paced: the bank takes 2.6 s
  ASSERT_EQ(Plug("jack:" + esq), "");
  std::vector<std::string> shown;
  static std::vector<std::string>* messages = nullptr;
  messages = &shown;
  midi::MidiSetShowMessage([](std::string_view text) { messages->emplace_back(text); });
  midi::MidiPrepare();
  midi_transport::Transport* cable = mpu401::Cable();
  for (uint8_t b : Request(formats::kAllProgramsRequest)) midi::MidiSend(b);
  // The dump is one message: it is on its way (esqsim paces it) when the server goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  server.Stop();
  EXPECT_FALSE(cable->WaitReceived(kBankAnswer, 10000));
  std::size_t got = 0;
  for (uint8_t b = 0; got <= kBankAnswer; ++got) {
    midi::MidiReceive(b);
    if (midi::MidiTimedOut()) break;
  }
  EXPECT_TRUE(midi::MidiLinkLost());
  EXPECT_LT(got, kBankAnswer);
  midi::MidiTimeoutReport();
  EXPECT_EQ(shown, std::vector<std::string>{"Connection to the synthesizer lost."});
  // esqsim ends too, and says why.
  EXPECT_TRUE(WaitUntil([&] { return !jackSynth.Running(); }));
  EXPECT_NE(jackSynth.Log().find("the JACK server went away"), std::string::npos) << jackSynth.Log();
  midi::MidiSetShowMessage(nullptr);
}

TEST_F(JackLink, TheProbeFindsTheSynthesizerOnAPairOfJackPorts) {
  StartJackSynth();
  testsupport::ProgramRun run = testsupport::RunProgram(VDESQ_PATH, {"--probe", "jack"}, dir.path(), "", 60);
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output.find("jack:" + esq + "  ESQ-1, software 3.50, MIDI channel 1, SysEx on: programs can be received\n"),
            0u)
      << run.output;
  EXPECT_NE(run.output.find("To use this port: VDESQ_MIDI=jack:" + esq + "\n"), std::string::npos) << run.output;

  run = testsupport::RunProgram(VDESQ_PATH, {"--list-midi"}, dir.path(), "", 60);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("JACK MIDI ports (VDESQ_MIDI=jack:PORT):\nDir  Port\nO    " + esq + ":midi_in\nI    " + esq +
                            ":midi_out\n"),
            std::string::npos)
      << run.output;
}

TEST_F(JackLink, APortIsNamedByAPartOfItsNameThatIsUnique) {
  StartJackSynth();
  const struct {
    std::string value;
    std::string problem;
  } cases[] = {
      {"jack:" + esq + ":midi_out|" + esq + ":midi_in", ""},
      {"jack:" + esq, ""},
      {"jack:nowhere", "No JACK MIDI port is named nowhere (jack_lsp lists them)."},
      {"jack:midi", ""},  // esqsim's are the only MIDI ports but ours
  };
  for (const auto& c : cases) EXPECT_EQ(Plug(c.value), c.problem) << c.value;
  ASSERT_EQ(Plug("jack:" + esq), "");
  EXPECT_EQ(mpu401::Cable()->Describe(), "jack:" + esq + ": " + vdesq + ":midi_out to " + esq + ":midi_in, " + esq +
                                             ":midi_out to " + vdesq + ":midi_in");
  ASSERT_EQ(Plug("jack"), "");
  EXPECT_EQ(mpu401::Cable()->Describe(),
            "jack: " + vdesq + " not connected (connect its ports with a patchbay or jack_connect)");
}

// Without libjack, or without a server, the cable says so in one line and there is no card.
TEST(JackAbsent, NoLibraryOrNoServerIsOneClearLine) {
  machine::ResetForTests();
  setenv("VDESQ_JACK_LIBRARY", "/nonexistent/libjack.so.0", 1);
  setenv("VDESQ_MIDI", "jack", 1);
  EXPECT_FALSE(midi_transport::PlugFromEnvironment(0x330, 2));
  EXPECT_EQ(mpu401::Problem(), "No JACK library: /nonexistent/libjack.so.0 cannot be loaded.");
  unsetenv("VDESQ_JACK_LIBRARY");
  std::string error;
  if (!midi_transport::LoadJack(error)) {
    unsetenv("VDESQ_MIDI");
    GTEST_SKIP() << error;
  }
  setenv("JACK_DEFAULT_SERVER", ("vdtest-none-" + std::to_string(getpid())).c_str(), 1);
  EXPECT_FALSE(midi_transport::PlugFromEnvironment(0x330, 2));
  EXPECT_EQ(mpu401::Problem(), "No JACK server is running (start JACK or PipeWire).");
  unsetenv("JACK_DEFAULT_SERVER");
  unsetenv("VDESQ_MIDI");
  EXPECT_FALSE(mpu401::Plugged());
  machine::ResetForTests();
}

}  // namespace
