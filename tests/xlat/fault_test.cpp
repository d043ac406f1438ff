// Outputs that cannot be written end in the fatal report, and plain output stays plain.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <regex>

#include "tests/xlat/xlat_fixtures.h"

namespace xlattest {
namespace {

// Not a terminal: the progress on standard output, the report on standard error.
const std::regex kProgress("Reading\\.\\.\\.  Converting\\.\\.\\.  Writing\\.\\.\\.  \n$");
const std::regex kReport(
    "^An unrecoverable error has occured\\. Please write\n"
    "down the following error information and send it\n"
    "to Korvane\\.  Thank you for your help!\n"
    "\n"
    "(.*\n){5}"
    "\n"
    "Error Code: [1-9][0-9]*\n"
    "Error Addr: [0-9A-F]{4}:[0-9A-F]{4}\n"
    "(.+): (.+)\n$");  // the file, as typed, and the system's words

TEST(XlatFault, AnOutputThatCannotBeCreatedEndsInTheReport) {
  const struct {
    const char* what;
    const char* out;
    const char* words;
  } cases[] = {
      {"directory that does not exist", "nodir/OUT.ESQ", "No such file or directory"},
      {"directory that is a file", "A.MDX/OUT.ESQ", "Not a directory"},
      {"name of a directory", "ADIR.ESQ", "Is a directory"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    dir.Write("A.MDX", Midiex(PatchData(1)));
    std::filesystem::create_directory("ADIR.ESQ");
    auto run = RunXlat({"A.MDX", c.out});
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run.status, 1);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(run.output, kProgress)) << run.output;
    EXPECT_TRUE(std::regex_search(run.errors, m, kReport)) << run.errors;
    if (!m.empty()) {
      EXPECT_EQ(m[2].str(), c.out) << run.errors;
      EXPECT_EQ(m[3].str(), c.words) << run.errors;
    }
    EXPECT_EQ(run.output.find("Done."), std::string::npos);
    // Nothing new beside the input and the directory, and the input as it was.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);
    EXPECT_TRUE(std::filesystem::is_empty("ADIR.ESQ"));
    EXPECT_EQ(dir.Read("A.MDX"), Midiex(PatchData(1)));
  }
}

// A device, a FIFO or a link to one is never replaced by the output; a link to a regular file
// is written through and stays a link.
TEST(XlatFault, AnOutputThatIsNotARegularFileIsRefusedAndStays) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    const char* node;     // made in the directory, "" for none
    const char* linkTo;   // OUT.ESQ is a link to this, "" for OUT.ESQ being the node itself
  } cases[] = {
      {"FIFO", "fifo", ""},
      {"link to a FIFO", "fifo", "NODE"},
      {"character device", "char", ""},
      {"link to a character device", "char", "NODE"},
      {"link to /dev/full", "", "/dev/full"},
      {"link to /dev/null", "", "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    dir.Write("A.MDX", Midiex(PatchData(1)));
    std::string node = *c.linkTo ? (std::string(c.linkTo) == "NODE" ? "NODE" : "") : "OUT.ESQ";
    if (std::string(c.node) == "fifo") {
      ASSERT_EQ(::mkfifo(node.c_str(), 0644), 0);
    }
    if (std::string(c.node) == "char" && ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
      EXPECT_NE(::geteuid(), 0u);  // only root makes device nodes
      continue;
    }
    if (*c.linkTo) fs::create_symlink(c.linkTo, "OUT.ESQ");
    fs::file_type before = fs::status("OUT.ESQ").type();
    auto run = RunXlat({"A.MDX", "OUT.ESQ"}, "y\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::regex_search(run.errors, kReport)) << run.errors;
    EXPECT_NE(run.errors.find("\nError Code: 5\n"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("Done."), std::string::npos);
    EXPECT_EQ(fs::status("OUT.ESQ").type(), before);
    EXPECT_EQ(fs::is_symlink("OUT.ESQ"), *c.linkTo != 0);
    for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().filename().string()[0], '.');
  }

  testsupport::TempDir dir;
  dir.Write("A.MDX", Midiex(PatchData(1)));
  dir.Write("real.esq", "old");
  fs::create_symlink("real.esq", "OUT.ESQ");
  auto run = RunXlat({"A.MDX", "OUT.ESQ"}, "y\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Done."), std::string::npos) << run.output;
  EXPECT_TRUE(fs::is_symlink("OUT.ESQ"));
  EXPECT_EQ(dir.Read("real.esq"), BankFile(PatchData(1)));
}

TEST(XlatFault, AMissingDirectoryIsPathNotFound) {
  testsupport::TempDir dir;
  dir.Write("A.BNK", Esqlib(PatchData(1)));
  auto run = RunXlat({"A.BNK", "NODIR/OUT.MDX"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("\nError Code: 3\n"), std::string::npos) << run.errors;
}

// The report names the file as it was typed, directories in their own case.
TEST(XlatFault, TheReportNamesTheFileAsTyped) {
  testsupport::TempDir dir;
  dir.Write("A.MDX", Midiex(PatchData(1)));
  std::filesystem::create_directories("full/OUT.ESQ");
  auto run = RunXlat({"A.MDX", "full/OUT.ESQ"}, "y");
  EXPECT_EQ(run.status, 1);
  std::string last = "full/OUT.ESQ: Is a directory\n";
  ASSERT_GE(run.errors.size(), last.size()) << run.errors;
  EXPECT_EQ(run.errors.substr(run.errors.size() - last.size()), last) << run.errors;
}

TEST(XlatFault, ASplitWhoseSequenceFileFailsKeepsItsBankFile) {
  testsupport::TempDir dir;
  SequenceParts parts;
  dir.Write("S.SEQ", Block(parts));
  std::filesystem::create_directory("S.VQA");
  auto run = RunXlat({"S.SEQ"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("An unrecoverable error has occured."), std::string::npos) << run.errors;
  EXPECT_EQ(dir.Read("S.ESQ"), BankFile(parts.programs, parts.header));
  EXPECT_TRUE(std::filesystem::is_directory("S.VQA"));
  EXPECT_TRUE(std::filesystem::is_empty("S.VQA"));
}

bool HasTerminalControls(const std::string& text) {
  return text.find('\x1b') != std::string::npos || text.find('\a') != std::string::npos ||
         text.find('\r') != std::string::npos;
}

TEST(XlatPlainOutput, NoEscapeSequencesWhenNotATerminal) {
  testsupport::TempDir dir;
  dir.Write("A.MDX", Cut(Midiex(PatchData(1)), 100));
  dir.Write("B.ESQ", BankFile(PatchData(1)));
  // The menu (screen clear, cursor moves), a missing file, an overwrite question, a refusal.
  auto run = RunXlat({}, "X\n1\nnope\n\nA\nB\ny");
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.errors.find("ERROR: The input file is not in the proper format."), std::string::npos) << run.errors;
  EXPECT_FALSE(HasTerminalControls(run.output)) << run.output;

  auto same = RunXlat({"A.ESQ", "B.ESQ"});
  EXPECT_NE(same.errors.find("ERROR: File extensions are the same."), std::string::npos);
  EXPECT_FALSE(HasTerminalControls(same.output));
}

TEST(XlatPlainOutput, ControlBytesInNamesAreNotPassedOn) {
  testsupport::TempDir dir;
  auto run = RunXlat({"\x1b[31mA.MDX", "B.ESQ"});
  EXPECT_EQ(run.errors, "?[31mA.MDX does not exist.\n");  // as typed, its control byte made harmless
  EXPECT_FALSE(HasTerminalControls(run.output)) << run.output;
}

}  // namespace
}  // namespace xlattest
