#include "library/rescue.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/settings.h"
#include "library/bankfile.h"
#include "library/banks.h"
#include "platform/dos/dos.h"
#include "toolbox/dosfile.h"
#include "toolbox/textutil.h"
#include "ui/keys.h"

namespace library {

namespace {

constexpr int kNumbered = 99;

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

}  // namespace

std::vector<toolbox::Str13> RescueFiles() { return RescueFilesIn(config::settings.bankPath.view()); }

std::vector<toolbox::Str13> RescueFilesIn(std::string_view directory) {
  std::vector<toolbox::Str13> found;
  std::string mask(directory);
  mask += "RESC*.ESQ";
  uint8_t attributes = 0;
  toolbox::Str13 name;
  for (toolbox::DosResult r = toolbox::FindEntry(mask, attributes, name, false); r == 0;
       r = toolbox::FindEntry(mask, attributes, name, true)) {
    if (IsRescueName(name.view())) found.push_back(name);
  }
  std::sort(found.begin(), found.end(), [](const toolbox::Str13& a, const toolbox::Str13& b) { return a.view() < b.view(); });
  return found;
}

namespace {

// `text` and the names ("A, B and 2 more"), then a full stop, in the room of a status row.
void ShowRescued(std::string text, const std::vector<toolbox::Str13>& files) {
  if (files.empty()) return;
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
  ui::ShowError(text);
}

}  // namespace

void ShowRescueFiles() {
  ShowRescued("Unsaved banks were rescued to ", RescueFiles());
  std::string bankDirectory = toolbox::HostPath(config::settings.bankPath.empty() ? "." : config::settings.bankPath.str());
  for (const std::string& place : RescuePlaces()) {
    std::string host = toolbox::HostPath(place);
    if (host == bankDirectory || host + "/" == bankDirectory || host == bankDirectory + "/") continue;
    if (host.size() > 1 && host.back() == '/') host.pop_back();
    ShowRescued("Rescue files in " + host + ": ", RescueFilesIn(place));
  }
}

}  // namespace library
