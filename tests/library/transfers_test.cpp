// Patch and bank dumps against the virtual ESQ-1 through the in-program cable, on the virtual
// clock: the bytes on the wire, what arrives in the banks, time-outs and aborts.
#include "library/transfers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/esq_sysex.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/machine/mpu401.h"
#include "platform/machine/video.h"
#include "synth/sim_transport.h"
#include "tests/library/midi_fixture.h"
#include "tests/midi/recording_cable.h"
#include "ui/menubar.h"

namespace banktest {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace headless::keys;

struct WireByte {
  uint8_t byte;
  uint64_t start;
};
std::vector<WireByte> wire;

// The virtual synthesizer's cable with a tap on what the card sends.
class TapCable : public midi_transport::Transport {
 public:
  explicit TapCable(std::unique_ptr<synth::SimTransport> sim) : sim_(std::move(sim)) {}
  void Connect(midi_transport::ByteSink sink) override { sim_->Connect(sink); }
  void Send(uint8_t byte, uint64_t startUs) override {
    wire.push_back({byte, startUs});
    sim_->Send(byte, startUs);
  }
  std::string Describe() const override { return sim_->Describe(); }
  uint64_t BytesReceived() const override { return sim_->BytesReceived(); }

 private:
  std::unique_ptr<synth::SimTransport> sim_;
};

constexpr uint8_t kChannel = 2;  // MIDI channel 3

class TransferTest : public MidiBankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    Plug(synth::Model::kEsq1);
  }
  void Plug(synth::Model model) {
    config::settings.midiChannel = kChannel + 1;
    config::settings.synthModel = static_cast<uint8_t>(model);
    auto sim = std::make_unique<synth::SimTransport>(model, kChannel);
    esq = &sim->esq();
    PlugCable(std::make_unique<TapCable>(std::move(sim)));
    AnswerErrors();
    wire.clear();
  }
  // Lets what the card still holds cross the wire.
  void Drain() { machine::AdvanceClock(200000); }
  static Bytes WireBytes() {
    Bytes out;
    for (const WireByte& w : wire) out.push_back(w.byte);
    return out;
  }
  static Bytes KeyMessage(uint8_t code, bool esqM = false) {
    return {0xF0, 0x0F, 0x02, kChannel, static_cast<uint8_t>(esqM ? 0x0F : 0x0E), code,
            static_cast<uint8_t>(code + (esqM ? 0x10 : 0x33)), 0xF7};
  }
  static formats::Patch Numbered(uint8_t seed) {
    formats::Patch p;
    for (std::size_t i = 0; i < formats::patchSize; ++i) p.bytes[i] = static_cast<uint8_t>(seed * 7 + i * 13);
    return p;
  }
  Bytes Programs() const { return Programs(*esq); }
  static Bytes Programs(const synth::VirtualEsq& synth) {
    return Bytes(&synth.programs[0][0], &synth.programs[0][0] + sizeof synth.programs);
  }
  static Bytes BankBytes(const library::Bank* b) {
    Bytes out;
    for (const formats::Patch& p : b->patches) out.insert(out.end(), p.bytes, p.bytes + formats::patchSize);
    return out;
  }
  // Positions of the bank window's names shown in the highlight colour.
  std::vector<int> HighlightedPatches(library::BankLetter letter) {
    std::vector<int> found;
    toolbox::Window* w = library::BankAt(letter)->window;
    for (int p = 1; p <= 40; ++p) {
      int row = w->top + (p <= 20 ? p : p - 20);
      int column = w->left + (p <= 20 ? 2 : 11);
      if (Attr(column, row) == ui::colours.highlight) found.push_back(p);
    }
    return found;
  }

  synth::VirtualEsq* esq = nullptr;
};

