// The scheduler, the clocks, the interrupt flag and controller, the port bus.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/machine/machine.h"

namespace {

class Scheduler : public ::testing::Test {
 protected:
  void SetUp() override { machine::ResetForTests(); }
  void TearDown() override { machine::ResetForTests(); }
};

TEST_F(Scheduler, HaltJumpsTheVirtualClockToTheNextEvent) {
  std::vector<uint64_t> ranAt;
  machine::PostEvent(5000, [&] { ranAt.push_back(machine::Now()); });
  machine::PostEvent(2000, [&] { ranAt.push_back(machine::Now()); });
  machine::Halt();
  EXPECT_EQ(machine::Now(), 2000u);
  machine::Halt();
  EXPECT_EQ(machine::Now(), 5000u);
  EXPECT_EQ(ranAt, (std::vector<uint64_t>{2000, 5000}));
}

TEST_F(Scheduler, HaltStopsAtItsDeadlineBeforeALaterEvent) {
  bool ran = false;
  machine::PostEvent(10000, [&] { ran = true; });
  machine::Halt(3000);
  EXPECT_EQ(machine::Now(), 3000u);
  EXPECT_FALSE(ran);
}

TEST_F(Scheduler, HaltWithNothingToWaitForThrowsInsteadOfHanging) {
  EXPECT_THROW(machine::Halt(), machine::Stalled);
}

TEST_F(Scheduler, DelayTakesExactlyItsTimeOnTheVirtualClock) {
  machine::Delay(600000);  // ten minutes
  EXPECT_EQ(machine::Now(), 600000000u);
  machine::Delay(0);
  EXPECT_EQ(machine::Now(), 600000000u);
}

TEST_F(Scheduler, EventsFallingDueDuringADelayRunOnTime) {
  uint64_t ranAt = 0;
  machine::PostEvent(40000, [&] { ranAt = machine::Now(); });
  machine::Delay(100);
  EXPECT_EQ(ranAt, 40000u);
  EXPECT_EQ(machine::Now(), 100000u);
}

TEST_F(Scheduler, CancelledEventNeverRuns) {
  bool ran = false;
  machine::EventId id = machine::PostEvent(1000, [&] { ran = true; });
  machine::CancelEvent(id);
  machine::AdvanceClock(5000);
  EXPECT_FALSE(ran);
}

TEST_F(Scheduler, AdvanceClockRunsEachEventAtItsOwnTime) {
  std::vector<uint64_t> ranAt;
  machine::PostEvent(300, [&] {
    ranAt.push_back(machine::Now());
    machine::PostEvent(200, [&] { ranAt.push_back(machine::Now()); });
  });
  machine::AdvanceClock(1000);
  EXPECT_EQ(ranAt, (std::vector<uint64_t>{300, 500}));
  EXPECT_EQ(machine::Now(), 1000u);
}

TEST_F(Scheduler, WorkPostedFromAnotherThreadEndsAHaltAndRuns) {
  bool ran = false;
  std::thread t([&] { machine::PostFromAnyThread([&] { ran = true; }); });
  t.join();
  machine::Halt();
  EXPECT_TRUE(ran);
  EXPECT_EQ(machine::Now(), 0u);
}

struct TickCase {
  uint64_t startOfDayUs;
  uint64_t advanceUs;
  uint32_t ticks;
};

TEST_F(Scheduler, BiosTicksCountFromMidnightAt1193182Over65536ASecond) {
  const TickCase cases[] = {
      {0, 0, 0},
      {0, 1000000, 18},                   // 18.2065 a second
      {0, 3600000000ull, 65543},          // one hour: 65543.3
      {43200000000ull, 0, 786521},        // noon: 786521.0
      {86399000000ull, 0, 1573024},       // a second before midnight
      {86399900000ull, 200000, 1},        // past midnight the count starts again
  };
  for (const TickCase& c : cases) {
    machine::UseVirtualClock(c.startOfDayUs);
    machine::AdvanceClock(c.advanceUs);
    EXPECT_EQ(machine::BiosTicks(), c.ticks) << c.startOfDayUs << " + " << c.advanceUs;
  }
}

// ---- Interrupts ----

int handled = 0;
void CountingHandler() {
  ++handled;
  machine::PortOut(0x20, 0x20);  // EOI
}
void HandlerWithoutEoi() { ++handled; }

class Interrupts : public Scheduler {
 protected:
  void SetUp() override {
    Scheduler::SetUp();
    handled = 0;
    machine::SetInterruptVector(8 + 5, CountingHandler);
    machine::PortOut(0x21, static_cast<uint8_t>(machine::PortIn(0x21) & ~(1 << 5)));
  }
};

TEST_F(Interrupts, DeliveredAtTheNextPlatformCallWhileTheFlagIsSet) {
  machine::RaiseIrq(5);
  EXPECT_EQ(handled, 0);
  machine::PortIn(0x300);
  EXPECT_EQ(handled, 1);
  machine::PortIn(0x300);
  EXPECT_EQ(handled, 1);
}

TEST_F(Interrupts, HeldWhileTheFlagIsClearAndDeliveredAfterwards) {
  {
    machine::InterruptGuard cli;
    machine::RaiseIrq(5);
    machine::PortIn(0x300);
    machine::BiosTicks();
    machine::Halt(1000);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(machine::InterruptsEnabled());
  }
  EXPECT_TRUE(machine::InterruptsEnabled());
  machine::PortIn(0x300);
  EXPECT_EQ(handled, 1);
}

TEST_F(Interrupts, GuardsNestAndRestoreTheFlagAsFound) {
  machine::InterruptGuard outer;
  { machine::InterruptGuard inner; }
  EXPECT_FALSE(machine::InterruptsEnabled());
}

TEST_F(Interrupts, AMaskedLineIsNotDelivered) {
  machine::PortOut(0x21, static_cast<uint8_t>(machine::PortIn(0x21) | (1 << 5)));
  machine::RaiseIrq(5);
  machine::PortIn(0x300);
  EXPECT_EQ(handled, 0);
  machine::PortOut(0x21, static_cast<uint8_t>(machine::PortIn(0x21) & ~(1 << 5)));
  machine::PortIn(0x300);
  EXPECT_EQ(handled, 1);
}

TEST_F(Interrupts, ANewRequestWaitsForTheEndOfTheOneInService) {
  machine::SetInterruptVector(8 + 5, HandlerWithoutEoi);
  machine::RaiseIrq(5);
  machine::PortIn(0x300);
  machine::RaiseIrq(5);
  machine::PortIn(0x300);
  EXPECT_EQ(handled, 1);
  machine::PortOut(0x20, 0x20);
  EXPECT_EQ(handled, 2);
}

TEST_F(Interrupts, ADeviceEventRaisesItsLineInTime) {
  machine::PostEvent(7000, [] { machine::RaiseIrq(5); });
  machine::Halt();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(machine::Now(), 7000u);
}

// ---- Ports ----

struct Latch : machine::PortHandler {
  Latch() : PortHandler(0x330, 2) {}
  uint8_t In(uint16_t port) override { return static_cast<uint8_t>(value + (port - 0x330)); }
  void Out(uint16_t, uint8_t v) override { value = v; }
  uint8_t value = 0x40;
};

TEST_F(Scheduler, PortHandlersAnswerTheirRangeUntilTheyAreGone) {
  EXPECT_EQ(machine::PortIn(0x330), 0xFF);
  {
    Latch latch;
    machine::PortOut(0x330, 0x10);
    EXPECT_EQ(machine::PortIn(0x330), 0x10);
    EXPECT_EQ(machine::PortIn(0x331), 0x11);
    EXPECT_EQ(machine::PortIn(0x332), 0xFF);
  }
  EXPECT_EQ(machine::PortIn(0x330), 0xFF);
}

}  // namespace
