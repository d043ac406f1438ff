// Sequences to and from sequence files against the virtual ESQ-1 (and SQ-80) through the
// in-program cable, on the virtual clock.
#include "commands/sequence_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/sequence_file.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/host/midi_transport.h"
#include "platform/machine/mpu401.h"
#include "synth/demo_bank.h"
#include "synth/sim_transport.h"
#include "tests/library/midi_fixture.h"
#include "tests/support/testsupport.h"

namespace banktest {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace headless::keys;

class Sequences : public MidiBankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", tmp.path().c_str());
    dos::ResetForTests();
    Plug(synth::Model::kEsq1);
  }
  void TearDown() override {
    Unplug();
    dos::ResetForTests();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", nullptr);
    MidiBankTest::TearDown();
  }
  void Plug(synth::Model model) {
    config::settings.synthModel = static_cast<uint8_t>(model);
    esq = &PlugSynth(model);
    AnswerErrors();
  }

  static Bytes Pattern(std::size_t n, uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 29);
    return b;
  }
  // The file as this system lays it out.
  static Bytes Layout(uint8_t kind, uint16_t count, const Bytes& data) {
    Bytes f = {kind};
    f.resize(81, 0);
    f.push_back(static_cast<uint8_t>(count & 0xFF));
    f.push_back(static_cast<uint8_t>(count >> 8));
    f.insert(f.end(), data.begin(), data.end());
    return f;
  }
  // The messages shown, each with what went on into its second row.
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < errors.size(); ++i)
      shown.push_back(causes[i].empty() ? errors[i] : errors[i] + " " + causes[i]);
    return shown;
  }
  // Every file of the folder, by name.
  std::map<std::string, Bytes> Files() {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
      files[entry.path().filename().string()] = tmp.Read(entry.path().filename().string());
    return files;
  }
  synth::VirtualEsq* esq = nullptr;
  testsupport::TempDir tmp;
};