TEST_F(TransferTest, SendPatchSendsTheKeyCodeThenTheDumpLowNybbleFirst) {
  formats::Patch p = Numbered(1);
  p.bytes[0] = 0x4B;
  library::SendPatch(p);
  Drain();
  Bytes wireBytes = WireBytes();
  Bytes expected = KeyMessage(38);
  Bytes dump = {0xF0, 0x0F, 0x02, kChannel, 0x01, 0x0B, 0x04};
  for (std::size_t i = 1; i < formats::patchSize; ++i) {
    dump.push_back(p.bytes[i] & 0x0F);
    dump.push_back(p.bytes[i] >> 4);
  }
  dump.push_back(0xF7);
  expected.insert(expected.end(), dump.begin(), dump.end());
  EXPECT_EQ(wireBytes, expected);
  EXPECT_EQ(std::memcmp(esq->editBuffer, p.bytes, formats::patchSize), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(TransferTest, KeyCodesFollowTheModel) {
  struct Case {
    synth::Model model;
    Bytes before;  // ahead of the dump
    Bytes after;   // after Listen
  };
  auto keys = [](std::initializer_list<uint8_t> codes, bool esqM) {
    Bytes out;
    for (uint8_t c : codes) {
      Bytes m = KeyMessage(c, esqM);
      out.insert(out.end(), m.begin(), m.end());
    }
    return out;
  };
  const Case cases[] = {
      {synth::Model::kEsq1, keys({38}, false), keys({47, 23, 38}, false)},
      {synth::Model::kSq80, keys({38}, false), keys({47, 23, 38}, false)},
      {synth::Model::kEsqM, keys({13}, true), keys({14, 14, 14, 13}, true)},
  };
  for (const Case& c : cases) {
    Plug(c.model);
    host.Key('x');
    library::ListenPatch(Numbered(2));
    Drain();
    Bytes w = WireBytes();
    ASSERT_GT(w.size(), c.before.size() + c.after.size());
    EXPECT_EQ(Bytes(w.begin(), w.begin() + static_cast<long>(c.before.size())), c.before);
    EXPECT_EQ(Bytes(w.end() - static_cast<long>(c.after.size()), w.end()), c.after);
    EXPECT_EQ(w.size(), c.before.size() + 5 + 204 + 1 + c.after.size());
  }
}

TEST_F(TransferTest, AuditionPlaysThirteenNotesHalfASecondApartEvenWhenTheSynthesizerIsSilent) {
  esq->faults.silent = true;
  library::AuditionPatch(Numbered(3));
  Drain();
  std::vector<WireByte> ons, offs;
  for (std::size_t i = 0; i + 2 < wire.size(); ++i) {
    if (wire[i].byte == 0x90 + kChannel) ons.push_back(wire[i + 1]);
    if (wire[i].byte == 0x80 + kChannel) offs.push_back(wire[i + 1]);
    if (wire[i].byte == 0x90 + kChannel || wire[i].byte == 0x80 + kChannel) {
      EXPECT_EQ(wire[i + 2].byte, 64);
    }
  }
  ASSERT_EQ(ons.size(), 13u);
  ASSERT_EQ(offs.size(), 13u);
  for (int n = 0; n < 13; ++n) {
    EXPECT_EQ(ons[n].byte, 48 + n);
    EXPECT_EQ(offs[n].byte, 48 + n);
  }
  // The first note on waits on the wire behind the tail of the dump; from then on each note
  // off is handed to an idle wire 500 ms after its note on was, and the next note on follows
  // it three byte times (960 us) later.
  EXPECT_GT(offs[0].start - ons[0].start, 480000u);
  for (int n = 1; n < 13; ++n) {
    EXPECT_EQ(offs[n].start - ons[n].start, 500000u - 960u) << n;
    EXPECT_EQ(ons[n].start - offs[n - 1].start, 960u) << n;
  }
  EXPECT_TRUE(errors.empty()) << "sends never time out";
  EXPECT_EQ(esq->notesOn, 0);
}

TEST_F(TransferTest, ReceivePatchJoinsTheNybbles) {
  formats::Patch sent = Numbered(4);
  sent.bytes[0] = 0xC3;  // 0x03 then 0x0C on the wire
  std::memcpy(esq->editBuffer, sent.bytes, formats::patchSize);
  formats::Patch got;
  EXPECT_TRUE(library::ReceivePatch(got));
  EXPECT_EQ(got, sent);
  Bytes request = {0xF0, 0x0F, 0x02, kChannel, 0x09, 0xF7};
  EXPECT_EQ(WireBytes(), request);
  EXPECT_TRUE(errors.empty());
}

TEST_F(TransferTest, ReceivePatchTimeOutLeavesTheBufferAlone) {
  esq->faults.silent = true;
  formats::Patch buffer = Numbered(5);
  EXPECT_FALSE(library::ReceivePatch(buffer));
  EXPECT_EQ(buffer, Numbered(5));
  EXPECT_EQ(errors, std::vector<std::string>{"MIDI Timeout."});
}

// After "MIDI Timeout." or a data error the second row says what is likely behind it, from what
// came in and from a device inquiry asked then (a second at most on top of the time-out).
TEST_F(TransferTest, TheSecondRowGivesTheLikelyCauseForEachSetUpAndFault) {
  const std::string kNothing = "Nothing came back: check the cables; vdesq --probe.";
  const std::string kDamaged = "Answers arrive damaged (the cable?): vdesq --probe.";
  struct Case {
    const char* variant;  // the virtual synthesizer's set-up; vdesq is set to channel 3, ESQ-1
    const char* error;    // "": the patch arrives
    std::string cause;
  } cases[] = {
      {"esq1,channel=3", "", ""},
      {"esq1,channel=3,late=1000", "", ""},
      {"esq1,channel=3,sysex=off", "MIDI Timeout.", "It hears, but its SysEx seems off: vdesq --probe."},
      {"esq1,channel=5", "MIDI Timeout.", "It is on MIDI channel 5, not 3: vdconfig item 6."},
      {"sq80,channel=12,sysex=off", "MIDI Timeout.", "It is on MIDI channel 12, not 3: vdconfig item 6."},
      {"esqm,channel=3,sysex=off", "MIDI Timeout.", "It is an ESQ-M, not an ESQ-1: vdconfig item 11."},
      {"esq1,channel=3,software=2.2,sysex=off", "MIDI Timeout.", kNothing},
      {"esq1,channel=3,silent", "MIDI Timeout.", kNothing},
      {"esq1,channel=3,wrong-channel", "MIDI data error.", "It replied on channel 4, not 3: vdesq --probe."},
      {"esq1,channel=3,garbage-every=100", "MIDI data error.", kDamaged},
      {"esq1,channel=3,drop-every=50", "MIDI data error.", kDamaged},
      {"esq1,channel=3,garbage-every=3", "MIDI data error.", kDamaged},
  };
  for (const Case& c : cases) {
    synth::Setup setup;
    std::string problem;
    ASSERT_TRUE(synth::ParseSimVariant(c.variant, setup, problem)) << problem;
    PlugCable(std::make_unique<synth::SimTransport>(setup, 0));
    midi::MidiSetShowCause(ui::ShowErrorWithCause);
    errors.clear();
    causes.clear();
    formats::Patch buffer;
    uint64_t start = machine::Now();
    bool arrived = library::ReceivePatch(buffer);
    uint64_t took = machine::Now() - start;
    EXPECT_EQ(arrived, !*c.error) << c.variant;
    EXPECT_EQ(errors, *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << c.variant;
    EXPECT_EQ(causes, *c.error ? std::vector<std::string>{c.cause} : std::vector<std::string>{}) << c.variant;
    EXPECT_LT(took, midi::kMidiTimeoutTicks * 54925u + midi::kMpuWaitUs + 1000000u) << c.variant;
    machine::AdvanceClock(3000000);
  }
}

// Answers played from the far end of a plain cable.
class ScriptedAnswer : public TransferTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    config::settings.midiChannel = kChannel + 1;
    PlugCable(std::make_unique<testcable::RecordingCable>());
    AnswerErrors();
  }
  // A single program answer with `pairs` nybble pairs of byte i = i, arriving after the request.
  static void Answer(int pairs) {
    Bytes m = {0xF0, 0x0F, 0x02, kChannel, 0x01};
    for (int i = 0; i < pairs; ++i) {
      m.push_back(static_cast<uint8_t>(i & 0x0F));
      m.push_back(static_cast<uint8_t>((i >> 4) & 0x0F));
    }
    m.push_back(0xF7);
    // After the 1/3 s that MidiPrepare's UART command waits in vain for its acknowledgement.
    uint64_t at = machine::Now() + 400000;
    for (uint8_t b : m) testcable::FromSynthAt(at += 320, b);
  }
};

// Bytes that come but answer nothing: the cause says MIDI comes in, not that nothing does.
TEST_F(ScriptedAnswer, ATimeOutAfterBytesThatAnsweredNothingSaysSo) {
  midi::MidiSetShowCause(ui::ShowErrorWithCause);
  uint64_t at = machine::Now() + 400000;
  for (int i = 0; i < 50; ++i) testcable::FromSynthAt(at += 100000, static_cast<uint8_t>(0x90 + (i % 3 ? 0x10 : 0)));
  formats::Patch buffer;
  EXPECT_FALSE(library::ReceivePatch(buffer));
  EXPECT_EQ(errors, std::vector<std::string>{"MIDI Timeout."});
  EXPECT_EQ(causes, std::vector<std::string>{"MIDI came in, but no answer to it: vdesq --probe."});
}

TEST_F(ScriptedAnswer, ReceivePatchStoresOnlyAWholePatch) {
  struct Case {
    int pairs;
    bool whole;
  };
  // Pairs beyond the 102nd, or fewer, are an answer that is not a patch: nothing is stored.
  for (Case c : {Case{102, true}, Case{150, false}, Case{101, false}, Case{0, false}}) {
    errors.clear();
    struct {
      formats::Patch buffer;
      uint8_t guard[16];
    } place;
    place.buffer = Numbered(6);
    std::memset(place.guard, 0xEE, sizeof place.guard);
    Answer(c.pairs);
    EXPECT_EQ(library::ReceivePatch(place.buffer), c.whole) << c.pairs;
    if (c.whole) {
      for (std::size_t i = 0; i < formats::patchSize; ++i) EXPECT_EQ(place.buffer.bytes[i], i) << c.pairs;
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_EQ(place.buffer, Numbered(6)) << c.pairs;
      EXPECT_EQ(errors, std::vector<std::string>{"MIDI data error."}) << c.pairs;
    }
    for (uint8_t g : place.guard) EXPECT_EQ(g, 0xEE);
    machine::AdvanceClock(500000);
  }
}

TEST_F(TransferTest, ABankArrivesEqualToTheSynthesizersProgramsWithTheHighlightWalkingDown) {
  Make('B');
  std::vector<std::vector<int>> seen;
  for (uint64_t ms : {700, 1300, 2000}) machine::PostEvent(ms * 1000, [&] { seen.push_back(HighlightedPatches('A')); });
  library::ReceiveBank('A');
  library::Bank* a = library::BankAt('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(BankBytes(a), Programs());
  EXPECT_EQ(library::banks.activeBank, 'A');
  EXPECT_EQ(a->saved, 0);
  EXPECT_TRUE(errors.empty());
  // One highlighted name at each look, further down each time.
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& s : seen) ASSERT_EQ(s.size(), 1u);
  EXPECT_GT(seen[0][0], 1);
  EXPECT_LT(seen[0][0], seen[1][0]);
  EXPECT_LT(seen[1][0], seen[2][0]);
  EXPECT_EQ(HighlightedPatches('A'), std::vector<int>{1});
  Bytes request = KeyMessage(38);
  for (uint8_t b : {0xF0, 0x0F, 0x02, int{kChannel}, 0x0A, 0xF7}) request.push_back(static_cast<uint8_t>(b));
  EXPECT_EQ(WireBytes(), request);
}

TEST_F(TransferTest, TheProgramsReadFillsFortyPatchesTellingEachArrivalAndDrawsNothing) {
  std::vector<uint8_t> screen(video::ColourBuffer(), video::ColourBuffer() + video::kColourBytes);
  formats::Patch patches[library::kPatchesPerBank] = {};
  std::vector<int> arrivals;
  library::ProgramsRead read = library::ReadAllPrograms(patches, [&](int p) { arrivals.push_back(p); });
  EXPECT_EQ(read.received, library::kPatchesPerBank);
  EXPECT_TRUE(read.framed);
  EXPECT_FALSE(read.aborted || read.dataError || read.shortened);
  std::vector<int> inOrder(library::kPatchesPerBank);
  for (int i = 0; i < library::kPatchesPerBank; ++i) inOrder[i] = i + 1;
  EXPECT_EQ(arrivals, inOrder);
  EXPECT_EQ(Bytes(&patches[0].bytes[0], &patches[0].bytes[0] + sizeof patches), Programs());
  EXPECT_EQ(std::vector<uint8_t>(video::ColourBuffer(), video::ColourBuffer() + video::kColourBytes), screen)
      << "the screen is the caller's";
}

TEST_F(TransferTest, EscapeStopsTheReceiveAfterThePairInHand) {
  uint64_t arrived = 0;  // bytes of the answer off the cable when ESC is pressed
  machine::PostEvent(1000000, [&] {
    arrived = mpu401::Cable()->BytesReceived();
    host.After(1);
    host.Key(kEsc);
  });
  library::ReceiveBank('A');
  EXPECT_EQ(errors, std::vector<std::string>{"Receive aborted."});
  library::Bank* a = library::BankAt('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->saved, 0);
  EXPECT_EQ(library::banks.activeBank, 'A');
  Bytes got = BankBytes(a), want = Programs();
  std::size_t same = 0;
  while (same < got.size() && got[same] == want[same]) ++same;
  // The patches complete when ESC was queued, and those that the 1.6 pairs of the millisecond
  // until it is handed over, and the pair in hand, completed besides.
  ASSERT_GT(arrived, 5u);
  std::size_t pairs = (arrived - 5) / 2;
  EXPECT_GT(pairs, 500u);
  std::size_t p = same / formats::patchSize;
  EXPECT_GE(p, pairs / formats::patchSize);
  EXPECT_LE(p, (pairs + 3) / formats::patchSize);
  // The patch under way is not stored: from it on, the bank is as a new bank holds it.
  for (std::size_t q = p; q < 40; ++q)
    for (std::size_t i = 0; i < formats::patchSize; ++i)
      EXPECT_EQ(a->patches[q].bytes[i], i < formats::patchNameSize ? ' ' : 0) << q << " " << i;
}

TEST_F(TransferTest, ATimeOutMidBankKeepsWhatArrived) {
  struct Case {
    const char* what;
    int stallAfter;
    std::size_t kept;  // bytes of the bank that arrived
  };
  const Case cases[] = {
      // Ten programs, three pairs and the low nybble of the fourth, then a stall of 11 s: the
      // ten programs are kept, the one under way is not.
      {"stall", 5 + 204 * 10 + 7, 102 * 10},
      {"silence", 0, 0},
  };
  for (const Case& c : cases) {
    library::ResetBanks();
    errors.clear();
    esq->faults.stallAfter = c.stallAfter;
    esq->faults.stallMs = 11000;
    library::ReceiveBank('A');
    EXPECT_EQ(errors, std::vector<std::string>{"MIDI Timeout."}) << c.what;
    library::Bank* a = library::BankAt('A');
    if (c.kept == 0) {
      // Nothing kept: no empty bank stays behind.
      EXPECT_EQ(a, nullptr) << c.what;
      EXPECT_EQ(library::banks.activeBank, 0);
      EXPECT_EQ(library::banks.bankCount, 0);
      Drain();
      machine::AdvanceClock(12000000);
      continue;
    }
    ASSERT_NE(a, nullptr) << c.what;
    EXPECT_EQ(a->saved, 0) << c.what;
    EXPECT_EQ(library::banks.activeBank, 'A');
    Bytes got = BankBytes(a), want = Programs();
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(c.kept), want.begin())) << c.what;
    // Nothing of the patch under way at the time-out is stored.
    std::size_t p = c.kept / formats::patchSize;
    for (std::size_t i = 0; i < formats::patchSize; ++i)
      EXPECT_EQ(a->patches[p].bytes[i], i < formats::patchNameSize ? ' ' : 0) << c.what;
    EXPECT_FALSE(midi::MidiTimedOut());
    Drain();
    machine::AdvanceClock(12000000);
  }
}

