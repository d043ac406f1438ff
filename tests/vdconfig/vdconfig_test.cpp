// The configuration program on the headless host: its screen, every edit, leaving and saving.
#include "config/vdconfig/vdconfig.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/vdconfig/notices.h"
#include "platform/dos/dos.h"
#include "platform/host/headless.h"
#include "platform/machine/console.h"
#include "platform/machine/machine.h"
#include "platform/machine/video.h"
#include "tests/support/testsupport.h"
#include "toolbox/screen.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The thirteen lines of a configuration file, line[0] being line 1.
using FileLines = std::vector<std::string>;

std::vector<uint8_t> FileBytes(const FileLines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A file unlike the defaults in every line.
const FileLines kUnusualFile = {"1", "D:\\VD\\", "D:\\BANKS\\", "", "D:", "12", "BackupBank",
                                "Quiet", "BIOSScreenWrites", "SnowSuppression", "2", "5", "$300"};

// What the program writes when it found no file and drive C: is the current directory.
const FileLines kDefaultFile = {"1", "C:\\", "C:\\", "C:\\", "C:\\", "1", "SkipBackup",
                                "Beep", "FastScreenWrites", "NoSnowProblem", "0", "2", "$330"};

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class Vdconfig : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VDESQ_DRIVE_C", dir.path().c_str(), 1);  // the current directory is C:\ .
    dos::ResetForTests();
    machine::ResetForTests();
    video::ResetForTests();
    console::ResetForTests();
    toolbox::ResetScreenForTests();
    vdconfig::vdconfig = vdconfig::VdconfigState{};
    machine::SetHost(&host);
  }
  void TearDown() override {
    machine::ResetForTests();
    dos::ResetForTests();
    unsetenv("VDESQ_DRIVE_C");
  }

  // Runs the program to its end on the keys; it must end having used every one.
  void Run(std::string_view keys) {
    host.Type(keys);
    EXPECT_EQ(vdconfig::VdconfigMain(), 0);
    EXPECT_EQ(host.Pending(), 0u) << "keys left over";
  }
  // Runs the program until it waits for a key after the ones given.
  void RunUntilWaiting(std::string_view keys) {
    host.Type(keys);
    EXPECT_THROW(vdconfig::VdconfigMain(), machine::Stalled);
  }
  std::string Row(int row) { return RightTrimmed(host.Row(row)); }
  // The value shown for setting n.
  std::string Value(int n) { return RightTrimmed(host.Text(vdconfig::kValueColumn, 6 + n, 80 - vdconfig::kValueColumn + 1)); }
  bool FileIs(const FileLines& lines) { return fs::is_regular_file("VDESQ.CNF") && dir.Read("VDESQ.CNF") == FileBytes(lines); }

  testsupport::TempDir dir;
  headless::HeadlessHost host;
};

TEST_F(Vdconfig, WithoutAFileZeroOffersANewConfigurationAndYesWritesTheDefaults) {
  Run("0\rY");
  // The file it edits, by its Linux path: the one of the folder it runs in.
  const std::string making = "Making " + (dir.path() / "VDESQ.CNF").string();
  const char* const expected[25] = {
      "",
      "Voxdesk Configuration Program v1.02a",
      kVdconfigNotices[0],
      kVdconfigNotices[1],
      kVdconfigNotices[2],
      making.c_str(),
      " 1. MIDI Interface          = Roland MPU-401 (or compatible)",
      " 2. Voxdesk path            = C:\\",
      " 3. Bank file subdirectory  = C:\\",
      " 4. Macro file subdirectory = C:\\",
      " 5. Sequence subdirectory   = C:\\",
      " 6. Default MIDI Channel    = 1",
      " 7. Backup bank in synth    = No",
      " 8. Allow VD to beep        = Yes",
      " 9. Fast screen writes      = Yes",
      "10. Snow suppression?       = No",
      "11. Synthesizer preference  = Ensoniq ESQ-1",
      "12. (*) Interrupt level     = 2",
      "13. (*) I/O address         = 330",
      "",
      "New configuration: Save changes [Y/N]? Saved.",
      "",
      "",  // the "(*) Consult" line is cleared on leaving
      "",
      "",
  };
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), expected[row - 1]) << "row " << row;
  Run("0\r");
  EXPECT_EQ(Row(6), "Editing " + (dir.path() / "VDESQ.CNF").string()) << "a file that is there";
  // Every value starts at column 31, after "= " at 29.
  for (int n = 1; n <= vdconfig::kSettingCount; ++n) {
    EXPECT_EQ(host.Text(28, 6 + n, 3), " = ") << n;
    EXPECT_EQ(host.Char(4, 6 + n), ' ') << n;
  }
  EXPECT_EQ(host.Attr(1, 2), 0x07);
  EXPECT_EQ(host.Attr(31, 7), 0x07);
  EXPECT_EQ(host.CursorRow(), 22);  // the report ended its line
  EXPECT_TRUE(FileIs(kDefaultFile));
  EXPECT_EQ(video::BellCount(), 0);
}

