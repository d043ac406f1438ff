// The four sequence conversions: splitting and joining a sequence block, and the single
// sequence files.
#include <gtest/gtest.h>

#include "tests/xlat/xlat_fixtures.h"

namespace xlattest {
namespace {

// Runs the sequence conversions on files built from SequenceParts or plain filler bytes, and
// compares the results byte for byte. Good input is tried up to the longest size that fits, and
// bad input is tried just outside the limits or with a wrong first byte. A refused file must give
// status 4, its exact message and no output file. Joins and single sequences are run through the
// menu, most splits straight from the command line.
const std::string kNotProper = "ERROR: The input file is not in the proper format.";

// Counts the entries of the current directory without going into subdirectories. The refusal tests
// expect 1, the input they wrote themselves.
std::size_t FileCount() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()));
}

TEST(XlatSequenceBlock, SplitsIntoABankFileAndASequenceFile) {
  // The least block, an ordinary one, and the longest one that fits the buffer.
  for (std::size_t n : {std::size_t{0}, std::size_t{1000}, std::size_t{32930 - 4469}}) {
    testsupport::TempDir dir;
    SequenceParts parts;
    parts.sequences = Filled(n, 0x21);
    dir.Write("SONGS.SEQ", Block(parts));
    // Only the bank file is named; the sequence file takes the same base name, KEEP.VQA.
    auto run = RunXlat({"SONGS.SEQ", "KEEP.ESQ"});
    SCOPED_TRACE(n);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Reading...  Converting...  Writing...  Done.\n"), std::string::npos);
    EXPECT_EQ(dir.Read("KEEP.ESQ"), BankFile(parts.programs, parts.header));
    Bytes vqa = dir.Read("KEEP.VQA");
    EXPECT_EQ(vqa.size(), 389 + n);
    EXPECT_EQ(vqa, VqaFile(parts));
  }
}

