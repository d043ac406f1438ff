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

// True when the message so far began as the family's maker's own (F0 0F: its bytes after that
// may be the ones a bad cable spoiled or left out) or as an answer to the device inquiry
// (F0 7E): what a synthesizer sends back to the probe's requests.
bool BeganAsOurs(std::span<const uint8_t> m) {
  return m.size() >= 2 && m[0] == formats::kSysexStart &&
         (m[1] == formats::kEnsoniqId || m[1] == formats::kUniversalNonRealTime);
}

// A whole identity reply of some other device: the layout of one, another maker or family.
bool OthersIdentityReply(std::span<const uint8_t> m) {
  if (m.size() != formats::kInquiryAnswerSize || m[3] != formats::kGeneralInformation ||
      m[4] != formats::kIdentityReply)
    return false;
  if (!std::all_of(m.begin() + 1, m.end() - 1, [](uint8_t b) { return b < 0x80; })) return false;
  return !(m[5] == formats::kEnsoniqId && m[6] == formats::kEsqFamily);
}

// A whole message that began as ours and that no reading takes: an inquiry answer of the family
// that is not one, anything of the maker's that is not a whole program dump (nothing else
// answers a program request).
bool Broken(std::span<const uint8_t> m) {
  if (!BeganAsOurs(m)) return false;
  if (m[1] == formats::kUniversalNonRealTime) return !formats::ReadInquiryAnswer(m) && !OthersIdentityReply(m);
  return !IsProgramAnswer(m);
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
bool MessageBy(Listener& ear, uint64_t deadline, std::vector<uint8_t>& message, uint64_t rest = kAnswerRestUs) {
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
      until = std::min(machine::Now(), deadline) + rest;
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
  uint64_t askedAt[kChannels + 1] = {};  // when each channel (1-16) was asked last; 0: not asked
  uint64_t answerTook = 0;               // the longest an answer took after its request
};

// The wait for an answer from a synthesizer that may be slow: kSlowAnswerWaitUs, or as long as
// its answers took and a channel's wait more, up to kLongestAnswerWaitUs.
uint64_t SlowWait(const Search& s) {
  return std::max(kSlowAnswerWaitUs, std::min(s.answerTook + kRequestWaitUs, kLongestAnswerWaitUs));
}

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
    s.askedAt[channel] = s.lastAskedAt;
  }
  // What an earlier request brought is not emptied away: it names its own channel.
  uint64_t until = machine::Now() + wait;
  int other = 0;
  while (MessageBy(s.ear, until, s.message)) {
    int answered = Take(s);
    if (answered && s.askedAt[answered]) s.answerTook = std::max(s.answerTook, machine::Now() - s.askedAt[answered]);
    if (answered && answered == channel) return channel;
    if (answered && !other) other = answered;
  }
  return other;
}

// The program (1-40) in which a damaged all-programs dump first holds a byte no dump holds
// there; 0 when that cannot be known (its bytes are all nybbles, but some are missing or too
// many).
int FirstDamagedProgram(std::span<const uint8_t> m) {
  constexpr std::size_t kPairsPerProgram = 2 * formats::patchSize;
  for (std::size_t i = formats::kFrameHeaderSize; i + 1 < m.size(); ++i)
    if (m[i] >= 0x10)
      return static_cast<int>(std::min<std::size_t>((i - formats::kFrameHeaderSize) / kPairsPerProgram + 1, 40));
  return 0;
}

// Asks for all 40 programs on the channel and checks what comes back, byte by byte.
void CheckWholeBank(Search& s, int channel) {
  auto header = formats::FrameHeader(static_cast<uint8_t>(channel - 1), formats::kAllProgramsRequest);
  std::vector<uint8_t> request(header.begin(), header.end());
  request.push_back(formats::kSysexEnd);
  Send(request);
  bool damagedBefore = s.ear.damaged;
  s.ear.damaged = false;
  ProbeResult& r = s.result;
  r.bank = BankCheck::kNoAnswer;
  uint64_t until = machine::Now() + SlowWait(s) + kBankWireUs;
  while (MessageBy(s.ear, until, s.message, kBankRestUs)) {
    const std::vector<uint8_t>& m = s.message;
    if (m == request || m.size() < 2 || m[1] != formats::kEnsoniqId) continue;
    formats::FrameParts parts;
    if (formats::ReadFrame(m, parts).ok() && parts.type == formats::kAllProgramsDump && parts.size == m.size() &&
        parts.data.size() == 40 * formats::patchSize && parts.channel == channel - 1) {
      s.ear.counted += m.size();
      r.bank = BankCheck::kWhole;
    } else {
      r.bank = BankCheck::kDamaged;
      r.bankDamagedFrom = FirstDamagedProgram(m);
    }
    break;
  }
  // A dump that began and never ended whole.
  if (r.bank == BankCheck::kNoAnswer && s.ear.damaged) r.bank = BankCheck::kDamaged;
  s.ear.damaged = damagedBefore;
}

}  // namespace

ProbeResult ProbeSynthesizer(ProbeProgress progress, bool wholeBank) {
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
    // An answer for a channel asked before shows how late this synthesizer answers: a slower one
    // than kSlowAnswerWaitUs is given the time it takes, not taken for one that answers as
    // another channel.
    if (Ask(s, other, SlowWait(s)) == other) {
      result.channel = other;
    } else {
      result.answeredAs = other;
      result.askedOn = askedOn;
    }
  }
  if (result.channel && wholeBank && !mpu401::CableLost()) CheckWholeBank(s, result.channel);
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
