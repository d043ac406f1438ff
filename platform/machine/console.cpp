#include "platform/machine/console.h"

#include <cstring>

#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/video.h"

namespace console {

ConsoleState consoleState;

namespace {

ConsoleState& S() { return consoleState; }

uint8_t ActivePage() { return machine::BiosDataArea()[0x62]; }
bool MonoMode() { return machine::BiosDataArea()[0x49] == 7; }

void BiosCursor(int& column, int& row) {
  machine::Registers r;
  r.setAh(0x03);
  r.setBh(ActivePage());
  video::Int10(r);
  column = r.dl();
  row = r.dh();
}

void SetBiosCursor(int column, int row) {
  machine::Registers r;
  r.setAh(0x02);
  r.setBh(ActivePage());
  r.setDl(static_cast<uint8_t>(column));
  r.setDh(static_cast<uint8_t>(row));
  video::Int10(r);
}

// Video memory of the active page, as direct writes reach it.
uint8_t* DirectMemory() {
  if (MonoMode()) return video::MonoBuffer();
  return video::ColourBuffer() + (ActivePage() & 3) * video::kPageBytes;
}

void WaitForRetrace() {
  uint16_t port = static_cast<uint16_t>(machine::BiosWord(0x63) + 6);
  while (machine::PortIn(port) & video::kRetrace) {
  }
  while (!(machine::PortIn(port) & (video::kRetrace | video::kVerticalRetrace))) {
  }
}

// Writes `count` cells of one value from (column, row) on, within the row.
void PutCells(int column, int row, uint8_t ch, uint8_t attr, int count) {
  if (count <= 0) return;
  if (!S().directVideo) {
    SetBiosCursor(column, row);
    machine::Registers r;
    r.setAh(0x09);
    r.setAl(ch);
    r.setBh(ActivePage());
    r.setBl(attr);
    r.cx = static_cast<uint16_t>(count);
    video::Int10(r);
    return;
  }
  uint8_t* base = DirectMemory();
  bool snow = S().checkSnow && video::InColourBuffer(base);
  for (int i = 0; i < count; ++i) {
    uint8_t* p = base + (row * 80 + column + i) * 2;
    if (snow) {
      machine::InterruptGuard cli;
      WaitForRetrace();
      p[0] = ch;
      p[1] = attr;
    } else {
      p[0] = ch;
      p[1] = attr;
    }
  }
}

void ScrollUp() {
  ConsoleState& s = S();
  if (!s.directVideo) {
    machine::Registers r;
    r.setAh(0x06);
    r.setAl(1);
    r.setBh(s.textAttr);
    r.setCh(s.windMinY);
    r.setCl(s.windMinX);
    r.setDh(s.windMaxY);
    r.setDl(s.windMaxX);
    video::Int10(r);
    return;
  }
  uint8_t* base = DirectMemory();
  std::size_t bytes = static_cast<std::size_t>(s.windMaxX - s.windMinX + 1) * 2;
  for (int row = s.windMinY; row < s.windMaxY; ++row)
    std::memmove(base + (row * 80 + s.windMinX) * 2, base + ((row + 1) * 80 + s.windMinX) * 2, bytes);
  PutCells(s.windMinX, s.windMaxY, ' ', s.textAttr, s.windMaxX - s.windMinX + 1);
}

void Bell() {
  machine::Registers r;
  r.setAh(0x0E);
  r.setAl(7);
  video::Int10(r);
}

}  // namespace

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > 80 || y2 > 25 || x1 > x2 || y1 > y2) return;
  S().windMinX = static_cast<uint8_t>(x1 - 1);
  S().windMinY = static_cast<uint8_t>(y1 - 1);
  S().windMaxX = static_cast<uint8_t>(x2 - 1);
  S().windMaxY = static_cast<uint8_t>(y2 - 1);
  GotoXY(1, 1);
}

void GotoXY(int x, int y) {
  int column = S().windMinX + x - 1;
  int row = S().windMinY + y - 1;
  if (x < 1 || y < 1 || column > S().windMaxX || row > S().windMaxY) return;
  SetBiosCursor(column, row);
}

int WhereX() {
  int column, row;
  BiosCursor(column, row);
  return column - S().windMinX + 1;
}

int WhereY() {
  int column, row;
  BiosCursor(column, row);
  return row - S().windMinY + 1;
}

void TextColor(uint8_t colour) {
  S().textAttr = static_cast<uint8_t>((S().textAttr & 0x70) | (colour & 0x8F));
}

void TextBackground(uint8_t colour) {
  S().textAttr = static_cast<uint8_t>((S().textAttr & 0x8F) | ((colour & 0x07) << 4));
}

void Write(std::string_view text) {
  ConsoleState& s = S();
  int column, row;
  BiosCursor(column, row);
  for (char c : text) {
    auto ch = static_cast<uint8_t>(c);
    switch (ch) {
      case 7: Bell(); break;
      case 8:
        if (column > s.windMinX) --column;
        break;
      case 10: ++row; break;
      case 13: column = s.windMinX; break;
      default:
        PutCells(column, row, ch, s.textAttr, 1);
        if (++column > s.windMaxX) {
          column = s.windMinX;
          ++row;
        }
    }
    if (row > s.windMaxY) {
      ScrollUp();
      row = s.windMaxY;
    }
  }
  SetBiosCursor(column, row);
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void ClrEol() {
  int column, row;
  BiosCursor(column, row);
  PutCells(column, row, ' ', S().textAttr, S().windMaxX - column + 1);
  SetBiosCursor(column, row);
}

void ClrScr() {
  ConsoleState& s = S();
  for (int row = s.windMinY; row <= s.windMaxY; ++row)
    PutCells(s.windMinX, row, ' ', s.textAttr, s.windMaxX - s.windMinX + 1);
  SetBiosCursor(s.windMinX, s.windMinY);
}

std::string ReadLn(std::size_t maxLength) {
  std::string line;
  auto eraseLast = [] {
    // Back over the last character, across a wrap to the row above if need be.
    int column, row;
    BiosCursor(column, row);
    if (column > S().windMinX) {
      --column;
    } else if (row > S().windMinY) {
      --row;
      column = S().windMaxX;
    }
    PutCells(column, row, ' ', S().textAttr, 1);
    SetBiosCursor(column, row);
  };
  for (;;) {
    uint8_t ch = keyboard::ReadKey();
    if (ch == 0) {
      keyboard::ReadKey();  // the scan code of an extended key: no use here
      continue;
    }
    if (ch == 13) break;
    if (ch == 8) {
      if (!line.empty()) {
        line.pop_back();
        eraseLast();
      }
    } else if (ch == 27) {
      while (!line.empty()) {
        line.pop_back();
        eraseLast();
      }
    } else if (ch >= 32 && line.size() < maxLength) {
      line += static_cast<char>(ch);
      Write(std::string_view(reinterpret_cast<const char*>(&ch), 1));
    }
  }
  Write("\r\n");
  return line;
}

bool KeyPressed() { return keyboard::KeyPressed(); }
uint8_t ReadKey() { return keyboard::ReadKey(); }
void Delay(unsigned milliseconds) { machine::Delay(milliseconds); }

void TextMode(uint8_t mode) {
  machine::Registers r;
  r.setAh(0x00);
  r.setAl(mode);
  video::Int10(r);
  Window(1, 1, 80, 25);
}

void SetDirectVideo(bool on) { S().directVideo = on; }
void SetCheckSnow(bool on) { S().checkSnow = on; }

void ResetForTests() { consoleState = ConsoleState{}; }

}  // namespace console
