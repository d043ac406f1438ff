// esqsim: the virtual ESQ-1 served on a Unix stream socket, one client at a time, or as a JACK
// client with a MIDI in and out port. The bytes a client writes are the synthesizer's MIDI in;
// what it sends back comes paced as on a MIDI cable (31250 baud: 320 microseconds a byte)
// unless pacing is turned off.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/jack_client.h"
#include "platform/host/program_flags.h"
#include "platform/host/unix_socket.h"
#include "synth/demo_bank.h"
#include "synth/virtual_esq.h"

namespace {

constexpr int64_t kByteUs = 320;  // 10 bits at 31250 baud
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;

struct Options {
  std::string listen;
  std::string jack;
  synth::Setup setup;
  int channel = 1;
  std::string bank;
  bool pacing = true;
  bool demoSequences = true;
  synth::Faults faults;
  std::string log;
};

constexpr const char* kHelp =
    "Usage: esqsim --listen PATH [options]\n"
    "       esqsim --jack NAME [options]\n"
    "Serves a virtual Ensoniq ESQ-1 on the Unix stream socket PATH to one client at a time (a\n"
    "second one is turned away with a message): the bytes a client writes are the synthesizer's\n"
    "MIDI in, it reads the synthesizer's MIDI out (first an active sensing byte, 0xFE).\n"
    "With --jack it is the JACK client NAME instead, with the MIDI ports NAME:midi_in and\n"
    "NAME:midi_out, for a patchbay or vdesq (VDESQ_MIDI=jack:NAME) to connect.\n"
    "The synthesizer answers program and sequence dump requests, takes program and sequence\n"
    "dumps, key codes, notes, program changes and song selects on its channel.\n"
    "\n"
    "  --listen PATH        the socket to serve (a stale one left there is replaced)\n"
    "  --jack NAME          be the JACK client NAME (JACK or PipeWire; JACK_DEFAULT_SERVER\n"
    "                       names the server)\n"
    "  --model M            esq1 (default), esqm (no sequencer) or sq80\n"
    "  --channel N          the MIDI channel, 1-16 (default 1)\n"
    "  --software V         its software version (default 3.50; SQ-80 1.80); an ESQ-1 before\n"
    "                       3.0 does not answer the device inquiry\n"
    "  --sysex-off          SysEx off on its MIDI page: it answers only the device inquiry\n"
    "  --page P             programs (default), or other: another page shown, where program\n"
    "                       dumps are ignored (requests are still answered), or held: such\n"
    "                       a page that the key codes it is sent do not leave\n"
    "  --inquiry-major-first  answer the device inquiry with the version's major number\n"
    "                       first, as the SQ-80's manual prints it (the units send the minor first)\n"
    "  --bank FILE          start from this bank file (.ESQ) or all-programs dump (.MDX, .syx)\n"
    "                       instead of the demo bank\n"
    "  --empty-sequencer    start with no sequences (default: a few made-up ones)\n"
    "  --no-pacing          send as fast as the socket takes it (default: 320 us a byte)\n"
    "Sequences sent to it:\n"
    "  --reject-sequences   answer every sequence size message with reject (no memory)\n"
    "  --no-free-sequence   answer a one-sequence size message with no free sequence\n"
    "Faults on every answer (bytes counted from 1 in each answer):\n"
    "  --silent             answer nothing\n"
    "  --stall-after N      pause after N bytes of an answer ...\n"
    "  --stall-ms MS        ... for MS milliseconds (default 1000)\n"
    "  --late MS            begin every answer MS milliseconds late (--stall-after 0)\n"
    "  --drop-every N       leave out every N-th byte\n"
    "  --garbage-every N    replace every N-th byte with a wrong one\n"
    "  --extra N            send N bytes of noise after each answer\n"
    "  --wrong-channel      answer on the next channel instead of its own\n"
    "  --hang-up-after N    close the connection once N bytes came in from the client\n"
    "  --log FILE           write one line for every message taken ('-': standard error)\n"
    "  --help, -h           this text\n"
    "  --version            the program's version\n"
    "It ends on SIGINT or SIGTERM and removes its socket; with --jack also when the server\n"
    "goes away (exit status 1).\n";

bool ParseNumber(std::string_view text, int low, int high, int& value) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
  value = v;
  return true;
}

// The command line, as a table: each option, whether it takes a value, and what it sets.
struct OptionRule {
  const char* name;
  bool takesValue;
  bool (*apply)(Options&, std::string_view);
};

