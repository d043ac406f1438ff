#include "editor/printing.h"

#include <array>
#include <span>

#include "formats/params.h"
#include "platform/dos/dos.h"
#include "platform/dos/printer.h"
#include "platform/machine/console.h"
#include "toolbox/dosfile.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "ui/colours.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/prompts.h"

namespace editor {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};

// A patch name as printed: a name byte 0 (blank in the bank window) is a space, so a printout
// stays plain text.
std::string PrintedName(const formats::Patch& patch) {
  std::string name(formats::PatchName(patch).view());
  for (char& c : name)
    if (c == '\0') c = ' ';
  return name;
}

// What a piece of the page is, for its colour on the screen.
enum class Role : uint8_t { Label, Value, Number, Name, LineEnd };
struct Piece {
  Role role;
  std::string text;
};

std::vector<Piece> BankPage(library::BankLetter letter, bool toScreen) {
  std::vector<Piece> page;
  const library::Bank* bank = library::BankAt(letter);
  if (!bank) return page;
  auto add = [&](Role role, std::string_view text) { page.push_back({role, std::string(text)}); };
  auto end = [&] { add(Role::LineEnd, {}); };
  std::string title;
  if (!toScreen) {
    title = " Voxdesk: ESQ v";
    title += ui::kVdesqVersion;
    title += " -";
  }
  title += " Information on bank [";
  title += letter;
  title += "]:";
  add(Role::Label, title);
  end();
  end();
  add(Role::Label, " Filename:     ");
  add(Role::Value, bank->fileName.empty() ? std::string_view("[ No filename ]") : bank->fileName.view());
  end();
  add(Role::Label, " Saved status: ");
  add(Role::Value, bank->saved ? "Yes" : "No!");
  end();
  add(Role::Label, " Date/time:    ");
  add(Role::Value, DateTimeText(bank->timeStamp).view());
  end();
  end();
  toolbox::Str<formats::kBankCommentSize> comment = bank->comment;
  toolbox::Trim(comment);
  if (comment.size() > 65) comment.resize(65);
  add(Role::Label, " Comment: ");
  add(Role::Value, comment.empty() ? std::string_view("<No comment>") : comment.view());
  end();
  end();
  for (int line = 0; line < 7; ++line) {
    add(Role::Value, "  ");
    for (int k = 1; k <= 6; ++k) {
      int n = line * 6 + k;
      if (n > library::kPatchesPerBank) break;
      add(Role::Number, " ");
      add(Role::Number, toolbox::NumberText2(static_cast<uint16_t>(n)).view());
      add(Role::Number, ". ");
      const formats::Patch& patch = bank->patches[n - 1];
      add(Role::Name, toScreen ? std::string(formats::PatchName(patch).view()) : PrintedName(patch));
      add(Role::Name, " ");
    }
    if (line < 6) end();
  }
  return page;
}

std::string Flatten(const std::vector<Piece>& page) {
  std::string text;
  for (const Piece& p : page) text += p.role == Role::LineEnd ? std::string(kLineEnd) : p.text;
  return text;
}

// Printer 1 or 2 for "LPT1" / "LPT2" (any case), else 0.
uint8_t PrinterPort(std::string_view destination) {
  toolbox::Str<8> d(destination.substr(0, 8));
  if (destination.size() > 8) return 0;
  toolbox::UpperCase(d);
  if (d == "LPT1") return 1;
  if (d == "LPT2") return 2;
  return 0;
}

