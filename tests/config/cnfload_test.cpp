#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/configsettings.h"
#include "config/settings.h"
#include "platform/dos/dos.h"
#include "platform/machine/fault.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

// Sets VDESQ= for the life of the object.
struct VdesqVariable {
  explicit VdesqVariable(const std::string& value) { setenv("VDESQ", value.c_str(), 1); }
  VdesqVariable() { unsetenv("VDESQ"); }
  ~VdesqVariable() { unsetenv("VDESQ"); }
};

// The DOS name of the current directory followed by `tail`.
std::string Here(const std::string& tail) { return CurrentDirectoryName().str() + tail; }

ConfigSettings Unusual() {
  ConfigSettings s;
  s.midiInterface = 0;
  s.programPath = "D:\\VD\\";
  s.bankPath = "D:\\BANKS\\";
  s.macroPath = "";
  s.sequencePath = "D:";
  s.midiChannel = 12;
  s.backupBank = true;
  s.quiet = true;
  s.fastScreenWrites = false;
  s.snowSuppression = true;
  s.synthModel = 2;
  s.irqLevel = "5";
  s.ioAddress = "$300";
  return s;
}

class ConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override { dos::ResetForTests(); }
  void TearDown() override { dos::ResetForTests(); }
  testsupport::TempDir dir;
};

TEST_F(ConfigFiles, CurrentDirectoryNameHasDriveAndRoot) {
  Str70 here = CurrentDirectoryName();
  ASSERT_GE(here.size(), 3u);
  EXPECT_EQ(here.view().substr(1, 2), ":\\");
  EXPECT_NE(here.back(), '\\');  // a temporary directory is never the root
}

TEST_F(ConfigFiles, VdconfigWithoutAFileTakesTheDefaultsAsChanged) {
  ConfigSettings s = LoadConfigSettings();
  EXPECT_EQ(s, DefaultConfigSettings(CurrentDirectoryName()));
  EXPECT_TRUE(s.configChanged);
  EXPECT_EQ(s.programPath.back(), '\\');
}

TEST_F(ConfigFiles, VdconfigSavesAndReadsBackUnchanged) {
  ConfigSettings s = Unusual();
  ASSERT_EQ(SaveConfigSettings(s), dos::kOk);
  EXPECT_EQ(dir.Read("VDESQ.CNF"), ConfigFileBytes(s));
  EXPECT_EQ(LoadConfigSettings(), s);
}

TEST_F(ConfigFiles, SavingReplacesALongerFileWhole) {
  dir.Write("VDESQ.CNF", std::string(5000, 'x'));
  ConfigSettings s = DefaultConfigSettings("C:\\VOX");
  ASSERT_EQ(SaveConfigSettings(s), dos::kOk);
  EXPECT_EQ(dir.Read("VDESQ.CNF"), ConfigFileBytes(s));
}

TEST_F(ConfigFiles, AFailedSaveReportsTheErrorAndLeavesWhatWasThere) {
  fs::create_directory("VDESQ.CNF");
  EXPECT_NE(SaveConfigSettings(Unusual()), dos::kOk);
  EXPECT_TRUE(fs::is_directory("VDESQ.CNF"));
  EXPECT_TRUE(fs::is_empty("VDESQ.CNF"));
}

TEST_F(ConfigFiles, VdconfigTakesTheDefaultsWhenTheFileCannotBeRead) {
  fs::create_directory("VDESQ.CNF");
  ConfigSettings s = LoadConfigSettings();
  EXPECT_EQ(s, DefaultConfigSettings(CurrentDirectoryName()));
}

TEST_F(ConfigFiles, VdesqFindsTheFileThroughTheVariable) {
  fs::create_directory("SYNTH");
  fs::current_path("SYNTH");
  ASSERT_EQ(SaveConfigSettings(Unusual()), dos::kOk);
  fs::current_path("..");
  // A file in the current directory must not be the one read.
  ASSERT_EQ(SaveConfigSettings(DefaultConfigSettings("C:\\ELSEWHERE")), dos::kOk);

  for (const std::string& value : {Here("\\SYNTH"), Here("\\SYNTH\\  "), std::string("  SYNTH")}) {
    VdesqVariable env(value);
    settings = Settings{};
    settings.displayMode = 3;
    settings.slowPlayback = true;
    LoadSettings();
    EXPECT_EQ(settings.midiInterface, 0) << value;
    EXPECT_EQ(settings.programPath, "D:\\VD\\");
    EXPECT_EQ(settings.bankPath, "D:\\BANKS\\");
    EXPECT_EQ(settings.macroPath, "");
    EXPECT_EQ(settings.sequencePath, "D:");
    EXPECT_EQ(settings.midiChannel, 12);
    EXPECT_TRUE(settings.backupBank && settings.quiet && settings.snowSuppression);
    EXPECT_FALSE(settings.fastScreenWrites);
    EXPECT_EQ(settings.synthModel, 2);
    EXPECT_EQ(settings.irqLevel, 5);
    EXPECT_EQ(settings.ioAddress, 0x300);
    // The command line's fields are not the file's.
    EXPECT_EQ(settings.displayMode, 3);
    EXPECT_TRUE(settings.slowPlayback);
  }
}

TEST_F(ConfigFiles, VdesqWithoutAFileTakesTheCurrentDirectory) {
  fs::create_directory("EMPTY");
  VdesqVariable env(Here("\\EMPTY"));
  settings = Settings{};
  settings.quiet = true;
  settings.fastScreenWrites = false;
  LoadSettings();
  // The directory under its full Linux names (the temporary directory's name is long).
  std::string here = "C:" + fs::current_path().string() + "/";
  std::replace(here.begin(), here.end(), '/', '\\');
  ASSERT_NE(CurrentDirectoryName().str() + "\\", here) << "the short form differs";
  EXPECT_EQ(settings.programPath, here);
  EXPECT_EQ(settings.sequencePath, here);
  EXPECT_FALSE(settings.quiet);
  EXPECT_TRUE(settings.fastScreenWrites);
}

TEST_F(ConfigFiles, VdesqAtTheRootHasOneBackslash) {
  if (std::getenv("VDESQ_DRIVE_C")) GTEST_SKIP() << "C: is not the host's root here";
  VdesqVariable env(Here("\\NOWHERE"));
  fs::current_path("/");
  LoadSettings();
  fs::current_path(dir.path());
  EXPECT_EQ(settings.programPath, "C:\\");
  EXPECT_EQ(settings.bankPath, "C:\\");
  EXPECT_EQ(settings.macroPath, "C:\\");
  EXPECT_EQ(settings.sequencePath, "C:\\");
}

TEST_F(ConfigFiles, VdesqWithoutTheVariableReadsTheCurrentDirectory) {
  VdesqVariable none;
  ASSERT_EQ(SaveConfigSettings(Unusual()), dos::kOk);
  LoadSettings();
  EXPECT_EQ(settings.midiChannel, 12);
}

TEST_F(ConfigFiles, AReadErrorInVdesqIsAnUnhandledFault) {
  VdesqVariable env(Here("\\BROKEN"));
  fs::create_directories("BROKEN/VDESQ.CNF");  // exists, but cannot be read as a file
  try {
    LoadSettings();
    ADD_FAILURE() << "no fault";
  } catch (const RuntimeFault& f) {
    EXPECT_NE(f.code, 0);
  }
}

}  // namespace
