#include "shell/dosshell.h"

#include <string>
#include <vector>

#include "config/settings.h"
#include "library/bank_windows.h"
#include "platform/machine/console.h"
#include "platform/dos/exec.h"
#include "platform/machine/heap.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/macros.h"

namespace {

constexpr std::size_t kShellMemory = 4000;
constexpr std::string_view kShellNotice = "Type in EXIT to return to Voxdesk: ESQ";

void WaitForKey() {
  uint16_t scan = kCursorNormal;
  uint8_t ch = 0;
  GetKey(scan, ch);
}

// The program's directory made current again. An empty programPath means the directory the
// program was started in, which is where it was when the shell began.
void RestoreDirectory(const Str70& startDirectory) {
  Str70 dir = settings.programPath.empty() ? startDirectory : settings.programPath;
  if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.resize(dir.size() - 1);
  if (dos::ChangeDirectory(dir.c_str()) == dos::kOk) return;
  // The program's directory is gone: back to where the shell began, which held before.
  Str70 start = startDirectory;
  dos::ChangeDirectory(start.c_str());
}

}  // namespace

Str255 CommandInterpreter() {
  Str255 program;
  GetEnvValue("COMSPEC=", program);
  Trim(program);
  if (program.empty()) {
    GetEnvValue("SHELL=", program);
    Trim(program);
  }
  if (program.empty()) program = "/bin/sh";
  return program;
}

void DosShell() {
  if (heap::MaxAvail() < kShellMemory) {
    ShowError("Out of memory.");
    return;
  }
  if (macroState.level > 0 || macroState.playing || macroState.recording) return;

  Str70 startDirectory = CurrentDirectoryName();
  int cursorX = console::WhereX();
  int cursorY = console::WhereY();
  SetColour(colours.helpText);
  console::Window(1, 1, 80, 25);
  console::ClrScr();
  console::Write(kShellNotice);

  SetCursorShape(screenState.cursorNormal);
  int status = 0;
  Str255 program = CommandInterpreter();
  dos::Error error = exec::RunProgram(program.view(), {}, status, kShellNotice);
  SetCursorShape(screenState.cursorHidden);

  if (error != dos::kOk) {
    console::Write("\r");
    console::ClrEol();
    if (error == dos::kFileNotFound) {
      console::WriteLn("COMMAND.COM not found!");
    } else if (error == dos::kInsufficientMemory) {
      console::WriteLn("Insufficient memory to shell to DOS!");
    } else {
      Str80 message = "Execute error #";
      message += std::to_string(error);
      ShowError(message);
    }
    console::WriteLn();
    console::Write("Hit any key to return to Voxdesk: ESQ...");
    WaitForKey();
  }

  RebuildScreen();
  console::Window(1, 1, 79, 25);
  console::GotoXY(cursorX, cursorY);
  RestoreDirectory(startDirectory);
}
