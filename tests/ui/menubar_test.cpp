// The menu bar: layout, keys, letters, paging, help line, mouse, and the yes/no question.
#include "ui/menubar.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using namespace headless::keys;

// Three values that differ from one another, so a check of a run of cells tells bar, highlight and
// help text apart.
constexpr uint8_t kNormal = 0x71, kHigh = 0x4E, kHelp = 0x70;

// Run builds a menu at column 2, row 1 and returns what the menu answers. The tests queue their
// input first, because Run comes back only when the menu has ended, and then read the screen as it
// was left.
class MenuBarTest : public ScreenTest {
 protected:
  // The menu of `count` items and their help lines; the items given as their own help lines
  // show none.
  uint8_t Run(uint16_t& selection, const std::string_view* items, const std::string_view* helps, uint16_t count,
              uint8_t width = 78) {
    std::vector<ui::MenuItem> rows;
    for (uint16_t i = 0; i < count; ++i) rows.push_back({items[i], helps[i]});
    // The last value compares the two array pointers, not the texts: passing the same array twice
    // switches the help line off. With the default width of 78 the bar covers columns 2 to 79.
    ui::MenuLook look{2, 1, width, kNormal, kHigh, kHelp, helps != items};
    return ui::MenuBar(selection, rows, look);
  }
};

constexpr std::string_view kThree[] = {"Alpha", "Beta", "Gamma"};
constexpr std::string_view kThreeHelp[] = {"[Test] first", "[Test] second", "[Test] third"};

// Selections count from 1, so 2 is Beta. Alpha takes columns 2 to 6 and two blanks follow, which
// puts Beta at 9 to 12 and Gamma at 15. ESC returns 0.
TEST_F(MenuBarTest, DrawsItemsTwoBlanksApartWithTheCurrentOneHighlightedAndItsHelp) {
  uint16_t selection = 2;
  host.Key(kEsc);
  EXPECT_EQ(Run(selection, kThree, kThreeHelp, 3), 0);
  EXPECT_EQ(Text(2, 1, 18), "Alpha  Beta  Gamma");
  EXPECT_TRUE(AttrRun(2, 1, 7, kNormal));
  EXPECT_TRUE(AttrRun(9, 1, 4, kHigh));
  EXPECT_TRUE(AttrRun(13, 1, 67, kNormal));  // blanks to the right edge, column 79
  EXPECT_EQ(Text(20, 1, 60), std::string(60, ' '));
  EXPECT_EQ(Text(2, 2, 13), "[Test] second");
  EXPECT_TRUE(AttrRun(2, 2, 13, kHelp));
  EXPECT_TRUE(AttrRun(15, 2, 65, kNormal));
  EXPECT_EQ(selection, 2) << "ESC leaves the selection as it was";
}

// The answer is the letter of the chosen item, and the selection is written back with it. From 1,
// three Rights go 2, 3 and round to 1, which gives 'A'.
TEST_F(MenuBarTest, EnterChoosesTheCurrentItemAfterArrowsWrapAround) {
  const struct {
    std::vector<uint8_t> scans;
    uint8_t letter;
    uint16_t selection;
  } cases[] = {
      {{kRight}, 'B', 2},
      {{kRight, kRight, kRight}, 'A', 1},  // after the last comes the first
      {{kLeft}, 'G', 3},                   // before the first comes the last
      {{kEnd}, 'G', 3},
      {{kRight, kHome}, 'A', 1},
      {{kUp, kDown, kIns}, 'A', 1},  // ignored
  };
  for (const auto& c : cases) {
    uint16_t selection = 1;
    for (uint8_t s : c.scans) host.Extended(s);
    host.Key(kEnter);
    EXPECT_EQ(Run(selection, kThree, kThree, 3), c.letter);
    EXPECT_EQ(selection, c.selection);
  }
}