TEST_F(TransferTest, ReceiveBankWithoutMemoryCreatesNothing) {
  heap::SetLimit(heap::MemAvail() - heap::MaxAvail() + 9000);
  library::ReceiveBank('A');
  EXPECT_EQ(errors, std::vector<std::string>{"Out of memory."});
  EXPECT_EQ(library::BankAt('A'), nullptr);
  Bytes keyOnly = KeyMessage(38);
  EXPECT_EQ(WireBytes(), keyOnly) << "nothing requested";
}

TEST_F(TransferTest, TransmitBankSendsTheFortyPatchesAsOneDump) {
  library::Bank* b = Make('A');
  for (int p = 0; p < 40; ++p) b->patches[p] = Numbered(static_cast<uint8_t>(p));
  b->saved = 1;
  AnswerWhenAsked("Read them back to check?", "n");  // no check this time
  EXPECT_TRUE(library::TransmitBank('A'));
  Drain();
  Bytes bank = BankBytes(b);
  // The programs key first: the synthesizer takes a bank only on a program page.
  Bytes expected = KeyMessage(38);
  expected.insert(expected.end(), {0xF0, 0x0F, 0x02, kChannel, 0x02});
  for (uint8_t v : bank) {
    expected.push_back(v & 0x0F);
    expected.push_back(v >> 4);
  }
  expected.push_back(0xF7);
  EXPECT_EQ(WireBytes(), expected);
  EXPECT_EQ(Programs(), bank);
  EXPECT_EQ(b->saved, 1);
  EXPECT_TRUE(errors.empty());
}

