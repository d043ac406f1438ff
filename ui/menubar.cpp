/*
 * Draws a one-row menu that pages sideways and runs its key loop until a choice, ESC or an abort.
 * Each pass brings the current item into range and on screen, writes any help line below, then
 * waits for a key. Item numbers are 1-based, so 0 and count + 1 can stand briefly for a step off
 * either end. The yes/no question is a two-item menu whose help is the question.
 */
#include "ui/menubar.h"

#include <string>
#include <algorithm>

#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/macros.h"

namespace ui {

namespace {

// `i` runs from 1 to the item count. The cut is the one MenuItemWidth makes, so drawn text and
// computed columns agree.
std::string_view Item(MenuRows items, uint16_t i) { return items[i - 1].text.substr(0, kMenuTextLength); }
uint16_t ItemWidth(MenuRows items, uint16_t i) { return MenuItemWidth(items[i - 1]); }

uint8_t KeyLetter(MenuRows items, uint16_t i) {
  std::string_view text = Item(items, i);
  return text.empty() ? 0 : toolbox::UpperChar(static_cast<uint8_t>(text[0]));
}

struct Bar {
  MenuRows items;
  uint16_t count;
  uint8_t column, row, width;
  uint8_t normal, highlight;
  int rightEdge;
  uint16_t first = 1;  // items on screen; none at first
  uint16_t last = 0;

