// Sorting, copying, destroying, editing and loading banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "commands/bank_menu.h"
#include "commands/patch_menu.h"
#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "library/bank_windows.h"
#include "library/bankfile.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "tests/library/bank_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/testsupport.h"
#include "toolbox/textutil.h"
#include "ui/menubar.h"

namespace banktest {
namespace {

using namespace headless::keys;

class BankCommandsTest : public BankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", tmp.path().c_str());
    dos::ResetForTests();
  }
  void TearDown() override {
    dos::ResetForTests();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", nullptr);
    BankTest::TearDown();
  }
  void CatchError() {
    host.After(10);
    host.Key(kEnter);
    machine::PostEvent(5000, [this] {
      errors.push_back(Message());
    });
  }
  // Byte 6 of each patch (outside the name) tells the patches apart.
  static void Tag(library::Bank* b) {
    for (int p = 0; p < 40; ++p) b->patches[p].bytes[6] = static_cast<uint8_t>(p + 1);
  }
  static std::vector<int> Order(const library::Bank* b, int count = 40) {
    std::vector<int> order;
    for (int p = 0; p < count; ++p) order.push_back(b->patches[p].bytes[6]);
    return order;
  }
  std::vector<std::string> errors;
  testsupport::TempDir tmp;
};

TEST_F(BankCommandsTest, EqualNamesMovePatchOneToTheEnd) {
  library::Bank* b = Make('A');
  Tag(b);
  host.Key('A');
  commands::BankOrder();
  std::vector<int> expected;
  for (int p = 2; p <= 40; ++p) expected.push_back(p);
  expected.push_back(1);
  EXPECT_EQ(Order(b), expected);
  EXPECT_EQ(b->saved, 0);
}

int AscendingTen(const void* a, const void* b) {
  return commands::PatchAfter(*static_cast<const formats::Patch*>(a), *static_cast<const formats::Patch*>(b), false) ? 1 : 0;
}

TEST_F(BankCommandsTest, AlternatingNamesSortInTheQuicksortsOrder) {
  library::Bank* b = Make('A');
  Tag(b);
  for (int p = 1; p <= 10; ++p) Name(b, p, p % 2 ? "B     " : "A     ");
  toolbox::SortArray(b->patches, 10, sizeof(formats::Patch), AscendingTen);
  EXPECT_EQ(Order(b, 10), (std::vector<int>{2, 6, 4, 8, 10, 7, 3, 9, 5, 1}));
}

TEST_F(BankCommandsTest, SignedBytesAndBothDirections) {
  library::Bank* b = Make('A');
  Tag(b);
  for (int p = 1; p <= 40; ++p) Name(b, p, "ZZZZZZ");
  Name(b, 1, "B     ");
  std::memset(b->patches[1].bytes, 0, 6);  // erased
  Name(b, 3, "\x80     ");
  Name(b, 4, "A     ");
  host.Key('A');
  commands::BankOrder();
  std::vector<int> o = Order(b);
  // Ascending: 0x80 is below 0x00 as a signed byte, then the erased one, A, B, then the Zs.
  EXPECT_EQ(std::vector<int>(o.begin(), o.begin() + 4), (std::vector<int>{3, 2, 4, 1}));
  host.Key('D');
  commands::BankOrder();
  o = Order(b);
  EXPECT_EQ(std::vector<int>(o.end() - 4, o.end()), (std::vector<int>{1, 4, 2, 3}))
      << "descending puts the erased patch after A";
}

TEST_F(BankCommandsTest, CopyTakesCommentWithinItsLengthAndPatches) {
  library::Bank* a = Make('A');
  library::Bank* c = Make('C');
  Tag(a);
  a->comment = "SOURCE";
  std::memset(c->comment.ch, 'x', 80);
  c->comment.len = 80;
  c->fileName = "C:\\C.ESQ";
  host.Type("a");  // source
  host.Type("c");  // destination
  host.Type("y");
  commands::BankCopy();
  EXPECT_EQ(c->comment.size(), 6u);
  EXPECT_EQ(std::string(c->comment.ch, 80), "SOURCE" + std::string(74, 'x'));
  EXPECT_TRUE(c->fileName.empty());
  EXPECT_EQ(Order(c), Order(a));
  EXPECT_EQ(c->saved, 0);
  EXPECT_EQ(library::banks.activeBank, 'C');
  // The same bank twice, and a single bank.
  host.Type("a");
  host.Type("a");
  CatchError();
  commands::BankCopy();
  library::ResetBanks();
  Make('A');
  CatchError();
  commands::BankCopy();
  EXPECT_EQ(errors, (std::vector<std::string>{"Source and destination banks are the same.",
                                               "Need two banks in memory for Bank Copy to work."}));
}

TEST_F(BankCommandsTest, DestroyClearsPatchesKeepsNameAndASaveWritesZeros) {
  library::Bank* a = Make('A');
  Tag(a);
  a->fileName = "C:\\Z.ESQ";
  host.Type("y");
  commands::BankDestroy();
  EXPECT_EQ(a->saved, 1);
  EXPECT_EQ(a->fileName.str(), "C:\\Z.ESQ");
  ASSERT_TRUE(library::SaveBankFile('A'));
  std::vector<uint8_t> expected(4161, 0);
  expected[0] = 0xFF;
  for (int i = 1; i <= 80; ++i) expected[i] = ' ';
  EXPECT_EQ(tmp.Read("Z.ESQ"), expected);
}