// A cable pulled out in the middle of a bank transmit (the far end closed, the device gone, a
// write refused) ends it at once and says so; the next transmit reaches the synthesizer again.
TEST_F(TransferTest, ATransmitWhoseCableIsPulledStopsAtOnceAndSaysSo) {
  library::Bank* b = Make('A');
  for (int p = 0; p < 40; ++p) b->patches[p] = Numbered(static_cast<uint8_t>(p));
  for (int takes : {0, 10, 3000, 7000}) {
    synth::VirtualEsq& synth = PlugSynth(synth::Model::kEsq1, kChannel);
    Bytes before = Programs(synth);
    synth.faults.hangUpAfter = takes;
    errors.clear();
    uint64_t start = machine::Now();
    library::TransmitBank('A');
    uint64_t took = machine::Now() - start;
    EXPECT_EQ(errors, std::vector<std::string>{"Connection to the synthesizer lost."}) << takes;
    // Not the 2.6 s of the whole bank: the transmit ends with the bytes the cable took (and
    // the card's wait for an answer to its command at the start, on this clock).
    EXPECT_LT(took, takes * midi_transport::kByteTimeUs + midi::kMpuWaitUs + 100000u) << takes;
    EXPECT_EQ(Programs(synth), before) << takes;

    synth.faults.hangUpAfter = -1;
    errors.clear();
    AnswerWhenAsked("Read them back to check?", "n");
    library::TransmitBank('A');
    Drain();
    EXPECT_TRUE(errors.empty()) << takes;
    EXPECT_EQ(Programs(synth), BankBytes(b)) << takes;
  }
}

