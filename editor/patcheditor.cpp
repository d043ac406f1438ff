#include "editor/patcheditor.h"

#include <cstring>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "library/banks.h"
#include "library/transfers.h"
#include "platform/machine/console.h"
#include "platform/machine/heap.h"
#include "platform/machine/machine.h"
#include "toolbox/screen.h"
#include "toolbox/window.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/prompts.h"

namespace editor {

PatchEditorState patchEditor;

namespace {

constexpr uint8_t kHorizontal = 0xC4;

// The screen, rows 1 to 25: the grid in columns 1 to 68, the help column from 69. Written here
// with the box characters as they look; DrawLayout turns them into the display's own.
constexpr std::string_view kGrid[25] = {
    "┌───────┬─OCT┬SEMI┬FINE─┬──WAVE──┬─MOD #1─┬─DEPTH─┬─MOD #2─┬─DEPTH─┐",
    "│ OSC 1 │    │    │     │        │        │       │        │       │",
    "│ OSC 2 │    │    │     │        │        │       │        │       │",
    "│ OSC 3 │    │    │     │        │        │       │        │       │",
    "├───────┼───LEVEL─┴─┬───OUTPUT───┼─MOD #1─┼─DEPTH─┼─MOD #2─┼─DEPTH─┤",
    "│ DCA 1 │           │            │        │       │        │       │",
    "│ DCA 2 │           │            │        │       │        │       │",
    "│ DCA 3 │           │            │        │       │        │       │",
    "├───────┼───FREQ──┬─Q──┬──KEYBD──┼─MOD #1─┼─DEPTH─┼─MOD #2─┼─DEPTH─┤",
    "│FILTER │         │    │         │        │       │        │       │",
    "├───────┼───FINAL VOL──┼───PAN───┼─PAN MODULATOR──┼──────DEPTH─────┤",
    "│ DCA 4 │              │         │                │                │",
    "├───────┼─FREQ─┬─RESET─┼─HUMAN─┬─┴WAV──┬─L1─┬─DELAY─┬──L2──┬──MOD──┤",
    "│ LFO 1 │      │       │       │       │    │       │      │       │",
    "│ LFO 2 │      │       │       │       │    │       │      │       │",
    "│ LFO 3 │      │       │       │       │    │       │      │       │",
    "├───────┼──L1──┼──L2──┬┴─L3──┬─┴LV─┬─T1V─┬─T1─┬─T2─┬┴T3─┬─T4──┬─TK─┤",
    "│ ENV 1 │      │      │      │     │     │    │    │    │     │    │",
    "│ ENV 2 │      │      │      │     │     │    │    │    │     │    │",
    "│ ENV 3 │      │      │      │     │     │    │    │    │     │    │",
    "│ ENV 4 │      │      │      │     │     │    │    │    │     │    │",
    "├───────┼─SYNC─┼──AM──┼─MONO─┼─GLIDE─┬──VC──┬──ENV─┴┬──OSC──┬─┴CYC─┤",
    "│ MODES │      │      │      │       │      │       │       │      │",
    "├───────┼─S/L──┼S/L PRG┬─LAY─┼LAYER PRG┬SPLIT┬SPLIT PRG┬─SPLIT KEY─┤",
    "│  S/L  │      │       │     │         │     │         │           │",
};
constexpr uint8_t kHelpColumn = 69;
constexpr std::string_view kHelp[25] = {
    "",           "",           " Arrow keys", " to change", " fields.",   "",           " [SPACE],",
    " [+] & [-]", " to change", " values.",    "",           " [0], [R]",  " to zero &", " randomize.",
    "",           " [HOME] &",  " [END] to",   " scale.",    "",           " [A] to",    " audition",
    " [U] & [Y]", " undo/redo.", " [ENTER]",    " for menu.",
};
// Help lines in main text rather than bank text.
constexpr int kPlainHelpRows[2] = {24, 25};
// Row 1 is rewritten after a message as far as the first DEPTH heading.
constexpr int kMessageCover = 49;
// Row 2 of the help column says which patch is shown, and whether changes are heard.
constexpr uint8_t kStateRow = 2;
constexpr int kStateWidth = 11;

// The grid's rows of values: the screen row, the first parameter, and for each parameter of the
// row its column and the parameters Up and Down reach.
struct GridRow {
  uint8_t screenRow;
  uint8_t first;
  uint8_t count;
  uint8_t column[10];
  uint8_t up[10];
  uint8_t down[10];
};
constexpr GridRow kRows[] = {
    {2, 1, 8, {10, 16, 21, 27, 36, 46, 53, 63}, {126, 126, 127, 128, 129, 130, 131, 132}, {9, 10, 11, 12, 13, 14, 15, 16}},
    {3, 9, 8, {10, 16, 21, 27, 36, 46, 53, 63}, {1, 2, 3, 4, 5, 6, 7, 8}, {17, 18, 19, 20, 21, 22, 23, 24}},
    {4, 17, 8, {10, 16, 21, 27, 36, 46, 53, 63}, {9, 10, 11, 12, 13, 14, 15, 16}, {25, 25, 26, 26, 27, 28, 29, 30}},
    {6, 25, 6, {15, 26, 36, 46, 53, 63}, {17, 20, 21, 22, 23, 24}, {31, 32, 33, 34, 35, 36}},
    {7, 31, 6, {15, 26, 36, 46, 53, 63}, {25, 26, 27, 28, 29, 30}, {37, 38, 39, 40, 41, 42}},
    {8, 37, 6, {15, 26, 36, 46, 53, 63}, {31, 32, 33, 34, 35, 36}, {43, 45, 46, 47, 48, 49}},
    {10, 43, 7, {13, 21, 28, 36, 46, 53, 63}, {37, 37, 38, 39, 40, 41, 42}, {50, 50, 51, 52, 52, 53, 53}},
    {12, 50, 4, {17, 29, 40, 58}, {43, 45, 46, 49}, {54, 56, 57, 61}},
    {14, 54, 8, {11, 19, 27, 34, 42, 48, 56, 62}, {50, 50, 51, 52, 52, 52, 53, 53}, {62, 63, 64, 65, 66, 67, 68, 69}},
    {15, 62, 8, {11, 19, 27, 34, 42, 48, 56, 62}, {54, 55, 56, 57, 58, 59, 60, 61}, {70, 71, 72, 73, 74, 75, 76, 77}},
    {16, 70, 8, {11, 19, 27, 34, 42, 48, 56, 62}, {62, 63, 64, 65, 66, 67, 68, 69}, {78, 79, 80, 81, 82, 83, 85, 87}},
    {18, 78, 10, {11, 18, 25, 32, 39, 44, 49, 54, 59, 65}, {70, 71, 72, 73, 74, 75, 75, 76, 77, 77},
     {88, 89, 90, 91, 92, 93, 94, 95, 96, 97}},
    {19, 88, 10, {11, 18, 25, 32, 39, 44, 49, 54, 59, 65}, {78, 79, 80, 81, 82, 83, 84, 85, 86, 87},
     {98, 99, 100, 101, 102, 103, 104, 105, 106, 107}},
    {20, 98, 10, {11, 18, 25, 32, 39, 44, 49, 54, 59, 65}, {88, 89, 90, 91, 92, 93, 94, 95, 96, 97},
     {108, 109, 110, 111, 112, 113, 114, 115, 116, 117}},
    {21, 108, 10, {11, 18, 25, 32, 39, 44, 49, 54, 59, 65}, {98, 99, 100, 101, 102, 103, 104, 105, 106, 107},
     {118, 119, 120, 121, 122, 123, 123, 124, 125, 125}},
    {23, 118, 8, {12, 19, 26, 33, 40, 48, 56, 64}, {108, 109, 110, 111, 112, 114, 115, 117},
     {126, 127, 128, 129, 130, 131, 131, 132}},
    {25, 126, 7, {11, 20, 26, 35, 42, 51, 62}, {118, 119, 120, 121, 122, 123, 125}, {1, 3, 4, 5, 6, 7, 8}},
};

// The parameters that take a typed value, as ranges.
constexpr uint8_t kTypable[][2] = {
    {1, 3},   {6, 6},   {8, 11},  {14, 14}, {16, 19}, {22, 22},  {24, 25},  {28, 28},  {30, 31},
    {34, 34}, {36, 37}, {40, 40}, {42, 45}, {47, 47}, {49, 51},  {53, 54},  {58, 60},  {62, 62},
    {66, 68}, {70, 70}, {74, 76}, {78, 117}, {121, 121}, {127, 127}, {129, 129}, {131, 132},
};

constexpr bool IsLevelParam(int n) { return n == 81 || n == 91 || n == 101 || n == 111; }
constexpr bool IsTime4Param(int n) { return n == 86 || n == 96 || n == 106 || n == 116; }

const GridRow* RowOf(int n) {
  for (const GridRow& r : kRows)
    if (n >= r.first && n < r.first + r.count) return &r;
  return nullptr;
}

// The display's character for one of the box characters of the grid, or 0.
uint8_t BoxChar(char32_t c) {
  switch (c) {
    case U'─': return 0xC4;
    case U'│': return 0xB3;
    case U'┌': return 0xDA;
    case U'┐': return 0xBF;
    case U'┬': return 0xC2;
    case U'┴': return 0xC1;
    case U'├': return 0xC3;
    case U'┤': return 0xB4;
    case U'┼': return 0xC5;
    default: return 0;
  }
}

// One grid row as display characters, each with whether it is a line (else text).
struct GridCells {
  uint8_t ch[80];
  bool line[80];
  int length = 0;
};

GridCells GridLine(std::string_view text) {
  GridCells cells;
  for (std::size_t i = 0; i < text.size() && cells.length < 80;) {
    auto b = static_cast<uint8_t>(text[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xE0 && i + 2 < text.size()) {
      c = (char32_t{b} & 0x0F) << 12 | (char32_t{static_cast<uint8_t>(text[i + 1])} & 0x3F) << 6 |
          (char32_t{static_cast<uint8_t>(text[i + 2])} & 0x3F);
      n = 3;
    }
    uint8_t box = BoxChar(c);
    cells.ch[cells.length] = box ? box : static_cast<uint8_t>(c);
    cells.line[cells.length] = box != 0;
    ++cells.length;
    i += n;
  }
  return cells;
}

// Grid row `row` from column 1, at most `width` cells: lines in main text, labels in the active
// frame colour, the blanks around labels in main text.
void DrawGridRow(int row, int width) {
  GridCells cells = GridLine(kGrid[row - 1]);
  int count = cells.length < width ? cells.length : width;
  for (int i = 0; i < count; ++i) {
    uint8_t attr = ui::colours.mainText;
    if (!cells.line[i] && cells.ch[i] != ' ') {
      attr = ui::colours.activeFrame;
    } else if (!cells.line[i]) {
      // A blank between two label characters belongs to the label ("OSC 1", "MOD #1").
      int l = i, r = i;
      while (l > 0 && !cells.line[l] && cells.ch[l] == ' ') --l;
      while (r < cells.length - 1 && !cells.line[r] && cells.ch[r] == ' ') ++r;
      if (!cells.line[l] && cells.ch[l] != ' ' && !cells.line[r] && cells.ch[r] != ' ') attr = ui::colours.activeFrame;
    }
    char c = static_cast<char>(cells.ch[i]);
    toolbox::PutString(static_cast<uint8_t>(i + 1), static_cast<uint8_t>(row), std::string_view(&c, 1), attr);
  }
}

void DrawHelp(int row) {
  std::string_view text = kHelp[row - 1];
  if (text.empty()) return;
  uint8_t attr = ui::colours.bankText;
  for (int plain : kPlainHelpRows)
    if (row == plain) attr = ui::colours.mainText;
  toolbox::PutString(kHelpColumn, static_cast<uint8_t>(row), text, attr);
}

void DrawName(const toolbox::Str<6>& name) {
  toolbox::PutString(kHelpColumn, 1, " ", ui::colours.mainText);
  toolbox::PutString(kHelpColumn + 1, 1, name.view(), ui::colours.mainText);
}

void DrawValue(int n, uint8_t attr) {
  ParamCell cell = ParamPlace(n);
  toolbox::PutString(cell.column, cell.row, formats::FormatParam(patchEditor.params, n).view(), attr);
}

// The value as the parameter's byte holds it, if it fits one.
bool Store(int n, long value) {
  if (value < -128 || value > 127) return false;
  patchEditor.params[n] = static_cast<int8_t>(value);
  return true;
}

// A step of one; the old value back, silently, when the new one is out of range. A value the
// patch brought from outside the range steps to the nearest valid one instead.
bool Step(int n, int delta) {
  if (!formats::ParamValid(patchEditor.params, n)) return formats::NearestValid(patchEditor.params, n);
  int8_t old = patchEditor.params[n];
  if (Store(n, old + delta) && formats::ParamValid(patchEditor.params, n)) return true;
  patchEditor.params[n] = old;
  return false;
}

// Home upward, End downward: through every valid value to the last one, each one shown.
void RunToEnd(int n, int delta) {
  if (!Step(n, delta)) return;
  do {
    DrawValue(n, ui::colours.highlight);
  } while (Step(n, delta));
  patchEditor.editorModified = true;
}

// False, and nothing drawn, when no value is valid beside the parameter's pair (a semitone
// under an octave beyond the highest note).
bool Randomize(int n) {
  formats::PatchParams probe = patchEditor.params;
  if (!formats::NearestValid(probe, n)) return false;
  patchEditor.random.Reseed();
  do {
    patchEditor.params[n] = static_cast<int8_t>(patchEditor.random.Next(127) - 62);
  } while (!formats::ParamValid(patchEditor.params, n));
  return true;
}

void PromptBox(bool open, uint8_t fillAttr) {
  uint8_t hidden = static_cast<uint8_t>((ui::colours.menuNormal & 0xF0) | ((ui::colours.menuNormal >> 4) & 0x0F));
  toolbox::PopupBox(open, 1, 1, 80, 2, fillAttr, "", hidden, 0);
}

// The prompt box while it is in scope: closed (its block given back) also when the terminal
// goes while it is open.
struct OpenPromptBox {
  explicit OpenPromptBox(uint8_t fill) : fillAttr(fill) { PromptBox(true, fillAttr); }
  ~OpenPromptBox() { PromptBox(false, fillAttr); }
  OpenPromptBox(const OpenPromptBox&) = delete;
  OpenPromptBox& operator=(const OpenPromptBox&) = delete;
  uint8_t fillAttr;
};

// A decimal number, with an optional sign; false for anything else.
bool ParseNumber(std::string_view text, long& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size() || text.size() - i > 6) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

void TypedValue(int n) {
  int8_t old = patchEditor.params[n];
  char suffix = IsLevelParam(n) ? 'X' : IsTime4Param(n) ? 'R' : 0;
  toolbox::Str<6> text;
  if (suffix && old >= 64) {
    text = std::to_string(old - 64);
    text += suffix;
  } else {
    text = std::to_string(old);
  }
  OpenPromptBox box(7);
  constexpr std::string_view kPrompt = " Enter new value: ";
  toolbox::PutString(1, 1, kPrompt, ui::colours.status);
  console::Window(1, 1, 79, 25);
  console::GotoXY(static_cast<int>(kPrompt.size()) + 1, 1);
  bool entered = ui::EditLine(text, true, ui::colours.menuNormal, 6);
  std::string_view t = text.view();
  long value = 0;
  bool number = false;
  if (entered) {
    if (suffix && !t.empty() && (t.back() == suffix || t.back() == suffix + ('a' - 'A'))) {
      number = ParseNumber(t.substr(0, t.size() - 1), value);
      value += 64;
    } else {
      number = ParseNumber(t, value);
    }
  }
  if (number) {
    if (Store(n, value) && formats::ParamValid(patchEditor.params, n)) {
      patchEditor.editorModified = true;
    } else {
      ui::Beep();
      patchEditor.params[n] = old;
    }
  }
}

uint8_t EditorMenu() {
  static constexpr ui::MenuItem kRows[] = {
      {"Audition", "[Patch][Edit] Audition patch in patch editor"},
      {"Listen", "[Patch][Edit] Listen to patch in patch editor"},
      {"Randomize", "[Patch][Edit] Randomize patch value"},
      {"Transmit", "[Patch][Edit] Transmit patch in patch editor"},
      {"Undo", "[Patch][Edit] Undo the last change ([Y] redoes it)"},
      {"Compare", "[Patch][Edit] Compare the patch as edited with the original"},
      {"Hear", "[Patch][Edit] Send each change to the synthesizer, or stop"},
      {"Quit", "[Patch][Edit] Quit patch editor"},
  };
  uint16_t selection = 1;
  OpenPromptBox box(7);
  return ui::MenuBar(selection, kRows);
}

formats::Patch Scratch() {
  formats::Patch p;
  formats::PackPatch(patchEditor.params, patchEditor.storedName, p);
  return p;
}

// A, L and T: the message on row 1, the patch as it stands now sent, row 1 drawn again.
// A failed transfer reports itself over rows 1 and 2; they are put back as they were.
void Hear(std::string_view message, void (*send)(const formats::Patch&)) {
  uint8_t topRows[2 * 80 * 2];
  toolbox::SaveRect(1, 1, 80, 2, topRows);
  toolbox::PutString(1, 1, message, ui::colours.error);
  send(Scratch());
  toolbox::RestoreRect(1, 1, 80, 2, topRows);
  DrawGridRow(1, kMessageCover);
}

// A change heard: the dump goes out with rows 1 and 2 kept, as a failed one reports there.
void HearChange(const formats::Patch& patch) {
  uint8_t topRows[2 * 80 * 2];
  toolbox::SaveRect(1, 1, 80, 2, topRows);
  library::SendPatch(patch);
  toolbox::RestoreRect(1, 1, 80, 2, topRows);
}

void DrawState() {
  const EditSession& s = patchEditor.session;
  std::string text = s.comparing ? " ORIGINAL" : hearEachChange ? " HEARING" : "";
  text.resize(kStateWidth, ' ');
  toolbox::PutString(kHelpColumn, kStateRow, text, s.comparing ? ui::colours.error : ui::colours.bankText);
}

void DrawValues() {
  for (int n = 1; n <= formats::paramCount; ++n)
    DrawValue(n, n == patchEditor.current ? ui::colours.highlight : ui::colours.bankText);
}

// Undo and redo: the values as they were, the highlight on the first one that changed, and
// the patch counted as edited while it differs from the one the editor opened with.
void Stepped(const formats::PatchParams& before) {
  PatchEditorState& e = patchEditor;
  if (int n = FirstDifference(before, e.params)) e.current = n;
  e.editorModified = !(e.params == e.session.original);
  DrawValues();
}

// True when the editor is to end.
bool Leave(formats::Patch& patch) {
  HearLast(patchEditor.session, patchEditor.params);
  if (!patchEditor.editorModified) return true;
  uint8_t answer = 0;
  {
    OpenPromptBox box(1);
    answer = ui::AskYesNo("Save edited patch?");
  }
  if (answer == 'Y') {
    formats::PackPatch(patchEditor.params, patchEditor.storedName, patch);
    if (library::Bank* bank = library::BankAt(library::banks.activeBank)) bank->saved = 0;
    return true;
  }
  if (answer == 'N') {
    patch = patchEditor.entryCopy;
    return true;
  }
  return false;
}

void Move(int to) {
  DrawValue(patchEditor.current, ui::colours.bankText);
  patchEditor.current = to;
}

// The keys that change a value; while the original is shown they bring the edit back instead.
bool ChangesAValue(uint16_t scan, uint8_t ch) {
  if (scan == ui::kScanHome || scan == ui::kScanEnd) return true;
  return ch == '+' || ch == '-' || ch == '0' || ch == 'R' || ch == ' ';
}

void EditLoop(formats::Patch& patch) {
  PatchEditorState& e = patchEditor;
  for (;;) {
    if (formats::IsSq80Patch(e.params))
      toolbox::PutString(2, 1, " SQ-80 ", ui::colours.error);
    else
      toolbox::FillBox(2, 1, 7, 1, kHorizontal, ui::colours.mainText);
    DrawState();
    DrawValue(e.current, ui::colours.highlight);
    HearBeforeKey(e.session, e.params);
    ui::abortRequested = false;
    uint16_t scan = ui::kCursorHidden;
    uint8_t ch = 0;
    ui::GetKey(scan, ch);
    if (ch == ui::kEnter) {
      ch = EditorMenu();
      scan = 0;
    }
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
    const formats::PatchParams before = e.params;
    if (e.session.comparing && (ChangesAValue(scan, ch) || ch == 'U' || ch == 'Y' || ch == 'Q')) {
      StopComparing(e.session, e.params);
      DrawValues();
      if (ch != 'Q') continue;
    }
    int n = e.current;
    if ((scan == ui::kScanLeft || scan == ui::kScanShiftTab) && ch == 0) Move(n == 1 ? formats::paramCount : n - 1);
    else if (scan == ui::kScanRight) Move(n == formats::paramCount ? 1 : n + 1);
    else if (scan == ui::kScanUp) Move(ParamAbove(n));
    else if (scan == ui::kScanDown) Move(ParamBelow(n));
    else if (scan == ui::kScanHome) RunToEnd(n, +1);
    else if (scan == ui::kScanEnd) RunToEnd(n, -1);
    n = e.current;
    switch (ch) {
      case ui::kTab: Move(n == formats::paramCount ? 1 : n + 1); break;
      case '+':
      case '-':
        if (Step(n, ch == '+' ? 1 : -1)) e.editorModified = true;
        break;
      case '0':
        e.params[n] = 0;
        DrawValue(n, ui::colours.highlight);
        e.editorModified = true;
        break;
      case 'R':
        if (!Randomize(n)) break;
        DrawValue(n, ui::colours.highlight);
        e.editorModified = true;
        break;
      case ' ':
        if (ParamTypable(n)) TypedValue(n);
        break;
      case 'A': Hear(" Auditioning patch...", library::AuditionPatch); break;
      case 'L': Hear(" Listening to patch.  Press a key to return...", library::ListenPatch); break;
      case 'T': Hear(" Transmitting patch...", library::SendPatch); break;
      case 'Q':
        if (Leave(patch)) return;
        break;
      case 'U':
        if (Undo(e.session, e.params)) Stepped(before);
        break;
      case 'Y':
        if (Redo(e.session, e.params)) Stepped(before);
        break;
      case 'C':
        ToggleCompare(e.session, e.params);
        DrawValues();
        break;
      case 'H': ToggleHearing(e.session); break;
      default: break;
    }
    if (ChangesAValue(scan, ch)) Changed(e.session, before, e.params);
  }
}

}  // namespace

ParamCell ParamPlace(int n) {
  const GridRow* r = RowOf(n);
  if (!r) return {0, 0};
  return {r->column[n - r->first], r->screenRow};
}

int ParamAbove(int n) {
  const GridRow* r = RowOf(n);
  return r ? r->up[n - r->first] : n;
}

int ParamBelow(int n) {
  const GridRow* r = RowOf(n);
  return r ? r->down[n - r->first] : n;
}

bool ParamTypable(int n) {
  for (const auto& range : kTypable)
    if (n >= range[0] && n <= range[1]) return true;
  return false;
}

bool DrawEditorScreen(const formats::PatchParams& params, const toolbox::Str<6>& name) {
  console::Window(1, 1, 79, 25);
  ui::SetColour(ui::colours.mainText);
  console::ClrScr();
  for (int row = 1; row <= 25; ++row) {
    DrawGridRow(row, 80);
    DrawHelp(row);
  }
  DrawName(name);
  int first = 0;
  for (int n = 1; n <= formats::paramCount; ++n) {
    if (!first && !formats::ParamValid(params, n)) first = n;
    ParamCell cell = ParamPlace(n);
    toolbox::PutString(cell.column, cell.row, formats::FormatParam(params, n).view(), ui::colours.bankText);
  }
  if (!first) return false;
  // The report covers rows 1 and 2; the screen under it comes back for the editing.
  uint8_t topRows[2 * 80 * 2];
  toolbox::SaveRect(1, 1, 80, 2, topRows);
  ui::ShowError("Error in parameter #" + std::to_string(first) + ".");
  toolbox::RestoreRect(1, 1, 80, 2, topRows);
  return true;
}

void EditPatch(formats::Patch& patch) {
  if (heap::MaxAvail() < kEditorScreenBytes) {
    ui::ShowError("Out of memory.");
    return;
  }
  PatchEditorState& e = patchEditor;
  e = PatchEditorState{};
  e.screenCopy = static_cast<uint8_t*>(heap::GetMem(kEditorScreenBytes));
  if (!e.screenCopy) {
    ui::ShowError("Out of memory.");
    return;
  }
  console::ConsoleState consoleBefore = console::consoleState;
  int cursorX = console::WhereX(), cursorY = console::WhereY();
  toolbox::SaveRect(1, 1, 80, 25, e.screenCopy);
  e.entryCopy = patch;
  e.name = formats::PatchName(patch);
  for (std::size_t i = 0; i < formats::patchNameSize; ++i) e.storedName += static_cast<char>(patch.bytes[i]);
  e.params = formats::UnpackPatch(patch);
  StartSession(e.session, e.params, e.storedName, HearChange);
  e.current = 1;
  e.editorModified = false;
  ui::mouseState.leftKey = '-';
  ui::mouseState.rightKey = '+';
  ui::mouseState.bothKey = ui::kEnter;

  DrawEditorScreen(e.params, e.name);
  try {
    EditLoop(patch);
  } catch (const ui::HostGone&) {
    // Nobody is left to ask about the edit: it goes into the bank, which the way out rescues.
    KeepEditForRescue(e.session, e.params, patch);
    heap::FreeMem(e.screenCopy);
    e.screenCopy = nullptr;
    throw;
  }

  toolbox::RestoreRect(1, 1, 80, 25, e.screenCopy);
  heap::FreeMem(e.screenCopy);
  e.screenCopy = nullptr;
  console::Window(consoleBefore.windMinX + 1, consoleBefore.windMinY + 1, consoleBefore.windMaxX + 1,
                  consoleBefore.windMaxY + 1);
  console::consoleState.textAttr = consoleBefore.textAttr;
  console::GotoXY(cursorX, cursorY);
  ui::mouseState.leftKey = ui::kEnter;
  ui::mouseState.rightKey = ui::kEsc;
  ui::mouseState.bothKey = 0;
}

}  // namespace editor
