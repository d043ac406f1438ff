#include "collection/collection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "collection/command.h"
#include "config/configsettings.h"
#include "formats/bank_file.h"
#include "formats/ensoniq_sequence.h"
#include "formats/esq_sysex.h"
#include "formats/params.h"
#include "formats/sequence_file.h"
#include "formats/sysex_bank.h"
#include "formats/syx_bank.h"
#include "tests/support/run_program.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using namespace formats;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

constexpr const char* kHits = "panels_Esqhits2.syx";
constexpr const char* kClav = "panels_Clav_Shootout_Results.syx";

Patch PatchNamed(std::string_view name, uint8_t sound = 1) {
  Patch p;
  std::memset(p.bytes, ' ', patchNameSize);
  std::memcpy(p.bytes, name.data(), std::min(name.size(), patchNameSize));
  for (std::size_t i = patchNameSize; i < patchSize; ++i) p.bytes[i] = sound;
  return p;
}

void Rename(Patch& p, std::string_view name) {
  std::memset(p.bytes, ' ', patchNameSize);
  std::memcpy(p.bytes, name.data(), name.size());
}

// The 4080 bytes of 40 patches, empty ones (a blank name, no sound) after those given.
Bytes BankData(const std::vector<std::pair<std::size_t, Patch>>& patches) {
  Bytes data(kBankDataSize, 0);
  for (std::size_t p = 0; p < kBankPatchCount; ++p) std::memset(data.data() + p * patchSize, ' ', patchNameSize);
  for (const auto& [number, patch] : patches) std::memcpy(data.data() + (number - 1) * patchSize, patch.bytes, patchSize);
  return data;
}

class CollectionTree : public ::testing::Test {
 protected:
  void SetUp() override {
    auto real = testsupport::RealDataDir();
    if (!real) GTEST_SKIP() << "no real dumps beside the source tree (../shared/realdata)";
    for (const auto& entry : fs::directory_iterator(*real))
      if (entry.path().extension() == ".syx")
        dir_.Write("real/" + entry.path().filename().string(), testsupport::ReadBytes(entry.path()));
    Patch digpno = RealPatch(kHits, 2), tribel = RealPatch("stuartkeith_tribel.syx", 1);
    Patch piano2 = RealPatch(kHits, 1);
    Rename(digpno, "EPIANO");
    Rename(tribel, "BELLS");
    piano2.bytes[50] ^= 1;  // the same name on another sound
    dir_.Write("mine/My Pads.esq", WriteBankFile(BankData({{1, digpno}, {2, tribel}, {3, piano2}})));
    // Two single-program dumps in one .syx.
    Bytes singles = dir_.Read("real/panels_SNADRM-ESQ1.syx");
    Bytes radzic = dir_.Read("real/knobkraft_Radzic-ESQ1.syx");
    singles.insert(singles.end(), radzic.begin(), radzic.end());
    dir_.Write("singles/two.syx", singles);
    Bytes zeros(kBankDataSize, 0);
    Patch r = RealPatch("knobkraft_Radzic-ESQ1.syx", 1);
    std::memcpy(zeros.data() + 4 * patchSize, r.bytes, patchSize);
    dir_.Write("other/one.mdx", WriteSysexBank(zeros, kMidiex));
    dir_.Write("other/two.bnk", WriteSysexBank(BankData({{1, RealPatch("adamtao_BASIC.syx", 1)}}), kEsqlib));
    Bytes cut = dir_.Read(std::string("real/") + kHits);
    cut.resize(5000);
    dir_.Write("broken/cut.syx", cut);
    dir_.Write("notes/readme.txt", "no banks here\n");
    fs::create_directory(dir_.path() / "empty");
  }

  Patch RealPatch(const std::string& file, std::size_t number) {
    SyxBank bank;
    EXPECT_TRUE(ReadSyxBank(dir_.Read("real/" + file), bank).ok());
    Patch p;
    std::memcpy(p.bytes, bank.patches.data() + (number - 1) * patchSize, patchSize);
    return p;
  }

  struct Run {
    int status;
    Lines out;
    std::string err;
  };
  static Run Command(const Lines& args) {
    std::string out, err;
    int status = collection::RunCollectionCommand(
        args, [&](std::string_view text) { out += text; }, [&](std::string_view text) { err += text; });
    Lines lines;
    for (std::size_t at = 0; at < out.size();) {
      std::size_t end = out.find('\n', at);
      lines.push_back(out.substr(at, end - at));
      at = end + 1;
    }
    return {status, lines, err};
  }

  testsupport::TempDir dir_;
};

const std::string kNoBankInDumps =
    "no ESQ-1 bank in its dumps (one whole all-programs dump, or 1 to 40 single programs)";
const std::string kCutReport = "vdesq: broken/cut.syx: " + kNoBankInDumps + "\n";

