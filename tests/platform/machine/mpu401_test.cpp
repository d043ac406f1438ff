// The MPU-401 card model through its ports, on the virtual clock.
#include "platform/machine/mpu401.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "tests/midi/recording_cable.h"

namespace {

using machine::PortIn;
using machine::PortOut;
using testcable::cableLog;

constexpr uint16_t kData = 0x330;
constexpr uint16_t kStatus = 0x331;
constexpr uint32_t kByte = midi_transport::kByteTimeUs;

int interrupts = 0;
void CountingHandler() {
  ++interrupts;
  PortIn(kData);
  PortOut(0x20, 0x20);
}

class Card : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::ResetForTests();
    interrupts = 0;
  }
  void TearDown() override {
    mpu401::Unplug();
    machine::ResetForTests();
  }
  void PlugInUart(uint32_t pauseMs = 0) {
    mpu401::Plug(kData, 2, std::make_unique<testcable::RecordingCable>(), pauseMs);
    PortOut(kStatus, mpu401::kCommandUartMode);
    ASSERT_EQ(PortIn(kData), mpu401::kAcknowledge);
  }
};

TEST_F(Card, WithoutACardThePortsReadNeverReadyNothingWaiting) {
  EXPECT_EQ(PortIn(kStatus), 0xFF);
  mpu401::Plug(0x300, 2, nullptr);
  EXPECT_EQ(PortIn(kStatus), 0xFF);
  EXPECT_EQ(PortIn(0x301) & (mpu401::kStatusNotReady | mpu401::kStatusNoInput), mpu401::kStatusNoInput);
}

TEST_F(Card, CommandsAreAnsweredAsAnMpu401Does) {
  struct Step {
    uint8_t command;
    std::vector<uint8_t> answer;
  };
  const Step steps[] = {
      {mpu401::kCommandReset, {0xFE}},
      {mpu401::kCommandVersion, {0xFE, 0x15}},
      {mpu401::kCommandUartMode, {0xFE}},
      {mpu401::kCommandUartMode, {}},  // UART mode takes no command but reset
      {mpu401::kCommandVersion, {}},
      {mpu401::kCommandReset, {0xFE}},
      {mpu401::kCommandVersion, {0xFE, 0x15}},
  };
  mpu401::Plug(kData, 2, std::make_unique<testcable::RecordingCable>());
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << int(s.command));
    PortOut(kStatus, s.command);
    std::vector<uint8_t> answer;
    while (!(PortIn(kStatus) & mpu401::kStatusNoInput)) answer.push_back(PortIn(kData));
    EXPECT_EQ(answer, s.answer);
  }
}

TEST_F(Card, OnlyUartModeCarriesDataEitherWay) {
  mpu401::Plug(kData, 2, std::make_unique<testcable::RecordingCable>());
  PortOut(kData, 0x90);
  cableLog.sink(0x40);
  EXPECT_TRUE(cableLog.sent.empty());
  EXPECT_TRUE(PortIn(kStatus) & mpu401::kStatusNoInput);
  PortOut(kStatus, mpu401::kCommandUartMode);
  PortIn(kData);
  PortOut(kData, 0x90);
  cableLog.sink(0x40);
  ASSERT_EQ(testcable::SentBytes(), std::vector<uint8_t>{0x90});
  EXPECT_FALSE(PortIn(kStatus) & mpu401::kStatusNoInput);
  EXPECT_EQ(PortIn(kData), 0x40);
  EXPECT_EQ(mpu401::GetCounters().inputDropped, 1u);
  EXPECT_EQ(mpu401::GetCounters().outputDropped, 1u);
}

TEST_F(Card, EachReceivedByteRaisesTheInterrupt) {
  PlugInUart();
  machine::SetInterruptVector(10, CountingHandler);
  PortOut(0x21, 0xB8);  // level 2 open
  for (uint8_t b : {1, 2, 3}) cableLog.sink(b);
  machine::Service();
  EXPECT_EQ(interrupts, 3);
  EXPECT_TRUE(PortIn(kStatus) & mpu401::kStatusNoInput);
  // Masked, the request waits for the level to open.
  PortOut(0x21, 0xBC);
  cableLog.sink(4);
  machine::Service();
  EXPECT_EQ(interrupts, 3);
  PortOut(0x21, 0xB8);
  EXPECT_EQ(interrupts, 4);
}

