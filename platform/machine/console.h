#pragma once
// The run-time library's console writer: a text window on the screen, a cursor inside it (the
// BIOS cursor), a text attribute, writing with wrap and scroll inside the window, line and
// screen clearing, line input with echo, keys and delays.
//
// Output goes straight into video memory while directVideo is on (with the retrace wait when
// checkSnow is on and the display is a colour buffer), and through the BIOS video services
// otherwise; either way the screen ends up the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

struct ConsoleState {
  // The window, 0-based screen columns and rows, corners included.
  uint8_t windMinX = 0, windMinY = 0, windMaxX = 79, windMaxY = 24;
  uint8_t textAttr = 0x07;
  bool directVideo = true;
  bool checkSnow = false;
  bool checkBreak = true;
};
extern ConsoleState consoleState;

// 1-based corners; a window that does not fit the screen is ignored. Homes the cursor.
void Window(int x1, int y1, int x2, int y2);
// 1-based inside the window; a position outside it is ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

// Bits 0-3 and blink (bit 7, colour + 128); the background stays.
void TextColor(uint8_t colour);
// Bits 4-6; the foreground stays.
void TextBackground(uint8_t colour);

// Characters in the text attribute; BEL rings, BS moves left inside the window, CR goes to
// the window's left column, LF down a row; the window scrolls up when the cursor leaves its
// bottom.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});
void ClrEol();
void ClrScr();

// A line of at most maxLength characters, echoed as typed: BS takes back the last character,
// ESC the whole line, ENTER ends it (and the cursor goes to the next line).
std::string ReadLn(std::size_t maxLength);

bool KeyPressed();
// An extended key gives 0, then its scan code.
uint8_t ReadKey();
void Delay(unsigned milliseconds);

// Sets a BIOS video mode and the window to the whole screen.
void TextMode(uint8_t mode);

void SetDirectVideo(bool on);
void SetCheckSnow(bool on);

// Full-screen window, attribute 7, direct writes, no snow check.
void ResetForTests();

}  // namespace console
