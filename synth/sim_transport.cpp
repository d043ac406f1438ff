/*
 * Runs a virtual synthesizer behind the transport interface and turns the option text that chooses
 * it into a Setup. A byte given to Send becomes a timed event that ends in Arrive, which feeds the
 * synthesizer and starts Pump when no answer is under way. Pump takes one queued byte, delivers it
 * to the sink from another timed event and is called again from there until the queue is empty.
 * Both kinds of event check the shared alive_ flag before they touch the transport.
 */
#include "synth/sim_transport.h"

#include <algorithm>
#include <charconv>

#include "platform/machine/machine.h"
#include "synth/demo_bank.h"

namespace synth {
namespace {

using midi_transport::kByteTimeUs;

// The channel for transports made later, 0 to 15; a channel= option in the variant takes its
// place.
uint8_t simChannel = 0;

std::unique_ptr<midi_transport::Transport> MakeSim(std::string_view variant, std::string& error) {
  Setup setup;
  if (!ParseSimVariant(variant, setup, error)) return nullptr;
  return std::make_unique<SimTransport>(setup, simChannel);
}

// The whole text must be a decimal number within the range: "12x", " 5" and "" all fail, and
// `into` then keeps its value.
bool Number(std::string_view value, int low, int high, int& into) {
  int n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < low || n > high) return false;
  into = n;
  return true;
}

// The faults, as esqsim's switches name them: a count or a time after '=', or the bare name.
struct FaultOption {
  const char* name;
  bool takesValue;
  bool (*set)(Faults&, std::string_view);
};
constexpr int kMostCount = 1 << 30;
// An hour. QueueAnswer turns milliseconds into microseconds in 32 bits, and 3600000 * 1000 =
// 3600000000 still fits below 4294967296; a limit much above this would wrap.
constexpr int kMostMs = 3600000;
constexpr FaultOption kFaultOptions[] = {
    {"silent", false, [](Faults& f, std::string_view) { return f.silent = true; }},
    {"wrong-channel", false, [](Faults& f, std::string_view) { return f.wrongChannel = true; }},
    {"hang-up-after", true, [](Faults& f, std::string_view v) { return Number(v, 0, kMostCount, f.hangUpAfter); }},
    {"reject-sequences", false, [](Faults& f, std::string_view) { return f.rejectSequences = true; }},
    {"no-free-sequence", false, [](Faults& f, std::string_view) { return f.noFreeSequence = true; }},
    {"drop-every", true, [](Faults& f, std::string_view v) { return Number(v, 1, kMostCount, f.dropEvery); }},
    {"garbage-every", true, [](Faults& f, std::string_view v) { return Number(v, 1, kMostCount, f.garbageEvery); }},
    {"extra", true, [](Faults& f, std::string_view v) { return Number(v, 0, kMostCount, f.extraBytes); }},
    {"stall-after", true,
     [](Faults& f, std::string_view v) {
       // Zero counts as not set yet, so stall-after alone pauses for one second; a stall-ms that
       // comes later in the list replaces it.
       if (f.stallMs == 0) f.stallMs = 1000;
       return Number(v, 0, kMostCount, f.stallAfter);
     }},
    {"stall-ms", true,
     [](Faults& f, std::string_view v) {
       int ms = 0;
       if (!Number(v, 0, kMostMs, ms)) return false;
       f.stallMs = static_cast<uint32_t>(ms);
       return true;
     }},
    // Every answer begins this late: a pause before its first byte.
    {"late", true,
     [](Faults& f, std::string_view v) {
       int ms = 0;
       if (!Number(v, 0, kMostMs, ms)) return false;
       f.stallAfter = 0;
       f.stallMs = static_cast<uint32_t>(ms);
       return true;
     }},
};

const FaultOption* FaultNamed(std::string_view name) {
  for (const auto& o : kFaultOptions)
    if (name == o.name) return &o;
  return nullptr;
}

bool SimOption(std::string_view name, std::string_view value, Setup& setup) {
  if (const FaultOption* fault = FaultNamed(name)) return fault->takesValue && fault->set(setup.faults, value);
  if (name == "channel") {
    int channel = 0;
    if (!Number(value, 1, 16, channel)) return false;
    setup.channel = channel - 1;
    return true;
  }
  if (name == "software") return ParseSoftware(value, setup.software);
  if (name == "page") return ParsePage(value, setup.otherPage, setup.pageHeld);
  if (name == "inquiry") return ParseInquiryOrder(value, setup.inquiryMajorFirst);
  if (name == "sysex" && (value == "on" || value == "off")) {
    setup.sysexOn = value == "on";
    return true;
  }
  return false;
}

Setup ModelSetup(Model model) {
  Setup setup;
  setup.model = model;
  return setup;
}

}  // namespace

SimTransport::SimTransport(Model model, uint8_t channel) : SimTransport(ModelSetup(model), channel) {}

SimTransport::SimTransport(const Setup& setup, uint8_t channel)
    : esq_(std::make_unique<VirtualEsq>()), alive_(std::make_shared<bool>(true)) {
  // Init replaces the synthesizer's whole state, so the demo sequences can only be put in after
  // it.
  Init(*esq_, setup, channel);
  // The demo sequences esqsim starts with, on the models that have a sequencer.
  if (setup.model != Model::kEsqM) MakeDemoSequences(*esq_);
}

