// A framed box shown through the terminal host; the keys and mouse reports it receives are
// written inside it. 'q' ends it and leaves a closing line on the normal screen.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/terminal.h"
#include "platform/machine/host_interface.h"

namespace {

void Put(host::Screen& s, int column, int row, const char* text, uint8_t attr) {
  for (int i = 0; text[i] && column + i < host::kColumns; ++i)
    s.cells[row * host::kColumns + column + i] = static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(text[i]));
}

void Frame(host::Screen& s) {
  for (uint16_t& c : s.cells) c = 0x0720;
  const uint8_t attr = 0x1F;  // bright white on blue
  for (int row = 2; row <= 12; ++row) {
    for (int column = 10; column <= 69; ++column) {
      uint8_t ch = ' ';
      bool top = row == 2, bottom = row == 12, left = column == 10, right = column == 69;
      if (top || bottom) ch = 0xCD;
      if (left || right) ch = 0xBA;
      if (top && left) ch = 0xC9;
      if (top && right) ch = 0xBB;
      if (bottom && left) ch = 0xC8;
      if (bottom && right) ch = 0xBC;
      s.cells[row * host::kColumns + column] = static_cast<uint16_t>(attr << 8 | ch);
    }
  }
  Put(s, 12, 4, "Voxdesk terminal test \x82\x9C\xB1", 0x1E);
  Put(s, 12, 6, "Press keys; q ends.", 0x1F);
  Put(s, 0, 24, " F1 Help ", 0x70);
  s.cursorStart = 0x06;
  s.cursorEnd = 0x07;
  s.cursorColumn = 12;
  s.cursorRow = 10;
  s.border = 0;
  s.blink = true;
  s.monochrome = false;
}

}  // namespace

int main() {
  auto host = terminal::Open();
  if (!host) {
    std::fprintf(stderr, "frame_demo: no terminal\n");
    return 2;
  }
  static host::Screen screen;
  Frame(screen);
  host->Present(screen, true);
  for (;;) {
    terminal::WaitForInput(*host);
    std::vector<host::Input> input;
    host->ReadInput(input);
    for (const host::Input& in : input) {
      char line[57];
      if (in.kind == host::Input::kHangUp) return 1;
      if (in.kind == host::Input::kKey && in.ch == 'q') {
        static host::Screen last;
        for (uint16_t& c : last.cells) c = 0x0720;
        Put(last, 0, 0, "Frame test ended.", 0x0E);
        last.cursorStart = 0x06;
        last.cursorEnd = 0x07;
        last.cursorRow = 1;
        host->Finish(last);
        return 0;
      }
      if (in.kind == host::Input::kKey)
        std::snprintf(line, sizeof line, "key ch %d scan %d flags %d", in.ch, in.scan, in.flags);
      else if (in.kind == host::Input::kMouse)
        std::snprintf(line, sizeof line, "mouse %d,%d buttons %d", in.column, in.row, in.buttons);
      else
        std::snprintf(line, sizeof line, "resized");
      char padded[57];
      std::snprintf(padded, sizeof padded, "%-56s", line);
      Put(screen, 12, in.kind == host::Input::kMouse ? 9 : 8, padded, 0x1F);
    }
    host->Present(screen, false);
  }
}