TEST(SequenceNames, TheLastCharacterTellsAllFromOne) {
  const struct {
    const char* typed;
    bool all;
    const char* written;
  } cases[] = {
      {"C:\\SONGS.VQ?", true, "C:\\SONGS.VQA"},
      {"C:\\SONGS.VQ?", false, "C:\\SONGS.VQS"},
      {"C:\\SONGS.VQS", true, "C:\\SONGS.VQA"},
      {"C:\\SONGS.TXT", false, "C:\\SONGS.TXS"},
      {"", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(commands::SequenceFileName(c.typed, c.all), c.written) << c.typed;
}

TEST(SequenceNames, ANameBesideKeepsTheDirectoryExtensionCaseAndTheDosForm) {
  const struct {
    const char* name;
    int n;
    const char* beside;
  } cases[] = {
      {"C:\\SEQ\\KEEP.VQA", 1, "C:\\SEQ\\KEEP_01.VQA"},
      {"C:\\SEQUENCE.VQA", 2, "C:\\SEQUE_02.VQA"},
      {"myseqs.vqa", 10, "myseq_10.vqa"},
      {"C:\\A.B\\SONGS", 99, "C:\\A.B\\SONGS_99"},  // a dot in a directory is no extension
      {"C:/home/al/My Long Songs.vqa", 3, "C:/home/al/My Long Songs_03.vqa"},
  };
  for (const auto& c : cases) EXPECT_EQ(commands::NameBeside(c.name, c.n), c.beside) << c.name;
}

TEST_F(Sequences, AllSequencesArriveInAVqaFileOfTheModelsKind) {
  const struct {
    synth::Model model;
    uint8_t kind;
  } cases[] = {{synth::Model::kEsq1, 0xFC}, {synth::Model::kSq80, 0xFB}};
  for (const auto& c : cases) {
    Plug(c.model);
    Bytes memory = Pattern(306 + 500, 3);
    esq->sequencerMemory = memory;
    commands::ReceiveSequences(0, "C:\\SONGS.VQ?");
    EXPECT_EQ(tmp.Read("SONGS.VQA"), Layout(c.kind, 500, memory));
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(esq->panel, synth::Panel::kSequencer);
  }
}

// The built-in synthesizer (VDESQ_MIDI=sim) holds the demo sequences that esqsim starts with,
// plugged as the program plugs it at start-up, with or without a set-up after "sim:".
TEST_F(Sequences, TheBuiltInSynthesizerHasTheDemoSequences) {
  synth::VirtualEsq demo;
  synth::Init(demo, synth::Model::kEsq1, 0);
  synth::MakeDemoSequences(demo);
  ASSERT_GT(demo.sequencerMemory.size(), 306u);
  for (const char* value : {"sim", "sim:esq1,software=3.5"}) {
    SCOPED_TRACE(value);
    Unplug();
    synth::RegisterSimTransport(0);
    setenv("VDESQ_MIDI", value, 1);
    bool plugged = midi_transport::PlugFromEnvironment(0x330, 2);
    unsetenv("VDESQ_MIDI");
    midi_transport::SetSimFactory(nullptr);
    ASSERT_TRUE(plugged) << mpu401::Problem();
    ASSERT_TRUE(midi::MidiOpen());
    midi::MidiSetShowMessage(ui::ShowError);
    std::filesystem::remove(tmp.path() / "DEMO.VQA");
    std::filesystem::remove(tmp.path() / "DEMO.VQS");
    commands::ReceiveSequences(0, "C:\\DEMO.VQ?");
    commands::ReceiveSequences(2, "C:\\DEMO.VQ?");
    EXPECT_EQ(tmp.Read("DEMO.VQA"), Layout(0xFC, static_cast<uint16_t>(demo.sequencerMemory.size() - 306),
                                           demo.sequencerMemory));
    EXPECT_EQ(tmp.Read("DEMO.VQS"), Layout(0xFA, static_cast<uint16_t>(demo.oneSequence.size()), demo.oneSequence));
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(Sequences, OneSequenceGivesAVqsFileWithTheSizeCountShown) {
  esq->oneSequence = Pattern(314, 9);  // count 0x013A: nybbles 0A 03 01 00
  std::string line;
  machine::PostEvent(450000, [&] { line = Text(1, 1, 40); });
  uint64_t start = machine::Now();
  commands::ReceiveSequences(17, "C:\\SONGS.VQ?");
  uint64_t took = machine::Now() - start;
  Bytes file = tmp.Read("SONGS.VQS");
  ASSERT_EQ(file.size(), 83u + 314u);
  EXPECT_EQ(file[0], 0xFA);
  EXPECT_EQ(file[81], 0x3A);
  EXPECT_EQ(file[82], 0x01);
  EXPECT_EQ(file, Layout(0xFA, 314, esq->oneSequence));
  EXPECT_EQ(line, " Receiving sequence... Size = 314       ");
  // The end mark ends it: the 1/3 s of MidiPrepare, the messages on the wire, no time-out.
  EXPECT_LT(took, 340000u + 2 * (10 + 6 + 2 * 314 + 16) * 320u + 100000u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(Sequences, ATimeOutKeepsWhatArrived) {
  esq->oneSequence = Pattern(200, 1);
  esq->faults.stallAfter = 10 + 5 + 2 * 50;  // the size message, the frame, 50 pairs
  esq->faults.stallMs = 11000;
  commands::ReceiveSequences(1, "C:\\PART.VQ?");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"MIDI Timeout.",
                                               "The 50 data bytes that came clean are in PART.VQS, which is incomplete."}));
  Bytes file = tmp.Read("PART.VQS");
  EXPECT_EQ(file, Layout(0xFA, 200, Bytes(esq->oneSequence.begin(), esq->oneSequence.begin() + 50)));
}

TEST_F(Sequences, AReceivedFileGoesBackAndIsAccepted) {
  const struct {
    synth::Model model;
    uint8_t number;
    const char* file;
  } cases[] = {
      {synth::Model::kEsq1, 0, "ALL.VQA"},
      {synth::Model::kSq80, 0, "ALL.VQA"},
      {synth::Model::kEsq1, 5, "ONE.VQS"},
  };
  for (const auto& c : cases) {
    Plug(c.model);
    bool all = c.number == 0;
    Bytes original = Pattern(all ? 306 + 700 : 450, 7);
    (all ? esq->sequencerMemory : esq->oneSequence) = original;
    commands::ReceiveSequences(c.number, std::string("C:\\") + c.file);
    (all ? esq->sequencerMemory : esq->oneSequence) = Pattern(all ? 306 : 10, 1);
    esq->log.clear();
    commands::TransmitSequences(std::string("C:\\") + c.file);
    machine::AdvanceClock(500000);
    EXPECT_EQ(all ? esq->sequencerMemory : esq->oneSequence, original) << c.file;
    ASSERT_FALSE(esq->log.empty());
    EXPECT_NE(esq->log.back().find("bytes into the sequencer memory"), std::string::npos) << esq->log.back();
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(Sequences, AFileThatCannotBeCreatedIsReported) {
  commands::ReceiveSequences(0, "C:\\NOSUCH\\SONGS.VQ?");
  EXPECT_EQ(errors, std::vector<std::string>{"Error creating C:\\NOSUCH\\SONGS.VQA... No such file or directory."});
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "NOSUCH"));
}

TEST_F(Sequences, TransmitRefusesWhatIsNotASequenceFile) {
  tmp.Write("BANK.VQA", Bytes{0xFF, 1, 2, 3});
  commands::TransmitSequences("C:\\BANK.VQA");
  commands::TransmitSequences("C:\\GONE.VQA");
  EXPECT_EQ(errors, (std::vector<std::string>{"C:\\BANK.VQA is not a sequence file.", "Error opening C:\\GONE.VQA..."}));
}

TEST_F(Sequences, TheOverwriteQuestionIsAboutTheFileWritten) {
  tmp.Write("SONGS.VQA", Bytes{0xFC});
  std::string question;
  machine::PostEvent(1000000, [&] { question = Text(2, 2, 40); });
  host.After(10);
  host.Type("C:\\SONGS\r");
  host.After(2000);
  host.Type("n");
  commands::SequenceReceiveCommand(true);
  EXPECT_EQ(question, "C:\\SONGS.VQA sequence exists! Overwrite?");
  EXPECT_EQ(tmp.Read("SONGS.VQA"), Bytes{0xFC}) << "left alone";
}

// A file another program makes under the name, free when it was typed, while the receive runs
// is written over only when the user says so to the question that then comes.
TEST_F(Sequences, AFileMadeUnderAFreeNameDuringTheReceiveIsWrittenOverOnlyWhenTheUserSaysSo) {
  esq->sequencerMemory = Pattern(506, 2);
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    std::filesystem::remove(tmp.path() / "SONGS.VQA");
    machine::PostEvent(300000, [&] { tmp.Write("SONGS.VQA", Bytes{0xFC}); });
    host.After(10);
    host.Type("C:\\SONGS\r");
    host.After(3000);
    host.Type(answer);
    commands::SequenceReceiveCommand(true);
    EXPECT_EQ(host.Pending(), 0u) << "the question was asked";
    EXPECT_EQ(tmp.Read("SONGS.VQA"), *answer == 'y' ? Layout(0xFC, 200, esq->sequencerMemory) : Bytes{0xFC});
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"SONGS.VQA"});
    machine::AdvanceClock(1000000);
  }
}

