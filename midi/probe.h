#pragma once
// Finding the synthesizer on the cable: the device inquiry, then a current-program request on
// the channel it named, then, without an answer there, on the other channels in turn. A program
// answer counts for the channel it names (its byte 3), and only when that is the channel just
// asked; one that names another channel (a slow answer to an earlier request, or a synthesizer
// that answers on another channel than it hears) is asked for again on the channel it names,
// with kSlowAnswerWaitUs to come, or as long as that answer took when it was slower (and so is
// the whole bank, when it is asked for once a channel answered). Every wait
// is bounded: an answer must begin within its wait, and once its F0 came, end within
// kAnswerRestUs (so the inquiry takes at most kInquiryWaitUs + kAnswerRestUs, each channel
// kRequestWaitUs + kAnswerRestUs, the wait for a slow answer after the last channel
// kSlowAnswerWaitUs + kAnswerRestUs, and the request again on the channel an answer named at
// most kLongestAnswerWaitUs + kAnswerRestUs, whatever comes in; the whole bank has up to
// kLongestAnswerWaitUs + kBankWireUs to begin and kBankRestUs to end). The card must be open
// (MidiOpen) with its cable plugged.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/device_inquiry.h"

namespace midi {

inline constexpr uint64_t kInquiryWaitUs = 300000;  // for the answer to the device inquiry
inline constexpr uint64_t kRequestWaitUs = 250000;  // for a program's answer, on each channel
// How late an answer may begin and still be found on its own channel; when an answer for a
// channel asked before came later than that, the request on its channel waits as long as that
// answer took and kRequestWaitUs more, up to kLongestAnswerWaitUs.
inline constexpr uint64_t kSlowAnswerWaitUs = 1500000;
inline constexpr uint64_t kLongestAnswerWaitUs = 6000000;
// The rest of an answer once its F0 came: a single program is 210 bytes, 67 ms at 31250 baud.
inline constexpr uint64_t kAnswerRestUs = 300000;

// What came back when the whole bank was asked for: kWhole, all 40 programs byte for byte as a
// dump must hold them; kDamaged, a dump that broke the rules (a cable that fails long dumps).
enum class BankCheck : uint8_t { kNotAsked, kWhole, kDamaged, kNoAnswer };
// The rest of a whole bank's answer once its F0 came: 8166 bytes, 2.6 s at 31250 baud, and two
// seconds for pauses on the way.
inline constexpr uint64_t kBankRestUs = 8166 * 320 + 2000000;
// A cable that gives a message only whole (a JACK port, whose events a paced sender or a bridge
// gathers) gives the dump's first byte when the wire has carried its last: its begin may come
// this much later than a short answer's.
inline constexpr uint64_t kBankWireUs = 8166 * 320;

struct ProbeResult {
  std::optional<formats::InquiryAnswer> inquiry;  // the answer to the device inquiry
  int channel = 0;         // 1-16: the channel whose program request was answered; 0: none
  int answeredAs = 0;      // 1-16: no channel answered, but a request was answered as this one ...
  int askedOn = 0;         // ... when this one (1-16; 0: not known) was asked
  bool heard = false;      // bytes came in that answered nothing
  bool damaged = false;    // a message that began as the family's own came broken or cut off
  bool echoed = false;     // what was sent came straight back (a loop, not a synthesizer)
  bool lost = false;       // the cable failed (the port went away, the far end closed)
  BankCheck bank = BankCheck::kNotAsked;  // the whole bank, asked for once a channel answered
  int bankDamagedFrom = 0;  // kDamaged: the program (1-40) where it first broke; 0: not known
};

// Called before the request on each channel of the search; `named` is the channel the inquiry
// answer named (asked first, without a call), 0 without one.
using ProbeProgress = void (*)(int channel, int named);

// `wholeBank`: once a channel answered, the whole bank is asked for too (about 2.6 s more) and
// checked byte by byte, which finds a cable that fails only long dumps.
ProbeResult ProbeSynthesizer(ProbeProgress progress = nullptr, bool wholeBank = true);

// The device inquiry alone: the answer that came within kInquiryWaitUs (and its rest), if any.
std::optional<formats::InquiryAnswer> AskDeviceInquiry();

// The likely cause of a transfer that ended in "MIDI Timeout.", for the row under it: from what
// the transfer heard and, when nothing came, a device inquiry asked now (kInquiryWaitUs more at
// most): nothing came back; bytes came but none of ours; the synthesizer is on another channel
// or is another model than the configuration says; it hears but SysEx seems off; the port took
// nothing (`sendStalled`). Each ends pointing at vdesq --probe or the vdconfig item.
std::string MidiTimeoutCause(bool sendStalled);
// The same for "MIDI data error.": a reply on another channel (1-16; 0: none), or damage.
std::string MidiDataErrorCause(int otherChannel);

// True for a whole single program dump (F0 0F 02 <any channel> 01, 102 bytes as nybbles, F7).
bool IsProgramAnswer(std::span<const uint8_t> message);

}  // namespace midi
