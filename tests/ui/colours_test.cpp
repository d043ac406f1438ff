// Display modes and colour schemes, the colour switch in coloured text.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

class ColoursTest : public ScreenTest {};

TEST_F(ColoursTest, EachModeLoadsItsRolesAndBorder) {
  const struct {
    uint8_t mode;
    uint8_t bankText, highlight, error, border, helpFrame;
  } cases[] = {
      {Color, 0x06, 0x4E, 0x4F, 0x00, 0x0F},
      {FullColor, 0x1F, 0x4E, 0x4F, 0x01, 0x0F},
      {Monochrome, 0x07, 0x09, 0x70, 0x00, 0x0F},
      {OneColor, 0x07, 0x70, 0x70, 0x00, 0x0F},
  };
  for (const auto& c : cases) {
    LoadColourScheme(c.mode);
    EXPECT_EQ(colours.bankText, c.bankText) << int(c.mode);
    EXPECT_EQ(colours.highlight, c.highlight) << int(c.mode);
    EXPECT_EQ(colours.error, c.error) << int(c.mode);
    EXPECT_EQ(colours.helpFrame, c.helpFrame) << int(c.mode);
    EXPECT_EQ(host.Screen().border, c.border) << int(c.mode);
  }
  EXPECT_EQ(displayModes[FullColor - 1].shownAs, "Full color");
  EXPECT_EQ(displayModes[OneColor - 1].menuItem, "OneColor");
}

TEST_F(ColoursTest, DefaultModeFollowsTheVideoMode) {
  EXPECT_EQ(DefaultDisplayMode(), FullColor);
  video::SetAdapter(video::Adapter::kMonochrome);
  EXPECT_EQ(DefaultDisplayMode(), Monochrome);
  machine::BiosDataArea()[0x49] = 4;
  EXPECT_EQ(DefaultDisplayMode(), OneColor);
}

TEST_F(ColoursTest, WriteColouredSwitchesAtEach255) {
  SetColour(0x1E);
  console::GotoXY(1, 5);
  WriteColoured("ab\xFF\x4F" "cd\xFF\x07" "e");
  EXPECT_EQ(Text(1, 5, 6), "abcde ");
  EXPECT_EQ(Attr(1, 5), 0x1E);
  EXPECT_EQ(Attr(3, 5), 0x4F);
  EXPECT_EQ(Attr(5, 5), 0x07);
  SetColour(0x9C);
  EXPECT_EQ(console::consoleState.textAttr, 0x9C);
}

}  // namespace
}  // namespace uitest
