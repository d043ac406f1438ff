// vdesq --backup and --restore against the virtual synthesizer's set-ups and faults, on the
// virtual clock: the files made and their bytes, the lines printed, the exit status.
#include "shell/backup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "formats/bank_file.h"
#include "formats/sequence_file.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/machine/machine.h"
#include "synth/demo_bank.h"
#include "synth/sim_transport.h"
#include "synth/virtual_esq.h"
#include "tests/support/testsupport.h"

namespace {

std::string out, err;
std::string question;
bool answer = false;
const shell::BackupIo kIo{[](std::string_view t) { out += t; }, [](std::string_view t) { err += t; }};
const shell::BackupIo kAskingIo{[](std::string_view t) { out += t; }, [](std::string_view t) { err += t; }, false,
                                [](std::string_view q) {
                                  question = q;
                                  return answer;
                                }};

// "2027-01-03": today, as the backup names its files.
std::string Today() {
  std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
  return text;
}

// What a synthesizer of the set-up holds, as the in-program cable makes it.
struct Held {
  std::vector<uint8_t> programs;   // 40 x 102 bytes
  std::vector<uint8_t> sequences;  // the all-sequences dump's data
};
Held HeldBy(const char* variant) {
  synth::Setup setup;
  std::string error;
  EXPECT_TRUE(synth::ParseSimVariant(variant, setup, error)) << error;
  synth::VirtualEsq esq;
  synth::Init(esq, setup, 0);
  if (setup.model != synth::Model::kEsqM) synth::MakeDemoSequences(esq);
  Held held;
  held.programs.assign(&esq.programs[0][0], &esq.programs[0][0] + synth::kPrograms * synth::kProgramSize);
  held.sequences = esq.sequencerMemory;
  return held;
}

// A sequence file as the layout gives it: kind, 80 zeros, the count low byte first, the data.
std::vector<uint8_t> SequenceFile(uint8_t kind, uint16_t count, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> file(formats::kSequenceDataOffset, 0);
  file[0] = kind;
  file[formats::kSequenceCountOffset] = static_cast<uint8_t>(count & 0xFF);
  file[formats::kSequenceCountOffset + 1] = static_cast<uint8_t>(count >> 8);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BackupCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* value = std::getenv("VDESQ_MIDI");
    saved = value ? value : "";
    hadValue = value != nullptr;
    unsetenv("VDESQ_MIDI");
    Reset();
  }
  void TearDown() override {
    Reset();
    if (hadValue) setenv("VDESQ_MIDI", saved.c_str(), 1);
    else unsetenv("VDESQ_MIDI");
  }
  void Reset() {
    machine::ResetForTests();
    midi::mpuDriver = midi::MpuDriver{};
    midi::midiError = midi::MidiError::kNone;
    midi::midiState = midi::MidiState{};
    config::settings = config::Settings{};
    out.clear();
    err.clear();
    question.clear();
  }
  int Backup(std::vector<std::string> args) { return shell::BackupCommand(args, kIo); }
  int Restore(std::vector<std::string> args, const shell::BackupIo& io = kIo) { return shell::RestoreCommand(args, io); }
  std::string saved;
  bool hadValue = false;
};

