#include "midi/probe.h"

#include <algorithm>
#include <vector>

#include "config/settings.h"
#include "formats/esq_sysex.h"
#include "formats/patch.h"
#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/machine/machine.h"
#include "platform/machine/mpu401.h"

namespace midi {
namespace {

constexpr int kChannels = 16;

struct Listener {
  uint64_t bytes = 0;    // bytes taken off the card
  uint64_t counted = 0;  // of those, bytes of messages that meant something
  bool damaged = false;  // a message of the family (or its answer to the inquiry) came broken
};

constexpr uint8_t kInquiryAnswerStart[] = {formats::kSysexStart, 0x7E};
constexpr uint8_t kInquiryAnswerFamily[] = {0x06, 0x02, formats::kEnsoniqId, formats::kEsqFamily};

// True when the message so far began as one of the family's own or as its answer to the
// device inquiry (the channel byte aside).
bool BeganAsOurs(std::span<const uint8_t> m) {
  if (m.size() >= 3 && m[0] == formats::kSysexStart && m[1] == formats::kEnsoniqId && m[2] == formats::kEsqFamily)
    return true;
  return m.size() >= 7 && std::ranges::equal(m.first(2), kInquiryAnswerStart) &&
         std::ranges::equal(m.subspan(3, 4), kInquiryAnswerFamily);
}

// A whole message of the family that no reading takes: an inquiry answer that is not one, a
// frame that breaks its rules, a program dump of the wrong size.
bool Broken(std::span<const uint8_t> m) {
  if (!BeganAsOurs(m)) return false;
  if (m[1] == 0x7E) return !formats::ReadInquiryAnswer(m);
  formats::FrameParts parts;
  if (!formats::ReadFrame(m, parts).ok()) return true;
  return parts.type == formats::kSingleProgramDump && parts.data.size() != formats::patchSize;
}

// The next byte by `deadline`, real-time bytes aside; -1 when none came (or the cable is gone).
int ByteBy(Listener& ear, uint64_t deadline) {
  for (;;) {
    int byte = MpuReadByte();
    if (byte >= kFirstRealTime) continue;
    if (byte >= 0) {
      ++ear.bytes;
      return byte;
    }
    if (machine::Now() >= deadline || mpu401::CableLost()) return -1;
    machine::Halt(deadline);
  }
}

// The next whole system-exclusive message whose F0 comes by `deadline`; it must end within
// kAnswerRestUs of its F0, and never later than kAnswerRestUs after the deadline. Bytes outside
// a message, and a message cut off by another status byte, are passed over. False when no
// whole message came in time.
bool MessageBy(Listener& ear, uint64_t deadline, std::vector<uint8_t>& message) {
  message.clear();
  uint64_t until = deadline;
  for (;;) {
    int byte = ByteBy(ear, until);
    if (byte < 0) {
      ear.damaged = ear.damaged || BeganAsOurs(message);  // it never ended
      return false;
    }
    if (byte == formats::kSysexStart) {
      ear.damaged = ear.damaged || BeganAsOurs(message);  // cut off by the next message
      message.assign(1, formats::kSysexStart);
      until = std::min(machine::Now(), deadline) + kAnswerRestUs;
    } else if (message.empty()) {
      continue;
    } else if (byte == formats::kSysexEnd) {
      message.push_back(formats::kSysexEnd);
      return true;
    } else if (byte & 0x80) {
      ear.damaged = ear.damaged || BeganAsOurs(message);  // cut off by another message
      message.clear();
      until = deadline;
    } else {
      message.push_back(static_cast<uint8_t>(byte));
    }
  }
}

void Send(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) MpuSendData(b);
}

}  // namespace

bool IsProgramAnswer(std::span<const uint8_t> message) {
  formats::FrameParts parts;
  return formats::ReadFrame(message, parts).ok() && parts.type == formats::kSingleProgramDump && parts.data.size() == formats::patchSize &&
         parts.size == message.size();
}

namespace {

// One run of the probe: what it heard and found so far.
struct Search {
  ProbeResult result;
  Listener ear;
  std::vector<uint8_t> message;
  std::vector<uint8_t> request;
  uint64_t lastAskedAt = 0;
};

// Takes one whole message that came while an answer was awaited: the answer's own channel
// (1-16, its byte 3) when it is a program answer, else 0.
int Take(Search& s) {
  const std::vector<uint8_t>& m = s.message;
  if (!s.request.empty() && m == s.request) {
    s.result.echoed = true;
    return 0;
  }
  if (std::ranges::equal(m, formats::kDeviceInquiry)) {
    s.result.echoed = true;
    return 0;
  }
  if (IsProgramAnswer(m)) {
    s.ear.counted += m.size();
    return m[formats::kFrameChannelOffset] + 1;
  }
  if (auto inquiry = formats::ReadInquiryAnswer(m)) {
    // Also a slow synthesizer's answer, come while the channels were asked.
    s.ear.counted += m.size();
    if (!s.result.inquiry) s.result.inquiry = inquiry;
    return 0;
  }
  s.ear.damaged = s.ear.damaged || Broken(m);
  return 0;
}

// Asks for the current program on `channel` (1-16; 0: asks nothing, only listens) and waits up
// to `wait` for an answer to begin. The channel an answer came for: `channel` as soon as one
// for it came, else the first one for another channel once the wait is over, else 0.
int Ask(Search& s, int channel, uint64_t wait) {
  if (channel) {
    auto header = formats::FrameHeader(static_cast<uint8_t>(channel - 1), formats::kSingleProgramRequest);
    s.request.assign(header.begin(), header.end());
    s.request.push_back(formats::kSysexEnd);
    Send(s.request);
    s.lastAskedAt = machine::Now();
  }
  // What an earlier request brought is not emptied away: it names its own channel.
  uint64_t until = machine::Now() + wait;
  int other = 0;
  while (MessageBy(s.ear, until, s.message)) {
    int answered = Take(s);
    if (answered && answered == channel) return channel;
    if (answered && !other) other = answered;
  }
  return other;
}

}  // namespace

