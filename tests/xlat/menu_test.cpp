// vdxlat's menu and prompts, answered on standard input.
#include <gtest/gtest.h>

#include "tests/xlat/xlat_fixtures.h"

namespace xlattest {
namespace {

// Plays whole sessions of the converter by feeding it one string of answers, then compares the
// dialogue it printed, its exit status and the files left behind. Answers are used up in the order
// the questions come: conversion, input name, output name, then single keys for overwriting. A
// string that stops early therefore tests what the end of the input does. Files are named without
// a directory, so a test's TempDir has to exist before files are written and the program runs.
// Status 0 is expected for a finished conversion or a quit, 5 for a run given up part way.
const std::string kPrompt = "Which conversion do you wish to do [1 - 10, Q]? ";

// The menu as it stands from row 6: the arrows in columns 34 to 36, the targets from column 39.
const char* const kMenuLines =
    "1.  MIDIex                       -->  Ensoniq/Blank/VD:ESQ\n"
    "2.  ESQLib                       -->  Ensoniq/Blank/VD:ESQ\n"
    "3.  Ensoniq/Blank/VD:ESQ         -->  MIDIex\n"
    "4.  Ensoniq/Blank/VD:ESQ         -->  ESQLib\n"
    "5.  MIDIex                       -->  ESQLib\n"
    "6.  ESQLib                       -->  MIDIex\n"
    "\n"
    "7.  Ensoniq All Sequence Block   -->  VD All Sequence Format\n"
    "8.  VD All Sequence Format       -->  Ensoniq All Sequence Block\n"
    "9.  Ensoniq Single Sequence File -->  VD Single Sequence\n"
    "10. VD Single Sequence           -->  Ensoniq Single Sequence File\n"
    "\n";

// Five answers are refused: 0 and 11 are out of range, then come an empty line, a letter and a
// signed number. Each brings back the prompt alone, not the menu, and a lower case q quits. The
// whole text after the title is compared, so anything extra on standard output fails the test.
TEST(XlatMenu, LayoutAndRefusedAnswersThenQuit) {
  testsupport::TempDir dir;
  auto run = RunXlat({}, "0\n11\n\nX\n+5\nq\n");
  EXPECT_EQ(run.status, 0);
  std::string rest = AfterTitle(run.output);  // the title block only on a terminal
  std::string menuLines = kMenuLines;
  // This loop checks the expected text itself, not the program. Offsets count from 0, so
  // substr(33, 3) is columns 34 to 36 and line[38] is column 39. The text must end in a newline:
  // otherwise find gives npos, end + 1 wraps to 0 and the loop never ends.
  for (std::size_t at = 0; at < menuLines.size();) {
    std::size_t end = menuLines.find('\n', at);
    std::string line = menuLines.substr(at, end - at);
    if (!line.empty()) {
      EXPECT_EQ(line.substr(33, 3), "-->") << line;
      EXPECT_NE(line[38], ' ') << line;
      EXPECT_EQ(line[37], ' ') << line;
    }
    at = end + 1;
  }
  // Six answers, six prompts on row 18 (12 rows below the title block); the last answer quits.
  std::string prompts;
  for (int i = 0; i < 6; ++i) prompts += kPrompt + "\n";
  EXPECT_EQ(rest, menuLines + prompts + "Quitting...\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 0);
}

// The answers stop right after the choice, so the heading alone tells which conversion was picked.
// 05 counts as 5. In the last case X is refused first, and the expected text starts at the second
// prompt, the one directly before the heading.
TEST(XlatMenu, AnswersChooseTheirConversion) {
  const struct {
    std::string answer;
    std::string title;
  } cases[] = {
      {"1", "Converting MIDIex to Ensoniq/Blank/VD:ESQ"},
      {"6", "Converting ESQLib to MIDIex"},
      {"7", "Converting Ensoniq All Sequence Block to VD All Sequence Format"},
      {"9", "Converting Ensoniq Single Sequence File to VD Single Sequence File"},
      {"10", "Converting VD Single Sequence File to Ensoniq Single Sequence File"},
      {"05", "Converting MIDIex to ESQLib"},
      {"X\n3", "Converting Ensoniq/Blank/VD:ESQ to MIDIex"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    auto run = RunXlat({}, c.answer + "\n");
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(run.status, 5);  // the question went unanswered
    // No file to convert: the heading, then the question of the empty listing, answered by
    // the end of the input.
    EXPECT_NE(run.output.find(kPrompt + "\n" + c.title + "\n\nNo file(s) found that can be converted.  "
                                           "Do you wish to continue (Y/N)? No.\n"),
              std::string::npos)
        << run.output;
  }
}

// At the menu an input that is already at its end counts as Q, with status 0; once a conversion
// has been chosen, the same end gives 5.
TEST(XlatMenu, TheEndOfTheAnswersQuits) {
  testsupport::TempDir dir;
  auto run = RunXlat({}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find(kPrompt + "\nQuitting...\n"), std::string::npos);
}

// Seven matching names, written out of order, must come out sorted. Names are padded to 14
// characters, two more than CCCCCCCC.MDX needs, except the last of a row.
TEST(XlatMenu, ListsTheFilesFiveToARow) {
  testsupport::TempDir dir;
  for (const char* name : {"G.MDX", "A.MDX", "BB.MDX", "CCCCCCCC.MDX", "D.MDX", "E.MDX", "F.MDX", "OTHER.ESQ"})
    dir.Write(name, Bytes{1});
  // A directory with the right extension must stay out of the listing, as must OTHER.ESQ.
  std::filesystem::create_directory("DIR.MDX");
  auto run = RunXlat({}, "1\n");
  EXPECT_NE(run.output.find("Converting MIDIex to Ensoniq/Blank/VD:ESQ\n\nFile(s) available for converting:\n"
                            "A.MDX         BB.MDX        CCCCCCCC.MDX  D.MDX         E.MDX\n"
                            "F.MDX         G.MDX\n"
                            "\nWhat is the name of the input file  [.MDX]? \n"),
            std::string::npos)
      << run.output;
}

TEST(XlatMenu, MidiexConversionsListSyxDumpsTooAndReadThem) {
  testsupport::TempDir dir;
  dir.Write("B.MDX", Midiex(PatchData(2)));
  dir.Write("a.syx", Midiex(PatchData(3)));
  dir.Write("C.BNK", Bytes{1});
  auto run = RunXlat({}, "1\nA.SYX\n\n");
  EXPECT_NE(run.output.find("File(s) available for converting:\nA.SYX         B.MDX\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Done."), std::string::npos) << run.output;
  EXPECT_EQ(dir.Read("A.ESQ"), BankFile(PatchData(3)));
}

TEST(XlatMenu, ListsMoreThanEightyNames) {
  testsupport::TempDir dir;
  for (int i = 0; i < 85; ++i) dir.Write("F" + std::to_string(100 + i) + ".BNK", Bytes{1});
  auto run = RunXlat({}, "2\n");
  // 85 names make 17 full rows, and only the first four names of a row are followed by padding: 85
  // - 17 = 68 matches. The prompt's [.BNK] is not counted, as a bracket follows it.
  EXPECT_EQ(Count(run.output, ".BNK "), 85 - 17);  // all but the last of each row of five
  EXPECT_NE(run.output.find("F184.BNK\n"), std::string::npos);
}

TEST(XlatMenu, NamesCompletedAndDefaulted) {
  testsupport::TempDir dir;
  Bytes data = PatchData(11);
  dir.Write("FOO.MDX", Midiex(data));
  auto run = RunXlat({}, "1\nfoo\n\n");
  EXPECT_EQ(run.status, 0);
  // Names as their files are spelled, on the disk or as they will be made.
  EXPECT_NE(run.output.find("\nWhat is the name of the input file  [.MDX]? FOO.MDX\n"
                            "What is the name of the output file [foo.esq]? foo.esq\n"
                            "\nReading...  Converting...  Writing...  Done.\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(dir.Read("foo.esq"), BankFile(data));

  // The default output name follows the case of the name as typed: foo gave foo.esq, while FOO.MDX
  // gives FOO.BNK. An added extension does the same, so bar becomes bar.bnk.
  auto named = RunXlat({}, "5\nFOO.MDX\nbar\n");
  EXPECT_NE(named.output.find("What is the name of the output file [FOO.BNK]? bar.bnk\n"), std::string::npos)
      << named.output;
  EXPECT_EQ(dir.Read("bar.bnk"), Esqlib(data));
}

TEST(XlatMenu, AMissingInputFileIsReportedAndAskedAgain) {
  testsupport::TempDir dir;
  Bytes data = PatchData(12);
  dir.Write("REAL.BNK", Esqlib(data));
  // The empty line after nope is the key press the message waits for; without it, the first letter
  // of real would be at risk of being taken instead. The last empty line accepts the default
  // output.
  auto run = RunXlat({}, "2\nnope\n\nreal\n\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("[.BNK]? nope.bnk\n\nWhat is the name of the input file  [.BNK]? REAL.BNK\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.errors, "nope.bnk does not exist.  Press any key to enter another filename.\n");
  EXPECT_EQ(dir.Read("real.esq"), BankFile(data));
}

// REAL.BNK keeps the listing from being empty, so that nope answers the file name question. A
// single message shows that the program stops at the end of the input and does not go on asking.
TEST(XlatMenu, RunningOutOfAnswersAtAMissingFileEndsTheRun) {
  testsupport::TempDir dir;
  dir.Write("REAL.BNK", Esqlib(PatchData(1)));
  auto run = RunXlat({}, "2\nnope\n");
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(Count(run.errors, "does not exist."), 1);
  EXPECT_EQ(run.output.find("Done."), std::string::npos);
}

TEST(XlatMenu, NoFilesToConvertAndTheUserGoesOn) {
  testsupport::TempDir dir;
  auto stop = RunXlat({}, "4\nn\n");
  EXPECT_EQ(stop.status, 5);
  EXPECT_NE(stop.output.find("Do you wish to continue (Y/N)? No.\n"), std::string::npos);
  EXPECT_EQ(stop.output.find("What is the name"), std::string::npos);

  // Keys other than Y and N are passed over.
  auto go = RunXlat({}, "4\nxy\n");
  EXPECT_NE(go.output.find("Do you wish to continue (Y/N)? Yes.\n\nWhat is the name of the input file  [.ESQ]? \n"),
            std::string::npos)
      << go.output;
}

// The cases x and the empty string both reach the end of the input without a Y or N, and that
// counts as No.
TEST(XlatOverwrite, YesReplacesNoKeeps) {
  const struct {
    std::string key;
    bool replaced;
  } cases[] = {{"y", true}, {"Y\n", true}, {"n", false}, {"x", false}, {"", false}};
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    Bytes data = PatchData(13);
    dir.Write("A.MDX", Midiex(data));
    dir.Write("B.ESQ", Bytes{9, 9, 9});
    auto run = RunXlat({"A.MDX", "B.ESQ"}, c.key);
    SCOPED_TRACE("key " + c.key);
    EXPECT_EQ(run.status, c.replaced ? 0 : 5);
    std::string question = "\nB.ESQ already exists.  Overwrite (Y/N)? ";
    if (c.replaced) {
      EXPECT_NE(run.output.find(question + "Yes.\n\nReading...  Converting...  Writing...  Done.\n"), std::string::npos)
          << run.output;
      EXPECT_EQ(dir.Read("B.ESQ"), BankFile(data));
    } else {
      EXPECT_NE(run.output.find(question + "No.\n"), std::string::npos) << run.output;
      // The question comes before any reading, so a refusal must show no progress.
      EXPECT_EQ(run.output.find("Reading"), std::string::npos);
      // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
      EXPECT_EQ(dir.Read("B.ESQ"), (Bytes{9, 9, 9}));
    }
  }
}

TEST(XlatOverwrite, BothOutputsOfASplitAreAskedFor) {
  testsupport::TempDir dir;
  SequenceParts parts;
  dir.Write("S.SEQ", Block(parts));
  dir.Write("S.ESQ", Bytes{1});
  dir.Write("S.VQA", Bytes{2});
  // Yes to the first file and No to the second must leave both untouched, so nothing may be
  // written until both questions are answered.
  auto refused = RunXlat({"S.SEQ"}, "Y\nN\n");
  EXPECT_NE(refused.output.find("S.ESQ already exists.  Overwrite (Y/N)? Yes.\n\n"
                                "S.VQA already exists.  Overwrite (Y/N)? No.\n"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(dir.Read("S.ESQ"), Bytes{1});
  EXPECT_EQ(dir.Read("S.VQA"), Bytes{2});

  // Both old files are still there, so two keys are needed. Conversion 7 asks for no output name:
  // the first y already answers the question about S.ESQ.
  auto menu = RunXlat({}, "7\ns\nyy");
  EXPECT_NE(menu.output.find("Done."), std::string::npos) << menu.output;
  EXPECT_EQ(dir.Read("S.ESQ"), BankFile(parts.programs, parts.header));
  EXPECT_EQ(dir.Read("S.VQA"), VqaFile(parts));
}

}  // namespace
}  // namespace xlattest
