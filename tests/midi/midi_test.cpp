// The MIDI layer over the driver and the card model, on the virtual clock.
#include "midi/midi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "midi/mpu.h"
#include "platform/host/midi_transport.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "tests/midi/recording_cable.h"
#include "tests/support/testsupport.h"

namespace {

using testcable::SentBytes;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kTickUs = 1000000ull * 65536 / 1193182;  // 54925 us, rounded down

std::vector<std::string> shown;
void Show(std::string_view message) { shown.emplace_back(message); }

class Midi : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiError = midi::MidiError::kNone;
    midi::midiState = midi::MidiState{};
    midi::MidiSetShowMessage(Show);
    shown.clear();
    config::settings = config::Settings{};
    config::settings.midiChannel = 5;
  }
  void TearDown() override {
    midi::MpuRemove();
    mpu401::Unplug();
    midi::mpuDriver = midi::MpuDriver{};
    config::settings = config::Settings{};
    midi::midiError = midi::MidiError::kNone;
    machine::ResetForTests();
  }
  void Open() {
    mpu401::Plug(0x330, 2, std::make_unique<testcable::RecordingCable>());
    ASSERT_TRUE(midi::MidiOpen());
    testcable::cableLog.sent.clear();
  }
  // Times out a receive.
  void TimeOut() {
    uint8_t b = 0;
    midi::MidiReceive(b);
    ASSERT_TRUE(midi::MidiTimedOut());
  }
};

TEST_F(Midi, OpenInstallsTheDriverAndLeavesTheCardReadyInUartMode) {
  Open();
  EXPECT_TRUE(midi::mpuDriver.installed);
  EXPECT_EQ(midi::mpuDriver.receiveMode, midi::ReceiveMode::kStore);
  EXPECT_EQ(config::settings.midiInterface, 1);
  midi::MidiSend(0xF8);
  EXPECT_EQ(SentBytes(), Bytes{0xF8});
}

TEST_F(Midi, OpenWithoutACardFailsAndTurnsMidiOff) {
  EXPECT_FALSE(midi::MidiOpen());
  EXPECT_EQ(config::settings.midiInterface, 0);
  EXPECT_FALSE(midi::mpuDriver.installed);
}

TEST_F(Midi, WithoutAnInterfaceSendsDoNothingAndAReceiveTimesOutAtOnce) {
  config::settings.midiInterface = 0;
  mpu401::Plug(0x330, 2, std::make_unique<testcable::RecordingCable>());
  EXPECT_TRUE(midi::MidiOpen());
  EXPECT_FALSE(midi::mpuDriver.installed);
  midi::MidiPrepare();
  midi::SendKeyCode(38);
  midi::SendProgramChange(1);
  midi::SendAllNotesOff();
  midi::MidiSend(0x90);
  EXPECT_TRUE(testcable::cableLog.sent.empty());
  EXPECT_TRUE(shown.empty());
  uint64_t before = machine::Now();
  uint8_t b = 0;
  midi::MidiReceive(b);
  EXPECT_TRUE(midi::MidiTimedOut());
  EXPECT_EQ(b, midi::kMidiTimeoutByte);
  EXPECT_EQ(machine::Now(), before);
}

TEST_F(Midi, AByteArriving179TicksIntoTheWaitIsTaken) {
  Open();
  uint64_t start = machine::Now();
  testcable::FromSynthAt(start + 179 * kTickUs + kTickUs / 2, 0x42);
  uint8_t b = 0;
  midi::MidiReceive(b);
  EXPECT_FALSE(midi::MidiTimedOut());
  EXPECT_EQ(b, 0x42);
}

TEST_F(Midi, NothingForMoreThan180TicksIsATimeOutWith0xFFStored) {
  Open();
  uint32_t startTicks = machine::BiosTicks();
  uint8_t b = 0x12;
  midi::MidiReceive(b);
  EXPECT_TRUE(midi::MidiTimedOut());
  EXPECT_EQ(b, 0xFF);
  uint32_t waited = machine::BiosTicks() - startTicks;
  EXPECT_GT(waited, 180u);
  EXPECT_LE(waited, 182u);
  // A byte that comes after the time-out stays in the ring; the next receive does not wait.
  uint64_t before = machine::Now();
  b = 0x12;
  midi::MidiReceive(b);
  EXPECT_EQ(b, 0x12);
  EXPECT_EQ(machine::Now(), before);
}

