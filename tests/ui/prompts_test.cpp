// The line editor, numbers, file-name questions and the file chooser on the top rows.
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "formats/bank_file.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "tests/support/testsupport.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using namespace headless::keys;

class PromptTest : public ScreenTest {
 protected:
  // The drive is mapped before the DOS layer is reset, so the reset state is the one that goes
  // with the new drive.
  void SetUp() override {
    ScreenTest::SetUp();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", tmp.path().c_str());
    dos::ResetForTests();
  }
  // Undoes SetUp in reverse order, the base class last.
  void TearDown() override {
    dos::ResetForTests();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", nullptr);
    ScreenTest::TearDown();
  }
  // Runs `look` while the program waits, `ms` after the last immediate key of the moment.
  void At(unsigned ms, std::function<void()> look) { machine::PostEvent(ms * 1000ull, std::move(look)); }

  // As a member it outlives TearDown, so the drive no longer points at the directory when this
  // object goes.
  testsupport::TempDir tmp;
};

struct EditCase {
  const char* name;
  const char* start;
  // The mode the editor starts in; the Ins key can change it during the edit.
  bool insert;
  uint8_t maxLength;
  std::vector<uint16_t> keys;  // below 256 a character, else 256 + scan code
  // What EditLine returns: true after ENTER, false after ESC.
  bool accepted;
  const char* result;
};

// Moves a scan code above the character codes, so one list can hold both kinds of key. The largest
// result is 511.
constexpr uint16_t X(uint8_t scan) { return static_cast<uint16_t>(256 + scan); }

// The cursor starts behind the last character. In the delete case, Left puts it on D of ABCD,
// backspace removes C and Del removes D, leaving AB. A character as the first key replaces the
// whole text, while a cursor key first keeps it for editing. With room for three, A B C D gives
// ABD, because the fourth letter overwrites the last place.
TEST_F(PromptTest, EditLineKeys) {
  const EditCase cases[] = {
      {"first key replaces the text", "C:\\BANKS\\*.ESQ", true, 60, {'B', 13}, true, "B"},
      {"End then a key appends", "C:\\BANKS\\*.ESQ", true, 60, {X(kEnd), 'B', 13}, true, "C:\\BANKS\\*.ESQB"},
      {"overwrite at the end is ignored", "ABC", false, 60, {X(kEnd), 'X', 'Y', 13}, true, "ABC"},
      {"overwrite inside replaces", "ABC", false, 60, {X(kHome), 'X', 'Y', 13}, true, "XYC"},
      {"insert at the maximum overwrites", "ABCDEF", true, 6, {X(kHome), 'X', 'Y', 13}, true, "XYCDEF"},
      {"insert fills up to the maximum, then overwrites the last", "", true, 3, {'A', 'B', 'C', 'D', 13}, true, "ABD"},
      {"backspace and delete", "ABCD", true, 60, {X(kLeft), 8, X(kDel), 13}, true, "AB"},
      {"Ins switches to overwrite", "ABC", true, 60, {X(kHome), X(kIns), 'Z', 13}, true, "ZBC"},
      {"right stops after the last character", "AB", true, 60, {X(kHome), X(kRight), X(kRight), X(kRight), 'C', 13}, true, "ABC"},
      {"ESC gives the text back", "ABC", true, 60, {'X', 'Y', 27}, false, "ABC"},
      {"ENTER trims", "", true, 60, {' ', ' ', 'X', ' ', 13}, true, "X"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint16_t k : c.keys) {
      // Undoes X: 256 and above goes in as an extended key, with the 256 taken off again.
      if (k >= 256) host.Extended(static_cast<uint8_t>(k - 256));
      else host.Key(static_cast<uint8_t>(k));
    }
    toolbox::Str60 text = c.start;
    console::GotoXY(5, 1);
    // The text is edited in place, so the return value and the text are checked separately; after
    // ESC the text must be the one passed in.
    EXPECT_EQ(ui::EditLine(text, c.insert, ui::colours.menuNormal, c.maxLength), c.accepted);
    EXPECT_EQ(text.str(), c.result);
  }
}