// Bank Transmit reads the bank back when asked and says whether the synthesizer took it: over
// its set-ups and faults, what it ends with and what its programs hold.
TEST_F(TransferTest, ATransmittedBankIsReadBackAndComparedProgramByProgram) {
  library::Bank* b = Make('A');
  for (int p = 0; p < 40; ++p) b->patches[p] = Numbered(static_cast<uint8_t>(p));
  struct Case {
    const char* variant;  // vdesq is set to channel 3
    uint8_t model;        // the configured synthesizer
    bool taken;           // the synthesizer's programs are the bank's afterwards
    std::string error, cause, notice;
  } cases[] = {
      {"esq1,channel=3", 0, true, "", "", "All 40 programs match."},
      // Another page shown: the programs key brings a program page first.
      {"esq1,channel=3,page=other", 0, true, "", "", "All 40 programs match."},
      {"sq80,channel=3,page=other", 2, true, "", "", "All 40 programs match."},
      // An ESQ-M set up as an ESQ-1 never hears the ESQ-1's programs key.
      {"esqm,channel=3,page=other", 0, false, "None of the 40 programs match: the synthesizer did not take the bank.",
       "", ""},
      {"esq1,channel=3,garbage-every=100", 0, true, "MIDI data error: the bank was sent, not checked.",
       "Answers arrive damaged (the cable?): vdesq --probe.", ""},
      {"esq1,channel=3,sysex=off", 0, false, "MIDI Timeout.", "It hears, but its SysEx seems off: vdesq --probe.", ""},
  };
  for (const Case& c : cases) {
    synth::Setup setup;
    std::string problem;
    ASSERT_TRUE(synth::ParseSimVariant(c.variant, setup, problem)) << problem;
    auto sim = std::make_unique<synth::SimTransport>(setup, 0);
    synth::VirtualEsq& synth = sim->esq();
    PlugCable(std::move(sim));
    midi::MidiSetShowCause(ui::ShowErrorWithCause);
    config::settings.synthModel = c.model;
    errors.clear();
    causes.clear();
    std::string notice;
    AnswerWhenAsked("Read them back to check?", "y");
    // The help line of the menu that follows.
    const ui::MenuItem rows[] = {{"Transmit", "[Bank] Transmit bank to synthesizer"}};
    EXPECT_TRUE(library::TransmitBank('A')) << c.variant;
    machine::PostEvent(5000, [&] {
      notice = Text(2, 2, 60);
      while (!notice.empty() && notice.back() == ' ') notice.pop_back();
      host.Key(kEsc);
    });
    uint16_t selection = 1;
    ui::MenuBar(selection, rows);
    EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error}) << c.variant;
    EXPECT_EQ(causes, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.cause}) << c.variant;
    EXPECT_EQ(notice, c.notice.empty() ? "[Bank] Transmit bank to synthesizer" : c.notice) << c.variant;
    EXPECT_EQ(Programs(synth) == BankBytes(b), c.taken) << c.variant;
    config::settings.synthModel = 0;
    machine::AdvanceClock(3000000);
  }
}

// ESC is taken between the bytes of a bank transmit: the dump is closed at once, so the
// synthesizer drops it whole and keeps its programs; the window's highlight is back in place.
TEST_F(TransferTest, EscapeEndsABankTransmitBetweenBytesAndClosesTheDump) {
  library::Bank* b = Make('A');
  for (int p = 0; p < 40; ++p) b->patches[p] = Numbered(static_cast<uint8_t>(p));
  Bytes before = Programs();
  host.After(1000);
  host.Key(kEsc);
  uint64_t start = machine::Now();
  EXPECT_FALSE(library::TransmitBank('A'));
  uint64_t took = machine::Now() - start;
  Drain();
  EXPECT_EQ(errors, std::vector<std::string>{"Transmit aborted."});
  EXPECT_LT(took, 1500000u) << "not the whole bank's 2.6 s";
  Bytes sent = WireBytes();
  ASSERT_GT(sent.size(), 1000u);
  EXPECT_LT(sent.size(), 8166u);
  EXPECT_EQ(sent.back(), 0xF7) << "the dump is closed";
  EXPECT_EQ(Programs(), before) << "a dump cut short is dropped whole";
  EXPECT_EQ(HighlightedPatches('A'), std::vector<int>{b->currentPatch});
}

