#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/termrender.h"

namespace {

using termrender::Colours;

// A small terminal: enough of ECMA-48 and xterm to read back what the renderer writes.
// Anything else it is sent fails the test, so the renderer cannot slip in a sequence the
// model does not know.
struct Model {
  struct Colour {
    int kind = 0;  // 0 default, 16, 256, 24
    int value = 0;
    bool operator==(const Colour&) const = default;
  };
  struct Cell {
    std::string glyph = " ";
    Colour fg, bg;
    bool blink = false;
    bool underline = false;
  };
  int columns, rows;
  std::vector<Cell> cells;
  int row = 0, column = 0;
  bool pendingWrap = false;
  Cell pen;
  bool cursorVisible = true;
  int cursorShape = 0;
  bool scrolled = false;

  Model(int c, int r) : columns(c), rows(r), cells(c * r) {}

  Cell& At(int r, int c) { return cells[r * columns + c]; }
  std::string RowText(int r) {
    std::string s;
    for (int c = 0; c < columns; ++c) s += At(r, c).glyph;
    return s;
  }

  void Put(const std::string& glyph) {
    if (pendingWrap) {
      column = 0;
      pendingWrap = false;
      if (++row >= rows) {
        scrolled = true;
        row = rows - 1;
      }
    }
    Cell& cell = At(row, column);
    cell = pen;
    cell.glyph = glyph;
    if (column + 1 >= columns) pendingWrap = true;
    else ++column;
  }

  void Sgr(const std::vector<int>& p) {
    if (p.empty()) {
      pen = Cell();
      return;
    }
    for (size_t i = 0; i < p.size(); ++i) {
      int n = p[i];
      if (n == 0) pen = Cell();
      else if (n == 4) pen.underline = true;
      else if (n == 24) pen.underline = false;
      else if (n == 5) pen.blink = true;
      else if (n == 25) pen.blink = false;
      else if (n >= 30 && n <= 37) pen.fg = {16, n - 30};
      else if (n >= 90 && n <= 97) pen.fg = {16, n - 90 + 8};
      else if (n >= 40 && n <= 47) pen.bg = {16, n - 40};
      else if (n >= 100 && n <= 107) pen.bg = {16, n - 100 + 8};
      else if (n == 39) pen.fg = {};
      else if (n == 49) pen.bg = {};
      else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
        (n == 38 ? pen.fg : pen.bg) = {256, p[i + 2]};
        i += 2;
      } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
        int rgb = p[i + 2] * 65536 + p[i + 3] * 256 + p[i + 4];  // (GCC 12's UBSan mangles shifts here)
        (n == 38 ? pen.fg : pen.bg) = {24, rgb};
        i += 4;
      } else {
        ADD_FAILURE() << "SGR " << n;
      }
    }
  }

  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char b = bytes[i];
      if (b == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI is expected";
        size_t j = i + 2;
        std::string priv;
        if (j < bytes.size() && bytes[j] == '?') priv = bytes[j++];
        std::vector<int> params;
        std::string num;
        bool any = false;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
          any = true;
          if (bytes[j] == ';') {
            params.push_back(num.empty() ? 0 : std::stoi(num));
            num.clear();
          } else {
            num += bytes[j];
          }
          ++j;
        }
        if (any) params.push_back(num.empty() ? 0 : std::stoi(num));
        std::string inter;
        while (j < bytes.size() && bytes[j] == ' ') inter += bytes[j++];
        ASSERT_LT(j, bytes.size()) << "unfinished sequence";
        char final = bytes[j];
        i = j + 1;
        auto p = [&](size_t k, int missing) { return k < params.size() && params[k] ? params[k] : missing; };
        if (priv == "?") {
          ASSERT_EQ(params.size(), 1u);
          if (params[0] == 25 && final == 'h') cursorVisible = true;
          else if (params[0] == 25 && final == 'l') cursorVisible = false;
          else ADD_FAILURE() << "private mode " << params[0] << final;
        } else if (inter == " " && final == 'q') {
          cursorShape = p(0, 0);
        } else if (final == 'H') {
          row = p(0, 1) - 1;
          column = p(1, 1) - 1;
          ASSERT_LT(row, rows);
          ASSERT_LT(column, columns);
          pendingWrap = false;
        } else if (final == 'C') {
          column = std::min(columns - 1, column + p(0, 1));
          pendingWrap = false;
        } else if (final == 'D') {
          column = std::max(0, column - p(0, 1));
          pendingWrap = false;
        } else if (final == 'm') {
          Sgr(params);
        } else if (final == 'J' && p(0, 0) == 2) {
          for (Cell& c : cells) {
            c = Cell();
            c.bg = pen.bg;
          }
        } else {
          ADD_FAILURE() << "CSI final " << final;
        }
        continue;
      }
      if (b == '\r') {
        column = 0;
        pendingWrap = false;
        ++i;
        continue;
      }
      if (b == '\n') {
        if (++row >= rows) {
          scrolled = true;
          row = rows - 1;
        }
        ++i;
        continue;
      }
      ASSERT_GE(b, 0x20) << "control byte " << int(b);
      size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      ASSERT_LE(i + length, bytes.size());
      Put(bytes.substr(i, length));
      i += length;
    }
  }
};