TEST_F(Vdconfig, TheConsultLineAndTheQuestionStandUntilLeaving) {
  RunUntilWaiting("");
  EXPECT_EQ(Row(21), "Which do you wish to change (Q to quit)?");
  EXPECT_EQ(Row(23), "(*) Consult your VD and MIDI interface manuals");
  EXPECT_EQ(host.CursorRow(), 21);
  EXPECT_EQ(host.CursorColumn(), 42);
}

// A configuration made by vdesq keeps its directories blank: the line under the list says what
// that means while one of them is, and goes once none is.
TEST_F(Vdconfig, ABlankDirectoryIsExplainedUnderTheList) {
  dir.Write("VDESQ.CNF", FileBytes(kUnusualFile));  // the macro directory blank
  RunUntilWaiting("");
  EXPECT_EQ(Value(4), "");
  EXPECT_EQ(Row(vdconfig::kNoteRow), "A blank directory is the one VDESQ is started in.");
  machine::ResetForTests();
  video::ResetForTests();
  console::ResetForTests();
  toolbox::ResetScreenForTests();
  vdconfig::vdconfig = vdconfig::VdconfigState{};
  machine::SetHost(&host);
  RunUntilWaiting("4\rc:\\macros\r");
  EXPECT_EQ(Value(4), "C:\\MACROS\\");
  EXPECT_EQ(Row(vdconfig::kNoteRow), "");
}

TEST_F(Vdconfig, TheSaveQuestionWaitsOnTheQuestionRow) {
  RunUntilWaiting("0\r");
  EXPECT_EQ(host.Row(21).substr(0, 40), "New configuration: Save changes [Y/N]?  ");
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(host.CursorRow(), 21);
  EXPECT_EQ(host.CursorColumn(), 40);
  EXPECT_FALSE(fs::exists("VDESQ.CNF"));
}

TEST_F(Vdconfig, LeavingAnUnchangedFileWritesNothing) {
  for (const char* answer : {"Q\r", "q\r", "  q  \r", "0\r", "00\r"}) {
    SCOPED_TRACE(answer);
    dir.Write("VDESQ.CNF", FileBytes(kUnusualFile));
    auto old = fs::last_write_time("VDESQ.CNF") - std::chrono::hours(24);
    fs::last_write_time("VDESQ.CNF", old);
    SetUp();
    Run(answer);
    EXPECT_EQ(Row(21), "Configuration not changed.");
    EXPECT_TRUE(FileIs(kUnusualFile));
    EXPECT_EQ(fs::last_write_time("VDESQ.CNF"), old);
  }
}

TEST_F(Vdconfig, AnswersOutsideTheListAreAskedAgainWithoutAMessage) {
  dir.Write("VDESQ.CNF", FileBytes(kUnusualFile));
  // Enter alone, too high, negative, letters, a Q with more after it; then Q.
  Run("\r14\r-1\rX\rQuit\r7 7\rQ\r");
  EXPECT_EQ(Row(21), "Configuration not changed.");
  EXPECT_EQ(Row(22), "");
  EXPECT_EQ(Value(7), "Yes");
  EXPECT_TRUE(FileIs(kUnusualFile));
}

TEST_F(Vdconfig, SwitchingTwiceStillCountsAsAChange) {
  dir.Write("VDESQ.CNF", FileBytes(kUnusualFile));
  Run("7\r7\rQ\rN");
  EXPECT_EQ(Value(7), "Yes");
  // The file exists: no "New configuration: ".
  EXPECT_EQ(Row(21), "Save changes [Y/N]? Aborted.");
  EXPECT_TRUE(FileIs(kUnusualFile));
}