// The field starts at column 10, so the nine marks before it stay. Behind the Q, 69 blanks reach
// column 79, further than the 60 characters the field may hold.
TEST_F(PromptTest, EditLineDrawsFromTheCursorAndClearsTheRow) {
  toolbox::PutString(1, 1, std::string(79, '#'), ui::colours.status);
  host.Key('Q');
  // The pattern used throughout these tests: keys before After come at once, those behind it 10 ms
  // later, and an event at 5 ms sees the screen in between. Further pauses add up, so the next
  // looks are at 15, 25 and so on.
  host.After(10);
  host.Key(13);
  std::string shown;
  uint8_t attr = 0;
  At(5, [&] {
    shown = Text(1, 1, 79);
    attr = Attr(10, 1);
  });
  toolbox::Str60 text = "OLD";
  console::GotoXY(10, 1);
  EXPECT_TRUE(ui::EditLine(text, true, ui::colours.menuNormal, 60));
  EXPECT_EQ(shown, std::string(9, '#') + "Q" + std::string(69, ' '));
  EXPECT_EQ(attr, ui::colours.menuNormal);
}

// Text that is no number, or no text, gives the initial value back, as 7 does for x. ESC gives 0
// and not the initial 9, and so does 99999, which is beyond the 32767 an int16_t can hold.
TEST_F(PromptTest, EditNumber) {
  const struct {
    int16_t initial;
    const char* typed;  // ends with ENTER or ESC
    int16_t result;
  } cases[] = {{0, "42\r", 42}, {7, "x\r", 7}, {7, "\r", 7}, {0, "-5\r", -5}, {9, "12\x1b", 0}, {0, "99999\r", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    host.Type(c.typed);
    console::GotoXY(1, 1);
    EXPECT_EQ(ui::EditNumber(c.initial), c.result);
  }
}

// Supplies the letter that the bank-load prompt shows in brackets, as in [A].
void ActiveA(ui::BankStatusView& v) { v.active = 'A'; }

// The folder from the settings and the extension are added to the bare name. The prompt is 19
// characters long, so the field begins in column 20.
TEST_F(PromptTest, BankLoadWithoutWildcardsSkipsTheChooser) {
  config::settings.bankPath = "C:\\BANKS\\";
  ui::bankStatusSource = ActiveA;
  host.Type("mybank\r");
  toolbox::Str70 name;
  ui::AskFileName(name, ui::kBankToLoad);
  // Every key was used and none was missing: a chooser would have needed another one to end.
  EXPECT_EQ(host.Pending(), 0u);
  EXPECT_EQ(name.str(), "C:\\BANKS\\MYBANK.ESQ");
  EXPECT_EQ(Text(1, 1, 19), " Bank to load [A]: ");
  EXPECT_EQ(Text(20, 1, 6), "mybank") << "the field as typed (upper-cased only in the answer)";
}

// A Linux path longer than the field is typed in full: the field scrolls, and the name given is
// its DOS form, which fits; a name too long even so is refused, never cut into another name.
TEST_F(PromptTest, ALongLinuxPathScrollsInItsFieldAndIsKeptInItsDosForm) {
  ui::bankStatusSource = ActiveA;
  const std::string folders = "Downloads/ESQ-Banks-From-The-Internet/Another-Long-Folder";
  tmp.Write(folders + "/panels_Esqhits2.syx", std::string("dump"));
  const std::string typed = "C:/" + folders + "/panels_Esqhits2.syx";  // 78 characters
  // The case means something only if the typed name is longer than the 70 characters compared with
  // here.
  ASSERT_GT(typed.size(), 70u);
  host.Type(typed);
  host.After(10);
  host.Key(13);
  std::string field;
  At(5, [&] { field = Text(20, 1, 60); });
  toolbox::Str70 name;
  ui::AskFileName(name, ui::kBankToLoad);
  ASSERT_EQ(field.size(), 60u);
  // The field covers columns 20 to 79. Its last 20 hold the final 19 characters, which are exactly
  // the file's own name, and a blank behind them.
  EXPECT_EQ(field.substr(40), typed.substr(typed.size() - 19) + " ") << "the end typed is shown: " << field;
  ASSERT_FALSE(name.empty());
  // The tilde shows that short aliases were used to make the name fit.
  EXPECT_NE(name.view().find('~'), std::string_view::npos) << name.str();
  char reached[4096];
  ASSERT_TRUE(dos::HostPathOf(name.c_str(), reached, sizeof reached)) << name.str();
  // Following the short name back must end at the very file written above. The temporary directory
  // is made canonical first, so that a link in its path does not make equal files look different.
  EXPECT_EQ(std::string(reached), (std::filesystem::canonical(tmp.path()) / folders / "panels_Esqhits2.syx").string());

  // A new file's own name can have no short form: too long, the save is refused and says so.
  std::string message;
  // Even with the three folders cut to eight characters, 3 for the drive, 27 for the folders with
  // their separators and 44 for the name make 74, still over 70.
  const std::string tooLong = "C:/" + folders + "/" + std::string(40, 'n') + ".esq";
  host.Type(tooLong + "\r");
  host.After(10);
  // Ends the error message, which would otherwise keep the question from returning.
  host.Key(13);
  At(5, [&] { message = ShownError(); });
  toolbox::Str70 saved;
  ui::AskFileName(saved, ui::kBankToSave);
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(message.ends_with("The name is too long to be kept, even with short names.")) << message;
}

// Kinds that read a file offer a wildcard pattern in their own folder. The three paths differ, so
// a kind that took the wrong setting would show it.
TEST_F(PromptTest, ReadingKindsStartWithThePattern) {
  const struct {
    ui::FileNameKind kind;
    const char* prompt;
    const char* field;
  } cases[] = {
      {ui::kBankToLoad, " Bank to load [A]: ", "C:\\B\\*.ESQ"},
      {ui::kMacroToExecute, " Macro to execute: ", "C:\\M\\*.VDM"},
      {ui::kSequenceToTransmit, " Sequence to transmit: ", "C:\\S\\*.VQ?"},
  };
  config::settings.bankPath = "C:\\B\\";
  config::settings.macroPath = "C:\\M\\";
  config::settings.sequencePath = "C:\\S\\";
  ui::bankStatusSource = ActiveA;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    std::string shown;
    host.After(10);
    host.Key(27);
    At(5, [&] { shown = Text(1, 1, 79); });
    // Text from before must neither appear in the field nor survive ESC, after which the name is
    // empty.
    toolbox::Str70 name = "ignored";
    ui::AskFileName(name, c.kind);
    EXPECT_TRUE(name.empty());
    std::string expected = std::string(c.prompt) + c.field;
    EXPECT_EQ(shown.substr(0, expected.size()), expected);
  }
}

