// The help file check, the topic pages and the Help command.
#include "ui/help.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/testsupport.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using namespace headless::keys;

// Keeps what the screen showed each time a queued key was handed over.
class ProbingHost : public headless::HeadlessHost {
 public:
  void ReadInput(std::vector<host::Input>& out) override {
    if (Pending() && machine::WaitingForInput() && !probing_) {
      probing_ = true;
      screens.push_back(Dump());
      probing_ = false;
    }
    HeadlessHost::ReadInput(out);
  }
  std::vector<std::string> screens;

 private:
  bool probing_ = false;
};

class HelpTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    dos::ResetForTests();
    ui::helpStatus = ui::HelpStatus::Missing;
    ui::helpFilePath = "VDESQ.HLP";
    ui::abortRequested = false;
    machine::SetHost(&probe);
  }
  void TearDown() override {
    if (window) toolbox::DisposeWindow(window);
    dos::ResetForTests();
    ScreenTest::TearDown();
  }
  // A help file whose topic B has `lines` text lines "Text line N." (CR LF line ends).
  ProbingHost probe;
  uint8_t Attr(int column, int row) { return probe.Attr(column, row); }
  std::string Text(int column, int row, int length) { return probe.Text(column, row, length); }
  void WriteTopic(int lines) {
    std::string text = "HELPAVAIL test\r\nVERSION 1.02a\r\nSTART HELP B\r\n";
    for (int i = 1; i <= lines; ++i) text += "Text line " + std::to_string(i) + ".\r\n";
    text += "END\r\n";
    dir.Write("VDESQ.HLP", text);
  }
  bool Shows(const std::string& text) { return probe.Dump().find(text) != std::string::npos; }
  // The topic window the Help command opens.
  void OpenHelpWindow() {
    window = toolbox::NewWindow(1, 3, 80, 25, ui::colours.helpText, false);
    ASSERT_NE(window, nullptr);
    toolbox::SetFrame(window, "", ui::colours.helpFrame, 1);
    toolbox::OpenWindow(window);
  }

  // The screen when the n-th queued key (from 0) was taken.
  bool ShowedAtKey(std::size_t n, const std::string& text) {
    return n < probe.screens.size() && probe.screens[n].find(text) != std::string::npos;
  }

  testsupport::TempDir dir;
  toolbox::Window* window = nullptr;
};

TEST_F(HelpTest, VersionRules) {
  const struct {
    const char* contents;  // nullptr: no file
    ui::HelpStatus status;
  } cases[] = {
      {"HELPAVAIL \r\nVERSION 1.02a\r\n", ui::HelpStatus::Available},
      {"HELPAVAIL \r\nVERSION 1.02\r\n", ui::HelpStatus::WrongVersion},
      {"HELPAVAIL \r\nVERSION 1.02a \r\n", ui::HelpStatus::WrongVersion},  // the rest must be exact
      {"HELPAVAIL \r\nno version line\r\n", ui::HelpStatus::Available},
      {"HELPAVAIL \r\n", ui::HelpStatus::Available},                      // no second line at all
      {"Voxdesk HELPAVAIL file\nVERSION 1.02a\n", ui::HelpStatus::Available},  // anywhere, LF ends too
      {"HELPAVAIL\r\nVERSION 1.02a\r\n", ui::HelpStatus::Missing},        // the blank belongs to it
      {"some text\r\nVERSION 1.02a\r\n", ui::HelpStatus::Missing},
      {"", ui::HelpStatus::Missing},
      {nullptr, ui::HelpStatus::Missing},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir.path() / "VDESQ.HLP");
    if (c.contents) dir.Write("VDESQ.HLP", std::string(c.contents));
    EXPECT_EQ(ui::CheckHelpFile("VDESQ.HLP", "1.02a"), c.status) << (c.contents ? c.contents : "(no file)");
  }
}