TEST_F(BankCommandsTest, EditCommentAndPatchName) {
  library::Bank* a = Make('A');
  std::memset(a->comment.ch, 'q', 80);
  a->comment.len = 68;
  host.Type("c");
  host.Extended(kEnd);
  host.Type("!\r");
  host.Type("p");
  host.Type("5\r");
  host.Type("abc\r");
  host.Type("p");
  host.Type("41\r");  // no such patch: nothing asked
  host.After(10);
  host.Key(kEsc);
  const std::size_t blocks = heap::BlocksInUse();
  std::string page;
  machine::PostEvent(5000, [&] { page = Text(2, 9, 26); });
  commands::BankEdit();
  EXPECT_EQ(a->comment.size(), 80u);
  EXPECT_EQ(std::string(a->comment.ch, 80), std::string(68, 'q') + std::string(12, ' '))
      << "68 typed characters at most, then spaces";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a->patches[4].bytes), 6), "ABC   ");
  EXPECT_EQ(a->saved, 0);
  EXPECT_EQ(page, " Information on bank [A]: ");
  EXPECT_EQ(heap::BlocksInUse(), blocks) << "the edit window is gone";
}

// The bank's own window stands beside the Edit window: a new name shows there as it is typed,
// not only once the Edit window is gone.
TEST_F(BankCommandsTest, ARenameInBankEditShowsInTheBankWindowAtOnce) {
  Make('A');
  library::ShowBank('A');
  host.Type("p");
  host.Type("1\r");
  host.Type("zzzz\r");
  host.After(10);
  host.Key(kEsc);
  std::string name, page;
  machine::PostEvent(5000, [&] {
    name = Text(3, 4, 6);
    page = Text(2, 9, 26);
  });
  commands::BankEdit();
  EXPECT_EQ(name, "ZZZZ  ");
  EXPECT_EQ(page, " Information on bank [A]: ") << "the Edit window stays in front";
}

// Bank Save says in the next menu's help line where the bank went, or that nothing was saved;
// the line after it is the menu's own help again.
TEST_F(BankCommandsTest, BankSaveSaysWhereTheBankWentOrThatNothingWasSaved) {
  config::settings.bankPath = "C:\\";
  Make('A');
  const ui::MenuItem rows[] = {{"Load", "[Bank] Load bank from disk"}, {"Save", "[Bank] Save bank to disk"}};
  struct Case {
    const char* typed;
    std::string row2;
  } cases[] = {
      {"\r", "Nothing was saved."},
      {"mine\r", "Saved " + (tmp.path() / "mine.esq").string() + "."},
  };
  for (const Case& c : cases) {
    host.Type(c.typed);
    commands::BankSave();
    std::string first, second;
    machine::PostEvent(5000, [&] {
      first = Text(2, 2, 78);
      host.Extended(kRight);
      machine::PostEvent(5000, [&] {
        second = Text(2, 2, 78);
        host.Key(kEsc);
      });
    });
    uint16_t selection = 1;
    ui::MenuBar(selection, rows);
    EXPECT_EQ(first.substr(0, c.row2.size()), c.row2) << c.typed;
    EXPECT_EQ(second.rfind("[Bank] Save bank to disk", 0), 0u) << second;
  }
  EXPECT_TRUE(std::filesystem::exists(tmp.path() / "mine.esq"));
}

TEST_F(BankCommandsTest, LoadAsksAndSaysWhenTheFileIsMissing) {
  config::settings.bankPath = "C:\\";
  std::vector<uint8_t> image(4161, 0x20);
  image[0] = 0xFF;
  tmp.Write("GOOD.ESQ", image);
  library::Bank* a = Make('A');
  host.Type("good\r");
  commands::BankLoad();
  EXPECT_EQ(a->fileName.str(), "C:\\GOOD.ESQ");
  host.Type("gone\r");
  CatchError();
  commands::BankLoad();
  EXPECT_EQ(errors, std::vector<std::string>{"C:\\GONE.ESQ file does not exist."});
}