bool SetCount(int& into, std::string_view v, int low) { return ParseNumber(v, low, 1 << 30, into); }

constexpr OptionRule kRules[] = {
    {"--listen", true, [](Options& o, std::string_view v) { o.listen = v; return !v.empty(); }},
    {"--jack", true, [](Options& o, std::string_view v) { o.jack = v; return !v.empty(); }},
    {"--model", true,
     [](Options& o, std::string_view v) { return synth::ParseModel(v, o.setup.model); }},
    {"--software", true, [](Options& o, std::string_view v) { return synth::ParseSoftware(v, o.setup.software); }},
    {"--sysex-off", false, [](Options& o, std::string_view) { o.setup.sysexOn = false; return true; }},
    {"--page", true, [](Options& o, std::string_view v) { return synth::ParsePage(v, o.setup.otherPage, o.setup.pageHeld); }},
    {"--inquiry-major-first", false,
     [](Options& o, std::string_view) { return o.setup.inquiryMajorFirst = true; }},
    {"--channel", true, [](Options& o, std::string_view v) { return ParseNumber(v, 1, 16, o.channel); }},
    {"--bank", true, [](Options& o, std::string_view v) { o.bank = v; return !v.empty(); }},
    {"--empty-sequencer", false, [](Options& o, std::string_view) { o.demoSequences = false; return true; }},
    {"--no-pacing", false, [](Options& o, std::string_view) { o.pacing = false; return true; }},
    {"--silent", false, [](Options& o, std::string_view) { o.faults.silent = true; return true; }},
    {"--stall-after", true, [](Options& o, std::string_view v) { return SetCount(o.faults.stallAfter, v, 0); }},
    {"--stall-ms", true,
     [](Options& o, std::string_view v) {
       int ms = 0;
       if (!ParseNumber(v, 0, 3600000, ms)) return false;
       o.faults.stallMs = static_cast<uint32_t>(ms);
       return true;
     }},
    {"--late", true,
     [](Options& o, std::string_view v) {
       int ms = 0;
       if (!ParseNumber(v, 0, 3600000, ms)) return false;
       o.faults.stallAfter = 0;
       o.faults.stallMs = static_cast<uint32_t>(ms);
       return true;
     }},
    {"--drop-every", true, [](Options& o, std::string_view v) { return SetCount(o.faults.dropEvery, v, 1); }},
    {"--garbage-every", true, [](Options& o, std::string_view v) { return SetCount(o.faults.garbageEvery, v, 1); }},
    {"--extra", true, [](Options& o, std::string_view v) { return SetCount(o.faults.extraBytes, v, 0); }},
    {"--hang-up-after", true, [](Options& o, std::string_view v) { return SetCount(o.faults.hangUpAfter, v, 0); }},
    {"--wrong-channel", false, [](Options& o, std::string_view) { o.faults.wrongChannel = true; return true; }},
    {"--reject-sequences", false, [](Options& o, std::string_view) { o.faults.rejectSequences = true; return true; }},
    {"--no-free-sequence", false, [](Options& o, std::string_view) { o.faults.noFreeSequence = true; return true; }},
    {"--log", true, [](Options& o, std::string_view v) { o.log = v; return !v.empty(); }},
};

// The same options as the command line's flags, so that anything else is refused before a run.
constexpr auto kFlags = [] {
  std::array<host::ProgramFlag, std::size(kRules)> flags{};
  for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = {kRules[i].name, kRules[i].takesValue};
  return flags;
}();
const host::ProgramAbout kAbout{"esqsim", host::SuiteVersion(), kHelp, kFlags};

