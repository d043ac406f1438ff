// The case of a new file's name, the same for every command that makes one: each letter the
// user typed as typed, an extension typed included; what the program added follows what was
// typed; a name the program offered and the user took as it stood keeps the spelling of the
// file it came from.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commands/bank_menu.h"
#include "commands/sequence_menu.h"
#include "editor/printing.h"
#include "formats/esq_sysex.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "synth/sim_transport.h"
#include "tests/library/midi_fixture.h"
#include "tests/support/testsupport.h"
#include "ui/macros.h"

namespace banktest {
namespace {

using Bytes = std::vector<uint8_t>;

class NewFileNames : public MidiBankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", tmp.path().c_str());
    dos::ResetForTests();
    config::settings.bankPath = "C:\\";
    config::settings.sequencePath = "C:\\";
    config::settings.macroPath = "C:\\";
    esq = &PlugSynth(synth::Model::kEsq1);
    esq->sequencerMemory = Bytes(306 + 40, 0x01);
    esq->oneSequence = Bytes(20, 0x02);
    AnswerErrors();
  }
  void TearDown() override {
    ui::CloseAllMacroLevels();
    Unplug();
    dos::ResetForTests();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", nullptr);
    MidiBankTest::TearDown();
  }
  void Type(std::string_view keys) {
    host.After(10);
    host.Type(keys);
  }
  // The files in the folder, and in the folder the dumps came from.
  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path()))
      if (entry.is_regular_file()) names.insert(std::filesystem::relative(entry.path(), tmp.path()).string());
    return names;
  }
  void WriteDump() {
    tmp.Write("internet/panels_Esqhits2.syx", formats::BuildFrame(0, formats::kAllProgramsDump, Bytes(4080, 0x01)));
  }
  synth::VirtualEsq* esq = nullptr;
  testsupport::TempDir tmp;
};

