// The DOS command: which program runs, what the screen says when it cannot, the screen and the
// current directory afterwards. The "shell" here is a small script that leaves a mark.
#include "shell/dosshell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "library/bank_windows.h"
#include "library/banks.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/machine/heap.h"
#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

using namespace headless::keys;
namespace fs = std::filesystem;

class DosShellTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    dos::ResetForTests();
    for (const char* name : {"COMSPEC", "SHELL"}) {
      const char* value = std::getenv(name);
      saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    const char* names[] = {"COMSPEC", "SHELL"};
    for (int i = 0; i < 2; ++i) dos::internal::SetHostVariable(names[i], saved[i] ? saved[i]->c_str() : nullptr);
    dos::ResetForTests();
    ShellTest::TearDown();
  }
  // A program that writes its name into MARK in the directory it was started in.
  std::string Script(const std::string& name) {
    fs::path p = dir.path() / name;
    dir.Write(name, "#!/bin/sh\necho " + name + " > \"" + (dir.path() / "MARK").string() + "\"\ncd /\n");
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }
  std::string Mark() {
    std::vector<uint8_t> bytes = testsupport::ReadBytes(dir.path() / "MARK");
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  std::vector<std::optional<std::string>> saved;
};

TEST_F(DosShellTest, ComspecComesBeforeShellWhichComesBeforeBinSh) {
  std::string comspec = Script("comspec.sh");
  std::string shellProgram = Script("shell.sh");
  const struct {
    const char* comspec;
    const char* shell;
    std::string interpreter;
  } cases[] = {
      {comspec.c_str(), shellProgram.c_str(), comspec},
      {nullptr, shellProgram.c_str(), shellProgram},
      {"", shellProgram.c_str(), shellProgram},  // set but empty counts as not set
      {nullptr, nullptr, "/bin/sh"},
  };
  for (const auto& c : cases) {
    dos::internal::SetHostVariable("COMSPEC", c.comspec);
    dos::internal::SetHostVariable("SHELL", c.shell);
    EXPECT_EQ(shell::CommandInterpreter().str(), c.interpreter);
  }
  // And it is what runs (the fallback /bin/sh is not started: it would read the test's input).
  for (int i = 0; i < 2; ++i) {
    dos::internal::SetHostVariable("COMSPEC", cases[i].comspec);
    dos::internal::SetHostVariable("SHELL", cases[i].shell);
    fs::remove(dir.path() / "MARK");
    shell::DosShell();
    EXPECT_EQ(Mark(), i == 0 ? "comspec.sh" : "shell.sh");
  }
}

TEST_F(DosShellTest, AfterTheShellTheBanksAreBackAndTheDirectoryIsWhereTheShellBegan) {
  std::string comspec = Script("comspec.sh");  // it does "cd /" before it ends
  fs::create_directory("OTHER");
  fs::create_directory("PROGRAM");
  ASSERT_TRUE(library::CreateBank('A'));
  library::banks.activeBank = 'A';
  library::ShowBank('A');
  toolbox::Str70 home = config::CurrentDirectoryName();
  const struct {
    std::string programPath;
    bool starts;
  } cases[] = {
      {home.str() + "\\PROGRAM\\", true},  // a program directory elsewhere: not made current
      {"", true},
      {home.str() + "\\GONE\\", true},
      {home.str() + "\\PROGRAM\\", false},  // a shell that cannot start changes nothing either
  };
  for (const auto& c : cases) {
    config::settings.programPath = c.programPath;
    std::string interpreter = c.starts ? comspec : (dir.path() / "NO-SUCH-SHELL").string();
    dos::internal::SetHostVariable("COMSPEC", interpreter.c_str());
    ASSERT_EQ(dos::ChangeDirectory(home.c_str()), dos::kOk);
    ASSERT_EQ(dos::ChangeDirectory("OTHER"), dos::kOk);
    if (!c.starts) Key(' ');
    shell::DosShell();
    EXPECT_EQ(config::CurrentDirectoryName().str(), home.str() + "\\OTHER") << c.programPath;
    // A relative name reaches the same folder as before the shell.
    uint16_t handle = 0;
    ASSERT_EQ(dos::CreateReplacement("AFTER.TXT", 0, handle), dos::kOk) << c.programPath;
    uint16_t written = 0;
    ASSERT_EQ(dos::Write(handle, reinterpret_cast<const uint8_t*>("x"), 1, written), dos::kOk);
    ASSERT_EQ(dos::Close(handle), dos::kOk);
    EXPECT_TRUE(fs::exists(dir.path() / "OTHER" / "AFTER.TXT")) << c.programPath;
    EXPECT_FALSE(fs::exists(dir.path() / "PROGRAM" / "AFTER.TXT")) << c.programPath;
    fs::remove(dir.path() / "OTHER" / "AFTER.TXT");
    EXPECT_EQ(Char(1, 3), 0xC9) << "the active bank's window is drawn again";
    EXPECT_EQ(Text(2, 2, 38), std::string(38, ' ')) << "the shell's notice is gone";
  }
}

TEST_F(DosShellTest, AProgramThatCannotStartIsReportedOnTheShellScreen) {
  dos::internal::SetHostVariable("COMSPEC", (dir.path() / "NO-SUCH-SHELL").c_str());
  Check([&] {
    EXPECT_EQ(Text(1, 1, 23), "COMMAND.COM not found! ");
    // The shell that was tried follows, on its row.
    std::string tried = Text(1, 2, 80);
    EXPECT_TRUE(tried.starts_with("The shell tried: ")) << tried;
    EXPECT_NE(tried.find("/NO-SUCH-SHELL (COMSPEC): No such file or directory. "), std::string::npos) << tried;
    EXPECT_EQ(Text(1, 4, 41), "Hit any key to return to Voxdesk: ESQ... ");
    EXPECT_EQ(Attr(1, 1), ui::colours.helpText);
  });
  Key(' ');
  shell::DosShell();
  EXPECT_EQ(host.Pending(), 0u);
}

TEST_F(DosShellTest, NoShellWhileAMacroIsOpenOrMemoryIsShort) {
  dos::internal::SetHostVariable("COMSPEC", Script("comspec.sh").c_str());
  ui::macroState.level = 1;
  ui::macroState.playing = true;
  shell::DosShell();
  EXPECT_FALSE(fs::exists(dir.path() / "MARK"));

  ui::macroState = ui::MacroState{};
  heap::SetLimit(heap::BlocksInUse() + 3999);
  Check([&] { EXPECT_EQ(Text(1, 1, 15), " Out of memory."); });
  Key(' ');
  shell::DosShell();
  EXPECT_FALSE(fs::exists(dir.path() / "MARK"));
}

}  // namespace
}  // namespace shelltest