TEST_F(MenuBarTest, BlankMovesRightAndEscKeepsTheCallersSelection) {
  uint16_t selection = 3;
  host.Type("  ");
  host.Key(kEsc);
  EXPECT_EQ(Run(selection, kThree, kThree, 3), 0);
  EXPECT_EQ(selection, 3);
  // The blank moved the highlight from Gamma to Alpha to Beta before ESC.
  EXPECT_TRUE(AttrRun(9, 1, 4, kHigh));
  EXPECT_TRUE(AttrRun(2, 1, 5, kNormal));
}

// The search starts at the first item, not at the current one: from Save, item 4, the letter s
// lands on Song, item 2. Lower case is accepted and the answer comes back as a capital.
TEST_F(MenuBarTest, ALetterChoosesTheFirstItemWithItAndDigitsChooseDigitItems) {
  constexpr std::string_view twoS[] = {"Copy", "Song", "seQuence", "Save"};
  uint16_t selection = 4;
  host.Type("s");
  EXPECT_EQ(Run(selection, twoS, twoS, 4), 'S');
  EXPECT_EQ(selection, 2);
  EXPECT_TRUE(AttrRun(8, 1, 4, kHigh)) << "the chosen item is shown highlighted";

  constexpr std::string_view print[] = {"1", "2", "File"};
  for (char digit : {'1', '2'}) {
    // Put back to the third item each time, so that the digit itself has to move the selection.
    selection = 3;
    host.Key(static_cast<uint8_t>(digit));
    EXPECT_EQ(Run(selection, print, print, 3), digit);
    EXPECT_EQ(selection, digit - '0');
  }
  selection = 1;
  host.Type("xf");  // x names no item
  EXPECT_EQ(Run(selection, print, print, 3), 'F');
  EXPECT_EQ(selection, 3);
}

// The bar is 20 wide from column 2, so its help line owns columns 2 to 21. The marks in columns 1,
// 22 and 23 must survive.
TEST_F(MenuBarTest, HelpLineIsCutAtTheBarsWidth) {
  constexpr std::string_view items[] = {"One", "Two"};
  constexpr std::string_view helps[] = {"0123456789abcdefghijKLMNOP", "short"};
  toolbox::PutString(1, 2, std::string(80, '#'), 0x07);
  uint16_t selection = 1;
  host.Key(kEsc);
  Run(selection, items, helps, 2, 20);
  EXPECT_EQ(Text(1, 2, 23), "#0123456789abcdefghij##");
  // ESC left the selection at 1, so Right goes to Two. Its five-letter help must blank the other
  // 15 columns, or the end of the longer text would remain.
  host.Extended(kRight);
  host.Key(kEsc);
  Run(selection, items, helps, 2, 20);
  EXPECT_EQ(Text(1, 2, 23), "#short               ##");
  EXPECT_TRUE(AttrRun(7, 2, 15, kNormal));
}

TEST_F(MenuBarTest, MenuWithoutHelpTableLeavesTheSecondRowAlone) {
  toolbox::PutString(1, 2, std::string(80, '#'), 0x07);
  uint16_t selection = 1;
  host.Key(kEsc);
  Run(selection, kThree, kThree, 3);
  EXPECT_EQ(host.Row(2), std::string(80, '#'));
}

// Both keys return 0 just as ESC does, so a caller has to look at abortRequested to tell them
// apart. A macro becomes pending for Ctrl-E but not for F5, whose file is missing.
TEST_F(MenuBarTest, FunctionKeyAndCtrlEEndTheMenuWithAbort) {
  uint16_t selection = 1;
  host.Function(5);
  host.Key(' ');  // answers "F5.VDM macro does not exist."
  EXPECT_EQ(Run(selection, kThree, kThree, 3), 0);
  EXPECT_TRUE(ui::abortRequested);
  EXPECT_FALSE(ui::pendingMacro.pending);

  // Cleared by hand, so that the second half sees the flag raised by Ctrl-E and not the one left
  // by F5.
  ui::abortRequested = false;
  host.Key(5);
  EXPECT_EQ(Run(selection, kThree, kThree, 3), 0);
  EXPECT_TRUE(ui::abortRequested);
  EXPECT_TRUE(ui::pendingMacro.pending);
  EXPECT_EQ(ui::pendingMacro.name, "FromMenu$$$");
}

