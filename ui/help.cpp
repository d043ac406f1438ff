#include "ui/help.h"

#include "platform/machine/console.h"
#include "toolbox/dosfile.h"
#include "toolbox/str.h"
#include "toolbox/window.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"

namespace ui {

HelpStatus helpStatus = HelpStatus::Missing;
toolbox::Str255 helpFilePath;

namespace {

constexpr uint8_t kEndOfText = 26;  // Ctrl-Z ends a DOS text file
constexpr int kLinesPerPage = 19;
constexpr uint8_t kHelpFrameStyle = 1;
// The most bytes one line of the help file may run on for.
constexpr uint32_t kLongestLine = 65536;

constexpr std::string_view kHelpLine = "[Help] Choose command you need help with";
constexpr MenuItem kHelpRows[] = {{"Bank", kHelpLine},    {"DOS", kHelpLine},      {"Files", kHelpLine},
                                  {"Help", kHelpLine},    {"Info", kHelpLine},     {"Macro", kHelpLine},
                                  {"Options", kHelpLine}, {"Patch", kHelpLine},    {"Sequence", kHelpLine},
                                  {"Quit", kHelpLine}};

// The help file read line by line: lines end at CR LF (or a lone LF); a line longer than 255
// characters is cut and the rest of it skipped, up to kLongestLine bytes. A read error counts
// as the end of the file.
struct TextFile {
  uint16_t handle = 0;
  bool open = false;
  bool ended = false;
  uint8_t buffer[512];
  uint16_t filled = 0;
  uint16_t at = 0;

  // A device or FIFO (which may never end) is no help file.
  bool Open(std::string_view path) {
    toolbox::Str255 name(path);
    open = toolbox::OpenFile(name, handle, dos::kReadAccess, 0) == 0;
    if (open && toolbox::IsDevice(handle)) Close();
    return open;
  }
  void Close() {
    if (open) toolbox::CloseFile(handle);
    open = false;
  }
  // The next byte; false at the end.
  bool Next(uint8_t& b) {
    if (ended) return false;
    if (at == filled) {
      at = filled = 0;
      if (toolbox::ReadFile(handle, sizeof buffer, buffer, filled) != 0 || filled == 0) {
        ended = true;
        return false;
      }
    }
    b = buffer[at++];
    if (b == kEndOfText) {
      ended = true;
      return false;
    }
    return true;
  }
  // False when the file had nothing more. A line that runs on for more than kLongestLine
  // bytes is taken as the end of the file.
  bool ReadLine(toolbox::Str255& line) {
    line.clear();
    uint8_t b = 0;
    bool any = false;
    for (uint32_t taken = 0; Next(b); ++taken) {
      any = true;
      if (b == '\n') return true;
      if (taken == kLongestLine) {
        ended = true;
        return true;
      }
      if (b == '\r') continue;
      line += static_cast<char>(b);
    }
    return any;
  }
};

void WaitForKey(uint16_t cursor, uint8_t& ch) {
  uint16_t scan = cursor;
  ch = 0;
  GetKey(scan, ch);
}

}  // namespace

HelpStatus CheckHelpFile(std::string_view path, std::string_view version) {
  TextFile file;
  if (!file.Open(path)) return HelpStatus::Missing;
  HelpStatus status = HelpStatus::Available;
  toolbox::Str255 line;
  file.ReadLine(line);
  if (line.view().find("HELPAVAIL ") == std::string_view::npos) {
    status = HelpStatus::Missing;
  } else {
    file.ReadLine(line);
    if (line.view().find("VERSION ") != std::string_view::npos && line.view().substr(8) != version)
      status = HelpStatus::WrongVersion;
  }
  file.Close();
  return status;
}

void FindHelpFile(std::span<const std::string> directories, std::string_view version) {
  helpStatus = HelpStatus::Missing;
  helpFilePath.clear();
  bool otherVersion = false;
  for (const std::string& directory : directories) {
    std::string path = directory + std::string(kHelpFileName);
    if (path.size() > toolbox::Str255::capacity()) continue;  // a name that does not fit is never cut
    HelpStatus status = CheckHelpFile(path, version);
    if (status == HelpStatus::Available) {
      helpStatus = status;
      helpFilePath = path;
      return;
    }
    if (status == HelpStatus::WrongVersion && !otherVersion) {
      otherVersion = true;
      helpStatus = status;
      helpFilePath = path;
    }
  }
}

void ShowHelpTopic(std::string_view path, char letter) {
  TextFile file;
  if (!file.Open(path)) {
    ShowError("Help file is missing.");
    return;
  }
  console::ClrScr();
  console::GotoXY(1, 2);
  SetColour(colours.helpText);
  toolbox::Str<12> header = "START HELP ";
  header += letter;
  toolbox::Str255 line;
  bool found = false;
  while (file.ReadLine(line)) {
    if (line == header.view()) {
      found = true;
      break;
    }
  }
  if (found) {
    // The first line after the header is always written, even when it is END.
    if (!file.ReadLine(line)) line = "END";
    int written = 0;
    bool stopped = false;
    for (;;) {
      console::Write("   ");
      WriteColoured(line);
      console::WriteLn();
      ++written;
      if (!file.ReadLine(line)) line = "END";
      if (written % kLinesPerPage == 0) {
        SetColour(colours.helpFrame);
        console::Write("   Hit [ESC] to stop or any key to continue...");
        uint8_t ch = 0;
        WaitForKey(kCursorNormal, ch);
        console::Write("\r");
        console::ClrEol();
        SetColour(colours.helpText);
        stopped = ch == kEsc || abortRequested;
      }
      if (line == "END" || stopped) break;
    }
    SetColour(colours.helpFrame);
    console::WriteLn();
    console::Write("   Hit [ESC] to return to VD or choose another help topic.");
    SetColour(colours.helpText);
  } else {
    console::Write("   ");
    console::Write(std::string_view(&letter, 1));
    console::Write(" help screen not found!");
  }
  file.Close();
}

void HelpCommand() {
  if (helpStatus == HelpStatus::Missing) {
    ShowError("Help file is missing.");
    return;
  }
  if (helpStatus == HelpStatus::WrongVersion) {
    ShowError("Help file version wrong.");
    return;
  }
  toolbox::Str255 path = helpFilePath;
  toolbox::Window* window = nullptr;
  uint16_t selection = 1;
  for (;;) {
    uint8_t key = MenuBar(selection, kHelpRows);
    if (key == 0 || abortRequested) break;
    if (!window) {
      window = toolbox::NewWindow(1, 3, 80, 25, colours.helpText, false);
      if (!window) {
        ShowError("Out of memory.");
        break;
      }
      toolbox::SetFrame(window, "", colours.helpFrame, kHelpFrameStyle);
      toolbox::OpenWindow(window);
    }
    ShowHelpTopic(path, static_cast<char>(key));
    if (abortRequested) break;
  }
  if (window) toolbox::DisposeWindow(window);
  abortRequested = true;
}

}  // namespace ui