  int ItemColumn(uint16_t i) const {
    int column = this->column;
    for (uint16_t k = first; k < i; ++k) column += ItemWidth(items, k);
    return column;
  }
  void Mark(uint16_t i, uint8_t attr) const {
    toolbox::SetAttrRun(static_cast<uint8_t>(ItemColumn(i)), row, static_cast<uint16_t>(Item(items, i).size()), attr);
  }
  void DrawPage(uint16_t current) {
    first = MenuPageFirst(items, width, current);
    int at = column;
    // Set before the loop so that last is not below first even when the first item's text is too
    // wide to be drawn.
    last = first;
    for (uint16_t i = first; i <= count; ++i) {
      std::string_view text = Item(items, i);
      if (at + static_cast<int>(text.size()) - 1 > rightEdge) break;
      toolbox::PutString(static_cast<uint8_t>(at), row, text, normal);
      at += static_cast<int>(text.size());
      // The gap shrinks at the right edge: with rightEdge 79, a text ending in column 78 gets one
      // blank and a text ending in 79 gets none.
      int gap = std::min(2, rightEdge - at + 1);
      if (gap > 0) toolbox::FillBox(static_cast<uint8_t>(at), row, static_cast<uint8_t>(gap), 1, ' ', normal);
      at += std::max(gap, 0);
      last = i;
    }
    if (at <= rightEdge) toolbox::FillBox(static_cast<uint8_t>(at), row, static_cast<uint8_t>(rightEdge - at + 1), 1, ' ', normal);
    Mark(current, highlight);
  }
};

// What the next menu bar says in its help line, once.
std::string menuNotice;

}  // namespace

// A second notice replaces one not yet shown; a bar without a help line leaves it waiting.
void SetMenuNotice(std::string_view text) { menuNotice = text; }

MenuLook ProgramMenuLook(uint8_t width) {
  MenuLook look;
  look.width = width;
  look.normal = colours.menuNormal;
  look.highlight = colours.highlight;
  look.help = colours.status;
  return look;
}

uint8_t MenuBar(uint16_t& selection, MenuRows rows) { return MenuBar(selection, rows, ProgramMenuLook()); }

uint8_t MenuBar(uint16_t& selection, MenuRows items, const MenuLook& look) {
  const uint16_t count = static_cast<uint16_t>(items.size());
  const uint8_t column = look.column, row = look.row, width = look.width;
  const uint8_t normalColour = look.normal, highlightColour = look.highlight, helpColour = look.help;
  if (count == 0) return 0;
  // The mouse buttons stand for ENTER and ESC while the bar runs. The loop has no return inside
  // it, so the restore at the end is always reached.
  uint8_t savedLeft = mouseState.leftKey, savedRight = mouseState.rightKey, savedBoth = mouseState.bothKey;
  mouseState.leftKey = kEnter;
  mouseState.rightKey = kEsc;
  mouseState.bothKey = 0;
  mouseState.verticalMoves = false;

  Bar bar{items, count, column, row, width, normalColour, highlightColour, column + width - 1};
  uint16_t current = selection, previous = selection;
  uint8_t result = 0;
  bool done = false;
  do {
    // The bar starts with first 1 and last 0, so the first pass draws a page whatever `selection`
    // holds. Later, 0 (Left on item 1, PgUp on the first page) wraps to the last item and count +
    // 1 to item 1.
    if (current > bar.last) {
      if (current > count) current = 1;
      bar.DrawPage(current);
    } else if (current < bar.first) {
      if (current == 0) current = count;
      bar.DrawPage(current);
    } else {
      bar.Mark(previous, normalColour);
      bar.Mark(current, highlightColour);
    }
    if (look.helpLine) {
      // Taken and cleared here, so the pass after the next key shows the item's help. `help` may
      // point into `notice`, which must outlive the drawing.
      std::string notice = std::move(menuNotice);
      menuNotice.clear();
      std::string_view help = notice.empty() ? items[current - 1].help.substr(0, std::min<std::size_t>(width, kMenuTextLength))
                                             : std::string_view(notice).substr(0, width);
      toolbox::PutString(column, static_cast<uint8_t>(row + 1), help, helpColour);
      if (help.size() < width)
        toolbox::FillBox(static_cast<uint8_t>(column + help.size()), static_cast<uint8_t>(row + 1),
                static_cast<uint8_t>(width - help.size()), 1, ' ', normalColour);
    }
    previous = current;
    // Carries the cursor shape into GetKey and the scan code out.
    uint16_t scan = kCursorHidden;
    uint8_t ch = 0;
    GetKey(scan, ch);
    if (ch == ' ') {
      ch = 0;
      scan = kScanRight;
    }
    if (ch == 0) {
      switch (scan) {
        case kScanHome: current = 1; break;
        case kScanEnd: current = count; break;
        case kScanPgUp: current = static_cast<uint16_t>(bar.first - 1); break;
        case kScanPgDn: current = static_cast<uint16_t>(bar.last + 1); break;
        case kScanRight: current = static_cast<uint16_t>(current + 1); break;
        case kScanLeft: current = static_cast<uint16_t>(current - 1); break;
        default:
          if (IsFunctionKey(scan)) {
            FunctionKeyMacro(scan);
            abortRequested = true;
          }
          break;
      }
    } else if (ch == kCtrlE) {
      abortRequested = true;
      pendingMacro.pending = true;
      pendingMacro.name = kMacroFromMenu;
    } else if (ch == kEnter) {
      result = KeyLetter(items, current);
      selection = current;
      done = true;
    } else if (ch == kEsc) {
      result = 0;
      done = true;
    } else {
      uint8_t key = toolbox::UpperChar(ch);
      // Items on other pages are searched too, and the first with the letter wins. The page is
      // redrawn here because no further pass will move the highlight.
      for (uint16_t i = 1; i <= count; ++i) {
        if (KeyLetter(items, i) == key) {
          result = key;
          selection = current = i;
          bar.DrawPage(current);
          done = true;
          break;
        }
      }
    }
  } while (!done && !abortRequested);

  // An abort overrides a choice made in the same pass.
  if (abortRequested) result = 0;
  mouseState.leftKey = savedLeft;
  mouseState.rightKey = savedRight;
  mouseState.bothKey = savedBoth;
  mouseState.verticalMoves = true;
  return result;
}

uint8_t AskYesNo(std::string_view question) {
  // A question naming a long path keeps its end: the path loses its left part.
  std::string fitted = toolbox::ShortenPathToFit(question, kMenuTextLength);
  std::string_view q = std::string_view(fitted).substr(0, kMenuTextLength);
  // Both rows carry the question, so it stays in view as the highlight moves.
  const MenuItem rows[] = {{"Yes", q}, {"No", q}};
  uint16_t selection = 1;
  menuNotice.clear();  // a question is never hidden
  return MenuBar(selection, rows);
}

}  // namespace ui
