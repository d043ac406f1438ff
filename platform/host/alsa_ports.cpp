#include "platform/host/alsa_ports.h"

#include <fcntl.h>
#include <sound/asound.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "platform/host/midi_transport.h"

namespace midi_transport {
namespace {

namespace fs = std::filesystem;

// A number at the start of `text`; `used` grows by its digits.
bool Number(std::string_view text, std::size_t& used, unsigned& value) {
  const char* begin = text.data() + used;
  const char* end = text.data() + text.size();
  if (begin == end || *begin < '0' || *begin > '9') return false;
  auto r = std::from_chars(begin, end, value);
  if (r.ec != std::errc()) return false;
  used = static_cast<std::size_t>(r.ptr - text.data());
  return true;
}

// The number after `prefix` in a file name ("card12" -> 12), or false.
bool NumberAfter(const std::string& name, std::string_view prefix, unsigned& value) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  std::size_t used = prefix.size();
  return Number(name, used, value) && used == name.size();
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// /proc/asound/cards: " 1 [UMONE          ]: USB-Audio - UM-ONE" and its second line; the long
// name is what follows " - " on the first line.
std::string CardLongName(const fs::path& root, unsigned card) {
  std::ifstream in(root / "cards");
  std::string line;
  while (std::getline(in, line)) {
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    unsigned number = 0;
    std::size_t used = at;
    if (!Number(line, used, number) || number != card || used >= line.size() || line[used] != ' ') continue;
    std::size_t dash = line.find(" - ", used);
    return dash == std::string::npos ? std::string() : line.substr(dash + 3);
  }
  return {};
}

// /proc/asound/cardC/midiD: the port's name on the first line, then "Output N" and "Input N"
// for each subdevice.
RawMidiPort ReadProcPort(const fs::path& file, unsigned card, unsigned device) {
  RawMidiPort port;
  port.card = card;
  port.device = device;
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  port.name = line;
  unsigned most = 0;
  while (std::getline(in, line)) {
    for (std::string_view word : {std::string_view("Output "), std::string_view("Input ")}) {
      if (line.compare(0, word.size(), word) != 0) continue;
      std::size_t used = word.size();
      unsigned n = 0;
      if (!Number(line, used, n)) continue;
      (word[0] == 'O' ? port.output : port.input) = true;
      most = std::max(most, n + 1);
    }
  }
  port.subdevices = std::max(most, 1u);
  return port;
}

bool PortOrder(const RawMidiPort& a, const RawMidiPort& b) {
  return a.card != b.card ? a.card < b.card : a.device < b.device;
}

}  // namespace

std::optional<AlsaName> ParseAlsaName(std::string_view text, std::size_t& used) {
  if (text.substr(0, 3) != "hw:") return std::nullopt;
  AlsaName name;
  used = 3;
  if (!Number(text, used, name.card) || used >= text.size() || text[used] != ',') return std::nullopt;
  ++used;
  if (!Number(text, used, name.device)) return std::nullopt;
  // A third number is the subdevice; anything else after a comma is an option.
  if (used < text.size() && text[used] == ',') {
    std::size_t at = used + 1;
    unsigned subdevice = 0;
    if (Number(text, at, subdevice)) {
      name.subdevice = static_cast<int>(std::min(subdevice, 1024u));
      used = at;
    }
  }
  if (used < text.size() && text[used] != ',') return std::nullopt;
  return name;
}

std::string AlsaNameText(const AlsaName& name) {
  std::string text = "hw:";
  text += std::to_string(name.card);
  text += ',';
  text += std::to_string(name.device);
  if (name.subdevice >= 0) {
    text += ',';
    text += std::to_string(name.subdevice);
  }
  return text;
}

std::string AlsaDevicePath(const AlsaName& name, const std::string& folder) {
  std::string path = folder.empty() ? std::string("/dev/snd") : folder;
  if (path.back() != '/') path += '/';
  return path + "midiC" + std::to_string(name.card) + "D" + std::to_string(name.device);
}

std::unique_ptr<Transport> OpenAlsaPort(const AlsaName& name, const std::string& path, std::string& error) {
  std::string hw = AlsaNameText(name);
  // The kernel gives the subdevice that this process's open control device prefers.
  int control = -1;
  // A port that is not there is refused by its device below, in the same words as without a
  // subdevice; a subdevice is chosen only for a device that exists.
  struct stat device {};
  if (name.subdevice >= 0 && ::stat(path.c_str(), &device) == 0) {
    std::string controlPath = path.substr(0, path.rfind('/') + 1) + "controlC" + std::to_string(name.card);
    control = ::open(controlPath.c_str(), O_RDONLY | O_CLOEXEC);
    int subdevice = name.subdevice;
    if (control < 0 || ::ioctl(control, SNDRV_CTL_IOCTL_RAWMIDI_PREFER_SUBDEVICE, &subdevice) != 0) {
      if (control >= 0) ::close(control);
      error = "Cannot choose subdevice " + std::to_string(name.subdevice) + " of " + hw + " through " +
              controlPath + ".";
      return nullptr;
    }
  }
  std::unique_ptr<Transport> transport = OpenDevice(path, error);
  if (control >= 0) ::close(control);
  if (!transport) {
    // "No MIDI port /dev/snd/midiC7D0." becomes "No MIDI port /dev/snd/midiC7D0 (hw:7,0)."
    std::size_t at = error.find(path);
    if (at != std::string::npos) error.insert(at + path.size(), " (" + hw + ")");
    else error += " (" + hw + ")";
  }
  return transport;
}

std::vector<RawMidiPort> ListRawMidiPorts(const std::string& procRoot) {
  fs::path root = procRoot.empty() ? fs::path("/proc/asound") : fs::path(procRoot);
  std::vector<RawMidiPort> ports;
  std::error_code ec;
  if (fs::is_directory(root, ec)) {
    for (fs::directory_iterator cards(root, ec), end; !ec && cards != end; cards.increment(ec)) {
      unsigned card = 0;
      if (!NumberAfter(cards->path().filename().string(), "card", card) || cards->is_symlink(ec)) continue;
      std::error_code inner;
      for (fs::directory_iterator files(cards->path(), inner); !inner && files != end; files.increment(inner)) {
        unsigned device = 0;
        if (!NumberAfter(files->path().filename().string(), "midi", device)) continue;
        RawMidiPort port = ReadProcPort(files->path(), card, device);
        port.cardName = CardLongName(root, card);
        ports.push_back(std::move(port));
      }
    }
  } else if (procRoot.empty()) {
    // No /proc/asound: the devices that sysfs knows, named after their card's id.
    fs::path sys("/sys/class/sound");
    for (fs::directory_iterator it(sys, ec), end; !ec && it != end; it.increment(ec)) {
      std::string file = it->path().filename().string();
      unsigned card = 0, device = 0;
      std::size_t d = file.find('D');
      if (file.rfind("midiC", 0) != 0 || d == std::string::npos) continue;
      if (!NumberAfter(file.substr(0, d), "midiC", card) || !NumberAfter(file.substr(d), "D", device)) continue;
      RawMidiPort port;
      port.card = card;
      port.device = device;
      port.name = FirstLine(sys / ("card" + std::to_string(card)) / "id");
      port.input = port.output = true;
      ports.push_back(std::move(port));
    }
  }
  std::sort(ports.begin(), ports.end(), PortOrder);
  return ports;
}

std::string RawMidiPortListing(const std::vector<RawMidiPort>& ports, const std::string& deviceFolder) {
  if (ports.empty()) return "No raw MIDI ports found (is the interface plugged in?).\n";
  std::string text = "Dir  Port       Device              Name\n";
  for (const RawMidiPort& port : ports) {
    AlsaName name{port.card, port.device, -1};
    std::string dir = std::string(port.input ? "I" : "") + (port.output ? "O" : "");
    std::string hw = AlsaNameText(name);
    std::string line = dir;
    line.resize(5, ' ');
    line += hw;
    line.resize(std::max<std::size_t>(line.size() + 1, 16), ' ');
    line += AlsaDevicePath(name, deviceFolder);
    line.resize(std::max<std::size_t>(line.size() + 1, 36), ' ');
    line += port.name.empty() ? std::string("(no name)") : port.name;
    if (!port.cardName.empty() && port.cardName != port.name) line += " (" + port.cardName + ")";
    if (port.subdevices > 1)
      line += ", subdevices " + hw + ",0 to " + hw + "," + std::to_string(port.subdevices - 1);
    text += line + "\n";
  }
  return text;
}

}  // namespace midi_transport