TEST(ProgramsMatchText, SaysWhichProgramsDiffer) {
  formats::Patch sent[40], back[40];
  for (int p = 0; p < 40; ++p) sent[p].bytes[10] = back[p].bytes[10] = static_cast<uint8_t>(p);
  struct Case {
    std::vector<int> changed;
    const char* text;
  } cases[] = {
      {{}, "All 40 programs match."},
      {{7}, "Program 7 differs from what was sent."},
      {{3, 40}, "Programs 3 and 40 differ from what was sent."},
      {{1, 2, 3}, "Programs 1, 2 and 3 differ from what was sent."},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Programs 1, 2, 3, 4, 5, 6, 7, 8 and 2 more differ from what was sent."},
  };
  for (const Case& c : cases) {
    formats::Patch changed[40];
    std::copy(back, back + 40, changed);
    for (int p : c.changed) changed[p - 1].bytes[101] ^= 1;
    EXPECT_EQ(library::ProgramsMatchText(sent, changed), c.text);
  }
  for (formats::Patch& p : back) p.bytes[0] = 'X';
  EXPECT_EQ(library::ProgramsMatchText(sent, back), "None of the 40 programs match: the synthesizer did not take the bank.");
}

// A cable whose far end takes the first `takes` bytes and then stops reading: the rest stays
// in the cable's backlog.
class StalledCable : public midi_transport::Transport {
 public:
  explicit StalledCable(std::size_t takes) : takes_(takes) {}
  void Connect(midi_transport::ByteSink) override {}
  void Send(uint8_t byte, uint64_t) override { sent.push_back(byte); }
  std::string Describe() const override { return "stalled cable"; }
  uint64_t BytesReceived() const override { return 0; }
  std::size_t Backlog() const override { return sent.size() > takes_ ? sent.size() - takes_ : 0; }
  Bytes sent;

 private:
  std::size_t takes_;
};

TEST_F(TransferTest, ATransmitToAPeerThatStopsReadingEndsWithTheTimeOutOrAtEscape) {
  library::Bank* b = Make('A');
  for (int p = 0; p < 40; ++p) b->patches[p] = Numbered(static_cast<uint8_t>(p));
  Bytes dump = KeyMessage(38);
  dump.insert(dump.end(), {0xF0, 0x0F, 0x02, kChannel, 0x02});
  for (uint8_t v : BankBytes(b)) {
    dump.push_back(v & 0x0F);
    dump.push_back(v >> 4);
  }
  dump.push_back(0xF7);
  struct Case {
    bool escape;  // typed a second into the stall
    const char* report;
  };
  for (const Case& c : {Case{false, "MIDI Timeout."}, Case{true, "Transmit aborted."}}) {
    auto cable = std::make_unique<StalledCable>(3000);
    StalledCable* stalled = cable.get();
    PlugCable(std::move(cable));
    midi::MidiSetSendStop(library::EscapeTypedNow);
    errors.clear();
    uint64_t start = machine::Now();
    // 3000 bytes leave in 0.96 s; from then on the backlog fills and the card stays busy.
    if (c.escape) machine::PostEvent(2500000, [this] {
      host.After(1);
      host.Key(kEsc);
    });
    library::TransmitBank('A');
    uint64_t took = machine::Now() - start;
    EXPECT_EQ(errors, std::vector<std::string>{c.report});
    // What went out is the dump's beginning, every byte of it; the rest never went.
    ASSERT_LT(stalled->sent.size(), dump.size()) << c.report;
    EXPECT_GT(stalled->sent.size(), 3000u) << c.report;
    EXPECT_TRUE(std::equal(stalled->sent.begin(), stalled->sent.end(), dump.begin())) << c.report;
    if (c.escape) EXPECT_LT(took, 2500000 + midi::kMidiSendStallUs) << "ESC ends the wait";
    else EXPECT_GT(took, midi::kMidiSendStallUs) << "the cable is given its time";
    EXPECT_FALSE(midi::MidiTimedOut());
  }
}