// What a faulty or stopped answer leaves: the data bytes that came whole and checked before the
// fault, with the kind, header and count, in a file that replaces nothing: under the name typed
// when no file had it, else under a new name beside the old file, which stays as it was. An
// answer that lost bytes somewhere, or gave nothing, makes no file. The message after the
// transfer's own report says which file holds what.
TEST_F(Sequences, AFaultyAnswerNeverReplacesAFileAndSaysWhereWhatCameIs) {
  const Bytes old = Layout(0xFA, 3, Bytes{1, 2, 3});
  struct Case {
    const char* what;
    synth::Faults faults;
    int kept;  // data bytes kept; -1: no file is made
    const char* error;
    const char* besideOld;  // the message after the error when PART.VQS was there
    const char* asTyped;    // and when it was not ("": none)
  };
  auto faults = [](int stallAfter, int garbage, int drop, bool silent, bool wrongChannel) {
    synth::Faults f;
    f.stallAfter = stallAfter;
    f.stallMs = 11000;
    f.garbageEvery = garbage;
    f.dropEvery = drop;
    f.silent = silent;
    f.wrongChannel = wrongChannel;
    return f;
  };
  constexpr const char* kNothing = "Nothing was kept; PART.VQS is unchanged.";
  const Case cases[] = {
      // 100 bytes: the size message, the frame and 85 nybbles, so 42 whole pairs.
      {"stops after 100 bytes", faults(100, 0, 0, false, false), 42, "MIDI Timeout.",
       "The 42 data bytes that came clean are in PART_01.VQS, which is incomplete; PART.VQS is unchanged.",
       "The 42 data bytes that came clean are in PART.VQS, which is incomplete."},
      {"stops after the size message", faults(10, 0, 0, false, false), 0, "MIDI Timeout.", kNothing,
       "No data came; PART.VQS holds only the size count."},
      {"silent", faults(-1, 0, 0, true, false), -1, "MIDI Timeout.", kNothing, ""},
      // Byte 201 of the answer is nybble 186 of the data, the low one of pair 93.
      {"garbage", faults(-1, 201, 0, false, false), 92, "MIDI data error.",
       "The 92 data bytes that came clean are in PART_01.VQS, which is incomplete; PART.VQS is unchanged.",
       "The 92 data bytes that came clean are in PART.VQS, which is incomplete."},
      {"garbage in the first pair", faults(-1, 19, 0, false, false), 1, "MIDI data error.",
       "The 1 data byte that came clean is in PART_01.VQS, which is incomplete; PART.VQS is unchanged.",
       "The 1 data byte that came clean is in PART.VQS, which is incomplete."},
      {"a byte dropped", faults(-1, 0, 300, false, false), -1, "MIDI data error.", kNothing, ""},
      {"garbage in the size message", faults(-1, 8, 0, false, false), -1, "MIDI data error.", kNothing, ""},
      {"another channel", faults(-1, 0, 0, false, true), -1, "MIDI data error.", kNothing, ""},
  };
  esq->oneSequence = Pattern(200, 4);
  for (const Case& c : cases) {
    for (bool oldThere : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (oldThere ? ", PART.VQS there" : ", no PART.VQS"));
      errors.clear();
      causes.clear();
      for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) std::filesystem::remove(entry.path());
      if (oldThere) tmp.Write("PART.VQS", old);
      esq->faults = c.faults;
      // While nothing has come, the old file is there as it was.
      Bytes during;
      machine::PostEvent(350000, [&] {
        if (std::filesystem::exists(tmp.path() / "PART.VQS")) during = tmp.Read("PART.VQS");
      });
      commands::ReceiveSequences(1, "C:\\PART.VQ?");
      EXPECT_EQ(during, oldThere ? old : Bytes{});
      std::vector<std::string> told = {c.error};
      if (*(oldThere ? c.besideOld : c.asTyped)) told.push_back(oldThere ? c.besideOld : c.asTyped);
      EXPECT_EQ(Shown(), told);
      Bytes kept = Layout(0xFA, 200, Bytes(esq->oneSequence.begin(), esq->oneSequence.begin() + std::max(c.kept, 0)));
      std::map<std::string, Bytes> want;
      if (oldThere) want["PART.VQS"] = old;
      if (c.kept > 0 || (c.kept == 0 && !oldThere)) want[oldThere ? "PART_01.VQS" : "PART.VQS"] = kept;
      // Nothing else, no temporary file, is left.
      EXPECT_EQ(Files(), want);
      machine::AdvanceClock(12000000);
    }
  }
}