// PC colour numbers (bit 0 blue, 1 green, 2 red, 3 bright) to the ANSI numbers (bit 0 red,
// 1 green, 2 blue, 3 bright), spelled out by name.
enum Ansi { kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };
constexpr int kAnsiOfPcByName[16] = {
    kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kYellow, kWhite,
    8 + kBlack, 8 + kBlue, 8 + kGreen, 8 + kCyan, 8 + kRed, 8 + kMagenta, 8 + kYellow, 8 + kWhite,
};

// The VGA palette: each colour bit is 0xAA, the bright bit adds 0x55, and brown (6) has its
// green halved.
int VgaRgb(int pc) {
  int bright = (pc & 8) ? 0x55 : 0;
  int r = ((pc & 4) ? 0xAA : 0) + bright;
  int g = ((pc & 2) ? 0xAA : 0) + bright;
  int b = ((pc & 1) ? 0xAA : 0) + bright;
  if (pc == 6) g = 0x55;
  return (r << 16) | (g << 8) | b;
}

Model::Colour Expected(int pc, Colours colours) {
  switch (colours) {
    case Colours::k16: return {16, kAnsiOfPcByName[pc]};
    case Colours::k256: return {256, termrender::kPaletteOfPc[pc]};
    case Colours::kDirect: return {24, VgaRgb(pc)};
  }
  return {};
}

host::Screen MakeScreen(uint16_t fill = 0x0720) {
  host::Screen s{};
  for (uint16_t& c : s.cells) c = fill;
  s.cursorColumn = 0;
  s.cursorRow = 0;
  s.cursorStart = 0x20;  // hidden
  s.cursorEnd = 0;
  s.border = 0;
  s.blink = true;
  s.monochrome = false;
  return s;
}

// Every character, and attributes that run through all colours.
host::Screen PatternScreen() {
  host::Screen s = MakeScreen();
  for (int i = 0; i < host::kColumns * host::kRows; ++i) {
    uint8_t ch = static_cast<uint8_t>(i);
    uint8_t attr = static_cast<uint8_t>((i / 3) & 0x7F);
    s.cells[i] = static_cast<uint16_t>(attr << 8 | ch);
  }
  return s;
}

void ExpectCellsMatch(Model& m, const host::Screen& s, Colours colours) {
  for (int r = 0; r < host::kRows; ++r) {
    for (int c = 0; c < host::kColumns; ++c) {
      uint16_t cell = s.cells[r * host::kColumns + c];
      uint8_t ch = cell & 0xFF, attr = cell >> 8;
      Model::Cell& got = m.At(r, c);
      termrender::Pen pen = termrender::PenOf(attr, s.blink, s.monochrome);
      ASSERT_EQ(got.bg, Expected(pen.bg, colours)) << r << "," << c << " attr " << int(attr);
      // A blank that is not underlined shows its background alone: the erase may have left it,
      // as a blank of whatever pen.
      if ((ch == 0 || ch == ' ' || ch == 0xFF) && !pen.underline) {
        ASSERT_TRUE(got.glyph == " " || got.glyph == std::string(cp437::Glyph(ch))) << r << "," << c;
        continue;
      }
      ASSERT_EQ(got.glyph, std::string(cp437::Glyph(ch))) << r << "," << c;
      ASSERT_EQ(got.fg, Expected(pen.fg, colours)) << r << "," << c << " attr " << int(attr);
      ASSERT_EQ(got.blink, pen.blink) << r << "," << c;
    }
  }
}