TEST_F(Card, AHaltThatTakesTheCardsInterruptReturnsAtOnce) {
  PlugInUart();
  machine::SetInterruptVector(10, CountingHandler);
  PortOut(0x21, 0xB8);
  machine::PostEvent(1000000, [] {});
  uint64_t before = machine::Now();
  cableLog.sink(0x42);  // no platform call since: the request is still pending
  machine::Halt();
  EXPECT_EQ(interrupts, 1);
  EXPECT_EQ(machine::Now(), before);
}

TEST_F(Card, TheTransmitSideKeepsTheWirePace) {
  PlugInUart();
  uint64_t t0 = machine::Now();
  // The buffer takes the bytes ahead of the wire until it is full.
  for (std::size_t i = 0; i <= mpu401::kTransmitBuffer; ++i) {
    ASSERT_FALSE(PortIn(kStatus) & mpu401::kStatusNotReady) << i;
    PortOut(kData, static_cast<uint8_t>(i));
  }
  EXPECT_TRUE(PortIn(kStatus) & mpu401::kStatusNotReady);
  for (std::size_t i = 0; i < cableLog.sent.size(); ++i) EXPECT_EQ(cableLog.sent[i].start, t0 + i * kByte);
  // Ready again once a byte has left the wire.
  machine::AdvanceClock(kByte);
  EXPECT_FALSE(PortIn(kStatus) & mpu401::kStatusNotReady);
  // A program waiting in Halt is woken when there is room for a run of bytes.
  PortOut(kData, 0x55);
  ASSERT_TRUE(PortIn(kStatus) & mpu401::kStatusNotReady);
  machine::Halt();
  EXPECT_FALSE(PortIn(kStatus) & mpu401::kStatusNotReady);
  uint64_t backlog = mpu401::WireIdleAt() - machine::Now();
  EXPECT_GE(backlog, mpu401::kTransmitBuffer / 2 * kByte);
  EXPECT_LE(backlog, (mpu401::kTransmitBuffer / 2 + 1) * kByte);
}

// Writes as the driver does: when the card is ready.
void WriteWhenReady(uint8_t byte) {
  while (PortIn(kStatus) & mpu401::kStatusNotReady) machine::Halt();
  PortOut(kData, byte);
}

TEST_F(Card, TheSysexPauseHoldsTheNextMessageBackOnTheWire) {
  PlugInUart(20);
  uint64_t t0 = machine::Now();
  for (uint8_t b : {0xF0, 0x0F, 0xF7, 0xC0, 0x05}) WriteWhenReady(b);
  // The pause keeps the card busy for most of its length; the bytes taken ahead of the wire
  // wait for the pause to end before the cable sees them.
  EXPECT_GE(machine::Now() - t0, 20000 - mpu401::kTransmitBuffer * kByte);
  ASSERT_EQ(cableLog.sent.size(), 3u);
  machine::AdvanceClock(t0 + 3 * kByte + 20000 - machine::Now());
  ASSERT_EQ(cableLog.sent.size(), 5u);
  EXPECT_EQ(cableLog.sent[3].start, t0 + 3 * kByte + 20000);
  EXPECT_EQ(cableLog.sent[4].start, t0 + 4 * kByte + 20000);
  EXPECT_GE(cableLog.sent[3].handed, cableLog.sent[3].start);
  EXPECT_EQ(mpu401::WireIdleAt(), t0 + 5 * kByte + 20000);
}

TEST_F(Card, UnplugHandsTheCableWhatWaitsForAPause) {
  PlugInUart(100);
  for (uint8_t b : {0xF7, 0xC0, 0x05}) WriteWhenReady(b);
  EXPECT_EQ(cableLog.sent.size(), 1u);
  mpu401::Unplug();
  EXPECT_EQ(cableLog.sent.size(), 3u);
  EXPECT_EQ(PortIn(kStatus), 0xFF);
}

}  // namespace