// Events already posted hold their own reference to the flag; they see it turn false and leave the
// destroyed object alone.
SimTransport::~SimTransport() { *alive_ = false; }

void SimTransport::Connect(midi_transport::ByteSink sink) { sink_ = sink; }

void SimTransport::Send(uint8_t byte, uint64_t startUs) {
  if (lost_) return;
  // The hang-up fault pulls the cable once it carried its bytes in.
  lost_ = esq_->faults.hangUpAfter >= 0 && ++taken_ >= esq_->faults.hangUpAfter;
  // The byte that sets lost_ is still delivered: with hang-up-after=3 the third byte arrives and
  // the fourth is dropped at the top. A limit of 0 acts like 1, since the count is raised before
  // the comparison.
  std::shared_ptr<bool> alive = alive_;
  machine::PostEventAt(startUs + kByteTimeUs, [this, alive, byte] {
    if (*alive) Arrive(byte);
  });
}

bool SimTransport::Reopen(midi_transport::ByteSink sink) {
  // What it was sending and what it was taking in went with the cable.
  Unplug(*esq_);
  lost_ = false;
  // The hang-up fault stays set, so the cable goes again after the same number of bytes.
  taken_ = 0;
  sink_ = sink;
  return true;
}

std::string SimTransport::Describe() const {
  switch (esq_->model) {
    case Model::kEsqM: return "virtual ESQ-M";
    case Model::kSq80: return "virtual SQ-80";
    default: return "virtual ESQ-1";
  }
}

void SimTransport::Arrive(uint8_t byte) {
  Receive(*esq_, byte);
  // A running Pump chain picks up newly queued bytes by itself; starting a second would send two
  // streams at once.
  if (!pumping_) Pump();
}

void SimTransport::Pump() {
  OutByte out{};
  if (!TakeOutput(*esq_, out)) {
    pumping_ = false;
    return;
  }
  // Within an answer each byte follows the one before on the wire's own schedule, however
  // late the program thread ran the last delivery: late wake-ups catch up, as on a cable. A new
  // answer starts when it is made.
  uint64_t start = (pumping_ ? outFreeAt_ : std::max(machine::Now(), outFreeAt_)) + out.pauseUs;
  pumping_ = true;
  // With 320 us a byte, one that starts at 1000 is delivered at 1320 and the next, without a
  // pause, at 1640. A pause delays its own byte and those that follow in the answer.
  outFreeAt_ = start + kByteTimeUs;
  std::shared_ptr<bool> alive = alive_;
  uint8_t byte = out.byte;
  machine::PostEventAt(outFreeAt_, [this, alive, byte] {
    if (!*alive) return;
    if (lost_) {
      // The byte was on the wire when the cable went. Ending the chain here lets a later Arrive
      // start a new one.
      pumping_ = false;
      return;
    }
    ++received_;
    if (sink_) sink_(byte);
    Pump();
  });
}

bool SimModel(std::string_view variant, Model& model) {
  if (!variant.empty()) return ParseModel(variant, model);
  model = Model::kEsq1;
  return true;
}

bool ParseSimVariant(std::string_view variant, Setup& setup, std::string& error) {
  setup = Setup{};
  // "sq80,late=500,silent" gives the model "sq80" and leaves "late=500,silent" for the loop. An
  // empty model, as in ",late=500", means the ESQ-1.
  std::string_view model = variant.substr(0, variant.find(','));
  if (!SimModel(model, setup.model)) {
    error = "VDESQ_MIDI: the virtual synthesizer is sim, sim:esq1, sim:esqm or sim:sq80.";
    return false;
  }
  std::string_view rest = model.size() < variant.size() ? variant.substr(model.size() + 1) : "";
  while (!rest.empty()) {
    std::string_view option = rest.substr(0, rest.find(','));
    rest = option.size() < rest.size() ? rest.substr(option.size() + 1) : "";
    std::size_t equals = option.find('=');
    const FaultOption* flag = FaultNamed(option);
    if (flag && !flag->takesValue) {
      flag->set(setup.faults, {});
      continue;
    }
    if (equals == std::string_view::npos ||
        !SimOption(option.substr(0, equals), option.substr(equals + 1), setup)) {
      std::string_view name = option.substr(0, equals);
      const FaultOption* fault = FaultNamed(name);
      // Chooses the wording: channel=17 is a known option with a bad value, while a bare "late" or
      // silent=1 is reported as unknown.
      bool known = equals != std::string_view::npos &&
                   ((fault && fault->takesValue) || name == "channel" || name == "software" || name == "sysex" ||
                    name == "page" || name == "inquiry");
      error = std::string("VDESQ_MIDI: ") + (known ? "no such value: \"" : "unknown option \"") + std::string(option) +
              "\" (the virtual synthesizer takes channel=1-16, software=3.50, sysex=on|off, page=programs|other, "
              "inquiry=minor-first|major-first, "
              "and the faults of esqsim's switches: late=MS, garbage-every=N, drop-every=N, wrong-channel ...).";
      return false;
    }
  }
  return true;
}

void RegisterSimTransport(uint8_t channel) {
  simChannel = static_cast<uint8_t>(channel & 0x0F);
  midi_transport::SetSimFactory(MakeSim);
}

}  // namespace synth