// As a new user tried it: a good 509-byte keep.vqa, Receive All into "keep", Yes to the question,
// and the synthesizer's answer garbled (every 100th byte) or short of bytes (every 100th left
// out, so that the pairs still come even). Neither replaces keep.vqa; what came is beside it.
TEST_F(Sequences, AFailedOrShortReceiveKeepsTheGoodFileAsItWas) {
  const struct {
    const char* what;
    int garbageEvery, dropEvery;
    std::size_t kept;  // data bytes in the file beside
    const char* error;
    const char* where;
  } cases[] = {
      {"garbage", 100, 0, 42, "MIDI data error.",
       "The 42 data bytes that came clean are in KEEP_01.VQA, which is incomplete; KEEP.VQA is unchanged."},
      {"bytes dropped", 0, 100, 422, "Kept all 422 data bytes; the size message announced 426.",
       "The 422 data bytes are in KEEP_01.VQA, which may be damaged; KEEP.VQA is unchanged."},
  };
  Bytes memory = Pattern(426, 3);  // the sequencer area and 120 bytes
  const Bytes good = Layout(0xFC, 120, memory);
  ASSERT_EQ(good.size(), 509u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    causes.clear();
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) std::filesystem::remove(entry.path());
    tmp.Write("keep.vqa", good);
    esq->sequencerMemory = memory;
    esq->faults = synth::Faults{};
    esq->faults.garbageEvery = c.garbageEvery;
    esq->faults.dropEvery = c.dropEvery;
    std::string question;
    machine::PostEvent(1000000, [&] { question = Text(2, 2, 39); });
    host.After(10);
    host.Type("C:\\keep\r");
    host.After(2000);
    host.Type("y");
    commands::SequenceReceiveCommand(true);
    EXPECT_EQ(question, "C:\\KEEP.VQA sequence exists! Overwrite?");
    EXPECT_EQ(Shown(), (std::vector<std::string>{c.error, c.where}));
    std::map<std::string, Bytes> files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files["keep.vqa"], good);
    Bytes beside = files["keep_01.vqa"];  // in the case of the file it stands beside
    ASSERT_EQ(beside.size(), 83 + c.kept);
    EXPECT_EQ(Bytes(beside.begin(), beside.begin() + 83), Bytes(good.begin(), good.begin() + 83));
    if (c.garbageEvery) {
      EXPECT_EQ(beside, Layout(0xFC, 120, Bytes(memory.begin(), memory.begin() + 42)));
    }
    machine::AdvanceClock(12000000);
  }
}