TEST_F(Midi, TheTimeOutCountsAcrossMidnight) {
  machine::UseVirtualClock(86400ull * 1000000 - 5 * kTickUs);
  Open();
  uint8_t b = 0;
  uint64_t start = machine::Now();
  midi::MidiReceive(b);
  EXPECT_TRUE(midi::MidiTimedOut());
  uint64_t waited = machine::Now() - start;
  // The BIOS count's last tick of the day is a little longer than the others.
  EXPECT_GT(waited, 180 * kTickUs);
  EXPECT_LT(waited, 185 * kTickUs);
}

TEST_F(Midi, EachByteHasItsOwnWait) {
  Open();
  uint64_t start = machine::Now();
  // Three bytes, each 150 ticks after the one before: 450 ticks in all, no time-out.
  for (int i = 1; i <= 3; ++i) testcable::FromSynthAt(start + i * 150 * kTickUs, static_cast<uint8_t>(i));
  for (int i = 1; i <= 3; ++i) {
    uint8_t b = 0;
    midi::MidiReceive(b);
    EXPECT_EQ(b, i);
  }
  EXPECT_FALSE(midi::MidiTimedOut());
}

// A drain waits for the line to have been quiet for kDrainQuietUs, counted from the last byte
// the card gave: after a quiet line it ends at once, after an answer's tail it waits the rest.
TEST_F(Midi, ADrainWaitsOnlyForTheQuietTheLineHasNotHadYet) {
  Open();
  machine::AdvanceClock(midi::kDrainQuietUs);
  uint64_t start = machine::Now();
  midi::MidiDrain();
  EXPECT_EQ(machine::Now(), start);
  testcable::FromSynth({0x11, 0x22});
  machine::Service();
  uint64_t heard = machine::Now();
  machine::AdvanceClock(midi::kDrainQuietUs / 3);
  testcable::FromSynthAt(heard + midi::kDrainQuietUs / 2, 0x33);  // more of it comes during the drain
  midi::MidiDrain();
  EXPECT_EQ(machine::Now(), heard + midi::kDrainQuietUs / 2 + midi::kDrainQuietUs);
  EXPECT_EQ(midi::MpuReadByte(), -1);  // all of it drained
  EXPECT_FALSE(midi::MidiTimedOut());
}

TEST_F(Midi, AfterATimeOutSendsAndReceivesAreNoOpsUntilTheReport) {
  Open();
  TimeOut();
  testcable::FromSynth({0x55});
  machine::Service();
  midi::MidiSend(0x90);
  uint8_t b = 0x77;
  midi::MidiReceive(b);
  EXPECT_EQ(b, 0x77);
  EXPECT_TRUE(testcable::cableLog.sent.empty());
  EXPECT_TRUE(shown.empty());
  // The header sends nothing and shows the report once, clearing the flag.
  midi::SendSysexHeader();
  EXPECT_TRUE(testcable::cableLog.sent.empty());
  EXPECT_EQ(shown, std::vector<std::string>{"MIDI Timeout."});
  EXPECT_FALSE(midi::MidiTimedOut());
  midi::MidiTimeoutReport();
  EXPECT_EQ(shown.size(), 1u);
  midi::MidiSend(0x90);
  EXPECT_EQ(SentBytes(), Bytes{0x90});
}

TEST_F(Midi, AKeyCodeAfterATimeOutSendsNothingAtAllAndReportsOnce) {
  Open();
  TimeOut();
  midi::SendKeyCode(41);
  EXPECT_TRUE(testcable::cableLog.sent.empty());
  EXPECT_EQ(shown, std::vector<std::string>{"MIDI Timeout."});
}

TEST_F(Midi, TheReportTakesItsOwnMessageShower) {
  Open();
  TimeOut();
  midi::MidiSetShowMessage(nullptr);
  std::vector<std::string> before = shown;
  midi::MidiTimeoutReport(Show);
  EXPECT_EQ(shown.size(), before.size() + 1);
  EXPECT_FALSE(midi::MidiTimedOut());
}

