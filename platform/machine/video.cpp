/*
 * Emulates a PC text display in memory: INT 10h calls and far-pointer writes change the cell
 * buffers, and the host draws from a snapshot of them. Mode, active page, cursors and CRT base
 * live in the BIOS data area, so code that writes there directly changes what is shown too; the
 * rest is in one static state. PageMemory picks the buffer for both output and display, which
 * keeps the two in step. SetAdapter must store the adapter before SetMode runs, because SetMode
 * bends the requested mode to it.
 */
#include "platform/machine/video.h"

#include <bit>
#include <cstring>

namespace video {
namespace {

// BIOS data area offsets (segment 0040h).
constexpr uint16_t kBdaMode = 0x49;
constexpr uint16_t kBdaColumns = 0x4A;
constexpr uint16_t kBdaPageSize = 0x4C;
constexpr uint16_t kBdaPageStart = 0x4E;
constexpr uint16_t kBdaCursorPos = 0x50;  // 8 pages: column, row
constexpr uint16_t kBdaCursorShape = 0x60;  // end line, start line
constexpr uint16_t kBdaPage = 0x62;
constexpr uint16_t kBdaCrtBase = 0x63;
constexpr uint16_t kBdaRows = 0x84;
constexpr uint16_t kBdaEgaInfo = 0x87;

// Plain data only: the machine powers the display on during static start-up.
struct VideoState {
  Adapter adapter = Adapter::kVga;
  bool desqview = false;
  uint8_t border = 0;
  int bells = 0;
  uint32_t statusReads = 0;
  // Its parity picks the next toggled status answer. It advances only when no hook is set, unlike
  // statusReads, which counts hooked reads too.
  uint32_t statusPhase = 0;
  StatusHook hook = nullptr;
  void* hookContext = nullptr;
  uint8_t colour[kColourBytes] = {};
  uint8_t mono[kPageBytes] = {};
  uint8_t shadow[kPageBytes] = {};
};

// constinit makes the build fail if a member ever needs run-time construction, which could
// otherwise wipe a display already powered on during static start-up.
constinit VideoState state;

uint8_t Mode() { return machine::BiosDataArea()[kBdaMode]; }
uint8_t ActivePage() { return machine::BiosDataArea()[kBdaPage]; }
bool MonoMode() { return Mode() == 7; }

// The page that BIOS output goes to: the shadow buffer under DESQview.
uint8_t* PageMemory(uint8_t page) {
  // This test comes first because DESQview overrides the mode. The shadow and monochrome buffers
  // hold one page, so the page number is ignored for them.
  if (state.desqview) return state.shadow;
  if (MonoMode()) return state.mono;
  // The mask keeps the pointer inside the four pages: page 5 lands on page 1, at offset 4096.
  // Cursors have eight slots, so pages 1 and 5 share cells but not a cursor.
  return state.colour + (page & 3) * kPageBytes;
}

void ClearText(uint8_t* p, std::size_t bytes) {
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    p[i] = ' ';
    p[i + 1] = 0x07;
  }
}

void SetMode(uint8_t requested) {
  // Bit 7 asks for the memory to be kept: 0x83 sets mode 3 without clearing.
  bool keep = requested & 0x80;
  uint8_t mode = requested & 0x7F;
  if (state.adapter == Adapter::kMonochrome) mode = 7;
  // Leaves before anything is written, so the current mode, cursor and cells all stay.
  if (state.adapter == Adapter::kCga && mode == 7) return;  // a CGA has no monochrome mode
  uint8_t* bda = machine::BiosDataArea();
  bda[kBdaMode] = mode;
  bda[kBdaColumns] = (mode <= 1) ? 40 : 80;
  bda[kBdaColumns + 1] = 0;
  machine::SetBiosWord(kBdaPageSize, static_cast<uint16_t>(kPageBytes));
  machine::SetBiosWord(kBdaPageStart, 0);
  for (int i = 0; i < 16; ++i) bda[kBdaCursorPos + i] = 0;
  machine::SetBiosWord(kBdaCursorShape, mode == 7 ? 0x0B0C : 0x0607);
  bda[kBdaPage] = 0;
  // This also moves the live status port, which StatusRegister works out as base + 6: 0x3BA or
  // 0x3DA.
  machine::SetBiosWord(kBdaCrtBase, mode == 7 ? 0x3B4 : 0x3D4);
  bda[kBdaRows] = 24;
  // EGA information: bit 3 clear = the EGA/VGA is the active display; bit 1 monochrome monitor.
  bda[kBdaEgaInfo] = state.adapter == Adapter::kVga ? static_cast<uint8_t>(mode == 7 ? 0x62 : 0x60) : 0;
  if (!keep && (mode <= 3 || mode == 7)) {
    if (mode == 7)
      ClearText(state.mono, kPageBytes);
    else
      ClearText(state.colour, kColourBytes);
  }
}

void CursorOf(uint8_t page, uint8_t& column, uint8_t& row) {
  uint8_t* bda = machine::BiosDataArea();
  column = bda[kBdaCursorPos + 2 * (page & 7)];
  row = bda[kBdaCursorPos + 2 * (page & 7) + 1];
}

void SetCursorOf(uint8_t page, uint8_t column, uint8_t row) {
  uint8_t* bda = machine::BiosDataArea();
  bda[kBdaCursorPos + 2 * (page & 7)] = column;
  bda[kBdaCursorPos + 2 * (page & 7) + 1] = row;
}

// Column and row must already lie on the screen, since nothing is checked here. With 80 columns,
// column 5 of row 2 is at byte (2 * 80 + 5) * 2 = 330.
uint8_t* CellAt(uint8_t page, int column, int row) {
  return PageMemory(page) + (row * host::kColumns + column) * 2;
}

// Scrolls the window (0-based corners) up (`up`) by `lines`; 0 lines clears it.
void Scroll(uint8_t page, bool up, int lines, uint8_t attr, int top, int left, int bottom, int right) {
  if (right >= host::kColumns) right = host::kColumns - 1;
  if (bottom >= host::kRows) bottom = host::kRows - 1;
  if (left > right || top > bottom) return;
  int height = bottom - top + 1;
  // A count above the height clears the window just as 0 does: neither copy loop runs and every
  // row is blanked.
  if (lines <= 0 || lines > height) lines = height;
  int width = right - left + 1;
  if (up) {
    // Going up copies from the top and going down from the bottom, so each row is read before it
    // is overwritten. In rows 0 to 24, up by 3 fills rows 0 to 21 from 3 to 24 and blanks 22 to
    // 24.
    for (int row = top; row + lines <= bottom; ++row)
      std::memmove(CellAt(page, left, row), CellAt(page, left, row + lines), static_cast<std::size_t>(width) * 2);
  } else {
    for (int row = bottom; row - lines >= top; --row)
      std::memmove(CellAt(page, left, row), CellAt(page, left, row - lines), static_cast<std::size_t>(width) * 2);
  }
  int firstBlank = up ? bottom - lines + 1 : top;
  for (int row = firstBlank; row < firstBlank + lines; ++row) {
    uint8_t* p = CellAt(page, left, row);
    for (int i = 0; i < width; ++i) {
      p[2 * i] = ' ';
      p[2 * i + 1] = attr;
    }
  }
}

void Teletype(uint8_t ch) {
  uint8_t page = ActivePage();
  uint8_t column, row;
  CursorOf(page, column, row);
  switch (ch) {
    case 7:
      ++state.bells;
      if (host::Host* h = machine::GetHost()) h->Bell();
      // Returns early because a bell leaves the cursor alone.
      return;
    case 8:
      // Backspace only moves: the cell is not erased, and column 0 does not go back to the row
      // above.
      if (column > 0) --column;
      break;
    case 10: ++row; break;
    case 13: column = 0; break;
    default:
      // Only the character is written; the cell keeps its attribute.
      CellAt(page, column, row)[0] = ch;
      if (++column >= host::kColumns) {
        column = 0;
        ++row;
      }
  }
  if (row >= host::kRows) {
    row = host::kRows - 1;
    // Read before the scroll, so the new blank row takes the colour found on the bottom row at the
    // cursor's column.
    uint8_t attr = CellAt(page, column, row)[1];
    Scroll(page, true, 1, attr, 0, 0, host::kRows - 1, host::kColumns - 1);
  }
  SetCursorOf(page, column, row);
}

bool HasEgaBios() { return state.adapter == Adapter::kVga; }

// One object stands at each port, but only the one matching the current CRT base answers. The
// other reads 0xFF and is not counted.
class StatusRegister : public machine::PortHandler {
 public:
  explicit StatusRegister(uint16_t port) : PortHandler(port, 1) {}
  uint8_t In(uint16_t port) override {
    uint16_t mine = static_cast<uint16_t>(machine::BiosWord(kBdaCrtBase) + 6);
    if (port != mine) return 0xFF;
    ++state.statusReads;
    if (state.hook) return state.hook(state.hookContext);
    // Even phases give 0x09 and odd ones 0x00, so a loop waiting for either edge ends within two
    // reads.
    return (state.statusPhase++ & 1) ? 0x00 : static_cast<uint8_t>(kRetrace | kVerticalRetrace);
  }
  void Out(uint16_t, uint8_t) override {}
};

StatusRegister colourStatus(0x3DA);
StatusRegister monoStatus(0x3BA);

}  // namespace