ProbeResult ProbeSynthesizer(ProbeProgress progress) {
  Search s;
  ProbeResult& result = s.result;
  MpuFlush();
  Send(formats::kDeviceInquiry);
  uint64_t deadline = machine::Now() + kInquiryWaitUs;
  while (!result.inquiry && MessageBy(s.ear, deadline, s.message)) Take(s);
  // The channel the inquiry answer names first, then every channel in turn. An answer is
  // credited to the channel it names only when that is the channel just asked; one that names
  // another (late, for a channel asked before, or from a synthesizer that answers on another
  // channel than it hears) is asked for once more on its own channel, with time for a slow
  // answer.
  std::vector<int> order;
  int named = result.inquiry ? result.inquiry->channel + 1 : 0;
  if (named) order.push_back(named);
  for (int channel = 1; channel <= kChannels; ++channel)
    if (channel != named) order.push_back(channel);
  int other = 0, askedOn = 0;
  for (int channel : order) {
    if (mpu401::CableLost()) break;
    if (progress && channel != named) progress(channel, named);
    int answered = Ask(s, channel, kRequestWaitUs);
    if (answered == channel) {
      result.channel = channel;
      break;
    }
    if (answered) {
      other = answered;
      askedOn = channel;
      break;
    }
  }
  // A slow answer to one of the last channels asked still comes.
  if (!result.channel && !other && !mpu401::CableLost()) {
    uint64_t now = machine::Now();
    uint64_t end = s.lastAskedAt + kSlowAnswerWaitUs;
    other = Ask(s, 0, end > now ? end - now : 0);
  }
  if (other && !mpu401::CableLost()) {
    if (Ask(s, other, kSlowAnswerWaitUs) == other) {
      result.channel = other;
    } else {
      result.answeredAs = other;
      result.askedOn = askedOn;
    }
  }
  result.heard = s.ear.bytes > s.ear.counted;
  result.damaged = s.ear.damaged;
  result.lost = mpu401::CableLost();
  return result;
}

std::optional<formats::InquiryAnswer> AskDeviceInquiry() {
  Listener ear;
  std::vector<uint8_t> message;
  Send(formats::kDeviceInquiry);
  uint64_t deadline = machine::Now() + kInquiryWaitUs;
  while (MessageBy(ear, deadline, message))
    if (auto answer = formats::ReadInquiryAnswer(message)) return answer;
  return std::nullopt;
}

namespace {

constexpr uint8_t kConfiguredMembers[] = {formats::kMemberEsq1, formats::kMemberEsqM, formats::kMemberSq80};

// "an ESQ-1".
std::string AMember(uint8_t member) { return std::string("an ") + formats::MemberName(member); }

}  // namespace

std::string MidiTimeoutCause(bool sendStalled) {
  if (sendStalled) return "The port takes nothing: see vdesq --probe.";
  if (MidiBytesHeard() > 0) return "MIDI came in, but no answer to it: vdesq --probe.";
  // Nobody waits for an answer any more after a hang-up.
  std::optional<formats::InquiryAnswer> inquiry;
  if (!machine::HostHungUp() && !mpu401::CableLost()) inquiry = AskDeviceInquiry();
  if (!inquiry) return "Nothing came back: check the cables; vdesq --probe.";
  int channel = inquiry->channel + 1;
  if (channel != config::settings.midiChannel)
    return "It is on MIDI channel " + std::to_string(channel) + ", not " +
           std::to_string(config::settings.midiChannel) + ": vdconfig item 6.";
  uint8_t model = config::settings.synthModel;
  if (model < std::size(kConfiguredMembers) && kConfiguredMembers[model] != inquiry->member)
    return "It is " + AMember(inquiry->member) + ", not " + AMember(kConfiguredMembers[model]) +
           ": vdconfig item 11.";
  return "It hears, but its SysEx seems off: vdesq --probe.";
}

std::string MidiDataErrorCause(int otherChannel) {
  if (otherChannel)
    return "It replied on channel " + std::to_string(otherChannel) + ", not " +
           std::to_string(config::settings.midiChannel) + ": vdesq --probe.";
  return "Answers arrive damaged (the cable?): vdesq --probe.";
}

}  // namespace midi