struct Fixture {
  termrender::Shown shown;
  Model model;
  Colours colours;
  Fixture(int columns, int rows, Colours c) : model(columns, rows), colours(c) {
    termrender::Resize(shown, columns, rows);
  }
  std::string Show(const host::Screen& s) {
    std::string out;
    termrender::Render(shown, s, colours, out);
    model.Feed(out);
    return out;
  }
};

TEST(TermRender, FullRepaintGivesEveryCell) {
  for (Colours colours : {Colours::k16, Colours::k256, Colours::kDirect}) {
    Fixture f(80, 25, colours);
    host::Screen s = PatternScreen();
    f.Show(s);
    ExpectCellsMatch(f.model, s, colours);
    EXPECT_FALSE(f.model.scrolled);
  }
}

TEST(TermRender, NothingChangedSendsNothing) {
  Fixture f(80, 25, Colours::k256);
  host::Screen s = PatternScreen();
  f.Show(s);
  EXPECT_EQ(f.Show(s), "");
}

TEST(TermRender, OneCellChangeIsSmallAndRight) {
  for (Colours colours : {Colours::k16, Colours::k256, Colours::kDirect}) {
    Fixture f(80, 25, colours);
    host::Screen s = PatternScreen();
    f.Show(s);
    const int cells[][2] = {{0, 0}, {40, 12}, {79, 24}, {79, 0}, {0, 24}, {41, 12}};
    for (const auto& rc : cells) {
      s.cells[rc[1] * 80 + rc[0]] = 0x1FC9;  // bright white on blue, ╔
      std::string out = f.Show(s);
      EXPECT_LE(out.size(), colours == Colours::kDirect ? 48u : 32u) << rc[0] << "," << rc[1];
      ExpectCellsMatch(f.model, s, colours);
    }
  }
}

