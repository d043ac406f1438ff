// The MPU-401 driver against the card model, on the virtual clock.
#include "midi/mpu.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"
#include "tests/midi/recording_cable.h"

namespace {

using testcable::FromSynth;

constexpr uint16_t kBase = 0x330;
constexpr uint8_t kIrq = 2;

int previousCalls = 0;
void PreviousHandler() {
  ++previousCalls;
  machine::PortOut(midi::kPicCommandPort, midi::kPicEndOfInterrupt);
}

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    midi::mpuDriver = midi::MpuDriver{};
    previousCalls = 0;
  }
  void TearDown() override {
    midi::MpuRemove();
    mpu401::Unplug();
    midi::mpuDriver = midi::MpuDriver{};
    machine::ResetForTests();
  }
  // A card at the usual place, the driver installed, the card in UART mode, storing.
  void InstallInUartMode() {
    mpu401::Plug(kBase, kIrq, std::make_unique<testcable::RecordingCable>());
    ASSERT_TRUE(midi::MpuInstall(kBase, kIrq));
    ASSERT_TRUE(midi::MpuCommand(midi::kMpuUartMode));
    midi::MpuSetReceiveMode(midi::ReceiveMode::kStore);
  }
};

TEST_F(Driver, ReadingAnEmptyRingGivesMinusOneAtOnce) {
  InstallInUartMode();
  uint64_t before = machine::Now();
  EXPECT_EQ(midi::MpuReadByte(), -1);
  EXPECT_EQ(machine::Now(), before);
}

TEST_F(Driver, BytesFromTheCableReachTheRingInOrderThroughTheInterrupt) {
  InstallInUartMode();
  FromSynth({0xF0, 0x0F, 0x02, 0x00});
  machine::Service();
  EXPECT_EQ(midi::mpuDriver.count, 4);
  for (int expected : {0xF0, 0x0F, 0x02, 0x00}) EXPECT_EQ(midi::MpuReadByte(), expected);
  EXPECT_EQ(midi::MpuReadByte(), -1);
}