// The count of a size message costs no data: a data message that came whole and clean is
// written whole. Only for the ESQ-1's all-sequences dump does the documentation fix what the
// count must be (the sequencer area and `count` bytes); there the user is told when it is not,
// and such a dump replaces no file (AFailedOrShortReceiveKeepsTheGoodFileAsItWas).
TEST_F(Sequences, ACleanDumpIsKeptWholeWhateverItsCount) {
  const struct {
    synth::Model model;
    uint8_t number;
    uint8_t kind;
  } kinds[] = {{synth::Model::kEsq1, 0, 0xFC}, {synth::Model::kSq80, 0, 0xFB}, {synth::Model::kSq80, 3, 0xFA}};
  const int offsets[] = {0, 1, -1, 3000, -450};  // right, off by a pair either way, far off
  for (const auto& k : kinds) {
    Plug(k.model);
    bool all = k.number == 0;
    Bytes data = Pattern(all ? 306 + 500 : 500, 11);
    (all ? esq->sequencerMemory : esq->oneSequence) = data;
    for (int offset : offsets) {
      errors.clear();
      causes.clear();
      for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) std::filesystem::remove(entry.path());
      esq->faults.countError = offset;
      uint16_t announced = static_cast<uint16_t>(500 + offset);
      commands::ReceiveSequences(k.number, "C:\\COUNT.VQ?");
      std::string what = std::to_string(k.kind) + " count off by " + std::to_string(offset);
      EXPECT_EQ(tmp.Read(all ? "COUNT.VQA" : "COUNT.VQS"), Layout(k.kind, announced, data)) << what;
      std::vector<std::string> told;
      if (k.kind == 0xFC && offset != 0)
        told = {"Kept all 806 data bytes; the size message announced " + std::to_string(306 + announced) + ".",
                "The 806 data bytes are in COUNT.VQA, which may be damaged."};
      EXPECT_EQ(Shown(), told) << what;
    }
  }
}

// A data message longer than any count can announce is not a sequence dump: nothing of it is
// kept, and the old file stays.
TEST_F(Sequences, ADataMessageLongerThanAnyCountKeepsTheOldFile) {
  const Bytes old = Layout(0xFA, 3, Bytes{1, 2, 3});
  tmp.Write("LONG.VQS", old);
  esq->oneSequence = Pattern(0xFFFF + 1, 5);
  commands::ReceiveSequences(4, "C:\\LONG.VQ?");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"MIDI data error.", "Nothing was kept; LONG.VQS is unchanged."}));
  EXPECT_EQ(tmp.Read("LONG.VQS"), old);
}

