// A byte stream gathered into the whole messages a JACK cable sends, and the ring that carries
// them to JACK's thread.
#include "platform/host/midi_messages.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/byte_ring.h"
#include "platform/host/jack_client.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

struct Sink {
  Messages messages;
  int refuseNext = 0;  // messages refused before one is taken
};

bool Keep(void* context, std::span<const uint8_t> message) {
  auto* sink = static_cast<Sink*>(context);
  if (sink->refuseNext > 0) {
    --sink->refuseNext;
    return false;
  }
  sink->messages.emplace_back(message.begin(), message.end());
  return true;
}

// Every byte, and every message a byte makes refused once first: a refused byte comes again,
// as the cable gives it again, and the messages are the same.
Messages Gather(const Bytes& stream, bool refuseEach) {
  midi_transport::MessageGatherer gatherer;
  Sink sink;
  for (uint8_t b : stream) {
    std::size_t before = sink.messages.size();
    if (refuseEach) {
      sink.refuseNext = 1;
      bool taken = gatherer.Take(b, Keep, &sink);
      if (taken) {
        EXPECT_EQ(sink.messages.size(), before) << "a byte that makes no message is taken at once";
        sink.refuseNext = 0;
        continue;
      }
    }
    EXPECT_TRUE(gatherer.Take(b, Keep, &sink));
  }
  return sink.messages;
}

TEST(MessageGatherer, BytesBecomeWholeMessages) {
  const struct {
    const char* what;
    Bytes stream;
    Messages messages;
  } cases[] = {
      {"channel messages", {0x90, 0x3C, 0x40, 0xC4, 0x05}, {{0x90, 0x3C, 0x40}, {0xC4, 0x05}}},
      {"running status written out", {0x94, 0x3C, 0x40, 0x3E, 0x41}, {{0x94, 0x3C, 0x40}, {0x94, 0x3E, 0x41}}},
      {"a system-exclusive message", {0xF0, 0x0F, 0x02, 0x00, 0x0A, 0xF7}, {{0xF0, 0x0F, 0x02, 0x00, 0x0A, 0xF7}}},
      {"real time inside it goes alone, at once",
       {0xF0, 0x0F, 0xF8, 0x02, 0xF7},
       {{0xF8}, {0xF0, 0x0F, 0x02, 0xF7}}},
      {"system common", {0xF3, 0x14, 0xF2, 0x01, 0x02, 0xF6}, {{0xF3, 0x14}, {0xF2, 0x01, 0x02}, {0xF6}}},
      {"system common ends running status", {0x90, 0x3C, 0x40, 0xF6, 0x3C}, {{0x90, 0x3C, 0x40}, {0xF6}, {0x3C}}},
      {"a message cut short goes as far as it came",
       {0xF0, 0x0F, 0x02, 0xB0, 0x7B, 0x00},
       {{0xF0, 0x0F, 0x02}, {0xB0, 0x7B, 0x00}}},
      {"a data byte with no status goes alone", {0x05, 0xF7}, {{0x05}, {0xF7}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Gather(c.stream, false), c.messages) << c.what;
    EXPECT_EQ(Gather(c.stream, true), c.messages) << c.what << ", each message refused once";
  }
}

TEST(MessageGatherer, ALongExclusiveMessageGoesInPieces) {
  Bytes stream = {0xF0};
  stream.resize(midi_transport::MessageGatherer::kMostPiece + 10, 0x01);
  stream.push_back(0xF7);
  Messages messages = Gather(stream, false);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].size(), midi_transport::MessageGatherer::kMostPiece);
  EXPECT_EQ(messages[0].front(), 0xF0);
  EXPECT_EQ(messages[1].back(), 0xF7);
  Bytes joined = messages[0];
  joined.insert(joined.end(), messages[1].begin(), messages[1].end());
  EXPECT_EQ(joined, stream);
}

TEST(ByteRing, WritesWholeOrNotAndReadsAcrossTheEnd) {
  midi_transport::ByteRing ring(8);
  const uint8_t a[] = {1, 2, 3, 4, 5}, b[] = {6, 7};
  ASSERT_TRUE(ring.Write(a, 5));
  uint8_t out[8] = {};
  EXPECT_EQ(ring.Read(out, 3), 3u);
  ASSERT_TRUE(ring.Write(a, 2, b, 2));  // across the end of the storage
  EXPECT_FALSE(ring.Write(a, 5)) << "only what fits whole";
  EXPECT_EQ(ring.Used(), 6u);
  EXPECT_EQ(ring.Read(out, 8), 6u);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{4, 5, 1, 2, 6, 7}));
}

TEST(JackPorts, PairsAreTheTwoDirectionsOfOneInterface) {
  std::vector<midi_transport::JackMidiPortInfo> ports = {
      {"system:midi_capture_1", false, true},  {"system:midi_playback_1", true, false},
      {"system:midi_capture_2", false, true},  {"system:midi_playback_2", true, false},
      {"esq:midi_in", true, false},            {"esq:midi_out", false, true},
      {"a2j:UM-ONE [20] (capture): UM-ONE MIDI 1", false, true},
      {"a2j:UM-ONE [20] (playback): UM-ONE MIDI 1", true, false},
      {"monitor:midi_in", true, false},
  };
  EXPECT_EQ(midi_transport::JackPortPairs(ports),
            (std::vector<std::string>{"jack:system:midi_capture_1|system:midi_playback_1",
                                      "jack:system:midi_capture_2|system:midi_playback_2", "jack:esq",
                                      "jack:a2j"}))
      << "a client with one pair is named by its name; the unpaired input is left out";
}

// Another vdesq on the server (one open in another terminal, named vdesq, or vdesq-01 by
// JACK when a second one came) is no synthesizer: the probe does not send it requests.
TEST(JackPorts, AnotherVdesqIsNoPairToProbe) {
  std::vector<midi_transport::JackMidiPortInfo> ports = {
      {"esq:midi_in", true, false},      {"esq:midi_out", false, true},
      {"vdesq:midi_in", true, false},    {"vdesq:midi_out", false, true},
      {"vdesq-01:midi_in", true, false}, {"vdesq-01:midi_out", false, true},
      {"vdesqx:midi_in", true, false},   {"vdesqx:midi_out", false, true},
  };
  EXPECT_EQ(midi_transport::JackPortPairs(ports), (std::vector<std::string>{"jack:esq", "jack:vdesqx"}));
}

}  // namespace
