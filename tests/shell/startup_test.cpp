// Settings from the command line, quitting with unsaved banks, and the exit hook.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "config/settings.h"
#include "editor/envelope.h"
#include "editor/session.h"
#include "formats/params.h"
#include "formats/bank_file.h"
#include "library/bank_windows.h"
#include "library/bankfile.h"
#include "library/banks.h"
#include "library/rescue.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/machine/fault.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/testsupport.h"

namespace shelltest {
namespace {

using namespace headless::keys;

class Startup : public ShellTest {};

TEST_F(Startup, SwitchesOverrideTheFileInOrder) {
  const struct {
    std::vector<const char*> args;
    uint8_t displayMode;
    bool quiet, backupBank, slowPlayback;
  } cases[] = {
      {{}, ui::FullColor, false, false, false},
      {{"/C", "-m"}, ui::Monochrome, false, false, false},
      {{"/1"}, ui::OneColor, false, false, false},
      {{"/Q", "/B"}, ui::FullColor, false, false, false},
      {{"/B", "/q"}, ui::FullColor, true, false, false},
      {{"/S", "/D", "xF"}, ui::FullColor, false, true, true},
      {{"/S", "/I", "/Z", "/"}, ui::FullColor, false, false, false},
  };
  for (const auto& c : cases) {
    config::settings = config::Settings{};
    shell::ReadSettings(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(config::settings.displayMode, c.displayMode);
    EXPECT_EQ(config::settings.quiet, c.quiet);
    EXPECT_EQ(config::settings.backupBank, c.backupBank);
    EXPECT_EQ(config::settings.slowPlayback, c.slowPlayback);
  }
}

TEST_F(Startup, VdesqHearTurnsOnHearingInTheEditors) {
  const struct {
    const char* value;
    bool hear;
  } cases[] = {{nullptr, false}, {"on", true}, {"YES", true}, {"1", true}, {"off", false}, {"", false}, {"0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    dos::internal::SetHostVariable("VDESQ_HEAR", c.value);
    editor::hearEachChange = !c.hear;
    shell::ReadSettings(0, nullptr);
    EXPECT_EQ(editor::hearEachChange, c.hear);
  }
  dos::internal::SetHostVariable("VDESQ_HEAR", nullptr);
  editor::hearEachChange = false;
}

TEST_F(Startup, MacroAndBankSwitchesNameTheirFiles) {
  const char* args[] = {"/E:setup", "/L:synth", "/L:C:\\B\\X.BNK"};
  shell::ReadSettings(2, args);
  EXPECT_TRUE(ui::pendingMacro.pending);
  EXPECT_EQ(ui::pendingMacro.name, config::settings.macroPath + "SETUP.VDM");
  ASSERT_NE(shell::shell.startupBank, nullptr);
  EXPECT_EQ(*shell::shell.startupBank, config::settings.bankPath + "SYNTH.ESQ");
  shell::ReadSettings(3, args);
  EXPECT_EQ(*shell::shell.startupBank, "C:\\B\\X.BNK");
  Key(kEnter);  // answers the report of the missing file
  shell::LoadStartupBank();
  EXPECT_EQ(library::banks.bankCount, 0) << "no bank for a file that is not there";
  EXPECT_EQ(shell::shell.startupBank, nullptr) << "the name block is given back";
}

TEST_F(Startup, TheBankSwitchLoadsItsFileIntoBankA) {
  std::vector<uint8_t> patches(4080, 0);
  const char name[] = "STRING";
  for (int p = 0; p < 40; ++p) std::copy(name, name + 6, patches.begin() + p * 102);
  dir.Write("SYNTH.ESQ", formats::WriteBankFile(patches));
  const char* args[] = {"/L:synth"};
  shell::ReadSettings(1, args);
  shell::LoadStartupBank();
  ASSERT_NE(library::BankAt('A'), nullptr);
  EXPECT_EQ(library::banks.activeBank, 'A');
  EXPECT_EQ(library::BankAt('A')->fileName, config::settings.bankPath + "SYNTH.ESQ");
  EXPECT_EQ(library::BankAt('A')->saved, 1);
  EXPECT_EQ(formats::PatchName(library::BankAt('A')->patches[39]), "STRING");
  EXPECT_EQ(shell::shell.startupBank, nullptr);
}

TEST_F(Startup, NoMemoryForTheStartupBankNameEndsWithStatusOne) {
  heap::SetLimit(heap::BlocksInUse());
  host.Key(kEnter);  // answers "Out of memory"
  const char* args[] = {"/L:SYNTH"};
  EXPECT_EQ(shell::VdesqMain(1, args), 1);
  EXPECT_EQ(Text(1, 2, 19), "Voxdesk: ESQ v1.02a");
}

TEST_F(Startup, NormalEndLeavesTheBannerOnAWhiteOnBlackScreen) {
  host.Type("q");
  EXPECT_EQ(shell::VdesqMain(0, nullptr), 0);
  EXPECT_EQ(host.Row(1), std::string(80, ' '));
  EXPECT_EQ(Text(1, 2, 20), "Voxdesk: ESQ v1.02a ");
  EXPECT_EQ(Text(1, 3, 19), "Written by Korvane ");
  EXPECT_EQ(Text(1, 5, 20), "All rights reserved.");
  EXPECT_EQ(host.Row(6), std::string(80, ' '));
  EXPECT_TRUE(AttrRun(1, 1, 80, 0x07));
  EXPECT_TRUE(AttrRun(1, 25, 80, 0x07));
  EXPECT_EQ(host.Screen().border, 0);
  EXPECT_FALSE(host.CursorHidden());
}

class Quitting : public ShellTest {
 protected:
  void TwoUnsavedBanks() {
    for (library::BankLetter l : {'A', 'B'}) {
      library::SwitchActiveWindow(library::banks.activeBank, 0);
      library::banks.activeBank = l;
      ASSERT_TRUE(library::CreateBank(l));
      library::BankAt(l)->saved = 0;
    }
    library::banks.activeBank = 'A';
  }
};

TEST_F(Quitting, SavingTheFirstAndEscapingAtTheSecondKeepsOnlyTheSecond) {
  TwoUnsavedBanks();
  library::banks.saveBank = [](library::BankLetter l) {
    library::BankAt(l)->saved = 1;
    return true;
  };
  Type("q");
  Check([&] { EXPECT_EQ(Text(2, 2, 27), "Not all banks saved!  Save?"); });
  Type("y");
  Check([&] { EXPECT_EQ(Text(2, 2, 37), "Bank [A] has not been saved! Save it?"); });
  Type("y");
  Check([&] { EXPECT_EQ(Text(2, 2, 37), "Bank [B] has not been saved! Save it?"); });
  Key(kEsc);
  Check([&] {
    EXPECT_EQ(library::BankAt('A'), nullptr);
    EXPECT_NE(library::BankAt('B'), nullptr);
    EXPECT_EQ(library::banks.activeBank, 'B') << "the bank left in memory is the active one";
    EXPECT_EQ(Text(29, 1, 2), "aB");
  });
  Type("qn");  // not saved; leave anyway
  shell::MainLoop();
  EXPECT_NE(library::BankAt('B'), nullptr);
}

TEST_F(Quitting, YesAtABankAsksForItsFileAndSavesIt) {
  TwoUnsavedBanks();
  Type("qy");
  Check([&] { EXPECT_EQ(Text(2, 2, 37), "Bank [A] has not been saved! Save it?"); });
  Type("yfirst\r");
  Check([&] { EXPECT_EQ(Text(2, 2, 37), "Bank [B] has not been saved! Save it?"); });
  Key(kEsc);  // keeps B and cancels the quit
  Check([&] {
    EXPECT_EQ(library::BankAt('A'), nullptr);
    EXPECT_NE(library::BankAt('B'), nullptr);
    EXPECT_EQ(dir.Read("first.esq").size(), 4161u) << "bank A written before it went";
  });
  Type("qn");
  shell::MainLoop();
  EXPECT_NE(library::BankAt('B'), nullptr);
}

TEST_F(Quitting, EscapeAtTheQuestionCancels) {
  TwoUnsavedBanks();
  Type("q");
  Key(kEsc);
  Check([&] { EXPECT_EQ(library::banks.bankCount, 2); });
  Type("qn");
  shell::MainLoop();
  EXPECT_EQ(library::banks.bankCount, 2) << "N quits at once, banks unsaved";
}

TEST_F(Startup, AnUnhandledFaultWarnsOffersToSaveAndReports) {
  host.After(10);
  host.Type("bn\r");  // bank A
  host.After(10);
  host.Key(kEsc);
  host.Key(kEsc);
  machine::PostEvent(35000, [] {
    library::BankAt('A')->saved = 0;
    ui::abortRequested = true;
    RaiseFault(201, 0x12, 0x34);
  });
  std::string warning;
  machine::PostEvent(40000, [&] { warning = Text(1, 6, 44) + "|" + Text(1, 7, 26); });
  host.After(100);
  host.Type("x ");  // only the space goes on
  host.After(10);
  host.Type("n");  // bank A not saved
  EXPECT_EQ(shell::VdesqMain(0, nullptr), 1) << "a fatal error ends with a failure status";
  EXPECT_EQ(warning, "AN ERROR HAS OCCURED. PLEASE SAVE ALL BANKS!|Hit [SPACE] to continue...");
  EXPECT_EQ(library::BankAt('A'), nullptr);
  EXPECT_EQ(host.Row(1), std::string(80, ' '));
  EXPECT_EQ(Text(1, 2, 48), "An unrecoverable error has occured. Please write");
  EXPECT_EQ(Text(1, 3, 48), "down the following error information and send it");
  EXPECT_EQ(Text(1, 4, 12), "to Korvane. ");
  EXPECT_EQ(Text(1, 6, 16), "Error Code: 201 ");
  EXPECT_EQ(Text(1, 7, 22), "Error Addr: 0012:0034 ");
  EXPECT_FALSE(shell::shell.faultReported) << "cleared for the run time";
}

// ---- Rescue of unsaved banks when nobody is left to ask ----

class Rescue : public ShellTest {
 protected:
  // Bank A made, then changed (comment and a patch) without a save; bank B made and left
  // as it came. `expected` gets bank A's bytes as they stood.
  void TwoBanksOneChanged(std::vector<uint8_t>& expected) {
    host.After(10);
    host.Type("bn\r");  // bank A
    host.After(10);
    host.Key(kEsc);
    host.Key(kEsc);
    host.After(10);
    host.Type("bn\r");  // bank B
    host.After(10);
    host.Key(kEsc);
    host.Key(kEsc);
    machine::PostEvent(80000, [&expected] {
      library::Bank* a = library::BankAt('A');
      ASSERT_NE(a, nullptr);
      a->comment = "CHANGED AND NEVER SAVED";
      a->patches[7].bytes[20] = 0x5A;
      a->saved = 0;
      expected = library::BankFileImage(*a);
    });
  }
  // Bank A made; at `us` the bank is handed to `change`.
  void NewBankThen(uint64_t us, std::function<void(library::Bank*)> change) {
    host.After(10);
    host.Type("bn\r");
    host.After(10);
    host.Key(kEsc);
    host.Key(kEsc);
    machine::PostEvent(us, [change] {
      library::Bank* a = library::BankAt('A');
      ASSERT_NE(a, nullptr);
      change(a);
    });
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename());
    return names;
  }
};

TEST_F(Rescue, AHangUpWritesEachUnsavedBankToANewFileAndTouchesNothingElse) {
  dir.Write("RESCUE_A.ESQ", std::string("an older rescue"));
  dir.Write("RESC01_A.ESQ", std::string("and another"));
  std::vector<uint8_t> expected;
  TwoBanksOneChanged(expected);
  host.After(100);
  host.HangUp();
  shell::VdesqMain(0, nullptr);
  ASSERT_EQ(expected.size(), 4161u);
  EXPECT_EQ(dir.Read("RESC02_A.ESQ"), expected);
  EXPECT_EQ(dir.Read("RESCUE_A.ESQ"), std::vector<uint8_t>({'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'r',
                                                           'e', 's', 'c', 'u', 'e'}));
  EXPECT_EQ(Files(), (std::set<std::string>{"RESCUE_A.ESQ", "RESC01_A.ESQ", "RESC02_A.ESQ"}))
      << "bank B was unchanged; nothing else is written";
}

// A hang-up (or SIGTERM, SIGINT, SIGQUIT, which reach the program as one) in the patch editor or
// the envelope editor, or at the question they ask on leaving, keeps the edit as it stood: the
// patch as edited, also while the original is shown, in the bank's rescue file. An edit undone
// to the patch as it opened leaves the bank as it was, and nothing is written.
TEST_F(Rescue, AHangUpInAnEditorRescuesTheEditAsItStood) {
  const struct {
    const char* what;
    const char* keys;  // after Patch, Edit or Graphic, and ENTER on patch 1
    bool graphic;
    bool rescued;
  } cases[] = {
      {"patch editor", "+++", false, true},
      {"patch editor, the original shown", "+++c", false, true},
      {"patch editor, at its question", "+++q", false, true},
      {"patch editor, the edit undone", "+++uuu", false, false},
      {"envelope editor", "+++", true, true},
      {"envelope editor, the original shown", "+++c", true, true},
      {"envelope editor, at its question", "+++q", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(e.path());
    library::ResetBanks();
    machine::ResetForTests();
    machine::SetHost(&host);
    std::vector<uint8_t> before;
    NewBankThen(60000, [&](library::Bank* a) {
      for (std::size_t i = 0; i < formats::patchSize; ++i) a->patches[0].bytes[i] = static_cast<uint8_t>(i == 0 ? 0x50 : 0x21 + i % 5);
      before = library::BankFileImage(*a);
    });
    host.After(100);
    host.Type(c.graphic ? "pg" : "pe");
    host.After(10);
    host.Key(kEnter);  // patch 1
    host.After(200);
    for (const char* k = c.keys; *k; ++k) {
      host.After(20);
      host.Type(std::string(1, *k));
    }
    host.After(200);
    host.HangUp();
    shell::VdesqMain(0, nullptr);
    ASSERT_EQ(before.size(), 4161u);
    if (!c.rescued) {
      EXPECT_TRUE(Files().empty());
      continue;
    }
    ASSERT_EQ(Files(), std::set<std::string>{"RESCUE_A.ESQ"});
    std::vector<uint8_t> rescued = dir.Read("RESCUE_A.ESQ");
    ASSERT_EQ(rescued.size(), before.size());
    // The bank file's image around patch 1 is as it was; patch 1 differs in the one parameter
    // stepped up three times.
    formats::Patch was, now;
    std::size_t at = formats::kBankDataOffset;  // patch 1
    std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(at), formats::patchSize, was.bytes);
    std::copy_n(rescued.begin() + static_cast<std::ptrdiff_t>(at), formats::patchSize, now.bytes);
    std::copy_n(was.bytes, formats::patchSize, before.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy_n(was.bytes, formats::patchSize, rescued.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_EQ(rescued, before);
    formats::PatchParams a = formats::UnpackPatch(was), b = formats::UnpackPatch(now);
    int stepped = c.graphic ? editor::EnvelopeParam(0, 1) : 1;
    for (int n = 1; n <= formats::paramCount; ++n) {
      if (n == stepped) EXPECT_NE(a[n], b[n]) << n;
      else EXPECT_EQ(a[n], b[n]) << n;
    }
  }
}

TEST_F(Rescue, AFaultWithNoTerminalLeftRescuesInsteadOfAsking) {
  std::vector<uint8_t> expected;
  TwoBanksOneChanged(expected);
  machine::PostEvent(90000, [] { RaiseFault(201, 0x12, 0x34); });
  host.After(100);
  host.HangUp();  // instead of the space the warning asks for
  shell::VdesqMain(0, nullptr);
  EXPECT_EQ(dir.Read("RESCUE_A.ESQ"), expected);
  EXPECT_EQ(Files(), std::set<std::string>{"RESCUE_A.ESQ"});
  EXPECT_EQ(Text(1, 6, 16), "Error Code: 201 ") << "the report is still made";
}

TEST_F(Rescue, AMacroBeingRecordedKeepsWhatWasRecorded) {
  host.After(10);
  host.Type("mrtest\r");
  host.After(10);
  host.Type("bn\r");
  host.After(10);
  host.Key(kEsc);
  host.After(100);
  host.HangUp();
  shell::VdesqMain(0, nullptr);
  EXPECT_EQ(dir.Read("test.vdm"), std::vector<uint8_t>({'b', 'n', '\r', 27}));
  EXPECT_EQ(Files(), std::set<std::string>{"test.vdm"}) << "no temporary left, bank A unchanged";
}

TEST_F(Rescue, QuitStaysAsItWas) {
  std::vector<uint8_t> expected;
  TwoBanksOneChanged(expected);
  host.After(100);
  host.Type("qn");  // not saved, leave anyway
  EXPECT_EQ(shell::VdesqMain(0, nullptr), 0);
  EXPECT_TRUE(Files().empty());
}

TEST_F(Rescue, TheNextStartSaysWhichRescueFilesThereAre) {
  const struct {
    std::vector<const char*> files;
    const char* message;  // "" for none
  } cases[] = {
      {{}, ""},
      {{"RESCUE_A.ESQ"}, "Unsaved banks were rescued to RESCUE_A.ESQ."},
      {{"RESCUE_A.ESQ", "RESC01_B.ESQ", "NOTES.ESQ", "RESCUE.ESQ", "RESCUEXA.ESQ"},
       "Unsaved banks were rescued to RESC01_B.ESQ, RESCUE_A.ESQ."},
      {{"RESCUE_A.ESQ", "RESCUE_B.ESQ", "RESCUE_C.ESQ", "RESCUE_D.ESQ", "RESCUE_E.ESQ"},
       "Unsaved banks were rescued to RESCUE_A.ESQ, RESCUE_B.ESQ and 3 more."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(e.path());
    for (const char* f : c.files) dir.Write(f, std::string("x"));
    machine::ResetForTests();
    machine::SetHost(&host);
    std::string shown;
    machine::PostEvent(5000, [&] { shown = Text(2, 1, 78); });
    host.After(10);
    if (*c.message) host.Key(kEnter);  // the notice waits for a key
    host.After(10);
    host.Type("q");
    EXPECT_EQ(shell::VdesqMain(0, nullptr), 0);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (*c.message) {
      EXPECT_EQ(shown, c.message);
    } else {
      EXPECT_EQ(shown.find("rescued"), std::string::npos) << shown;
    }
  }
}

// Three hang-ups in one folder: the next start names each rescue file newest first, with when
// it was written and the bank file it was rescued from (or that the bank had none); a rescue
// file that keeps no such note (one made by hand, copied, on a file system that keeps none) says
// so. The banks' own bytes, their comments too, are as a save would write them.
TEST_F(Rescue, TheNoticeNamesEachFilesBankFileAndTimeNewestFirst) {
  const struct {
    const char* fileName;  // the bank's, "" for none
    const char* rescue;    // the file the hang-up writes
    int hour;              // its time, on 24 December 2026
  } runs[] = {
      {"", "RESCUE_A.ESQ", 19},
      {"HITS.ESQ", "RESC01_A.ESQ", 20},
      {"C:\\SOUNDS\\OTHER.ESQ", "RESC02_A.ESQ", 18},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.rescue);
    library::ResetBanks();
    machine::ResetForTests();
    machine::SetHost(&host);
    std::vector<uint8_t> expected;
    host.After(10);
    if (&r != runs) host.Key(kEnter);  // the notice of the rescue files before
    NewBankThen(90000, [&](library::Bank* a) {
      a->fileName = r.fileName;
      a->comment = "THE USER'S OWN COMMENT";
      a->patches[3].bytes[40] = 0x33;
      a->saved = 0;
      expected = library::BankFileImage(*a);
    });
    host.After(150);
    host.HangUp();
    testing::internal::CaptureStderr();
    shell::VdesqMain(0, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dir.Read(r.rescue), expected);
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 24;
    when.tm_hour = r.hour;
    when.tm_min = 5;
    when.tm_isdst = -1;
    struct timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / r.rescue).c_str(), times, 0), 0);
  }
  dir.Write("RESCUE_B.ESQ", std::string("made by hand"));
  std::filesystem::last_write_time(dir.path() / "RESCUE_B.ESQ",
                                   std::filesystem::last_write_time(dir.path() / "RESC02_A.ESQ") - std::chrono::hours(24));
  EXPECT_EQ(Files(), (std::set<std::string>{"RESCUE_A.ESQ", "RESC01_A.ESQ", "RESC02_A.ESQ", "RESCUE_B.ESQ"}))
      << "no record beside them";

  library::ResetBanks();
  machine::ResetForTests();
  machine::SetHost(&host);
  std::string notice;
  std::vector<std::string> list;
  machine::PostEvent(5000, [&] {
    notice = Message();
    list.push_back(Text(1, 4, 80));
    for (int row = 5; row <= 10; ++row) {
      std::string line = Text(3, row, 76);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      list.push_back(line);
    }
  });
  host.After(10);
  host.Key(kEnter);
  host.After(10);
  host.Type("q");
  EXPECT_EQ(shell::VdesqMain(0, nullptr), 0);
  EXPECT_EQ(notice, "Unsaved banks were rescued to RESC01_A.ESQ, RESCUE_A.ESQ and 2 more.");
  ASSERT_EQ(list.size(), 7u);
  EXPECT_NE(list[0].find("Rescue files, newest first"), std::string::npos) << list[0];
  const char* lines[] = {
      "RESC01_A.ESQ  December 24, 2026 8:05pm  bank A of HITS.ESQ",
      "RESCUE_A.ESQ  December 24, 2026 7:05pm  bank A, which had no file",
      "RESC02_A.ESQ  December 24, 2026 6:05pm  bank A of C:\\SOUNDS\\OTHER.ESQ",
      "RESCUE_B.ESQ  December 23, 2026 6:05pm  bank B, its file not recorded",
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[1 + i], lines[i]);
  EXPECT_EQ(list[5], std::string(76, '\xCD')) << "the box ends under the last file";
}

// The bank directory gone: each unsaved bank goes to the first fallback place that takes a
// new file, a line on standard error says where, and the next start names the files there.
class RescueElsewhere : public Rescue {
 protected:
  void SetUp() override {
    Rescue::SetUp();  // the places' variables are given back by ShellTest
    std::filesystem::create_directories(dir.path() / "banks");
    std::filesystem::create_directories(dir.path() / "home");
    std::filesystem::create_directories(dir.path() / "tmp");
    dir.Write("plain", std::string("a file where a directory should be"));
  }
  std::string Host(const std::string& relative) const { return (dir.path() / relative).string(); }
  void Environment(const char* state, const char* home, const char* tmp) {
    auto set = [&](const char* v, const char* relative) {
      if (relative) ::setenv(v, Host(relative).c_str(), 1);
      else ::unsetenv(v);
    };
    set("XDG_STATE_HOME", state);
    set("HOME", home);
    set("TMPDIR", tmp);
  }
  // Banks made in the bank directory, which is then removed before the hang-up.
  std::string HangUpWithTheBankDirectoryGone() {
    std::vector<uint8_t> expected;
    TwoBanksOneChanged(expected);
    machine::PostEvent(90000, [this] {
      config::settings.bankPath = dos::DosNameOf(Host("banks")) + "\\";
      std::filesystem::remove_all(dir.path() / "banks");
    });
    host.After(150);
    host.HangUp();
    testing::internal::CaptureStderr();
    shell::VdesqMain(0, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    image = expected;
    return err;
  }
  std::vector<uint8_t> image;
};

TEST_F(RescueElsewhere, TheFirstPlaceThatTakesANewFileKeepsTheBank) {
  const struct {
    const char* state;
    const char* home;
    const char* tmp;
    const char* where;  // where bank A's file is, "" for nowhere
  } cases[] = {
      {"state", "home", "tmp", "state/voxdesk/RESCUE_A.ESQ"},
      {nullptr, "home", "tmp", "home/.local/state/voxdesk/RESCUE_A.ESQ"},
      {"plain/state", "plain", "tmp", "tmp/RESCUE_A.ESQ"},
      {nullptr, "gone", "tmp", "tmp/RESCUE_A.ESQ"},  // a home directory that is gone stays gone
      {"plain/state", "plain", "plain", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    std::filesystem::create_directories(dir.path() / "banks");
    Environment(c.state, c.home, c.tmp);
    library::ResetBanks();
    machine::ResetForTests();
    machine::SetHost(&host);
    std::string err = HangUpWithTheBankDirectoryGone();
    if (*c.where) {
      EXPECT_EQ(testsupport::ReadBytes(dir.path() / c.where), image);
      EXPECT_EQ(err, "vdesq: unsaved banks kept in " + Host(c.where) + "\n");
      std::filesystem::remove(dir.path() / c.where);
    } else {
      EXPECT_EQ(err, "vdesq: unsaved banks not kept: A (no directory took a new file)\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gone"));
  }
}

// Where no place takes the file (every write fails: the disks are full), the directories made
// for it go again: nothing but the line is left.
TEST_F(RescueElsewhere, NowhereToGoLeavesNoDirectoriesBehind) {
  const struct {
    const char* state;
    const char* made;  // what the state place would make
  } cases[] = {{"state", "state"}, {nullptr, "home/.local"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    std::filesystem::create_directories(dir.path() / "banks");
    Environment(c.state, "home", "tmp");
    library::ResetBanks();
    machine::ResetForTests();
    machine::SetHost(&host);
    dos::internal::hostWrite = [](int, const void*, unsigned long) -> long {
      errno = ENOSPC;
      return -1;
    };
    std::string err = HangUpWithTheBankDirectoryGone();
    dos::internal::hostWrite = dos::internal::DefaultHostWrite;
    EXPECT_EQ(err, "vdesq: unsaved banks not kept: A (no directory took a new file)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / c.made));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "home"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "tmp"));
  }
}

// The line names the files as a shell takes them back: no byte of a name acts on the terminal.
TEST(RescueLine, NamesAreWrittenWithoutControls) {
  library::RescueReport report;
  report.kept = {"/tmp/a\x1B[2Jb/RESCUE_A.ESQ", "/home/al ice/RESCUE_B.ESQ", "/tmp/RESCUE_C.ESQ"};
  EXPECT_EQ(library::RescueLine(report),
            "vdesq: unsaved banks kept in $'/tmp/a\\x1b[2Jb/RESCUE_A.ESQ', '/home/al ice/RESCUE_B.ESQ', /tmp/RESCUE_C.ESQ");
}

TEST_F(RescueElsewhere, TheNextStartNamesTheFilesInTheFallbackPlace) {
  Environment("state", "home", "tmp");
  dir.Write("state/voxdesk/RESCUE_B.ESQ", std::string("x"));
  std::string shown;
  machine::PostEvent(5000, [&] { shown = Text(2, 1, 78); });
  host.After(10);
  host.Key(kEnter);
  host.After(10);
  host.Type("q");
  EXPECT_EQ(shell::VdesqMain(0, nullptr), 0);
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  EXPECT_EQ(shown, "Rescue files in " + Host("state/voxdesk") + ": RESCUE_B.ESQ.");
}

// A fault over a file adds a line that names it, in the system's words.
TEST_F(Startup, AFaultOverAFileNamesItOnTheReport) {
  machine::PostEvent(35000, [] {
    ui::abortRequested = true;
    RaiseFileFault(5, 0x08, 0x39, "C:\\HOME\\ALICE\\VDESQ.CNF", "Permission denied");
  });
  host.After(100);
  host.Type(" ");
  EXPECT_EQ(shell::VdesqMain(0, nullptr), 1);
  EXPECT_EQ(Text(1, 6, 14), "Error Code: 5 ");
  EXPECT_EQ(Text(1, 7, 22), "Error Addr: 0008:0039 ");
  EXPECT_EQ(Text(1, 8, 43), "C:\\HOME\\ALICE\\VDESQ.CNF: Permission denied ");
}

// VDESQ.CNF that is a directory, or a link to /dev/zero: start-up ends at once in the report,
// which names the file.
TEST_F(Startup, AnUnreadableConfigurationEndsInAReportNamingIt) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    const char* words;
  } cases[] = {{"directory", "Is a directory"}, {"/dev/zero", "Not a regular file"}};
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    if (std::string(c.what) == "directory")
      fs::create_directory("VDESQ.CNF");
    else
      fs::create_symlink("/dev/zero", "VDESQ.CNF");
    host.After(100);
    host.Type(" ");
    EXPECT_EQ(shell::VdesqMain(0, nullptr), 1) << c.what;
    std::string line = config::CurrentDirectoryName().str() + "\\VDESQ.CNF: " + c.words;
    EXPECT_EQ(Text(1, 8, static_cast<int>(line.size())), line) << c.what;
  }
}

}  // namespace
}  // namespace shelltest
