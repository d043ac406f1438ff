#include "shell/probe.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "config/settings.h"
#include "formats/device_inquiry.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "midi/probe.h"
#include "platform/host/alsa_ports.h"
#include "platform/host/jack_client.h"
#include "platform/host/midi_transport.h"
#include "platform/machine/mpu401.h"
#include "synth/sim_transport.h"
#include "toolbox/textutil.h"

namespace shell {

namespace {

constexpr const char* kSysexSetting = "ENABLE=KEYS+CT+PC+SS+SX on its MIDI page";
constexpr const char* kCables =
    "the computer's MIDI Out to the synthesizer's MIDI In, its MIDI Out to the computer's MIDI In";
constexpr const char* kDamagedAdvice =
    "check the cable from its MIDI Out to the computer's MIDI In, and the interface (a merger or thru box on the "
    "line does this too)";
constexpr uint8_t kSynthModels[] = {formats::kMemberEsq1, formats::kMemberEsqM, formats::kMemberSq80};

const ProbeOutput* output = nullptr;
std::string searching;  // the port whose channels are being searched
bool searchShown = false;  // its search has begun on standard error

void ShowChannel(int channel, int named) {
  std::string text;
  if (!searchShown)
    text = searching + (named ? "  no answer on channel " + std::to_string(named) + "; asking on channel"
                              : "  no answer to the device inquiry; asking for a program on channel");
  searchShown = true;
  output->progress(text + " " + std::to_string(channel));
}

// What the probe found, in one line after the port's name.
std::string Finding(const midi::ProbeResult& r) {
  std::string channel = ", MIDI channel " + std::to_string(r.channel ? r.channel : r.inquiry ? r.inquiry->channel + 1 : 0);
  if (r.lost)
    return "the port failed while it was asked (the connection was lost: a device unplugged or gone, a far end "
           "that closed); plug the interface in again, or name another port";
  if (r.answeredAs) {
    std::string asked = r.askedOn ? "a request on MIDI channel " + std::to_string(r.askedOn) : "a request";
    return "answers " + asked + " as channel " + std::to_string(r.answeredAs) +
           ", and nothing on channel " + std::to_string(r.answeredAs) +
           ": something on the line changes the channel of what it sends (a MIDI mapper, merger or thru box); "
           "connect its MIDI Out straight to the computer's MIDI In";
  }
  std::string found = r.inquiry ? std::string(formats::MemberName(r.inquiry->member)) + ", software " +
                                     formats::VersionText(r.inquiry->major, r.inquiry->minor) + channel
                     : r.channel ? "ESQ-1, software before 3.0 (no answer to the device inquiry)" + channel
                                 : std::string();
  if (r.channel) {
    if (r.bank == midi::BankCheck::kDamaged) {
      std::string where = r.bankDamagedFrom ? " (from program " + std::to_string(r.bankDamagedFrom) + ")" : "";
      return found + ", SysEx on, but a whole bank comes back damaged" + where + ": " + kDamagedAdvice;
    }
    if (r.bank == midi::BankCheck::kNoAnswer)
      return found + ", SysEx on, but no whole bank came back when all programs were asked for: try again, and "
                     "check the cable from its MIDI Out to the computer's MIDI In";
    return found + ", SysEx on: programs can be received";
  }
  if (r.echoed) return std::string("no synthesizer: what is sent comes straight back; connect ") + kCables;
  if (r.damaged)
    return (found.empty() ? found : found + ": ") +
           "answers come back damaged: the synthesizer hears the computer, but what it sends arrives broken; " +
           kDamagedAdvice;
  if (r.inquiry) return found + ", no answer to a program request: set SysEx on (" + kSysexSetting + ")";
  if (r.heard)
    return "no answer, though MIDI comes in: connect the computer's MIDI Out to the synthesizer's MIDI In";
  return std::string("no answer: check the cables (") + kCables + "); an ESQ-1 before software 3.0 answers only " +
         "with SysEx on (" + kSysexSetting + ") and on its base channel";
}

// What to set so that vdesq talks to what was found.
std::vector<std::string> Advice(const midi::ProbeResult& r, const std::string& port) {
  std::vector<std::string> lines;
  if (!r.inquiry && !r.channel) return lines;
  if (r.answeredAs || r.lost) return lines;
  int channel = r.channel ? r.channel : r.inquiry->channel + 1;
  uint8_t member = r.inquiry ? r.inquiry->member : formats::kMemberEsq1;
  // The file in use, by its Linux path: vdconfig edits the VDESQ.CNF of the folder it runs in.
  std::string file = config::SettingsFilePath();
  if (config::settings.midiInterface != 1)
    lines.push_back("Set the MIDI interface in " + file + " to the MPU-401: vdconfig in its folder, item 1 (MIDI Interface).");
  if (channel != config::settings.midiChannel)
    lines.push_back("Set " + file + " to MIDI channel " + std::to_string(channel) +
                    ": vdconfig in its folder, item 6 (Default MIDI Channel).");
  if (config::settings.synthModel >= std::size(kSynthModels) || kSynthModels[config::settings.synthModel] != member)
    lines.push_back("Set " + file + " to the Ensoniq " + formats::MemberName(member) +
                    ": vdconfig in its folder, item 11 (Synthesizer preference).");
  const char* chosen = std::getenv("VDESQ_MIDI");
  if (!chosen || port != chosen) lines.push_back("To use this port: VDESQ_MIDI=" + toolbox::ShellWord(port));
  if (r.channel && (r.bank == midi::BankCheck::kWhole || r.bank == midi::BankCheck::kNotAsked))
    lines.push_back("It takes the programs it is sent only while it shows a program page.");
  return lines;
}

}  // namespace

std::vector<std::string> PortsToProbe(const char* port, const std::string& procRoot, std::string& none) {
  none = "No raw MIDI ports found (name one: vdesq --probe hw:1,0, or set VDESQ_MIDI).\n";
  if (port && std::string_view(port) == "jack") {
    std::vector<midi_transport::JackMidiPortInfo> jack;
    if (!midi_transport::ListJackMidiPorts(jack, none)) {
      none = "jack  " + none + "\n";
      return {};
    }
    none = "No pair of JACK MIDI ports found (name one: vdesq --probe 'jack:OUT|IN').\n";
    return midi_transport::JackPortPairs(jack);
  }
  if (port) return {port};
  const char* chosen = std::getenv("VDESQ_MIDI");
  if (chosen && *chosen && std::string_view(chosen) != "auto") return {chosen};
  std::vector<std::string> names;
  for (const auto& p : midi_transport::ListRawMidiPorts(procRoot))
    names.push_back(midi_transport::AlsaNameText({p.card, p.device, -1}));
  return names;
}

PortFinding ProbePort(const std::string& port, const ProbeOutput& out, bool keepOpen, bool wholeBank) {
  output = &out;
  PortFinding found;
  midi_transport::Choice choice;
  std::string error;
  std::unique_ptr<midi_transport::Transport> cable;
  if (midi_transport::ParseChoice(port, choice, error)) {
    cable = midi_transport::Open(choice, error);
    if (!cable && error.empty()) error = "no MIDI cable chosen";
  }
  // The port's name is the user's (or the system's): nothing of it reaches the terminal as a
  // control.
  std::string shown = toolbox::ShellWord(port);
  if (!cable) {
    found.text = shown + "  " + toolbox::EscapedText(error) + "\n";
    return found;
  }
  mpu401::Plug(static_cast<uint16_t>(config::settings.ioAddress), static_cast<uint8_t>(config::settings.irqLevel),
               std::move(cable), choice.sysexPauseMs);
  uint8_t configured = config::settings.midiInterface;
  config::settings.midiInterface = 1;
  bool open = midi::MidiOpen();
  const midi::ProbeResult& result = found.result;
  if (open) {
    searching = shown;
    searchShown = false;
    found.result = midi::ProbeSynthesizer(ShowChannel, wholeBank);
    if (searchShown) output->progress(result.channel ? " found\n" : " none\n");
  }
  found.answered = result.channel != 0 && result.bank != midi::BankCheck::kDamaged && result.bank != midi::BankCheck::kNoAnswer;
  // The advice is about the configuration as it stands.
  config::settings.midiInterface = configured;
  if (!open) {
    found.text = shown + "  the MIDI interface did not answer at the configured address\n";
  } else {
    found.text = shown + "  " + Finding(result) + "\n";
    for (const std::string& advice : Advice(result, port)) found.text += "  " + advice + "\n";
  }
  if (keepOpen && found.answered) {
    found.model = result.inquiry ? result.inquiry->member : formats::kMemberEsq1;
    config::settings.midiInterface = 1;
    return found;
  }
  ClosePort();
  return found;
}

uint8_t ConfiguredModelOf(uint8_t member) {
  for (uint8_t m = 0; m < std::size(kSynthModels); ++m)
    if (kSynthModels[m] == member) return m;
  return 0;
}

void ClosePort() {
  midi::MpuRemove();
  mpu401::Unplug();
}

int ProbeMidiPorts(const char* port, const ProbeOutput& out, const std::string& procRoot) {
  output = &out;
  synth::RegisterSimTransport(static_cast<uint8_t>(config::settings.midiChannel - 1));
  std::string none;
  std::vector<std::string> ports = PortsToProbe(port, procRoot, none);
  if (ports.empty()) {
    out.line(none);
    return 1;
  }
  bool answered = false;
  for (const std::string& p : ports) {
    PortFinding found = ProbePort(p, out, false);
    out.line(found.text);
    answered = found.answered || answered;
  }
  output = nullptr;
  return answered ? 0 : 1;
}

}  // namespace shell