// The files are in place before any message waits for a key: a hang-up there loses nothing,
// leaves the old file as it was and no temporary file.
TEST_F(Sequences, AHangUpAtAMessageKeepsTheFiles) {
  struct Case {
    const char* message;
    synth::Faults faults;
    int kept;  // data bytes in the file
  };
  auto faults = [](int stallAfter, int garbage, int countError) {
    synth::Faults f;
    f.stallAfter = stallAfter;
    f.stallMs = 11000;
    f.garbageEvery = garbage;
    f.countError = countError;
    return f;
  };
  const Case cases[] = {
      {"MIDI Timeout.", faults(100, 0, 0), 42},
      {"MIDI data error.", faults(-1, 201, 0), 92},
      {"Kept all 506 data bytes; the size message announced 505.", faults(-1, 0, -1), 506},
  };
  const Bytes old = Layout(0xFC, 0, Pattern(306, 1));
  polls = 1 << 30;  // no key answers the messages
  esq->sequencerMemory = Pattern(506, 2);
  for (const Case& c : cases) {
    for (bool oldThere : {false, true}) {
      SCOPED_TRACE(std::string(c.message) + (oldThere ? ", HUNG.VQA there" : ""));
      for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) std::filesystem::remove(entry.path());
      if (oldThere) tmp.Write("HUNG.VQA", old);
      esq->faults = c.faults;
      std::string shown;
      std::function<void()> hangUpAtMessage = [&] {
        if (machine::WaitingForInput() && !ShownError().empty()) {
          shown = ShownError();
          host.HangUp();
        } else {
          machine::PostEvent(20000, hangUpAtMessage);
        }
      };
      machine::PostEvent(20000, hangUpAtMessage);
      EXPECT_THROW(commands::ReceiveSequences(0, "C:\\HUNG.VQ?"), machine::HostLost);
      EXPECT_EQ(shown, c.message);
      std::map<std::string, Bytes> files;
      files[oldThere ? "HUNG_01.VQA" : "HUNG.VQA"] =
          Layout(0xFC, static_cast<uint16_t>(200 + c.faults.countError),
                 Bytes(esq->sequencerMemory.begin(), esq->sequencerMemory.begin() + c.kept));
      if (oldThere) files["HUNG.VQA"] = old;
      EXPECT_EQ(Files(), files);
      machine::SetHost(&host);  // the terminal back for the next case
      machine::AdvanceClock(12000000);
    }
  }
}

// A hang-up while the dump still flows takes it whole; one while the synthesizer is silent ends
// the receive a second later rather than at its ten-second time-out, the file in place.
TEST_F(Sequences, AHangUpDuringAReceiveKeepsWhatArrivedWithoutWaitingOutTheTimeOut) {
  struct Case {
    const char* what;
    int stallAfter;  // bytes of the answer before it stalls (-1: none)
    unsigned hangUpAtMs;
    int kept;  // data bytes in the file
  };
  const Case cases[] = {
      {"flowing", -1, 20, 506},
      {"stalled", 100, 200, 42},
  };
  polls = 1 << 30;  // no key answers the messages
  esq->sequencerMemory = Pattern(506, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    esq->faults = synth::Faults{};
    esq->faults.stallAfter = c.stallAfter;
    esq->faults.stallMs = 60000;
    uint64_t began = machine::Now();
    host.After(c.hangUpAtMs);
    host.HangUp();
    try {
      commands::ReceiveSequences(0, "C:\\GONE.VQ?");
    } catch (const machine::HostLost&) {
    }
    EXPECT_LT(machine::Now() - began, c.hangUpAtMs * 1000 + 1500000) << "the receive waited on";
    EXPECT_EQ(tmp.Read("GONE.VQA"), Layout(0xFC, 200, Bytes(esq->sequencerMemory.begin(), esq->sequencerMemory.begin() + c.kept)));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"GONE.VQA"});
    std::filesystem::remove(tmp.path() / "GONE.VQA");
    machine::SetHost(&host);  // the terminal back for the next case
    machine::AdvanceClock(61000000);
  }
}

// A dump longer than a bank's that still flows at the hang-up is taken whole, however long it
// takes on the wire.
TEST_F(Sequences, AHangUpDuringALongDumpTakesItWhole) {
  polls = 1 << 30;  // no key answers the messages
  esq->sequencerMemory = Pattern(formats::kSequencerAreaSize + 20000, 3);
  host.After(500);
  host.HangUp();
  try {
    commands::ReceiveSequences(0, "C:\\LONG.VQ?");
  } catch (const machine::HostLost&) {
  }
  Bytes got = tmp.Read("LONG.VQA");
  EXPECT_EQ(got.size(), 83u + esq->sequencerMemory.size());
  EXPECT_EQ(got, Layout(0xFC, 20000, esq->sequencerMemory));
}

