#include "synth/virtual_esq.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/midi_transport.h"
#include "synth/demo_bank.h"
#include "synth/sim_transport.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using synth::Model;
using synth::VirtualEsq;

// A message as the synthesizer frames it, built here from the layout: F0 0F 02, the channel,
// the type, every data byte as its low nybble then its high nybble, F7.
Bytes Frame(uint8_t channel, uint8_t type, const Bytes& data = {}) {
  Bytes m = {0xF0, 0x0F, 0x02, channel, type};
  for (uint8_t b : data) {
    m.push_back(b & 0x0F);
    m.push_back(b >> 4);
  }
  m.push_back(0xF7);
  return m;
}

Bytes Cat(const Bytes& a, const Bytes& b) {
  Bytes c = a;
  c.insert(c.end(), b.begin(), b.end());
  return c;
}

void Feed(VirtualEsq& esq, const Bytes& bytes) {
  for (uint8_t b : bytes) synth::Receive(esq, b);
}

Bytes Drain(VirtualEsq& esq, std::vector<uint32_t>* pauses = nullptr) {
  Bytes out;
  synth::OutByte b{};
  while (synth::TakeOutput(esq, b)) {
    out.push_back(b.byte);
    if (pauses) pauses->push_back(b.pauseUs);
  }
  return out;
}

Bytes EditBuffer(const VirtualEsq& esq) { return Bytes(esq.editBuffer, esq.editBuffer + synth::kProgramSize); }
Bytes Program(const VirtualEsq& esq, int i) {
  return Bytes(esq.programs[i], esq.programs[i] + synth::kProgramSize);
}
Bytes AllPrograms(const VirtualEsq& esq) {
  return Bytes(&esq.programs[0][0], &esq.programs[0][0] + synth::kPrograms * synth::kProgramSize);
}

// Bytes that run through every nybble value.
Bytes Pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 29 + seed) & 0xFF);
  return b;
}

// The count of a size message: n0 + 16 n1 + 256 n2 + 4096 n3 from its bytes 5 to 8.
unsigned SizeCount(const Bytes& m) { return m[5] + 16u * m[6] + 256u * m[7] + 4096u * m[8]; }

constexpr uint8_t kChannel = 5;

VirtualEsq Synth(Model model = Model::kEsq1, uint8_t channel = kChannel) {
  VirtualEsq esq;
  synth::Init(esq, model, channel);
  return esq;
}

TEST(VirtualEsqTest, SingleProgramRequestSendsTheEditBuffer) {
  VirtualEsq esq = Synth();
  EXPECT_EQ(EditBuffer(esq), Program(esq, 0));  // program 1 is selected at power-on
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x09, 0xF7});
  Bytes answer = Drain(esq);
  ASSERT_EQ(answer.size(), 5u + 204u + 1u);
  EXPECT_EQ(answer, Frame(kChannel, 0x01, Program(esq, 0)));
  ASSERT_EQ(esq.log.size(), 1u);
}

TEST(VirtualEsqTest, AllProgramsRequestSendsTheFortyPrograms) {
  VirtualEsq esq = Synth();
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x0A, 0xF7});
  Bytes answer = Drain(esq);
  ASSERT_EQ(answer.size(), 5u + 8160u + 1u);
  EXPECT_EQ(answer, Frame(kChannel, 0x02, AllPrograms(esq)));
}

struct SequenceCase {
  const char* name;
  Model model;
  uint8_t request, sizeType, dataType;
  bool all;  // the 306-byte sequencer area leads the data
};
const SequenceCase kSequenceCases[] = {
    {"ESQ-1 all", Model::kEsq1, 0x0B, 0x03, 0x06, true},
    {"SQ-80 all", Model::kSq80, 0x22, 0x21, 0x23, true},
    {"ESQ-1 one", Model::kEsq1, 0x0C, 0x07, 0x08, false},
    {"SQ-80 one", Model::kSq80, 0x0C, 0x07, 0x08, false},
};

std::vector<uint8_t>& Store(VirtualEsq& esq, const SequenceCase& c) {
  return c.all ? esq.sequencerMemory : esq.oneSequence;
}