TEST_F(MenuBarTest, MouseMovesSidewaysAndClicksChooseOrLeave) {
  ui::MouseInit();
  ASSERT_TRUE(ui::mouseState.present);
  ui::MouseStart();
  uint16_t selection = 1;
  host.Mouse(40, 10);
  host.Mouse(41, 10);  // one column: 8 mickeys, Right
  host.Mouse(41, 12);  // two rows down: vertical movement is off in a menu
  // The left button counts as ENTER and takes Beta, where the sideways step has put the highlight.
  host.Click(41, 12);
  EXPECT_EQ(Run(selection, kThree, kThree, 3), 'B');
  EXPECT_EQ(selection, 2);
  EXPECT_TRUE(ui::mouseState.verticalMoves) << "turned on again after the menu";
  EXPECT_EQ(ui::mouseState.leftKey, 13);

  // The right button counts as ESC: the answer is 0 and the selection stays at 2.
  host.Click(41, 12, host::kRightButton);
  EXPECT_EQ(Run(selection, kThree, kThree, 3), 0);
  EXPECT_EQ(selection, 2);

  host.Mouse(41, 12, host::kLeftButton | host::kRightButton);
  host.Mouse(41, 12, 0);
  EXPECT_EQ(Run(selection, kThree, kThree, 3), 0);
  EXPECT_TRUE(ui::abortRequested) << "both buttons raise the abort in a menu";
}

// The letter x names no item here, so 'A' can come only from the menu's own setting of the left
// button. The caller's two keys must be back afterwards.
TEST_F(MenuBarTest, MenuRestoresTheCallersMouseKeys) {
  ui::MouseInit();
  ui::mouseState.leftKey = 'x';
  ui::mouseState.bothKey = 13;
  uint16_t selection = 1;
  host.Click(10, 10);
  EXPECT_EQ(Run(selection, kThree, kThree, 3), 'A') << "left button is ENTER inside the menu";
  EXPECT_EQ(ui::mouseState.leftKey, 'x');
  EXPECT_EQ(ui::mouseState.bothKey, 13);
}

// The highlight starts on Yes, so one Right and ENTER answer 'N'. The later click answers 'Y',
// which shows that the previous No is not remembered. Leaving with the right button gives 0, which
// is neither answer.
TEST_F(MenuBarTest, AskYesNoAsksOnTheTopRows) {
  host.Extended(kRight);
  host.Key(kEnter);
  EXPECT_EQ(ui::AskYesNo("Destroy bank?"), 'N');
  EXPECT_EQ(Text(2, 1, 7), "Yes  No");
  EXPECT_EQ(Text(2, 2, 13), "Destroy bank?");
  EXPECT_EQ(Attr(7, 1), ui::colours.highlight);
  EXPECT_EQ(Attr(2, 1), ui::colours.menuNormal);
  EXPECT_EQ(Attr(2, 2), ui::colours.status);

  ui::MouseInit();
  host.Click(5, 5);
  EXPECT_EQ(ui::AskYesNo("Sure?"), 'Y');
  host.Click(5, 5, host::kRightButton);
  EXPECT_EQ(ui::AskYesNo("Sure?"), 0);
  host.Type("n");
  EXPECT_EQ(ui::AskYesNo("Sure?"), 'N');
}

// A question about a long path keeps its end on its row, the path shortened from the left.
TEST_F(MenuBarTest, AskYesNoAboutALongPathKeepsItsEnd) {
  // The path has 58 characters and the text after it 24, together 82, while the row from column 2
  // to 79 holds 78.
  const std::string name = "C:\\HOME\\ALICE\\SYNTHS\\ENSONIQ\\BANKS\\DOWNLOADS\\2024\\PADS.ESQ";
  host.Type("n");
  EXPECT_EQ(ui::AskYesNo(name + " bank exists! Overwrite?"), 'N');
  std::string row = Text(2, 2, 78);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  EXPECT_TRUE(row.ends_with("\\PADS.ESQ bank exists! Overwrite?")) << row;
  EXPECT_TRUE(row.starts_with("...")) << row;
}

}  // namespace
}  // namespace uitest