// The whole text to a printer or into a new file; false when any step failed, with the reason
// the system gives.
bool SendText(std::string_view destination, std::string_view text, std::string& reason) {
  if (uint8_t port = PrinterPort(destination)) {
    bool printed = printer::PrintText(port, text);
    if (!printed) reason = printer::PrintProblem();
    return printed;
  }
  toolbox::DosResult failed = toolbox::WriteWholeFile(
      destination, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (failed) reason = toolbox::ReasonText(failed);
  return !failed;
}

void Report(std::string_view what, std::string_view destination, std::string_view text) {
  std::string reason;
  if (SendText(destination, text, reason)) return;
  std::string message = "Unable to print " + std::string(what) + " to " + std::string(destination) + ".";
  ui::ShowError(message, reason);
}

// "1", "2" or "File" with the command's help lines; 0, 1, 2 or 'F'.
uint8_t ChooseDestination(const std::string_view* helps) {
  const ui::MenuItem rows[3] = {{"1", helps[0]}, {"2", helps[1]}, {"File", helps[2]}};
  uint16_t selection = 1;
  return ui::MenuBar(selection, rows);
}

// The file to print to, asked on the top lines; empty when the user did not go on.
toolbox::Str70 AskPrintFile(std::string_view prompt) {
  ui::ClearAndWrite(prompt);
  toolbox::Str70 name;
  if (!ui::EditLine(name, true, ui::colours.menuNormal, 68) || name.empty()) return {};
  if (toolbox::FileExists(name)) {
    std::string question = "Overwrite " + name.str() + "?";
    if (ui::AskYesNo(std::string_view(question).substr(0, 80)) != 'Y') return {};
  }
  return name;
}

// Printer output: a key to start (ESC prints nothing), the page, then the offer of a form feed.
template <typename PrintIt>
void PrintOnPrinter(uint8_t port, std::string_view startPrompt, PrintIt print) {
  ui::ClearAndWrite(startPrompt);
  uint16_t scan = ui::kCursorNormal;
  uint8_t ch = 0;
  ui::GetKey(scan, ch);
  if (ui::abortRequested) return;
  if (ch != ui::kEsc) print(port == 1 ? "LPT1" : "LPT2");
  ui::ClearAndWrite(" Hit [ENTER] to return to VD, [F] for a form feed...");
  for (;;) {
    scan = ui::kCursorNormal;
    ui::GetKey(scan, ch);
    if (ui::abortRequested || ch == ui::kEsc || ch == ui::kEnter) return;
    if (ch == 'F' || ch == 'f') break;
  }
  if (!printer::PrintText(port, "\f")) ui::ShowError("Problem with printer.");
}

struct SheetSection {
  int first;
  int rows;
  std::array<std::string_view, 4> rowNames;
  std::array<std::string_view, 10> columns;
  int perRow;
};

const SheetSection kSheet[] = {
    {1, 3, {"OSC1", "OSC2", "OSC3"}, {"OCT", "SEMI", "FINE", "WAVE", "MOD #1", "DEPTH", "MOD #2", "DEPTH"}, 8},
    {25, 3, {"DCA1", "DCA2", "DCA3"}, {"LEVEL", "OUTPUT", "MOD #1", "DEPTH", "MOD #2", "DEPTH"}, 6},
    {43, 1, {"FILTER"}, {"FREQ", "Q", "KEYBD", "MOD #1", "DEPTH", "MOD #2", "DEPTH"}, 7},
    {50, 1, {"DCA4"}, {"FINAL VOL", "PAN", "PAN MOD", "DEPTH"}, 4},
    {54, 3, {"LFO1", "LFO2", "LFO3"}, {"FREQ", "RESET", "HUMAN", "WAV", "L1", "DELAY", "L2", "MOD"}, 8},
    {78, 4, {"ENV1", "ENV2", "ENV3", "ENV4"}, {"L1", "L2", "L3", "LV", "T1V", "T1", "T2", "T3", "T4", "TK"}, 10},
    {118, 1, {"MODES"}, {"SYNC", "AM", "MONO", "GLIDE", "VC", "ENV", "OSC", "CYC"}, 8},
    {126, 1, {"S/L"}, {"S/L", "S/L PRG", "LAY", "LAYER PRG", "SPLIT", "SPLIT PRG", "SPLIT KEY"}, 7},
};

std::string Padded(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

}  // namespace

toolbox::Str<32> DateTimeText(uint32_t stamp) {
  uint16_t date = static_cast<uint16_t>(stamp >> 16);
  uint16_t time = static_cast<uint16_t>(stamp & 0xFFFF);
  unsigned day = date & 31, month = (date >> 5) & 15, year = 1980u + (date >> 9);
  unsigned hour = time >> 11, minute = (time >> 5) & 63;
  toolbox::Str<32> text;
  // A damaged stamp may hold month 0 or 13-15: no name then.
  if (month >= 1 && month <= 12) text += kMonths[month - 1];
  text += " ";
  text += std::to_string(day);
  text += ", ";
  text += std::to_string(year);
  text += "  ";
  unsigned shownHour = hour % 12 == 0 ? 12 : hour % 12;
  text += std::to_string(shownHour);
  text += ":";
  if (minute < 10) text += "0";
  text += std::to_string(minute);
  text += hour < 12 ? "am" : "pm";
  return text;
}

std::string BankPageText(library::BankLetter letter) { return Flatten(BankPage(letter, false)); }

std::string PatchSheetText(const formats::Patch& patch) {
  formats::PatchParams params = formats::UnpackPatch(patch);
  std::string text = " Voxdesk: ESQ v";
  text += ui::kVdesqVersion;
  text += " - Information on patch [";
  text += PrintedName(patch);
  text += "]:";
  text += kLineEnd;
  text += kLineEnd;
  std::vector<std::string> entries;
  for (const SheetSection& s : kSheet)
    for (int r = 0; r < s.rows; ++r)
      for (int c = 0; c < s.perRow; ++c) {
        int n = s.first + r * s.perRow + c;
        std::string label(s.rowNames[static_cast<std::size_t>(r)]);
        label += " ";
        label += s.columns[static_cast<std::size_t>(c)];
        std::string number = std::to_string(n);
        std::string e = std::string(3 - number.size(), ' ') + number + " " + Padded(label, 14) + " " +
                        Padded(formats::FormatParam(params, n).view(), 6);
        entries.push_back(e);
      }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    text += " ";
    text += entries[i];
    bool lineDone = i % 3 == 2 || i + 1 == entries.size();
    if (lineDone) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (i + 1 < entries.size()) text += kLineEnd;
    }
  }
  return text;
}