TEST(VirtualEsqTest, SequenceRequestSendsSizeMessageThenData) {
  for (const SequenceCase& c : kSequenceCases) {
    SCOPED_TRACE(c.name);
    VirtualEsq esq = Synth(c.model);
    Bytes data = Pattern(c.all ? 306 + 300 : 300, 7);  // 300 = 0x012C: a count with three nybbles set
    Store(esq, c) = data;
    Feed(esq, {0xF0, 0x0F, 0x02, kChannel, c.request, 0xF7});
    Bytes answer = Drain(esq);
    ASSERT_GE(answer.size(), 10u);
    Bytes size(answer.begin(), answer.begin() + 10);
    EXPECT_EQ(size, Frame(kChannel, c.sizeType, {0x2C, 0x01}));
    EXPECT_EQ(SizeCount(size), 300u);
    Bytes rest(answer.begin() + 10, answer.end());
    EXPECT_EQ(rest, Frame(kChannel, c.dataType, data));
    // The count is what follows the sequencer area.
    EXPECT_EQ((rest.size() - 6) / 2, SizeCount(size) + (c.all ? 306u : 0u));
  }
}

TEST(VirtualEsqTest, EmptySequencerAnswersCountZero) {
  VirtualEsq esq = Synth();
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x0B, 0xF7});
  EXPECT_EQ(Drain(esq), Cat(Frame(kChannel, 0x03, {0, 0}), Frame(kChannel, 0x06, Bytes(306, 0))));
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x0C, 0xF7});
  EXPECT_EQ(Drain(esq), Cat(Frame(kChannel, 0x07, {0, 0}), Frame(kChannel, 0x08)));
}

TEST(VirtualEsqTest, SequenceRequestsOfAnotherModelAreIgnored) {
  struct Case {
    Model model;
    uint8_t request;
  };
  const Case cases[] = {
      {Model::kEsq1, 0x22}, {Model::kSq80, 0x0B}, {Model::kEsqM, 0x0B}, {Model::kEsqM, 0x22}, {Model::kEsqM, 0x0C},
  };
  for (const Case& c : cases) {
    VirtualEsq esq = Synth(c.model);
    synth::MakeDemoSequences(esq);
    Feed(esq, {0xF0, 0x0F, 0x02, kChannel, c.request, 0xF7});
    EXPECT_TRUE(Drain(esq).empty()) << int(c.model) << " " << int(c.request);
    EXPECT_TRUE(esq.log.empty());
  }
}

TEST(VirtualEsqTest, TransmittedSequencesAreTakenAndAnsweredIdentically) {
  for (const SequenceCase& c : kSequenceCases) {
    SCOPED_TRACE(c.name);
    VirtualEsq esq = Synth(c.model);
    Bytes data = Pattern(c.all ? 306 + 1000 : 77, 3);
    uint16_t count = c.all ? 1000 : 77;
    Bytes sent = Cat(Frame(kChannel, c.sizeType, {static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)}),
                     Frame(kChannel, c.dataType, data));
    Feed(esq, sent);
    EXPECT_EQ(Drain(esq), Frame(kChannel, 0x04));  // the accept message for the size message
    EXPECT_EQ(Store(esq, c), data);
    EXPECT_EQ(esq.log.size(), 2u);
    Feed(esq, {0xF0, 0x0F, 0x02, kChannel, c.request, 0xF7});
    EXPECT_EQ(Drain(esq), sent);
  }
}

TEST(VirtualEsqTest, SequenceDataIsRefusedUnlessAnnouncedExactly) {
  const Bytes data = Pattern(306 + 10, 1);
  const Bytes size10 = Frame(kChannel, 0x03, {10, 0});
  const Bytes keyCode = {0xF0, 0x0F, 0x02, kChannel, 0x0E, 41, 41 + 0x33, 0xF7};
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"no size message", Frame(kChannel, 0x06, data)},
      {"one byte short", Cat(size10, Frame(kChannel, 0x06, Bytes(data.begin(), data.end() - 1)))},
      {"one byte over", Cat(Frame(kChannel, 0x03, {9, 0}), Frame(kChannel, 0x06, data))},
      {"another message between", Cat(Cat(size10, keyCode), Frame(kChannel, 0x06, data))},
      {"data of another kind", Cat(size10, Frame(kChannel, 0x08, data))},
      {"SQ-80 size on an ESQ-1", Cat(Frame(kChannel, 0x21, {10, 0}), Frame(kChannel, 0x23, data))},
  };
  for (const Case& c : cases) {
    VirtualEsq esq = Synth();
    Bytes before = esq.sequencerMemory;
    Feed(esq, c.bytes);
    EXPECT_EQ(esq.sequencerMemory, before) << c.name;
    EXPECT_TRUE(esq.oneSequence.empty()) << c.name;
  }
}