// A question comes only if the file exists: n empties the name, y keeps it. An empty answer in the
// table stands for a case where no question is expected, as with NEW.ESQ.
TEST_F(PromptTest, WritingKindsAskBeforeOverwriting) {
  tmp.Write("BANKS/OLD.ESQ", std::string("x"));
  config::settings.bankPath = "C:\\BANKS\\";
  // The same folder as for banks, so that one existing file serves both kinds.
  config::settings.sequencePath = "C:\\BANKS\\";
  ui::bankStatusSource = ActiveA;
  const struct {
    ui::FileNameKind kind;
    const char* typed;
    const char* answer;
    const char* question;
    const char* result;
  } cases[] = {
      {ui::kBankToSave, "old\r", "n", "C:\\BANKS\\OLD.ESQ bank exists! Overwrite?", ""},
      {ui::kBankToSave, "old\r", "y", "C:\\BANKS\\OLD.ESQ bank exists! Overwrite?", "C:\\BANKS\\OLD.ESQ"},
      {ui::kSequenceToReceive, "old.esq\r", "y", "C:\\BANKS\\OLD.ESQ sequence exists! Overwrite?",
       "C:\\BANKS\\OLD.ESQ"},
      {ui::kBankToSave, "new\r", "", "", "C:\\BANKS\\NEW.ESQ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string question;
    host.Type(c.typed);
    if (*c.answer) {
      host.After(10);
      host.Type(c.answer);
      // Reads just as many columns as the expected question has, from the place where AskYesNo
      // puts it. The look runs inside AskFileName, while c and question still exist.
      At(5, [&] { question = Text(2, 2, static_cast<int>(std::string(c.question).size())); });
    }
    toolbox::Str70 name;
    ui::AskFileName(name, c.kind);
    EXPECT_EQ(name.str(), c.result);
    if (*c.answer) {
      EXPECT_EQ(question, c.question);
    }
    // Each case starts on a reset machine, and the fixture's host is attached again because the
    // next case types through it.
    machine::ResetForTests();
    machine::SetHost(&host);
  }
}

// A name typed as Linux spells it reaches that file, even beside one that differs only in case;
// other names are upper-cased as always.
TEST_F(PromptTest, ANameTypedAsTheHostSpellsItReachesThatFile) {
  // The contents differ, so reading the file shows which of the two names was reached.
  tmp.Write("BANKS/mybank.esq", std::string("lower"));
  tmp.Write("BANKS/MYBANK.ESQ", std::string("upper"));
  config::settings.bankPath = "C:\\BANKS\\";
  ui::bankStatusSource = ActiveA;
  // The folder and the file are matched separately: /banks has no folder of that spelling and
  // becomes /BANKS, while mybank.esq exists as typed and stays. MyBank.esq matches neither file
  // exactly, so it is upper-cased and reaches the other one.
  const struct {
    ui::FileNameKind kind;
    const char* typed;
    const char* result;
    const char* contents;
  } cases[] = {
      {ui::kBankToLoad, "C:\\BANKS\\mybank.esq\r", "C:\\BANKS\\mybank.esq", "lower"},
      {ui::kBankToLoad, "/banks/mybank.esq\r", "/BANKS/mybank.esq", "lower"},
      {ui::kBankToLoad, "/banks/MYBANK.ESQ\r", "/BANKS/MYBANK.ESQ", "upper"},
      {ui::kBankToLoad, "/banks/MyBank.esq\r", "/BANKS/MYBANK.ESQ", "upper"},
      {ui::kBankToSave, "mybank.esq\r", "C:\\BANKS\\mybank.esq", "lower"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    host.Type(c.typed);
    // Saving under the name of an existing file brings the overwrite question, which needs its own
    // key.
    if (c.kind == ui::kBankToSave) {
      host.After(10);
      host.Type("y");  // overwrite
    }
    toolbox::Str70 name;
    ui::AskFileName(name, c.kind);
    EXPECT_EQ(name.str(), c.result);
    uint16_t h = 0, done = 0;
    char buf[16] = {};
    // Opened by the name exactly as answered, since the right spelling is of use only if the DOS
    // layer finds the same file with it.
    ASSERT_EQ(dos::Open(name.c_str(), dos::kReadAccess, h), dos::kOk);
    ASSERT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
    dos::Close(h);
    EXPECT_EQ(std::string(buf, done), c.contents);
    machine::ResetForTests();
    machine::SetHost(&host);
  }
}

// The list has 21 rows, 4 to 24, for 30 files. They are written from F30 down to F01, so the order
// shown cannot simply be the order of creation.
TEST_F(PromptTest, ChooserOfThirtyFilesScrolls) {
  for (int i = 1; i <= 30; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "BANKS/F%02d.ESQ", 31 - i);
    tmp.Write(n, std::string("x"));
  }
  config::settings.bankPath = "C:\\BANKS\\";
  ui::bankStatusSource = ActiveA;
  struct Look {
    std::string first, last;  // entries on the first and last list row
    int highlightRow = 0;
    bool sideways = true;
  };
  Look looks[5];
  auto look = [&](Look& l) {
    // An entry is 12 columns wide: the name filled up to eight, a blank and the extension.
    l.first = Text(17, 4, 12);
    l.last = Text(17, 24, 12);
    for (int row = 4; row <= 24; ++row)
      if (Attr(16, row) == ui::colours.highlight && Attr(29, row) == ui::colours.highlight) l.highlightRow = row;
    l.sideways = ui::mouseState.horizontalMoves;
  };
  host.Key(13);  // the pattern as offered
  At(5, [&] { look(looks[0]); });
  host.After(10);
  host.Extended(kDown);
  // With the one before, 20 Downs: the highlight goes from row 4 to row 24, the last row, and the
  // list has not scrolled yet.
  for (int i = 0; i < 19; ++i) host.Extended(kDown);
  At(15, [&] { look(looks[1]); });
  host.After(10);
  host.Extended(kDown);
  At(25, [&] { look(looks[2]); });
  host.After(10);
  host.Extended(kEnd);
  At(35, [&] { look(looks[3]); });
  host.After(10);
  // Left and Right must do nothing, so Up alone takes the highlight from F30 on row 24 to F29 on
  // row 23, the file ENTER then chooses.
  host.Extended(kLeft);
  host.Extended(kRight);
  host.Extended(kUp);
  At(45, [&] { look(looks[4]); });
  host.After(10);
  host.Key(13);
  toolbox::Str70 name;
  ui::AskFileName(name, ui::kBankToLoad);
  EXPECT_EQ(name.str(), "C:\\BANKS\\F29.ESQ");
  EXPECT_EQ(looks[0].first, "F01      ESQ");
  EXPECT_EQ(looks[0].last, "F21      ESQ") << "21 of 30 shown";
  EXPECT_EQ(looks[0].highlightRow, 4);
  EXPECT_FALSE(looks[0].sideways);
  EXPECT_EQ(looks[1].first, "F01      ESQ");
  EXPECT_EQ(looks[1].highlightRow, 24);
  EXPECT_EQ(looks[2].first, "F02      ESQ") << "Down on the last row scrolls by one";
  EXPECT_EQ(looks[2].last, "F22      ESQ");
  EXPECT_EQ(looks[2].highlightRow, 24);
  EXPECT_EQ(looks[3].first, "F10      ESQ") << "End shows 10 to 30";
  EXPECT_EQ(looks[3].last, "F30      ESQ");
  EXPECT_EQ(looks[3].highlightRow, 24);
  EXPECT_EQ(looks[4].highlightRow, 23) << "Left and Right move nothing, Up one row";
  EXPECT_EQ(Char(15, 3), ' ') << "the window is gone";
  EXPECT_TRUE(ui::mouseState.horizontalMoves);
  // The chooser has given back the memory it took for its list.
  EXPECT_EQ(heap::BlocksInUse(), 0u);
}

TEST_F(PromptTest, ChooserSortsByDisplayFormAndRestoresTheName) {
  // Host order puts A-B.ESQ first ('-' < '.'); the list puts A first (blank < '-').
  tmp.Write("BANKS/A-B.ESQ", std::string("x"));
  tmp.Write("BANKS/A.ESQ", std::string("x"));
  tmp.Write("BANKS/README", std::string("x"));
  std::string rows[4];
  // Moves to the second entry before the look, so ENTER takes A-B. Its padded form must be turned
  // back into A-B.ESQ.
  host.Extended(kDown);
  At(5, [&] {
    // The first of the four rows is the window's top border, the other three are the files. A name
    // without an extension has blanks in its place.
    for (int i = 0; i < 4; ++i) rows[i] = Text(15, 3 + i, 16);
  });
  host.After(10);
  host.Key(13);
  toolbox::Str70 chosen = ui::ChooseFile("C:\\BANKS\\*.*");
  EXPECT_EQ(rows[0].substr(0, 1), "\xDA");
  EXPECT_EQ(rows[1].substr(2, 13), "A        ESQ ");
  EXPECT_EQ(rows[2].substr(2, 13), "A-B      ESQ ");
  EXPECT_EQ(rows[3].substr(2, 13), "README       ");
  EXPECT_EQ(chosen.str(), "C:\\BANKS\\A-B.ESQ");
}

// Files listed under short aliases are told apart on row 2: the highlighted one's Linux name.
TEST_F(PromptTest, TheChooserNamesTheHighlightedFilesLinuxName) {
  tmp.Write("DL/panels_Esqhits2.syx", std::string("x"));
  tmp.Write("DL/panels_SNADRM-ESQ1.syx", std::string("x"));
  tmp.Write("DL/PLAIN.SYX", std::string("x"));
  std::string rows[3];
  At(5, [&] { rows[0] = Text(1, 2, 80); });
  host.After(10);
  host.Extended(kDown);
  At(15, [&] { rows[1] = Text(1, 2, 80); });
  host.After(10);
  host.Extended(kDown);
  At(25, [&] { rows[2] = Text(1, 2, 80); });
  host.After(10);
  host.Key(27);
  ui::ChooseFile("C:\\DL\\*.SYX");
  // A set, because the order of the list depends on the aliases and the test does not rely on it.
  std::set<std::string> named;
  for (const std::string& row : rows) {
    if (row.starts_with(" Use the [ARROW KEYS]")) {
      named.insert("help");
    } else {
      // Such a row reads as a blank, the alias, the word is, and the Linux name. The alias is what
      // lies between the first blank and the match; the name starts four characters after it and
      // ends at the next blank.
      std::size_t is = row.find(" is ");
      ASSERT_NE(is, std::string::npos) << row;
      EXPECT_NE(row.substr(1, is - 1).find('~'), std::string::npos) << "an alias: " << row;
      std::string name = row.substr(is + 4);
      named.insert(name.substr(0, name.find(' ')));
    }
  }
  EXPECT_EQ(named, (std::set<std::string>{"help", "panels_Esqhits2.syx", "panels_SNADRM-ESQ1.syx"}))
      << "PLAIN.SYX keeps the help line";
}

// A look before loading: the highlighted bank file's 40 names beside the list (read as the
// highlight comes to it), why a file has none, and the screen under the box put back.
TEST_F(PromptTest, TheChooserShowsTheHighlightedBanksNames) {
  // A bank in memory: each patch begins with its six-character name, PAT001 to PAT040, and the
  // other bytes stay zero. The names are copied without the terminating zero.
  std::vector<uint8_t> data(formats::kBankDataSize, 0);
  for (std::size_t p = 0; p < formats::kBankPatchCount; ++p) {
    char name[8];
    std::snprintf(name, sizeof name, "PAT%03zu", p + 1);
    std::memcpy(data.data() + p * formats::patchSize, name, 6);
  }
  std::memcpy(data.data() + 7 * formats::patchSize, "CLAV[?", 6);  // the synthesizer's 7 and 8
  tmp.Write("BANKS/MINE.ESQ", formats::WriteBankFile(data));
  tmp.Write("BANKS/BAD.ESQ", std::string("x"));
  tmp.Write("BANKS/NOTES.TXT", std::string("no bank\n"));
  // The real bank is optional. When it is there, HITS.SYX sorts between BAD.ESQ and MINE.ESQ and
  // moves the later looks on by one.
  auto real = testsupport::RealDataDir();
  if (real) tmp.Write("BANKS/HITS.SYX", testsupport::ReadBytes(*real / "panels_Esqhits2.syx"));
  toolbox::PutString(40, 10, "UNDERNEATH", 0x1F);
  struct Look {
    std::string first, eighth, twentieth, twentyFirst, fortieth;
  };
  Look looks[4];
  // The names stand in two columns of 20, from row 4 to row 23. Number 8 is therefore on row 11,
  // and number 21 starts the second column at the top.
  auto look = [&](Look& l) {
    l.first = Text(34, 4, 11);
    l.eighth = Text(34, 11, 11);
    l.twentieth = Text(34, 23, 11);
    l.twentyFirst = Text(56, 4, 11);
    l.fortieth = Text(56, 23, 11);
  };
  At(5, [&] { look(looks[0]); });  // BAD.ESQ
  int at = 5;
  for (int i = 1; i < 4; ++i) {
    host.After(10);
    host.Extended(kDown);
    at += 10;
    // The loop number is captured by value because the event runs after the loop has ended. The
    // looks come at 15, 25 and 35 ms, between the Downs at 10, 20 and 30.
    At(at, [&, i] { look(looks[i]); });
  }
  host.After(10);
  host.Key(27);
  ui::ChooseFile("C:\\BANKS\\*.*");
  EXPECT_EQ(looks[0].first, " Not in the");
  if (real) {
    EXPECT_EQ(looks[1].first, "   1 PIANO2");
    EXPECT_EQ(looks[1].twentyFirst, "  21 KLUNKS");
    EXPECT_EQ(looks[1].fortieth.substr(0, 4), "  40");
  }
  const Look& mine = looks[real ? 2 : 1];
  EXPECT_EQ(mine.first, "   1 PAT001");
  EXPECT_EQ(mine.eighth, "   8 CLAV78") << "names as the bank windows show them";
  EXPECT_EQ(mine.twentieth, "  20 PAT020");
  EXPECT_EQ(mine.twentyFirst, "  21 PAT021");
  EXPECT_EQ(mine.fortieth, "  40 PAT040");
  EXPECT_EQ(looks[real ? 3 : 2].first, " Not a bank") << "NOTES.TXT";
  EXPECT_EQ(Text(40, 10, 10), "UNDERNEATH") << "the screen under the box put back";
  EXPECT_EQ(heap::BlocksInUse(), 0u);
}

// The marked text lies where the box of names would cover it, so finding it unchanged while the
// chooser is open shows that no box was drawn.
TEST_F(PromptTest, ChoosersOfOtherFilesShowNoNames) {
  tmp.Write("MACROS/SETUP.VDM", std::string("x"));
  toolbox::PutString(40, 10, "UNDERNEATH", 0x1F);
  std::string box;
  At(5, [&] { box = Text(40, 10, 10); });
  host.After(10);
  host.Key(27);
  ui::ChooseFile("C:\\MACROS\\*.VDM");
  EXPECT_EQ(box, "UNDERNEATH");
}

TEST_F(PromptTest, ChooserWithoutMatchesOrMemory) {
  // No key is queued here: without a match the chooser returns its notice as the answer and opens
  // no list to wait on.
  EXPECT_EQ(ui::ChooseFile("C:\\*.ESQ").str(), ui::kNoFilesFound);
  // The bank-load question says so and answers nothing.
  host.Type("*.XYZ\r");
  host.After(10);
  host.Key(13);
  std::string message;
  At(5, [&] { message = Text(2, 1, 15); });
  toolbox::Str70 name;
  ui::AskFileName(name, ui::kBankToLoad);
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(message, "No files found.");

  // A matching file has to exist, or the chooser would answer that none was found and never come
  // to need memory for a list.
  tmp.Write("A.ESQ", std::string("x"));
  heap::SetLimit(heap::BlocksInUse() + 3999);
  host.After(10);
  host.Key(13);
  At(5, [&] { message = Text(2, 1, 14); });
  // Running out of memory gives an empty name, unlike the notice for no matches, and the message
  // waits for the ENTER queued above.
  EXPECT_TRUE(ui::ChooseFile("C:\\*.ESQ").empty());
  EXPECT_EQ(message, "Out of memory.");
}

}  // namespace
}  // namespace uitest
