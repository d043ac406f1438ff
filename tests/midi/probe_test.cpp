// Finding the synthesizer: the device inquiry and the program requests, with the virtual ESQ-1
// and with cables that answer what a test scripts, on the virtual clock.
#include "midi/probe.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "synth/sim_transport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Reply = std::function<Bytes(const Bytes& message)>;

// A far end that answers each whole message it receives (F0 to F7) with what `reply` gives,
// at the wire's pace, starting when the message's last byte has arrived.
class ScriptedCable : public midi_transport::Transport {
 public:
  explicit ScriptedCable(Reply reply) : reply_(std::move(reply)) {}
  void Connect(midi_transport::ByteSink sink) override { sink_ = sink; }
  void Send(uint8_t byte, uint64_t startUs) override {
    if (byte == 0xF0) incoming_.clear();
    incoming_.push_back(byte);
    if (byte != 0xF7) return;
    Bytes reply = reply_(incoming_);
    out_.insert(out_.end(), reply.begin(), reply.end());
    if (!pumping_ && !out_.empty()) {
      pumping_ = true;
      machine::PostEventAt(startUs + 2 * midi_transport::kByteTimeUs, [this] { Pump(); });
    }
  }
  std::string Describe() const override { return "scripted cable"; }
  uint64_t BytesReceived() const override { return 0; }

 private:
  // One byte a wire's byte time, one event at a time.
  void Pump() {
    sink_(out_.front());
    out_.pop_front();
    pumping_ = !out_.empty();
    if (pumping_) machine::PostEvent(midi_transport::kByteTimeUs, [this] { Pump(); });
  }
  Reply reply_;
  midi_transport::ByteSink sink_ = nullptr;
  Bytes incoming_;
  std::deque<uint8_t> out_;
  bool pumping_ = false;
};

// A cable that hands on each SysEx message only whole, when its last byte has come, as a JACK
// client takes what a bridge or a paced sender gathered into one event.
midi_transport::ByteSink wholeSink = nullptr;
Bytes wholeGathered;
class WholeMessageCable : public midi_transport::Transport {
 public:
  explicit WholeMessageCable(std::unique_ptr<midi_transport::Transport> inner) : inner_(std::move(inner)) {}
  void Connect(midi_transport::ByteSink sink) override {
    wholeSink = sink;
    wholeGathered.clear();
    inner_->Connect([](uint8_t byte) {
      if (byte == 0xF0) wholeGathered.clear();
      if (byte != 0xF0 && wholeGathered.empty()) return wholeSink(byte);
      wholeGathered.push_back(byte);
      if (byte != 0xF7) return;
      for (uint8_t b : wholeGathered) wholeSink(b);
      wholeGathered.clear();
    });
  }
  void Send(uint8_t byte, uint64_t startUs) override { inner_->Send(byte, startUs); }
  std::string Describe() const override { return "whole-message cable"; }
  uint64_t BytesReceived() const override { return inner_->BytesReceived(); }

 private:
  std::unique_ptr<midi_transport::Transport> inner_;
};

Bytes Answer(uint8_t channel, uint8_t member, uint8_t a, uint8_t b) {
  return {0xF0, 0x7E, channel, 0x06, 0x02, 0x0F, 0x02, 0x00, member, 0x00, 0x00, 0x00, a, b, 0xF7};
}
const Bytes kInquiry = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

std::vector<uint64_t> progressAt;  // clock time at each channel of the search
std::vector<int> progressChannels;
void Progress(int channel, int) {
  progressAt.push_back(machine::Now());
  progressChannels.push_back(channel);
}

