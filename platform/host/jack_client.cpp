/*
 * Makes a JACK client look like a byte stream, and finds, pairs and connects the server's MIDI
 * ports. Open registers two ports and starts JACK's period calls to Process: TakeIn copies
 * incoming events into inRing_ for Read, and GiveOut moves the records that Write queued through
 * Push from outRing_ to the period's buffer. The eventfd signal_ wakes whoever waits, and the
 * atomics gone_ and outWaiting_ carry the rest of the news between threads. ConnectTo needs a
 * client that Open has started.
 */
#include "platform/host/jack_client.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace midi_transport {
namespace {

// Each message in outRing_ follows its length in four bytes, lowest first, so that GiveOut can
// find where it ends.
constexpr std::size_t kRecordHeader = 4;
constexpr int kAlreadyConnected = EEXIST;  // what jack_connect answers for a connection there

// Shared by the clients of this process and added to on JACK's threads; nothing sets them back to
// zero.
std::atomic<uint64_t> processCalls{0};
std::atomic<uint64_t> processNs{0};
std::atomic<uint64_t> processMostNs{0};
std::atomic<uint64_t> overrunBytes{0};

uint64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);  // the vDSO's: no system call, no lock
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

const char* const kNoServer = "No JACK server is running (start JACK or PipeWire).";

// The names of the server's MIDI ports, each with its flags; `skip` is a client whose own are
// left out. The client is open.
std::vector<JackMidiPortInfo> MidiPorts(const JackApi& api, JackClientHandle* client, const std::string& skip) {
  std::vector<JackMidiPortInfo> ports;
  const char** names = api.get_ports(client, nullptr, kJackMidiType, 0);
  if (!names) return ports;
  for (const char** n = names; *n; ++n) {
    std::string name = *n;
    // The colon ends the client's name: skipping "vdesq" leaves out "vdesq:midi_in" but keeps
    // "vdesq-01:midi_in".
    if (!skip.empty() && name.rfind(skip + ":", 0) == 0) continue;
    JackPortHandle* port = api.port_by_name(client, *n);
    // A port can vanish between the listing and this lookup; it then counts as neither taking nor
    // giving, so no match picks it.
    int flags = port ? api.port_flags(port) : 0;
    ports.push_back({name, (flags & kJackPortIsInput) != 0, (flags & kJackPortIsOutput) != 0});
  }
  api.free(names);
  return ports;
}

// The ports of one direction that `wanted` names (one name, or two joined by kJackPortJoin):
// for each name, the port of that name, else every one whose name holds it.
std::vector<std::string> Matching(const std::vector<JackMidiPortInfo>& ports, const std::string& wanted, bool takes) {
  std::vector<std::string> found;
  // With "a|b" the names start at 0 and 2, and from = 4 ends the loop. An empty `wanted` makes one
  // pass with an empty name and finds nothing.
  for (std::size_t from = 0; from <= wanted.size();) {
    std::size_t end = std::min(wanted.find(kJackPortJoin, from), wanted.size());
    std::string name = wanted.substr(from, end - from);
    from = end + 1;
    if (name.empty()) continue;
    std::vector<std::string> exact, holding;
    for (const JackMidiPortInfo& p : ports) {
      if (!(takes ? p.takes : p.gives)) continue;
      if (p.name == name) exact.push_back(p.name);
      else if (p.name.find(name) != std::string::npos) holding.push_back(p.name);
    }
    // An exact name wins, so a port whose full name is also part of a longer one can still be
    // chosen. A port that both joined names match is kept once, or ConnectTo would take it for
    // two.
    for (const std::string& n : exact.empty() ? holding : exact)
      if (std::find(found.begin(), found.end(), n) == found.end()) found.push_back(n);
  }
  return found;
}