// Patterns and the lines they give, counted by hand from the tree: the real dumps' names as
// the bank window shows them, the renamed copies, the single dumps and the other librarians'
// banks.
TEST_F(CollectionTree, FindTable) {
  const std::string hits = "real/panels_Esqhits2.syx", clav = "real/panels_Clav_Shootout_Results.syx";
  struct Row {
    std::string pattern;
    Lines lines;
  };
  const Row rows[] = {
      {"pno", {hits + "  2 DIGPNO", hits + " 11 PNOSTR"}},
      {"Clav?", {clav + "  6 CLAV1", clav + "  7 CLAV3"}},
      {"*clv", {clav + " 19 SUSCLV", clav + " 21 ESQCLV", clav + " 22 SQ8CLV", clav + " 26 WOWCLV",
                clav + " 29 PWMCLV"}},
      {"STARS?", {hits + " 36 STARS*", hits + " 37 STARS2", hits + " 38 STARS3"}},
      {"v 1", {clav + "  1 CLAV 1"}},  // a name with a blank, its digit stored as the synth's own
      {"piano2", {"'mine/My Pads.esq'  3 PIANO2", hits + "  1 PIANO2"}},
      {"?ell?", {"'mine/My Pads.esq'  2 BELLS"}},
      {"?bell?", {hits + " 18 DBELL"}},  // "DBELL" and a blank
      {"radzic", {"other/one.mdx  5 RADZIC", "real/knobkraft_Radzic-ESQ1.syx  1 RADZIC", "singles/two.syx  2 RADZIC"}},
      {"BASIC", {"other/two.bnk  1 BASIC", "real/adamtao_BASIC.syx  1 BASIC"}},
      {"snadrm", {"real/panels_SNADRM-ESQ1.syx  1 SNADRM", "singles/two.syx  1 SNADRM"}},
      {"zzz", {}},
  };
  for (const Row& row : rows) {
    Run run = Command({"--find", row.pattern, "."});
    EXPECT_EQ(run.out, row.lines) << row.pattern;
    EXPECT_EQ(run.status, row.lines.empty() ? 1 : 0) << row.pattern;
    EXPECT_EQ(run.err, kCutReport) << row.pattern;
  }
  // Every patch of every bank: 40 each in the four banks of 40, the single dumps one by one.
  EXPECT_EQ(Command({"--find", "*", "."}).out.size(), 40u * 5 + 4 + 2);
}

TEST_F(CollectionTree, DuplicateGroups) {
  Run run = Command({"--duplicates", "."});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kCutReport);
  EXPECT_EQ(run.out, (Lines{
                         "3 patches, one sound:",
                         "  other/one.mdx  5 RADZIC",
                         "  real/knobkraft_Radzic-ESQ1.syx  1 RADZIC",
                         "  singles/two.syx  2 RADZIC",
                         "",
                         "2 patches, one sound:",
                         "  'mine/My Pads.esq'  1 EPIANO",
                         "  real/panels_Esqhits2.syx  2 DIGPNO",
                         "",
                         "2 patches, one sound:",
                         "  'mine/My Pads.esq'  2 BELLS",
                         "  real/stuartkeith_tribel.syx  1 TRIBEL",
                         "",
                         "2 patches, one sound:",
                         "  other/two.bnk  1 BASIC",
                         "  real/adamtao_BASIC.syx  1 BASIC",
                         "",
                         "2 patches, one sound:",
                         "  real/panels_SNADRM-ESQ1.syx  1 SNADRM",
                         "  singles/two.syx  1 SNADRM",
                     }));

  run = Command({"--duplicates", "--same-name", "."});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, (Lines{
                         "2 patches named \"PIANO2\", 2 sounds:",
                         "  sound 1, 1 place:",
                         "    'mine/My Pads.esq'  3 PIANO2",
                         "  sound 2, 1 place:",
                         "    real/panels_Esqhits2.syx  1 PIANO2",
                         "",
                         "2 patches named \"CLAVNT\", 2 sounds:",
                         "  sound 1, 1 place:",
                         "    real/panels_Clav_Shootout_Results.syx 11 CLAVNT",
                         "  sound 2, 1 place:",
                         "    real/panels_Clav_Shootout_Results.syx 13 CLAVNT",
                     }));
}

