#pragma once
// The PC screen to terminal bytes: sends what changed against a copy of what the terminal
// shows, with the cursor moves and colour changes kept short.
#include <cstdint>
#include <string>

#include "platform/machine/host_interface.h"

namespace termrender {

// How colours are written: SGR 30-37/90-97 (the terminal's own palette), the 256-colour
// palette's nearest entries to the VGA colours, or the VGA colours exactly.
enum class Colours : uint8_t { k16, k256, kDirect };

// A cell's look on the terminal: PC colour numbers 0-15 (blue-green-red-intensity bits).
struct Pen {
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool blink = false;
  bool underline = false;
  bool operator==(const Pen&) const = default;
};

// The look of an attribute byte. `blink`: bit 7 blinks, else it brightens the background;
// `monochrome`: the adapter's rules for normal, intense, underlined, reverse and invisible.
Pen PenOf(uint8_t attribute, bool blink, bool monochrome);

// Appends the SGR parameters that select PC colour `pc` as the foreground or background.
void AppendColour(std::string& out, uint8_t pc, bool background, Colours colours);

// The ANSI colour number (red-green-blue bits) of a PC colour number.
extern const uint8_t kAnsiOfPc[16];
// The VGA colours as red, green, blue.
extern const uint8_t kVgaRgb[16][3];
// The 256-colour palette's entries that stand for the PC colours.
extern const uint8_t kPaletteOfPc[16];

// What the terminal shows, as far as we have told it.
struct Shown {
  int columns = 0;  // the terminal's size
  int rows = 0;
  bool valid = false;     // false: unknown, the next frame repaints everything
  bool tooSmall = false;  // the too-small notice is up
  uint16_t cells[host::kColumns * host::kRows] = {};
  uint8_t border = 0;
  bool blink = true;
  bool monochrome = false;
  Colours colours = Colours::k16;
  bool linuxConsole = false;  // cursor shapes in the Linux console's own form
  // The terminal's cursor and pen; -1 / false where we do not know them.
  int cursorRow = -1;
  int cursorColumn = -1;
  int cursorVisible = -1;
  int cursorShape = -1;  // the shape number last sent
  bool penKnown = false;
  Pen pen;
};

// The largest side a window is taken to have: a larger size means nothing to a terminal.
inline constexpr int kLargestSide = 32767;

// The terminal's size changed (or is first known); the next frame repaints everything. Each
// side is taken up to kLargestSide.
void Resize(Shown& shown, int columns, int rows);

// Appends to `out` what brings the terminal from `shown` to `screen`, and updates `shown`.
// A terminal smaller than the screen gets a notice instead.
void Render(Shown& shown, const host::Screen& screen, Colours colours, std::string& out);

// The final screen as lines for the normal screen: rows up to the last one with anything on
// it, each ended with the colours reset and CR LF; trailing blanks on black are left out, and
// plain text (light grey on black) is in the terminal's own colours.
void RenderLines(const host::Screen& screen, Colours colours, std::string& out);

// The notice shown while the terminal is too small, as lines ended by CR LF.
std::string TooSmallText(int columns, int rows);

}  // namespace termrender
