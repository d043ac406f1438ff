// MIDI on the real clock: the CPU a receive uses while it waits out its time-out, how soon a
// byte from a cable reaches the ring, and the wall and CPU time of a bank dump sent to a paced
// cable. Reports ratios, so the figures hold on a noisy machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/host/midi_transport.h"
#include "platform/host/real_clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A socket cable with a peer at the far end; the peer is read by a thread so the socket never
// fills.
struct SocketCable {
  std::string path = (std::filesystem::temp_directory_path() / "vd_midi_bench.sock").string();
  midi_transport::CablePeer peer;
  bool Plug() {
    if (!peer.ListenUnix(path)) return false;
    std::string error;
    auto cable = midi_transport::OpenUnixSocket(path, error);
    if (!cable || !peer.Accept(2000)) {
      std::fprintf(stderr, "socket: %s\n", error.c_str());
      return false;
    }
    mpu401::Plug(0x330, 2, std::move(cable));
    return midi::MidiOpen();
  }
};

void Finish() {
  midi::MpuRemove();
  mpu401::Unplug();
  midi::mpuDriver = midi::MpuDriver{};
  midi::midiError = midi::MidiError::kNone;
}

void TimeOutWait() {
  mpu401::Plug(0x330, 2, nullptr);  // a card with nothing on its cable
  if (!midi::MidiOpen()) return;
  auto wall0 = Clock::now();
  double cpu0 = CpuSeconds();
  uint8_t b = 0;
  midi::MidiReceive(b);
  double wall = Seconds(Clock::now() - wall0);
  double cpu = CpuSeconds() - cpu0;
  std::printf("receive time-out: waited %.2f s, CPU %.4f s = %.3f %% of a CPU (target < 1 %%)%s\n", wall, cpu,
              100 * cpu / wall, midi::MidiTimedOut() ? "" : " [no time-out?]");
  Finish();
}

void ArrivalLatency() {
  SocketCable s;
  if (!s.Plug()) return;
  constexpr int kTrials = 20;
  std::vector<double> micros;
  for (int i = 0; i < kTrials; ++i) {
    midi::MidiPrepare();
    Clock::time_point sent;
    std::thread far([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      sent = Clock::now();
      s.peer.Write({static_cast<uint8_t>(i)});
    });
    uint8_t b = 0;
    midi::MidiReceive(b);
    auto got = Clock::now();
    far.join();
    micros.push_back(std::chrono::duration<double, std::micro>(got - sent).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("byte from the cable to the receive: median %.0f us, worst %.0f us over %d bytes "
              "(one BIOS tick, the receive's own wake-up, is 54925 us)\n",
              micros[kTrials / 2], micros.back(), kTrials);
  Finish();
}

void BankDump() {
  SocketCable s;
  if (!s.Plug()) return;
  constexpr int kDump = 8166;
  std::thread far([&] { s.peer.Read(kDump, 10000); });
  auto wall0 = Clock::now();
  double cpu0 = CpuSeconds();
  for (int i = 0; i < kDump; ++i) midi::MidiSend(static_cast<uint8_t>(i & 0x0F));
  while (mpu401::WireIdleAt() > machine::Now()) machine::Halt(mpu401::WireIdleAt());
  double wall = Seconds(Clock::now() - wall0);
  double cpu = CpuSeconds() - cpu0;
  far.join();
  double wire = kDump / 3125.0;
  std::printf("bank dump of %d bytes: %.4f s for a wire time of %.4f s (%+.2f %%, target within 2 %%), "
              "CPU %.4f s = %.2f %% of a CPU (target < 5 %%)\n",
              kDump, wall, wire, 100 * (wall - wire) / wire, cpu, 100 * cpu / wall);
  Finish();
}

}  // namespace

int main() {
  host::UseRealClock();
  config::settings = config::Settings{};
  BankDump();
  ArrivalLatency();
  TimeOutWait();
  return 0;
}
