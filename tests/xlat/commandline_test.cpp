// vdxlat's command line: which conversion two names choose, the usage lines, the help screen.
#include <gtest/gtest.h>

#include <set>

#include "tests/xlat/xlat_fixtures.h"

namespace xlattest {
namespace {

const std::string kUsage = "Usage: VDXLAT <filename1.ext> <filename2.ext>\nHelp : VDXLAT /H\n";
const std::string kSame = "ERROR: File extensions are the same.\n";

struct WrongCommand {
  std::vector<std::string> args;
  std::string first;  // the line on standard error before the usage lines
};

const std::string kNotConverted = ": not an extension vdxlat converts (.ESQ, .SYX, .MDX or .BNK; or one .SEQ)\n";

// A wrong command line: the usage lines on standard error, after a line that names the argument
// at fault (or the "same extensions" error), and nothing on standard output.
TEST(XlatCommandLine, WrongCommandsWriteTheUsageAndConvertNothing) {
  const WrongCommand cases[] = {
      {{"A.ESQ", "B.ESQ"}, kSame},
      {{"a.mdx", "b.MDX"}, kSame},
      {{"a.mdx", "b.syx"}, kSame},
      {{"A.MDX", "b.txt"}, "vdxlat: b.txt" + kNotConverted},
      {{"A.TXT", "B.ESQ"}, "vdxlat: A.TXT" + kNotConverted},
      {{"A.MDX"}, "vdxlat: the output file is not named\n"},
      {{"a", "B.ESQ"}, "vdxlat: a: a name without an extension\n"},
      {{"A.MDX", "B"}, "vdxlat: B: a name without an extension\n"},
      {{"A.VQA", "B.SEQ"}, "vdxlat: A.VQA" + kNotConverted},
  };
  for (const WrongCommand& c : cases) {
    testsupport::TempDir dir;
    dir.Write("A.MDX", Midiex(PatchData(1)));
    dir.Write("A.ESQ", BankFile(PatchData(1)));
    auto run = RunXlat(c.args);
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    EXPECT_EQ(run.status, 2);  // a wrong command line
    EXPECT_EQ(run.errors, c.first + kUsage);
    EXPECT_EQ(run.output, "\n");  // the line end every run ends with
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);
  }
}

// A name given as Linux spells it is that file, even beside one that differs only in case.
TEST(XlatCommandLine, ANameAsLinuxSpellsItIsThatFile) {
  testsupport::TempDir dir;
  dir.Write("mybank.mdx", Midiex(PatchData(3)));
  dir.Write("MYBANK.MDX", Midiex(PatchData(4)));
  const struct {
    const char* given;
    Bytes expected;
  } cases[] = {{"mybank.mdx", BankFile(PatchData(3))}, {"MYBANK.MDX", BankFile(PatchData(4))},
               {"MyBank.mdx", BankFile(PatchData(4))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    std::filesystem::remove("OUT.ESQ");
    auto run = RunXlat({c.given, "OUT.ESQ"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.Read("OUT.ESQ"), c.expected);
  }
}

// In a directory of thousands of files the output name's case variants are looked up one by one
// instead of reading the directory: the one that is there is still asked about and written over,
// and no second file is made beside it.
TEST(XlatCommandLine, AnOutputNameInAnotherCaseIsAskedAboutInALargeDirectory) {
  testsupport::TempDir dir;
  for (int i = 0; i < 2000; ++i) dir.Write("BANK" + std::to_string(i) + ".ESQ", Bytes{0xFF});
  dir.Write("in.mdx", Midiex(PatchData(6)));
  dir.Write("Out.esq", Bytes{1, 2, 3});
  auto refused = RunXlat({"in.mdx", "OUT.ESQ"}, "n");
  EXPECT_EQ(refused.status, 5);
  EXPECT_NE(refused.output.find("OUT.ESQ already exists.  Overwrite (Y/N)? No."), std::string::npos) << refused.output;
  EXPECT_EQ(dir.Read("Out.esq"), (Bytes{1, 2, 3}));
  auto taken = RunXlat({"in.mdx", "OUT.ESQ"}, "y");
  EXPECT_EQ(taken.status, 0) << taken.output;
  EXPECT_EQ(dir.Read("Out.esq"), BankFile(PatchData(6)));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2002);
}

TEST(XlatCommandLine, ExtensionsChooseTheBankConversion) {
  struct Case {
    std::string from, to, title;
  };
  const Case cases[] = {
      {"A.MDX", "B.ESQ", "Converting MIDIex to Ensoniq/Blank/VD:ESQ"},
      {"A.BNK", "B.ESQ", "Converting ESQLib to Ensoniq/Blank/VD:ESQ"},
      {"A.ESQ", "B.MDX", "Converting Ensoniq/Blank/VD:ESQ to MIDIex"},
      {"A.ESQ", "B.BNK", "Converting Ensoniq/Blank/VD:ESQ to ESQLib"},
      {"A.MDX", "B.BNK", "Converting MIDIex to ESQLib"},
      {"A.BNK", "B.MDX", "Converting ESQLib to MIDIex"},
      {"a.mdx", "b.esq", "Converting MIDIex to Ensoniq/Blank/VD:ESQ"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    dir.Write("A.MDX", Midiex(PatchData(2)));
    dir.Write("A.BNK", Esqlib(PatchData(2)));
    dir.Write("A.ESQ", BankFile(PatchData(2)));
    auto run = RunXlat({c.from, c.to});
    SCOPED_TRACE(c.from + " " + c.to);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(AfterTitle(run.output), c.title + "\n\nReading...  Converting...  Writing...  Done.\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(Exists(c.to)) << "created as typed";
  }
}

TEST(XlatCommandLine, OnlyTheFirstTwoArgumentsCount) {
  testsupport::TempDir dir;
  dir.Write("A.MDX", Midiex(PatchData(3)));
  auto run = RunXlat({"A.MDX", "B.ESQ", "C.BNK", "/H"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Done."), std::string::npos);
  EXPECT_TRUE(Exists("B.ESQ"));
  EXPECT_FALSE(Exists("C.BNK"));
}

TEST(XlatCommandLine, ASequenceBlockAloneMakesBothNamesFromIt) {
  testsupport::TempDir dir;
  SequenceParts parts;
  dir.Write("A.SEQ", Block(parts));
  auto run = RunXlat({"a.seq"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(AfterTitle(run.output),
            "Converting Ensoniq All Sequence Block to VD All Sequence Format\n\n"
            "Reading...  Converting...  Writing...  Done.\n");
  EXPECT_EQ(dir.Read("a.esq"), BankFile(parts.programs, parts.header));
  EXPECT_EQ(dir.Read("a.vqa"), VqaFile(parts));
}

TEST(XlatCommandLine, AMissingInputFileEndsTheRun) {
  testsupport::TempDir dir;
  auto run = RunXlat({"nope.mdx", "out.esq"});
  EXPECT_EQ(run.status, 3);
  // Not a terminal: the error on standard error, the name as typed.
  EXPECT_EQ(AfterTitle(run.output), "Converting MIDIex to Ensoniq/Blank/VD:ESQ\n\n\n");
  EXPECT_EQ(run.errors, "nope.mdx does not exist.\n");
  EXPECT_FALSE(Exists("OUT.ESQ"));
}

TEST(XlatCommandLine, LinuxPathsReachMixedCaseFiles) {
  testsupport::TempDir dir;
  Bytes data = PatchData(4);
  dir.Write("My Banks.v2/Esq_Bank.mdx", Midiex(data));
  std::filesystem::create_directory("Out");
  std::string from = (dir.path() / "My Banks.v2" / "Esq_Bank.mdx").string();
  auto run = RunXlat({from, "out/mine.esq"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Done."), std::string::npos) << run.output;
  EXPECT_EQ(dir.Read("Out/mine.esq"), BankFile(data));

  auto relative = RunXlat({"./My Banks.v2/Esq_Bank.mdx", "../" + dir.path().filename().string() + "/x.bnk"});
  EXPECT_EQ(relative.status, 0) << relative.output;
  EXPECT_EQ(dir.Read("x.bnk"), Esqlib(data));
}

// Every way vdxlat makes a file keeps the case typed, a typed extension too; what it adds or
// puts in place follows what was typed.
TEST(XlatCommandLine, NewFilesKeepTheCaseTyped) {
  const struct {
    std::vector<std::string> args;
    std::string answers;
    std::set<std::string> made;
  } cases[] = {
      {{"bank.esq", "dump.SYX"}, "", {"dump.SYX"}},
      {{"bank.esq", "dump.syx"}, "", {"dump.syx"}},
      {{"bank.esq", "Out.Mdx"}, "", {"Out.Mdx"}},
      {{"BANK.ESQ", "out.bnk"}, "", {"out.bnk"}},
      {{}, "3\nbank\n\n", {"bank.mdx"}},          // the output named from the input
      {{}, "3\nBank.ESQ\n\n", {"Bank.MDX"}},
      {{}, "3\nbank\nmine\n", {"mine.mdx"}},      // the extension added to the answer
      {{}, "3\nbank\nmine.BNK\n", {"mine.BNK"}},
      {{"blk.seq"}, "", {"blk.esq", "blk.vqa"}},
      {{"Blk.SEQ"}, "", {"Blk.ESQ", "Blk.VQA"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? c.answers : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    testsupport::TempDir dir;
    dir.Write("bank.esq", BankFile(PatchData(2)));
    dir.Write("blk.seq", Block(SequenceParts{}));
    auto run = RunXlat(c.args, c.answers);
    EXPECT_EQ(run.status, 0) << run.output;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    names.erase("bank.esq");
    names.erase("blk.seq");
    EXPECT_EQ(names, c.made);
  }
}

// A Linux name with "*" or "?" (after a patch name) is found as typed, on the command line and
// at the menu's prompt.
TEST(XlatCommandLine, ANameWithPatternCharactersIsFoundAsTyped) {
  testsupport::TempDir dir;
  Bytes data = PatchData(6);
  dir.Write("PROG003_CLAV*2.syx", Midiex(data));
  auto run = RunXlat({"PROG003_CLAV*2.syx", "x.esq"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.Read("x.esq"), BankFile(data));
  auto menu = RunXlat({}, "1\nprog003_clav*2.syx\ny.esq\n");
  EXPECT_EQ(menu.status, 0) << menu.output;
  EXPECT_EQ(dir.Read("y.esq"), BankFile(data));
}

TEST(XlatCommandLine, ANameLongerThanEightyCharactersIsNotCut) {
  testsupport::TempDir dir;
  std::string longName = std::string(77, 'L') + ".MDX";  // 81 characters
  dir.Write(longName, Midiex(PatchData(1)));
  auto run = RunXlat({longName, "B.ESQ"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "vdxlat: " + longName + ": longer than 80 characters\n" + kUsage);
  EXPECT_EQ(AfterTitle(run.output), "\n");
  EXPECT_FALSE(Exists("B.ESQ"));
}

const char* const kHelpLines =
    "Usage: VDXLAT <filename1.ext> <filename2.ext>\n"
    "\n"
    "VDXLAT can work either straight from DOS or by menu usage.  If there are\n"
    "any parameters, or characters, after the program name, then VDXLAT will\n"
    "skip the menu process and just look at the parameters.  There are three\n"
    "important things to know about the parameters:\n"
    "\n"
    "     1.  If there are more or less than two parameters on the \n"
    "         command line, VDXLAT will terminate immediately.\n"
    "\n"
    "     2.  Each of the two parameters must be a filename.  Each filename must\n"
    "         have a file extension at the end of it or VDXLAT will terminate.\n"
    "         Note:  The only legal file extensions are:  MDX, SYX, ESQ, or BNK.\n"
    "                If neither extensions exist, then VDXLAT will terminate.\n"
    "\n"
    "     3.  The file extensions determine what type of conversion is to be done.\n"
    "         Ex:  VDXLAT MIDIEX.MDX MIDIEX.ESQ  -->  This command will\n"
    "              convert file MIDIEX.MDX from MIDIEX to Ensoniq/Blank/VD:ESQ.\n"
    "\n";

TEST(XlatCommandLine, HelpScreen) {
  for (const char* arg : {"/H", "/h", "?"}) {
    testsupport::TempDir dir;
    auto run = RunXlat({arg, "B.ESQ"});
    SCOPED_TRACE(arg);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(AfterTitle(run.output), kHelpLines);  // the title block only on a terminal
  }
}

}  // namespace
}  // namespace xlattest