TEST_F(Driver, TheRingWrapsToItsFirstPositionAfter24000Bytes) {
  InstallInUartMode();
  std::vector<uint8_t> bytes(midi::kMpuRingSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  midi::MpuFlush();  // the version byte went through the ring
  FromSynth(bytes);
  machine::Service();
  ASSERT_EQ(midi::mpuDriver.count, midi::kMpuRingSize);
  EXPECT_EQ(midi::mpuDriver.writeIndex, 0);
  EXPECT_EQ(midi::MpuReadByte(), 0);
  FromSynth({0xAB});
  machine::Service();
  EXPECT_EQ(midi::mpuDriver.ring[0], 0xAB);
  EXPECT_EQ(midi::mpuDriver.writeIndex, 1);
  EXPECT_EQ(midi::mpuDriver.lost, 0u);
  // The rest comes out in order, the wrapped byte last.
  for (std::size_t i = 1; i < bytes.size(); ++i) ASSERT_EQ(midi::MpuReadByte(), bytes[i]) << i;
  EXPECT_EQ(midi::MpuReadByte(), 0xAB);
  EXPECT_EQ(midi::MpuReadByte(), -1);
}

TEST_F(Driver, AFullRingRefusesBytesAndCountsThemLost) {
  InstallInUartMode();
  std::vector<uint8_t> bytes(midi::kMpuRingSize + 5);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  FromSynth(bytes);
  machine::Service();
  EXPECT_EQ(midi::mpuDriver.count, midi::kMpuRingSize);
  EXPECT_EQ(midi::mpuDriver.lost, 5u);
  // No unread byte was overwritten.
  for (std::size_t i = 0; i < midi::kMpuRingSize; ++i) ASSERT_EQ(midi::MpuReadByte(), bytes[i]) << i;
  EXPECT_EQ(midi::MpuReadByte(), -1);
}

TEST_F(Driver, DiscardModeDropsWhatArrives) {
  InstallInUartMode();
  midi::MpuSetReceiveMode(midi::ReceiveMode::kDiscard);
  FromSynth({1, 2, 3});
  machine::Service();
  EXPECT_EQ(midi::MpuReadByte(), -1);
}

TEST_F(Driver, FlushEmptiesTheRing) {
  InstallInUartMode();
  FromSynth({1, 2, 3});
  machine::Service();
  midi::MpuFlush();
  EXPECT_EQ(midi::MpuReadByte(), -1);
  FromSynth({9});
  machine::Service();
  EXPECT_EQ(midi::MpuReadByte(), 9);
}

TEST_F(Driver, InstallHooksTheVectorOpensTheLevelAndLeavesDiscardMode) {
  mpu401::Plug(kBase, kIrq, std::make_unique<testcable::RecordingCable>());
  machine::PortOut(midi::kPicMaskPort, 0xBC);  // level 2 masked
  EXPECT_TRUE(midi::MpuInstall(kBase, kIrq));
  EXPECT_TRUE(midi::mpuDriver.installed);
  EXPECT_EQ(machine::GetInterruptVector(10), &midi::MpuInterruptHandler);
  EXPECT_EQ(machine::PortIn(midi::kPicMaskPort) & 0x04, 0);
  EXPECT_EQ(midi::mpuDriver.receiveMode, midi::ReceiveMode::kDiscard);
  // Removal puts both back.
  midi::MpuRemove();
  EXPECT_FALSE(midi::mpuDriver.installed);
  EXPECT_EQ(machine::GetInterruptVector(10), nullptr);
  EXPECT_EQ(machine::PortIn(midi::kPicMaskPort), 0xBC);
}

TEST_F(Driver, ASecondInstallReturnsTrueWithoutTouchingTheCard) {
  InstallInUartMode();
  uint64_t sentBefore = mpu401::GetCounters().sent;
  EXPECT_TRUE(midi::MpuInstall(kBase, kIrq));
  EXPECT_EQ(midi::mpuDriver.receiveMode, midi::ReceiveMode::kDiscard);
  // No reset reached the card: it is still in UART mode and sends data.
  EXPECT_TRUE(midi::MpuSendData(0x90));
  EXPECT_EQ(mpu401::GetCounters().sent, sentBefore + 1);
}

struct FailedInstallCase {
  const char* what;
  uint16_t cardBase;
  uint8_t cardIrq;
  uint8_t maskBefore;
};

TEST_F(Driver, AFailedInstallLeavesVectorAndMaskAsTheyWere) {
  const FailedInstallCase cases[] = {
      {"no card at all", 0, 0, 0xB8},
      {"card at another port", 0x300, kIrq, 0xB8},
      {"card at another port, level masked", 0x300, kIrq, 0xBC},
      {"card on another level", kBase, 5, 0xB8},
      {"card on another level, level masked", kBase, 5, 0xBC},
  };
  for (const FailedInstallCase& c : cases) {
    SCOPED_TRACE(c.what);
    machine::ResetForTests();
    midi::mpuDriver = midi::MpuDriver{};
    mpu401::Unplug();
    if (c.cardBase) mpu401::Plug(c.cardBase, c.cardIrq, std::make_unique<testcable::RecordingCable>());
    machine::SetInterruptVector(10, PreviousHandler);
    machine::PortOut(midi::kPicMaskPort, c.maskBefore);
    EXPECT_FALSE(midi::MpuInstall(kBase, kIrq));
    EXPECT_FALSE(midi::mpuDriver.installed);
    EXPECT_EQ(machine::GetInterruptVector(10), &PreviousHandler);
    EXPECT_EQ(machine::PortIn(midi::kPicMaskPort), c.maskBefore);
  }
}

// A device on the card's ports that never answers: reads 0xFF (never ready, nothing waiting).
class SilentDevice : public machine::PortHandler {
 public:
  SilentDevice() : machine::PortHandler(kBase, 2) {}
  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t, uint8_t) override {}
};