TEST_F(Sequences, ANewFileIsMadeOnlyWhenSomethingCame) {
  esq->faults.silent = true;
  commands::ReceiveSequences(0, "C:\\NEW.VQ?");
  EXPECT_EQ(errors, std::vector<std::string>{"MIDI Timeout."});
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "NEW.VQA"));
}

// What Sequence Transmit reads is bounded: a file that never ends, or one larger than any size
// count can announce, is refused before anything is sent.
TEST_F(Sequences, TransmitRefusesEndlessAndOversizedFiles) {
  std::filesystem::create_symlink("/dev/zero", tmp.path() / "ENDLESS.VQA");
  tmp.Write("HUGE.VQA", Layout(0xFC, 0xFFFF, Bytes(1 << 20, 0x11)));
  tmp.Write("ONE.VQS", Layout(0xFA, 0xFFFF, Bytes(0xFFFF + 1, 0x22)));
  uint64_t start = machine::Now();
  esq->log.clear();
  commands::TransmitSequences("C:\\ENDLESS.VQA");
  commands::TransmitSequences("C:\\HUGE.VQA");
  commands::TransmitSequences("C:\\ONE.VQS");
  EXPECT_EQ(errors, (std::vector<std::string>{"C:\\ENDLESS.VQA is not a sequence file.",
                                              "C:\\HUGE.VQA is too large for a sequence file.",
                                              "C:\\ONE.VQS is too large for a sequence file."}));
  EXPECT_TRUE(esq->log.empty()) << "nothing sent";
  EXPECT_LT(machine::Now() - start, 1000000u);
}

// A transmit listens to the answer to its size message: accept sends the data at once, reject
// or no free sequence sends nothing and says why, silence sends it anyway after about a second.
TEST_F(Sequences, TransmitHearsTheAnswerToItsSizeMessage) {
  struct Case {
    const char* what;
    const char* file;
    bool reject, noFree, silent;
    const char* heard;  // the synthesizer's log line for the size message
    bool taken;         // the data message came and was taken
    const char* error;
  };
  const Case cases[] = {
      {"accept", "ALL.VQA", false, false, false, "all sequences (ESQ-1) size message: count 400, accepted", true, nullptr},
      {"reject", "ALL.VQA", true, false, false, "all sequences (ESQ-1) size message: count 400, rejected", false,
       "Not sent: the synthesizer has no room for it."},
      {"no free sequence", "ONE.VQS", false, true, false, "one sequence size message: count 400, no free sequence",
       false, "Not sent: the synthesizer has no free sequence."},
      {"reject of one sequence", "ONE.VQS", true, false, false, "one sequence size message: count 400, rejected", false,
       "Not sent: the synthesizer has no room for it."},
      {"silence", "ALL.VQA", false, false, true, "all sequences (ESQ-1) size message: count 400, accepted", true, nullptr},
  };
  Bytes all = Pattern(306 + 400, 6), one = Pattern(400, 8);
  tmp.Write("ALL.VQA", Layout(0xFC, 400, all));
  tmp.Write("ONE.VQS", Layout(0xFA, 400, one));
  for (const Case& c : cases) {
    errors.clear();
    causes.clear();
    Init(*esq, synth::Model::kEsq1, 0);
    esq->faults.rejectSequences = c.reject;
    esq->faults.noFreeSequence = c.noFree;
    esq->faults.silent = c.silent;
    Bytes before = esq->sequencerMemory;
    esq->oneSequence.clear();
    uint64_t start = machine::Now();
    commands::TransmitSequences(std::string("C:\\") + c.file);
    uint64_t took = machine::Now() - start;
    machine::AdvanceClock(500000);
    bool isAll = c.file[0] == 'A';
    std::vector<std::string> heard;
    for (const std::string& line : esq->log)
      if (line.find("key ") != 0) heard.push_back(line);
    std::vector<std::string> want = {c.heard};
    if (c.taken)
      want.push_back(std::string(isAll ? "all sequences (ESQ-1)" : "one sequence") + " data message: " +
                     std::to_string(isAll ? 706 : 400) + " bytes into the sequencer memory");
    EXPECT_EQ(heard, want) << c.what;
    EXPECT_EQ(isAll ? esq->sequencerMemory : esq->oneSequence, c.taken ? (isAll ? all : one) : (isAll ? before : Bytes{}))
        << c.what;
    EXPECT_EQ(errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}) << c.what;
    // The 1/3 s of MidiPrepare and the messages on the wire; silence costs its second of
    // listening, an answer ends the wait at once, and no quiet is waited for after it.
    uint64_t wire = (3 * 8 + 10 + (c.taken ? 6 + 2 * 706 : 0)) * 320;
    EXPECT_GT(took, wire + (c.silent ? 1000000 : 0)) << c.what;
    EXPECT_LT(took, 350000 + wire + (c.silent ? 1100000 : 15000)) << c.what;
    // Nothing of the answer is left for the next transfer.
    EXPECT_EQ(midi::MpuReadByte(), -1) << c.what;
  }
}

