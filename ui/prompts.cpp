#include "ui/prompts.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "config/settings.h"
#include "platform/dos/dos.h"
#include "platform/machine/console.h"
#include "platform/machine/heap.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "toolbox/window.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"

namespace ui {

namespace {

constexpr uint8_t kLastColumn = 79;

// The field's text from its first cell, the rest of the row cleared.
void DrawField(uint8_t column, uint8_t row, std::string_view text, uint8_t colour) {
  std::size_t room = column <= kLastColumn ? kLastColumn - column + 1 : 0;
  std::string_view shown = text.substr(0, std::min(text.size(), room));
  toolbox::PutString(column, row, shown, colour);
  uint8_t after = static_cast<uint8_t>(column + shown.size());
  if (after <= kLastColumn) toolbox::FillBox(after, row, static_cast<uint8_t>(kLastColumn - after + 1), 1, ' ', colour);
}

// One pick-list entry: base name, blanks to column 9, extension from column 10, blanks to 13.
using ChooserEntry = toolbox::Str13;
constexpr std::size_t kChooserBlock = 14000;
constexpr std::size_t kChooserReserve = 4000;
// A file name is typed in full (a long Linux path scrolls in its field) and kept in its DOS form.
constexpr uint8_t kLongNameField = 255;
constexpr uint8_t kListLeft = 15, kListRight = 30, kListTop = 3, kListBottomMost = 25;

ChooserEntry DisplayForm(std::string_view fileName) {
  std::size_t dot = fileName.find('.');
  ChooserEntry e(fileName.substr(0, std::min<std::size_t>(dot, 8)));
  e.resize(9);
  if (dot != std::string_view::npos) e += fileName.substr(dot + 1, 3);
  e.resize(13);
  return e;
}

constexpr std::string_view kChooserHelp =
    " Use the [ARROW KEYS] to change the highlighted file and [ENTER] to select it.";

// Row 2 while a file is highlighted: the help line, or, when the list shows the file under a
// short alias (PANE~4HG.SYX), its Linux name, so that files alike can be told apart.
void ShowChooserRow(std::string_view dosName, std::string_view entryName) {
  char host[4096];
  std::string line;
  if (dos::HostPathOf(std::string(dosName).c_str(), host, sizeof host)) {
    std::string_view name(host);
    name.remove_prefix(name.find_last_of('/') + 1);
    std::string upper(name);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper != entryName) {
      line.reserve(entryName.size() + name.size() + 5);
      line += ' ';
      line.append(entryName);
      line += " is ";
      line.append(name);
      for (char& c : line)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';  // bytes of a UTF-8 name
      if (line.size() > 79) line = line.substr(0, 77) + "~";
    }
  }
  std::string row(line.empty() ? kChooserHelp : std::string_view(line));
  row.resize(80, ' ');
  toolbox::PutString(1, 2, row, colours.status);
}

toolbox::Str13 FileNameOf(const ChooserEntry& entry) {
  toolbox::Str13 text(entry.view());
  toolbox::TrimRight(text);
  toolbox::Str13 name;
  std::string_view v = text.view();
  std::size_t blank = v.find(' ');
  if (blank == std::string_view::npos) return text;
  name = v.substr(0, blank);
  name += '.';
  for (char c : v.substr(blank + 1))
    if (c != ' ') name += c;
  return name;
}

int CompareEntries(const void* a, const void* b) {
  const auto* x = static_cast<const ChooserEntry*>(a);
  const auto* y = static_cast<const ChooserEntry*>(b);
  std::size_t n = std::min(x->size(), y->size());
  int c = std::memcmp(x->ch, y->ch, n);
  if (c == 0) c = x->size() < y->size() ? -1 : (x->size() > y->size() ? 1 : 0);
  return c > 0 ? 1 : 0;
}

}  // namespace

