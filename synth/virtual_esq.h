#pragma once
// The virtual ESQ-1: a model of the synthesizer's MIDI side (not of its sound). It takes the
// bytes that arrive on its MIDI in, one at a time, and queues what it sends back on its MIDI out.
// It knows nothing of time: whoever carries its bytes (the in-program transport, esqsim) paces
// them at MIDI's 31250 baud, adding each byte's extra pause for the faults that need one.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace synth {

enum class Model : uint8_t { kEsq1, kEsqM, kSq80 };

// Faults it can put on what it sends.
struct Faults {
  bool silent = false;            // answers nothing
  int stallAfter = -1;            // pause stallMs after this many bytes of an answer (-1: never)
  uint32_t stallMs = 0;
  int dropEvery = 0;              // leave out every n-th byte of an answer (0: none)
  int garbageEvery = 0;           // replace every n-th byte of an answer with a wrong one
  int extraBytes = 0;             // bytes of noise after each answer
  bool wrongChannel = false;      // answer on another channel than it listens to
};

// One byte on its way out, and the pause before it on top of the wire's pace.
struct OutByte {
  uint8_t byte;
  uint32_t pauseUs;
};

inline constexpr int kPrograms = 40;
inline constexpr int kProgramSize = 102;

struct VirtualEsq {
  Model model = Model::kEsq1;
  uint8_t channel = 0;  // 0-15
  Faults faults;
  uint8_t programs[kPrograms][kProgramSize] = {};
  uint8_t editBuffer[kProgramSize] = {};
  std::vector<uint8_t> sequencerMemory;  // what an all-sequences dump carries
  std::vector<uint8_t> oneSequence;      // what a one-sequence dump carries
  std::deque<OutByte> out;               // queued for MIDI out
  std::vector<std::string> log;          // one line for each message it took, for tests and --log
  // The message being received (system exclusive or channel message).
  std::vector<uint8_t> incoming;
};

// A synthesizer of the model, listening on the channel, holding its demo bank (made by our own
// code) and empty sequencer memory.
void Init(VirtualEsq& esq, Model model, uint8_t channel);
// One byte off the cable into its MIDI in.
void Receive(VirtualEsq& esq, uint8_t byte);
// The next byte it sends, if any.
bool TakeOutput(VirtualEsq& esq, OutByte& byte);

}  // namespace synth