class Probe : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    midi::mpuDriver = midi::MpuDriver{};
    config::settings = config::Settings{};
    progressAt.clear();
    progressChannels.clear();
  }
  void TearDown() override {
    midi::MpuRemove();
    mpu401::Unplug();
    midi::mpuDriver = midi::MpuDriver{};
    config::settings = config::Settings{};
    machine::ResetForTests();
  }
  midi::ProbeResult Run(std::unique_ptr<midi_transport::Transport> cable) {
    mpu401::Plug(0x330, 2, std::move(cable));
    EXPECT_TRUE(midi::MidiOpen());
    started = machine::Now();
    midi::ProbeResult r = midi::ProbeSynthesizer(Progress);
    took = machine::Now() - started;
    return r;
  }
  // The set-up as VDESQ_MIDI=sim takes it, faults included; `faults` in place of its own.
  midi::ProbeResult RunSim(const char* variant, const synth::Faults* faults = nullptr) {
    synth::Setup setup;
    std::string error;
    EXPECT_TRUE(synth::ParseSimVariant(variant, setup, error)) << error;
    if (faults) setup.faults = *faults;
    return Run(std::make_unique<synth::SimTransport>(setup, 0));
  }
  uint64_t started = 0, took = 0;
};

std::string Found(const midi::ProbeResult& r) {
  std::string s = r.inquiry ? std::string(formats::MemberName(r.inquiry->member)) + " " +
                                  formats::VersionText(r.inquiry->major, r.inquiry->minor) + " on " +
                                  std::to_string(r.inquiry->channel + 1)
                            : "no inquiry answer";
  if (r.answeredAs) s += ", answered as " + std::to_string(r.answeredAs) + " when " + std::to_string(r.askedOn) + " was asked";
  return s + ", program on " + std::to_string(r.channel) + (r.echoed ? ", echoed" : "") + (r.heard ? ", heard" : "") +
         (r.damaged ? ", damaged" : "");
}

TEST_F(Probe, TheVirtualSynthesizerInEachSetUp) {
  struct Case {
    const char* variant;
    const char* found;
    int searched;  // channels asked in turn after the one the inquiry answer named
    int last;      // the last of them
  } cases[] = {
      {"esq1", "ESQ-1 3.50 on 1, program on 1", 0, 0},
      {"esqm,channel=9", "ESQ-M 3.50 on 9, program on 9", 0, 0},
      {"sq80,software=1.6", "SQ-80 1.60 on 1, program on 1", 0, 0},
      {"esq1,sysex=off,channel=4", "ESQ-1 3.50 on 4, program on 0", 15, 16},
      {"esq1,page=other", "ESQ-1 3.50 on 1, program on 1", 0, 0},
      {"sq80,inquiry=major-first", "SQ-80 1.80 on 1, program on 1", 0, 0},
      {"esq1,software=2.2,channel=7", "no inquiry answer, program on 7", 7, 7},
      {"esq1,software=2.2,sysex=off", "no inquiry answer, program on 0", 16, 16},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(Found(RunSim(c.variant)), c.found) << c.variant;
    EXPECT_EQ(progressChannels.size(), static_cast<std::size_t>(c.searched)) << c.variant;
    if (!progressChannels.empty()) {
      EXPECT_EQ(progressChannels.back(), c.last) << c.variant;
    }
    TearDown();
  }
}

// A program answer counts for the channel it names, never for the one asked when it came: a
// slow synthesizer is found on its own channel, and one that answers as another channel than it
// hears is found on none.
TEST_F(Probe, AnAnswerCountsOnlyForItsOwnChannel) {
  auto late = [](uint32_t ms) {
    synth::Faults f;
    f.stallAfter = 0;  // the pause comes before the first byte of every answer
    f.stallMs = ms;
    return f;
  };
  synth::Faults wrong;
  wrong.wrongChannel = true;
  struct Case {
    const char* variant;
    synth::Faults faults;
    const char* found;
  } cases[] = {
      {"esq1,software=2.2", late(300), "no inquiry answer, program on 1"},
      {"esq1,software=2.2", late(500), "no inquiry answer, program on 1"},
      {"esq1,software=2.2", late(1000), "no inquiry answer, program on 1"},
      {"esq1,software=2.2,channel=6", late(1000), "no inquiry answer, program on 6"},
      {"esq1,software=2.2,channel=16", late(1400), "no inquiry answer, program on 16"},
      // Slower than the wait for a slow answer: the request again waits as long as it took
      // (before, "answered as 1 when 11 was asked": a channel-changing box that is not there).
      {"esq1,software=2.2", late(1600), "no inquiry answer, program on 1"},
      {"esq1,software=2.2,channel=3", late(2500), "no inquiry answer, program on 3"},
      {"esq1", late(300), "ESQ-1 3.50 on 1, program on 1"},
      {"esq1", late(1000), "ESQ-1 3.50 on 1, program on 1"},
      {"sq80,channel=9", late(700), "SQ-80 1.80 on 9, program on 9"},
      {"esq1,sysex=off", late(500), "ESQ-1 3.50 on 1, program on 0"},
      {"esq1", wrong, "ESQ-1 3.50 on 2, answered as 2 when 1 was asked, program on 0"},
      {"esq1,software=2.2,channel=5", wrong, "no inquiry answer, answered as 6 when 5 was asked, program on 0"},
  };
  for (const Case& c : cases) {
    SetUp();
    midi::ProbeResult r = RunSim(c.variant, &c.faults);
    EXPECT_EQ(Found(r), c.found) << c.variant << " " << c.faults.stallMs;
    EXPECT_LE(took, 12000000u) << c.variant << ": the search, a slow answer and the whole bank";
    TearDown();
  }
}