TEST_F(Midi, PrepareClearsTheTimeOutAndEmptiesTheRing) {
  Open();
  TimeOut();
  testcable::FromSynth({0xF7});
  machine::Service();
  midi::MidiPrepare();
  EXPECT_FALSE(midi::MidiTimedOut());
  EXPECT_EQ(midi::MpuReadByte(), -1);
}

struct KeyCodeCase {
  uint8_t model;
  uint8_t code;
  Bytes wire;
};

TEST_F(Midi, KeyCodesGoOutAsPressAndReleaseInTheModelsMessage) {
  // Channel 5 is 04 on the wire; the release code is press + 0x33 (ESQ-M: + 0x10).
  const KeyCodeCase cases[] = {
      {0, 38, {0xF0, 0x0F, 0x02, 0x04, 0x0E, 0x26, 0x59, 0xF7}},
      {2, 38, {0xF0, 0x0F, 0x02, 0x04, 0x0E, 0x26, 0x59, 0xF7}},
      {0, 41, {0xF0, 0x0F, 0x02, 0x04, 0x0E, 0x29, 0x5C, 0xF7}},
      {1, 13, {0xF0, 0x0F, 0x02, 0x04, 0x0F, 0x0D, 0x1D, 0xF7}},
      {1, 14, {0xF0, 0x0F, 0x02, 0x04, 0x0F, 0x0E, 0x1E, 0xF7}},
  };
  Open();
  for (const KeyCodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << int(c.model) << " code " << int(c.code));
    config::settings.synthModel = c.model;
    testcable::cableLog.sent.clear();
    midi::SendKeyCode(c.code);
    EXPECT_EQ(SentBytes(), c.wire);
  }
  EXPECT_TRUE(shown.empty());
}

struct KeyTableCase {
  midi::KeyCodeUse use;
  uint8_t model;
  Bytes codes;
};

TEST_F(Midi, TheKeyCodeTableDiffersOnlyForTheEsqM) {
  const KeyTableCase cases[] = {
      {midi::KeyCodeUse::kPrograms, 0, {38}},
      {midi::KeyCodeUse::kPrograms, 2, {38}},
      {midi::KeyCodeUse::kPrograms, 1, {13}},
      {midi::KeyCodeUse::kSequencer, 0, {41}},
      {midi::KeyCodeUse::kSequencer, 1, {41}},
      {midi::KeyCodeUse::kLeaveEditBuffer, 0, {47, 23, 38}},
      {midi::KeyCodeUse::kLeaveEditBuffer, 2, {47, 23, 38}},
      {midi::KeyCodeUse::kLeaveEditBuffer, 1, {14, 14, 14, 13}},
  };
  for (const KeyTableCase& c : cases) {
    config::settings.synthModel = c.model;
    auto codes = midi::MidiKeyCodes(c.use);
    EXPECT_EQ(Bytes(codes.begin(), codes.end()), c.codes) << int(c.use) << " " << int(c.model);
  }
}