TEST(XlatSequenceBlock, SplitThenJoinGivesTheBlockBack) {
  testsupport::TempDir dir;
  SequenceParts parts;
  parts.sequences = Filled(2345, 0x99);
  Bytes block = Block(parts);
  dir.Write("ORIG.SEQ", block);
  // The join below needs both files from this split, so a failure here ends the test. Without an
  // output name they are called ORIG.ESQ and ORIG.VQA.
  ASSERT_EQ(RunXlat({"ORIG.SEQ"}).status, 0);
  // Menu: conversion 8, bank ORIG, output NEW (NEW.SEQ), sequence file ORIG (ORIG.VQA).
  auto run = RunXlat({}, "8\norig\nnew\norig\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("VD All Sequence Format file(s) available for merging:\nORIG.VQA\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("What is the name of the sequence you wish to use [new.vqa]? ORIG.VQA"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\n\nReading...  Converting...  Writing...  Done.\n"), std::string::npos) << run.output;
  EXPECT_EQ(dir.Read("new.seq"), block);
}

// The bank file carries 80 bytes that are not taken from parts, and the joined block must equal
// one built from parts alone. The last, empty answer accepts the default sequence file, which is
// named after the output song and not after the bank.
TEST(XlatSequenceBlock, JoinTakesTheDefaultSequenceNameAndNotTheBankComment) {
  testsupport::TempDir dir;
  SequenceParts parts;
  dir.Write("BANK.ESQ", BankFile(parts.programs, Filled(80, 0xC0)));
  dir.Write("SONG.VQA", VqaFile(parts));
  auto run = RunXlat({}, "8\nbank\nsong\n\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.Read("song.seq"), Block(parts));
}

struct Refusal {
  const char* what;
  Bytes block;
  // Compared with the whole of standard error, so it includes the final newline.
  std::string message;
};

TEST(XlatSequenceBlock, RefusedBlocksWriteNothing) {
  SequenceParts parts;
  Bytes wrongKind = Block(parts);
  wrongKind[0] = 0xFD;
  // This must come after wrongKind is built, which should differ from a good block only in its
  // first byte. From here on parts gives 4469 + 28462 = 32931 bytes, one too many, which is why
  // the short case below starts from a fresh SequenceParts.
  parts.sequences = Filled(32930 - 4469 + 1, 0x01);
  const Refusal cases[] = {
      {"not a block", wrongKind, "ERROR: The input file you selected is not an Ensoniq Sequence Block File.\n"},
      {"empty", Bytes(), "ERROR: The input file you selected is not an Ensoniq Sequence Block File.\n"},
      {"one byte short", Cut(Block(SequenceParts{}), 4468), kNotProper + "\n"},
      {"one byte too long", Block(parts), kNotProper + "\n"},
  };
  // The empty file has no first byte to recognise, so it gets the message about the wrong kind;
  // the two wrong sizes have the right first byte and get the general one.
  for (const Refusal& c : cases) {
    testsupport::TempDir dir;
    dir.Write("A.SEQ", c.block);
    auto run = RunXlat({"A.SEQ"});
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.errors, c.message);  // not a terminal: the error alone on standard error
    EXPECT_EQ(run.output.find("Done."), std::string::npos);
    EXPECT_EQ(FileCount(), 1u);
  }
}

TEST(XlatSequenceBlock, RefusedJoinsWriteNothing) {
  SequenceParts parts;
  Bytes goodBank = BankFile(parts.programs);
  Bytes notBank = goodBank;
  notBank[0] = 0x00;
  // One byte and 28850 more make 28851, one over the longest sequence file that can be joined.
  Bytes tooLong = Cat({{0xFC}, Filled(28850, 0x05)});
  const struct {
    const char* what;
    Bytes bank, sequence;
    std::string message;
  } cases[] = {
      {"not a bank file", notBank, VqaFile(parts), "ERROR: The input file you selected is not an Ensoniq/Blank/VD:ESQ Bank.\n"},
      {"a block for a bank", Block(parts), VqaFile(parts),
       "ERROR: The input file you selected is not an Ensoniq/Blank/VD:ESQ Bank.\n"},
      {"short bank", Cut(goodBank, 4000), VqaFile(parts), kNotProper + "\n"},
      {"short sequence file", goodBank, Cut(VqaFile(parts), 388), kNotProper + "\n"},
      {"long sequence file", goodBank, tooLong, kNotProper + "\n"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    dir.Write("B.ESQ", c.bank);
    dir.Write("S.VQA", c.sequence);
    // The answers are the bank, the output and then the sequence file. OUT.SEQ does not exist yet,
    // so no overwrite question can use up an answer.
    auto run = RunXlat({}, "8\nB\nOUT\nS\n");
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.errors, c.message);  // not a terminal: the error alone on standard error
    EXPECT_EQ(run.output.find("Done."), std::string::npos);
    EXPECT_FALSE(Exists("OUT.SEQ"));
  }
}

// Both limits are reached together: 389 + 28461 = 28850 bytes in the sequence file, and 4469 +
// 28461 = 32930 in the joined block.
TEST(XlatSequenceBlock, TheLongestSequenceFileStillJoins) {
  testsupport::TempDir dir;
  SequenceParts parts;
  parts.sequences = Filled(28850 - 389, 0x0B);
  dir.Write("B.ESQ", BankFile(parts.programs));
  dir.Write("S.VQA", VqaFile(parts));
  EXPECT_EQ(RunXlat({}, "8\nB\nOUT\nS\n").status, 0);
  Bytes block = dir.Read("OUT.SEQ");
  EXPECT_EQ(block.size(), 32930u);
  EXPECT_EQ(block, Block(parts));
}

TEST(XlatSingleSequence, ConversionsNineAndTenChangeOnlyTheFirstByte) {
  testsupport::TempDir dir;
  Bytes ensoniq = Cat({{0xFD}, Filled(600, 0x33)});
  dir.Write("SONG.SSQ", ensoniq);
  auto there = RunXlat({}, "9\nsong\n\n");
  EXPECT_EQ(there.status, 0);
  EXPECT_NE(there.output.find("Converting Ensoniq Single Sequence File to VD Single Sequence File\n"), std::string::npos);
  EXPECT_NE(there.output.find("\nReading...  Converting...  Writing...  Done.\n"), std::string::npos) << there.output;
  Bytes vd = dir.Read("song.vqs");
  Bytes expected = ensoniq;
  expected[0] = 0xFA;
  EXPECT_EQ(vd, expected);

  // This reads the song.vqs made by the first run. The new name back avoids an overwrite question
  // about SONG.SSQ and leaves the original alone.
  auto back = RunXlat({}, "10\nsong\nback\n");
  EXPECT_EQ(back.status, 0);
  EXPECT_NE(back.output.find("Converting VD Single Sequence File to Ensoniq Single Sequence File\n"), std::string::npos);
  EXPECT_EQ(dir.Read("back.ssq"), ensoniq);
}

// The first byte decides the kind: 0xFD for conversion 9, 0xFA for conversion 10, and an empty
// file has neither. The long case has the right first byte but 1 + 32930 = 32931 bytes, so it
// fails on size, with the general message.
TEST(XlatSingleSequence, RefusedFilesWriteNothing) {
  const struct {
    const char* what;
    std::string answers;
    const char* in;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"VD file to conversion 9", "9\nA\nB\n", "A.SSQ", {0xFA, 1, 2, 3},
       "ERROR: The input file you selected is not an Ensoniq Single Sequence File.\n"},
      {"empty file to conversion 9", "9\nA\nB\n", "A.SSQ", {},
       "ERROR: The input file you selected is not an Ensoniq Single Sequence File.\n"},
      {"Ensoniq file to conversion 10", "10\nA\nB\n", "A.VQS", {0xFD, 1, 2, 3},
       "ERROR: The input file you selected is not a VD Single Sequence File.\n"},
      {"too long for the buffer", "9\nA\nB\n", "A.SSQ", Cat({{0xFD}, Bytes(32930, 0x10)}), kNotProper + "\n"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    dir.Write(c.in, c.bytes);
    auto run = RunXlat({}, c.answers);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.errors, c.message);  // not a terminal: the error alone on standard error
    EXPECT_EQ(run.output.find("Done."), std::string::npos);
    EXPECT_EQ(FileCount(), 1u);
  }
}

}  // namespace
}  // namespace xlattest