// The real dumps alone, as counted by hand: no sound twice (the Clav bank's 22 empty slots are
// no sound), one name on two sounds.
TEST_F(CollectionTree, RealDumpsAlone) {
  Run run = Command({"--duplicates", "real"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(run.err, "");
  run = Command({"--same-name", "real"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.size(), 5u);  // the group's line, and a line for each sound above its place
  EXPECT_EQ(Command({"--find", "*", "real"}).out.size(), 84u);
  // A file reached twice is read once: it is no duplicate of itself.
  EXPECT_EQ(Command({"--duplicates", "real", "real/", "real/panels_Esqhits2.syx"}).status, 1);
  EXPECT_EQ(Command({"--find", "*", "real", "real/panels_Esqhits2.syx"}).out.size(), 84u);
}

TEST_F(CollectionTree, ExitStatusesAndWrongUse) {
  EXPECT_EQ(Command({"--duplicates", "notes", "empty"}).status, 1);
  EXPECT_EQ(Command({"--find", "x", "notes"}).status, 1);
  Run missing = Command({"--find", "pno", "nothing-here", "real"});
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.err, "vdesq: nothing-here: No such file or directory\n");
  // A name as the programs take it (any case, "\\" between folders) reaches the Linux file.
  EXPECT_EQ(Command({"--find", "radzic", "SINGLES\\TWO.SYX"}).out,
            (Lines{(dir_.path() / "singles/two.syx").string() + "  2 RADZIC"}));
  // Only the damaged file is skipped: the rest of its directory is searched.
  dir_.Write("broken/good.esq", WriteBankFile(BankData({{7, PatchNamed("FOUND")}})));
  Run damaged = Command({"--find", "found", "broken"});
  EXPECT_EQ(damaged.out, (Lines{"broken/good.esq  7 FOUND"}));
  EXPECT_EQ(damaged.err, kCutReport);

  struct Wrong {
    Lines args;
    std::string says;
  };
  const Wrong wrong[] = {
      {{"--find"}, "--find needs a value"},
      {{"--find", "x", "--frobnicate"}, "unknown option --frobnicate"},
      {{"--find", "x", "--duplicates"}, "--find goes alone, without --duplicates"},
  };
  for (const Wrong& w : wrong) {
    Run run = Command(w.args);
    EXPECT_EQ(run.status, 2) << w.says;
    EXPECT_EQ(run.err, "vdesq: " + w.says + " (see vdesq --help)\n");
    EXPECT_TRUE(run.out.empty());
  }
  // A pattern may start with a dash; a lone dash is a name.
  dir_.Write("-", WriteBankFile(BankData({{1, PatchNamed("-ODD")}})));
  EXPECT_EQ(Command({"--find", "-odd", "-"}).out, (Lines{"-  1 -ODD"}));
}

// vdesq --diff over real banks and patches: a renamed copy, a swap of two slots, a sound moved
// with a new one in its place, one byte changed; the exact lines and statuses.
TEST_F(CollectionTree, DiffTable) {
  std::vector<std::pair<std::size_t, Patch>> hits;
  for (std::size_t n = 1; n <= 40; ++n) hits.push_back({n, RealPatch(kHits, n)});
  auto bank = [&](const std::string& name, std::vector<std::pair<std::size_t, Patch>> patches) {
    dir_.Write("diff/" + name, WriteBankFile(BankData(patches)));
  };
  bank("hits.esq", hits);
  auto renamed = hits;
  Rename(renamed[2].second, "ICY2");
  bank("renamed.esq", renamed);
  auto swapped = hits;
  std::swap(swapped[4].second, swapped[8].second);
  bank("swapped.esq", swapped);
  auto moved = hits;
  moved[20].second = hits[19].second;                              // CHOIR2 to slot 21, over KLUNKS
  moved[19].second = RealPatch("stuartkeith_tribel.syx", 1);       // TRIBEL in its place
  Rename(moved[20].second, "CHOIR3");
  bank("moved.esq", moved);
  auto changed = hits;
  changed[11].second.bytes[59] = static_cast<uint8_t>(changed[11].second.bytes[59] + 8);  // OSC 1 FINE one up
  changed[11].second.bytes[90] ^= 0x20;  // a bit no parameter holds
  bank("changed.esq", changed);
  const int fine = formats::UnpackPatch(hits[11].second)[3];
  const std::string otherBits = (hits[11].second.bytes[90] & 0x20) ? "20 -> 00" : "00 -> 20";

  struct Row {
    std::string a, b;
    int status;
    Lines lines;
  };
  const Row rows[] = {
      {"diff/hits.esq", "real/panels_Esqhits2.syx", 0, {}},  // the same bank in two kinds of file
      {"diff/hits.esq", "diff/renamed.esq", 1, {" 3 renamed  ICYORG -> ICY2"}},
      {"diff/hits.esq", "diff/swapped.esq", 1, {" 5 moved to 9  PLKBRS", " 9 moved to 5  KEBASS"}},
      {"diff/hits.esq", "diff/moved.esq", 1,
       {"20 moved to 21  CHOIR2 -> CHOIR3", "20 now  TRIBEL", "21 differs  KLUNKS -> CHOIR3"}},
      {"diff/hits.esq", "diff/changed.esq", 1, {"12 differs  5OFSWE -> 5OFSWE"}},
      {"diff/hits.esq:12", "diff/changed.esq:12", 1,
       {"OSC 1 FINE  " + std::to_string(fine) + " -> " + std::to_string(fine + 1), "OFFSET 90 OTHER BITS  " + otherBits}},
      {"diff/hits.esq:3", "diff/renamed.esq:3", 1, {"NAME  ICYORG -> ICY2"}},
      {"diff/hits.esq:12", "real/panels_Esqhits2.syx:12", 0, {}},
      // A file of one program is that patch; so is the patch of a bank.
      {"real/adamtao_BASIC.syx", "other/two.bnk:1", 0, {}},
      {"diff/hits.esq:20", "diff/moved.esq:21", 1, {"NAME  CHOIR2 -> CHOIR3"}},
      // Two single programs in one file are a bank of two.
      {"singles/two.syx", "singles/two.syx", 0, {}},
  };
  for (const Row& row : rows) {
    Run run = Command({"--diff", row.a, row.b});
    EXPECT_EQ(run.status, row.status) << row.a << " " << row.b;
    EXPECT_EQ(run.out, row.lines) << row.a << " " << row.b;
    EXPECT_EQ(run.err, "") << row.a << " " << row.b;
  }
  // Parameter by parameter, in number order, the name first.
  Run other = Command({"--diff", "real/adamtao_BASIC.syx", "real/stuartkeith_tribel.syx:1"});
  EXPECT_EQ(other.status, 1);
  const Lines& basic = other.out;
  ASSERT_GE(basic.size(), 4u);
  EXPECT_EQ(basic[0], "NAME  BASIC -> TRIBEL");
  EXPECT_EQ(basic[1], "OSC 1 SEMI  0 -> 11");
  EXPECT_EQ(basic[3], "OSC 1 WAVE  SAW -> BELL");

  struct Wrong {
    Lines args;
    std::string says;
  };
  const Wrong wrong[] = {
      {{"--diff", "diff/hits.esq"}, "vdesq: --diff compares two files: --diff A B (see vdesq --help)\n"},
      {{"--diff", "diff/hits.esq", "real/adamtao_BASIC.syx"},
       "vdesq: --diff compares a patch with a patch (FILE:NUMBER) or a bank with a bank (see vdesq --help)\n"},
      {{"--diff", "diff/hits.esq:41", "diff/hits.esq:1"}, "vdesq: diff/hits.esq:41: patches are numbered 1 to 40\n"},
      {{"--diff", "real/adamtao_BASIC.syx:2", "diff/hits.esq:1"},
       "vdesq: real/adamtao_BASIC.syx holds 1 patch, no patch 2\n"},
      {{"--diff", "nothing.esq", "diff/hits.esq"}, "vdesq: nothing.esq: No such file or directory\n"},
      {{"--diff", "broken/cut.syx", "diff/hits.esq"}, kCutReport},
      {{"--diff", "diff", "diff/hits.esq"}, "vdesq: diff: a directory, not a bank file\n"},
      {{"--diff", "-x", "diff/hits.esq"}, "vdesq: unknown option -x (see vdesq --help)\n"},
  };
  for (const Wrong& w : wrong) {
    Run run = Command(w.args);
    EXPECT_EQ(run.status, 2) << w.says;
    EXPECT_EQ(run.err, w.says);
    EXPECT_TRUE(run.out.empty()) << w.says;
  }
}

// vdesq --list: the real dumps, made-up sequence files of each kind, a damaged file; a
// directory lists the bank and sequence files in it.
TEST_F(CollectionTree, ListTable) {
  auto sequence = [&](const std::string& name, uint8_t kind, uint16_t count, std::size_t data) {
    SequenceFileParts parts;
    parts.kind = kind;
    parts.sizeCount = count;
    parts.data.assign(data, 0x5A);
    dir_.Write("seq/" + name, BuildSequenceFile(parts));
  };
  sequence("songs.vqa", kKindAllSequences, 694, 1000);  // the sequencer area and the count's bytes
  sequence("lost.vqa", kKindAllSequences, 736, 1000);
  sequence("sq80.vqa", kKindAllSequencesSq80, 1000, 958);
  sequence("one.vqs", kKindOneSequence, 40, 44);
  Bytes single = dir_.Read("seq/one.vqs");
  single[0] = kKindEnsoniqSingle;
  dir_.Write("seq/one.ssq", single);
  BankFileParts bank;
  ASSERT_TRUE(ReadBankFile(WriteBankFile(BankData({{1, PatchNamed("SEQPAT")}})), bank).ok());
  Bytes block;
  ASSERT_TRUE(JoinSequenceBlock(bank, dir_.Read("seq/songs.vqa"), block).ok());
  dir_.Write("seq/block.seq", block);
  dir_.Write("seq/short.vqa", Bytes{kKindAllSequences, 0, 0});
  dir_.Write("seq/notes.txt", "not listed in a directory\n");

  struct Row {
    std::string file;
    int status;
    Lines lines;  // the first lines
    std::size_t count;  // all of them
  };
  const Row rows[] = {
      {"real/adamtao_BASIC.syx", 0, {"real/adamtao_BASIC.syx: system-exclusive dumps, 1 patch", "   1 BASIC"}, 2},
      {"real/panels_Clav_Shootout_Results.syx", 0,
       {"real/panels_Clav_Shootout_Results.syx: system-exclusive dumps, 40 patches", "   1 CLAV 1", "   2 (empty)",
        "   3 (empty)", "   4 CLAV*2"},
       41},
      {"singles/two.syx", 0, {"singles/two.syx: system-exclusive dumps, 2 patches", "   1 SNADRM", "   2 RADZIC"}, 3},
      {"mine/My Pads.esq", 0, {"'mine/My Pads.esq': bank file, 40 patches", "   1 EPIANO", "   2 BELLS", "   3 PIANO2", "   4 (empty)"}, 41},
      {"other/one.mdx", 0, {"other/one.mdx: MIDIex bank, 40 patches", "   1 (empty)"}, 41},
      {"other/two.bnk", 0, {"other/two.bnk: ESQLib bank, 40 patches", "   1 BASIC"}, 41},
      {"seq/songs.vqa", 0,
       {"seq/songs.vqa: all sequences of an ESQ-1, 1000 bytes of data as its size message announced; 306 bytes of "
        "sequencer area, 694 bytes of sequences"},
       1},
      {"seq/lost.vqa", 0,
       {"seq/lost.vqa: all sequences of an ESQ-1, 1000 bytes of data of the 1042 bytes its size message announced: 42 "
        "bytes missing; 306 bytes of sequencer area, 694 bytes of sequences"},
       1},
      // The other kinds' counts are told, not judged: no manual says what they count.
      {"seq/sq80.vqa", 0, {"seq/sq80.vqa: all sequences of an SQ-80, 958 bytes of data (its size message gave 1000 bytes)"}, 1},
      {"seq/one.vqs", 0, {"seq/one.vqs: one sequence, 44 bytes of data (its size message gave 40 bytes)"}, 1},
      {"seq/one.ssq", 0,
       {"seq/one.ssq: Ensoniq single sequence file, one sequence, 44 bytes of data (its size message gave 40 bytes)"},
       1},
      {"seq/block.seq", 0, {"seq/block.seq: Ensoniq all-sequence block, 694 bytes of sequences, 40 patches", "   1 SEQPAT"}, 41},
      {"seq/short.vqa", 1, {"seq/short.vqa: cut short: 3 bytes, a sequence file has at least 83 bytes"}, 1},
      {"broken/cut.syx", 1, {"broken/cut.syx: " + kNoBankInDumps}, 1},
  };
  for (const Row& row : rows) {
    Run run = Command({"--list", row.file});
    EXPECT_EQ(run.status, row.status) << row.file;
    EXPECT_EQ(run.err, "") << row.file;
    EXPECT_EQ(run.out.size(), row.count) << row.file;
    Lines first(run.out.begin(), run.out.begin() + static_cast<std::ptrdiff_t>(std::min(run.out.size(), row.lines.size())));
    EXPECT_EQ(first, row.lines) << row.file;
  }
  // Several files, one after another; a directory's bank and sequence files in name order.
  Run several = Command({"--list", "real/adamtao_BASIC.syx", "seq"});
  EXPECT_EQ(several.status, 1);  // short.vqa
  Lines heads;
  for (const std::string& line : several.out)
    if (!line.empty() && line[0] != ' ') heads.push_back(line.substr(0, line.find(':')));
  EXPECT_EQ(heads, (Lines{"real/adamtao_BASIC.syx", "seq/block.seq", "seq/lost.vqa", "seq/one.ssq", "seq/one.vqs",
                          "seq/short.vqa", "seq/songs.vqa", "seq/sq80.vqa"}));
  EXPECT_EQ(several.out[2], "") << "a blank line between files";
  Run missing = Command({"--list", "nothing.esq"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vdesq: nothing.esq: No such file or directory\n");
  Run none = Command({"--list"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "vdesq: --list needs a file (see vdesq --help)\n");
}

// Each kind of file by its own reader; what is not a bank says why.
TEST(ReadAnyBank, KindsAndReasons) {
  Bytes bank = WriteBankFile(BankData({{1, PatchNamed("ONE")}}));
  Bytes frame = BuildFrame(0, kSingleProgramDump, std::span<const uint8_t>(PatchNamed("SINGLE").bytes, patchSize));
  Bytes fortyOne;
  for (int i = 0; i < 41; ++i) fortyOne.insert(fortyOne.end(), frame.begin(), frame.end());
  Bytes mdx = WriteSysexBank(BankData({{2, PatchNamed("MDX")}}), kMidiex);
  Bytes badMdx = mdx;
  badMdx[4] = kSingleProgramDump;
  Bytes bnk = WriteSysexBank(BankData({{3, PatchNamed("BNK")}}), kEsqlib);
  Bytes huge = frame;
  huge.resize(kSyxReadLimit + 1, 0);

  struct Row {
    std::string name;
    Bytes bytes;
    std::size_t count;  // patches, or 0 when refused
    std::string reason;
  };
  const Row rows[] = {
      {"a.esq", bank, 40, ""},
      {"a.esq", Bytes(bank.begin(), bank.end() - 1), 0, "cut short: 4160 of 4161 bytes"},
      {"a.esq", Bytes{0xFE, 1, 2}, 0, "a sequence, not a bank"},
      {"a.syx", Bytes{0xFC, 1, 2}, 0, "not a bank file"},
      {"a.bnk", Bytes{}, 0, "empty"},
      {"a.syx", frame, 1, ""},
      {"a.ESQ", frame, 1, ""},  // a dump under a bank file's name is read as vdesq's Bank Load reads it
      {"a.syx", fortyOne, 0, kNoBankInDumps},
      {"a.syx", Bytes{0xF0, 0x43, 0x00, 0xF7}, 0, kNoBankInDumps},
      {"a.syx", huge, 0, "longer than a bank's dumps can be (65535 bytes)"},
      {"a.MDX", mdx, 40, ""},
      {"a.mdx", Bytes(mdx.begin(), mdx.begin() + 8165), 0, "cut short: 8165 of 8166 bytes"},
      {"a.mdx", badMdx, 0, "not a MIDIex bank: byte 4 is wrong"},
      {"a.bnk", bnk, 40, ""},
      {"a.bnk", Bytes(bnk.begin(), bnk.begin() + 100), 0, "cut short: 100 of 4086 bytes"},
  };
  for (const Row& row : rows) {
    collection::FileBank got;
    std::string reason;
    bool ok = collection::ReadAnyBank(row.name, row.bytes, got, reason);
    EXPECT_EQ(ok, row.count > 0) << row.name << " " << row.reason;
    EXPECT_EQ(got.count, row.count) << row.name << " " << row.reason;
    if (!ok) {
      EXPECT_EQ(reason, row.reason) << row.name;
    }
  }
  collection::FileBank got;
  std::string reason;
  ASSERT_TRUE(collection::ReadAnyBank("x.mdx", mdx, got, reason));
  EXPECT_EQ(collection::ShownName(got.patches[1]), "MDX");
  ASSERT_TRUE(collection::ReadAnyBank("x.bnk", bnk, got, reason));
  EXPECT_EQ(collection::ShownName(got.patches[2]), "BNK");
}

TEST(NameMatches, MasksAndWords) {
  struct Row {
    std::string pattern;
    std::string stored;
    bool matches;
  };
  const Row rows[] = {
      {"pno", "DIGPNO", true},   {"PNO", "digpno", true},  {"ip", "DIGPNO", false},
      {"b?ss", "BASS", true},    {"b?ss", "BASSES", false}, {"BASS??", "BASS", true},  // ? past the end: the blanks
      {"?BASS", "BASS", false},  {"B*", "BASS", true},      {"*S", "BASS", true},       {"*A*", "BASS", true},
      {"*X*", "BASS", false},    {"*", "", true},           {"", "ANY", true},          {"E1", "E#PNO", true},
      {"E#", "E#PNO", false},    {"o p", "PNO PD", true},   {"*D", "PNO PD", true},     {"B*S*S*S", "BASS", false},
      {"STARS*", "STARS*", true}, {"\xE2\x86\x90", "\x1B", true},  // the arrow the window shows for 27
  };
  for (const Row& row : rows)
    EXPECT_EQ(collection::NameMatches(row.pattern, PatchNamed(row.stored)), row.matches)
        << "'" << row.pattern << "' on '" << row.stored << "'";
}

// Nothing read from a file reaches the terminal as a control: names show the PC's characters,
// file names are quoted as a shell would take them.
TEST(Shown, NoControlBytesReachTheTerminal) {
  EXPECT_EQ(collection::ShownName(PatchNamed("\x1B" "c\x07\x9B\x7F")), "\xE2\x86\x90" "c\xE2\x80\xA2\xC2\xA2\xE2\x8C\x82");
  EXPECT_EQ(collection::ShownName(PatchNamed(std::string("AB\0\0\0\0", 6))), "AB");
  EXPECT_EQ(collection::ShownName(PatchNamed("(A)!#%")), "3A4012");
  struct Row {
    std::string path, shown;
  };
  const Row rows[] = {
      {"banks/a-1.esq", "banks/a-1.esq"},
      {"My Pads.esq", "'My Pads.esq'"},
      {"it's.esq", "'it'\\''s.esq'"},
      {"a\x1B]0;x\x07.syx", "$'a\\x1b]0;x\\x07.syx'"},
      {"caf\xC3\xA9.syx", "caf\xC3\xA9.syx"},
      {"\xFF's.esq", "$'\\xff\\'s.esq'"},
      {"c1\xC2\x9B.esq", "$'c1\\xc2\\x9b.esq'"},  // U+009B, a control on 8-bit terminals
      {"~x.esq", "'~x.esq'"},
      {"a$b.esq", "'a$b.esq'"},
      // A right-to-left override, a line separator, a zero-width space, a byte order mark.
      {"a\xE2\x80\xAEgpj.esq", "$'a\\xe2\\x80\\xaegpj.esq'"},
      {"a\xE2\x80\xA8" "b.esq", "$'a\\xe2\\x80\\xa8b.esq'"},
      {"pad\xE2\x80\x8B.esq", "$'pad\\xe2\\x80\\x8b.esq'"},
      {"\xEF\xBB\xBFx.esq", "$'\\xef\\xbb\\xbfx.esq'"},
      {"\xE2\x80\x94\xE2\x80\xA6.esq", "\xE2\x80\x94\xE2\x80\xA6.esq"},  // a dash and an ellipsis are text
      {"a\xE2\x80\x8D" "b.esq", "a\xE2\x80\x8D" "b.esq"},                         // and so is a joiner
  };
  for (const Row& row : rows) EXPECT_EQ(collection::ShownPath(row.path), row.shown) << row.path;
}

// The program itself, without a terminal: statuses, the bank directory of the configuration
// as the default, and nothing written (not even a configuration of one's own).
// What the commands write, in the order they write it: "out: ..." and "err: ..." lines.
Lines Written(const Lines& args, int* status = nullptr) {
  Lines written;
  auto to = [&](const char* where) {
    return [&written, where](std::string_view text) {
      for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        written.push_back(std::string(where) + std::string(text.substr(at, end - at)));
        at = end == std::string_view::npos ? text.size() : end + 1;
      }
    };
  };
  int got = collection::RunCollectionCommand(args, to("out: "), to("err: "));
  if (status) *status = got;
  return written;
}

// --find writes each patch as its file is read: a damaged file between two that match is
// named between their lines, not before both.
TEST(CollectionStream, FindWritesAsEachFileIsRead) {
  testsupport::TempDir dir;
  dir.Write("a.esq", WriteBankFile(BankData({{3, PatchNamed("PIANO1")}})));
  dir.Write("b.esq", Bytes{0xFF, 1, 2});
  dir.Write("c.esq", WriteBankFile(BankData({{7, PatchNamed("PIANO2")}})));
  std::string root = dir.path().string();
  EXPECT_EQ(Written({"--find", "piano", root}), (Lines{
                                                     "out: " + root + "/a.esq  3 PIANO1",
                                                     "err: vdesq: " + root + "/b.esq: cut short: 3 of " + std::to_string(kBankFileSize) + " bytes",
                                                     "out: " + root + "/c.esq  7 PIANO2",
                                                 }));
}

// One name on several sounds: each sound counted once however often it comes, its places
// under it in the order found, the sounds in the order first found; a name whose places all hold one sound is no group of names, and patches
// that show the same name are one name whatever bytes stand behind the blanks.
TEST(CollectionStream, SameNameCountsEachSoundOnce) {
  testsupport::TempDir dir;
  Patch quiet = PatchNamed("QUIET", 9);
  std::memset(quiet.bytes + 5, 0, 1);  // shown as a blank, as the space after QUIET is
  dir.Write("one.esq", WriteBankFile(BankData({{1, PatchNamed("SAME", 1)}, {2, PatchNamed("SAME", 2)},
                                               {3, PatchNamed("SAME", 1)}, {4, PatchNamed("ALIKE", 5)},
                                               {5, quiet}, {6, PatchNamed("QUIET", 8)}})));
  dir.Write("two.esq", WriteBankFile(BankData({{1, PatchNamed("SAME", 3)}, {2, PatchNamed("SAME", 2)},
                                               {3, PatchNamed("ALIKE", 5)}})));
  std::string root = dir.path().string();
  EXPECT_EQ(Written({"--duplicates", "--same-name", root}), (Lines{
                                                                 "out: 5 patches named \"SAME\", 3 sounds:",
                                                                 "out:   sound 1, 2 places:",
                                                                 "out:     " + root + "/one.esq  1 SAME",
                                                                 "out:     " + root + "/one.esq  3 SAME",
                                                                 "out:   sound 2, 2 places:",
                                                                 "out:     " + root + "/one.esq  2 SAME",
                                                                 "out:     " + root + "/two.esq  2 SAME",
                                                                 "out:   sound 3, 1 place:",
                                                                 "out:     " + root + "/two.esq  1 SAME",
                                                                 "out: ",
                                                                 "out: 2 patches named \"QUIET\", 2 sounds:",
                                                                 "out:   sound 1, 1 place:",
                                                                 "out:     " + root + "/one.esq  5 QUIET",
                                                                 "out:   sound 2, 1 place:",
                                                                 "out:     " + root + "/one.esq  6 QUIET",
                                                             }));
  EXPECT_EQ(Written({"--duplicates", root}), (Lines{
                                                 "out: 2 patches, one sound:",
                                                 "out:   " + root + "/one.esq  1 SAME",
                                                 "out:   " + root + "/one.esq  3 SAME",
                                                 "out: ",
                                                 "out: 2 patches, one sound:",
                                                 "out:   " + root + "/one.esq  2 SAME",
                                                 "out:   " + root + "/two.esq  2 SAME",
                                                 "out: ",
                                                 "out: 2 patches, one sound:",
                                                 "out:   " + root + "/one.esq  4 ALIKE",
                                                 "out:   " + root + "/two.esq  3 ALIKE",
                                             }));
}

// Three copies of one bank (a bank file, the same programs as a dump, and a copy in another
// folder) are one group of files, and their patches count once: the bank's own patch that
// another file holds as well is one group of two places, not four. A copy with one patch
// renamed is no copy. --same-name says which places share which sound.
TEST(CollectionStream, CopiesOfOneBankAreOneGroup) {
  testsupport::TempDir dir;
  std::vector<std::pair<std::size_t, Patch>> patches;
  for (std::size_t p = 1; p <= kBankPatchCount; ++p) {
    std::string name = "SND" + std::string(p < 10 ? "0" : "") + std::to_string(p);
    patches.emplace_back(p, PatchNamed(name, static_cast<uint8_t>(p)));
  }
  Bytes data = BankData(patches);
  dir.Write("a.esq", WriteBankFile(data));
  dir.Write("b.syx", BuildFrame(0, kAllProgramsDump, data));
  dir.Write("copies/c.esq", WriteBankFile(data));
  Bytes renamed = data;
  renamed[patchSize] = 'X';  // patch 2 is XND02 there
  dir.Write("renamed.esq", WriteBankFile(renamed));
  dir.Write("other.esq", WriteBankFile(BankData({{9, PatchNamed("SND07", 7)}, {10, PatchNamed("SND01", 99)}})));
  std::string root = dir.path().string();
  Lines all = Written({"--duplicates", root});
  Lines head(all.begin(), all.begin() + std::min<std::size_t>(all.size(), 16));
  EXPECT_EQ(head, (Lines{
                      "out: 3 files hold the same bank (40 patches):",
                      "out:   " + root + "/a.esq",
                      "out:   " + root + "/b.syx",
                      "out:   " + root + "/copies/c.esq",
                      "out: ",
                      "out: 3 patches, one sound:",
                      "out:   " + root + "/a.esq  7 SND07",
                      "out:   " + root + "/other.esq  9 SND07",
                      "out:   " + root + "/renamed.esq  7 SND07",
                      "out: ",
                      "out: 2 patches, one sound:",
                      "out:   " + root + "/a.esq  1 SND01",
                      "out:   " + root + "/renamed.esq  1 SND01",
                      "out: ",
                      "out: 2 patches, one sound:",
                      "out:   " + root + "/a.esq  2 SND02",
                  }));
  // The other 39 sounds, each in a.esq and renamed.esq only.
  EXPECT_EQ(all.size(), 5u + 5 + 39 * 4 - 1);
  EXPECT_EQ(all.back(), "out:   " + root + "/renamed.esq 40 SND40");

  EXPECT_EQ(Written({"--duplicates", "--same-name", root}), (Lines{
                                                                 "out: 5 patches named \"SND01\", 2 sounds:",
                                                                 "out:   sound 1, 4 places:",
                                                                 "out:     " + root + "/a.esq  1 SND01",
                                                                 "out:     " + root + "/b.syx  1 SND01",
                                                                 "out:     " + root + "/copies/c.esq  1 SND01",
                                                                 "out:     " + root + "/renamed.esq  1 SND01",
                                                                 "out:   sound 2, 1 place:",
                                                                 "out:     " + root + "/other.esq 10 SND01",
                                                             }));
  // Three copies and nothing else: the one group of files, status 0.
  testsupport::TempDir alone;
  for (const char* name : {"one.esq", "two.esq", "three.esq"}) alone.Write(name, WriteBankFile(data));
  std::string only = alone.path().string();
  int status = -1;
  EXPECT_EQ(Written({"--duplicates", only}, &status), (Lines{
                                                 "out: 3 files hold the same bank (40 patches):",
                                                 "out:   " + only + "/one.esq",
                                                 "out:   " + only + "/three.esq",
                                                 "out:   " + only + "/two.esq",
                                             }));
  EXPECT_EQ(status, 0);
}

TEST_F(CollectionTree, TheProgram) {
  fs::path home = dir_.path() / "home";
  fs::create_directory(home);
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("VDESQ");

  testsupport::ProgramRun run = testsupport::RunProgram(VDESQ_PATH, {"--find", "radzic"}, dir_.path() / "singles");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "two.syx  2 RADZIC\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(fs::is_empty(home));

  run = testsupport::RunProgram(VDESQ_PATH, {"--find", "zzz", "."}, dir_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, kCutReport);
  run = testsupport::RunProgram(VDESQ_PATH, {"--diff", "real/adamtao_BASIC.syx", "other/two.bnk:1"}, dir_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  run = testsupport::RunProgram(VDESQ_PATH, {"--diff", "other/two.bnk:1", "other/one.mdx:5"}, dir_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output.substr(0, 22), "NAME  BASIC -> RADZIC\n");
  run = testsupport::RunProgram(VDESQ_PATH, {"--list", "real/adamtao_BASIC.syx"}, dir_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "real/adamtao_BASIC.syx: system-exclusive dumps, 1 patch\n   1 BASIC\n");
  run = testsupport::RunProgram(VDESQ_PATH, {"--duplicates", "--bogus"}, dir_.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "vdesq: unknown option --bogus (see vdesq --help)\n");

  // The configuration of one's own is read, and the one in the current directory before it.
  config::ConfigSettings cnf;
  cnf.bankPath = "C:" + (dir_.path() / "other").string() + "/";
  dir_.Write("home/.config/voxdesk/VDESQ.CNF", config::ConfigFileBytes(cnf));
  run = testsupport::RunProgram(VDESQ_PATH, {"--find", "basic"}, dir_.path() / "empty");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, (dir_.path() / "other/two.bnk").string() + "  1 BASIC\n");
  EXPECT_EQ(run.errors, "");
  cnf.bankPath = "C:" + (dir_.path() / "real").string() + "/";
  dir_.Write("VDESQ.CNF", config::ConfigFileBytes(cnf));
  run = testsupport::RunProgram(VDESQ_PATH, {"--find", "basic"}, dir_.path());
  EXPECT_EQ(run.output, (dir_.path() / "real/adamtao_BASIC.syx").string() + "  1 BASIC\n");
}

}  // namespace