TEST_F(HelpTest, AFortyLineTopicStopsAfterLineNineteen) {
  WriteTopic(40);
  OpenHelpWindow();
  probe.Key(kEsc);
  ui::ShowHelpTopic("VDESQ.HLP", 'B');
  EXPECT_TRUE(Shows("   Text line 19."));
  EXPECT_FALSE(Shows("Text line 20.")) << "ESC at the page stop ends the topic";
  EXPECT_TRUE(Shows("   Hit [ESC] to return to VD or choose another help topic."));
  EXPECT_FALSE(Shows("Hit [ESC] to stop")) << "the page prompt's row is cleared again";
}

TEST_F(HelpTest, AFortyLineTopicStopsAgainAfterLineThirtyEight) {
  WriteTopic(40);
  OpenHelpWindow();
  probe.Key(' ');
  probe.Key(kEsc);
  ui::ShowHelpTopic("VDESQ.HLP", 'B');
  EXPECT_TRUE(Shows("Text line 38."));
  EXPECT_FALSE(Shows("Text line 39."));
  EXPECT_EQ(probe.Pending(), 0u);
}

TEST_F(HelpTest, TopicsStopOnceEveryNineteenLines) {
  const struct {
    int lines;
    std::size_t stops;
  } cases[] = {{18, 0}, {19, 1}, {20, 1}, {38, 2}, {40, 2}};
  for (const auto& c : cases) {
    WriteTopic(c.lines);
    OpenHelpWindow();
    for (int i = 0; i < 3; ++i) probe.Key(' ');
    ui::ShowHelpTopic("VDESQ.HLP", 'B');
    EXPECT_EQ(3 - probe.Pending(), c.stops) << c.lines << " lines";
    EXPECT_TRUE(Shows("Text line " + std::to_string(c.lines) + "."));
    EXPECT_TRUE(Shows("   Hit [ESC] to return to VD or choose another help topic."));
    while (probe.Pending()) {
      uint16_t scan = 0;
      uint8_t ch = 0;
      ui::GetKey(scan, ch);
    }
    toolbox::DisposeWindow(window);
    window = nullptr;
  }
}

TEST_F(HelpTest, ThePagePromptAndClosingLineUseTheFrameColour) {
  WriteTopic(19);
  OpenHelpWindow();
  probe.Key(' ');
  ui::ShowHelpTopic("VDESQ.HLP", 'B');
  // Window rows 2 to 20 hold the lines (screen rows 5 to 23), the prompt row 21 (screen row
  // 24) is cleared, the empty line then scrolls the window by one.
  EXPECT_EQ(Text(2, 4, 17), "   Text line 1.  ");
  EXPECT_EQ(Attr(5, 4), ui::colours.helpText);
  EXPECT_EQ(Text(2, 24, 20), "   Hit [ESC] to retu");
  EXPECT_EQ(Attr(5, 24), ui::colours.helpFrame);
}

TEST_F(HelpTest, TheFirstLineAfterTheHeaderIsAlwaysWrittenAndColourSwitchesAreObeyed) {
  dir.Write("VDESQ.HLP", std::string("HELPAVAIL \r\nVERSION 1.02a\r\nSTART HELP D\r\nEND\r\n"
                                     "START HELP I\r\nplain \xFF\x1Cred\r\nEND\r\n"));
  OpenHelpWindow();
  ui::ShowHelpTopic("VDESQ.HLP", 'D');
  EXPECT_EQ(Text(2, 5, 6), "   END");
  ui::ShowHelpTopic("VDESQ.HLP", 'I');
  EXPECT_EQ(Text(2, 5, 12), "   plain red");
  EXPECT_EQ(Attr(5, 5), ui::colours.helpText);
  EXPECT_EQ(Attr(11, 5), 0x1C);
}

TEST_F(HelpTest, AHeaderWithALowerCaseLetterIsNeverFound) {
  dir.Write("VDESQ.HLP", std::string("HELPAVAIL \r\nVERSION 1.02a\r\nSTART HELP b\r\nText\r\nEND\r\n"));
  OpenHelpWindow();
  ui::ShowHelpTopic("VDESQ.HLP", 'B');
  EXPECT_EQ(Text(2, 5, 27), "   B help screen not found!");
}

