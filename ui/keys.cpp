#include "ui/keys.h"

#include "config/settings.h"
#include "platform/machine/console.h"
#include "platform/machine/machine.h"
#include "toolbox/bios.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "ui/colours.h"
#include "ui/macros.h"
#include "ui/menubar.h"

namespace ui {

bool abortRequested = false;
MouseState mouseState;
BankStatusSource bankStatusSource = nullptr;

namespace {

constexpr uint8_t kFill = 177;
constexpr uint8_t kKeyboardFlags = 0x17;
constexpr uint8_t kCtrlFlag = 0x04;

// A click is a button released exactly once since the last question with no button down now.
bool Clicked(uint16_t button) {
  toolbox::MouseReleases r = toolbox::MouseButtonReleases(button);
  return r.held == 0 && r.count == 1;
}

// One look at the mouse: a button key, or an arrow from the movement.
void PollMouse(uint16_t& scan, uint8_t& ch) {
  bool left = Clicked(0);
  bool right = Clicked(1);
  bool middle = Clicked(2);
  if ((left && right) || middle) {
    if (mouseState.bothKey)
      ch = mouseState.bothKey;
    else
      abortRequested = true;
  } else if (right) {
    ch = mouseState.rightKey;
  } else if (left) {
    ch = mouseState.leftKey;
  }
  int dx = 0, dy = 0;
  if (ch) {
    machine::Delay(90);
  } else {
    toolbox::MouseMotion motion = toolbox::MouseMotionCounters();
    dx = motion.dx;
    dy = motion.dy;
  }
  if (mouseState.horizontalMoves && (dx >= 7 || dx <= -7)) {
    scan = dx > 0 ? kScanRight : kScanLeft;
    machine::Delay(200);
  }
  if (mouseState.verticalMoves && (dy >= 5 || dy <= -5)) {
    scan = dy > 0 ? kScanDown : kScanUp;
    machine::Delay(50);
  }
  if (scan) toolbox::MouseMotionCounters();  // the motion that made the arrow is spent
}

void ShowCursor(uint16_t request) {
  if (request == kCursorNormal)
    toolbox::SetCursorShape(toolbox::screenState.cursorNormal);
  else if (request == kCursorInsert)
    toolbox::SetCursorShape(toolbox::screenState.cursorHalf);
  else
    toolbox::SetCursorShape(toolbox::screenState.cursorHidden);
}

}  // namespace

bool IsFunctionKey(uint16_t scan) {
  return (scan >= kScanF1 && scan <= kScanF10) || (scan >= kScanShiftF1 && scan <= kScanAltF10) ||
         (scan >= kScanF11 && scan <= kScanAltF12);
}

void GetKey(uint16_t& scan, uint8_t& ch) {
  if (macroState.playing) {
    NextMacroKey(scan, ch);
    return;
  }
  uint16_t request = scan;
  ShowCursor(request);
  ch = 0;
  scan = 0;
  for (;;) {
    if (mouseState.present) PollMouse(scan, ch);
    if (ch == 0 && scan == 0 && !abortRequested && console::KeyPressed()) {
      ch = console::ReadKey();
      if (ch == 0) {
        scan = console::ReadKey();
      } else if (ch == 18) {
        EndRecording();
      } else if (ch == kEsc && (machine::BiosDataArea()[kKeyboardFlags] & kCtrlFlag)) {
        abortRequested = true;
        ch = 0;
      }
    }
    if (ch || scan || abortRequested) break;
    if (machine::HostHungUp()) throw HostGone{};
    machine::Halt();
  }
  if (request == kCursorNormal || request == kCursorInsert) toolbox::SetCursorShape(toolbox::screenState.cursorHidden);
  if (macroState.recording) RecordKey(scan, ch);
}

void FlushKeyboard() {
  while (console::KeyPressed()) console::ReadKey();
}

void ClearTopLines(uint8_t colour) {
  console::Window(1, 1, 79, 25);
  SetColour(colour);
  for (int row = 1; row <= 2; ++row) {
    console::GotoXY(1, row);
    console::ClrEol();
  }
  console::GotoXY(1, 1);
}

void Beep() {
  if (!config::settings.quiet) console::Write("\a");
}

void ClearAndWrite(std::string_view text) {
  ClearTopLines(colours.status);
  console::Write(text);
}

namespace {

constexpr std::string_view kHitAnyKey = " Hit any key to continue...";
constexpr std::size_t kRowWidth = 78;  // columns 2 to 79

struct ErrorRows {
  std::string first, second;
};

// A message longer than its row has its path shortened from the left; one that still does not
// fit goes on into the second row, before the key prompt: the reason, when there is one and it
// fits there, else what the first row cannot hold. Its end is never lost.
ErrorRows FitErrorRows(const std::string& message, const std::string& reason) {
  std::string text = reason.empty() ? message : message + " " + reason;
  std::string fitted = toolbox::ShortenPathToFit(text, kRowWidth);
  if (fitted.size() <= kRowWidth) return {fitted, {}};
  std::size_t secondWidth = kRowWidth - kHitAnyKey.size();
  if (!reason.empty() && message.size() <= kRowWidth) {
    std::string second = toolbox::ShortenPathToFit(reason, secondWidth);
    if (second.size() <= secondWidth) return {message, second};
  }
  fitted = toolbox::ShortenPathToFit(text, kRowWidth + secondWidth - 8);  // room for the word break
  std::size_t split = fitted.rfind(' ', kRowWidth);
  if (split == std::string::npos || split == 0) split = kRowWidth;
  ErrorRows rows{fitted.substr(0, split), fitted.substr(split + (fitted[split] == ' ' ? 1 : 0))};
  rows.second = toolbox::ShortenPathToFit(rows.second, secondWidth);
  if (rows.second.size() > secondWidth) rows.second.erase(0, rows.second.size() - secondWidth);
  return rows;
}

// Both rows of an error report; the reason on the second row when asked and it fits there.
void ShowErrorRows(std::string_view message, std::string_view reason, bool reasonBelow) {
  Beep();
  ClearTopLines(colours.error);
  std::string text(message), why(reason);
  if (macroState.playing) {
    (why.empty() ? text : why) += " Macro aborted.";
    CloseMacroLevel();
    pendingMacro = PendingMacro{};
  }
  bool below = reasonBelow && !why.empty() && text.size() <= kRowWidth && why.size() <= kRowWidth - kHitAnyKey.size();
  ErrorRows rows = below ? ErrorRows{text, why} : FitErrorRows(text, why);
  console::Write(" ");
  console::Write(rows.first);
  console::GotoXY(1, 2);
  if (!rows.second.empty()) {
    console::Write(" ");
    console::Write(rows.second);
  }
  console::Write(kHitAnyKey);
  console::ClrEol();
  FlushKeyboard();
  uint16_t scan = kCursorNormal;
  uint8_t ch = 0;
  GetKey(scan, ch);
  ClearTopLines(colours.status);
}

}  // namespace

void ShowError(std::string_view message) { ShowError(message, {}); }

void ShowFileError(std::string_view before, std::string_view name, std::string_view after,
                   std::string_view reason) {
  std::string message(before);
  message += name;
  message += after;
  ShowError(message, reason);
}

void ShowError(std::string_view message, std::string_view reason) { ShowErrorRows(message, reason, false); }

void ShowErrorWithCause(std::string_view message, std::string_view cause) { ShowErrorRows(message, cause, true); }

void DrawBankIndicator() {
  BankStatusView view;
  if (bankStatusSource) bankStatusSource(view);
  for (int i = 0; i < 26; ++i) {
    char letter = static_cast<char>((view.inMemory[i] ? 'A' : 'a') + i);
    uint8_t attr = view.active == 'A' + i ? colours.statusHighlight : colours.status;
    toolbox::PutString(static_cast<uint8_t>(29 + i), 1, std::string_view(&letter, 1), attr);
  }
  toolbox::FillBox(55, 1, 25, 1, ' ', colours.status);
  if (view.active) {
    toolbox::Str<4> text;
    text += view.active;
    text += ' ';
    text += toolbox::NumberText2(view.currentPatch);
    toolbox::PutString(76, 1, text, colours.status);
  }
}

void DrawStatusLines() {
  static constexpr std::string_view kHint = " Hit [ENTER] for menu, [?] for help ";
  SetMenuNotice({});  // what a command did is old news at the idle screen
  toolbox::FillBox(5, 2, 75, 1, kFill, colours.status);
  toolbox::PutString(static_cast<uint8_t>(5 + (75 - kHint.size()) / 2), 2, kHint, colours.status);
  if (macroState.recording && macroState.level == 1) {
    toolbox::PutString(1, 2, " REC ", colours.statusHighlight);
  } else if (macroState.level > 0) {
    toolbox::Str<4> text = toolbox::NumberText2(macroState.level);
    if (text.size() < 3) text = " " + text;
    text += ' ';
    toolbox::PutString(1, 2, text, colours.statusHighlight);
  } else {
    toolbox::PutString(1, 2, " ", colours.status);
    toolbox::FillBox(2, 2, 4, 1, kFill, colours.status);
  }
  toolbox::Str<28> channel = " MIDI Channel: ";
  channel += toolbox::NumberText2(config::settings.midiChannel);
  channel.resize(28);
  toolbox::PutString(1, 1, channel, colours.status);
  DrawBankIndicator();
}

void MouseInit() {
  mouseState.present = toolbox::MouseReset();
  if (!mouseState.present) return;
  toolbox::MouseSensitivity speed = toolbox::GetMouseSensitivity();
  mouseState.savedSpeed[0] = speed.horizontal;
  mouseState.savedSpeed[1] = speed.vertical;
  mouseState.savedSpeed[2] = speed.threshold;
}

void MouseStart() {
  if (!mouseState.present) return;
  toolbox::SetMouseSensitivity({8, 16, 0});
  mouseState.leftKey = kEnter;
  mouseState.rightKey = kEsc;
  mouseState.bothKey = 0;
}

void MouseRestore() {
  if (!mouseState.present) return;
  toolbox::SetMouseSensitivity({mouseState.savedSpeed[0], mouseState.savedSpeed[1], mouseState.savedSpeed[2]});
}

void ResetKeyInput() {
  abortRequested = false;
  mouseState = MouseState{};
}

}  // namespace ui
