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
#include "ui/bank_preview.h"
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

namespace {

// The text of a line being edited, its edit position and the part of it the row shows.
struct LineEditor {
  toolbox::Str255 edit;
  std::size_t limit;      // the most characters the text may hold
  uint8_t column, row;    // the field's first cell on the screen
  std::size_t room;       // cells from the field's start to the end of the row
  std::size_t pos;        // 1-based
  std::size_t first = 0;  // characters scrolled off to the left
  bool insertMode;
  bool firstKey = true;   // a character typed first replaces the whole text

  // A text longer than the room left on the row scrolls: the part around the edit position is
  // shown. A field that fits never scrolls.
  void Scroll() {
    if (pos - 1 < first) first = pos - 1;
    if (pos - first > room) first = pos - room;
  }
  void Draw(uint8_t colour) const { DrawField(column, row, edit.view().substr(first), colour); }
  void PlaceCursor() const {
    console::GotoXY(static_cast<int>(column + pos - 1 - first - console::consoleState.windMinX),
                    static_cast<int>(row - console::consoleState.windMinY));
  }
  // Removes the character at the edit position, if there is one.
  void DeleteAtPosition() {
    if (pos > edit.size()) return;
    std::memmove(edit.ch + pos - 1, edit.ch + pos, edit.size() - pos);
    --edit.len;
  }
  // An extended key: the cursor keys and Ins move and switch; Del deletes. True when the text
  // must be drawn again.
  bool Extended(uint16_t scan) {
    switch (scan) {
      case kScanHome: pos = 1; break;
      case kScanLeft: if (pos > 1) --pos; break;
      case kScanRight: if (pos <= edit.size()) ++pos; break;
      case kScanEnd: pos = edit.size() + 1; break;
      case kScanIns: insertMode = !insertMode; break;
      case kScanDel: DeleteAtPosition(); return true;
      default: break;
    }
    return false;
  }
  void Backspace() {
    if (pos <= 1) return;
    --pos;
    DeleteAtPosition();
  }
  // A printable character, inserted or over the one at the position.
  void Type(uint8_t ch) {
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
};

}  // namespace

bool EditLine(toolbox::StrRef text, bool insertMode, uint8_t colour, uint8_t maxLength) {
  const uint8_t column = static_cast<uint8_t>(console::WhereX() + console::consoleState.windMinX);
  const uint8_t row = static_cast<uint8_t>(console::WhereY() + console::consoleState.windMinY);
  LineEditor e{toolbox::Str255(text.view()), std::min<std::size_t>(maxLength, text.cap), column, row,
               column <= kLastColumn ? kLastColumn - column + 1u : 1u, 0, 0, insertMode};
  if (e.edit.size() > e.limit) e.edit.resize(e.limit);
  e.pos = e.edit.size() + 1;
  bool accepted = false;
  e.Scroll();
  e.Draw(colour);
  for (;;) {
    if (std::size_t before = e.first; e.Scroll(), e.first != before) e.Draw(colour);
    e.PlaceCursor();
    uint16_t scan = e.insertMode ? kCursorInsert : kCursorNormal;
    uint8_t ch = 0;
    GetKey(scan, ch);
    if (abortRequested) break;
    if (ch < 31) e.firstKey = false;
    bool redraw = ch != 0;
    if (ch == 0) {
      redraw = e.Extended(scan);
    } else if (ch == kEnter) {
      accepted = true;
      break;
    } else if (ch == kEsc) {
      break;
    } else if (ch == kBackspace) {
      e.Backspace();
    } else if (ch >= 31) {
      e.Type(ch);
    }
    if (redraw) {
      e.Scroll();
      e.Draw(colour);
      e.firstKey = false;
    }
  }
  toolbox::SetCursorShape(toolbox::screenState.cursorHidden);
  if (!accepted) return false;  // the text as it came
  toolbox::Trim(e.edit);
  text.assign(e.edit.view());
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

namespace {

// " Bank to save [A]: ", " Macro to execute: ".
toolbox::Str80 FileNamePrompt(const FileNameKind& k) {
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
  return prompt;
}

// The typed name with the kind's directory and extension where it has none, in the form the
// programs keep names in, at most `room` characters. A Linux path too long for them is kept
// in its DOS form (short names of the long directories); one that is too long even so is
// refused (shown, false), never cut into another name. What the user typed is noted before
// the directory and the extension are added, so a new file keeps the case of every letter
// typed and only what the program added follows it; a name the program offered, taken as it
// stood (`typed` false), is no one's typing.
bool CompleteName(toolbox::Str255& field, const FileNameKind& k, std::size_t room, bool typed) {
  if (typed) toolbox::NoteTypedName(field.view());
  toolbox::DefaultDir(field, config::settings.*k.directory);
  toolbox::DefaultExt(field, k.extension);
  toolbox::UpperCaseOfferedName(field);
  if (field.size() <= room) return true;
  char shortName[256];
  if (dos::ShortDosName(field.c_str(), shortName, sizeof shortName) && std::strlen(shortName) <= room) {
    field = std::string_view(shortName);
    return true;
  }
  ShowError(field.view(), "The name is too long to be kept, even with short names.");
  return false;
}

// A name to write: kept when no file has it or the user lets it be overwritten (true), else
// empty.
bool AgreedToWrite(toolbox::Str255& field, const FileNameKind& k) {
  if (field.empty() || !toolbox::FileExists(field)) return false;
  if (AskOverwrite(field.view(), k.noun)) return true;
  field.clear();
  return false;
}

// The file a wildcard name stands for, chosen from the list of those it matches; empty when
// the user chose none or none matches (said).
toolbox::Str70 ChooseMatching(const toolbox::Str255& mask, const FileNameKind& k) {
  ClearTopLines(colours.status);
  toolbox::Str80 select = " Select ";
  select += k.noun;
  select += " to ";
  select += k.verb;
  select += "...";
  toolbox::PutString(1, 1, select, colours.menuNormal);
  toolbox::PutString(1, 2, kChooserHelp, colours.status);
  toolbox::Str70 chosen = ChooseFile(mask);
  if (chosen == kNoFilesFound) {
    ShowError("No files found.");
    chosen.clear();
  }
  return chosen;
}

}  // namespace

bool AskOverwrite(std::string_view name, std::string_view noun) {
  toolbox::Str255 question = name;
  question += " ";
  question += noun;
  question += " exists! Overwrite?";
  return AskYesNo(question.view().substr(0, 80)) == 'Y';
}

bool AskFileName(toolbox::StrRef name, const FileNameKind& k) {
  ClearAndWrite(FileNamePrompt(k));
  toolbox::Str255 field;
  if (k.writes) {
    field = name.view();
  } else {
    field = config::settings.*k.directory;
    field += "*.";
    field += k.extension;
  }
  const toolbox::Str255 offered = field;
  if (!EditLine(field, true, colours.menuNormal, kLongNameField) || !CompleteName(field, k, name.cap, !(field == offered))) {
    name.assign({});
    return false;
  }
  bool agreed = k.writes && AgreedToWrite(field, k);
  // A name with "*" or "?" that a file has as its own (a Linux name after a patch) is that file.
  if (k.writes || field.empty() || !toolbox::HasWildcards(field) || toolbox::FileExists(field)) {
    name.assign(field.view());
    return agreed;
  }
  name.assign(ChooseMatching(field, k).view());
  return false;
}

namespace {

// The entries of the pick list, in a block of the program's heap (as much of kChooserBlock as
// leaves kChooserReserve free); empty when there is no room (said).
struct ChooserList {
  ChooserEntry* entries = nullptr;
  std::size_t capacity = 0;
  std::size_t count = 0;

  ChooserList() {
    std::size_t largest = heap::MaxAvail();
    if (largest < kChooserReserve) {
      ShowError("Out of memory.");
      return;
    }
    std::size_t blockSize = std::min(kChooserBlock, largest - kChooserReserve);
    capacity = blockSize / sizeof(ChooserEntry);
    entries = static_cast<ChooserEntry*>(heap::GetMem(blockSize));
    if (!entries || capacity == 0) {
      heap::FreeMem(entries);
      entries = nullptr;
      ShowError("Out of memory.");
    }
  }
  ~ChooserList() { heap::FreeMem(entries); }
  ChooserList(const ChooserList&) = delete;
  ChooserList& operator=(const ChooserList&) = delete;

  // The files the search mask finds, as many as the list holds; false when it finds none.
  bool Gather(const toolbox::Str70& searchMask) {
    uint8_t attributes = 0;
    toolbox::Str13 found;
    toolbox::DosResult r = toolbox::FindEntry(searchMask, attributes, found, false);
    if (r != 0) return false;
    while (r == 0 && count < capacity) {
      new (&entries[count++]) ChooserEntry(DisplayForm(found));
      r = toolbox::FindEntry(searchMask, attributes, found, true);
    }
    return true;
  }
};

// The list in its window, the highlight moved by the cursor keys until ENTER (the entry's
// number, 1-based) or ESC and an abort (0).
int PickEntry(const ChooserList& list, const toolbox::Str70& directory, uint8_t bottom) {
  const int page = bottom - kListTop - 1;
  const int entryCount = static_cast<int>(list.count);
  int current = 1, row = 1, top = 1, shownTop = 0, previewed = 0;
  for (;;) {
    if (shownTop != top) {
      for (int i = 0; i < page; ++i)
        toolbox::WriteInWindow(2, static_cast<uint8_t>(i + 1), list.entries[top + i - 1].view(), colours.menuNormal);
      shownTop = top;
    }
    uint8_t screenRow = static_cast<uint8_t>(kListTop + row);
    toolbox::SetAttrRun(kListLeft + 1, screenRow, 14, colours.highlight);
    toolbox::Str70 highlighted = directory;
    highlighted += FileNameOf(list.entries[current - 1]);
    ShowChooserRow(highlighted.view(), FileNameOf(list.entries[current - 1]).view());
    if (current != previewed) {
      ShowBankPreview(highlighted.view());
      previewed = current;
    }
    uint16_t scan = kCursorHidden;
    uint8_t ch = 0;
    GetKey(scan, ch);
    toolbox::SetAttrRun(kListLeft + 1, screenRow, 14, colours.menuNormal);
    if (abortRequested || ch == kEsc) return 0;
    if (ch == kEnter) return current;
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
}

}  // namespace

toolbox::Str70 ChooseFile(std::string_view mask) {
  struct SidewaysOff {
    SidewaysOff() { mouseState.horizontalMoves = false; }
    ~SidewaysOff() { mouseState.horizontalMoves = true; }
  } sideways;
  ChooserList list;
  if (!list.entries) return {};
  toolbox::Str70 path(mask);
  toolbox::Str70 searchMask, directory;
  if (!toolbox::SplitSearchPath(path, searchMask, directory)) return {};
  if (!list.Gather(searchMask)) return toolbox::Str70(kNoFilesFound);

  uint8_t bottom = static_cast<uint8_t>(std::min<std::size_t>(list.count + 4, kListBottomMost));
  toolbox::Window* w = toolbox::NewWindow(kListLeft, kListTop, kListRight, bottom, colours.menuNormal, false);
  if (!w) {
    ShowError("Out of memory.");
    return {};
  }
  toolbox::SetFrame(w, "", colours.menuNormal, 0);
  toolbox::OpenWindow(w);
  toolbox::SortArray(list.entries, list.count, sizeof(ChooserEntry), CompareEntries);
  // Bank files in the list get the look at their names beside it.
  bool banks = false;
  for (std::size_t i = 0; i < list.count && !banks; ++i) banks = IsPreviewedFile(FileNameOf(list.entries[i]).view());
  if (banks) OpenBankPreview();
  toolbox::Str70 result;
  if (int chosen = PickEntry(list, directory, bottom)) {
    result = directory;
    result += FileNameOf(list.entries[chosen - 1]);
  }
  CloseBankPreview();
  toolbox::DisposeWindow(w);
  return result;
}

}  // namespace ui