TEST_F(BackupCommand, EachSetUpAndFaultOfTheVirtualSynthesizer) {
  const std::string d = Today();
  const std::string kFound = ", SysEx on: programs can be received\n";
  struct Case {
    const char* port;
    std::vector<std::string> files;  // made, in name order
    std::string printed;             // standard output
    std::string said;                // a line standard error must hold
    int status;
  } cases[] = {
      {"sim", {"esq1-" + d + ".esq", "esq1-" + d + ".vqa"},
       "esq1-" + d + ".esq  40 programs (BRASS1 ... WIND)\nesq1-" + d +
           ".vqa  all sequences, 426 bytes of data as its size message announced\n",
       "vdesq: sim  ESQ-1, software 3.50, MIDI channel 1" + kFound, 0},
      // Requests are answered on any page.
      {"sim:esq1,page=other", {"esq1-" + d + ".esq", "esq1-" + d + ".vqa"},
       "esq1-" + d + ".esq  40 programs (BRASS1 ... WIND)\nesq1-" + d +
           ".vqa  all sequences, 426 bytes of data as its size message announced\n",
       "", 0},
      {"sim:esqm", {"esqm-" + d + ".esq"}, "esqm-" + d + ".esq  40 programs (BRASS1 ... WIND)\n",
       "vdesq: using the ESQ-M on MIDI channel 1 that answered; VDESQ.CNF says ESQ-1 on channel 1\n", 0},
      {"sim:sq80,channel=12", {"sq80-" + d + ".esq", "sq80-" + d + ".vqa"},
       "sq80-" + d + ".esq  40 programs (BRASS1 ... WIND)\nsq80-" + d +
           ".vqa  all sequences, 426 bytes of data (its size message gave 120 bytes)\n",
       "vdesq: using the SQ-80 on MIDI channel 12 that answered; VDESQ.CNF says ESQ-1 on channel 1\n", 0},
      // An ESQ-1 before 3.0 is found by its program answer alone.
      {"sim:esq1,software=2.20,channel=3", {"esq1-" + d + ".esq", "esq1-" + d + ".vqa"},
       "esq1-" + d + ".esq  40 programs (BRASS1 ... WIND)\nesq1-" + d +
           ".vqa  all sequences, 426 bytes of data as its size message announced\n",
       "vdesq: using the ESQ-1 on MIDI channel 3 that answered; VDESQ.CNF says ESQ-1 on channel 1\n", 0},
      {"sim:esq1,sysex=off", {}, "",
       "vdesq: sim:esq1,sysex=off  ESQ-1, software 3.50, MIDI channel 1, no answer to a program request: set SysEx on "
       "(ENABLE=KEYS+CT+PC+SS+SX on its MIDI page)\n",
       1},
      {"sim:esq1,wrong-channel", {}, "", "something on the line changes the channel of what it sends", 1},
      // A cable that garbles long answers: the probe's short ones pass, the bank breaks in
      // patch 5; the four whole programs before it are kept in a file of single programs, the
      // sequences (shorter than the fault's reach) still saved.
      {"sim:esq1,garbage-every=1000", {"esq1-" + d + "-part.syx", "esq1-" + d + ".vqa"},
       "esq1-" + d + "-part.syx  4 of 40 programs, all that came (BRASS1 ... TRMPET)\nesq1-" + d +
           ".vqa  all sequences, 426 bytes of data as its size message announced\n",
       "vdesq: programs: MIDI data error in patch 5. Answers arrive damaged (the cable?): vdesq --probe.\n", 1},
      // A bank that stops for longer than the time-out: what came before is kept, and the
      // sequences come once the rest of the bank has been passed over.
      {"sim:esq1,stall-after=3000,stall-ms=20000", {"esq1-" + d + "-part.syx", "esq1-" + d + ".vqa"},
       "esq1-" + d + "-part.syx  14 of 40 programs, all that came (BRASS1 ... HRPSCD)\nesq1-" + d +
           ".vqa  all sequences, 426 bytes of data as its size message announced\n",
       "vdesq: programs: MIDI Timeout. MIDI came in, but no answer to it: vdesq --probe.\n", 1},
      // The cable pulled at the bank's request, or at the sequences' once the bank came.
      {"sim:esq1,hang-up-after=20", {}, "",
       "vdesq: programs: Connection to the synthesizer lost.\nvdesq: no program came whole: no program file was "
       "saved\nvdesq: sequences: not asked for, the connection to the synthesizer being lost\n",
       1},
      {"sim:esq1,hang-up-after=30", {"esq1-" + d + ".esq"}, "esq1-" + d + ".esq  40 programs (BRASS1 ... WIND)\n",
       "vdesq: sequences: Connection to the synthesizer lost.\n", 1},
  };
  for (const Case& c : cases) {
    Reset();
    testsupport::TempDir dir;
    EXPECT_EQ(Backup({".", "--port", c.port}), c.status) << c.port << "\n" << err;
    EXPECT_EQ(FilesIn(dir.path()), c.files) << c.port;
    EXPECT_EQ(out, c.printed) << c.port;
    EXPECT_NE(err.find(c.said), std::string::npos) << c.port << "\n" << err;
    // What was saved is what the synthesizer holds.
    std::string port = c.port;
    Held held = HeldBy(port.find(':') == std::string::npos ? "" : port.substr(port.find(':') + 1).c_str());
    for (const std::string& file : c.files) {
      std::vector<uint8_t> bytes = dir.Read(file);
      if (file.ends_with(".esq")) {
        ASSERT_EQ(bytes.size(), 1 + formats::kBankCommentSize + formats::kBankDataSize) << c.port;
        EXPECT_EQ(bytes[0], 0xFF) << c.port;
        EXPECT_TRUE(std::equal(held.programs.begin(), held.programs.end(), bytes.begin() + formats::kBankDataOffset))
            << c.port;
      } else if (file.ends_with(".vqa")) {
        uint8_t kind = file.starts_with("sq80") ? formats::kKindAllSequencesSq80 : formats::kKindAllSequences;
        EXPECT_EQ(bytes, SequenceFile(kind, static_cast<uint16_t>(held.sequences.size() - formats::kSequencerAreaSize),
                                      held.sequences))
            << c.port;
      } else {
        // Single program dumps, 210 bytes each: its programs are the first ones held.
        ASSERT_EQ(bytes.size() % 210, 0u) << c.port;
        for (std::size_t p = 0; p < bytes.size() / 210; ++p)
          for (std::size_t i = 0; i < synth::kProgramSize; ++i)
            ASSERT_EQ(bytes[p * 210 + 5 + 2 * i] | bytes[p * 210 + 6 + 2 * i] << 4,
                      held.programs[p * synth::kProgramSize + i])
                << c.port << " program " << p + 1;
      }
    }
  }
}

