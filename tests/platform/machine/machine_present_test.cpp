// A present the host holds back is finished while the program only waits.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/host_interface.h"
#include "platform/machine/machine.h"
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
  machine::Present(false);  // too soon: held
  ASSERT_TRUE(h.held);
  machine::Delay(1000);
  EXPECT_FALSE(h.held);
  EXPECT_EQ(h.drawn, 2);
  EXPECT_LT(h.lastDraw, changed + 100000);  // long before the second ends
  machine::SetHost(nullptr);
  machine::ResetForTests();
}

}  // namespace
