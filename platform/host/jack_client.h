#pragma once
// A JACK client with one MIDI in and one MIDI out port, as a byte stream: what the far end
// sends comes out of Read byte by byte as a cable gives it; the bytes given to Write are
// gathered into whole messages (midi_messages.h) and each goes out as one JACK event.
//
// JACK calls the client once a period, on its own thread, even at rest. That call only hands
// events over, through two rings made when the client opens: it allocates nothing, takes no
// lock and writes nothing but an eventfd, which it signals only when an event came, when it
// took output that a writer waits to give, or when the server went away. Whoever reads waits on
// that descriptor (Descriptor) and takes the signal (TakeSignal).
//
// A message goes whole when the period's buffer has room for it (jackd2 gives every period
// 32 KiB of MIDI events, so a bank dump of 8166 bytes is one event at any period size); one
// larger than an empty buffer takes goes in pieces, one a period, in order. A receiver that
// reads events as a byte stream, as this one and ALSA's raw MIDI bridges do, gets it whole.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/byte_ring.h"
#include "platform/host/jack_library.h"
#include "platform/host/midi_messages.h"

namespace midi_transport {

// The name the programs' JACK client asks for: VDESQ_JACK_NAME, else "vdesq".
std::string JackClientName();

struct JackMidiPortInfo {
  std::string name;     // "system:midi_capture_1", "esqsim:midi_in"
  bool takes = false;   // a MIDI input: what is sent to it goes to its program or device
  bool gives = false;   // a MIDI output
};

// The MIDI ports of the running JACK server, by name. False with a line for the user when
// there is no libjack or no server.
bool ListJackMidiPorts(std::vector<JackMidiPortInfo>& ports, std::string& error);

// The ports that belong together as one instrument's or interface's MIDI out and in, each pair
// as VDESQ_MIDI names it: "jack:esq" for a client with just these two, else
// "jack:system:midi_capture_1|system:midi_playback_1" (the port that gives, then the one
// that takes): a port gives and one takes whose names are the same but for the words for the
// direction (capture, playback, in, out, input, output).
std::vector<std::string> JackPortPairs(const std::vector<JackMidiPortInfo>& ports);

// The text `vdesq --list-midi` adds when a JACK server runs: one line a port, I for a port
// vdesq takes MIDI in from, O for one it sends to.
std::string JackMidiPortListing(const std::vector<JackMidiPortInfo>& ports);

// The part of VDESQ_MIDI=jack:PORT between the names of two ports (each a full name or a part
// of one).
inline constexpr char kJackPortJoin = '|';

// JACK's calls of the period callback of every client in this process, and their time (for
// benchmarks: the callback's cost beside the server's period).
struct JackCallStats {
  uint64_t calls = 0;
  uint64_t totalNs = 0;
  uint64_t mostNs = 0;
  // Bytes of events that came while the ring to the reader was full: lost, as the period
  // cannot wait.
  uint64_t overrunBytes = 0;
};
JackCallStats JackProcessStats();

class JackClient {
 public:
  static constexpr std::size_t kRingBytes = 1 << 18;
  static constexpr const char* kInPort = "midi_in";
  static constexpr const char* kOutPort = "midi_out";

  JackClient();
  ~JackClient();
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // Registers the client `name` (JACK may add a number to make it unique) with its two ports
  // and starts it. False with a line for the user when there is no libjack or no server.
  bool Open(const std::string& name, std::string& error);
  // Connects both directions to the port named `port`, or the one port whose name holds it
  // in each direction; `port` may name two ports, joined by kJackPortJoin. False with a line for
  // the user when no port or more than one matches.
  bool ConnectTo(const std::string& port, std::string& error);
  // "vdesq:midi_out to esq:midi_in, esq:midi_out to vdesq:midi_in", or that it is not connected.
  std::string Connections() const;
  void Close();
  bool IsOpen() const { return client_ != nullptr; }
  std::string Name() const { return name_; }

  int Descriptor() const { return signal_; }
  void TakeSignal();
  // Up to `size` bytes that came: how many, 0 when none is there now, -1 when the server went
  // away and nothing more will come.
  long Read(uint8_t* buffer, std::size_t size);
  // Gives what the rings take now of `size` bytes: how many (0: none now; the descriptor is
  // signalled when the period took some), or -1 when the server went away.
  long Write(const uint8_t* bytes, std::size_t size);
  bool Gone() const { return gone_.load(); }

 private:
  static int Process(uint32_t frames, void* self);
  static void Shutdown(int code, const char* reason, void* self);
  static bool Push(void* self, std::span<const uint8_t> message);
  void TakeIn(uint32_t frames, bool& signal);
  void GiveOut(uint32_t frames, bool& signal);
  void Signal();

  const JackApi* api_ = nullptr;
  JackClientHandle* client_ = nullptr;
  JackPortHandle* in_ = nullptr;
  JackPortHandle* out_ = nullptr;
  std::string name_;
  int signal_ = -1;
  ByteRing inRing_{kRingBytes};
  ByteRing outRing_{kRingBytes};  // records: a 4-byte length, then the message
  MessageGatherer gatherer_;
  std::size_t recordLeft_ = 0;  // of a record too long for a period, what is still to go
  std::atomic<bool> outWaiting_{false};
  std::atomic<bool> gone_{false};
};

}  // namespace midi_transport
