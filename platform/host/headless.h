#pragma once
// The host of the tests (and of programs run without a terminal): keys and mouse actions are
// queued beforehand, the screen is read back from what the machine presents.
//
// A queued item is handed over one at a time, when the program waits for input (Halt without a
// deadline); an item queued after After(ms) arrives on its own that long after the item before
// it was taken, even during a timed wait. The clock is the machine's (virtual in tests).
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/host_interface.h"

namespace headless {

// Scan codes of the keys the program knows.
namespace keys {
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
}  // namespace keys

class HeadlessHost : public host::Host {
 public:
  // host::Host
  void Present(const host::Screen& screen, bool force) override;
  void ReadInput(std::vector<host::Input>& out) override;
  int InputTimeoutMs() const override;

  // ---- Input ----
  void Key(uint8_t ch, uint8_t scan = 0, uint8_t flags = 0);
  // Each byte one key ('\r' is ENTER).
  void Type(std::string_view text);
  // An extended key: character 0 and the scan code.
  void Extended(uint8_t scan, uint8_t flags = 0);
  // F1 .. F12.
  void Function(int n, uint8_t flags = 0);
  void CtrlEsc() { Key(27, 1, host::kCtrl); }
  // The pointer at a cell (1-based) with these buttons down.
  void Mouse(int column, int row, uint8_t buttons = 0);
  // Buttons down and up again at a cell.
  void Click(int column, int row, uint8_t buttons = host::kLeftButton);
  // The terminal goes away (or the program is told to stop), as the next item.
  void HangUp();
  // The next item comes on its own `ms` after the one before it was taken.
  void After(unsigned ms);
  std::size_t Pending() const { return queue_.size(); }

  // ---- Screen ----
  // Presents the machine's display now and gives what was shown.
  const host::Screen& Screen();
  uint8_t Char(int column, int row);  // 1-based
  uint8_t Attr(int column, int row);
  // `length` characters from (column, row) as code page 437 bytes.
  std::string Text(int column, int row, int length);
  std::string Row(int row);  // all 80 characters of a row
  int CursorColumn();        // 1-based
  int CursorRow();
  bool CursorHidden();
  // The whole screen as 25 lines of UTF-8 text.
  std::string Dump();
  int Presents() const { return presents_; }

 private:
  struct Item {
    host::Input input;
    uint64_t delayUs;
  };
  void Queue(const host::Input& in);

  std::deque<Item> queue_;
  uint64_t pendingDelayUs_ = 0;
  uint64_t headSince_ = 0;  // when the item at the head became next
  host::Screen shown_{};
  int presents_ = 0;
};

// UTF-8 for a code page 437 byte (box drawing, blocks and ASCII; others as '?').
std::string Cp437ToUtf8(uint8_t c);

}  // namespace headless
