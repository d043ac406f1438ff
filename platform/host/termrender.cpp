#include "platform/host/termrender.h"

#include <algorithm>

#include "platform/host/cp437.h"

namespace termrender {

const uint8_t kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

const uint8_t kVgaRgb[16][3] = {
    {0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

// Colour cube entries (levels 0, 95, 135, 175, 215, 255) and grey ramp entries (8 + 10 n)
// nearest to each VGA colour.
const uint8_t kPaletteOfPc[16] = {16, 19, 34, 37, 124, 127, 130, 248,
                                  240, 63, 83, 87, 203, 207, 227, 231};

namespace {

constexpr int kScreenCells = host::kColumns * host::kRows;

bool Blank(uint8_t ch) { return ch == 0 || ch == ' ' || ch == 0xFF; }

void AppendNumber(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += buf[--len];
}

// Writes the SGR that turns the terminal's pen into `pen`.
void SetPen(Shown& shown, const Pen& pen, std::string& out) {
  if (shown.penKnown && shown.pen == pen) return;
  bool all = !shown.penKnown;
  out += "\x1b[";
  bool first = true;
  auto sep = [&] {
    if (!first) out += ';';
    first = false;
  };
  if (all) {
    sep();
    out += '0';
  }
  if (all || pen.fg != shown.pen.fg) {
    sep();
    AppendColour(out, pen.fg, false, shown.colours);
  }
  if (all || pen.bg != shown.pen.bg) {
    sep();
    AppendColour(out, pen.bg, true, shown.colours);
  }
  if (pen.blink != shown.pen.blink || (all && pen.blink)) {
    sep();
    out += pen.blink ? "5" : "25";
  }
  if (pen.underline != shown.pen.underline || (all && pen.underline)) {
    sep();
    out += pen.underline ? "4" : "24";
  }
  out += 'm';
  shown.pen = pen;
  shown.penKnown = true;
}

void AppendCup(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row > 0 || column > 0) AppendNumber(out, row + 1);
  if (column > 0) {
    out += ';';
    AppendNumber(out, column + 1);
  }
  out += 'H';
}

// The shortest way along the row the cursor stands on, from column `from` to `to`. `screen`
// gives the cells already in place between them (they may be written over again).
std::string AlongTheRow(const Shown& shown, const host::Screen* screen, int row, int from, int to) {
  if (from == to) return {};
  std::string best;
  if (to == 0) best = "\r";
  int gap = to - from;
  std::string step = "\x1b[";
  if (gap > 1 || gap < -1) AppendNumber(step, gap > 0 ? gap : -gap);
  step += gap > 0 ? 'C' : 'D';
  if (best.empty() || step.size() < best.size()) best = step;
  if (to > 0 && gap < 0) {
    std::string back = "\r\x1b[";
    if (to > 1) AppendNumber(back, to);
    back += 'C';
    if (back.size() < best.size()) best = back;
  }
  // Writing the cells between again can be shorter still when they share the pen.
  if (gap > 0 && gap <= 4 && screen && row < host::kRows && to <= host::kColumns) {
    std::string again;
    bool fits = true;
    for (int c = from; c < to && fits; ++c) {
      uint16_t cell = screen->cells[row * host::kColumns + c];
      fits = shown.penKnown && PenOf(cell >> 8, shown.blink, shown.monochrome) == shown.pen;
      again += cp437::Glyph(cell & 0xFF);
    }
    if (fits && again.size() < best.size()) best = again;
  }
  return best;
}

// Moves the terminal's cursor to (row, column), 0-based, the shortest way we know: an absolute
// position, a step along the row, or a line feed (the terminal is in raw mode: it goes down
// and stays in its column) and then along the next row.
void MoveTo(Shown& shown, const host::Screen* screen, int row, int column, std::string& out) {
  if (shown.cursorRow == row && shown.cursorColumn == column) return;
  std::string best;
  AppendCup(best, row, column);
  if (shown.cursorColumn >= 0 && shown.cursorRow >= 0) {
    if (shown.cursorRow == row) {
      std::string along = AlongTheRow(shown, screen, row, shown.cursorColumn, column);
      if (along.size() < best.size()) best = along;
    } else if (shown.cursorRow + 1 == row && row < shown.rows) {
      std::string down(1, '\n');
      down += AlongTheRow(shown, screen, row, shown.cursorColumn, column);
      if (down.size() < best.size()) best = down;
    }
  }
  out += best;
  shown.cursorRow = row;
  shown.cursorColumn = column;
}

// The cursor moved one cell right after a character; at the last column it waits to wrap and
// we no longer know where it is.
void Advance(Shown& shown) {
  if (++shown.cursorColumn >= shown.columns) shown.cursorRow = shown.cursorColumn = -1;
}

// A cell that the erase of the whole window in the border colour already shows: a blank on
// that background, not underlined.
bool ErasedAlready(const host::Screen& screen, uint16_t cell) {
  if (!Blank(cell & 0xFF)) return false;
  Pen pen = PenOf(cell >> 8, screen.blink, screen.monochrome);
  return pen.bg == (screen.border & 15) && !pen.underline;
}

void DrawCell(Shown& shown, const host::Screen& screen, int row, int column, std::string& out) {
  uint16_t cell = screen.cells[row * host::kColumns + column];
  MoveTo(shown, &screen, row, column, out);
  SetPen(shown, PenOf(cell >> 8, screen.blink, screen.monochrome), out);
  out += cp437::Glyph(cell & 0xFF);
  shown.cells[row * host::kColumns + column] = cell;
  Advance(shown);
}

// The PC cursor shape as DECSCUSR: a line at the foot of the cell is the underline, anything
// taller a block; both blink, as the PC's did. The Linux console has its own numbers, with a
// half block of its own.
int ShapeOf(const Shown& shown, const host::Screen& screen) {
  bool underline = screen.cursorStart + 1 >= screen.cursorEnd;
  if (shown.linuxConsole) return underline ? 2 : screen.cursorStart == 0 ? 6 : 4;
  return underline ? 3 : 1;
}

void PlaceCursor(Shown& shown, const host::Screen& screen, std::string& out) {
  bool visible = !(screen.cursorStart & 0x20) && screen.cursorRow < host::kRows &&
                 screen.cursorColumn < host::kColumns;
  if (!visible) {
    if (shown.cursorVisible != 0) out += "\x1b[?25l";
    shown.cursorVisible = 0;
    return;
  }
  int shape = ShapeOf(shown, screen);
  if (shown.cursorShape != shape) {
    out += shown.linuxConsole ? "\x1b[?" : "\x1b[";
    AppendNumber(out, shape);
    out += shown.linuxConsole ? "c" : " q";
    shown.cursorShape = shape;
  }
  MoveTo(shown, nullptr, screen.cursorRow, screen.cursorColumn, out);
  if (shown.cursorVisible != 1) out += "\x1b[?25h";
  shown.cursorVisible = 1;
}

}  // namespace

void AppendColour(std::string& out, uint8_t pc, bool background, Colours colours) {
  switch (colours) {
    case Colours::k16: {
      int ansi = kAnsiOfPc[pc & 15];
      int base = background ? (ansi < 8 ? 40 : 100) : (ansi < 8 ? 30 : 90);
      AppendNumber(out, base + (ansi & 7));
      break;
    }
    case Colours::k256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(out, kPaletteOfPc[pc & 15]);
      break;
    case Colours::kDirect:
      out += background ? "48;2;" : "38;2;";
      for (int i = 0; i < 3; ++i) {
        if (i > 0) out += ';';
        AppendNumber(out, kVgaRgb[pc & 15][i]);
      }
      break;
  }
}

Pen PenOf(uint8_t attribute, bool blink, bool monochrome) {
  Pen pen;
  pen.blink = blink && (attribute & 0x80);
  if (monochrome) {
    uint8_t fore = attribute & 0x07;
    uint8_t back = (attribute >> 4) & 0x07;
    bool intense = attribute & 0x08;
    if (back == 7 && fore == 0) {
      pen.fg = 0;  // reverse
      pen.bg = 7;
    } else if (back == 0 && fore == 0) {
      pen.fg = pen.bg = 0;  // invisible
    } else {
      pen.fg = intense ? 15 : 7;
      pen.bg = 0;
      pen.underline = fore == 1 && back == 0;
    }
    if (!blink && (attribute & 0x80)) pen.bg |= 8;
    return pen;
  }
  pen.fg = attribute & 0x0F;
  pen.bg = (attribute >> 4) & 0x07;
  if (!blink && (attribute & 0x80)) pen.bg |= 8;
  return pen;
}

std::string TooSmallText(int columns, int rows) {
  std::string text = "Voxdesk needs a terminal of at least 80 x 25;\r\nthis one is ";
  AppendNumber(text, columns);
  text += " x ";
  AppendNumber(text, rows);
  text += ".\r\nPlease make the window larger.";
  return text;
}

void Resize(Shown& shown, int columns, int rows) {
  columns = std::clamp(columns, 0, kLargestSide);
  rows = std::clamp(rows, 0, kLargestSide);
  if (shown.columns == columns && shown.rows == rows) return;
  shown.columns = columns;
  shown.rows = rows;
  shown.valid = false;
}

void Render(Shown& shown, const host::Screen& screen, Colours colours, std::string& out) {
  if (shown.columns < host::kColumns || shown.rows < host::kRows) {
    if (shown.valid && shown.tooSmall) return;
    out += "\x1b[0m\x1b[?25l\x1b[2J\x1b[H";
    out += TooSmallText(shown.columns, shown.rows);
    shown.valid = true;
    shown.tooSmall = true;
    shown.penKnown = false;
    shown.cursorVisible = 0;
    shown.cursorRow = shown.cursorColumn = -1;
    return;
  }
  bool full = !shown.valid || shown.tooSmall || shown.border != screen.border ||
              shown.blink != screen.blink || shown.monochrome != screen.monochrome ||
              shown.colours != colours;
  shown.blink = screen.blink;
  shown.monochrome = screen.monochrome;
  shown.colours = colours;
  if (full) {
    // The whole window erased in the border colour (the terminal erases with the pen's
    // background): what lies around the screen costs the same few bytes at any size.
    Pen border;
    border.fg = border.bg = screen.border & 15;
    shown.penKnown = false;
    SetPen(shown, border, out);
    out += "\x1b[2J";
    shown.cursorRow = shown.cursorColumn = -1;
  }
  for (int i = 0; i < kScreenCells; ++i) {
    if (full && ErasedAlready(screen, screen.cells[i])) {
      shown.cells[i] = screen.cells[i];  // the erase left it so
      continue;
    }
    if (full || shown.cells[i] != screen.cells[i]) DrawCell(shown, screen, i / host::kColumns, i % host::kColumns, out);
  }
  PlaceCursor(shown, screen, out);
  shown.border = screen.border;
  shown.valid = true;
  shown.tooSmall = false;
}

void RenderLines(const host::Screen& screen, Colours colours, std::string& out) {
  auto blankCell = [&](int i) {
    uint16_t cell = screen.cells[i];
    Pen pen = PenOf(cell >> 8, screen.blink, screen.monochrome);
    return Blank(cell & 0xFF) && pen.bg == 0 && !pen.underline;
  };
  int lastRow = -1;
  for (int i = 0; i < kScreenCells; ++i) {
    if (!blankCell(i)) lastRow = i / host::kColumns;
  }
  Shown pen;
  pen.colours = colours;
  for (int row = 0; row <= lastRow; ++row) {
    int end = host::kColumns;
    while (end > 0 && blankCell(row * host::kColumns + end - 1)) --end;
    for (int column = 0; column < end; ++column) {
      uint16_t cell = screen.cells[row * host::kColumns + column];
      Pen look = PenOf(cell >> 8, screen.blink, screen.monochrome);
      if (look == Pen{}) {
        // Plain text (light grey on black) wears the terminal's own colours on its normal
        // screen, whatever its background.
        if (pen.penKnown) out += "\x1b[0m";
        pen.penKnown = false;
      } else {
        SetPen(pen, look, out);
      }
      out += cp437::Glyph(cell & 0xFF);
    }
    if (pen.penKnown) out += "\x1b[0m";
    pen.penKnown = false;
    out += "\r\n";
  }
}

}  // namespace termrender