TEST(VirtualEsqTest, EsqMHasNoSequencer) {
  VirtualEsq esq = Synth(Model::kEsqM);
  Bytes before = esq.sequencerMemory;
  Feed(esq, Cat(Frame(kChannel, 0x07, {4, 0}), Frame(kChannel, 0x08, {1, 2, 3, 4})));
  EXPECT_TRUE(Drain(esq).empty());
  EXPECT_TRUE(esq.oneSequence.empty());
  EXPECT_EQ(esq.sequencerMemory, before);
}

TEST(VirtualEsqTest, ProgramDumpsAreTaken) {
  VirtualEsq esq = Synth();
  Bytes patch = Pattern(102, 9);
  Bytes programsBefore = AllPrograms(esq);
  Feed(esq, Frame(kChannel, 0x01, patch));
  EXPECT_EQ(EditBuffer(esq), patch);
  EXPECT_TRUE(esq.playingEditBuffer);
  EXPECT_EQ(AllPrograms(esq), programsBefore);  // a single dump is not stored
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x09, 0xF7});
  EXPECT_EQ(Drain(esq), Frame(kChannel, 0x01, patch));

  Bytes bank = Pattern(4080, 77);
  Feed(esq, Frame(kChannel, 0x02, bank));
  EXPECT_EQ(AllPrograms(esq), bank);
  EXPECT_EQ(EditBuffer(esq), Bytes(bank.begin(), bank.begin() + 102));  // program 1 selected again
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x0A, 0xF7});
  EXPECT_EQ(Drain(esq), Frame(kChannel, 0x02, bank));
}

TEST(VirtualEsqTest, MalformedDumpsChangeNothing) {
  Bytes badNybble = Frame(kChannel, 0x01, Pattern(102, 9));
  badNybble[20] = 0x10;
  Bytes cutByStatus = Frame(kChannel, 0x01, Pattern(102, 9));
  cutByStatus[100] = 0x90;  // a status byte ends the message before its F7
  const Bytes cases[] = {
      Frame(kChannel, 0x01, Pattern(101, 9)),
      Frame(kChannel, 0x01, Pattern(103, 9)),
      Frame(kChannel, 0x02, Pattern(4079, 9)),
      badNybble,
      cutByStatus,
  };
  for (const Bytes& c : cases) {
    VirtualEsq esq = Synth();
    Bytes edit = EditBuffer(esq), all = AllPrograms(esq);
    Feed(esq, c);
    EXPECT_EQ(EditBuffer(esq), edit);
    EXPECT_EQ(AllPrograms(esq), all);
    EXPECT_FALSE(esq.playingEditBuffer);
  }
}

TEST(VirtualEsqTest, RealTimeBytesInsideADumpAreSkipped) {
  VirtualEsq esq = Synth();
  Bytes patch = Pattern(102, 4);
  Bytes m = Frame(kChannel, 0x01, patch);
  m.insert(m.begin() + 50, 0xF8);  // timing clock
  m.insert(m.begin() + 51, 0xFE);  // active sensing
  Feed(esq, m);
  EXPECT_EQ(EditBuffer(esq), patch);
}