// Patch Save writes one program as the synthesizer's single-program dump: for a real dump's
// program on its channel, the very bytes of that dump, which Bank Load reads back as patch 1
// (vdxlat and the other librarians read such files: the real one is what they wrote).
TEST_F(BankCommandsTest, PatchSaveWritesOneProgramDumpThatLoadsBack) {
  auto real = testsupport::RealDataDir();
  if (!real) GTEST_SKIP() << "no real dumps beside the source tree (../shared/realdata)";
  std::vector<uint8_t> dump = testsupport::ReadBytes(*real / "adamtao_BASIC.syx");
  formats::FrameParts frame;
  ASSERT_TRUE(formats::ReadFrame(dump, frame).ok());
  ASSERT_EQ(frame.data.size(), formats::patchSize);
  library::Bank* a = Make('A');
  std::memcpy(a->patches[4].bytes, frame.data.data(), formats::patchSize);
  a->currentPatch = 5;
  library::banks.activeBank = 'A';
  config::settings.bankPath = "C:\\";
  config::settings.midiChannel = static_cast<uint16_t>(frame.channel + 1);
  host.Type("basic");
  host.Key(kEnter);
  commands::PatchSave();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  std::string upper = names[0];
  for (char& c : upper) c = static_cast<char>(toolbox::UpperChar(static_cast<uint8_t>(c)));
  EXPECT_EQ(upper, "BASIC.SYX");
  std::vector<uint8_t> written = testsupport::ReadBytes(tmp.path() / names[0]);
  EXPECT_EQ(written.size(), 210u);
  EXPECT_EQ(written, dump);
  EXPECT_EQ(a->saved, 1) << "saving a patch is no change to its bank";

  library::Bank* b = Make('B');
  ASSERT_TRUE(library::LoadBankFile('B', "C:\\BASIC.SYX"));
  EXPECT_EQ(b->patches[0], a->patches[4]);
  // vdxlat makes a bank file of it whose patch 1 is the program, byte for byte.
  testsupport::ProgramRun run = testsupport::RunProgram(VDXLAT_PATH, {names[0], "basic.esq"}, tmp.path());
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  std::vector<uint8_t> bankFile = testsupport::ReadBytes(tmp.path() / "basic.esq");
  ASSERT_EQ(bankFile.size(), formats::kBankFileSize);
  EXPECT_TRUE(std::equal(a->patches[4].bytes, a->patches[4].bytes + formats::patchSize,
                         bankFile.begin() + formats::kBankDataOffset));
  std::filesystem::remove(tmp.path() / "basic.esq");

  // On another channel only the channel byte differs; the file there is written over when the
  // user says so.
  config::settings.midiChannel = 16;
  host.Type("basic");
  host.Key(kEnter);
  host.Type("y");
  commands::PatchSave();
  written = testsupport::ReadBytes(tmp.path() / names[0]);
  dump[formats::kFrameChannelOffset] = 0x0F;
  EXPECT_EQ(written, dump);
  EXPECT_EQ(host.Pending(), 0u);
}

// A name with a bank's extension is refused by Patch Save, before anything is written: a
// single-program dump is never put under another kind's name, nor over a bank file (before,
// Yes to "OTHER.ESQ patch exists! Overwrite?" left a 210-byte dump where the bank had been).
TEST_F(BankCommandsTest, PatchSaveRefusesTheNameOfABank) {
  config::settings.bankPath = "C:\\";
  library::Bank* a = Make('A');
  library::banks.activeBank = 'A';
  std::vector<uint8_t> bank(formats::kBankFileSize, 0x20);
  bank[0] = 0xFF;
  tmp.Write("other.esq", bank);
  const struct {
    const char* typed;
    std::string error;
  } rows[] = {
      {"other.esq\ry", "C:\\OTHER.ESQ: a patch is saved as .SYX, not as a bank file."},
      {"new.mdx\r", "C:\\NEW.MDX: a patch is saved as .SYX, not as a MIDIex bank."},
      {"lib.BNK\r", "C:\\LIB.BNK: a patch is saved as .SYX, not as an ESQLib bank."},
  };
  for (const auto& row : rows) {
    errors.clear();
    host.Type(row.typed);
    CatchError();
    commands::PatchSave();
    EXPECT_EQ(errors, std::vector<std::string>{row.error}) << row.typed;
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"other.esq"});
  EXPECT_EQ(testsupport::ReadBytes(tmp.path() / "other.esq"), bank);
  EXPECT_EQ(host.Pending(), 0u);
  // A .syx name, or one of no bank's kind, is saved.
  host.Type("one\r");
  commands::PatchSave();
  EXPECT_EQ(testsupport::ReadBytes(tmp.path() / "one.syx").size(), 210u);
  EXPECT_EQ(a->saved, 1);
}

TEST_F(BankCommandsTest, StartupBankGoesToAOrTheFirstFreeLetter) {
  config::settings.bankPath = "C:\\BANKS\\";
  std::vector<uint8_t> image(4161, 0x41);
  image[0] = 0xFF;
  tmp.Write("BANKS/START.ESQ", image);
  commands::LoadStartupBank("START");
  ASSERT_NE(library::BankAt('A'), nullptr);
  EXPECT_EQ(library::BankAt('A')->fileName.str(), "C:\\BANKS\\START.ESQ");
  EXPECT_EQ(library::banks.activeBank, 'A');
  commands::LoadStartupBank("START");
  EXPECT_EQ(library::banks.activeBank, 'B');
  EXPECT_EQ(library::BankAt('B')->patches[0].bytes[0], 0x41);
  CatchError();
  commands::LoadStartupBank("MISSING");
  EXPECT_EQ(errors, std::vector<std::string>{"C:\\BANKS\\MISSING.ESQ file not found."});
  EXPECT_EQ(library::banks.bankCount, 2);
}

}  // namespace
}  // namespace banktest
