// vdxlat on a terminal: colours, bell and cursor movement as terminal sequences, typed lines
// echoed and edited, and the terminal given back as it was.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/xlat/xlat_fixtures.h"

namespace xlattest {
namespace {

testsupport::TerminalRun RunInTerminal(const std::vector<std::string>& args,
                                       const std::vector<testsupport::TerminalStep>& steps,
                                       const std::string& signalAfter = "", int signal = 0) {
  return testsupport::RunProgramInTerminal(VDXLAT_PATH, args, std::filesystem::current_path(), steps,
                                           signalAfter, signal);
}

// An output name that was free when it was asked about, and that another program takes while
// vdxlat asks for the sequence file: the file is written over only when the user says so to the
// question that then comes; no keeps it as it is.
TEST(XlatTerminal, AnOutputMadeByAnotherProgramMeanwhileIsWrittenOverOnlyWhenTheUserSaysSo) {
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    testsupport::TempDir dir;
    SequenceParts parts;
    dir.Write("B.ESQ", BankFile(parts.programs));
    dir.Write("S.VQA", VqaFile(parts));
    auto run = RunInTerminal({}, {{"Which conversion do you wish to do", "8\r"},
                                  {"What is the name of the input file", "B\r"},
                                  {"What is the name of the output file", "OUT\r"},
                                  {"What is the name of the sequence you wish to use", "S\r",
                                   [&] { dir.Write("OUT.SEQ", Bytes{7}); }},
                                  {"OUT.SEQ already exists.  Overwrite (Y/N)? ", answer}});
    if (*answer == 'y') {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(dir.Read("OUT.SEQ"), Block(parts));
    } else {
      EXPECT_EQ(run.status, 5) << run.output;
      EXPECT_EQ(dir.Read("OUT.SEQ"), Bytes{7});
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 3);
  }
}

TEST(XlatTerminal, ErrorsRingAndShowInWhite) {
  testsupport::TempDir dir;
  auto run = RunInTerminal({"A.ESQ", "B.ESQ"}, {});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("\x1b[0;1m\aERROR: File extensions are the same.\r\n\x1b[0m\r\n"), std::string::npos)
      << run.output;
  EXPECT_TRUE(run.terminalCanonical);
}

// On a terminal the title block comes first, after an empty line, and a name is shown as the
// program holds it; -q gives the plain conventions there too: no title, the error as plain text
// (on standard error, here the same terminal), the name as typed.
TEST(XlatTerminal, TheTitleBlockOnATerminalAndNoneWithQ) {
  testsupport::TempDir dir;
  auto run = RunInTerminal({"nothere.syx", "x.esq"}, {});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output.substr(0, 17), "\r\nVDXLAT v1.00a\r\n") << run.output;
  EXPECT_NE(run.output.find("\x1b[0;1m\aNOTHERE.SYX does not exist.\x1b[0m"), std::string::npos) << run.output;

  auto quiet = RunInTerminal({"-q", "nothere.syx", "x.esq"}, {});
  EXPECT_EQ(quiet.status, 3);
  EXPECT_EQ(quiet.output.find("VDXLAT v1.00a"), std::string::npos) << quiet.output;
  EXPECT_NE(quiet.output.find("\nnothere.syx does not exist."), std::string::npos) << quiet.output;
  EXPECT_EQ(quiet.output.find('\a'), std::string::npos) << quiet.output;
  EXPECT_TRUE(quiet.terminalCanonical);
}

TEST(XlatTerminal, TheMenuClearsTheScreenAndTypedNamesAreEdited) {
  testsupport::TempDir dir;
  Bytes data = PatchData(21);
  dir.Write("FOO.MDX", Midiex(data));
  // Conversion 1; "FOX", one character rubbed out, "O"; the output name offered.
  auto run = RunInTerminal({}, {{"[1 - 10, Q]? ", "1\r"}, {"[.MDX]? ", "FOX\x7fO\r"}, {"[FOO.ESQ]? ", "\r"}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.substr(0, 7), "\x1b[H\x1b[2J");
  EXPECT_NE(run.output.find("[.MDX]? \x1b[KFOX\b \bO"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("O\r\x1b[44CFOO.MDX"), std::string::npos) << run.output;  // written over the answer
  EXPECT_NE(run.output.find("Done."), std::string::npos) << run.output;
  EXPECT_EQ(dir.Read("FOO.ESQ"), BankFile(data));
  EXPECT_TRUE(run.terminalCanonical);
}

TEST(XlatTerminal, ASignalDuringAQuestionGivesTheTerminalBack) {
  testsupport::TempDir dir;
  auto run = RunInTerminal({}, {}, "[1 - 10, Q]? ", SIGTERM);
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_TRUE(run.terminalCanonical);
}

}  // namespace
}  // namespace xlattest