TEST_F(NewFileNames, EveryCommandThatMakesAFileKeepsTheCaseTyped) {
  auto save = [this](std::string_view keys) {
    if (!library::BankAt('A')) Make('A');
    Type(keys);
    commands::BankSave();
  };
  const struct {
    const char* what;
    std::function<void()> run;
    std::set<std::string> files;  // besides the dumps
  } rows[] = {
      {"Bank Save mybank", [&] { save("mybank\r"); }, {"mybank.esq"}},
      {"Bank Save MyBank", [&] { save("MyBank\r"); }, {"MyBank.ESQ"}},
      {"Bank Save mybank.ESQ", [&] { save("mybank.ESQ\r"); }, {"mybank.ESQ"}},
      {"Bank Save MYBANK.esq", [&] { save("MYBANK.esq\r"); }, {"MYBANK.esq"}},
      {"Bank Save hits.syx", [&] { save("hits.syx\r"); }, {"hits.syx"}},
      {"/L: a dump, then Bank Save, ENTER",
       [&] {
         commands::LoadStartupBank("C:\\internet\\panels_Esqhits2.syx");
         save("\r");
       },
       {"panels_Esqhits2.esq"}},
      {"/L: a dump by a Linux path, then Bank Save, ENTER",
       [&] {
         commands::LoadStartupBank("internet/panels_Esqhits2.syx");
         save("\r");
       },
       {"panels_Esqhits2.esq"}},
      {"Bank Load a dump through the chooser, then Bank Save, ENTER",
       [&] {
         Make('A');
         Type("C:\\internet\\*.syx\r\r");
         commands::BankLoad();
         save("\r");
       },
       {"panels_Esqhits2.esq"}},
      {"Sequence Receive All myseqs",
       [&] {
         Type("myseqs\r");
         commands::SequenceReceiveCommand(true);
       },
       {"myseqs.vqa"}},
      {"Sequence Receive One one1",
       [&] {
         Type("1\rone1\r");
         commands::SequenceReceiveCommand(false);
       },
       {"one1.vqs"}},
      {"Sequence Receive All Songs.VQA",
       [&] {
         Type("Songs.VQA\r");
         commands::SequenceReceiveCommand(true);
       },
       {"Songs.VQA"}},
      {"Macro Record mymac",
       [&] {
         Type("mymac\r");
         ui::RecordMacro();
         ui::CloseAllMacroLevels();
       },
       {"mymac.vdm"}},
      {"Macro Record Mine.VDM",
       [&] {
         Type("Mine.VDM\r");
         ui::RecordMacro();
         ui::CloseAllMacroLevels();
       },
       {"Mine.VDM"}},
      {"Bank Print to the file List.TXT",
       [&] {
         Make('A');
         Type("fList.TXT\r");
         editor::PrintBank('A');
       },
       {"List.TXT"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) std::filesystem::remove_all(entry.path());
    WriteDump();
    dos::ResetForTests();
    library::ResetBanks();
    errors.clear();
    row.run();
    std::set<std::string> expected = row.files;
    expected.insert("internet/panels_Esqhits2.syx");
    EXPECT_EQ(Files(), expected);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
}

// A Linux name with "*" or "?" (after a patch name) is opened as typed: by /L: and by the Bank
// Load prompt, which opens it rather than listing what it would match as a pattern.
TEST_F(NewFileNames, ANameWithPatternCharactersIsOpenedAsTyped) {
  Bytes clav(4080, 0x00);
  std::fill(clav.begin(), clav.begin() + 6, 'C');
  tmp.Write("dl/PROG003_CLAV*2.syx", formats::BuildFrame(0, formats::kAllProgramsDump, clav));
  tmp.Write("dl/PROG003_CLAVXX2.syx", formats::BuildFrame(0, formats::kAllProgramsDump, Bytes(4080, 0x00)));
  const struct {
    const char* what;
    std::function<void()> run;
  } rows[] = {
      {"/L:", [&] { commands::LoadStartupBank("C:\\dl\\PROG003_CLAV*2.syx"); }},
      {"Bank Load, typed",
       [&] {
         Make('A');
         Type("C:\\dl\\PROG003_CLAV*2.syx\r");
         commands::BankLoad();
       }},
      {"Bank Load, typed in upper case",
       [&] {
         Make('A');
         Type("C:\\DL\\PROG003_CLAV*2.SYX\r");
         commands::BankLoad();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    dos::ResetForTests();
    library::ResetBanks();
    errors.clear();
    row.run();
    library::Bank* bank = library::BankAt('A');
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank->patches[0].bytes), 6), "CCCCCC");
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
}

// A bank from such a dump is offered a name the save can make: its "*" and "?" become "_", and
// Bank Save, ENTER makes that bank file beside the others (before, "Error writing
// C:\\PROG003_CLAV*2.ESQ... No such file or directory."). A bank file of its own with such a
// name is saved back into it, after the overwrite question.
TEST_F(NewFileNames, ABankFromANameWithPatternCharactersIsSavedUnderANameThatCanBeMade) {
  Bytes clav(4080, 0x00);
  std::fill(clav.begin(), clav.begin() + 6, 'C');
  const Bytes dump = formats::BuildFrame(0, formats::kAllProgramsDump, clav);
  const struct {
    const char* dump;
    const char* made;
  } rows[] = {
      {"dl/PROG003_CLAV*2.syx", "PROG003_CLAV_2.esq"},
      {"dl/what?.SYX", "what_.ESQ"},
      {"dl/*.syx", "_.esq"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dump);
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) std::filesystem::remove_all(entry.path());
    tmp.Write(row.dump, dump);
    dos::ResetForTests();
    library::ResetBanks();
    errors.clear();
    commands::LoadStartupBank((std::string("C:\\") + row.dump).c_str());
    ASSERT_NE(library::BankAt('A'), nullptr);
    Type("\r");
    commands::BankSave();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Files(), (std::set<std::string>{row.dump, row.made}));
    EXPECT_EQ(library::BankAt('A')->saved, 1);
    EXPECT_EQ(testsupport::ReadBytes(tmp.path() / "dl" / std::filesystem::path(row.dump).filename()), dump);
  }

  // Its own bank file named so: ENTER, Yes to the overwrite question, and it is saved there.
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) std::filesystem::remove_all(entry.path());
  dos::ResetForTests();
  library::ResetBanks();
  errors.clear();
  tmp.Write("dl/song.syx", dump);
  commands::LoadStartupBank("C:\\dl\\song.syx");
  Type("OWN*1.esq\r");
  commands::BankSave();
  EXPECT_EQ(Files(), (std::set<std::string>{"dl/song.syx"})) << "a typed pattern makes no file";
  EXPECT_EQ(errors, std::vector<std::string>{"Error writing C:\\OWN*1.ESQ... A new file's name cannot hold * or ?."});
  errors.clear();
  tmp.Write("OWN*1.esq", Bytes(4161, 0x00));
  Type("OWN*1.esq\rY");
  commands::BankSave();
  EXPECT_TRUE(errors.empty()) << errors.front();
  Bytes saved = testsupport::ReadBytes(tmp.path() / "OWN*1.esq");
  ASSERT_EQ(saved.size(), 4161u);
  EXPECT_EQ(saved[0], 0xFF);
  EXPECT_EQ(std::string(saved.begin() + 81, saved.begin() + 87), "CCCCCC");
}

}  // namespace
}  // namespace banktest