void BankReport(bool toScreen, std::string_view destination, library::BankLetter letter) {
  if (!toScreen) {
    Report("bank", destination, BankPageText(letter));
    return;
  }
  ui::SetColour(ui::colours.status);
  for (int row = 9; row >= 1; --row) {
    console::GotoXY(1, row);
    console::ClrEol();
  }
  int row = 2;
  console::GotoXY(1, row);
  for (const Piece& p : BankPage(letter, true)) {
    switch (p.role) {
      case Role::LineEnd: console::GotoXY(1, ++row); continue;
      case Role::Label: ui::SetColour(ui::colours.menuNormal); break;
      case Role::Number: ui::SetColour(ui::colours.activeFrame); break;
      case Role::Value:
      case Role::Name: ui::SetColour(ui::colours.bankText); break;
    }
    console::Write(p.text);
  }
}

void PrintBank(library::BankLetter letter) {
  static constexpr std::string_view helps[3] = {"[Bank][Print] Print to printer #1 (LPT1)",
                                                "[Bank][Print] Print to printer #2 (LPT2)",
                                                "[Bank][Print] Print to a text file"};
  uint8_t key = ChooseDestination(helps);
  if (key == 'F') {
    toolbox::Str70 name = AskPrintFile(" Filename to print bank to: ");
    if (!name.empty()) BankReport(false, name, letter);
  } else if (key == '1' || key == '2') {
    toolbox::Str80 prompt = " Hit any key to print bank [";
    prompt += letter;
    prompt += "]...";
    PrintOnPrinter(static_cast<uint8_t>(key - '0'), prompt,
                   [letter](std::string_view port) { BankReport(false, port, letter); });
  }
}

void PrintPatch(const formats::Patch& patch) {
  static constexpr std::string_view helps[3] = {"[Patch][Print] Print to printer #1 (LPT1)",
                                                "[Patch][Print] Print to printer #2 (LPT2)",
                                                "[Patch][Print] Print to a text file"};
  uint8_t key = ChooseDestination(helps);
  auto print = [&patch](std::string_view destination) { Report("patch", destination, PatchSheetText(patch)); };
  if (key == 'F') {
    toolbox::Str70 name = AskPrintFile(" Filename to print patch to: ");
    if (!name.empty()) print(name);
  } else if (key == '1' || key == '2') {
    std::string shown(formats::PatchName(patch).view());
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    std::string prompt = " Hit any key to print patch [" + shown + "]...";
    PrintOnPrinter(static_cast<uint8_t>(key - '0'), prompt, print);
  }
}

}  // namespace editor