Bytes KeyCodeOnWire(uint8_t code) {
  return {0xF0, 0x0F, 0x02, 0x04, 0x0E, code, static_cast<uint8_t>(code + 0x33), 0xF7};
}
Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Midi, ChannelMessagesOnTheWire) {
  Open();
  struct Case {
    const char* what;
    void (*send)();
    Bytes wire;
  };
  const Case cases[] = {
      {"program 128", [] { midi::SendProgramChange(128); }, Join(KeyCodeOnWire(38), {0xC4, 127})},
      {"program 1", [] { midi::SendProgramChange(1); }, Join(KeyCodeOnWire(38), {0xC4, 0})},
      {"song 1", [] { midi::SendSongSelect(1); }, Join(KeyCodeOnWire(41), {0xF3, 0})},
      {"song 20", [] { midi::SendSongSelect(20); }, Join(KeyCodeOnWire(41), {0xF3, 19})},
      {"sequence 1", [] { midi::SendSequenceSelect(1); }, Join(KeyCodeOnWire(41), {0xF3, 20})},
      {"sequence 60", [] { midi::SendSequenceSelect(60); }, Join(KeyCodeOnWire(41), {0xF3, 79})},
      {"all notes off", [] { midi::SendAllNotesOff(); }, {0xB4, 123, 0}},
      {"header", [] { midi::SendSysexHeader(); }, {0xF0, 0x0F, 0x02, 0x04}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testcable::cableLog.sent.clear();
    c.send();
    EXPECT_EQ(SentBytes(), c.wire);
  }
}

TEST_F(Midi, AProgramChangeOnTheEsqMUsesItsKeyCode) {
  Open();
  config::settings.synthModel = 1;
  midi::SendProgramChange(128);
  EXPECT_EQ(SentBytes(), (Bytes{0xF0, 0x0F, 0x02, 0x04, 0x0F, 13, 13 + 0x10, 0xF7, 0xC4, 127}));
}

TEST_F(Midi, ABankDumpTakesItsWireTime) {
  Open();
  constexpr int kDump = 8166;
  uint64_t start = machine::Now();
  for (int i = 0; i < kDump; ++i) midi::MidiSend(static_cast<uint8_t>(i & 0x0F));
  ASSERT_EQ(testcable::cableLog.sent.size(), static_cast<std::size_t>(kDump));
  // 8166 bytes at 3125 a second: 2.61312 seconds until the last one has left.
  EXPECT_EQ(mpu401::WireIdleAt() - start, 2613120u);
  EXPECT_EQ(testcable::cableLog.sent.front().start, start);
}

// A patch transmit (key code, frame, 204 nybbles, F7) reaches the host in runs, one for each
// time the program waits for the card, while every byte keeps its own place on the wire.
TEST_F(Midi, APatchGoesToTheHostInRunsAtTheWiresPace) {
  Open();
  testcable::cableLog.flushes.clear();
  Bytes patch = {0xF0, 0x0F, 0x02, 0x04, 0x0E, 38, 38 + 0x33, 0xF7, 0xF0, 0x0F, 0x02, 0x04, 0x01};
  for (int i = 0; i < 204; ++i) patch.push_back(static_cast<uint8_t>(i & 0x0F));
  patch.push_back(0xF7);
  uint64_t start = machine::Now();
  for (uint8_t b : patch) midi::MidiSend(b);
  machine::Delay(100);
  EXPECT_EQ(SentBytes(), patch);
  for (std::size_t i = 0; i < patch.size(); ++i)
    EXPECT_EQ(testcable::cableLog.sent[i].start, start + i * midi_transport::kByteTimeUs) << i;
  // The runs: the card's buffer at first, then what left the wire while the program slept.
  std::vector<std::size_t> runs;
  std::size_t handed = 0;
  for (std::size_t at : testcable::cableLog.flushes) {
    if (at > handed) runs.push_back(at - handed);
    handed = at;
  }
  EXPECT_EQ(handed, patch.size()) << "everything was handed on";
  ASSERT_GE(runs.size(), 2u);
  EXPECT_LE(runs.size(), 13u);
  EXPECT_GE(runs.front(), mpu401::kTransmitBuffer);
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_GE(runs[i], mpu401::kTransmitBuffer / 2) << i;
}

// ---- A cable whose far end goes away: seen at once, said so, found again when it is back ----

// Lets the reader thread see a hang-up and the program thread hear of it.
void LetTheNewsArrive() {
  for (int i = 0; i < 100 && !mpu401::CableLost(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    machine::Service();
  }
}

TEST_F(Midi, AHungUpSocketFailsAtOnceAndIsReconnectedWhenServedAgain) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "esq.sock").string();
  auto synth = std::make_unique<midi_transport::CablePeer>();
  ASSERT_TRUE(synth->ListenUnix(path));
  setenv("VDESQ_MIDI", ("unix:" + path).c_str(), 1);
  ASSERT_TRUE(midi_transport::PlugFromEnvironment(0x330, 2));
  unsetenv("VDESQ_MIDI");
  ASSERT_TRUE(midi::MidiOpen());
  ASSERT_TRUE(synth->Accept(2000));

  // The synthesizer is ended: its socket closes, and nobody listens any more.
  synth.reset();
  LetTheNewsArrive();
  ASSERT_TRUE(mpu401::CableLost());
  for (int transfer = 0; transfer < 2; ++transfer) {
    uint64_t start = machine::Now();
    midi::MidiPrepare();
    midi::MidiPrepare();  // as Listen does: still one message for the transfer
    uint8_t b = 0;
    midi::MidiReceive(b);
    midi::MidiTimeoutReport();
    midi::MidiReceive(b);
    midi::MidiTimeoutReport();
    EXPECT_LT(machine::Now() - start, 1000000u) << "no 10 s wait";
    machine::AdvanceClock(500000);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Connection to the synthesizer lost.",
                                             "Connection to the synthesizer lost."}));

  // Started again: the next transfer reaches it.
  shown.clear();
  synth = std::make_unique<midi_transport::CablePeer>();
  ASSERT_TRUE(synth->ListenUnix(path));
  midi::MidiPrepare();
  EXPECT_FALSE(midi::MidiLinkLost());
  ASSERT_TRUE(synth->Accept(2000));
  midi::MidiSend(0xF8);
  machine::Halt(machine::Now());  // the program waits: what it wrote goes out
  EXPECT_EQ(synth->Read(1, 2000), std::vector<uint8_t>{0xF8});
  ASSERT_TRUE(synth->Write({0xF0, 0x7E}));
  ASSERT_TRUE(mpu401::Cable()->WaitReceived(2, 2000));
  std::vector<uint8_t> got(2);
  for (uint8_t& b : got) midi::MidiReceive(b);
  EXPECT_FALSE(midi::MidiTimedOut());
  EXPECT_EQ(got, (std::vector<uint8_t>{0xF0, 0x7E}));
  midi::MidiTimeoutReport();
  EXPECT_TRUE(shown.empty());
}

