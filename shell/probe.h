#pragma once
// vdesq --probe [PORT]: which port, model, software version and channel answer, and what to
// change when a dump would not work. No terminal is needed; the settings are read first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "midi/probe.h"

namespace shell {

using ProbeWrite = void (*)(std::string_view text);
struct ProbeOutput {
  ProbeWrite line;      // one line a port, and the advice under it (each ends in a line end)
  ProbeWrite progress;  // the channel search as it goes
};

// Probes PORT (a VDESQ_MIDI value; null: VDESQ_MIDI, or else every raw MIDI port on the
// machine, as the /proc/asound tree at `procRoot` lists them) with the card at the configured
// address. 0 when a synthesizer answered a program request, 1 otherwise.
int ProbeMidiPorts(const char* port, const ProbeOutput& out, const std::string& procRoot = {});

// The ports a probe asks: PORT ("jack": every pair of JACK MIDI ports); else VDESQ_MIDI's
// (unless "auto"); else every raw MIDI port. When there are none, `none` says why.
std::vector<std::string> PortsToProbe(const char* port, const std::string& procRoot, std::string& none);

// What one port answered.
struct PortFinding {
  bool answered = false;       // a synthesizer answered a program request
  midi::ProbeResult result;
  uint8_t model = 0;           // answered: its model (formats::kMemberEsq1 ...)
  std::string text;            // the port's line and the advice under it, as --probe prints them
};
// Plugs the port into the card and probes it (`wholeBank`: the bank check too), the channel
// search shown on `out.progress`. With `keepOpen`, a port that answered stays plugged and open
// (settings.midiInterface 1) for the transfers that follow, until ClosePort; any other is
// closed again.
PortFinding ProbePort(const std::string& port, const ProbeOutput& out, bool keepOpen, bool wholeBank = true);
void ClosePort();
// The settings' synthesizer model (0 ESQ-1, 1 ESQ-M, 2 SQ-80) of an inquiry answer's member.
uint8_t ConfiguredModelOf(uint8_t member);

}  // namespace shell
