#pragma once
// ALSA raw MIDI ports by the names that `amidi -l` prints: hw:CARD,DEVICE and
// hw:CARD,DEVICE,SUBDEVICE, the device /dev/snd/midiC<CARD>D<DEVICE>; and the list of the ports
// this machine has, read from /proc/asound (else from sysfs).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/cable.h"

namespace midi_transport {

struct AlsaName {
  unsigned card = 0;
  unsigned device = 0;
  int subdevice = -1;  // -1: the first free one, as ALSA opens it
};

// Reads "hw:C,D" or "hw:C,D,S" from the start of `text`; `used` is how many characters it took
// (what follows is ", options" or nothing). Nothing when the text is not such a name.
std::optional<AlsaName> ParseAlsaName(std::string_view text, std::size_t& used);

// "hw:7,0" or "hw:7,0,1".
std::string AlsaNameText(const AlsaName& name);

// The raw MIDI device of the name in `folder` (empty: /dev/snd): .../midiC7D0.
std::string AlsaDevicePath(const AlsaName& name, const std::string& folder);

// Opens the port's device at `path`; a subdevice is asked of the card's control device first,
// as ALSA asks it. An error names the device and the hw: name.
std::unique_ptr<Transport> OpenAlsaPort(const AlsaName& name, const std::string& path, std::string& error);

struct RawMidiPort {
  unsigned card = 0;
  unsigned device = 0;
  std::string name;       // the port's name ("UM-ONE MIDI 1"), or the card's id
  std::string cardName;   // the card's long name, when known
  unsigned subdevices = 1;
  bool input = false, output = false;
};

// The ports under the /proc/asound tree at `procRoot` (empty: /proc/asound), in card and
// device order; when there is no such tree, the midiC*D* devices of sysfs (/sys/class/sound).
std::vector<RawMidiPort> ListRawMidiPorts(const std::string& procRoot = {});

// The text of `vdesq --list-midi`: one line a port (direction, hw: name, device, name).
std::string RawMidiPortListing(const std::vector<RawMidiPort>& ports, const std::string& deviceFolder = {});

}  // namespace midi_transport