// The news of a hang-up comes behind the bytes that came before it: none of them is lost.
TEST_F(Midi, BytesSentJustBeforeTheHangUpAllArrive) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "esq.sock").string();
  auto synth = std::make_unique<midi_transport::CablePeer>();
  ASSERT_TRUE(synth->ListenUnix(path));
  std::string error;
  mpu401::Plug(0x330, 2, midi_transport::OpenUnixSocket(path, error));
  ASSERT_TRUE(midi::MidiOpen());
  ASSERT_TRUE(synth->Accept(2000));
  std::vector<uint8_t> sent(300);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i & 0x7F);
  ASSERT_TRUE(synth->Write(sent));
  synth.reset();
  ASSERT_TRUE(mpu401::Cable()->WaitReceived(sent.size(), 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<uint8_t> got;
  for (std::size_t i = 0; i < sent.size() && !midi::MidiTimedOut(); ++i) {
    uint8_t b = 0;
    midi::MidiReceive(b);
    if (!midi::MidiTimedOut()) got.push_back(b);
  }
  EXPECT_EQ(got, sent);
  uint8_t b = 0;
  midi::MidiReceive(b);
  EXPECT_TRUE(midi::MidiLinkLost());
  midi::MidiTimeoutReport();
  EXPECT_EQ(shown, std::vector<std::string>{"Connection to the synthesizer lost."});
}

}  // namespace

// ---- A far end that stops reading: the sends keep the cable's pace, then give up whole ----

namespace stall {

// Bank-sized dumps, each with its own number in its data, so that a byte missing anywhere shows.
Bytes Dump(int number) {
  Bytes d = {0xF0, 0x0F, 0x02, 0x04, 0x02};
  for (int i = 0; i < 8160; ++i) d.push_back(static_cast<uint8_t>((i * 7 + number) & 0x0F));
  d.push_back(0xF7);
  return d;
}

// A socket in `dir` served by `synth`, plugged into the card, MIDI opened and the connection
// taken.
void PlugIntoSocket(const testsupport::TempDir& dir, midi_transport::CablePeer& synth) {
  const std::string path = (dir.path() / "esq.sock").string();
  ASSERT_TRUE(synth.ListenUnix(path));
  std::string error;
  mpu401::Plug(0x330, 2, midi_transport::OpenUnixSocket(path, error));
  ASSERT_TRUE(midi::MidiOpen());
  ASSERT_TRUE(synth.Accept(2000));
}

}  // namespace stall

