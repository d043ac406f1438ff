// The six bank conversions: the bytes they write and the files they refuse.
#include <gtest/gtest.h>

#include "tests/xlat/xlat_fixtures.h"

namespace xlattest {
namespace {

// Held without a line end, so one test can add "\n" and compare the whole of standard error while
// others just search for the text.
const std::string kNotProper = "ERROR: The input file is not in the proper format.";

// The ending of each name does double duty: it chooses the conversion in vdxlat and, through
// FileOfKind, the bytes of the input and of the expected output.
struct BankCase {
  const char* in;
  const char* out;
};

// Builds the same patch data in the layout that the name's ending calls for. The match is
// case-sensitive, so names passed here need upper-case extensions; a name with another ending gets
// the bank file layout, for which the channel is ignored.
Bytes FileOfKind(const std::string& name, const Bytes& data, uint8_t channel) {
  if (name.ends_with(".MDX")) return Midiex(data, channel);
  if (name.ends_with(".BNK")) return Esqlib(data, channel);
  return BankFile(data, Filled(80, 'a'));  // a bank comment never travels into the others
}

TEST(XlatBankConversion, EveryPairWritesTheSameDataInTheTargetLayout) {
  // Three layouts give six ordered pairs of different kinds, and each is listed once.
  const BankCase cases[] = {{"IN.MDX", "OUT.ESQ"}, {"IN.BNK", "OUT.ESQ"}, {"IN.ESQ", "OUT.MDX"},
                            {"IN.ESQ", "OUT.BNK"}, {"IN.MDX", "OUT.BNK"}, {"IN.BNK", "OUT.MDX"}};
  for (const BankCase& c : cases) {
    testsupport::TempDir dir;
    Bytes data = PatchData(7);
    // The input carries channel byte 4 so that a converter copying it through would show up: the
    // expected dumps below are built with channel 0.
    dir.Write(c.in, FileOfKind(c.in, data, 0x04));  // sent on channel 5
    auto run = RunXlat({c.in, c.out});
    SCOPED_TRACE(std::string(c.in) + " -> " + c.out);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Reading...  Converting...  Writing...  Done.\n"), std::string::npos);
    std::string out = c.out;
    // A bank file is expected with the default header, not the 80 'a' bytes that FileOfKind would
    // put there, so .ESQ cannot go through that helper here.
    Bytes expected = out.ends_with(".ESQ") ? BankFile(data) : FileOfKind(out, data, 0x00);
    EXPECT_EQ(dir.Read(c.out), expected);
  }
}

TEST(XlatBankConversion, MidiexThroughABankFileComesBackWithChannelZero) {
  testsupport::TempDir dir;
  Bytes midiex = Midiex(PatchData(9), 0x0F);
  dir.Write("A.MDX", midiex);
  ASSERT_EQ(RunXlat({"A.MDX", "B.ESQ"}).status, 0);
  ASSERT_EQ(RunXlat({"B.ESQ", "C.MDX"}).status, 0);
  // Byte 3 of the dump holds the channel. It went in as 0x0F and is written as 0 after the trip
  // through the bank file; every other byte must come back unchanged.
  midiex[3] = 0;
  EXPECT_EQ(dir.Read("C.MDX"), midiex);
}

TEST(XlatBankConversion, OnlyTheDumpItselfIsRead) {
  testsupport::TempDir dir;
  Bytes data = PatchData(3);
  Bytes longer = Midiex(data);
  // A whole dump is 8166 bytes: 5 of header, 4080 data bytes as 8160 nybbles, and 1 end byte.
  // Growing it to 8200 leaves 34 bytes of 0x55 that must not reach the output.
  longer.resize(8200, 0x55);  // something after the dump
  dir.Write("A.MDX", longer);
  EXPECT_EQ(RunXlat({"A.MDX", "B.BNK"}).status, 0);
  EXPECT_EQ(dir.Read("B.BNK"), Esqlib(data));
}

TEST(XlatBankConversion, AnEsqlibFileWithoutItsEndMarkGivesOneMoreDataByte) {
  testsupport::TempDir dir;
  Bytes data = PatchData(4);
  Bytes file = Esqlib(data);
  // The last byte is replaced, not removed, so the file keeps its length. The converter takes the
  // byte as data, and the bank file below is expected to hold 4081 data bytes instead of 4080.
  file.back() = 0x2C;
  dir.Write("A.BNK", file);
  EXPECT_EQ(RunXlat({"A.BNK", "B.ESQ"}).status, 0);
  data.push_back(0x2C);
  EXPECT_EQ(dir.Read("B.ESQ"), BankFile(data));
}

// One input that must be refused: what labels a failure in the trace, and message is the expected
// error without its line end.
struct Refusal {
  const char* what;
  const char* in;
  Bytes bytes;
  const char* out;
  std::string message;
};

TEST(XlatBankConversion, RefusedInputsWriteNothing) {
  // The altered copies below keep their full length, so a size check cannot be what refuses them;
  // the changed byte must be.
  Bytes singleProgram = Midiex(PatchData(1));
  singleProgram[4] = 0x01;
  Bytes badFrame = Esqlib(PatchData(1));
  badFrame[1] = 0x0E;
  Bytes sequence = BankFile(PatchData(1));
  // First byte 0xFE brings the message about a single sequence file, whereas 0xFC, set on the next
  // copy, brings the general one.
  sequence[0] = 0xFE;
  Bytes vqa = BankFile(PatchData(1));
  vqa[0] = 0xFC;
  const Refusal cases[] = {
      {"MIDIex one byte short", "A.MDX", Cut(Midiex(PatchData(1)), 8165), "B.ESQ", kNotProper},
      {"single program dump", "A.MDX", singleProgram, "B.BNK", kNotProper},
      {"wrong manufacturer", "A.BNK", badFrame, "B.ESQ", kNotProper},
      {"ESQLib short", "A.BNK", Bytes(4085, 0xF0), "B.MDX", kNotProper},
      {"empty", "A.MDX", Bytes(), "B.ESQ", kNotProper},
      {"bank file one byte short", "A.ESQ", Cut(BankFile(PatchData(1)), 4160), "B.MDX", kNotProper},
      {"a sequence file", "A.ESQ", vqa, "B.BNK", kNotProper},
      {"a sequence block", "A.ESQ", sequence, "B.MDX",
       "ERROR: The input file you selected is an Ensoniq single sequence file."},
  };
  for (const Refusal& c : cases) {
    // A new directory for each case, since the cases reuse names such as A.MDX and B.ESQ and a
    // leftover output would upset the check that none was made.
    testsupport::TempDir dir;
    dir.Write(c.in, c.bytes);
    auto run = RunXlat({c.in, c.out});
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run.status, 4);  // the input is not what the conversion reads
    EXPECT_EQ(run.errors, c.message + "\n");  // not a terminal: the error alone on standard error
    EXPECT_EQ(run.output.find("Done."), std::string::npos);
    EXPECT_FALSE(Exists(c.out));
  }
}

TEST(XlatBankConversion, ARealAllProgramsDumpConvertsToABankFileAndBack) {
  auto real = testsupport::RealDataDir();
  if (!real) GTEST_SKIP() << "no real dumps beside the source tree (../shared/realdata)";
  Bytes dump = testsupport::ReadBytes(*real / "panels_Esqhits2.syx");
  ASSERT_EQ(dump.size(), 8166u);
  testsupport::TempDir dir;
  dir.Write("HITS.MDX", dump);
  // The file was written as HITS.MDX, so this also relies on the input being found in another
  // case.
  ASSERT_EQ(RunXlat({"hits.mdx", "hits.esq"}).status, 0);
  Bytes bank = dir.Read("hits.esq");  // created as typed
  ASSERT_EQ(bank.size(), 4161u);
  // The first program's name: its first six bytes, each from a nybble pair after the header.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bank[81 + i], dump[5 + 2 * i] + 16 * dump[6 + 2 * i]);
  ASSERT_EQ(RunXlat({"hits.esq", "again.mdx"}).status, 0);
  Bytes again = dir.Read("again.mdx");
  ASSERT_EQ(again.size(), dump.size());
  // The converter writes channel 0, so the original channel byte is put back before comparing; the
  // rest of the dump must then match byte for byte.
  EXPECT_EQ(again[3], 0);
  again[3] = dump[3];
  EXPECT_EQ(again, dump);
}

TEST(XlatBankConversion, ASyxDumpConvertsAsTheSameDumpNamedMdxAndSyxIsWrittenAsMidiex) {
  auto real = testsupport::RealDataDir();
  if (!real) GTEST_SKIP() << "no real dumps beside the source tree (../shared/realdata)";
  Bytes dump = testsupport::ReadBytes(*real / "panels_Esqhits2.syx");
  testsupport::TempDir dir;
  dir.Write("HITS.MDX", dump);
  dir.Write("hits.syx", dump);
  ASSERT_EQ(RunXlat({"HITS.MDX", "FROMMDX.ESQ"}).status, 0);
  auto run = RunXlat({"hits.syx", "fromsyx.esq"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Converting MIDIex to Ensoniq/Blank/VD:ESQ"), std::string::npos) << run.output;
  EXPECT_EQ(dir.Read("fromsyx.esq"), dir.Read("FROMMDX.ESQ"));

  // Back to a dump, and to ESQLib: the same bytes as through .MDX.
  const std::pair<const char*, const char*> pairs[] = {{"FROMSYX.ESQ", "BACK.SYX"}, {"FROMSYX.ESQ", "BACK.MDX"},
                                                       {"hits.syx", "HITS.BNK"}, {"HITS.BNK", "AGAIN.SYX"}};
  // The order of the pairs matters: HITS.BNK is made by the third and read by the fourth. A
  // failure ends the test here, because the reads that follow need these outputs.
  for (const auto& [in, out] : pairs) ASSERT_EQ(RunXlat({in, out}).status, 0) << in << " -> " << out;
  EXPECT_EQ(dir.Read("BACK.SYX"), dir.Read("BACK.MDX"));
  Bytes back = dir.Read("BACK.SYX");
  ASSERT_EQ(back.size(), 8166u);
  EXPECT_EQ(back[3], 0) << "written on channel 0, as MIDIex";
  back[3] = dump[3];
  EXPECT_EQ(back, dump);
  EXPECT_EQ(dir.Read("AGAIN.SYX"), dir.Read("BACK.SYX"));

  // The checks are those of MIDIex: a cut-off dump is refused, and two MIDIex names are the same kind.
  dir.Write("CUT.SYX", Bytes(dump.begin(), dump.begin() + 8000));
  run = RunXlat({"CUT.SYX", "CUT.ESQ"});
  EXPECT_NE(run.errors.find(kNotProper), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "CUT.ESQ"));
  run = RunXlat({"HITS.MDX", "SAME.SYX"});
  EXPECT_NE(run.errors.find("ERROR: File extensions are the same."), std::string::npos) << run.errors;
}

// The program in a single-program dump: 102 bytes from the nybble pairs after the header.
Bytes ProgramOf(const Bytes& dump) {
  Bytes program;
  // Each byte is sent low nybble first: 0x01 then 0x04 gives 1 + 16 * 4 = 65, an "A". In a
  // 210-byte dump the last pair is at 207 and 208, leaving the end byte at 209 unread. A shorter
  // dump yields fewer than 102 bytes, without an error.
  for (std::size_t i = 5; i + 1 < dump.size() && program.size() < 102; i += 2)
    program.push_back(static_cast<uint8_t>(dump[i] + 16 * dump[i + 1]));
  return program;
}

// Uses the frame of a full bank dump and changes byte 4 to 0x01, which marks the content as a
// single program.
Bytes SingleDump(const Bytes& program) {
  Bytes dump = Midiex(program);
  dump[4] = 0x01;
  return dump;
}

TEST(XlatBankConversion, ASyxOfSingleProgramDumpsBecomesABankFromPatchOne) {
  auto real = testsupport::RealDataDir();
  if (!real) GTEST_SKIP() << "no real dumps beside the source tree (../shared/realdata)";
  const char* singles[] = {"adamtao_BASIC.syx", "knobkraft_Radzic-ESQ1.syx", "panels_SNADRM-ESQ1.syx",
                           "stuartkeith_tribel.syx"};
  testsupport::TempDir dir;
  Bytes all;
  std::vector<Bytes> programs;
  for (const char* name : singles) {
    Bytes dump = testsupport::ReadBytes(*real / name);
    // ProgramOf does not check lengths, so a file of another size must stop the test before it
    // spoils the expected banks: 5 header bytes, 204 nybbles and 1 end byte make 210.
    ASSERT_EQ(dump.size(), 210u) << name;
    dir.Write(name, dump);
    all.insert(all.end(), dump.begin(), dump.end());
    programs.push_back(ProgramOf(dump));
  }
  dir.Write("four.syx", all);
  Bytes blank(102, 0);
  // A blank patch is a name of six spaces followed by 96 zero bytes; a bank filled up with plain
  // zeros would not match.
  std::fill(blank.begin(), blank.begin() + 6, ' ');

  // One dump gives patch 1; the other 39 patches are blank.
  auto run = RunXlat({"adamtao_BASIC.syx", "basic.esq"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Reading...  Converting...  Writing...  Done."), std::string::npos) << run.output;
  Bytes expected = programs[0];
  for (int p = 1; p < 40; ++p) expected.insert(expected.end(), blank.begin(), blank.end());
  EXPECT_EQ(dir.Read("basic.esq"), BankFile(expected));

  // Four dumps in one file, to a bank file and to ESQLib.
  Bytes four;
  for (const Bytes& program : programs) four.insert(four.end(), program.begin(), program.end());
  // Four programs and 36 blanks make the 40 patches, 4080 bytes, that a bank holds.
  for (int p = 4; p < 40; ++p) four.insert(four.end(), blank.begin(), blank.end());
  ASSERT_EQ(RunXlat({"four.syx", "four.esq"}).status, 0);
  ASSERT_EQ(RunXlat({"four.syx", "four.bnk"}).status, 0);
  EXPECT_EQ(dir.Read("four.esq"), BankFile(four));
  EXPECT_EQ(dir.Read("four.bnk"), Esqlib(four));
}

TEST(XlatBankConversion, FortySingleDumpsFillTheBankAndFortyOneAreRefused) {
  testsupport::TempDir dir;
  Bytes data = PatchData(11), forty, fortyOne;
  for (int p = 0; p < 40; ++p) {
    // Patch p occupies bytes p * 102 up to (p + 1) * 102; for the last, p = 39, that is 3978 to
    // 4080, so the forty dumps together cover the data exactly and in order.
    Bytes dump = SingleDump(Bytes(data.begin() + p * 102, data.begin() + (p + 1) * 102));
    forty.insert(forty.end(), dump.begin(), dump.end());
  }
  fortyOne = forty;
  Bytes extra = SingleDump(Bytes(data.begin(), data.begin() + 102));
  // Forty-one dumps take 8610 bytes, far below the 65535 a file of dumps may have, so it is the
  // number of programs that gets this file refused.
  fortyOne.insert(fortyOne.end(), extra.begin(), extra.end());
  dir.Write("FORTY.SYX", forty);
  dir.Write("MORE.SYX", fortyOne);
  ASSERT_EQ(RunXlat({"FORTY.SYX", "FORTY.ESQ"}).status, 0);
  EXPECT_EQ(dir.Read("FORTY.ESQ"), BankFile(data));
  auto run = RunXlat({"MORE.SYX", "MORE.ESQ"});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.errors.find(kNotProper), std::string::npos) << run.errors;
  EXPECT_FALSE(Exists("MORE.ESQ"));
}

// A file of dumps is read to the most it may hold, as vdesq's Bank Load and --find read it:
// 65535 bytes are a bank, one more byte is refused, never cut.
TEST(XlatBankConversion, AFileOfDumpsIsReadWholeUpToItsLimit) {
  testsupport::TempDir dir;
  Bytes data = PatchData(3);
  Bytes full = Midiex(data);
  // The dump fills the first 8166 bytes and zeros the remaining 57369.
  full.resize(65535, 0x00);
  Bytes over = full;
  // Both files start with the same valid dump and differ by this one byte, so the refusal can come
  // from nothing but the length.
  over.push_back(0x00);
  dir.Write("FULL.SYX", full);
  dir.Write("OVER.SYX", over);
  auto run = RunXlat({"FULL.SYX", "FULL.ESQ"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.Read("FULL.ESQ"), BankFile(data));
  run = RunXlat({"OVER.SYX", "OVER.ESQ"});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.errors.find(kNotProper), std::string::npos) << run.errors;
  EXPECT_FALSE(Exists("OVER.ESQ"));
}

}  // namespace
}  // namespace xlattest