bool ParseArgs(int argc, char** argv, Options& options, std::string& error) {
  options.faults.stallMs = 1000;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    const OptionRule* rule = nullptr;
    for (const auto& r : kRules)
      if (arg == r.name) rule = &r;
    if (!rule) {  // a name: the flags were read already, so nothing but a stray word is left
      error = "unexpected argument " + std::string(arg);
      return false;
    }
    std::string_view value;
    if (rule->takesValue) value = argv[++i];  // present: the flags were read already
    if (!rule->apply(options, value)) {
      error = "bad value for " + std::string(arg) + ": " + std::string(value);
      return false;
    }
  }
  if (options.listen.empty() == options.jack.empty()) {
    error = "--listen PATH or --jack NAME is needed";
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Say(const std::string& text) {
  std::fprintf(stdout, "esqsim: %s\n", text.c_str());
  std::fflush(stdout);
}

struct LogSink {
  std::ofstream file;
  bool toStderr = false;
  bool on = false;
};

void FlushLog(synth::VirtualEsq& esq, LogSink& sink) {
  if (sink.on) {
    for (const std::string& line : esq.log) {
      if (sink.toStderr) std::cerr << line << '\n';
      else sink.file << line << '\n';
    }
    if (sink.toStderr) std::cerr.flush();
    else sink.file.flush();
  }
  esq.log.clear();
}

// The synthesizer's MIDI out on its way, paced as on a cable unless pacing is off.
struct Pacer {
  bool pacing = true;
  int64_t nextSend = 0;  // when the next byte may start, before its own pause
  bool blocked = false;  // the last write found the far end full
  std::vector<uint8_t> chunk;

  // How long the wait may be before a byte is due (-1: nothing to send).
  int64_t Timeout(const synth::VirtualEsq& esq, int64_t now) const {
    if (esq.out.empty()) return -1;
    int64_t due = nextSend + esq.out.front().pauseUs;
    int64_t timeout = pacing || esq.out.front().pauseUs ? (due > now ? due - now : 0) : 0;
    if (timeout < (blocked ? 1000 : 1)) timeout = blocked ? 1000 : 1;  // let a full far end drain
    return timeout;
  }
  // After bytes came in: a reply to a synthesizer at rest starts now.
  void Woke(bool wasIdle, const synth::VirtualEsq& esq) {
    if (wasIdle && !esq.out.empty() && nextSend < NowUs()) nextSend = NowUs();
  }
  // The bytes due now, at most `most`, into `chunk`.
  void Due(const synth::VirtualEsq& esq, int64_t now, std::size_t most) {
    chunk.clear();
    int64_t at = nextSend;
    for (const synth::OutByte& b : esq.out) {
      int64_t due = at + b.pauseUs;
      if ((pacing || b.pauseUs) && due > now) break;
      chunk.push_back(b.byte);
      at = pacing ? due + kByteUs : due;
      if (chunk.size() >= most) break;
    }
  }
  // The schedule advances over the bytes actually taken.
  void Sent(synth::VirtualEsq& esq, std::size_t taken, int64_t now) {
    blocked = !chunk.empty() && taken == 0;
    if (taken == 0) return;
    for (std::size_t i = 0; i < taken; ++i) {
      nextSend += esq.out.front().pauseUs + (pacing ? kByteUs : 0);
      esq.out.pop_front();
    }
    if (!pacing && nextSend < now) nextSend = now;
  }
};

// Serves until a stop signal.
void Serve(synth::VirtualEsq& esq, platform::UnixServer& server, bool pacing, LogSink& sink) {
  Pacer pacer;
  pacer.pacing = pacing;
  int serving = 0;       // the number of the client being served, 0 for none
  uint8_t input[4096];
  // A client that has gone takes with it what was on its way to it.
  int64_t takenIn = 0;   // bytes read from the client being served
  auto checkGone = [&] {
    if (serving != 0 && !platform::UnixHasClient(server)) {
      synth::Unplug(esq);
      takenIn = 0;
      Say("client " + std::to_string(serving) + " gone");
      serving = 0;
    }
  };
  while (!platform::StopRequested()) {
    int64_t timeout = platform::UnixHasClient(server) ? pacer.Timeout(esq, NowUs()) : -1;
    int refusedBefore = server.refused;
    bool readable = platform::UnixWait(server, timeout);
    if (server.refused != refusedBefore)
      Say("client refused: client " + std::to_string(serving) + " is connected");
    if (serving == 0 && platform::UnixHasClient(server)) {
      serving = server.accepted;
      Say("client " + std::to_string(serving) + " connected");
    }
    if (readable) {
      // The hang-up fault takes no byte past its count.
      int hangUpAfter = esq.faults.hangUpAfter;
      std::size_t room = sizeof input;
      if (hangUpAfter >= 0) room = std::min<std::size_t>(room, static_cast<std::size_t>(hangUpAfter - takenIn));
      std::size_t n = room ? platform::UnixRead(server, input, room) : 0;
      takenIn += static_cast<int64_t>(n);
      bool wasIdle = esq.out.empty();
      for (std::size_t i = 0; i < n; ++i) synth::Receive(esq, input[i]);
      pacer.Woke(wasIdle, esq);
      FlushLog(esq, sink);
      if (hangUpAfter >= 0 && takenIn >= hangUpAfter && platform::UnixHasClient(server)) {
        platform::UnixDropClient(server);
        Say("hung up on client " + std::to_string(serving) + " after " + std::to_string(takenIn) + " bytes");
      }
      checkGone();
    }
    if (!platform::UnixHasClient(server)) continue;
    // Send what is due.
    int64_t now = NowUs();
    pacer.Due(esq, now, sizeof input);
    std::size_t taken = pacer.chunk.empty() ? 0 : platform::UnixWrite(server, pacer.chunk.data(), pacer.chunk.size());
    checkGone();
    pacer.Sent(esq, taken, now);
  }
}

// Serves through the JACK client until a stop signal or until the server goes away (false).
bool ServeJack(synth::VirtualEsq& esq, midi_transport::JackClient& client, bool pacing, LogSink& sink) {
  Pacer pacer;
  pacer.pacing = pacing;
  uint8_t input[4096];
  while (!platform::StopRequested()) {
    platform::WaitReadable(client.Descriptor(), pacer.Timeout(esq, NowUs()));
    client.TakeSignal();
    for (;;) {
      long n = client.Read(input, sizeof input);
      if (n < 0) return false;
      if (n == 0) break;
      bool wasIdle = esq.out.empty();
      for (long i = 0; i < n; ++i) synth::Receive(esq, input[i]);
      pacer.Woke(wasIdle, esq);
      FlushLog(esq, sink);
    }
    int64_t now = NowUs();
    pacer.Due(esq, now, sizeof input);
    long taken = pacer.chunk.empty() ? 0 : client.Write(pacer.chunk.data(), pacer.chunk.size());
    if (taken < 0) return false;
    pacer.Sent(esq, static_cast<std::size_t>(taken), now);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = host::AnswerProgramFlags(argc, argv, kAbout)) return *status;
  Options options;
  std::string error;
  if (!ParseArgs(argc, argv, options, error)) {
    std::fputs(host::UsageLine(kAbout, error).c_str(), stderr);
    return kExitUsage;
  }
  synth::VirtualEsq esq;
  synth::Init(esq, options.setup, static_cast<uint8_t>(options.channel - 1));
  esq.faults = options.faults;
  if (options.demoSequences && options.setup.model != synth::Model::kEsqM) synth::MakeDemoSequences(esq);
  if (!options.bank.empty()) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(options.bank, bytes)) {
      std::fprintf(stderr, "esqsim: cannot read %s\n", options.bank.c_str());
      return kExitFailed;
    }
    if (!synth::LoadBankImage(esq, bytes, error)) {
      std::fprintf(stderr, "esqsim: %s: %s\n", options.bank.c_str(), error.c_str());
      return kExitFailed;
    }
  }
  LogSink sink;
  if (!options.log.empty()) {
    sink.on = true;
    sink.toStderr = options.log == "-";
    if (!sink.toStderr) {
      sink.file.open(options.log, std::ios::app);
      if (!sink.file) {
        std::fprintf(stderr, "esqsim: cannot write %s\n", options.log.c_str());
        return kExitFailed;
      }
    }
  }
  platform::InstallStopSignals();
  static constexpr const char* kModelNames[] = {"ESQ-1", "ESQ-M", "SQ-80"};
  const std::string as = std::string(" as an ") + kModelNames[static_cast<int>(options.setup.model)] +
                         " on channel " + std::to_string(options.channel);
  if (!options.jack.empty()) {
    midi_transport::JackClient client;
    if (!client.Open(options.jack, error)) {
      std::fprintf(stderr, "esqsim: %s\n", error.c_str());
      return kExitFailed;
    }
    Say("JACK client " + client.Name() + as);
    bool stopped = ServeJack(esq, client, options.pacing, sink);
    FlushLog(esq, sink);
    Say(stopped ? "stopped" : "the JACK server went away");
    return stopped ? kExitOk : kExitFailed;
  }
  platform::UnixServer server;
  // One MIDI cable joins two instruments: a second program is turned away with this, which
  // vdesq shows at its start.
  server.busyText = "esqsim is already serving another program on this socket.";
  if (!platform::UnixListen(server, options.listen, error)) {
    std::fprintf(stderr, "esqsim: cannot listen on %s: %s\n", options.listen.c_str(), error.c_str());
    return kExitFailed;
  }
  Say("listening on " + options.listen + as);
  Serve(esq, server, options.pacing, sink);
  FlushLog(esq, sink);
  platform::UnixClose(server);
  Say("stopped");
  return kExitOk;
}
