#include "shell/dosshell.h"

#include <string>
#include <vector>

#include "config/settings.h"
#include "library/bank_windows.h"
#include "platform/dos/exec.h"
#include "platform/machine/console.h"
#include "platform/machine/heap.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/macros.h"

namespace shell {

namespace {

constexpr std::size_t kShellMemory = 4000;
constexpr std::string_view kShellNotice = "Type in EXIT to return to Voxdesk: ESQ";

void WaitForKey() {
  uint16_t scan = ui::kCursorNormal;
  uint8_t ch = 0;
  ui::GetKey(scan, ch);
}

}  // namespace

toolbox::Str255 CommandInterpreter() {
  toolbox::Str255 program;
  toolbox::GetEnvValue("COMSPEC=", program);
  toolbox::Trim(program);
  if (program.empty()) {
    toolbox::GetEnvValue("SHELL=", program);
    toolbox::Trim(program);
  }
  if (program.empty()) program = "/bin/sh";
  return program;
}

void DosShell() {
  if (heap::MaxAvail() < kShellMemory) {
    ui::ShowError("Out of memory.");
    return;
  }
  if (ui::macroState.level > 0 || ui::macroState.playing || ui::macroState.recording) return;

  int cursorX = console::WhereX();
  int cursorY = console::WhereY();
  ui::SetColour(ui::colours.helpText);
  console::Window(1, 1, 80, 25);
  console::ClrScr();
  console::Write(kShellNotice);

  toolbox::SetCursorShape(toolbox::screenState.cursorNormal);
  int status = 0;
  toolbox::Str255 program = CommandInterpreter();
  dos::Error error = exec::RunProgram(program.view(), {}, status, kShellNotice);
  toolbox::SetCursorShape(toolbox::screenState.cursorHidden);

  if (error != dos::kOk) {
    console::Write("\r");
    console::ClrEol();
    if (error == dos::kFileNotFound) {
      console::WriteLn("COMMAND.COM not found!");
      // The shell that was tried, and where its name came from, for the user to put right.
      toolbox::Str255 comspec;
      toolbox::GetEnvValue("COMSPEC=", comspec);
      toolbox::Trim(comspec);
      std::string tried = "The shell tried: " + std::string(program.view());
      tried += !comspec.empty() ? " (COMSPEC)" : program == "/bin/sh" ? "" : " (SHELL)";
      tried += ": " + dos::ErrorText(error) + ".";
      console::WriteLn(toolbox::ShortenPathToFit(tried, 79));
    } else if (error == dos::kInsufficientMemory) {
      console::WriteLn("Insufficient memory to shell to DOS!");
    } else {
      toolbox::Str80 message = "Execute error #";
      message += std::to_string(error);
      ui::ShowError(message);
    }
    console::WriteLn();
    console::Write("Hit any key to return to Voxdesk: ESQ...");
    WaitForKey();
  }

  library::RebuildScreen();
  console::Window(1, 1, 79, 25);
  console::GotoXY(cursorX, cursorY);
  // The shell ran as a process of its own, so whatever it did to its directory, the program's
  // current directory is still the one it had when the shell began, and relative names mean
  // what they meant before. It is left there, also after a shell that failed to start (the
  // program directory is where the program's own files are, not where the user works).
}

}  // namespace shell
