#pragma once
// The graphics screen as text a person can read, for terminals without images: every text the
// screen wrote as its characters, in its colour, in the cell where it stands; the lines and
// curves as dot characters (braille, 2 x 4 dots a cell, or half blocks where the terminal's
// font has no braille), one colour a cell, the most common lit colour of the cell's pixels.
#include <cstdint>

#include "platform/machine/host_interface.h"

namespace textpicture {

enum class Dots : uint8_t { kBraille, kHalves };

struct Cell {
  char32_t ch = U' ';
  uint8_t fg = 7;  // PC colour numbers
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

inline constexpr int kCellWidth = 8;    // pixels of the 640 x 350 screen a cell covers
inline constexpr int kCellHeight = 14;

// The picture as 80 x 25 cells, row by row.
void Render(const host::Picture& picture, Dots dots, Cell* cells);

}  // namespace textpicture
