#pragma once
// The MIDI cable behind the MPU-401 card: what carries its bytes to a synthesizer and back.
//
// VDESQ_MIDI chooses it:
//   sim, sim:esq1, sim:esqm, sim:sq80   the virtual synthesizer inside the program
//   unix:PATH                           a Unix stream socket (esqsim --listen PATH, test peers)
//   hw:1,0, hw:1,0,0                    an ALSA raw MIDI port as amidi -l names it
//   /dev/snd/midiC1D0, /dev/midi1 ...   a raw MIDI byte device (ALSA, OSS) or a pseudo-terminal
//   jack, jack:PORT                     a JACK client "vdesq" (JACK, or PipeWire's JACK), its
//                                       MIDI in and out connected to PORT (a JACK port's name,
//                                       or a part of it that names one in each direction)
//   auto (or unset)                     the first ALSA raw MIDI device that opens
//   none                                no cable: the card is absent
// followed by options, each after a comma:
//   sysex-pause=MS                      a pause of MS milliseconds (0 to 250) after every
//                                       complete system-exclusive message (F7)
// The virtual synthesizer takes its own set-up as further options (channel=N, software=V,
// sysex=off, page=other); they reach it after the model, in Choice::target.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/alsa_ports.h"
#include "platform/machine/cable.h"

namespace midi_transport {

struct Choice {
  enum Kind : uint8_t { kNone, kAuto, kSim, kUnix, kDevice, kJack } kind = kAuto;
  std::string target;  // the model after "sim:", the socket path, the device path, the JACK port
  uint32_t sysexPauseMs = 0;
  std::optional<AlsaName> alsa = std::nullopt;  // the device was named hw:C,D[,S]
};

// Reads a VDESQ_MIDI value (empty: auto). False with a message for the user when it is wrong.
bool ParseChoice(std::string_view text, Choice& choice, std::string& error);

// Plugs the MPU-401 card at `base` and `irq` with the cable VDESQ_MIDI names. False (and no
// card) for "none" or when the cable cannot be opened; mpu401::Problem() then says why (empty
// for "none").
bool PlugFromEnvironment(uint16_t base, uint8_t irq);

// Opens the chosen cable. Null with a message for the user when it cannot be opened (kNone
// gives null with no message).
std::unique_ptr<Transport> Open(const Choice& choice, std::string& error);

// The two kinds over a file descriptor (Open uses them).
std::unique_ptr<Transport> OpenUnixSocket(const std::string& path, std::string& error);
std::unique_ptr<Transport> OpenDevice(const std::string& path, std::string& error);
// The JACK client, connected to `port` when it is not empty. It is named VDESQ_JACK_NAME, else
// "vdesq" (JACK adds a number when another client has the name).
std::unique_ptr<Transport> OpenJack(const std::string& port, std::string& error);

// The ALSA raw MIDI devices (midiCxDy under /dev/snd), in card and device order.
std::vector<std::string> RawMidiDevices();

// The in-program synthesizer is built above the platform; it makes itself known here.
// `variant` is what follows "sim:" ("" for plain "sim").
using SimFactory = std::unique_ptr<Transport> (*)(std::string_view variant, std::string& error);
void SetSimFactory(SimFactory factory);

// Test hooks: the device folder searched for raw MIDI devices and holding those of hw: names
// (empty: /dev/snd), and a
// stand-in for open(2) on device paths (null: the real one).
void SetDeviceFolderForTests(const std::string& folder);
using OpenFunction = int (*)(const char* path, int flags);
void SetOpenFunctionForTests(OpenFunction open);
int SystemOpen(const char* path, int flags);  // the real one, for a stand-in to fall back on

// The far end of a cable, for tests and benchmarks: a Unix socket server or the master side of
// a pseudo-terminal.
class CablePeer {
 public:
  CablePeer() = default;
  ~CablePeer();
  CablePeer(const CablePeer&) = delete;
  CablePeer& operator=(const CablePeer&) = delete;
  bool ListenUnix(const std::string& path);
  // Takes the connection that a transport made (waits up to `timeoutMs`).
  bool Accept(int timeoutMs);
  // Opens a pseudo-terminal; `devicePath` is the side a transport opens.
  bool OpenPseudoTerminal(std::string& devicePath);
  bool Write(const std::vector<uint8_t>& bytes);
  // What arrives until `count` bytes are there or `timeoutMs` of real time passes.
  std::vector<uint8_t> Read(std::size_t count, int timeoutMs);
  // Hangs up.
  void Close();

 private:
  int listenFd_ = -1;
  int fd_ = -1;
  std::string socketPath_;
};

}  // namespace midi_transport