TEST(VirtualEsqTest, MessagesForAnotherChannelAreIgnored) {
  VirtualEsq esq = Synth();
  const uint8_t other = kChannel + 1;
  Bytes edit = EditBuffer(esq), all = AllPrograms(esq);
  Feed(esq, {0xF0, 0x0F, 0x02, other, 0x09, 0xF7});
  Feed(esq, {0xF0, 0x0F, 0x02, other, 0x0A, 0xF7});
  Feed(esq, {0xF0, 0x0F, 0x02, other, 0x0B, 0xF7});
  Feed(esq, Frame(other, 0x01, Pattern(102, 1)));
  Feed(esq, Frame(other, 0x02, Pattern(4080, 1)));
  Feed(esq, {0xF0, 0x0F, 0x02, other, 0x0E, 38, 38 + 0x33, 0xF7});
  Feed(esq, {0x90 + other, 60, 64, 0xC0 + other, 7, 0xB0 + other, 123, 0});
  Feed(esq, {0xF0, 0x41, 0x10, kChannel, 0x09, 0xF7});  // another maker's message
  EXPECT_TRUE(Drain(esq).empty());
  EXPECT_EQ(EditBuffer(esq), edit);
  EXPECT_EQ(AllPrograms(esq), all);
  EXPECT_EQ(esq.notesOn, 0);
  EXPECT_EQ(esq.currentProgram, 0);
  EXPECT_TRUE(esq.log.empty());
}

TEST(VirtualEsqTest, KeyThatSelectsProgramsLeavesTheEditBuffer) {
  struct Case {
    Model model;
    uint8_t type;
    Bytes keys;  // press and release codes
  };
  const Case cases[] = {
      {Model::kEsq1, 0x0E, {47, 47 + 0x33, 23, 23 + 0x33, 38, 38 + 0x33}},
      {Model::kSq80, 0x0E, {47, 47 + 0x33, 23, 23 + 0x33, 38, 38 + 0x33}},
      {Model::kEsqM, 0x0F, {14, 14 + 0x10, 14, 14 + 0x10, 14, 14 + 0x10, 13, 13 + 0x10}},
  };
  for (const Case& c : cases) {
    VirtualEsq esq = Synth(c.model);
    Feed(esq, {0xC0 + kChannel, 4});  // program 5
    Feed(esq, Frame(kChannel, 0x01, Pattern(102, 5)));
    ASSERT_TRUE(esq.playingEditBuffer);
    std::size_t logged = esq.log.size();
    Bytes m = {0xF0, 0x0F, 0x02, kChannel, c.type};
    m.insert(m.end(), c.keys.begin(), c.keys.end());
    m.push_back(0xF7);
    Feed(esq, m);
    EXPECT_FALSE(esq.playingEditBuffer) << int(c.model);
    EXPECT_EQ(EditBuffer(esq), Program(esq, 4)) << int(c.model);
    EXPECT_EQ(esq.log.size() - logged, c.keys.size() / 2);  // one line for each key
    EXPECT_TRUE(Drain(esq).empty());
  }
}

TEST(VirtualEsqTest, KeyCodeOfTheOtherModelIsIgnored) {
  struct Case {
    Model model;
    Bytes message;
  };
  const Case cases[] = {
      {Model::kEsqM, {0xF0, 0x0F, 0x02, kChannel, 0x0E, 38, 38 + 0x33, 0xF7}},
      {Model::kEsqM, {0xF0, 0x0F, 0x02, kChannel, 0x0E, 13, 13 + 0x10, 0xF7}},
      {Model::kEsq1, {0xF0, 0x0F, 0x02, kChannel, 0x0F, 13, 13 + 0x10, 0xF7}},
  };
  for (const Case& c : cases) {
    VirtualEsq esq = Synth(c.model);
    Feed(esq, Frame(kChannel, 0x01, Pattern(102, 5)));
    Feed(esq, c.message);
    EXPECT_TRUE(esq.playingEditBuffer) << int(c.model);
    EXPECT_EQ(esq.log.size(), 1u);
  }
}

TEST(VirtualEsqTest, KeyFortyOneShowsTheSequencer) {
  VirtualEsq esq = Synth();
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x0E, 41, 41 + 0x33, 0xF7});
  EXPECT_EQ(esq.panel, synth::Panel::kSequencer);
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x0E, 38, 38 + 0x33, 0xF7});
  EXPECT_EQ(esq.panel, synth::Panel::kPrograms);
}

