#pragma once
// A powered-on machine with the headless host, the screen started and every input state reset;
// shared by the screen tests of the user interface, the banks and the program.
#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "platform/host/headless.h"
#include "platform/machine/console.h"
#include "platform/machine/heap.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/mouse.h"
#include "platform/machine/video.h"
#include "toolbox/screen.h"
#include "toolbox/window.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/macros.h"

namespace uitest {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    keyboard::ResetForTests();
    mouse::ResetForTests();
    video::ResetForTests();
    console::ResetForTests();
    heap::ResetForTests();
    toolbox::ResetScreenForTests();
    toolbox::StartScreen();
    machine::SetHost(&host);
    ui::ResetKeyInput();
    ui::macroState = ui::MacroState{};
    ui::pendingMacro = ui::PendingMacro{};
    ui::bankStatusSource = nullptr;
    config::settings = config::Settings{};
    ui::LoadColourScheme(ui::FullColor);
  }
  void TearDown() override {
    machine::SetHost(nullptr);
    toolbox::ResetScreenForTests();
    machine::ResetForTests();
  }
  std::string Text(int column, int row, int length) { return host.Text(column, row, length); }
  uint8_t Attr(int column, int row) { return host.Attr(column, row); }
  uint8_t Char(int column, int row) { return host.Char(column, row); }
  // The message on row 1 (from column 2), without its trailing blanks.
  std::string Message() {
    std::string s = Text(2, 1, 78);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The error report waiting for its key, with the part that went on into row 2; empty when
  // none is shown.
  std::string ShownError() {
    constexpr std::string_view kPrompt = " Hit any key to continue...";
    std::string second = Text(1, 2, 79);
    while (!second.empty() && second.back() == ' ') second.pop_back();
    if (!second.ends_with(kPrompt)) return {};
    std::string more = second.substr(0, second.size() - kPrompt.size());
    return more.empty() ? Message() : Message() + more;
  }
  // True when every cell of the run has the attribute.
  bool AttrRun(int column, int row, int length, uint8_t attr) {
    for (int i = 0; i < length; ++i)
      if (host.Attr(column + i, row) != attr) return false;
    return true;
  }

  headless::HeadlessHost host;
};

}  // namespace uitest