bool EditLine(toolbox::StrRef text, bool insertMode, uint8_t colour, uint8_t maxLength) {
  toolbox::Str255 original(text.view());
  toolbox::Str255 edit(text.view());
  std::size_t limit = std::min<std::size_t>(maxLength, text.cap);
  if (edit.size() > limit) edit.resize(limit);
  const uint8_t column = static_cast<uint8_t>(console::WhereX() + console::consoleState.windMinX);
  const uint8_t row = static_cast<uint8_t>(console::WhereY() + console::consoleState.windMinY);
  std::size_t pos = edit.size() + 1;  // 1-based
  bool firstKey = true;
  bool accepted = false;
  // A text longer than the room left on the row scrolls: the part around the edit position is
  // shown. A field that fits never scrolls.
  const std::size_t room = column <= kLastColumn ? kLastColumn - column + 1 : 1;
  std::size_t first = 0;  // characters scrolled off to the left
  auto scroll = [&] {
    if (pos - 1 < first) first = pos - 1;
    if (pos - first > room) first = pos - room;
  };
  scroll();
  DrawField(column, row, edit.view().substr(first), colour);
  for (;;) {
    if (std::size_t before = first; scroll(), first != before) DrawField(column, row, edit.view().substr(first), colour);
    console::GotoXY(static_cast<int>(column + pos - 1 - first - console::consoleState.windMinX),
                    static_cast<int>(row - console::consoleState.windMinY));
    uint16_t scan = insertMode ? kCursorInsert : kCursorNormal;
    uint8_t ch = 0;
    GetKey(scan, ch);
    if (abortRequested) break;
    if (ch < 31) firstKey = false;
    bool redraw = ch != 0;
    if (ch == 0) {
      switch (scan) {
        case kScanHome: pos = 1; break;
        case kScanLeft: if (pos > 1) --pos; break;
        case kScanRight: if (pos <= edit.size()) ++pos; break;
        case kScanEnd: pos = edit.size() + 1; break;
        case kScanIns: insertMode = !insertMode; break;
        case kScanDel: {
          if (pos <= edit.size()) {
            std::memmove(edit.ch + pos - 1, edit.ch + pos, edit.size() - pos);
            --edit.len;
          }
          redraw = true;
          break;
        }
        default: break;
      }
    } else if (ch == kEnter) {
      accepted = true;
      break;
    } else if (ch == kEsc) {
      break;
    } else if (ch == kBackspace) {
      if (pos > 1) {
        --pos;
        std::memmove(edit.ch + pos - 1, edit.ch + pos, edit.size() - pos);
        --edit.len;
      }
    } else if (ch >= 31) {
      if (firstKey) {
        edit.clear();
        pos = 1;
      }
      bool placed = false;
      if (insertMode && edit.size() < limit) {
        std::memmove(edit.ch + pos, edit.ch + pos - 1, edit.size() - pos + 1);
        edit.ch[pos - 1] = static_cast<char>(ch);
        ++edit.len;
        placed = true;
      } else if (pos <= edit.size()) {
        edit.ch[pos - 1] = static_cast<char>(ch);
        placed = true;
      }
      // A character that found no place leaves the position after the last one.
      if (placed && pos < limit) ++pos;
    }
    if (redraw) {
      scroll();
      DrawField(column, row, edit.view().substr(first), colour);
      firstKey = false;
    }
  }
  toolbox::SetCursorShape(toolbox::screenState.cursorHidden);
  if (!accepted) {
    text.assign(original.view());
    return false;
  }
  toolbox::Trim(edit);
  text.assign(edit.view());
  return true;
}

int16_t EditNumber(int16_t initial) {
  toolbox::Str<6> field;
  if (initial != 0) field = std::to_string(initial);
  if (!EditLine(field, true, colours.menuNormal, 6)) return 0;
  std::string_view v = field.view();
  std::size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  if (i == v.size()) return initial;
  long value = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return initial;
    value = value * 10 + (v[i] - '0');
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return initial;
  return static_cast<int16_t>(value);
}

void AskFileName(toolbox::StrRef name, const FileNameKind& k) {
  const toolbox::Str70& directory = config::settings.*k.directory;
  ClearTopLines(colours.status);
  toolbox::Str80 prompt = " ";
  prompt += k.noun;
  prompt[1] = static_cast<char>(toolbox::UpperChar(static_cast<uint8_t>(prompt[1])));
  prompt += " to ";
  prompt += k.verb;
  if (k.namesActiveBank) {
    BankStatusView view;
    if (bankStatusSource) bankStatusSource(view);
    prompt += " [";
    if (view.active) prompt += view.active;
    prompt += "]";
  }
  prompt += ": ";
  console::Write(prompt);
  toolbox::Str255 field;
  if (k.writes) {
    field = name.view();
  } else {
    field = directory;
    field += "*.";
    field += k.extension;
  }
  if (!EditLine(field, true, colours.menuNormal, kLongNameField)) {
    name.assign({});
    return;
  }
  toolbox::DefaultDir(field, directory);
  toolbox::DefaultExt(field, k.extension);
  toolbox::UpperCaseName(field);
  // A Linux path too long for the name is kept in its DOS form (short names of the long
  // directories); one that is too long even so is refused, never cut into another name.
  if (field.size() > name.cap) {
    char shortName[256];
    if (dos::ShortDosName(field.c_str(), shortName, sizeof shortName) && std::strlen(shortName) <= name.cap) {
      field = std::string_view(shortName);
    } else {
      ShowError(field.view(), "The name is too long to be kept, even with short names.");
      name.assign({});
      return;
    }
  }
  if (k.writes) {
    if (!field.empty() && toolbox::FileExists(field)) {
      toolbox::Str255 question = field + " ";
      question += k.noun;
      question += " exists! Overwrite?";
      if (AskYesNo(question.view().substr(0, 80)) != 'Y') field.clear();
    }
    name.assign(field.view());
    return;
  }
  if (field.empty() || !toolbox::HasWildcards(field)) {
    name.assign(field.view());
    return;
  }
  ClearTopLines(colours.status);
  toolbox::Str80 select = " Select ";
  select += k.noun;
  select += " to ";
  select += k.verb;
  select += "...";
  toolbox::PutString(1, 1, select, colours.menuNormal);
  toolbox::PutString(1, 2, kChooserHelp, colours.status);
  toolbox::Str70 chosen = ChooseFile(field);
  if (chosen == kNoFilesFound) {
    ShowError("No files found.");
    chosen.clear();
  }
  name.assign(chosen.view());
}

