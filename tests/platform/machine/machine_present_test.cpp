// A present the host holds back is finished while the program only waits.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/headless.h"
#include "platform/machine/host_interface.h"
#include "platform/machine/machine.h"
#include "platform/machine/video.h"
#include "tests/support/testsupport.h"

namespace {

// Draws at most once every 16 ms, like the terminal: a present that comes sooner is held and
// drawn when the host is next asked for input after that time. Its input never has anything.
class ThrottlingHost : public host::Host {
 public:
  void Present(const host::Screen&, bool) override {
    if (drawn > 0 && machine::Now() < lastDraw + 16000) {
      held = true;
      return;
    }
    Draw();
  }
  int InputDescriptor() const override { return testsupport::QuietDescriptor(); }
  int InputTimeoutMs() const override {
    if (!held) return -1;
    uint64_t due = lastDraw + 16000, now = machine::Now();
    return now >= due ? 0 : static_cast<int>((due - now + 999) / 1000);
  }
  void ReadInput(std::vector<host::Input>&) override {
    if (held && machine::Now() >= lastDraw + 16000) Draw();
  }
  void Draw() {
    held = false;
    lastDraw = machine::Now();
    ++drawn;
  }
  bool held = false;
  int drawn = 0;
  uint64_t lastDraw = 0;
};

TEST(MachinePresent, AHeldPresentIsDrawnDuringALongWait) {
  machine::ResetForTests();
  ThrottlingHost h;
  machine::SetHost(&h);
  machine::Present(false);  // drawn at once
  machine::AdvanceClock(5000);
  uint64_t changed = machine::Now();
  video::ColourBuffer()[0] = 'Z';
  machine::Present(false);  // too soon: held
  ASSERT_TRUE(h.held);
  machine::Delay(1000);
  EXPECT_FALSE(h.held);
  EXPECT_EQ(h.drawn, 2);
  EXPECT_LT(h.lastDraw, changed + 100000);  // long before the second ends
  machine::SetHost(nullptr);
  machine::ResetForTests();
}

// Ready to draw again only `intervalUs` after its last draw, and says so: the machine gives it
// no screen before then.
class PacedHost : public host::Host {
 public:
  void Present(const host::Screen& screen, bool) override {
    shown = screen;
    lastDraw = machine::Now();
    ++presents;
  }
  int PresentWaitMs() const override {
    if (presents == 0) return 0;
    uint64_t due = lastDraw + intervalUs, now = machine::Now();
    return now >= due ? 0 : static_cast<int>((due - now + 999) / 1000);
  }
  int InputDescriptor() const override { return testsupport::QuietDescriptor(); }
  void ReadInput(std::vector<host::Input>&) override {}
  host::Screen shown{};
  uint64_t lastDraw = 0;
  uint64_t intervalUs = 16000;
  int presents = 0;
};

TEST(MachinePresent, WithNothingDueAWaitHasNoDeadline) {
  machine::ResetForTests();
  headless::HeadlessHost h;
  machine::SetHost(&h);
  // Presents of an unchanged screen, as the key loop makes them, leave nothing to wake for.
  for (int i = 0; i < 3; ++i) {
    machine::Present(false);
    machine::PollInput();
    EXPECT_EQ(machine::WaitDeadline(), machine::kNoDeadline) << i;
  }
  video::ColourBuffer()[0] = 'A';
  machine::Present(false);
  EXPECT_EQ(machine::WaitDeadline(), machine::kNoDeadline);
  EXPECT_EQ(h.Char(1, 1), 'A');
  // A host that shows the screen only as it is told is not told it again while it is unchanged.
  int presents = h.Presents();
  machine::Present(false);
  machine::PollInput();
  EXPECT_EQ(h.Presents(), presents);
  // An event is a deadline; once it has run there is none again.
  machine::PostEvent(5000, [] {});
  EXPECT_EQ(machine::WaitDeadline(), machine::Now() + 5000);
  machine::AdvanceClock(5000);
  EXPECT_EQ(machine::WaitDeadline(), machine::kNoDeadline);
  machine::SetHost(nullptr);
  machine::ResetForTests();
}

TEST(MachinePresent, APresentTheHostIsNotReadyForWaitsForItsTime) {
  machine::ResetForTests();
  PacedHost h;
  machine::SetHost(&h);
  machine::Present(false);
  ASSERT_EQ(h.presents, 1);
  uint64_t first = machine::Now();
  machine::AdvanceClock(4000);
  machine::Present(false);  // nothing changed: nothing owed
  EXPECT_EQ(machine::WaitDeadline(), machine::kNoDeadline);
  video::ColourBuffer()[0] = 'B';
  machine::Present(false);  // not ready: no screen taken, a wake-up at its time
  EXPECT_EQ(h.presents, 1);
  EXPECT_EQ(machine::WaitDeadline(), first + 16000);
  machine::Halt();  // the virtual clock jumps to that time; the next wait presents
  EXPECT_EQ(machine::Now(), first + 16000);
  machine::Halt(machine::Now());
  EXPECT_EQ(h.presents, 2);
  EXPECT_EQ(h.shown.cells[0] & 0xFF, 'B');
  EXPECT_EQ(machine::WaitDeadline(), machine::kNoDeadline);
  // Forced, it is shown at once.
  video::ColourBuffer()[0] = 'C';
  machine::Present(true);
  EXPECT_EQ(h.presents, 3);
  EXPECT_EQ(h.shown.cells[0] & 0xFF, 'C');
  machine::SetHost(nullptr);
  machine::ResetForTests();
}

}  // namespace
