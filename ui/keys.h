#pragma once
// The one key reader (keyboard, mouse buttons and movement, macro playback), the top two rows
// of the screen: status lines, error report, clearing; and the mouse driver calls.
#include <cstdint>
#include <string_view>

#include "platform/machine/machine.h"

namespace ui {

// Character codes of the keys the commands test for.
inline constexpr uint8_t kCtrlE = 5;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;

// Scan codes.
inline constexpr uint16_t kScanShiftTab = 15;
inline constexpr uint16_t kScanF1 = 59;
inline constexpr uint16_t kScanF10 = 68;
inline constexpr uint16_t kScanHome = 71;
inline constexpr uint16_t kScanUp = 72;
inline constexpr uint16_t kScanPgUp = 73;
inline constexpr uint16_t kScanLeft = 75;
inline constexpr uint16_t kScanRight = 77;
inline constexpr uint16_t kScanEnd = 79;
inline constexpr uint16_t kScanDown = 80;
inline constexpr uint16_t kScanPgDn = 81;
inline constexpr uint16_t kScanIns = 82;
inline constexpr uint16_t kScanDel = 83;
inline constexpr uint16_t kScanShiftF1 = 84;
inline constexpr uint16_t kScanAltF10 = 113;
inline constexpr uint16_t kScanF11 = 133;
inline constexpr uint16_t kScanAltF12 = 140;

// Cursor requests (the scan code given to GetKey).
inline constexpr uint16_t kCursorNormal = 255;
inline constexpr uint16_t kCursorInsert = 127;
inline constexpr uint16_t kCursorHidden = 0;

// F1-F12 with or without Shift, Ctrl or Alt.
bool IsFunctionKey(uint16_t scan);

// Set by Ctrl-ESC, both mouse buttons (while bothKey is 0) and a macro's abort code; every
// menu, prompt and listing ends at once while it is set. The idle loop clears it.
extern bool abortRequested;

struct MouseState {
  bool present = false;
  uint16_t savedSpeed[3] = {};  // horizontal, vertical, double-speed threshold at start
  uint8_t leftKey = kEnter;
  uint8_t rightKey = kEsc;
  uint8_t bothKey = 0;  // 0: both buttons (or the middle one) raise abortRequested
  bool horizontalMoves = true;
  bool verticalMoves = true;
};
extern MouseState mouseState;

// The terminal went away while a key was awaited: nobody is left to answer.
using HostGone = machine::HostLost;

// `scan` in: the cursor request; out: the key's scan code (0 for ordinary characters).
// Character 0 and scan 0 when abortRequested was raised.
void GetKey(uint16_t& scan, uint8_t& ch);
void FlushKeyboard();
// Beep (unless quiet), the message on row 1, " Hit any key to continue..." on row 2, a key.
// A message longer than row 1 has its longest path shortened from the left, and what still
// does not fit goes on in row 2 before the prompt.
void ShowError(std::string_view message);
// The same with the reason the system gives after the message: on row 1 when both fit there,
// else the reason in row 2.
void ShowError(std::string_view message, std::string_view reason);
// ShowError with what is likely behind the failure on the second row, before the key prompt,
// when it fits there (else as ShowError's reason).
void ShowErrorWithCause(std::string_view message, std::string_view cause);
// ShowError of a message about a file (the text before its name, the name, the text after it)
// and the reason the system gives, when there is one.
void ShowFileError(std::string_view before, std::string_view name, std::string_view after,
                   std::string_view reason = {});
// Output area columns 1-79 of rows 1-25; rows 1 and 2 cleared in the colour; cursor at 1, 1.
void ClearTopLines(uint8_t colour);
// The bell, unless the settings ask for quiet.
void Beep();
// A message or prompt on the cleared top lines: rows 1 and 2 cleared in the status colour,
// `text` from column 1 of row 1 and the cursor after it.
void ClearAndWrite(std::string_view text);
// The idle status display on rows 1 and 2.
void DrawStatusLines();
// Row 1 from column 29: the bank letters and the active bank with its current patch.
void DrawBankIndicator();

// What the status line shows of the banks; the bank library provides it.
struct BankStatusView {
  bool inMemory[26] = {};
  char active = 0;  // 'A'-'Z', or 0
  uint8_t currentPatch = 0;
};
using BankStatusSource = void (*)(BankStatusView&);
extern BankStatusSource bankStatusSource;  // null: no banks

// Mouse driver: reset (present when a driver answers) and the speed saved; at start of service
// the speed for 8 x 8-pixel cells and the default button keys; at the end the speed restored.
void MouseInit();
void MouseStart();
void MouseRestore();

// Every input state as at power-on.
void ResetKeyInput();

}  // namespace ui