// A file whose data and count disagree (as a receive that lost bytes keeps beside the old one)
// is sent only after Yes to a question that says so; the synthesizer then refuses it, as it
// refuses any such data message. A file whose count holds is sent without a question.
TEST_F(Sequences, TransmitAsksBeforeSendingAFileWhoseDataAndCountDisagree) {
  Bytes memory = Pattern(306 + 120, 6);
  tmp.Write("KEEP.VQA", Layout(0xFC, 120, memory));
  tmp.Write("KEEP_01.VQA", Layout(0xFC, 120, Bytes(memory.begin(), memory.begin() + 42)));
  const struct {
    const char* file;
    const char* answer;    // typed at the question; nullptr: none is asked
    const char* question;  // on row 2
    const char* heard;     // the synthesizer's log line for the data message, nullptr: none came
  } cases[] = {
      {"KEEP_01.VQA", "n", "KEEP_01.VQA: 42 data bytes, count says 426. Send anyway?", nullptr},
      {"KEEP_01.VQA", "\x1b", "KEEP_01.VQA: 42 data bytes, count says 426. Send anyway?", nullptr},
      {"KEEP_01.VQA", "y", "KEEP_01.VQA: 42 data bytes, count says 426. Send anyway?",
       "refused all sequences (ESQ-1) data message of 42 bytes, 426 announced"},
      {"KEEP.VQA", nullptr, nullptr, "all sequences (ESQ-1) data message: 426 bytes into the sequencer memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.answer ? c.answer : "-"));
    errors.clear();
    causes.clear();
    Init(*esq, synth::Model::kEsq1, 0);
    std::string question;
    if (c.answer) {
      machine::PostEvent(5000, [&] {
        question = Text(2, 2, 78);
        while (!question.empty() && question.back() == ' ') question.pop_back();
      });
      host.After(10);
      host.Type(c.answer);
    }
    commands::TransmitSequences(std::string("C:\\") + c.file);
    machine::AdvanceClock(500000);
    EXPECT_EQ(question, c.question ? c.question : "");
    std::vector<std::string> data;
    for (const std::string& line : esq->log)
      if (line.find("data message") != std::string::npos) data.push_back(line);
    EXPECT_EQ(data, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{});
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
}

TEST_F(Sequences, EscapeOrAbandonStopsATransmit) {
  Bytes memory = Pattern(306 + 30000, 5);
  tmp.Write("BIG.VQA", Layout(0xFC, 30000, memory));
  Bytes before = esq->sequencerMemory;
  for (bool abandon : {false, true}) {
    errors.clear();
    causes.clear();
    ui::abortRequested = false;
    uint64_t start = machine::Now();
    machine::PostEvent(2000000, [&] {
      host.After(1);
      if (abandon)
        host.CtrlEsc();  // what Ctrl-\ gives
      else
        host.Key(kEsc);
    });
    commands::TransmitSequences("C:\\BIG.VQA");
    machine::AdvanceClock(500000);
    // Abandoning goes straight back to the idle state, without the message.
    EXPECT_EQ(errors, abandon ? std::vector<std::string>{} : std::vector<std::string>{"Transmit aborted."});
    EXPECT_EQ(ui::abortRequested, abandon);
    // About two seconds of the twenty the whole file takes on the wire.
    EXPECT_LT(machine::Now() - start, 4000000u) << abandon;
    EXPECT_EQ(esq->sequencerMemory, before) << "the cut message is refused";
  }
  ui::abortRequested = false;
}

}  // namespace
}  // namespace banktest