void SetAdapter(Adapter adapter) {
  state.adapter = adapter;
  state.desqview = false;
  state.border = 0;
  std::memset(state.colour, 0, sizeof state.colour);
  std::memset(state.mono, 0, sizeof state.mono);
  std::memset(state.shadow, 0, sizeof state.shadow);
  // Fills only the buffer of the start-up mode with blanks; the other ones stay zeroed.
  SetMode(adapter == Adapter::kMonochrome ? 7 : 3);
}

Adapter GetAdapter() { return state.adapter; }

void SetDesqview(bool present) {
  state.desqview = present;
  // Only the shadow is cleared. The real pages keep their cells and show again once DESQview is
  // turned off.
  if (present) ClearText(state.shadow, kPageBytes);
}
bool DesqviewPresent() { return state.desqview; }

uint8_t* ColourBuffer() { return state.colour; }
uint8_t* MonoBuffer() { return state.mono; }
uint8_t* ShadowBuffer() { return state.shadow; }

uint8_t* FarPointer(uint16_t segment, uint16_t offset) {
  uint8_t* base = nullptr;
  std::size_t size = 0;
  if (segment == kColourSegment) {
    base = state.colour;
    size = kColourBytes;
  } else if (segment == kMonoSegment) {
    base = state.mono;
    size = kPageBytes;
  } else if (segment == kShadowSegment && state.desqview) {
    base = state.shadow;
    size = kPageBytes;
  }
  // The offset is checked against the whole segment: B800:3FFF is the last colour byte and
  // B800:4000 gives null. Only the first byte is vouched for, not a run after it.
  if (!base || offset >= size) return nullptr;
  return base + offset;
}