// A help file that never ends (a link to /dev/zero) or has no line end for megabytes is
// missing, found so at once; a topic is never looked for in a device.
TEST_F(HelpTest, AnEndlessOrDeviceHelpFileIsMissing) {
  std::filesystem::create_symlink("/dev/zero", dir.path() / "VDESQ.HLP");
  EXPECT_EQ(ui::CheckHelpFile("VDESQ.HLP", "1.02a"), ui::HelpStatus::Missing);
  OpenHelpWindow();
  probe.Key(' ');
  ui::ShowHelpTopic("VDESQ.HLP", 'B');
  EXPECT_TRUE(ShowedAtKey(0, " Help file is missing."));

  std::filesystem::remove(dir.path() / "VDESQ.HLP");
  dir.Write("VDESQ.HLP", std::string(3 << 20, 'x') + "\r\nHELPAVAIL \r\nVERSION 1.02a\r\n");
  EXPECT_EQ(ui::CheckHelpFile("VDESQ.HLP", "1.02a"), ui::HelpStatus::Missing);
  // A topic behind such a line is not reached: the reader stops there.
  dir.Write("VDESQ.HLP", "HELPAVAIL \r\nVERSION 1.02a\r\n" + std::string(3 << 20, 'x') +
                             "\r\nSTART HELP B\r\nText\r\nEND\r\n");
  EXPECT_EQ(ui::CheckHelpFile("VDESQ.HLP", "1.02a"), ui::HelpStatus::Available);
  ui::ShowHelpTopic("VDESQ.HLP", 'B');
  EXPECT_TRUE(Shows("B help screen not found!"));
}

TEST_F(HelpTest, AFileThatVanishedIsReportedMissing) {
  OpenHelpWindow();
  probe.Key(' ');
  ui::ShowHelpTopic("VDESQ.HLP", 'B');
  EXPECT_EQ(probe.Pending(), 0u);
  EXPECT_TRUE(ShowedAtKey(0, " Help file is missing."));
  EXPECT_FALSE(Shows("help screen not found"));
}

TEST_F(HelpTest, TheCommandRefusesAMissingOrWrongFile) {
  const struct {
    ui::HelpStatus status;
    const char* message;
  } cases[] = {{ui::HelpStatus::Missing, " Help file is missing."}, {ui::HelpStatus::WrongVersion, " Help file version wrong."}};
  for (const auto& c : cases) {
    ui::helpStatus = c.status;
    WriteTopic(3);
    probe.Key(' ');  // dismisses the error
    probe.screens.clear();
    ui::HelpCommand();
    EXPECT_EQ(probe.Pending(), 0u);
    EXPECT_TRUE(ShowedAtKey(0, c.message));
    EXPECT_EQ(toolbox::windowState.topWindow, nullptr) << "no help window";
    EXPECT_FALSE(ui::abortRequested);
  }
}

TEST_F(HelpTest, TheCommandShowsTheChosenTopicBelowItsMenuAndLeavesForTheIdleState) {
  WriteTopic(3);
  ui::helpStatus = ui::HelpStatus::Available;
  toolbox::PutString(1, 10, "beneath", 0x07);
  probe.Key('b');
  probe.Extended(kRight);  // selection stays on Bank after the choice: Right reaches DOS
  probe.Key(kEnter);
  probe.Key(kEsc);
  ui::HelpCommand();
  EXPECT_TRUE(ui::abortRequested) << "leaving Help goes straight back to the idle state";
  EXPECT_EQ(Text(1, 10, 7), "beneath") << "the window was closed";
  EXPECT_EQ(toolbox::windowState.topWindow, nullptr);
}

TEST_F(HelpTest, TheCommandsTopicsAppearInTheWindowBelowTheMenu) {
  dir.Write("VDESQ.HLP", std::string("HELPAVAIL \r\nVERSION 1.02a\r\nSTART HELP B\r\nAbout banks.\r\nEND\r\n"
                                     "START HELP D\r\nAbout the shell.\r\nEND\r\n"));
  ui::helpStatus = ui::HelpStatus::Available;
  probe.Key('B');
  probe.Extended(kRight);
  probe.Key(kEnter);
  probe.Key(kEsc);
  ui::HelpCommand();
  EXPECT_TRUE(ShowedAtKey(0, "Bank  DOS  Files  Help  Info  Macro  Options  Patch  Sequence  Quit"));
  EXPECT_TRUE(ShowedAtKey(0, "[Help] Choose command you need help with"));
  EXPECT_TRUE(ShowedAtKey(1, "   About banks."));
  EXPECT_TRUE(ShowedAtKey(1, "Bank  DOS  Files")) << "the menu bar is shown again";
  EXPECT_TRUE(ShowedAtKey(3, "   About the shell.")) << "the selection stayed on Bank, Right chose DOS";
  EXPECT_FALSE(ShowedAtKey(3, "About banks."));
  EXPECT_TRUE(ui::abortRequested);
}

