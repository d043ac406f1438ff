// A JACK cable at rest and in a bank receive, through a jackd of its own (the dummy back end)
// to esqsim --jack: the program thread's wake-ups a second at rest (goal 0) and the cable
// thread's, the period callback's cost beside the server's period, and a paced bank dump's
// wall time against its wire time.
//   vd_bench_jack BIN_DIR [PERIOD_FRAMES]   (BIN_DIR holds esqsim; 256 frames by default)
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/host/host_cable.h"
#include "platform/host/jack_client.h"
#include "platform/host/midi_transport.h"
#include "platform/host/real_clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "tests/support/child_process.h"
#include "tests/support/jack_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBankAnswer = 8166;
constexpr double kWireSeconds = kBankAnswer * 320e-6;

// Voluntary context switches (waits that ended) of each thread of this process: its id, its
// name, the count.
struct ThreadWaits {
  long tid;
  std::string name;
  long waits;
};
std::vector<ThreadWaits> AllThreadWaits() {
  std::vector<ThreadWaits> all;
  DIR* d = opendir("/proc/self/task");
  if (!d) return all;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string dir = std::string("/proc/self/task/") + e->d_name;
    ThreadWaits t{std::atol(e->d_name), {}, 0};
    std::ifstream(dir + "/comm") >> t.name;
    std::ifstream f(dir + "/status");
    std::string key;
    while (f >> key)
      if (key == "voluntary_ctxt_switches:") f >> t.waits;
    all.push_back(t);
  }
  closedir(d);
  return all;
}

long WaitsOf(const std::vector<ThreadWaits>& all, long tid) {
  for (const ThreadWaits& t : all)
    if (t.tid == tid) return t.waits;
  return 0;
}

void CallbackRow(const char* what, const midi_transport::JackCallStats& a, const midi_transport::JackCallStats& b,
                 double periodUs) {
  uint64_t calls = b.calls - a.calls;
  double meanUs = calls ? static_cast<double>(b.totalNs - a.totalNs) / calls / 1000 : 0;
  std::printf("%-38s %8llu calls, mean %7.2f us = %6.3f %% of the period, most %7.2f us (all runs)\n", what,
              static_cast<unsigned long long>(calls), meanUs, 100 * meanUs / periodUs, b.mostNs / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vd_bench_jack BIN_DIR [PERIOD_FRAMES]\n");
    return 2;
  }
  std::string esqsim = std::string(argv[1]) + "/esqsim";
  uint32_t period = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 256;
  std::string folder = (std::filesystem::temp_directory_path() / ("vd_bench_jack." + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  testsupport::JackServer server;
  bool cannotRun = false;
  std::string why = server.Start(
      folder,
      [] {
        std::vector<midi_transport::JackMidiPortInfo> ports;
        std::string error;
        return midi_transport::ListJackMidiPorts(ports, error);
      },
      cannotRun, period);
  if (!why.empty()) {
    std::printf("JACK: %s\n", why.c_str());
    return cannotRun ? 0 : 1;
  }
  const std::string esq = "esq" + std::to_string(getpid());
  testsupport::ChildProcess synth;
  synth.Start(esqsim, {"--jack", esq}, folder + "/esqsim.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  host::UseRealClock();
  config::settings = config::Settings{};
  setenv("VDESQ_MIDI", ("jack:" + esq).c_str(), 1);
  if (!midi_transport::PlugFromEnvironment(0x330, 2) || !midi::MidiOpen()) {
    std::printf("JACK cable: %s\n", mpu401::Problem().c_str());
    return 1;
  }
  const double periodUs = 1e6 * period / 48000;
  std::printf("== A JACK cable (jackd -d dummy, %u frames at 48 kHz: a period of %.0f us) ==\n", period, periodUs);

  // At rest: the program sleeps as vdesq does while it waits for a key.
  constexpr int kRestSeconds = 3;
  long me = static_cast<long>(syscall(SYS_gettid));
  auto before = AllThreadWaits();
  midi_transport::JackCallStats s0 = midi_transport::JackProcessStats();
  // (Halt also returns for what the machine had due; the rest is the whole span.)
  auto restStart = Clock::now();
  uint64_t restEnd = machine::Now() + kRestSeconds * 1000000ull;
  int halts = 0;
  while (machine::Now() < restEnd) {
    machine::Halt(restEnd);
    ++halts;
  }
  double restSeconds = std::chrono::duration<double>(Clock::now() - restStart).count();
  midi_transport::JackCallStats s1 = midi_transport::JackProcessStats();
  auto after = AllThreadWaits();
  long program = WaitsOf(after, me) - WaitsOf(before, me);
  long cable = 0, jack = 0;
  for (const ThreadWaits& t : after) {
    if (t.tid == me) continue;
    (t.name == midi_transport::HostCable::kThreadName ? cable : jack) += t.waits - WaitsOf(before, t.tid);
  }
  std::printf("%-38s %8.1f   (goal 0; %ld waits ended in %.1f s, against %d ends of its own sleeps)\n",
              "program thread wake-ups a second, rest", std::max(0L, program - halts) / restSeconds, program,
              restSeconds, halts);
  std::printf("%-38s %8.1f   (goal 0)\n", "cable thread wake-ups a second, rest", cable / restSeconds);
  std::printf("%-38s %8.1f   (the server wakes its clients each period)\n", "JACK's threads' wake-ups a second",
              jack / restSeconds);
  CallbackRow("period callback at rest", s0, s1, periodUs);

  // A bank receive: the dump is one message, which comes when esqsim has sent its last byte at
  // 31250 baud.
  midi::MidiPrepare();
  auto start = Clock::now();
  midi_transport::JackCallStats t0 = midi_transport::JackProcessStats();
  for (uint8_t b : {0xF0, 0x0F, 0x02, 0x00, 0x0A, 0xF7}) midi::MidiSend(static_cast<uint8_t>(b));
  std::size_t got = 0;
  for (; got < kBankAnswer; ++got) {
    uint8_t b = 0;
    midi::MidiReceive(b);
    if (midi::MidiTimedOut()) break;
  }
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  midi_transport::JackCallStats t1 = midi_transport::JackProcessStats();
  std::printf("%-38s %8.3f s for %zu bytes, wire %.3f s: %.1f %% of the wire time\n", "bank receive (paced esqsim)",
              wall, got, kWireSeconds, 100 * wall / kWireSeconds);
  CallbackRow("period callback during the receive", t0, t1, periodUs);
  std::printf("%-38s %8llu bytes (goal 0)\n", "input lost to a full ring",
              static_cast<unsigned long long>(t1.overrunBytes));

  midi::MpuRemove();
  mpu401::Unplug();
  synth.Stop();
  server.Stop();
  std::filesystem::remove_all(folder);
  return 0;
}
