// The console writer: window, cursor, colours, wrap and scroll, clearing, line input, and the
// two output paths.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/host/headless.h"
#include "platform/machine/console.h"
#include "platform/machine/machine.h"
#include "platform/machine/video.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    console::ResetForTests();
    machine::SetHost(&host);
  }
  void TearDown() override { machine::ResetForTests(); }
  headless::HeadlessHost host;
};

TEST_F(Console, WritingWrapsAtTheWindowsRightEdgeToItsLeftColumn) {
  console::Window(11, 5, 20, 8);
  console::Write("0123456789AB");
  EXPECT_EQ(host.Text(11, 5, 10), "0123456789");
  EXPECT_EQ(host.Text(11, 6, 2), "AB");
  EXPECT_EQ(host.Char(21, 5), ' ');  // nothing outside the window
  EXPECT_EQ(console::WhereX(), 3);
  EXPECT_EQ(console::WhereY(), 2);
  EXPECT_EQ(host.CursorColumn(), 13);
  EXPECT_EQ(host.CursorRow(), 6);
}

TEST_F(Console, LinesBeyondTheBottomScrollOnlyTheWindow) {
  std::memset(video::ColourBuffer(), 0, 4000);
  for (int i = 0; i < 4000; i += 2) video::ColourBuffer()[i] = '.';
  console::Window(3, 2, 6, 4);
  console::TextBackground(1);
  console::WriteLn("one");
  console::WriteLn("two");
  console::WriteLn("six");
  console::Write("ten");
  EXPECT_EQ(host.Text(3, 2, 4), "two.");  // written over the dots, then moved up
  EXPECT_EQ(host.Text(3, 3, 4), "six.");
  EXPECT_EQ(host.Text(3, 4, 4), "ten ");
  EXPECT_EQ(host.Attr(6, 4), 0x17);  // the new row is cleared in the text attribute
  // Around the window nothing moved.
  EXPECT_EQ(host.Text(2, 1, 6), "......");
  EXPECT_EQ(host.Char(2, 3), '.');
  EXPECT_EQ(host.Char(7, 3), '.');
  EXPECT_EQ(host.Text(2, 5, 6), "......");
}

TEST_F(Console, ControlCharactersMoveTheCursorInsideTheWindow) {
  console::Window(10, 10, 30, 12);
  console::Write("abc\b\bX\rY\nZ\a");
  EXPECT_EQ(host.Text(10, 10, 3), "YXc");
  EXPECT_EQ(host.Char(11, 11), 'Z');  // LF keeps the column
  EXPECT_EQ(video::BellCount(), 1);
  console::Write("\r\b");  // no way left past the window
  EXPECT_EQ(console::WhereX(), 1);
}

TEST_F(Console, TextColourAndBackgroundSetTheirOwnBits) {
  console::TextBackground(4);
  console::TextColor(14);
  EXPECT_EQ(console::consoleState.textAttr, 0x4E);
  console::TextColor(2 + 128);
  EXPECT_EQ(console::consoleState.textAttr, 0xC2);
  console::TextBackground(9);  // only three bits of background
  EXPECT_EQ(console::consoleState.textAttr, 0x92);
}

TEST_F(Console, ClearingStaysInsideTheWindow) {
  for (int i = 0; i < 4000; i += 2) video::ColourBuffer()[i] = '#';
  console::Window(5, 5, 9, 6);
  console::TextBackground(2);
  console::GotoXY(3, 2);
  console::ClrEol();
  EXPECT_EQ(host.Text(5, 6, 6), "##   #");
  EXPECT_EQ(console::WhereX(), 3);
  console::ClrScr();
  EXPECT_EQ(host.Text(4, 5, 7), "#     #");
  EXPECT_EQ(host.Attr(5, 5), 0x27);
  EXPECT_EQ(host.Char(5, 7), '#');
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 1);
}