// Faults on the synthesizer's answers: a bank keeps exactly the patches that came whole
// before the first wrong byte, and says so, with the likely cause under it.
TEST_F(TransferTest, AFaultyBankAnswerKeepsOnlyThePatchesBeforeTheFault) {
  const std::string kDamaged = "Answers arrive damaged (the cable?): vdesq --probe.";
  struct Case {
    const char* what;
    synth::Faults faults;
    int kept;  // patches equal to the synthesizer's, from 1; the rest as a new bank holds them
    std::string error;
    std::string cause;  // on the second row
  };
  auto faults = [](int garbage, int drop, bool wrongChannel) {
    synth::Faults f;
    f.garbageEvery = garbage;
    f.dropEvery = drop;
    f.wrongChannel = wrongChannel;
    return f;
  };
  const Case cases[] = {
      // Byte 1000 of the answer is nybble 995: patch 5 is under way.
      {"garbage every 1000th", faults(1000, 0, false), 4, "MIDI data error in patch 5.", kDamaged},
      {"garbage every 97th", faults(97, 0, false), 0, "MIDI data error in patch 1.", kDamaged},
      // A lost byte shifts every pair after it, at a place nobody can know: nothing is kept.
      {"drop every 1000th", faults(0, 1000, false), 0, "MIDI data error.", kDamaged},
      {"drop every 97th", faults(0, 97, false), 0, "MIDI data error.", kDamaged},
      // Only the F7 is lost: the forty patches are whole; the end never comes.
      {"the end mark dropped", faults(0, 8166, false), 40, "MIDI Timeout.", ""},
      // The F7 garbled: the forty patches came whole before it.
      {"the end mark garbled", faults(8166, 0, false), 40, "MIDI data error.", kDamaged},
      {"another channel", faults(0, 0, true), 0, "MIDI data error.", "It replied on channel 4, not 3: vdesq --probe."},
  };
  library::Bank blank{};
  for (formats::Patch& p : blank.patches) std::memset(p.bytes, ' ', formats::patchNameSize);
  for (const Case& c : cases) {
    library::ResetBanks();
    errors.clear();
    esq->faults = c.faults;
    causes.clear();
    library::ReceiveBank('A');
    library::Bank* a = library::BankAt('A');
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.what;
    EXPECT_EQ(causes, std::vector<std::string>{c.cause}) << c.what;
    if (c.kept == 0) {
      EXPECT_EQ(a, nullptr) << c.what << ": a receive that kept nothing leaves no bank";
      machine::AdvanceClock(12000000);
      continue;
    }
    ASSERT_NE(a, nullptr) << c.what;
    EXPECT_EQ(a->saved, 0) << c.what;
    for (int p = 0; p < 40; ++p) {
      const uint8_t* want = p < c.kept ? esq->programs[p] : blank.patches[p].bytes;
      EXPECT_EQ(std::memcmp(a->patches[p].bytes, want, formats::patchSize), 0) << c.what << ": patch " << p + 1;
    }
    machine::AdvanceClock(12000000);
  }
}

TEST_F(TransferTest, AFaultyPatchAnswerStoresNothingAndSaysSo) {
  std::memcpy(esq->editBuffer, Numbered(9).bytes, formats::patchSize);
  struct Case {
    const char* what;
    int garbage, drop;
    bool wrongType;
  };
  const Case cases[] = {{"garbage", 50, 0, false}, {"a byte lost", 0, 150, false}, {"a byte lost at the end", 0, 210, false}};
  for (const Case& c : cases) {
    errors.clear();
    esq->faults = synth::Faults{};
    esq->faults.garbageEvery = c.garbage;
    esq->faults.dropEvery = c.drop;
    formats::Patch buffer = Numbered(5);
    EXPECT_FALSE(library::ReceivePatch(buffer)) << c.what;
    EXPECT_EQ(buffer, Numbered(5)) << c.what;
    // The lost F7 leaves the receive waiting for it.
    EXPECT_EQ(errors, std::vector<std::string>{c.drop == 210 ? "MIDI Timeout." : "MIDI data error."}) << c.what;
    machine::AdvanceClock(12000000);
  }
}

// An answer that ESC or a time-out left half read goes on arriving; the next receive takes its
// own answer, not that tail.
TEST_F(TransferTest, TheNextReceiveIsNotFedTheTailOfAnAbortedOne) {
  machine::PostEvent(700000, [&] {
    host.After(1);
    host.Key(kEsc);
  });
  library::ReceiveBank('A');
  EXPECT_EQ(errors, std::vector<std::string>{"Receive aborted."});
  errors.clear();
  library::ReceiveBank('B');
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(BankBytes(library::BankAt('B')), Programs());

  // A stall longer than the time-out, and a patch asked for 3.7 s after it.
  errors.clear();
  esq->faults.stallAfter = 1000;
  esq->faults.stallMs = 12000;
  library::ReceiveBank('C');
  EXPECT_EQ(errors, std::vector<std::string>{"MIDI Timeout."});
  std::memcpy(esq->editBuffer, Numbered(12).bytes, formats::patchSize);
  machine::AdvanceClock(3700000);
  errors.clear();
  formats::Patch got;
  EXPECT_TRUE(library::ReceivePatch(got));
  EXPECT_EQ(got, Numbered(12));
  EXPECT_TRUE(errors.empty());
}

TEST_F(TransferTest, EscapeIsTakenWhileTheFirstByteIsAwaited) {
  esq->faults.silent = true;
  uint64_t start = machine::Now();
  machine::PostEvent(1000000, [&] {
    host.After(1);
    host.Key(kEsc);
  });
  library::ReceiveBank('A');
  EXPECT_EQ(errors, std::vector<std::string>{"Receive aborted."});
  EXPECT_LT(machine::Now() - start, 2000000u) << "not the 10 s of the time-out";
}

TEST_F(TransferTest, TheBankLettersLeaveTheReceiveMessageWhole) {
  Make('B');
  std::string shown;
  machine::PostEvent(1000000, [&] { shown = Text(1, 1, 45); });
  library::ReceiveBank('A');
  EXPECT_EQ(shown, " Receiving to bank [A]. Hit [ESC] to abort...");
}

