// Bytes the renderer sends to the terminal for typical screen changes, against a full repaint.
// The figures are counters (bytes per change); the times only say how fast the diff runs.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/host/termrender.h"
#include "platform/machine/host_interface.h"

namespace {

using termrender::Colours;

// A screen like the program's main screen: status rows, two framed windows, a key bar.
host::Screen MainScreen() {
  host::Screen s{};
  for (int i = 0; i < host::kColumns * host::kRows; ++i) s.cells[i] = 0x17B1;
  for (int c = 0; c < 80; ++c) {
    s.cells[c] = static_cast<uint16_t>(0x3000 | ("  MIDI Channel:  1            aBcdefghijklmnopqrstuvwxyz"[c % 56]));
    s.cells[80 + c] = 0x30B1;
  }
  for (int w = 0; w < 2; ++w) {
    int left = 2 + w * 39;
    for (int r = 3; r < 23; ++r) {
      for (int c = left; c < left + 37; ++c) {
        bool edge = r == 3 || r == 22 || c == left || c == left + 36;
        uint8_t ch = edge ? (r == 3 || r == 22 ? 0xCD : 0xBA) : static_cast<uint8_t>('A' + (r * 7 + c) % 26);
        s.cells[r * 80 + c] = static_cast<uint16_t>((w ? 0x1F00 : 0x1E00) | ch);
      }
    }
  }
  s.cursorStart = 0x20;
  s.blink = true;
  return s;
}

struct Setup {
  termrender::Shown shown;
  host::Screen screen = MainScreen();
  Colours colours;
  explicit Setup(Colours c) : colours(c) {
    termrender::Resize(shown, 80, 25);
    std::string out;
    termrender::Render(shown, screen, colours, out);
  }
  size_t Show() {
    std::string out;
    termrender::Render(shown, screen, colours, out);
    return out.size();
  }
};

Colours ColoursOf(const benchmark::State& state) { return static_cast<Colours>(state.range(0)); }

void Report(benchmark::State& state, size_t bytes, size_t changes) {
  state.counters["bytes_per_change"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(changes));
}

void BM_OneCell(benchmark::State& state) {
  Setup s(ColoursOf(state));
  size_t bytes = 0, changes = 0;
  int i = 0;
  for (auto _ : state) {
    int cell = (i * 97) % 2000;
    s.screen.cells[cell] = static_cast<uint16_t>(s.screen.cells[cell] ^ 0x4001);
    bytes += s.Show();
    ++changes;
    ++i;
  }
  Report(state, bytes, changes);
}

// A highlight bar of 35 cells moves down one row in a window (the patch cursor).
void BM_BarMove(benchmark::State& state) {
  Setup s(ColoursOf(state));
  size_t bytes = 0, changes = 0;
  int row = 4;
  auto bar = [&](int r, uint16_t attr) {
    for (int c = 3; c < 38; ++c) s.screen.cells[r * 80 + c] = static_cast<uint16_t>(attr | (s.screen.cells[r * 80 + c] & 0xFF));
  };
  bar(row, 0x7000);
  s.Show();
  for (auto _ : state) {
    bar(row, 0x1E00);
    row = row == 21 ? 4 : row + 1;
    bar(row, 0x7000);
    bytes += s.Show();
    ++changes;
  }
  Report(state, bytes, changes);
}

// One whole row rewritten with new text in new colours.
void BM_Row(benchmark::State& state) {
  Setup s(ColoursOf(state));
  size_t bytes = 0, changes = 0;
  int i = 0;
  for (auto _ : state) {
    for (int c = 0; c < 80; ++c) s.screen.cells[c] = static_cast<uint16_t>((i & 1 ? 0x4F00 : 0x3000) | ('a' + (c + i) % 26));
    bytes += s.Show();
    ++changes;
    ++i;
  }
  Report(state, bytes, changes);
}

// The two windows trade places (a window switch).
void BM_WindowSwitch(benchmark::State& state) {
  Setup s(ColoursOf(state));
  size_t bytes = 0, changes = 0;
  for (auto _ : state) {
    for (int r = 3; r < 23; ++r)
      for (int c = 2; c < 39; ++c) std::swap(s.screen.cells[r * 80 + c], s.screen.cells[r * 80 + c + 39]);
    bytes += s.Show();
    ++changes;
  }
  Report(state, bytes, changes);
}

void BM_FullRepaint(benchmark::State& state) {
  Setup s(ColoursOf(state));
  size_t bytes = 0, changes = 0;
  for (auto _ : state) {
    termrender::Resize(s.shown, 0, 0);
    termrender::Resize(s.shown, 80, 25);
    bytes += s.Show();
    ++changes;
  }
  Report(state, bytes, changes);
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgName("colours")->Arg(static_cast<int>(Colours::k16))->Arg(static_cast<int>(Colours::k256))->Arg(static_cast<int>(Colours::kDirect));
}

BENCHMARK(BM_OneCell)->Apply(Modes);
BENCHMARK(BM_BarMove)->Apply(Modes);
BENCHMARK(BM_Row)->Apply(Modes);
BENCHMARK(BM_WindowSwitch)->Apply(Modes);
BENCHMARK(BM_FullRepaint)->Apply(Modes);

}  // namespace