bool InColourBuffer(const void* p) {
  auto* b = static_cast<const uint8_t*>(p);
  return b >= state.colour && b < state.colour + kColourBytes;
}

uint8_t* DisplayedPage() { return PageMemory(ActivePage()); }

void Int10(machine::Registers& r) {
  machine::Service();
  uint8_t* bda = machine::BiosDataArea();
  switch (r.ah()) {
    case 0x00: SetMode(r.al()); break;
    case 0x01: machine::SetBiosWord(kBdaCursorShape, r.cx); break;
    case 0x02: SetCursorOf(r.bh(), r.dl(), r.dh()); break;
    case 0x03: {
      uint8_t column, row;
      CursorOf(r.bh(), column, row);
      r.setDl(column);
      r.setDh(row);
      r.cx = machine::BiosWord(kBdaCursorShape);
      break;
    }
    case 0x05:
      // Monochrome has a single page, so a page change is ignored there, as is a page above 3.
      if (r.al() < kColourPages && !MonoMode()) {
        bda[kBdaPage] = r.al();
        machine::SetBiosWord(kBdaPageStart, static_cast<uint16_t>(r.al() * kPageBytes));
      }
      break;
    case 0x06:
    case 0x07:
      // BH is the fill attribute here, not a page, so the scroll works on the active page.
      Scroll(ActivePage(), r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case 0x08: {
      uint8_t column, row;
      CursorOf(r.bh(), column, row);
      // The cursor may have been set off the screen; the remainder brings the read back inside the
      // page.
      uint8_t* p = CellAt(r.bh(), column % host::kColumns, row % host::kRows);
      r.ax = static_cast<uint16_t>(p[0] | (p[1] << 8));
      break;
    }
    case 0x09:
    case 0x0A: {
      uint8_t column, row;
      CursorOf(r.bh(), column, row);
      if (column >= host::kColumns || row >= host::kRows) break;
      int cell = row * host::kColumns + column;
      // A run goes on across row ends but stops at the last cell of the screen. The cursor does
      // not move, and CX 0 writes nothing.
      for (int i = 0; i < r.cx && cell + i < host::kColumns * host::kRows; ++i) {
        uint8_t* p = PageMemory(r.bh()) + (cell + i) * 2;
        p[0] = r.al();
        if (r.ah() == 0x09) p[1] = r.bl();
      }
      break;
    }
    case 0x0B:
      if (r.bh() == 0) state.border = r.bl() & 0x0F;
      break;
    case 0x0E: Teletype(r.al()); break;
    case 0x0F:
      r.setAl(Mode());
      r.setAh(bda[kBdaColumns]);
      r.setBh(ActivePage());
      break;
    case 0x11:
      // Without an EGA BIOS the registers come back untouched, which is how a caller can tell.
      if (r.al() == 0x30 && HasEgaBios()) {
        r.cx = 16;
        r.setDl(bda[kBdaRows]);
        r.es = 0xC000;
      }
      break;
    case 0x12:
      if (r.bl() == 0x10 && HasEgaBios()) {
        r.setBh(MonoMode() ? 1 : 0);
        r.setBl(3);  // 256 K
        r.cx = 0x0009;
      }
      break;
    case 0xFE:
      // ES:DI keep the caller's values when DESQview is absent, so a caller can load its own
      // segment first and use whatever comes back.
      if (state.desqview) {
        r.es = kShadowSegment;
        r.di = 0;
      }
      break;
    default: break;
  }
}

void MultitaskerCheck(machine::Registers& r) {
  machine::Service();
  if (r.ah() == 0x2B && r.al() == 0x01 && r.cx == 0x4445 && r.dx == 0x5351 && state.desqview) {
    r.bx = 0x0209;  // version 2.09
    r.setAl(0);
    return;
  }
  r.setAl(0xFF);  // not a valid date: DOS refuses it
}

uint32_t StatusReads() { return state.statusReads; }
void ResetStatusReads() {
  state.statusReads = 0;
  // Restarts the toggle, so the next read without a hook reports retrace.
  state.statusPhase = 0;
}
void SetStatusHook(StatusHook hook, void* context) {
  state.hook = hook;
  state.hookContext = context;
}

int BellCount() { return state.bells; }

// Shows must compare each field filled here that can change; one added only here would alter
// without a redraw being noticed.
void Snapshot(host::Screen& out) {
  const uint8_t* page = DisplayedPage();
  for (int i = 0; i < host::kColumns * host::kRows; ++i)
    out.cells[i] = static_cast<uint16_t>(page[2 * i] | (page[2 * i + 1] << 8));
  uint8_t column, row;
  CursorOf(ActivePage(), column, row);
  out.cursorColumn = column;
  out.cursorRow = row;
  uint16_t shape = machine::BiosWord(kBdaCursorShape);
  out.cursorStart = static_cast<uint8_t>(shape >> 8);
  out.cursorEnd = static_cast<uint8_t>(shape);
  out.border = state.border;
  out.blink = true;
  out.monochrome = MonoMode();
}

bool Shows(const host::Screen& s) {
  const uint8_t* page = DisplayedPage();
  if constexpr (std::endian::native == std::endian::little) {
    // A cell's character and attribute lie in memory as the snapshot's 16-bit cell does.
    if (std::memcmp(page, s.cells, sizeof s.cells) != 0) return false;
  } else {
    for (int i = 0; i < host::kColumns * host::kRows; ++i)
      if (s.cells[i] != static_cast<uint16_t>(page[2 * i] | (page[2 * i + 1] << 8))) return false;
  }
  uint8_t column, row;
  CursorOf(ActivePage(), column, row);
  uint16_t shape = machine::BiosWord(kBdaCursorShape);
  return s.cursorColumn == column && s.cursorRow == row && s.cursorStart == static_cast<uint8_t>(shape >> 8) &&
         s.cursorEnd == static_cast<uint8_t>(shape) && s.border == state.border && s.monochrome == MonoMode() &&
         s.blink;
}

void ResetForTests() {
  state.bells = 0;
  state.hook = nullptr;
  state.hookContext = nullptr;
  ResetStatusReads();
  // SetAdapter leaves bells, hook and read counters alone, hence the separate resets above.
  SetAdapter(Adapter::kVga);
}

}  // namespace video