// Real-time bytes may come anywhere, even inside a dump; they are not data.
TEST_F(ScriptedAnswer, RealTimeBytesInsideAnAnswerAreSkipped) {
  Bytes m = {0xF0, 0xF8, 0x0F, 0x02, kChannel, 0x01};
  for (int i = 0; i < 102; ++i) {
    m.push_back(static_cast<uint8_t>(i & 0x0F));
    if (i % 10 == 0) m.push_back(i % 20 == 0 ? 0xF8 : 0xFE);
    m.push_back(static_cast<uint8_t>((i >> 4) & 0x0F));
  }
  m.push_back(0xFC);
  m.push_back(0xF7);
  uint64_t at = machine::Now() + 400000;
  for (uint8_t b : m) testcable::FromSynthAt(at += 320, b);
  formats::Patch buffer;
  EXPECT_TRUE(library::ReceivePatch(buffer));
  for (std::size_t i = 0; i < formats::patchSize; ++i) EXPECT_EQ(buffer.bytes[i], i);
  EXPECT_TRUE(errors.empty());
}

// A far end that sends only a byte every so often and answers nothing: active sensing, a
// MIDI clock, or noise. Real-time bytes are no answer, so the receive times out ten seconds
// after its request all the same; after a hang-up it ends a second after the last byte that is
// not real-time, and whatever trickles in, once a bank dump begun at the hang-up would have
// ended. The drain before the request is not held up by them either.
TEST_F(ScriptedAnswer, RealTimeBytesNeverKeepAReceiveAlive) {
  struct Case {
    const char* what;
    uint8_t byte;
    uint64_t everyUs;
    uint64_t hangUpAtUs;  // 0: none
    uint64_t mostUs;      // the receive is over this long after it began
  };
  constexpr uint64_t kBankWireUs = 8166 * 320;  // the whole dump on the wire
  const Case cases[] = {
      {"active sensing", 0xFE, 300000, 0, 10500000},
      {"clock", 0xF8, 20000, 0, 10500000},
      {"active sensing, hung up", 0xFE, 300000, 3000000, 3000000 + 1100000},
      {"clock, hung up", 0xF8, 20000, 3000000, 3000000 + 1100000},
      {"a data byte every half second, hung up", 0x01, 500000, 3000000, 3000000 + kBankWireUs + 1600000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    library::ResetBanks();
    errors.clear();
    uint64_t began = machine::Now();
    // The far end goes on for two minutes, far longer than any receive may wait.
    for (uint64_t at = began + c.everyUs; at < began + 120000000; at += c.everyUs) testcable::FromSynthAt(at, c.byte);
    if (c.hangUpAtUs) {
      host.After(static_cast<unsigned>(c.hangUpAtUs / 1000));
      host.HangUp();
    }
    bool hungUp = false;
    try {
      library::ReceiveBank('A');
    } catch (const machine::HostLost&) {
      hungUp = true;
    }
    uint64_t took = machine::Now() - began;
    EXPECT_LT(took, c.mostUs);
    EXPECT_GE(took, c.hangUpAtUs ? c.hangUpAtUs : 9800000);
    EXPECT_EQ(hungUp, c.hangUpAtUs != 0);
    if (!hungUp) {
      EXPECT_EQ(errors, std::vector<std::string>{"MIDI Timeout."});
    }
    EXPECT_EQ(library::BankAt('A'), nullptr) << "nothing arrived: no bank stays";
    // The rest of the stream goes by before the next case.
    machine::SetHost(&host);
    machine::AdvanceClock(121000000);
    Unplug();
    PlugCable(std::make_unique<testcable::RecordingCable>());
  }
}

// A status byte inside the data, or a header of another message type, is refused.
TEST_F(ScriptedAnswer, AStatusByteOrAnotherTypeIsADataError) {
  struct Case {
    const char* what;
    std::size_t at;  // position in the answer
    uint8_t byte;
  };
  const Case cases[] = {{"note on inside", 40, 0x90}, {"another type", 4, 0x02}, {"a nybble of 16", 100, 0x10}};
  for (const Case& c : cases) {
    errors.clear();
    Bytes m = {0xF0, 0x0F, 0x02, kChannel, 0x01};
    for (int i = 0; i < 102; ++i) {
      m.push_back(static_cast<uint8_t>(i & 0x0F));
      m.push_back(static_cast<uint8_t>((i >> 4) & 0x0F));
    }
    m.push_back(0xF7);
    m[c.at] = c.byte;
    uint64_t at = machine::Now() + 400000;
    for (uint8_t b : m) testcable::FromSynthAt(at += 320, b);
    formats::Patch buffer = Numbered(3);
    EXPECT_FALSE(library::ReceivePatch(buffer)) << c.what;
    EXPECT_EQ(buffer, Numbered(3)) << c.what;
    EXPECT_EQ(errors, std::vector<std::string>{"MIDI data error."}) << c.what;
    machine::AdvanceClock(500000);
  }
}

// A bank answer with a pair too many ran on past its end: bytes were added at a place nobody
// can know, so none of its patches is kept.
TEST_F(ScriptedAnswer, ABankAnswerThatRunsOnKeepsNothing) {
  Bytes m = {0xF0, 0x0F, 0x02, kChannel, 0x02};
  for (int i = 0; i < 40 * 102 + 1; ++i) {
    m.push_back(static_cast<uint8_t>(i & 0x0F));
    m.push_back(static_cast<uint8_t>((i >> 4) & 0x0F));
  }
  m.push_back(0xF7);
  uint64_t at = machine::Now() + 400000;
  for (uint8_t b : m) testcable::FromSynthAt(at += 320, b);
  library::ReceiveBank('A');
  EXPECT_EQ(errors, std::vector<std::string>{"MIDI data error."});
  EXPECT_EQ(library::BankAt('A'), nullptr) << "none kept: no bank stays";
  EXPECT_EQ(library::banks.bankCount, 0);
}

}  // namespace
}  // namespace banktest