TEST_F(Driver, AnAbsentCardIsKnownAtOnceAndOneThatMayAnswerGetsTheBoundedWaits) {
  // Nothing on the bus at that port: nothing to wait for.
  uint64_t before = machine::Now();
  EXPECT_FALSE(midi::MpuInstall(kBase, kIrq));
  EXPECT_EQ(machine::Now() - before, 0u);

  SilentDevice silent;
  before = machine::Now();
  EXPECT_FALSE(midi::MpuInstall(kBase, kIrq));
  uint64_t took = machine::Now() - before;
  // Reset, version request and the reset of the removal each give up after their wait; the
  // version byte is looked for in between.
  EXPECT_GE(took, 3 * midi::kMpuWaitUs + midi::kMpuVersionWaitUs);
  EXPECT_LE(took, 3 * midi::kMpuWaitUs + midi::kMpuVersionWaitUs + 1000);
}

TEST_F(Driver, ACommandInUartModeIsNotAcknowledgedAndDataDuringItsWaitReachesTheRing) {
  InstallInUartMode();
  machine::SetInterruptVector(10, midi::MpuInterruptHandler);
  midi::mpuDriver.previousVector = PreviousHandler;
  uint64_t start = machine::Now();
  testcable::FromSynthAt(start + 1000, 0x11);
  testcable::FromSynthAt(start + 2000, 0x22);
  EXPECT_FALSE(midi::MpuCommand(midi::kMpuUartMode));
  EXPECT_GE(machine::Now() - start, midi::kMpuWaitUs);
  EXPECT_TRUE(machine::InterruptsEnabled());
  machine::Service();
  EXPECT_EQ(midi::MpuReadByte(), 0x11);
  EXPECT_EQ(midi::MpuReadByte(), 0x22);
  EXPECT_EQ(midi::MpuReadByte(), -1);
  // The interrupts raised for them found nothing waiting and went to the previous handler,
  // which ended them: the level still works.
  EXPECT_GE(previousCalls, 1);
  FromSynth({0x33});
  machine::Service();
  EXPECT_EQ(midi::MpuReadByte(), 0x33);
}

TEST_F(Driver, ACommandKeepsTheInterruptFlagAsItFoundIt) {
  InstallInUartMode();
  machine::DisableInterrupts();
  EXPECT_TRUE(midi::MpuCommand(midi::kMpuReset));
  EXPECT_FALSE(machine::InterruptsEnabled());
  machine::EnableInterrupts();
}

TEST_F(Driver, SendingWaitsForTheCardAndKeepsTheWirePace) {
  InstallInUartMode();
  // A whole bank dump: 5 frame bytes, 8160 nybbles, F7.
  constexpr int kDump = 8166;
  uint64_t start = machine::Now();
  testcable::cableLog.sent.clear();
  for (int i = 0; i < kDump; ++i) ASSERT_TRUE(midi::MpuSendData(static_cast<uint8_t>(i & 0x0F)));
  ASSERT_EQ(testcable::cableLog.sent.size(), static_cast<std::size_t>(kDump));
  EXPECT_EQ(testcable::cableLog.sent.back().start - start, uint64_t{kDump - 1} * midi_transport::kByteTimeUs);
  EXPECT_EQ(mpu401::WireIdleAt() - start, uint64_t{kDump} * midi_transport::kByteTimeUs);
  // The sender was held back by the card: it never got more than the card's buffer ahead.
  EXPECT_GE(machine::Now() - start, uint64_t{kDump - mpu401::kTransmitBuffer - 1} * midi_transport::kByteTimeUs);
  EXPECT_EQ(mpu401::GetCounters().outputDropped, 0u);
}

TEST_F(Driver, ACardThatStaysBusyLosesTheByteAfterTheWait) {
  // Nothing at the port: the status reads 0xFF, never ready.
  uint64_t start = machine::Now();
  midi::mpuDriver.statusPort = kBase + 1;
  EXPECT_FALSE(midi::MpuSendData(0x90));
  EXPECT_GE(machine::Now() - start, midi::kMpuWaitUs);
  EXPECT_LT(machine::Now() - start, midi::kMpuWaitUs + 100000);
}

}  // namespace
