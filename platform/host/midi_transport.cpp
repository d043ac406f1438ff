// Choosing the MIDI cable from VDESQ_MIDI, and the search for a raw MIDI device.
#include "platform/host/midi_transport.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "platform/machine/mpu401.h"

namespace midi_transport {
namespace {

constexpr std::string_view kSysexPauseOption = "sysex-pause=";

struct TransportState {
  SimFactory simFactory = nullptr;
  std::string deviceFolder;  // empty: /dev/snd
};
TransportState transports;

// midiC<card>D<device>: the two numbers, or false.
bool RawMidiNumbers(const std::string& name, unsigned& card, unsigned& device) {
  if (name.rfind("midiC", 0) != 0) return false;
  const char* p = name.c_str() + 5;
  const char* end = name.c_str() + name.size();
  auto r = std::from_chars(p, end, card);
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != 'D') return false;
  r = std::from_chars(r.ptr + 1, end, device);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

bool ParseChoice(std::string_view text, Choice& choice, std::string& error) {
  choice = Choice{};
  std::string_view name = text.substr(0, text.find(','));
  // An ALSA name holds commas of its own: hw:1,0 and hw:1,0,0.
  if (name.rfind("hw:", 0) == 0) {
    std::size_t used = 0;
    choice.alsa = ParseAlsaName(text, used);
    if (!choice.alsa) {
      error = "VDESQ_MIDI: an ALSA port is hw:CARD,DEVICE or hw:CARD,DEVICE,SUBDEVICE (see amidi -l).";
      return false;
    }
    name = text.substr(0, used);
  }
  std::string_view options = name.size() < text.size() ? text.substr(name.size() + 1) : "";
  if (choice.alsa) {
    choice.kind = Choice::kDevice;
    choice.target = AlsaDevicePath(*choice.alsa, transports.deviceFolder);
  } else if (name.empty() || name == "auto") {
    choice.kind = Choice::kAuto;
  } else if (name == "none") {
    choice.kind = Choice::kNone;
  } else if (name == "sim" || name.rfind("sim:", 0) == 0) {
    choice.kind = Choice::kSim;
    choice.target = std::string(name.size() > 4 ? name.substr(4) : "");
  } else if (name == "jack" || name.rfind("jack:", 0) == 0) {
    choice.kind = Choice::kJack;
    choice.target = std::string(name.size() > 5 ? name.substr(5) : "");
  } else if (name.rfind("unix:", 0) == 0) {
    choice.kind = Choice::kUnix;
    choice.target = std::string(name.substr(5));
    if (choice.target.empty()) {
      error = "VDESQ_MIDI: unix: needs the path of a socket.";
      return false;
    }
  } else {
    choice.kind = Choice::kDevice;
    choice.target = std::string(name);
  }
  while (!options.empty()) {
    std::string_view option = options.substr(0, options.find(','));
    options = option.size() < options.size() ? options.substr(option.size() + 1) : "";
    if (option.rfind(kSysexPauseOption, 0) == 0) {
      std::string_view value = option.substr(kSysexPauseOption.size());
      unsigned ms = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), ms);
      if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() ||
          ms > kMaxSysexPauseMs) {
        error = "VDESQ_MIDI: sysex-pause takes milliseconds from 0 to " +
                std::to_string(kMaxSysexPauseMs) + ".";
        return false;
      }
      choice.sysexPauseMs = ms;
    } else if (choice.kind == Choice::kSim) {
      // The virtual synthesizer's own set-up: it checks them itself.
      choice.target.append(",").append(option);
    } else {
      error = "VDESQ_MIDI: unknown option \"" + std::string(option) + "\".";
      return false;
    }
  }
  return true;
}

std::vector<std::string> RawMidiDevices() {
  namespace fs = std::filesystem;
  fs::path folder = transports.deviceFolder.empty() ? fs::path("/dev/snd") : fs::path(transports.deviceFolder);
  struct Found {
    unsigned card, device;
    std::string path;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    unsigned card = 0, device = 0;
    std::string name = it->path().filename().string();
    if (RawMidiNumbers(name, card, device)) found.push_back({card, device, it->path().string()});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.card != b.card ? a.card < b.card : a.device < b.device;
  });
  std::vector<std::string> paths;
  for (const Found& f : found) paths.push_back(f.path);
  return paths;
}

std::unique_ptr<Transport> Open(const Choice& choice, std::string& error) {
  error.clear();
  switch (choice.kind) {
    case Choice::kNone:
      return nullptr;
    case Choice::kSim:
      if (!transports.simFactory) {
        error = "VDESQ_MIDI: the virtual synthesizer is not built into this program.";
        return nullptr;
      }
      return transports.simFactory(choice.target, error);
    case Choice::kUnix:
      return OpenUnixSocket(choice.target, error);
    case Choice::kJack:
      return OpenJack(choice.target, error);
    case Choice::kDevice:
      if (choice.alsa) return OpenAlsaPort(*choice.alsa, choice.target, error);
      return OpenDevice(choice.target, error);
    case Choice::kAuto: {
      std::string first;
      for (const std::string& path : RawMidiDevices()) {
        std::string why;
        if (auto t = OpenDevice(path, why)) return t;
        if (first.empty()) first = why;
      }
      error = first.empty() ? "No MIDI device found under /dev/snd (set VDESQ_MIDI to choose one)." : first;
      return nullptr;
    }
  }
  return nullptr;
}

void SetSimFactory(SimFactory factory) { transports.simFactory = factory; }
void SetDeviceFolderForTests(const std::string& folder) { transports.deviceFolder = folder; }

bool PlugFromEnvironment(uint16_t base, uint8_t irq) {
  mpu401::SetProblem({});
  const char* value = std::getenv("VDESQ_MIDI");
  Choice choice;
  std::string error;
  if (!ParseChoice(value ? value : "", choice, error)) {
    mpu401::SetProblem(error);
    return false;
  }
  auto cable = Open(choice, error);
  if (!cable) {
    mpu401::SetProblem(error);
    return false;
  }
  mpu401::Plug(base, irq, std::move(cable), choice.sysexPauseMs);
  return true;
}

}  // namespace midi_transport