// A name already taken (in any case) gets a new one, for both files alike; nothing is replaced.
TEST_F(BackupCommand, TakenNamesGetNewOnesAndNoFileIsReplaced) {
  const std::string d = Today();
  testsupport::TempDir dir;
  dir.Write("backups/ESQ1-" + d + ".ESQ", "mine");
  dir.Write("backups/esq1-" + d + "_01.vqa", "mine too");
  EXPECT_EQ(Backup({"backups", "--port", "sim"}), 0) << err;
  EXPECT_EQ(FilesIn(dir.path() / "backups"),
            (std::vector<std::string>{"ESQ1-" + d + ".ESQ", "esq1-" + d + "_01.vqa", "esq1-" + d + "_02.esq",
                                      "esq1-" + d + "_02.vqa"}));
  EXPECT_EQ(out, "backups/esq1-" + d + "_02.esq  40 programs (BRASS1 ... WIND)\nbackups/esq1-" + d +
                     "_02.vqa  all sequences, 426 bytes of data as its size message announced\n");
  EXPECT_EQ(dir.Read("backups/ESQ1-" + d + ".ESQ"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(dir.Read("backups/esq1-" + d + "_01.vqa").size(), 8u);
}

// Without DIR the bank directory of the configuration; VDESQ_MIDI names the port.
TEST_F(BackupCommand, TheBankDirectoryAndThePortOfTheEnvironment) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.path() / "banks");
  config::settings.bankPath = toolbox::Str70(std::string_view((dir.path() / "banks").string() + "/"));
  setenv("VDESQ_MIDI", "sim:esqm", 1);
  config::settings.synthModel = 1;
  EXPECT_EQ(Backup({}), 0) << err;
  EXPECT_EQ(FilesIn(dir.path() / "banks"), (std::vector<std::string>{"esqm-" + Today() + ".esq"}));
  EXPECT_EQ(out, (dir.path() / "banks").string() + "/esqm-" + Today() + ".esq  40 programs (BRASS1 ... WIND)\n");
  EXPECT_EQ(err.find("using the"), std::string::npos) << err;
  EXPECT_NE(err.find("vdesq: the ESQ-M has no sequencer: programs only\n"), std::string::npos) << err;
}