TEST_F(Console, BadWindowsAndPositionsAreIgnored) {
  console::Window(5, 5, 20, 10);
  console::GotoXY(2, 2);
  console::Window(0, 1, 10, 10);
  console::Window(10, 1, 5, 10);
  console::Window(1, 1, 81, 25);
  EXPECT_EQ(console::consoleState.windMinX, 4);
  EXPECT_EQ(console::consoleState.windMaxY, 9);
  console::GotoXY(17, 1);  // one past the right edge
  EXPECT_EQ(console::WhereX(), 2);
  EXPECT_EQ(console::WhereY(), 2);
}

// The same output through video memory and through the BIOS gives the same screen.
TEST_F(Console, DirectAndBiosOutputGiveTheSameScreen) {
  auto script = [] {
    console::Window(2, 3, 12, 6);
    console::TextColor(15);
    console::TextBackground(1);
    console::ClrScr();
    console::WriteLn("first line wraps around");
    console::Write("x\by");
    console::GotoXY(5, 1);
    console::ClrEol();
    for (int i = 0; i < 5; ++i) console::WriteLn("scroll");
  };
  std::vector<uint8_t> screens[2];
  int cursor[2][2];
  for (int path = 0; path < 2; ++path) {
    machine::ResetForTests();
    console::ResetForTests();
    console::SetDirectVideo(path == 0);
    script();
    screens[path].assign(video::ColourBuffer(), video::ColourBuffer() + 4000);
    cursor[path][0] = console::WhereX();
    cursor[path][1] = console::WhereY();
  }
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_EQ(cursor[0][0], cursor[1][0]);
  EXPECT_EQ(cursor[0][1], cursor[1][1]);
  EXPECT_EQ(screens[0][(2 * 80 + 1) * 2 + 1], 0x1F);  // the script did draw
}

struct SnowCase {
  bool direct;
  bool checkSnow;
  video::Adapter adapter;
  bool waits;
};

TEST_F(Console, OnlyDirectWritesToAColourBufferWaitForTheRetrace) {
  const SnowCase cases[] = {
      {true, true, video::Adapter::kCga, true},
      {true, false, video::Adapter::kCga, false},
      {false, true, video::Adapter::kCga, false},
      {true, true, video::Adapter::kMonochrome, false},
  };
  for (const SnowCase& c : cases) {
    machine::ResetForTests();
    console::ResetForTests();
    video::SetAdapter(c.adapter);
    console::SetDirectVideo(c.direct);
    console::SetCheckSnow(c.checkSnow);
    video::ResetStatusReads();
    console::Write("snow");
    EXPECT_EQ(video::StatusReads() > 0, c.waits) << c.direct << c.checkSnow << static_cast<int>(c.adapter);
    EXPECT_EQ(video::DisplayedPage()[0], 's');
  }
}

TEST_F(Console, ReadLnEchoesAndEditsTheLine) {
  console::GotoXY(1, 3);
  host.Type("abc\bd");
  host.Extended(headless::keys::kLeft);
  host.Type("e\r");
  EXPECT_EQ(console::ReadLn(10), "abde");
  EXPECT_EQ(host.Text(1, 3, 5), "abde ");
  EXPECT_EQ(console::WhereY(), 4);
  EXPECT_EQ(console::WhereX(), 1);
}

TEST_F(Console, ReadLnTakesAtMostItsLengthAndEscClearsTheLine) {
  host.Type("12345");
  host.Key(27);
  host.Type("abcdefg\r");
  EXPECT_EQ(console::ReadLn(4), "abcd");
  EXPECT_EQ(host.Text(1, 1, 6), "abcd  ");
}

TEST_F(Console, BackspaceTakesBackAcrossAWrap) {
  console::Window(1, 1, 4, 5);
  host.Type("abcde\b\b\r");
  EXPECT_EQ(console::ReadLn(20), "abc");
  EXPECT_EQ(host.Text(1, 1, 4), "abc ");
  EXPECT_EQ(host.Char(1, 2), ' ');
}

TEST_F(Console, TextModeResetsTheWindow) {
  console::Window(5, 5, 10, 10);
  console::TextMode(3);
  EXPECT_EQ(console::consoleState.windMinX, 0);
  EXPECT_EQ(console::consoleState.windMaxX, 79);
  EXPECT_EQ(console::consoleState.windMaxY, 24);
}

}  // namespace