toolbox::Str70 ChooseFile(std::string_view mask) {
  struct SidewaysOff {
    SidewaysOff() { mouseState.horizontalMoves = false; }
    ~SidewaysOff() { mouseState.horizontalMoves = true; }
  } sideways;
  std::size_t largest = heap::MaxAvail();
  if (largest < kChooserReserve) {
    ShowError("Out of memory.");
    return {};
  }
  std::size_t blockSize = std::min(kChooserBlock, largest - kChooserReserve);
  std::size_t capacity = blockSize / sizeof(ChooserEntry);
  auto* entries = static_cast<ChooserEntry*>(heap::GetMem(blockSize));
  if (!entries || capacity == 0) {
    heap::FreeMem(entries);
    ShowError("Out of memory.");
    return {};
  }
  struct Release {
    void* block;
    ~Release() { heap::FreeMem(block); }
  } release{entries};

  toolbox::Str70 path(mask);
  toolbox::Str70 searchMask, directory;
  if (!toolbox::SplitSearchPath(path, searchMask, directory)) return {};
  uint8_t attributes = 0;
  toolbox::Str13 found;
  std::size_t count = 0;
  toolbox::DosResult r = toolbox::FindEntry(searchMask, attributes, found, false);
  if (r != 0) return toolbox::Str70(kNoFilesFound);
  while (r == 0 && count < capacity) {
    new (&entries[count++]) ChooserEntry(DisplayForm(found));
    r = toolbox::FindEntry(searchMask, attributes, found, true);
  }

  uint8_t bottom = static_cast<uint8_t>(std::min<std::size_t>(count + 4, kListBottomMost));
  toolbox::Window* w = toolbox::NewWindow(kListLeft, kListTop, kListRight, bottom, colours.menuNormal, false);
  if (!w) {
    ShowError("Out of memory.");
    return {};
  }
  toolbox::SetFrame(w, "", colours.menuNormal, 0);
  toolbox::OpenWindow(w);
  toolbox::SortArray(entries, count, sizeof(ChooserEntry), CompareEntries);

  const int page = bottom - kListTop - 1;
  const int entryCount = static_cast<int>(count);
  int current = 1, row = 1, top = 1, shownTop = 0;
  bool chosen = false;
  for (;;) {
    if (shownTop != top) {
      for (int i = 0; i < page; ++i)
        toolbox::WriteInWindow(2, static_cast<uint8_t>(i + 1), entries[top + i - 1].view(), colours.menuNormal);
      shownTop = top;
    }
    uint8_t screenRow = static_cast<uint8_t>(kListTop + row);
    toolbox::SetAttrRun(kListLeft + 1, screenRow, 14, colours.highlight);
    toolbox::Str70 highlighted = directory;
    highlighted += FileNameOf(entries[current - 1]);
    ShowChooserRow(highlighted.view(), FileNameOf(entries[current - 1]).view());
    uint16_t scan = kCursorHidden;
    uint8_t ch = 0;
    GetKey(scan, ch);
    toolbox::SetAttrRun(kListLeft + 1, screenRow, 14, colours.menuNormal);
    if (abortRequested || ch == kEsc) break;
    if (ch == kEnter) {
      chosen = true;
      break;
    }
    if (ch != 0) continue;
    int target = current;
    switch (scan) {
      case kScanUp: target = current - 1; break;
      case kScanDown: target = current + 1; break;
      case kScanPgUp: target = current - (page - 1); break;
      case kScanPgDn: target = current + (page - 1); break;
      case kScanHome: target = 1; break;
      case kScanEnd: target = entryCount; break;
      default: break;
    }
    target = std::clamp(target, 1, entryCount);
    row = std::clamp(row + (target - current), 1, page);
    current = target;
    top = current - row + 1;
  }
  toolbox::Str70 result;
  if (chosen) {
    result = directory;
    result += FileNameOf(entries[current - 1]);
  }
  toolbox::DisposeWindow(w);
  return result;
}

}  // namespace ui