TEST_F(BackupCommand, WrongCommandLinesAndAMissingDirectory) {
  testsupport::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    bool restore;
    std::string said;
    int status;
  } cases[] = {
      {{"--port"}, false, "vdesq: --port needs a port (see vdesq --help)\n", 2},
      {{"a", "b"}, false, "vdesq: --backup takes one directory (see vdesq --help)\n", 2},
      {{"--yes"}, false, "vdesq: unknown option --yes (see vdesq --help)\n", 2},
      {{"--port", "sim", "--port", "sim"}, false, "vdesq: --port is given twice (see vdesq --help)\n", 2},
      {{}, true, "vdesq: --restore needs the file to send (see vdesq --help)\n", 2},
      {{"a.esq", "b.esq"}, true, "vdesq: --restore takes one file (see vdesq --help)\n", 2},
      {{"nowhere", "--port", "sim"}, false, "vdesq: nowhere: no such directory\n", 1},
      {{"nothing.esq", "--port", "sim"}, true, "vdesq: nothing.esq: ", 1},
  };
  for (const Case& c : cases) {
    Reset();
    EXPECT_EQ(c.restore ? Restore(c.args) : Backup(c.args), c.status) << c.said;
    EXPECT_TRUE(err.starts_with(c.said)) << err;
    EXPECT_EQ(out, "");
  }
  EXPECT_TRUE(FilesIn(dir.path()).empty());
}

// What a restore sends and how it ends: a bank read back and compared, sequences by the
// synthesizer's answer (all sequences also read back).
TEST_F(BackupCommand, RestoreOverTheSetUpsAndFaults) {
  testsupport::TempDir dir;
  // A bank unlike the synthesizer's own, so that one not taken cannot pass for one taken.
  Held held = HeldBy("esq1");
  std::vector<uint8_t> bank(1, formats::kKindBankFile);
  bank.resize(formats::kBankDataOffset, ' ');
  bank.resize(formats::kBankDataOffset + formats::kBankDataSize);
  // Its programs in the other order.
  for (std::size_t p = 0; p < 40; ++p)
    std::copy_n(held.programs.begin() + static_cast<std::ptrdiff_t>((39 - p) * synth::kProgramSize), synth::kProgramSize,
                bank.begin() + static_cast<std::ptrdiff_t>(formats::kBankDataOffset + p * synth::kProgramSize));
  dir.Write("mine.esq", bank);
  std::vector<uint8_t> sequences = held.sequences;
  sequences.resize(sequences.size() + 20, 0x11);
  dir.Write("mine.vqa", SequenceFile(formats::kKindAllSequences,
                                     static_cast<uint16_t>(sequences.size() - formats::kSequencerAreaSize), sequences));
  dir.Write("one.vqs", SequenceFile(formats::kKindOneSequence, 4, {1, 2, 3, 4}));
  dir.Write("sq80.vqa", SequenceFile(formats::kKindAllSequencesSq80, 0, std::vector<uint8_t>(306, 0)));
  struct Case {
    const char* file;
    const char* port;
    std::string printed;
    std::string said;  // a line standard error must hold
    int status;
  } cases[] = {
      {"mine.esq", "sim", "All 40 programs match.\n", "Sending the 40 programs of mine.esq... sent\n", 0},
      // The programs key brings a program page first.
      {"mine.esq", "sim:esq1,page=other", "All 40 programs match.\n", "", 0},
      {"mine.esq", "sim:esqm,channel=7", "All 40 programs match.\n", "using the ESQ-M on MIDI channel 7", 0},
      // A page that no key leaves: the bank is ignored, and the check says so.
      {"mine.esq", "sim:esq1,page=held", "None of the 40 programs match: the synthesizer did not take the bank.\n",
       "", 1},
      {"mine.esq", "sim:esq1,sysex=off", "", "no answer to a program request: set SysEx on", 1},
      {"mine.esq", "sim:esq1,garbage-every=1000", "",
       "vdesq: the bank was sent, not checked: MIDI data error. Answers arrive damaged (the cable?): vdesq --probe.\n",
       1},
      {"mine.vqa", "sim", "The synthesizer accepted the sequences, and they read back the same.\n",
       "Sending the sequences of mine.vqa... sent\n", 0},
      {"sq80.vqa", "sim:sq80", "The synthesizer accepted the sequences, and they read back the same.\n", "", 0},
      {"mine.vqa", "sim:esq1,reject-sequences", "Not sent: the synthesizer has no room for it.\n",
       "Sending the sequences of mine.vqa... refused\n", 1},
      {"one.vqs", "sim", "The synthesizer accepted the sequence.\n", "", 0},
      {"one.vqs", "sim:sq80,no-free-sequence", "Not sent: the synthesizer has no free sequence.\n", "", 1},
      {"mine.vqa", "sim:esqm", "", "vdesq: the ESQ-M has no sequencer: nothing sent\n", 1},
      // The ESQ-1 does not know the SQ-80's messages: it says nothing to them.
      {"sq80.vqa", "sim", "Sent, but the synthesizer did not answer the size message: not known whether it took them.\n",
       "", 1},
  };
  for (const Case& c : cases) {
    Reset();
    EXPECT_EQ(Restore({c.file, "--port", c.port}), c.status) << c.file << " " << c.port << "\n" << err;
    EXPECT_EQ(out, c.printed) << c.file << " " << c.port;
    EXPECT_NE(err.find(c.said), std::string::npos) << c.file << " " << c.port << "\n" << err;
  }
}

