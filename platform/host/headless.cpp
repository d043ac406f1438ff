#include "platform/host/headless.h"

#include "platform/machine/machine.h"
#include "platform/machine/video.h"

namespace headless {

void HeadlessHost::Present(const host::Screen& screen, bool) {
  shown_ = screen;
  ++presents_;
}

void HeadlessHost::ReadInput(std::vector<host::Input>& out) {
  if (queue_.empty()) return;
  uint64_t now = machine::Now();
  const Item& head = queue_.front();
  bool due = head.delayUs ? now >= headSince_ + head.delayUs : machine::WaitingForInput();
  if (!due) return;
  out.push_back(head.input);
  queue_.pop_front();
  headSince_ = now;
}

int HeadlessHost::InputTimeoutMs() const {
  if (queue_.empty() || !queue_.front().delayUs) return -1;
  uint64_t due = headSince_ + queue_.front().delayUs;
  uint64_t now = machine::Now();
  if (now >= due) return 0;
  return static_cast<int>((due - now + 999) / 1000);
}

void HeadlessHost::Queue(const host::Input& in) {
  if (queue_.empty()) headSince_ = machine::Now();
  queue_.push_back(Item{in, pendingDelayUs_});
  pendingDelayUs_ = 0;
}

void HeadlessHost::Key(uint8_t ch, uint8_t scan, uint8_t flags) {
  host::Input in{};
  in.kind = host::Input::kKey;
  in.ch = ch;
  in.scan = scan;
  in.flags = flags;
  Queue(in);
}

void HeadlessHost::HangUp() {
  host::Input in{};
  in.kind = host::Input::kHangUp;
  Queue(in);
}

void HeadlessHost::Type(std::string_view text) {
  for (char c : text) Key(static_cast<uint8_t>(c));
}

void HeadlessHost::Extended(uint8_t scan, uint8_t flags) { Key(0, scan, flags); }

void HeadlessHost::Function(int n, uint8_t flags) {
  if (n >= 1 && n <= 10) Extended(static_cast<uint8_t>(keys::kF1 + n - 1), flags);
  if (n == 11 || n == 12) Extended(static_cast<uint8_t>(keys::kF11 + n - 11), flags);
}

void HeadlessHost::Mouse(int column, int row, uint8_t buttons) {
  host::Input in{};
  in.kind = host::Input::kMouse;
  in.column = static_cast<uint8_t>(column);
  in.row = static_cast<uint8_t>(row);
  in.buttons = buttons;
  Queue(in);
}

void HeadlessHost::Click(int column, int row, uint8_t buttons) {
  Mouse(column, row, buttons);
  Mouse(column, row, 0);
}

void HeadlessHost::After(unsigned ms) { pendingDelayUs_ = static_cast<uint64_t>(ms) * 1000; }

const host::Screen& HeadlessHost::Screen() {
  if (machine::GetHost() == this)
    machine::Present(true);
  else
    video::Snapshot(shown_);
  return shown_;
}

uint8_t HeadlessHost::Char(int column, int row) {
  return static_cast<uint8_t>(Screen().cells[(row - 1) * host::kColumns + column - 1]);
}

uint8_t HeadlessHost::Attr(int column, int row) {
  return static_cast<uint8_t>(Screen().cells[(row - 1) * host::kColumns + column - 1] >> 8);
}

std::string HeadlessHost::Text(int column, int row, int length) {
  const host::Screen& s = Screen();
  std::string out;
  for (int i = 0; i < length; ++i) {
    int cell = (row - 1) * host::kColumns + column - 1 + i;
    if (cell < 0 || cell >= host::kColumns * host::kRows) break;
    out += static_cast<char>(s.cells[cell] & 0xFF);
  }
  return out;
}

std::string HeadlessHost::Row(int row) { return Text(1, row, host::kColumns); }

int HeadlessHost::CursorColumn() { return Screen().cursorColumn + 1; }
int HeadlessHost::CursorRow() { return Screen().cursorRow + 1; }
bool HeadlessHost::CursorHidden() { return Screen().cursorStart & 0x20; }

std::string HeadlessHost::Dump() {
  const host::Screen& s = Screen();
  std::string out;
  for (int row = 0; row < host::kRows; ++row) {
    std::string line;
    for (int column = 0; column < host::kColumns; ++column)
      line += Cp437ToUtf8(static_cast<uint8_t>(s.cells[row * host::kColumns + column]));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

std::string Cp437ToUtf8(uint8_t c) {
  static constexpr char16_t kBoxes[48] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
  };
  char16_t u;
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  if (c == 0) return " ";
  if (c >= 0xB0 && c <= 0xDF)
    u = kBoxes[c - 0xB0];
  else if (c == 0xFE)
    u = 0x25A0;
  else if (c == 0xFF)
    u = 0x00A0;
  else
    return "?";
  std::string out;
  if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

}  // namespace headless