TEST_F(Midi, APeerThatStopsReadingTimesTheTransferOutAndLosesNoByte) {
  testsupport::TempDir dir;
  midi_transport::CablePeer synth;
  ASSERT_NO_FATAL_FAILURE(stall::PlugIntoSocket(dir, synth));

  // The far end reads nothing: transfer after transfer, until one is given up.
  Bytes meant;
  int transfers = 0;
  uint64_t lastStart = 0;
  for (; transfers < 60 && shown.empty(); ++transfers) {
    lastStart = machine::Now();
    midi::MidiPrepare();
    for (uint8_t b : stall::Dump(transfers)) midi::MidiSend(b);
    midi::MidiTimeoutReport();
    Bytes d = stall::Dump(transfers);
    meant.insert(meant.end(), d.begin(), d.end());
  }
  EXPECT_EQ(shown, std::vector<std::string>{"MIDI Timeout."});
  EXPECT_GE(machine::Now() - lastStart, midi::kMidiSendStallUs) << "the cable is given its time";
  EXPECT_LE(mpu401::Cable()->Backlog(), 2048u) << "nothing piles up";

  // When it reads again it gets every byte the program sent, in order, with none left out:
  // whole dumps, then the start of the one given up.
  std::size_t sent = mpu401::GetCounters().sent;
  ASSERT_LT(sent, meant.size());
  Bytes got = synth.Read(sent, 3000);
  EXPECT_EQ(got.size(), sent);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), meant.begin())) << "a byte went missing";
}

// A peer that took 3000 bytes of a dump and closed: the next send ends the transfer, which says
// so, instead of pacing the rest of the dump out into nothing.
TEST_F(Midi, ASendAfterTheFarEndClosedEndsTheTransferAtOnce) {
  testsupport::TempDir dir;
  midi_transport::CablePeer synth;
  ASSERT_NO_FATAL_FAILURE(stall::PlugIntoSocket(dir, synth));
  Bytes dump = stall::Dump(1);
  midi::MidiPrepare();
  std::size_t i = 0;
  for (; i < 3000; ++i) midi::MidiSend(dump[i]);
  machine::Halt(machine::Now());  // the program waits: what it wrote goes out
  EXPECT_EQ(synth.Read(3000, 3000).size(), 3000u);
  synth.Close();
  LetTheNewsArrive();
  ASSERT_TRUE(mpu401::CableLost());
  uint64_t start = machine::Now();
  std::size_t handed = mpu401::GetCounters().sent;
  for (; i < dump.size() && !midi::MidiTimedOut(); ++i) midi::MidiSend(dump[i]);
  EXPECT_EQ(i, 3001u) << "the first send after the hang-up ends it";
  EXPECT_EQ(mpu401::GetCounters().sent, handed);
  EXPECT_LT(machine::Now() - start, 10000u);
  midi::MidiTimeoutReport();
  EXPECT_EQ(shown, std::vector<std::string>{"Connection to the synthesizer lost."});
}

// ESC while a send waits on a cable that takes nothing gives the transfer up, and says so once.
TEST_F(Midi, ASendStoppedWhileTheCableTakesNothingIsReportedOnce) {
  testsupport::TempDir dir;
  midi_transport::CablePeer synth;
  ASSERT_NO_FATAL_FAILURE(stall::PlugIntoSocket(dir, synth));
  static int asked = 0;
  asked = 0;
  midi::MidiSetSendStop([] { return ++asked == 2; });
  for (int transfer = 0; transfer < 60 && shown.empty(); ++transfer) {
    midi::MidiPrepare();
    midi::SendSysexHeader();
    for (uint8_t b : stall::Dump(transfer)) midi::MidiSend(b);
    uint8_t b = 0;
    midi::MidiReceive(b);  // an answer to what never went out is not awaited
    midi::MidiTimeoutReport();
  }
  EXPECT_EQ(shown, std::vector<std::string>{"Transmit aborted."});
  EXPECT_EQ(asked, 2);
}