// Each edit with a file that differs from every default; then leaving, saving when it changed.
TEST_F(Vdconfig, EditsShowTheirValueAndSaveWhatChanged) {
  struct Case {
    std::string keys;
    int setting;
    std::string shown;
    std::string stored;  // the setting's line in the saved file; "" when nothing changed
    int bells = 0;
  };
  const Case cases[] = {
      {"1\r0\r", 1, "No MIDI Interface", "0"},
      {"1\r2\r\r", 1, "Roland MPU-401 (or compatible)", ""},     // 2 refused, Enter keeps
      {"1\r2\r 0\r1x\r", 1, "Roland MPU-401 (or compatible)", ""},  // the first character decides
      {"1\r9\r0zz\r", 1, "No MIDI Interface", "0"},
      {"2\rc:\\music\r", 2, "C:\\MUSIC\\", "C:\\MUSIC\\"},
      {"2\r  d:  \r", 2, "D:", "D:"},
      {"2\r   \r", 2, "D:\\VD\\", ""},
      {"2\r\r", 2, "D:\\VD\\", ""},
      {"2\rd:\\vd\r", 2, "D:\\VD\\", ""},  // the same directory again
      {"3\rbanks\r", 3, "BANKS\\", "BANKS\\"},
      {"4\re:\\macros\\\r", 4, "E:\\MACROS\\", "E:\\MACROS\\"},
      {"5\rf:seq\\\r", 5, "F:SEQ\\", "F:SEQ\\"},
      {"6\r7\r", 6, "7", "7"},
      {"6\r16\r", 6, "16", "16"},
      {"6\r12\r", 6, "12", ""},
      {"6\r17\r", 6, "1", "1", 1},
      {"6\r0\r", 6, "1", "1", 1},
      {"6\r-3\r", 6, "1", "1", 1},
      {"6\r99999\r", 6, "1", "1", 1},
      {"6\r\rX\r 9 \r", 6, "9", "9"},  // no number: asked again
      {"8\r", 8, "Yes", "Beep"},
      {"9\r", 9, "Yes", "FastScreenWrites"},
      {"10\r", 10, "No", "NoSnowProblem"},
      {"11\r", 11, "Ensoniq ESQ-1", "0"},
      {"11\r11\r", 11, "Ensoniq ESQ-M", "1"},
      {"11\r11\r11\r", 11, "Ensoniq SQ-80", "2"},  // back where it was, still a change
      {"12\r10\r", 12, "10", "10"},
      {"12\r1\r", 12, "1", "1"},
      {"12\r9\r", 12, "9", "9"},
      {"12\r0\r", 12, "5", ""},
      {"12\rA\r", 12, "5", ""},
      {"12\r99\r", 12, "5", ""},
      {"12\r\r", 12, "5", ""},
      {"13\r2A0\r", 13, "2A0", "$2A0"},
      {"13\r370\r", 13, "370", "$370"},
      {"13\r200\r", 13, "200", "$200"},
      {"13\r380\r", 13, "300", ""},
      {"13\r1FF\r", 13, "300", ""},
      {"13\r300\r", 13, "300", ""},
      {"13\r\r", 13, "300", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    dir.Write("VDESQ.CNF", FileBytes(kUnusualFile));
    SetUp();
    bool changed = !c.stored.empty();
    Run(c.keys + "0\r" + (changed ? "Y" : ""));
    EXPECT_EQ(Value(c.setting), c.shown);
    EXPECT_EQ(video::BellCount(), c.bells);
    FileLines want = kUnusualFile;
    if (changed) {
      want[c.setting - 1] = c.stored;
      EXPECT_EQ(Row(21), "Save changes [Y/N]? Saved.");
    } else {
      EXPECT_EQ(Row(21), "Configuration not changed.");
    }
    EXPECT_TRUE(FileIs(want));
  }
}

TEST_F(Vdconfig, TheChannelReplacedByOneIsNoChangeWhenItWasOne) {
  FileLines file = kUnusualFile;
  file[5] = "1";
  dir.Write("VDESQ.CNF", FileBytes(file));
  Run("6\r17\rQ\r");
  EXPECT_EQ(Value(6), "1");
  EXPECT_EQ(video::BellCount(), 1);
  EXPECT_EQ(Row(21), "Configuration not changed.");
}

TEST_F(Vdconfig, TheInterfaceChoiceUsesRowsTwentyOneToTwentyFour) {
  RunUntilWaiting("1\r2\r");
  EXPECT_EQ(Row(21), "[0]  No MIDI Interface");
  EXPECT_EQ(Row(22), "[1]  Roland MPU-401 (or clone)");
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(Row(24), "Which MIDI interface?");  // the refused 2 is gone
  EXPECT_EQ(host.CursorRow(), 24);
  EXPECT_EQ(host.CursorColumn(), 23);
}

TEST_F(Vdconfig, AfterTheInterfaceChoiceItsRowsAndTheConsultLineAreClear) {
  RunUntilWaiting("1\r\r");
  EXPECT_EQ(Row(21), "Which do you wish to change (Q to quit)?");
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(Row(row), "") << row;
}

TEST_F(Vdconfig, PromptsOfTheEdits) {
  const struct {
    const char* keys;
    const char* prompt;
  } cases[] = {
      {"2\r", "Voxdesk subdirectory = "},   {"3\r", "Bank file subdirectory = "},
      {"4\r", "Macro file subdirectory = "}, {"5\r", "Sequence subdirectory = "},
      {"6\r", "MIDI Channel = "},           {"12\r", "Interrupt level = "},
      {"13\r", "I/O address = "},           {"6\rX\r", "MIDI Channel = "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    RunUntilWaiting(c.keys);
    std::string prompt = c.prompt;
    EXPECT_EQ(host.Row(21), prompt + std::string(80 - prompt.size(), ' '));
    EXPECT_EQ(host.CursorColumn(), int(prompt.size()) + 1);
  }
}

TEST_F(Vdconfig, LineBreaksAndEndMarksTypedIntoATextStayOutOfTheFile) {
  Run(std::string("2\rc:\\a\x1A\nb\r\r") + "12\r\x1A" "3\n\r" + "13\r\x1A" "2A\n0\r" + "0\rY");
  FileLines want = kDefaultFile;
  want[1] = "C:\\AB\\";
  want[11] = "3";
  want[12] = "$2A0";
  EXPECT_TRUE(FileIs(want));
}

// Directories are stored under their full Linux names, in their own case, so that the file
// means the same directories in every run; the case typed picks between names that differ
// only in case.
TEST_F(Vdconfig, DirectoriesAreStoredUnderTheirFullNames) {
  fs::create_directories(dir.path() / "Case");
  fs::create_directories(dir.path() / "CASE");
  fs::create_directories(dir.path() / "My Long Banks" / "old");
  std::string deep = std::string(50, 'd');  // C:\ + 50 + \ leaves no room for a file name
  fs::create_directories(dir.path() / deep / "Sub Dir");
  const struct {
    std::string typed;
    std::string stored;
  } cases[] = {
      {"c:\\case", "C:\\CASE\\"},   // no exact match: the first in byte order
      {"C:\\Case", "C:\\Case\\"},   // as typed
      {"c:\\mylo~ccp\\OLD", "C:\\My Long Banks\\old\\"},
      {"C:\\my long banks\\new", "C:\\My Long Banks\\NEW\\"},
      {"banks", "BANKS\\"},
      {"C:\\" + deep + "\\sub dir", "C:\\" + std::string(50, 'D') + "\\SUB DIR\\"},  // as typed, upper-cased
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    fs::remove(dir.path() / "VDESQ.CNF");
    SetUp();
    Run("3\r" + c.typed + "\r0\rY");
    FileLines want = kDefaultFile;
    want[2] = c.stored;
    EXPECT_TRUE(FileIs(want)) << std::string(dir.Read("VDESQ.CNF").begin(), dir.Read("VDESQ.CNF").end());
  }
}

TEST_F(Vdconfig, ADirectoryWithoutRoomForItsBackslashIsRefused) {
  std::string longest(69, 'A');
  std::string tooLong(70, 'B');
  Run("2\r" + longest + "\r3\r" + tooLong + "\r0\rY");
  FileLines want = kDefaultFile;
  want[1] = longest + "\\";
  EXPECT_TRUE(FileIs(want));
  EXPECT_EQ(video::BellCount(), 1);
  // A long value is cut at column 79; the next line of the list is untouched.
  EXPECT_EQ(host.Row(8).substr(30), (longest + "\\").substr(0, 49) + " ");
  EXPECT_EQ(Row(9), " 3. Bank file subdirectory  = C:\\");
  EXPECT_EQ(Row(22), "");  // the long answer's second row was cleared
}

TEST_F(Vdconfig, AValueTooLongForTheRowIsShownUpToColumn79) {
  FileLines file = kUnusualFile;
  file[1] = "C:\\" + std::string(67, 'X');  // as long as a path line holds
  dir.Write("VDESQ.CNF", FileBytes(file));
  Run("Q\r");
  EXPECT_EQ(host.Row(8).substr(30), file[1].substr(0, 49) + " ");
  EXPECT_EQ(Row(9), " 3. Bank file subdirectory  = D:\\BANKS\\");
}

TEST_F(Vdconfig, TheSaveQuestionTakesOnlyYOrN) {
  // An extended key whose scan code is the code of "Y" (Alt-... / Shift-F6) is no answer.
  host.Type("0\rx");
  host.Extended('Y');
  host.Type(" n");
  EXPECT_EQ(vdconfig::VdconfigMain(), 0);
  EXPECT_EQ(host.Pending(), 0u);
  EXPECT_EQ(Row(21), "New configuration: Save changes [Y/N]? Aborted.");
  EXPECT_FALSE(fs::exists("VDESQ.CNF"));

  SetUp();
  Run("0\ry");
  EXPECT_TRUE(FileIs(kDefaultFile));
}

TEST_F(Vdconfig, SaveMessages) {
  const struct {
    dos::Error error;
    std::string_view message;
  } cases[] = {
      {dos::kOk, "Saved."},
      {dos::kFileNotFound, "Path not found."},
      {dos::kPathNotFound, "Path not found."},
      {dos::kTooManyOpenFiles, "Too many open files."},
      {dos::kAccessDenied, "File access denied."},
      {dos::kWriteProtected, "Disk write-protected."},
      {dos::kWriteFault, "Error saving configuration."},
      {dos::kGeneralFailure, "Error saving configuration."},
      {dos::kInvalidHandle, "Error saving configuration."},
  };
  for (const auto& c : cases) EXPECT_EQ(vdconfig::SaveMessage(c.error), c.message) << c.error;
}

TEST_F(Vdconfig, ASaveOverADirectoryIsRefusedAndLeavesItAsItWas) {
  fs::create_directory("VDESQ.CNF");
  dir.Write("VDESQ.CNF/KEEP", std::string("kept"));
  Run("0\rY");
  // The name exists, so this is no new configuration; the save fails with a bell.
  EXPECT_EQ(Row(21), "Save changes [Y/N]? File access denied.");
  EXPECT_EQ(video::BellCount(), 1);
  EXPECT_TRUE(fs::is_directory("VDESQ.CNF"));
  EXPECT_EQ(dir.Read("VDESQ.CNF/KEEP"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"VDESQ.CNF"});  // no half-written file beside it
}

TEST_F(Vdconfig, ASaveIntoARemovedDirectoryReportsPathNotFound) {
  // Drive C: is the current directory, and that is gone before the program starts.
  fs::create_directory("GONE");
  setenv("VDESQ_DRIVE_C", (dir.path() / "GONE").c_str(), 1);
  fs::current_path("GONE");
  fs::remove(dir.path() / "GONE");
  dos::ResetForTests();
  Run("0\rY");
  EXPECT_EQ(Row(21), "New configuration: Save changes [Y/N]? Path not found.");
  EXPECT_EQ(video::BellCount(), 1);
  fs::current_path(dir.path());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(Vdconfig, ASaveWithNoFileHandleLeftReportsTooManyOpenFiles) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own checks need file descriptors";
  dir.Write("VDESQ.CNF", FileBytes(kUnusualFile));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  host.Type("8\r0\rY");
  rlimit none = saved;
  none.rlim_cur = 3;  // every descriptor past standard input, output and error is refused
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  // Without a free descriptor the file cannot even be read, so the defaults stand as for an
  // unreadable file, and the save is refused; the old file stays.
  int status = vdconfig::VdconfigMain();
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(host.Pending(), 0u);
  EXPECT_EQ(Row(21), "Save changes [Y/N]? Too many open files.");
  EXPECT_EQ(video::BellCount(), 1);
  EXPECT_TRUE(FileIs(kUnusualFile));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"VDESQ.CNF"});
}

}  // namespace
