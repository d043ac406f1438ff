#include "shell/dirlist.h"

#include <string>

#include "config/settings.h"
#include "platform/dos/dos.h"
#include "platform/machine/console.h"
#include "toolbox/dosfile.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "toolbox/window.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/prompts.h"

namespace shell {

namespace {

constexpr uint8_t kPlainDirectory = 0x10;
constexpr uint8_t kAllEntries = 0x10;  // directories as well as files
constexpr int kRowsPerPage = 23;
constexpr uint8_t kListFrameStyle = 1;

void RightAlign(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

std::string Decimal(uint32_t value) { return std::to_string(value); }

// Size (or <Directory>), date and time of the entry the last search found.
std::string EntryLine(std::string_view name, uint8_t attributes) {
  const dos::TransferArea& area = toolbox::dosFileState.transferArea;
  std::string line = " ";
  line += name;
  if (line.size() < 15) line.append(15 - line.size(), ' ');
  if (attributes == kPlainDirectory) {
    line += "<Directory>";
    return line;
  }
  uint32_t size = area.size[0] | area.size[1] << 8 | area.size[2] << 16 | static_cast<uint32_t>(area.size[3]) << 24;
  uint16_t date = static_cast<uint16_t>(area.date[0] | area.date[1] << 8);
  uint16_t time = static_cast<uint16_t>(area.time[0] | area.time[1] << 8);
  RightAlign(line, toolbox::GroupedNumber(size).view(), 12);
  RightAlign(line, toolbox::MonthName((date >> 5) & 0x0F), 10);
  line += ' ';
  RightAlign(line, Decimal(date & 0x1F), 2);
  line += ", ";
  line += Decimal(1980u + (date >> 9));
  line += "  ";
  line += toolbox::DosTimeText(time);
  return line;
}

// Writes the text in the colour and clears the rest of the row in it.
void WriteRow(std::string_view text, uint8_t colour) {
  ui::SetColour(colour);
  console::Write(text);
  console::ClrEol();
}

uint8_t WaitForKey() {
  uint16_t scan = ui::kCursorNormal;
  uint8_t ch = 0;
  ui::GetKey(scan, ch);
  return ch;
}

}  // namespace

void ListDirectory(std::string_view mask) {
  toolbox::Str70 search(mask);
  toolbox::UpperCase(search);
  uint8_t attributes = kAllEntries;
  toolbox::Str70 name;
  toolbox::DosResult found = toolbox::FindEntry(search, attributes, name, false);
  if (found != 0 && (search.back() == '\\' || search.back() == ':')) {
    search = search.str() + "*.*";
    attributes = kAllEntries;
    found = toolbox::FindEntry(search, attributes, name, false);
  }

  toolbox::Window* window = toolbox::NewWindow(1, 1, 58, 25, ui::colours.mainText, false);
  if (!window) {
    ui::ShowError("Out of memory.");
    return;
  }
  toolbox::SetFrame(window, "", ui::colours.mainText, kListFrameStyle);
  toolbox::OpenWindow(window);
  ui::SetColour(ui::colours.mainText);
  console::ClrScr();

  // The disk's real free space, however large; a header longer than its row loses the left of
  // the mask's path.
  uint64_t freeBytes = 0;
  if (dos::GetFreeSpace(0, freeBytes) != dos::kOk) freeBytes = 0;
  std::string header = " Directory of ";
  header += search.view();
  header += " (";
  header += std::to_string(freeBytes / 1024);
  header += "K free)";
  WriteRow(toolbox::ShortenPathToFit(header, toolbox::windowState.innerWidth - 1u), ui::colours.highlight);
  ui::SetColour(ui::colours.mainText);
  console::WriteLn();
  console::WriteLn();

  uint16_t listed = 0;
  int rows = 3;
  bool stopped = false;
  while (found == 0 && !stopped && !ui::abortRequested) {
    ui::SetColour(attributes & dos::kDirectory ? ui::colours.bankText : ui::colours.activeFrame);
    console::Write(EntryLine(name, attributes));
    console::WriteLn();
    ++listed;
    ++rows;
    if (rows % kRowsPerPage == 0) {
      WriteRow(" Hit any key to continue ([ESC] to abort)...", ui::colours.status);
      stopped = WaitForKey() == ui::kEsc || ui::abortRequested;
      ui::SetColour(ui::colours.mainText);
      console::Write("\r");
      console::ClrEol();
    }
    if (!stopped) {
      attributes = kAllEntries;
      found = toolbox::FindEntry(search, attributes, name, true);
    }
  }

  if (listed > 0) console::WriteLn();
  std::string summary = " ";
  summary += Decimal(listed);
  summary += " files found.  Hit any key to continue...";
  WriteRow(summary, ui::colours.status);
  WaitForKey();
  toolbox::DisposeWindow(window);
}

void DirectoryCommand() {
  toolbox::Str70 mask = config::CurrentDirectoryName();
  toolbox::AddBackslash(mask);
  mask += "*.*";
  ui::ClearAndWrite(" Directory: ");
  if (ui::EditLine(mask, true, ui::colours.menuNormal, 69)) ListDirectory(mask);
}

}  // namespace shell