// On a terminal the restore asks first (unless --yes); no sends nothing. A file of fewer
// programs than a bank is never sent.
TEST_F(BackupCommand, RestoreAsksFirstAndSendsOnlyWholeBanks) {
  testsupport::TempDir dir;
  Held held = HeldBy("esq1");
  std::vector<uint8_t> bank(1, formats::kKindBankFile);
  bank.resize(formats::kBankDataOffset, ' ');
  bank.insert(bank.end(), held.programs.begin(), held.programs.end());
  dir.Write("mine.esq", bank);
  answer = false;
  EXPECT_EQ(Restore({"mine.esq", "--port", "sim"}, kAskingIo), 1);
  EXPECT_EQ(question, "Replace the 40 programs of the ESQ-1 on sim with mine.esq? [y/N] ");
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("vdesq: nothing sent\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("Sending"), std::string::npos) << err;
  Reset();
  answer = true;
  EXPECT_EQ(Restore({"mine.esq", "--port", "sim"}, kAskingIo), 0) << err;
  EXPECT_EQ(out, "All 40 programs match.\n");
  Reset();
  answer = false;
  EXPECT_EQ(Restore({"mine.esq", "--port", "sim", "--yes"}, kAskingIo), 0) << err;
  EXPECT_EQ(question, "");
  Reset();
  // One program as a .syx dump (F0 0F 02 00 01, 204 nybbles, F7).
  std::vector<uint8_t> one = {0xF0, 0x0F, 0x02, 0x00, 0x01};
  for (std::size_t i = 0; i < synth::kProgramSize; ++i) {
    one.push_back(held.programs[i] & 0x0F);
    one.push_back(held.programs[i] >> 4);
  }
  one.push_back(0xF7);
  dir.Write("one.syx", one);
  EXPECT_EQ(Restore({"one.syx", "--port", "sim", "--yes"}), 1);
  EXPECT_EQ(err, "vdesq: one.syx: 1 program, not a bank of 40: nothing sent\n");
}

// A sequence file whose data and count disagree (a receive that lost bytes keeps one beside):
// asked about in words that say so, refused without a terminal, and sent with --yes only with
// a line saying what went.
TEST_F(BackupCommand, ARestoreOfSequencesThatDisagreeWithTheirCountSaysSo) {
  testsupport::TempDir dir;
  Held held = HeldBy("esq1");
  std::vector<uint8_t> sequences = held.sequences;
  sequences.resize(sequences.size() + 20, 0x11);
  dir.Write("cut.vqa", SequenceFile(formats::kKindAllSequences,
                                    static_cast<uint16_t>(sequences.size() - formats::kSequencerAreaSize + 200),
                                    sequences));
  answer = false;
  EXPECT_EQ(Restore({"cut.vqa", "--port", "sim"}, kAskingIo), 1);
  EXPECT_EQ(question, "Replace the sequencer memory of the ESQ-1 on sim with cut.vqa (its data and count disagree)? [y/N] ");
  EXPECT_EQ(err.find("Sending"), std::string::npos) << err;
  Reset();
  EXPECT_EQ(Restore({"cut.vqa", "--port", "sim"}), 1);
  EXPECT_NE(err.find("vdesq: cut.vqa: its data and count disagree: nothing sent (--yes sends it)\n"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("Sending"), std::string::npos) << err;
  Reset();
  Restore({"cut.vqa", "--port", "sim", "--yes"});
  EXPECT_NE(err.find("vdesq: cut.vqa: its data and count disagree: sent as it is (--yes)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Sending the sequences of cut.vqa..."), std::string::npos) << err;
}

}  // namespace