TEST(TermRender, RowChange) {
  Fixture f(80, 25, Colours::k256);
  host::Screen s = PatternScreen();
  f.Show(s);
  for (int c = 0; c < 80; ++c) s.cells[10 * 80 + c] = static_cast<uint16_t>(0x7000 | ('A' + c % 26));
  std::string out = f.Show(s);
  EXPECT_LT(out.size(), 120u);
  ExpectCellsMatch(f.model, s, Colours::k256);
  EXPECT_EQ(f.model.RowText(10).substr(0, 26), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// The patch cursor moving down a window: the highlight leaves one name and lands on the one
// below. The renderer goes down with a line feed and back along the row instead of an absolute
// position, and from the end of a row to the start of the next with LF CR.
TEST(TermRender, TheRowBelowIsReachedWithALineFeed) {
  for (Colours colours : {Colours::k16, Colours::k256}) {
    Fixture f(80, 25, colours);
    host::Screen s = PatternScreen();
    f.Show(s);
    for (int c = 2; c < 8; ++c) {
      s.cells[4 * 80 + c] = static_cast<uint16_t>(0x1F00 | ('a' + c));
      s.cells[5 * 80 + c] = static_cast<uint16_t>(0x4E00 | ('m' + c));
    }
    std::string out = f.Show(s);
    EXPECT_NE(out.find("\n\x1b[6D"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[6;3H"), std::string::npos) << out;
    ExpectCellsMatch(f.model, s, colours);
    // A row changed from its first column, after a change that ended further right.
    s.cells[7 * 80 + 70] = 0x2F41;
    s.cells[8 * 80 + 0] = 0x2F42;
    out = f.Show(s);
    EXPECT_NE(out.find("\n\r"), std::string::npos) << out;
    ExpectCellsMatch(f.model, s, colours);
  }
}

TEST(TermRender, ScatteredChangesOnAWideTerminal) {
  Fixture f(132, 40, Colours::k16);
  host::Screen s = PatternScreen();
  f.Show(s);
  for (int i = 0; i < 2000; i += 37) s.cells[i] = static_cast<uint16_t>(0x4E00 | (i & 0xFF));
  f.Show(s);
  ExpectCellsMatch(f.model, s, Colours::k16);
}

TEST(TermRender, AttributeTableCellByCell) {
  // Blink on: 16 foregrounds x 8 backgrounds, bit 7 blinking.
  for (bool blink : {true, false}) {
    for (Colours colours : {Colours::k16, Colours::k256, Colours::kDirect}) {
      Fixture f(80, 25, colours);
      host::Screen s = MakeScreen();
      s.blink = blink;
      for (int a = 0; a < 256; ++a) s.cells[a] = static_cast<uint16_t>(a << 8 | 'x');
      f.Show(s);
      for (int a = 0; a < 256; ++a) {
        Model::Cell& got = f.model.At(a / 80, a % 80);
        int fg = a & 15;
        int bg = (a >> 4) & 7;
        if (!blink && (a & 0x80)) bg += 8;
        EXPECT_EQ(got.fg, Expected(fg, colours)) << "attr " << a;
        EXPECT_EQ(got.bg, Expected(bg, colours)) << "attr " << a;
        EXPECT_EQ(got.blink, blink && (a & 0x80)) << "attr " << a;
      }
    }
  }
}

TEST(TermRender, PaletteEntriesAreTheNearest) {
  // xterm's 256-colour palette: a 6x6x6 cube from 16, a grey ramp from 232.
  auto rgb = [](int index) {
    if (index >= 232) {
      int v = 8 + 10 * (index - 232);
      return (v << 16) | (v << 8) | v;
    }
    const int level[6] = {0, 95, 135, 175, 215, 255};
    int i = index - 16;
    return (level[i / 36] << 16) | (level[i / 6 % 6] << 8) | level[i % 6];
  };
  auto distance = [](int a, int b) {
    int d = 0;
    for (int shift : {16, 8, 0}) {
      int x = ((a >> shift) & 255) - ((b >> shift) & 255);
      d += x * x;
    }
    return d;
  };
  for (int pc = 0; pc < 16; ++pc) {
    int want = VgaRgb(pc);
    int best = 16;
    for (int i = 16; i < 256; ++i)
      if (distance(rgb(i), want) < distance(rgb(best), want)) best = i;
    EXPECT_EQ(distance(rgb(termrender::kPaletteOfPc[pc]), want), distance(rgb(best), want)) << "colour " << pc;
  }
}

TEST(TermRender, MonochromeAttributes) {
  struct Case {
    uint8_t attr;
    int fg, bg;
    bool underline;
  };
  const Case cases[] = {
      {0x07, 7, 0, false}, {0x0F, 15, 0, false}, {0x70, 0, 7, false},
      {0x01, 7, 0, true},  {0x09, 15, 0, true},  {0x00, 0, 0, false},
  };
  for (const Case& c : cases) {
    termrender::Pen pen = termrender::PenOf(c.attr, true, true);
    EXPECT_EQ(pen.fg, c.fg) << int(c.attr);
    EXPECT_EQ(pen.bg, c.bg) << int(c.attr);
    EXPECT_EQ(pen.underline, c.underline) << int(c.attr);
  }
  Fixture f(80, 25, Colours::k16);
  host::Screen s = MakeScreen();
  s.monochrome = true;
  s.cells[0] = 0x0141;
  f.Show(s);
  EXPECT_TRUE(f.model.At(0, 0).underline);
  s.cells[0] = 0x0741;
  f.Show(s);
  EXPECT_FALSE(f.model.At(0, 0).underline);
}

TEST(TermRender, CursorShapeAndPlace) {
  Fixture f(80, 25, Colours::k16);
  host::Screen s = MakeScreen();
  s.cursorStart = 6;
  s.cursorEnd = 7;
  s.cursorColumn = 10;
  s.cursorRow = 3;
  f.Show(s);
  EXPECT_TRUE(f.model.cursorVisible);
  EXPECT_EQ(f.model.cursorShape, 3);  // blinking underline
  EXPECT_EQ(f.model.row, 3);
  EXPECT_EQ(f.model.column, 10);
  s.cursorStart = 4;  // half block
  s.cursorColumn = 11;
  f.Show(s);
  EXPECT_EQ(f.model.cursorShape, 1);  // blinking block
  EXPECT_EQ(f.model.column, 11);
  s.cursorStart = 0x20;
  f.Show(s);
  EXPECT_FALSE(f.model.cursorVisible);
  s.cursorStart = 0x0B;  // the monochrome underline
  s.cursorEnd = 0x0C;
  f.Show(s);
  EXPECT_TRUE(f.model.cursorVisible);
  EXPECT_EQ(f.model.cursorShape, 3);
}

TEST(TermRender, CursorStaysWhereTheProgramPutItAfterDrawing) {
  Fixture f(80, 25, Colours::k16);
  host::Screen s = MakeScreen();
  s.cursorStart = 6;
  s.cursorEnd = 7;
  s.cursorColumn = 5;
  s.cursorRow = 20;
  f.Show(s);
  s.cells[79] = 0x0741;
  f.Show(s);
  EXPECT_EQ(f.model.row, 20);
  EXPECT_EQ(f.model.column, 5);
  EXPECT_EQ(f.model.At(0, 79).glyph, "A");
}

// Writing the last column of the terminal leaves its cursor waiting to wrap; a relative move
// from there would land one cell off.
TEST(TermRender, CursorAfterWritingTheLastColumn) {
  Fixture f(80, 25, Colours::k16);
  host::Screen s = MakeScreen();
  s.cursorStart = 6;
  s.cursorEnd = 7;
  s.cursorColumn = 79;
  s.cursorRow = 5;
  f.Show(s);
  s.cells[5 * 80 + 79] = 0x0742;
  f.Show(s);
  EXPECT_EQ(f.model.At(5, 79).glyph, "B");
  EXPECT_EQ(f.model.row, 5);
  EXPECT_EQ(f.model.column, 79);
  EXPECT_FALSE(f.model.pendingWrap);
}

TEST(TermRender, BorderAroundTheScreen) {
  Fixture f(100, 30, Colours::k16);
  host::Screen s = MakeScreen();
  s.border = 1;  // blue
  f.Show(s);
  EXPECT_EQ(f.model.At(0, 80).bg, (Model::Colour{16, kBlue}));
  EXPECT_EQ(f.model.At(24, 99).bg, (Model::Colour{16, kBlue}));
  EXPECT_EQ(f.model.At(29, 0).bg, (Model::Colour{16, kBlue}));
  EXPECT_EQ(f.model.At(29, 99).bg, (Model::Colour{16, kBlue}));
  EXPECT_EQ(f.model.At(24, 79).bg, (Model::Colour{16, kBlack}));
  s.border = 4;  // a new border colour repaints it
  f.Show(s);
  EXPECT_EQ(f.model.At(29, 99).bg, (Model::Colour{16, kRed}));
  ExpectCellsMatch(f.model, s, Colours::k16);
}

// The area around the screen costs the same bytes whatever the window's size, up to sizes no
// terminal has (taken at the largest side a terminal can mean).
TEST(TermRender, AFullRepaintIsTheSameBytesAtAnySize) {
  host::Screen s = PatternScreen();
  s.border = 2;
  auto repaint = [&](int columns, int rows) {
    termrender::Shown shown;
    termrender::Resize(shown, columns, rows);
    std::string out;
    termrender::Render(shown, s, Colours::k256, out);
    return out;
  };
  std::string small = repaint(81, 26);
  EXPECT_LT(small.size(), 20000u);
  for (int side : {100, 10000, 30000, 65535, 1 << 30}) EXPECT_EQ(repaint(side, side), small) << side;
}

TEST(TermRender, TooSmallShowsANoticeUntilLargeEnough) {
  Fixture f(70, 20, Colours::k16);
  host::Screen s = PatternScreen();
  std::string out = f.Show(s);
  EXPECT_NE(out.find("70 x 20"), std::string::npos);
  EXPECT_EQ(f.model.RowText(0).substr(0, 45), "Voxdesk needs a terminal of at least 80 x 25;");
  EXPECT_EQ(f.model.RowText(1).substr(0, 21), "this one is 70 x 20. ");
  EXPECT_FALSE(f.model.cursorVisible);
  EXPECT_EQ(f.Show(s), "");  // stays up without being sent again
  Fixture g(80, 25, Colours::k16);
  termrender::Resize(f.shown, 80, 25);
  std::string repaint;
  termrender::Render(f.shown, s, Colours::k16, repaint);
  g.model.Feed(repaint);
  ExpectCellsMatch(g.model, s, Colours::k16);
}

// A full repaint erases the window in the border colour and writes only what the erase did
// not give: the blanks on that colour cost nothing, blanks on another background are written.
TEST(TermRender, FullRepaintLeavesTheEraseItsBlanks) {
  for (Colours colours : {Colours::k16, Colours::k256, Colours::kDirect}) {
    Fixture f(80, 25, colours);
    host::Screen s = MakeScreen(0x1F20);  // bright white on blue, the border blue as well
    s.border = 1;
    const char* word = "VOXDESK";
    for (size_t i = 0; i < std::strlen(word); ++i) s.cells[5 * 80 + 30 + i] = static_cast<uint16_t>(0x1E00 | word[i]);
    for (int c = 0; c < 10; ++c) s.cells[10 * 80 + c] = 0x3000;  // blanks on cyan, a 0 among them
    std::string out = f.Show(s);
    ExpectCellsMatch(f.model, s, colours);
    EXPECT_LE(out.size(), 120u) << "the erase, the word, the cyan blanks and the cursor";
    EXPECT_EQ(f.Show(s), "") << "known as they are";
  }
}

TEST(TermRender, ResizeRepaintsEverything) {
  Fixture f(80, 25, Colours::k16);
  host::Screen s = PatternScreen();
  f.Show(s);
  termrender::Resize(f.shown, 90, 30);
  Model fresh(90, 30);
  std::string out;
  termrender::Render(f.shown, s, Colours::k16, out);
  fresh.Feed(out);
  ExpectCellsMatch(fresh, s, Colours::k16);
}

TEST(TermRender, FinalLinesForTheNormalScreen) {
  host::Screen s = MakeScreen();
  const char* banner = "Thank you";
  for (size_t i = 0; i < std::strlen(banner); ++i) s.cells[80 + 2 + i] = static_cast<uint16_t>(0x1E00 | banner[i]);
  std::string out;
  termrender::RenderLines(s, Colours::k16, out);
  Model m(80, 10);
  m.Feed(out);
  EXPECT_EQ(m.RowText(1).substr(0, 11), "  Thank you");
  EXPECT_EQ(m.At(1, 2).bg, (Model::Colour{16, kBlue}));
  EXPECT_EQ(m.At(1, 2).fg, (Model::Colour{16, 8 + kYellow}));
  EXPECT_EQ(m.row, 2);  // the cursor under the last line with anything on it
  EXPECT_EQ(m.column, 0);
  EXPECT_EQ(m.pen.bg, Model::Colour{});  // colours reset
  EXPECT_EQ(out.substr(out.size() - 6), "\x1b[0m\r\n");
}

// The closing banner is plain text (light grey on black): on the normal screen it takes the
// terminal's own colours, so a terminal with a white background shows no black bars; other
// colours stay as they were.
TEST(TermRender, PlainFinalLinesTakeTheTerminalsOwnColours) {
  host::Screen s = MakeScreen();
  const std::string banner = "Voxdesk: ESQ", warning = "ERROR";
  for (size_t i = 0; i < banner.size(); ++i) s.cells[80 + i] = static_cast<uint16_t>(0x0700 | banner[i]);
  for (size_t i = 0; i < warning.size(); ++i) s.cells[160 + i] = static_cast<uint16_t>(0x4F00 | warning[i]);
  for (size_t i = 0; i < banner.size(); ++i) s.cells[160 + 6 + i] = static_cast<uint16_t>(0x0700 | banner[i]);
  std::string out;
  termrender::RenderLines(s, Colours::k16, out);
  Model m(80, 10);
  m.Feed(out);
  EXPECT_EQ(m.RowText(1).substr(0, banner.size()), banner);
  const struct {
    int row, column;
    Model::Colour fg, bg;
  } cells[] = {
      {1, 0, {}, {}},                             // plain text, the terminal's colours
      {1, 4, {}, {}},                             // the blank inside it too
      {2, 0, {16, 8 + kWhite}, {16, kRed}},       // a coloured cell keeps its colours
      {2, 6, {}, {}},                             // plain again after it
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    EXPECT_EQ(m.At(c.row, c.column).fg, c.fg);
    EXPECT_EQ(m.At(c.row, c.column).bg, c.bg);
  }
}

}  // namespace