TEST(VirtualEsqTest, ChannelMessages) {
  VirtualEsq esq = Synth();
  const uint8_t on = 0x90 + kChannel, off = 0x80 + kChannel;
  Feed(esq, {on, 48, 64, on, 50, 64});
  EXPECT_EQ(esq.notesOn, 2);
  Feed(esq, {off, 48, 64});
  EXPECT_EQ(esq.notesOn, 1);
  Feed(esq, {on, 52, 64, 53, 64, 54, 64});  // running status
  EXPECT_EQ(esq.notesOn, 4);
  Feed(esq, {on, 52, 0});  // velocity 0 is a note off
  EXPECT_EQ(esq.notesOn, 3);
  Feed(esq, {0xB0 + kChannel, 123, 0});
  EXPECT_EQ(esq.notesOn, 0);
  EXPECT_EQ(esq.log.size(), 8u);  // 2 + 1 + 3 note messages, the velocity-0 one, all notes off

  Feed(esq, {0xC0 + kChannel, 39});
  EXPECT_EQ(esq.currentProgram, 39);
  EXPECT_EQ(EditBuffer(esq), Program(esq, 39));
  Feed(esq, {0xC0 + kChannel, 40});  // a cartridge program: there is no cartridge
  EXPECT_EQ(esq.currentProgram, 39);

  struct Song {
    uint8_t number;
    int song, sequence;
  };
  const Song songs[] = {{0, 0, -1}, {19, 19, -1}, {20, -1, 0}, {79, -1, 59}};
  for (const Song& s : songs) {
    VirtualEsq fresh = Synth();
    Feed(fresh, {0xF3, s.number});
    EXPECT_EQ(fresh.selectedSong, s.song) << int(s.number);
    EXPECT_EQ(fresh.selectedSequence, s.sequence) << int(s.number);
  }
  EXPECT_TRUE(Drain(esq).empty());
}

// ---- Faults ----

struct FaultCase {
  const char* name;
  synth::Faults faults;
};

TEST(VirtualEsqTest, FaultsOnAnAnswer) {
  VirtualEsq clean = Synth();
  Feed(clean, {0xF0, 0x0F, 0x02, kChannel, 0x09, 0xF7});
  const Bytes good = Drain(clean);
  ASSERT_EQ(good.size(), 210u);

  auto answer = [](const synth::Faults& f, std::vector<uint32_t>* pauses = nullptr) {
    VirtualEsq esq = Synth();
    esq.faults = f;
    Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x09, 0xF7});
    return Drain(esq, pauses);
  };

  synth::Faults silent;
  silent.silent = true;
  EXPECT_TRUE(answer(silent).empty());

  synth::Faults stall;
  stall.stallAfter = 7;
  stall.stallMs = 250;
  std::vector<uint32_t> pauses;
  EXPECT_EQ(answer(stall, &pauses), good);
  for (std::size_t i = 0; i < pauses.size(); ++i) EXPECT_EQ(pauses[i], i == 7 ? 250000u : 0u) << i;

  synth::Faults drop;
  drop.dropEvery = 4;
  Bytes dropped;
  for (std::size_t i = 0; i < good.size(); ++i)
    if ((i + 1) % 4 != 0) dropped.push_back(good[i]);
  EXPECT_EQ(answer(drop), dropped);
  EXPECT_EQ(dropped.size(), 210u - 52u);

  synth::Faults garbage;
  garbage.garbageEvery = 5;
  Bytes spoilt = answer(garbage);
  ASSERT_EQ(spoilt.size(), good.size());
  for (std::size_t i = 0; i < good.size(); ++i) {
    if ((i + 1) % 5 == 0) EXPECT_NE(spoilt[i], good[i]) << i;
    else EXPECT_EQ(spoilt[i], good[i]) << i;
  }

  synth::Faults extra;
  extra.extraBytes = 3;
  Bytes longer = answer(extra);
  ASSERT_EQ(longer.size(), good.size() + 3);
  EXPECT_TRUE(std::equal(good.begin(), good.end(), longer.begin()));
  for (std::size_t i = good.size(); i < longer.size(); ++i) EXPECT_LT(longer[i], 0x80) << i;

  synth::Faults wrong;
  wrong.wrongChannel = true;
  Bytes other = answer(wrong);
  Bytes expected = good;
  expected[3] = kChannel + 1;
  EXPECT_EQ(other, expected);
}