TEST_F(HelpTest, TheShippedHelpFileHasTheRightVersionAndATopicForEveryCommand) {
  const char* source = std::getenv("VD_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::filesystem::copy_file(std::filesystem::path(source) / "data" / "VDESQ.HLP", dir.path() / "VDESQ.HLP");
  EXPECT_EQ(ui::CheckHelpFile("VDESQ.HLP", "1.02a"), ui::HelpStatus::Available);
  OpenHelpWindow();
  for (char letter : std::string("BDFHIMOPSQ")) {
    for (int i = 0; i < 3; ++i) probe.Key(' ');
    ui::ShowHelpTopic("VDESQ.HLP", letter);
    EXPECT_FALSE(Shows("help screen not found")) << letter;
    EXPECT_TRUE(Shows("   Hit [ESC] to return to VD or choose another help topic.")) << letter;
    while (probe.Pending()) {
      uint16_t scan = 0;
      uint8_t ch = 0;
      ui::GetKey(scan, ch);
    }
  }
}

TEST_F(HelpTest, TheHelpFileIsTakenFromTheFirstPlaceThatHoldsOneOfThisVersion) {
  namespace fs = std::filesystem;
  for (const char* folder : {"CONF", "EXE", "SHARE", "OLD"}) fs::create_directory(dir.path() / folder);
  const std::string good = "HELPAVAIL \r\nVERSION 1.02a\r\n";
  const std::string old = "HELPAVAIL \r\nVERSION 1.01\r\n";
  dir.Write("EXE/VDESQ.HLP", good);
  dir.Write("SHARE/VDESQ.HLP", good);
  dir.Write("OLD/VDESQ.HLP", old);
  const std::string conf = (dir.path() / "CONF").string() + "/";
  const std::string exe = (dir.path() / "EXE").string() + "/";
  const std::string share = (dir.path() / "SHARE").string() + "/";
  const std::string older = (dir.path() / "OLD").string() + "/";
  const std::string tooLong = "/" + std::string(260, 'x') + "/";
  const struct {
    std::vector<std::string> directories;
    ui::HelpStatus status;
    std::string path;
  } cases[] = {
      {{conf, exe, share}, ui::HelpStatus::Available, exe + "VDESQ.HLP"},  // none in the configured one
      {{"CONF\\", "SHARE\\", exe}, ui::HelpStatus::Available, "SHARE\\VDESQ.HLP"},  // DOS names work too
      {{older, share}, ui::HelpStatus::Available, share + "VDESQ.HLP"},     // another version is passed over
      {{conf, older}, ui::HelpStatus::WrongVersion, older + "VDESQ.HLP"},   // ... and reported when alone
      {{tooLong, conf}, ui::HelpStatus::Missing, ""},
      {{}, ui::HelpStatus::Missing, ""},
  };
  for (const auto& c : cases) {
    ui::FindHelpFile(c.directories, "1.02a");
    EXPECT_EQ(ui::helpStatus, c.status) << c.path;
    EXPECT_EQ(ui::helpFilePath.str(), c.path);
  }
  // The Help command reads the file that was found.
  dir.Write("SHARE/VDESQ.HLP", good + "START HELP B\r\nFrom the share folder.\r\nEND\r\n");
  std::vector<std::string> places = {conf, share};
  ui::FindHelpFile(places, "1.02a");
  probe.Key('B');
  probe.Key(kEsc);
  ui::HelpCommand();
  EXPECT_TRUE(ShowedAtKey(1, "   From the share folder."));
}

}  // namespace
}  // namespace uitest
