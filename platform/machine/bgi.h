#pragma once
// The graphics library of the envelope editor: one 640 x 350 sixteen-colour screen (the EGA/VGA
// high-resolution mode), view ports, lines in three styles and two thicknesses, and text in the
// default 8 x 8 font or a stroked font. Numbers (adapters, modes, styles, fonts, results) are
// the library's own.
//
// While graphics is open the picture stands in for the text screen on the host: the host is
// offered the pixels and the texts written (host::Picture) and shows them as it can (an image,
// or text a person can read); a host that cannot gets text cells whose upper and lower halves
// are blocks of the picture. Closing graphics gives the host the text screen again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/host_interface.h"

namespace bgi {

// Adapters.
inline constexpr int kDetect = 0;
inline constexpr int kCga = 1;
inline constexpr int kMcga = 2;
inline constexpr int kEga = 3;
inline constexpr int kEga64 = 4;
inline constexpr int kEgaMono = 5;
inline constexpr int kIbm8514 = 6;
inline constexpr int kHercMono = 7;
inline constexpr int kAtt400 = 8;
inline constexpr int kVga = 9;
inline constexpr int kPc3270 = 10;
// The mode of EGA and VGA that is 640 x 350 in 16 colours.
inline constexpr int kEgaHi = 1;
inline constexpr int kVgaMed = 1;

// Results.
inline constexpr int grOk = 0;
inline constexpr int grNoInitGraph = -1;
inline constexpr int grNotDetected = -2;
inline constexpr int grInvalidMode = -10;
inline constexpr int grError = -11;

// Line styles.
inline constexpr int kSolidLn = 0;
inline constexpr int kDottedLn = 1;
inline constexpr int kCenterLn = 2;
inline constexpr int kDashedLn = 3;
inline constexpr int kNormWidth = 1;
inline constexpr int kThickWidth = 3;

// Fonts.
inline constexpr int kDefaultFont = 0;
inline constexpr int kSmallFont = 2;
inline constexpr int kGothicFont = 4;
inline constexpr int kHorizDir = 0;

// Justification.
inline constexpr int kLeftText = 0;
inline constexpr int kCenterText = 1;
inline constexpr int kRightText = 2;
inline constexpr int kBottomText = 0;
inline constexpr int kTopText = 2;

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 350;

// A stroked font: strokes per character (32 to 126), in font units, y growing downward.
struct StrokeGlyph {
  int left = 0, right = 0;                      // advance from left to right
  std::vector<std::vector<std::pair<int, int>>> strokes;  // each a polyline
};
struct StrokeFont {
  bool loaded = false;
  StrokeGlyph glyph[95];
  int top = 0;       // top of the capitals
  int baseline = 0;  // foot of the capitals
};
// Reads a Hershey font in the .jhf text form (one glyph a record, in character order from the
// blank); false, and `font` not loaded, for anything that is not one.
bool ParseJhf(std::string_view text, StrokeFont& font);

struct BgiState {
  bool open = false;
  int result = grOk;
  uint8_t pixels[kWidth * kHeight] = {};
  // The texts on the screen, oldest first: a text leaves when a later one or a cleared view
  // port covers any of its box.
  std::vector<host::PictureText> texts;
  uint64_t version = 0;  // counts changes of the pixels and the texts
  // PictureCells' cells as last worked out, and the rows of cells changed since (bit r: row r).
  uint16_t cells[host::kColumns * host::kRows] = {};
  uint32_t changedRows = ~0u;
  int cellsBackground = -1;
  int vx1 = 0, vy1 = 0, vx2 = kWidth - 1, vy2 = kHeight - 1;
  bool clip = true;
  int colour = 15;
  int lineStyle = kSolidLn;
  int thickness = kNormWidth;
  int font = kDefaultFont;
  int size = 1;
  int horiz = kLeftText, vert = kTopText;
  // Tests: what the adapter detection answers, and whether starting graphics fails.
  int detected = kVga;
  bool failInit = false;
  // The stroked fonts' files by name ("gothiceng.jhf", "futural.jhf"): a file's text, nothing
  // when there is none. The host puts its reader in (host::UseSystemFonts); without one only
  // the default font draws.
  std::function<std::optional<std::string>(std::string_view file)> readFont;
  StrokeFont gothic, small;
  bool fontsTried = false;
};
extern BgiState bgiState;

void DetectGraph(int& driver, int& mode);
// `path`: the directory a PC kept its graphics drivers and fonts in; nothing is read from it here.
void InitGraph(int& driver, int& mode, std::string_view path);
// The last error, cleared by reading.
int GraphResult();
void CloseGraph();
int GetMaxX();
int GetMaxY();
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void ClearViewPort();
void SetColor(int colour);
void SetLineStyle(int style, unsigned pattern, int thickness);
void SetTextStyle(int font, int direction, int size);
void SetTextJustify(int horiz, int vert);
int TextHeight(std::string_view text);
int TextWidth(std::string_view text);
// View-port coordinates.
void Line(int x1, int y1, int x2, int y2);
void PutPixel(int x, int y, int colour);
void OutTextXY(int x, int y, std::string_view text);

// The colour of a pixel, in screen coordinates (0 outside the screen).
uint8_t Pixel(int x, int y);
// The 8 x 8 pattern of a character of the default font, rows top down, bit 7 the left column.
const uint8_t* DefaultGlyph(uint8_t ch);

// The picture as text cells for the host: each cell's upper and lower half a block of 8 x 7
// pixels, shown in the most common lit colour of the block, or `background` when none is lit.
// Only the rows of cells whose pixels changed since the last call are worked out again; the
// answer has bit r set for each row r that was.
uint32_t PictureCells(uint16_t* cells, uint8_t background);

// The picture as the host is offered it, pixels of colour 0 showing `background`.
host::Picture CurrentPicture(uint8_t background);

// Closed, empty, default fonts forgotten, detection answering VGA.
void ResetForTests();

}  // namespace bgi
