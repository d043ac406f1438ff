#pragma once
// The one-row menu bar with its help line, and the yes/no question built on it.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace ui {

inline constexpr std::size_t kMenuTextLength = 60;

// One row of a menu: the item's text (its first letter chooses it), its help line (each at most
// 60 characters) and what choosing it does (none where the caller acts on the letter).
struct MenuItem {
  std::string_view text;
  std::string_view help;
  void (*action)() = nullptr;
};
using MenuRows = std::span<const MenuItem>;

// Where and in which colours a menu bar is drawn; helpLine false shows no help line.
struct MenuLook {
  uint8_t column = 2, row = 1, width = 78;
  uint8_t normal = 0, highlight = 0, help = 0;
  bool helpLine = true;
};
// The program's menus: row 1 from column 2, `width` wide, in the menu colours.
MenuLook ProgramMenuLook(uint8_t width = 78);

// Returns the upper-cased first character of the chosen item (its number in `selection`), or 0
// when the menu was left without a choice (`selection` then stays as it was).
uint8_t MenuBar(uint16_t& selection, MenuRows rows, const MenuLook& look);
// The same in the program's look.
uint8_t MenuBar(uint16_t& selection, MenuRows rows);

// What a command just did ("Saved /home/alice/esq/MYBANK.ESQ."), shown once in the help line
// of the next menu bar instead of the item's help, until the next key (the idle status lines
// and a question drop it).
void SetMenuNotice(std::string_view text);
// 'Y', 'N' or 0, the question as the help line.
uint8_t AskYesNo(std::string_view question);

// The columns an item takes on the bar: its text (at most kMenuTextLength characters) and the
// two blanks after it.
constexpr uint16_t MenuItemWidth(const MenuItem& row) {
  return static_cast<uint16_t>(std::min(row.text.size(), kMenuTextLength) + 2);
}

// The page cut of a menu: the first item of the page that holds `item` (1-based). A bar shows
// as many items as fit in its `width`; the next item begins the next page.
constexpr uint16_t MenuPageFirst(MenuRows rows, uint8_t width, uint16_t item) {
  uint16_t first = 1;
  unsigned sum = 0;
  for (uint16_t i = 1; i <= rows.size(); ++i) {
    unsigned w = MenuItemWidth(rows[i - 1]);
    if (sum + w > width && i > first) {
      first = i;
      sum = 0;
    }
    sum += w;
    if (i == item) break;
  }
  return first;
}

}  // namespace ui