// Once a channel answered, the whole bank is asked for and checked byte by byte: a cable that
// spoils one byte in 700 passes the short answers and fails here.
TEST_F(Probe, TheWholeBankIsAskedForAndCheckedByteByByte) {
  struct Case {
    const char* variant;
    midi::BankCheck bank;
    int from;
  } cases[] = {
      {"esq1", midi::BankCheck::kWhole, 0},
      {"sq80,channel=5,late=500", midi::BankCheck::kWhole, 0},
      {"esq1,software=2.2,late=2500", midi::BankCheck::kWhole, 0},  // as slow as its short answers
      {"esq1,garbage-every=700", midi::BankCheck::kDamaged, 4},  // byte 700: nybble 695, program 4
      {"esq1,garbage-every=5000", midi::BankCheck::kDamaged, 25},
      {"esq1,drop-every=700", midi::BankCheck::kDamaged, 0},     // where the bytes went is not known
      {"esq1,stall-after=3000,stall-ms=5000", midi::BankCheck::kDamaged, 0},
      {"esq1,sysex=off", midi::BankCheck::kNotAsked, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    midi::ProbeResult r = RunSim(c.variant);
    EXPECT_EQ(r.bank, c.bank) << c.variant;
    EXPECT_EQ(r.bankDamagedFrom, c.from) << c.variant;
    if (c.bank == midi::BankCheck::kWhole) {
      EXPECT_GE(took, 8166u * 320u) << c.variant << ": the bank took its time on the wire";
      EXPECT_FALSE(r.heard) << c.variant;
    }
    TearDown();
  }
  // A cable that gives the dump only whole gives its first byte when the wire has carried the
  // last: 2.6 s after the request.
  SetUp();
  midi::ProbeResult whole = Run(std::make_unique<WholeMessageCable>(std::make_unique<synth::SimTransport>(synth::Model::kEsq1, 0)));
  EXPECT_EQ(whole.channel, 1);
  EXPECT_EQ(whole.bank, midi::BankCheck::kWhole);
  TearDown();
  // Without the whole bank, the short checks alone.
  SetUp();
  mpu401::Plug(0x330, 2, std::make_unique<synth::SimTransport>(synth::Model::kEsq1, 0));
  ASSERT_TRUE(midi::MidiOpen());
  midi::ProbeResult r = midi::ProbeSynthesizer(Progress, false);
  EXPECT_EQ(r.channel, 1);
  EXPECT_EQ(r.bank, midi::BankCheck::kNotAsked);
}

TEST_F(Probe, OnlyAWholeAnswerOfTheFamilyIsTakenForASynthesizer) {
  Bytes overlong = Answer(0, 1, 3, 50);
  overlong.insert(overlong.end() - 1, 0x00);
  Bytes misprinted = Answer(0, 1, 3, 50);
  misprinted.back() = 0xFE;
  Bytes cutByNote = Answer(0, 1, 3, 50);
  cutByNote.insert(cutByNote.begin() + 9, {0x90, 0x40, 0x7F});
  Bytes cutByStart = Answer(0, 1, 3, 50);
  cutByStart.resize(10);
  cutByStart.insert(cutByStart.end(), {0xF0, 0x43, 0x10, 0xF7});
  const Bytes otherCut = {0xF0, 0x43, 0x10, 0x4C, 0x90, 0x40, 0x7F};
  Bytes noise = {0x12, 0x34, 0xF7, 0x56};
  noise.insert(noise.end(), {0xF0, 0x7E, 0x02, 0x06, 0x02, 0x0F, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 80, 1, 0xF7});
  struct Case {
    const char* what;
    Bytes answer;
    const char* found;
  } cases[] = {
      {"the major first", Answer(2, 1, 3, 50), "ESQ-1 3.50 on 3, program on 0"},
      {"the minor first", Answer(2, 1, 50, 3), "ESQ-1 3.50 on 3, program on 0"},
      {"bytes before the F0", noise, "SQ-80 1.80 on 3, program on 0, heard"},
      {"another family", {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x0F, 0x05, 0x00, 0x01, 0, 0, 0, 3, 50, 0xF7},
       "no inquiry answer, program on 0, heard"},
      {"the misprinted last byte", misprinted, "no inquiry answer, program on 0, heard, damaged"},
      {"garbage before the F7", overlong, "no inquiry answer, program on 0, heard, damaged"},
      {"cut off by a note", cutByNote, "no inquiry answer, program on 0, heard, damaged"},
      {"cut off by the next F0", cutByStart, "no inquiry answer, program on 0, heard, damaged"},
      {"another maker's message cut off", otherCut, "no inquiry answer, program on 0, heard"},
  };
  for (const Case& c : cases) {
    SetUp();
    Bytes answer = c.answer;
    midi::ProbeResult r = Run(std::make_unique<ScriptedCable>([answer](const Bytes& m) {
      return m == kInquiry ? answer : Bytes{};  // it answers no program request
    }));
    EXPECT_EQ(Found(r), c.found) << c.what;
    EXPECT_EQ(progressChannels.size(), r.inquiry ? 15u : 16u) << c.what;
    TearDown();
  }
}

TEST_F(Probe, WhatComesStraightBackIsNoSynthesizer) {
  midi::ProbeResult r = Run(std::make_unique<ScriptedCable>([](const Bytes& m) { return m; }));
  EXPECT_EQ(Found(r), "no inquiry answer, program on 0, echoed, heard");
}

// Every wait has its bound on the clock: silence, and a stream that never ends a message.
TEST_F(Probe, NoStepWaitsLongerThanItsBound) {
  constexpr uint64_t kSendSlackUs = 10 * midi_transport::kByteTimeUs;  // a request onto the wire
  for (bool endless : {false, true}) {
    SetUp();
    bool streaming = false;
    midi::ProbeResult r = Run(std::make_unique<ScriptedCable>([&streaming, endless](const Bytes&) {
      Bytes stream;
      if (endless && !streaming) {
        streaming = true;
        stream.assign(40000, 0x11);  // 12.8 s of data bytes ...
        for (std::size_t i = 0; i < stream.size(); i += 500) stream[i] = 0xF0;  // ... with an F0 now and then
      }
      return stream;
    }));
    EXPECT_FALSE(r.inquiry);
    EXPECT_EQ(r.channel, 0);
    EXPECT_EQ(r.heard, endless);
    ASSERT_EQ(progressAt.size(), 16u);
    uint64_t rest = endless ? midi::kAnswerRestUs : 0;
    EXPECT_LE(progressAt[0] - started, midi::kInquiryWaitUs + rest + kSendSlackUs) << endless;
    EXPECT_GE(progressAt[0] - started, midi::kInquiryWaitUs) << endless;
    progressAt.push_back(started + took);
    // Each channel has its wait; after the last, a slow answer has its time to come.
    for (std::size_t i = 1; i < progressAt.size(); ++i) {
      uint64_t wait = i + 1 == progressAt.size() ? midi::kSlowAnswerWaitUs : midi::kRequestWaitUs;
      EXPECT_LE(progressAt[i] - progressAt[i - 1], wait + rest + kSendSlackUs) << endless << i;
      EXPECT_GE(progressAt[i] - progressAt[i - 1], wait) << endless << i;
    }
    TearDown();
  }
}

}  // namespace
