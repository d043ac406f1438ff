#include "library/rescue.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/settings.h"
#include "library/bankfile.h"
#include "library/banks.h"
#include "platform/dos/dos.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/window.h"
#include "ui/colours.h"
#include "toolbox/textutil.h"
#include "ui/keys.h"

namespace library {

namespace {

constexpr int kNumbered = 99;
constexpr std::size_t kRescueLineWidth = 76;
constexpr uint8_t kRescueFrameStyle = 1;
// The note a rescue file keeps apart from its bytes: the file name of the bank it holds, empty
// for a bank that had none.
constexpr std::string_view kRescuedFrom = "rescued-from";

// The n-th name tried for a bank: 0 is RESCUE_A.ESQ, then RESC01_A.ESQ to RESC99_A.ESQ.
toolbox::Str13 RescueName(BankLetter letter, int n) {
  char name[16];
  if (n == 0) std::snprintf(name, sizeof name, "RESCUE_%c.ESQ", letter);
  else std::snprintf(name, sizeof name, "RESC%02d_%c.ESQ", n, letter);
  return toolbox::Str13(std::string_view(name));
}

// True when the whole image went into a file of its own under a name nobody used.
bool WriteNew(std::string_view directory, BankLetter letter, const std::vector<uint8_t>& image, std::string& written) {
  for (int n = 0; n <= kNumbered; ++n) {
    std::string name(directory);
    name += RescueName(letter, n).view();
    toolbox::DosResult r = toolbox::WriteNewFile(name, image);
    if (r == toolbox::ResultOf(dos::kFileExists)) continue;  // taken before, or meanwhile
    if (r != 0) return false;  // the directory takes no new file, or the place is full
    written = name;
    return true;
  }
  return false;
}

// Makes the directories of `directory` below `base` that are not there yet (never `base`
// itself: a home directory that is gone stays gone); those it made, outermost first.
std::vector<std::string> MakeDirectories(const std::string& directory, const std::string& base) {
  std::vector<std::string> made;
  for (std::size_t at = directory.find('\\', base.size() + 1); at != std::string::npos;
       at = directory.find('\\', at + 1))
    if (toolbox::MakeDirectory(directory.substr(0, at)) == 0) made.push_back(directory.substr(0, at));
  return made;
}

// Directories made for a file that did not go there are taken away again, innermost first
// (only while empty).
void RemoveDirectories(const std::vector<std::string>& made) {
  for (auto d = made.rbegin(); d != made.rend(); ++d) toolbox::RemoveDirectory(*d);
}

// A place for rescue files: a DOS directory, and the directory it lies in that must be there
// already (the rest is made as needed).
struct Place {
  std::string directory;
  std::string base;
};

std::vector<Place> Places() {
  std::string state = toolbox::EnvironmentVariable("XDG_STATE_HOME").value_or("");
  std::string home = toolbox::EnvironmentVariable("HOME").value_or("");
  std::string temporary = toolbox::EnvironmentVariable("TMPDIR").value_or("");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  bool homeKnown = !home.empty() && home[0] == '/';
  std::vector<std::pair<std::string, std::string>> hosts;  // the directory and its base
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  // $XDG_STATE_HOME is made too when it is not there (the directory it lies in must be).
  if (!state.empty() && state[0] == '/') hosts.emplace_back(state + "/voxdesk", state.substr(0, std::max<std::size_t>(state.rfind('/'), 1)));
  else if (homeKnown) hosts.emplace_back(home + "/.local/state/voxdesk", home);
  if (homeKnown) hosts.emplace_back(home, home);
  std::string tmp = !temporary.empty() && temporary[0] == '/' ? temporary : "/tmp";
  hosts.emplace_back(tmp, tmp);
  std::vector<Place> places;
  for (const auto& [host, base] : hosts) {
    Place place{toolbox::DosName(host), toolbox::DosName(base)};
    if (place.directory.empty()) continue;
    if (place.directory.back() != '\\') place.directory += '\\';
    bool seen = std::any_of(places.begin(), places.end(), [&](const Place& p) { return p.directory == place.directory; });
    if (!seen) places.push_back(place);
  }
  return places;
}

}  // namespace

std::vector<std::string> RescuePlaces() {
  std::vector<std::string> places;
  for (const Place& place : Places()) places.push_back(place.directory);
  return places;
}

RescueReport RescueBanks() {
  RescueReport report;
  std::vector<Place> places;
  bool placesKnown = false;
  for (BankLetter letter = 'A'; letter <= 'Z'; ++letter) {
    Bank* bank = BankAt(letter);
    if (!bank || bank->saved) continue;
    std::vector<uint8_t> image = BankFileImage(*bank);
    std::string written;
    bool kept = WriteNew(config::settings.bankPath.view(), letter, image, written);
    if (!kept && !placesKnown) {
      places = Places();
      placesKnown = true;
    }
    for (std::size_t i = 0; !kept && i < places.size(); ++i) {
      std::vector<std::string> made = MakeDirectories(places[i].directory, places[i].base);
      kept = WriteNew(places[i].directory, letter, image, written);
      if (!kept) RemoveDirectories(made);
    }
    // Where the bank came from goes with the file, never into the bank's own bytes (its comment
    // is the user's): a file system that keeps no such notes loses only that.
    if (kept) toolbox::SetFileNote(written, kRescuedFrom, bank->fileName.view());
    if (kept) report.kept.push_back(toolbox::HostPath(written));
    else report.lost += letter;
  }
  return report;
}

std::string RescueLine(const RescueReport& report) {
  if (report.kept.empty() && report.lost.empty()) return {};
  std::string line = "vdesq: unsaved banks ";
  if (!report.kept.empty()) {
    line += "kept in ";
    // Written as a shell takes them back, so that no byte of a name reaches the terminal as a
    // control.
    for (std::size_t i = 0; i < report.kept.size(); ++i) line += (i ? ", " : "") + toolbox::ShellWord(report.kept[i]);
  }
  if (!report.lost.empty()) {
    line += report.kept.empty() ? "not kept: " : "; not kept: ";
    for (std::size_t i = 0; i < report.lost.size(); ++i) line += (i ? ", " : "") + std::string(1, report.lost[i]);
    line += " (no directory took a new file)";
  }
  return line;
}

namespace {

// RESCUE_X.ESQ or RESCnn_X.ESQ, X a bank letter.
bool IsRescueName(std::string_view n) {
  if (n.size() != 12 || n.substr(0, 4) != "RESC") return false;
  if (n.substr(8) != ".ESQ" || n[6] != '_' || n[7] < 'A' || n[7] > 'Z') return false;
  if (n.substr(4, 2) == "UE") return true;
  return n[4] >= '0' && n[4] <= '9' && n[5] >= '0' && n[5] <= '9';
}

// The number of the name: 0 for RESCUE_X.ESQ, nn for RESCnn_X.ESQ (the later rescue).
int RescueNumber(std::string_view n) { return n.substr(4, 2) == "UE" ? 0 : (n[4] - '0') * 10 + (n[5] - '0'); }

}  // namespace

std::vector<RescueFile> RescueFilesIn(std::string_view directory) {
  std::vector<RescueFile> found;
  std::string mask(directory);
  mask += "RESC*.ESQ";
  uint8_t attributes = 0;
  toolbox::Str13 name;
  for (toolbox::DosResult r = toolbox::FindEntry(mask, attributes, name, false); r == 0;
       r = toolbox::FindEntry(mask, attributes, name, true)) {
    if (!IsRescueName(name.view())) continue;
    const dos::TransferArea& area = toolbox::dosFileState.transferArea;
    RescueFile file{name, static_cast<uint16_t>(area.date[0] | area.date[1] << 8),
                    static_cast<uint16_t>(area.time[0] | area.time[1] << 8), std::nullopt};
    found.push_back(file);
  }
  for (RescueFile& file : found) file.from = toolbox::FileNote(std::string(directory) + file.name.str(), kRescuedFrom);
  // Newest first; of one moment, the later number first, then by name.
  std::sort(found.begin(), found.end(), [](const RescueFile& a, const RescueFile& b) {
    if (a.date != b.date) return a.date > b.date;
    if (a.time != b.time) return a.time > b.time;
    int na = RescueNumber(a.name.view()), nb = RescueNumber(b.name.view());
    if (na != nb) return na > nb;
    return a.name.view() < b.name.view();
  });
  return found;
}

namespace {

// The line of the list under the notice: the file, when it was written, where its bank came from.
std::string RescueFileLine(const RescueFile& file) {
  std::string line = file.name.str() + "  " + toolbox::DosDateTimeText(file.date, file.time) + "  ";
  std::string letter(1, file.name[7]);
  if (!file.from) line += "bank " + letter + ", its file not recorded";
  else if (file.from->empty()) line += "bank " + letter + ", which had no file";
  else line += "bank " + letter + " of " + *file.from;
  return toolbox::ShortenPathToFit(line, kRescueLineWidth);
}

// `text` and the names ("A, B and 2 more"), then a full stop, in the room of a status row; under
// it a box with a line for each file (as many as the screen holds).
void ShowRescued(std::string text, const std::vector<RescueFile>& records) {
  if (records.empty()) return;
  std::vector<toolbox::Str13> files;
  for (const RescueFile& r : records) files.push_back(r.name);
  constexpr std::size_t kRoom = 78;
  std::string end = ".";
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string more = " and " + std::to_string(files.size() - i) + " more";
    std::string next = (i ? ", " : "") + files[i].str();
    bool last = i + 1 == files.size();
    if (i > 0 && text.size() + next.size() + (last ? 0 : more.size()) + end.size() > kRoom) {
      text += more;
      break;
    }
    text += next;
  }
  text += end;
  constexpr uint8_t kTop = 4, kLeft = 1, kMostLines = 19;
  std::size_t lines = std::min<std::size_t>(records.size(), kMostLines);
  bool more = records.size() > lines;
  uint8_t bottom = static_cast<uint8_t>(kTop + 1 + lines + (more ? 1 : 0));
  bool boxed = toolbox::PopupBox(true, kLeft, kTop, 80, bottom, ui::colours.mainText, " Rescue files, newest first ",
                                 ui::colours.mainText, kRescueFrameStyle);
  if (boxed) {
    for (std::size_t i = 0; i < lines; ++i)
      toolbox::PutString(kLeft + 2, static_cast<uint8_t>(kTop + 1 + i), RescueFileLine(records[i]), ui::colours.mainText);
    if (more)
      toolbox::PutString(kLeft + 2, static_cast<uint8_t>(kTop + 1 + lines),
                         "and " + std::to_string(records.size() - lines) + " more", ui::colours.mainText);
  }
  ui::ShowError(text);
  if (boxed) toolbox::PopupBox(false, kLeft, kTop, 80, bottom, ui::colours.mainText, "", ui::colours.mainText, kRescueFrameStyle);
}

}  // namespace

void ShowRescueFiles() {
  ShowRescued("Unsaved banks were rescued to ", RescueFilesIn(config::settings.bankPath.view()));
  std::string bankDirectory = toolbox::HostPath(config::settings.bankPath.empty() ? "." : config::settings.bankPath.str());
  for (const std::string& place : RescuePlaces()) {
    std::string host = toolbox::HostPath(place);
    if (host == bankDirectory || host + "/" == bankDirectory || host == bankDirectory + "/") continue;
    if (host.size() > 1 && host.back() == '/') host.pop_back();
    ShowRescued("Rescue files in " + host + ": ", RescueFilesIn(place));
  }
}

}  // namespace library
