// vdwindows: overlapping framed windows in every frame set and colour, text written in them,
// one brought to the front, then a key ends it. On the terminal when there is one; otherwise
// the final screen is printed to standard output.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/host/headless.h"
#include "platform/host/program_flags.h"
#include "platform/host/real_clock.h"
#include "platform/host/terminal.h"
#include "platform/machine/console.h"
#include "platform/machine/machine.h"
#include "toolbox/screen.h"
#include "toolbox/window.h"

namespace {

constexpr const char* kUsage =
    "Usage: vdwindows [-h | --help | --version]\n"
    "Draws overlapping framed windows in every frame set and colour, writes text in them\n"
    "and brings one to the front; any key ends it. On a terminal of at least 80 x 25; without\n"
    "a terminal it prints the final screen on standard output.\n";

}  // namespace

int main(int argc, char** argv) {
  if (auto status = host::AnswerProgramFlags(argc, argv, {"vdwindows", host::SuiteVersion(), kUsage})) return *status;
  std::unique_ptr<host::Host> terminalHost = terminal::Open();
  headless::HeadlessHost headlessHost;
  bool onTerminal = terminalHost != nullptr;
  machine::SetHost(onTerminal ? terminalHost.get() : static_cast<host::Host*>(&headlessHost));
  if (onTerminal) {
    host::UseRealClock();
  } else {
    // no one to watch the animation: the clock stays virtual
    headlessHost.Type(" ");
  }

  toolbox::StartScreen();
  console::TextMode(3);
  bool fast = true, snow = false;
  toolbox::ApplyScreenSettings(fast, snow);
  toolbox::SetCursorShape(toolbox::screenState.cursorHidden);
  toolbox::FillBox(1, 1, 80, 25, 0xB1, 0x17);
  toolbox::PutString(2, 25, " vdwindows: six frame sets, a seventh of one character; any key ends ", 0x70);

  toolbox::Window* windows[7];
  for (int i = 0; i < 7; ++i) {
    auto left = static_cast<uint8_t>(3 + i * 8);
    auto top = static_cast<uint8_t>(2 + i * 2);
    auto textAttr = static_cast<uint8_t>(((i + 1) % 8) << 4 | (15 - i));
    auto frameAttr = static_cast<uint8_t>(((i + 1) % 8) << 4 | 14);
    windows[i] = toolbox::NewWindow(left, top, static_cast<uint8_t>(left + 24), static_cast<uint8_t>(top + 7), textAttr, true);
    std::string title = " Frame " + std::to_string(i) + " ";
    uint8_t style = i < 6 ? static_cast<uint8_t>(i) : 0xB0;
    if (i % 2)
      toolbox::SetExplodingFrame(windows[i], title, frameAttr, 15, style);
    else
      toolbox::SetFrame(windows[i], title, frameAttr, style);
    toolbox::OpenWindow(windows[i]);
    console::WriteLn("Window " + std::to_string(i));
    console::Write("Colour " + std::to_string(textAttr) + ", frame set " + std::to_string(style) +
                   "; text wraps and scrolls inside the frame.");
  }
  toolbox::BringToFront(windows[1]);
  toolbox::WriteInWindow(1, 6, "Brought to the front", static_cast<uint8_t>(windows[1]->textAttr | 0x08));

  try {
    console::ReadKey();
  } catch (const machine::HostLost&) {
  }
  // The terminal is given back as it was, the shell's screen and all, as vdesq leaves it.
  if (!onTerminal) std::fputs(headlessHost.Dump().c_str(), stdout);
  for (toolbox::Window* w : windows) toolbox::DisposeWindow(w);
  machine::SetHost(nullptr);
  terminalHost.reset();
  return 0;
}