TEST(VirtualEsqTest, SilentSynthStillTakesDumps) {
  VirtualEsq esq = Synth();
  esq.faults.silent = true;
  Bytes patch = Pattern(102, 2);
  Feed(esq, Frame(kChannel, 0x01, patch));
  EXPECT_EQ(EditBuffer(esq), patch);
}

TEST(VirtualEsqTest, StallCountsBothMessagesOfASequenceAnswer) {
  VirtualEsq esq = Synth();
  esq.faults.stallAfter = 12;  // inside the data message, which follows the 10-byte size message
  esq.faults.stallMs = 5;
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x0B, 0xF7});
  std::vector<uint32_t> pauses;
  Bytes answer = Drain(esq, &pauses);
  ASSERT_GT(answer.size(), 12u);
  for (std::size_t i = 0; i < pauses.size(); ++i) EXPECT_EQ(pauses[i], i == 12 ? 5000u : 0u) << i;
}

TEST(VirtualEsqTest, EveryMessageTakenIsOneLogLine) {
  VirtualEsq esq = Synth();
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x0E, 38, 38 + 0x33, 0xF7});
  Feed(esq, Frame(kChannel, 0x01, Pattern(102, 2)));
  Feed(esq, {0xF0, 0x0F, 0x02, kChannel, 0x09, 0xF7});
  Feed(esq, {0x90 + kChannel, 60, 64, 0x80 + kChannel, 60, 64});
  Feed(esq, {0xF3, 25});
  ASSERT_EQ(esq.log.size(), 6u);
  for (const std::string& line : esq.log) {
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

// ---- Banks to start from ----

TEST(VirtualEsqTest, RealBankIsAnsweredBackByteForByte) {
  auto dir = testsupport::RealDataDir();
  if (!dir) GTEST_SKIP() << "no ../shared/realdata here: the real-dump test is skipped";
  Bytes file = testsupport::ReadBytes(*dir / "panels_Esqhits2.syx");
  ASSERT_EQ(file.size(), 8166u);
  const uint8_t channel = 3;
  VirtualEsq esq = Synth(Model::kEsq1, channel);
  std::string error;
  ASSERT_TRUE(synth::LoadBankImage(esq, file, error)) << error;
  Feed(esq, {0xF0, 0x0F, 0x02, channel, 0x0A, 0xF7});
  Bytes answer = Drain(esq);
  Bytes expected = file;
  expected[3] = channel;
  EXPECT_EQ(answer, expected);
}

TEST(VirtualEsqTest, BankFileIsLoaded) {
  Bytes patches = Pattern(4080, 11);
  Bytes image = {0xFF};
  image.insert(image.end(), 80, ' ');
  image.insert(image.end(), patches.begin(), patches.end());
  VirtualEsq esq = Synth();
  std::string error;
  ASSERT_TRUE(synth::LoadBankImage(esq, image, error)) << error;
  EXPECT_EQ(AllPrograms(esq), patches);
  EXPECT_EQ(EditBuffer(esq), Bytes(patches.begin(), patches.begin() + 102));
}

TEST(VirtualEsqTest, WhatIsNotABankIsRefused) {
  Bytes shortBank = {0xFF};
  shortBank.resize(4160, 0);
  Bytes shortDump = Frame(0, 0x02, Pattern(4000, 1));
  const Bytes cases[] = {{}, {0xFE, 1, 2}, shortBank, shortDump, Frame(0, 0x01, Pattern(102, 1))};
  for (const Bytes& c : cases) {
    VirtualEsq esq = Synth();
    Bytes before = AllPrograms(esq);
    std::string error;
    EXPECT_FALSE(synth::LoadBankImage(esq, c, error)) << c.size();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(AllPrograms(esq), before);
  }
}

// ---- The set-up it is found in: model, software, SysEx, page, channel ----

const Bytes kInquiry = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

// The answer as the units send it, the minor number first (or the major first).
Bytes InquiryAnswer(uint8_t channel, uint8_t member, uint8_t major, uint8_t minor, bool majorFirst = false) {
  return {0xF0, 0x7E, channel, 0x06, 0x02, 0x0F, 0x02, 0x00, member, 0x00, 0x00, 0x00,
          majorFirst ? major : minor, majorFirst ? minor : major, 0xF7};
}

VirtualEsq SetUpSynth(const char* variant) {
  synth::Setup setup;
  std::string error;
  EXPECT_TRUE(synth::ParseSimVariant(variant, setup, error)) << variant << ": " << error;
  VirtualEsq esq;
  synth::Init(esq, setup, 0);
  return esq;
}

TEST(VirtualEsqSetupTest, TheDeviceInquiryIsAnsweredByModelAndSoftwareWhateverTheSysExSetting) {
  struct Case {
    const char* variant;
    Bytes inquiry;
    Bytes answer;  // empty: none
  } cases[] = {
      {"esq1", kInquiry, InquiryAnswer(0, 1, 3, 50)},
      {"esqm,channel=5", kInquiry, InquiryAnswer(4, 2, 3, 50)},
      {"sq80", kInquiry, InquiryAnswer(0, 3, 1, 80)},
      {"sq80,software=1.0", kInquiry, InquiryAnswer(0, 3, 1, 0)},
      {"esq1,software=3", kInquiry, InquiryAnswer(0, 1, 3, 0)},
      {"esq1,software=2.9", kInquiry, {}},
      {"esq1,sysex=off", kInquiry, InquiryAnswer(0, 1, 3, 50)},
      {"esq1,page=other", kInquiry, InquiryAnswer(0, 1, 3, 50)},
      {"esq1,channel=3", {0xF0, 0x7E, 0x02, 0x06, 0x01, 0xF7}, InquiryAnswer(2, 1, 3, 50)},
      {"esq1,channel=3", {0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7}, {}},
      {"esq1,inquiry=major-first", kInquiry, InquiryAnswer(0, 1, 3, 50, true)},
      {"sq80,software=1.05,inquiry=minor-first", kInquiry, {0xF0, 0x7E, 0, 0x06, 0x02, 0x0F, 0x02, 0x00, 3, 0, 0, 0, 5, 1, 0xF7}},
  };
  for (const Case& c : cases) {
    VirtualEsq esq = SetUpSynth(c.variant);
    Feed(esq, c.inquiry);
    EXPECT_EQ(Drain(esq), c.answer) << c.variant;
  }
}

TEST(VirtualEsqSetupTest, WithSysExOffOnlyTheInquiryIsHeard) {
  VirtualEsq esq = SetUpSynth("esq1,sysex=off");
  Bytes before = EditBuffer(esq);
  Feed(esq, Frame(0, 0x09));
  Feed(esq, Frame(0, 0x01, Pattern(102, 3)));
  EXPECT_TRUE(Drain(esq).empty());
  EXPECT_EQ(EditBuffer(esq), before);
  esq.sysexOn = true;
  Feed(esq, Frame(0, 0x09));
  EXPECT_EQ(Drain(esq), Frame(0, 0x01, before));
}

TEST(VirtualEsqSetupTest, AnotherPageAnswersRequestsAndIgnoresProgramDumpsUntilProgramsAreSelected) {
  VirtualEsq esq = SetUpSynth("esq1,page=other");
  Bytes programs = AllPrograms(esq);
  Feed(esq, Frame(0, 0x02, Pattern(4080, 7)));
  Feed(esq, Frame(0, 0x01, Pattern(102, 3)));
  EXPECT_EQ(AllPrograms(esq), programs);
  Feed(esq, Frame(0, 0x09));
  EXPECT_EQ(Drain(esq), Frame(0, 0x01, Program(esq, 0)));
  Feed(esq, {0xF0, 0x0F, 0x02, 0x00, 0x0E, 38, 38 + 0x33, 0xF7});  // the programs key
  Feed(esq, Frame(0, 0x02, Pattern(4080, 7)));
  EXPECT_EQ(AllPrograms(esq), Pattern(4080, 7));
}

TEST(VirtualEsqSetupTest, SetUpsAreReadFromTheirText) {
  synth::Setup setup;
  std::string error;
  ASSERT_TRUE(synth::ParseSimVariant("sq80,channel=16,software=1.8,sysex=off,page=other", setup, error)) << error;
  EXPECT_EQ(setup.model, Model::kSq80);
  EXPECT_EQ(setup.channel, 15);
  EXPECT_EQ(setup.software, 180);
  EXPECT_FALSE(setup.sysexOn);
  EXPECT_TRUE(setup.otherPage);
  ASSERT_TRUE(synth::ParseSimVariant("", setup, error));
  EXPECT_EQ(setup.model, Model::kEsq1);
  EXPECT_EQ(setup.channel, -1);
  // The faults, named as esqsim's switches.
  ASSERT_TRUE(synth::ParseSimVariant("esq1,late=500,garbage-every=100,drop-every=50,extra=3,wrong-channel,silent,"
                                     "reject-sequences,no-free-sequence",
                                     setup, error))
      << error;
  EXPECT_EQ(setup.faults.stallAfter, 0);
  EXPECT_EQ(setup.faults.stallMs, 500u);
  EXPECT_EQ(setup.faults.garbageEvery, 100);
  EXPECT_EQ(setup.faults.dropEvery, 50);
  EXPECT_EQ(setup.faults.extraBytes, 3);
  EXPECT_TRUE(setup.faults.wrongChannel && setup.faults.silent && setup.faults.rejectSequences &&
              setup.faults.noFreeSequence);
  ASSERT_TRUE(synth::ParseSimVariant("esqm,stall-after=20", setup, error)) << error;
  EXPECT_EQ(setup.faults.stallAfter, 20);
  EXPECT_EQ(setup.faults.stallMs, 1000u) << "esqsim's default pause";
  VirtualEsq esq = SetUpSynth("esq1,garbage-every=2");
  EXPECT_EQ(esq.faults.garbageEvery, 2) << "the set-up's faults are the synthesizer's";
  // A known option's wrong value is told apart from an option there is not.
  const struct {
    const char* text;
    const char* says;
  } wrong[] = {{"esq2", "VDESQ_MIDI: the virtual synthesizer is"},
               {"esq1,channel=17", "VDESQ_MIDI: no such value: \"channel=17\""},
               {"esq1,channel=0", "VDESQ_MIDI: no such value: \"channel=0\""},
               {"esq1,channel", "VDESQ_MIDI: unknown option \"channel\""},
               {"esq1,software=0.9", "VDESQ_MIDI: no such value: \"software=0.9\""},
               {"esq1,software=3.555", "VDESQ_MIDI: no such value"},
               {"esq1,software=10", "VDESQ_MIDI: no such value"},
               {"esq1,software=3.", "VDESQ_MIDI: no such value"},
               {"esq1,sysex=maybe", "VDESQ_MIDI: no such value: \"sysex=maybe\""},
               {"esq1,page=edit", "VDESQ_MIDI: no such value: \"page=edit\""},
               {"esq1,colour=red", "VDESQ_MIDI: unknown option \"colour=red\""},
               {"esq1,inquiry=backwards", "VDESQ_MIDI: no such value: \"inquiry=backwards\""},
               {"esq1,late=soon", "VDESQ_MIDI: no such value: \"late=soon\""},
               {"esq1,drop-every=0", "VDESQ_MIDI: no such value: \"drop-every=0\""},
               {"esq1,drop-every", "VDESQ_MIDI: unknown option \"drop-every\""},
               {"esq1,silent=yes", "VDESQ_MIDI: unknown option \"silent=yes\""}};
  for (const auto& w : wrong) {
    error.clear();
    EXPECT_FALSE(synth::ParseSimVariant(w.text, setup, error)) << w.text;
    EXPECT_EQ(error.rfind(w.says, 0), 0u) << w.text << ": " << error;
  }
  // VDESQ_MIDI hands the set-up to the virtual synthesizer and keeps the cable's own options.
  midi_transport::Choice choice;
  ASSERT_TRUE(midi_transport::ParseChoice("sim:sq80,channel=3,sysex-pause=5,sysex=off", choice, error));
  EXPECT_EQ(choice.target, "sq80,channel=3,sysex=off");
  EXPECT_EQ(choice.sysexPauseMs, 5u);
  EXPECT_FALSE(midi_transport::ParseChoice("unix:/tmp/s,channel=3", choice, error));
}

}  // namespace