// A port's name without the words for its direction, in lower case: the same for the two
// ports of one interface.
std::string PairKey(const std::string& name) {
  // Only whole words are dropped: "system:midi_capture_1" and "system:midi_playback_1" both become
  // "system midi 1", while "interface" keeps its "in". The number stays, so port 1 does not pair
  // with port 2.
  static constexpr const char* kDirectionWords[] = {"capture", "playback", "in", "out", "input", "output"};
  std::string key, word;
  auto endWord = [&] {
    bool direction = false;
    for (const char* w : kDirectionWords) direction = direction || word == w;
    if (!direction && !word.empty()) key += (key.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else
      endWord();
  }
  // The last word has no separator after it to end it.
  endWord();
  return key;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

}  // namespace

std::string JackClientName() {
  const char* name = std::getenv("VDESQ_JACK_NAME");
  return name && *name ? name : "vdesq";
}

bool ListJackMidiPorts(std::vector<JackMidiPortInfo>& ports, std::string& error) {
  ports.clear();
  const JackApi* api = LoadJack(error);
  if (!api) return false;
  int status = 0;
  // A client of its own for the moment it looks: the name of a program's own and the process.
  std::string name = JackClientName() + "-ports-" + std::to_string(getpid());
  JackClientHandle* client = api->client_open(name.c_str(), kJackNoStartServer, &status);
  if (!client) {
    error = kNoServer;
    return false;
  }
  ports = MidiPorts(*api, client, api->get_client_name(client));
  api->client_close(client);
  return true;
}

// A client that is a vdesq: named as vdesq names its own, or so with the "-NN" JACK adds to a
// second client of one name.
static bool IsVdesqClient(std::string_view client) {
  std::string own = JackClientName();
  if (client.substr(0, own.size()) != own) return false;
  // The prefix has matched, so `client` is at least this long and substr cannot throw. With the
  // name "vdesq", "vdesq-01" passes; "vdesq2", "vdesq-" and "vdesq-ports-12" do not.
  std::string_view rest = client.substr(own.size());
  if (rest.empty()) return true;
  return rest.size() > 1 && rest[0] == '-' &&
         std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> JackPortPairs(const std::vector<JackMidiPortInfo>& ports) {
  std::vector<std::string> pairs;
  for (const JackMidiPortInfo& giver : ports) {
    if (!giver.gives) continue;
    // Another vdesq (open in another terminal) is no synthesizer to send requests to.
    if (IsVdesqClient(std::string_view(giver.name).substr(0, giver.name.find(':')))) continue;
    for (const JackMidiPortInfo& taker : ports)
      if (taker.takes && PairKey(taker.name) == PairKey(giver.name)) {
        // A client with these two MIDI ports alone is named by its name.
        std::string client = giver.name.substr(0, giver.name.find(':') + 1);
        // Two ports with this prefix, the giver and a taker of the same client, make the short
        // name enough. With a third port the client's name could match more than one in a
        // direction, which ConnectTo refuses, so both ports are then spelled out.
        int ofClient = 0;
        for (const JackMidiPortInfo& p : ports) ofClient += p.name.rfind(client, 0) == 0;
        bool alone = ofClient == 2 && taker.name.rfind(client, 0) == 0;
        pairs.push_back("jack:" + (alone ? client.substr(0, client.size() - 1) : giver.name + kJackPortJoin + taker.name));
        break;
      }
  }
  return pairs;
}

std::string JackMidiPortListing(const std::vector<JackMidiPortInfo>& ports) {
  if (ports.empty()) return "\nNo JACK MIDI ports (a JACK server runs).\n";
  std::string text = "\nJACK MIDI ports (VDESQ_MIDI=jack:PORT):\nDir  Port\n";
  for (const JackMidiPortInfo& p : ports) {
    std::string line = std::string(p.gives ? "I" : "") + (p.takes ? "O" : "");
    line.resize(5, ' ');
    text += line + p.name + "\n";
  }
  return text;
}

// Nonblocking, so that Signal cannot hold up JACK's thread and TakeSignal returns at once when
// there is nothing to take.
JackClient::JackClient() { signal_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

JackClient::~JackClient() {
  // The client goes first: its callbacks write to signal_, which must stay open until they have
  // stopped.
  Close();
  if (signal_ >= 0) close(signal_);
}

bool JackClient::Open(const std::string& name, std::string& error) {
  Close();
  api_ = LoadJack(error);
  if (!api_) return false;
  int status = 0;
  client_ = api_->client_open(name.c_str(), kJackNoStartServer, &status);
  if (!client_) {
    error = (status & kJackServerFailed) || status == 0 ? kNoServer : "JACK refused the client " + name + " (status " + std::to_string(status) + ").";
    return false;
  }
  // The name JACK really gave, perhaps with a number added; ConnectTo builds our own port names
  // from it.
  name_ = api_->get_client_name(client_);
  in_ = api_->port_register(client_, kInPort, kJackMidiType, kJackPortIsInput, 0);
  out_ = api_->port_register(client_, kOutPort, kJackMidiType, kJackPortIsOutput, 0);
  // The rings and the state that the callbacks use are reset here, before activate, while no
  // period runs that could touch them.
  inRing_.Clear();
  outRing_.Clear();
  gatherer_ = MessageGatherer{};
  recordLeft_ = 0;
  outWaiting_ = false;
  gone_ = false;
  // A signal left from an earlier connection would wake the reader for nothing.
  TakeSignal();
  if (!in_ || !out_ || api_->set_process_callback(client_, Process, this) != 0) {
    error = "JACK gave the client " + name_ + " no MIDI ports.";
    Close();
    return false;
  }
  api_->on_info_shutdown(client_, Shutdown, this);
  if (api_->activate(client_) != 0) {
    error = "JACK did not start the client " + name_ + ".";
    Close();
    return false;
  }
  return true;
}

bool JackClient::ConnectTo(const std::string& port, std::string& error) {
  std::vector<JackMidiPortInfo> ports = MidiPorts(*api_, client_, name_);
  std::vector<std::string> to = Matching(ports, port, true);
  std::vector<std::string> from = Matching(ports, port, false);
  // One direction is enough: a port that only takes or only gives can be connected alone.
  if (to.empty() && from.empty()) {
    error = "No JACK MIDI port is named " + port + " (jack_lsp lists them).";
    return false;
  }
  // Checked for both directions before the first connect, so an ambiguous name changes no
  // connection.
  if (to.size() > 1 || from.size() > 1) {
    error = "More than one JACK MIDI port is named " + port + ": " + Joined(to.size() > 1 ? to : from) + ".";
    return false;
  }
  std::string ours = name_ + ":";
  for (const std::string& target : to) {
    int r = api_->connect(client_, (ours + kOutPort).c_str(), target.c_str());
    if (r != 0 && r != kAlreadyConnected) {
      error = "JACK did not connect " + ours + kOutPort + " to " + target + ".";
      return false;
    }
  }
  for (const std::string& source : from) {
    int r = api_->connect(client_, source.c_str(), (ours + kInPort).c_str());
    if (r != 0 && r != kAlreadyConnected) {
      error = "JACK did not connect " + source + " to " + ours + kInPort + ".";
      return false;
    }
  }
  return true;
}

std::string JackClient::Connections() const {
  if (!client_) return "not open";
  std::string text;
  for (JackPortHandle* port : {out_, in_}) {
    const char** names = api_->port_get_all_connections(client_, port);
    if (!names) continue;
    for (const char** n = names; *n; ++n) {
      if (!text.empty()) text += ", ";
      text += port == out_ ? api_->port_name(port) + std::string(" to ") + *n : *n + std::string(" to ") + api_->port_name(port);
    }
    api_->free(names);
  }
  return text.empty() ? name_ + " not connected (connect its ports with a patchbay or jack_connect)" : text;
}

void JackClient::Close() {
  if (!client_) return;
  // Once the server has gone there are no periods left to stop, but the client's handle still has
  // to be closed.
  if (!gone_) api_->deactivate(client_);
  api_->client_close(client_);
  client_ = nullptr;
  in_ = out_ = nullptr;
}


void JackClient::Signal() {
  uint64_t one = 1;
  ssize_t r = write(signal_, &one, sizeof one);
  (void)r;
}

// Reading sets the eventfd's count to zero, however many signals it gathered. Take the signal
// before looking at the rings: taken afterwards, it could swallow the news of an event that came
// in between.
void JackClient::TakeSignal() {
  uint64_t count = 0;
  ssize_t r = read(signal_, &count, sizeof count);
  (void)r;
}

long JackClient::Read(uint8_t* buffer, std::size_t size) {
  std::size_t n = inRing_.Read(buffer, size);
  // The end is told only once the ring is empty, so bytes that came before the shutdown are still
  // delivered.
  if (n == 0 && gone_) return -1;
  // What is left wakes the reader's next wait at once, as a descriptor with bytes would.
  if (inRing_.Used() > 0) Signal();
  return static_cast<long>(n);
}

// Stops at the first byte the gatherer refuses. That byte is not counted, so the caller must offer
// it again, with those after it.
long JackClient::Write(const uint8_t* bytes, std::size_t size) {
  if (gone_ || !client_) return -1;
  std::size_t taken = 0;
  while (taken < size && gatherer_.Take(bytes[taken], Push, this)) ++taken;
  return static_cast<long>(taken);
}

bool JackClient::Push(void* self, std::span<const uint8_t> message) {
  auto* c = static_cast<JackClient*>(self);
  const std::size_t size = message.size();
  const uint8_t header[kRecordHeader] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                         static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  // Header and message go in one call because GiveOut, once it sees a header, copies the whole
  // message without checking that it is there. A message of 8166 bytes gets the header E6 1F 00 00
  // (hexadecimal).
  if (c->outRing_.Write(header, kRecordHeader, message.data(), size)) return true;
  // The period signals when it has taken some: said before the second look, so that a period
  // between the two cannot be missed.
  c->outWaiting_ = true;
  if (!c->outRing_.Write(header, kRecordHeader, message.data(), size)) return false;
  c->outWaiting_ = false;
  return true;
}

// On JACK's thread, once a period.
int JackClient::Process(uint32_t frames, void* self) {
  uint64_t start = NowNs();
  auto* c = static_cast<JackClient*>(self);
  bool signal = false;
  c->TakeIn(frames, signal);
  c->GiveOut(frames, signal);
  // One signal serves both directions, so whoever wakes has to look for input and for room to
  // write.
  if (signal) c->Signal();
  uint64_t took = NowNs() - start;
  processCalls.fetch_add(1, std::memory_order_relaxed);
  processNs.fetch_add(took, std::memory_order_relaxed);
  if (took > processMostNs.load(std::memory_order_relaxed)) processMostNs.store(took, std::memory_order_relaxed);
  // Zero tells JACK that the period went well.
  return 0;
}

JackCallStats JackProcessStats() {
  return {processCalls.load(), processNs.load(), processMostNs.load(), overrunBytes.load()};
}

void JackClient::TakeIn(uint32_t frames, bool& signal) {
  void* buffer = api_->port_get_buffer(in_, frames);
  uint32_t count = api_->midi_get_event_count(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    JackMidiEvent event{};
    if (api_->midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
    // Events go in without a length: Read gives a plain stream, in which their bounds no longer
    // show.
    if (inRing_.Write(event.buffer, event.size))
      signal = true;
    else
      overrunBytes.fetch_add(event.size, std::memory_order_relaxed);
  }
}

void JackClient::GiveOut(uint32_t frames, bool& signal) {
  void* buffer = api_->port_get_buffer(out_, frames);
  // Needed every period, even with nothing to send, since the buffer does not come to us empty.
  api_->midi_clear_buffer(buffer);
  // Measured while the buffer is empty: the longest event a period can take. It tells a message
  // that must wait from one that must be cut.
  const std::size_t emptyRoom = api_->midi_max_event_size(buffer);
  bool took = false;
  for (;;) {
    std::size_t room = api_->midi_max_event_size(buffer);
    if (recordLeft_ == 0) {
      if (outRing_.Used() < kRecordHeader) break;
      uint8_t header[kRecordHeader];
      outRing_.Peek(0, header, kRecordHeader);
      std::size_t size = header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::size_t>(header[3]) << 24;
      if (size <= room) {
        uint8_t* at = api_->midi_event_reserve(buffer, 0, size);
        // The record is still in the ring, so a refused reservation only puts it off to the next
        // period.
        if (!at) break;
        outRing_.Peek(kRecordHeader, at, size);
        outRing_.Skip(kRecordHeader + size);
        took = true;
        continue;
      }
      if (size <= emptyRoom) break;  // whole, in the next period
      // With its header gone, the rest of the message stands at the head of the ring, and
      // recordLeft_ tells later periods how much of it to send. With 300 bytes of room now and
      // 1000 in an empty buffer, 2500 bytes go as 300, 1000, 1000 and 200.
      outRing_.Skip(kRecordHeader);
      recordLeft_ = size;
    }
    // A message longer than any period takes: a piece a period.
    std::size_t piece = std::min(room, recordLeft_);
    uint8_t* at = piece ? api_->midi_event_reserve(buffer, 0, piece) : nullptr;
    if (at) {
      outRing_.Peek(0, at, piece);
      outRing_.Skip(piece);
      recordLeft_ -= piece;
      took = true;
    }
    break;
  }
  // The flag is cleared only when room was made, so a waiting writer gets one signal and is not
  // forgotten in a period that took nothing.
  if (took && outWaiting_.exchange(false)) signal = true;
}

void JackClient::Shutdown(int, const char*, void* self) {
  auto* c = static_cast<JackClient*>(self);
  // Set before the signal, so that the reader it wakes finds the end already marked.
  c->gone_ = true;
  c->Signal();
}

}  // namespace midi_transport
