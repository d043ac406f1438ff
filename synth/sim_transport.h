#pragma once
// The in-program cable to the virtual ESQ-1 (VDESQ_MIDI=sim, sim:esq1, sim:esqm, sim:sq80,
// each with options after commas: channel=1-16, software=3.50, sysex=off, page=other,
// inquiry=major-first, and esqsim's faults by their names: late=500, garbage-every=100 ...).
// What the card sends reaches the synthesizer when the byte has crossed the wire (320 us after
// it started); what the synthesizer sends comes back at the same pace, each byte after its own
// extra pause, all through the scheduler's events.
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/midi_transport.h"
#include "synth/virtual_esq.h"

namespace synth {

class SimTransport : public midi_transport::Transport {
 public:
  SimTransport(Model model, uint8_t channel);
  SimTransport(const Setup& setup, uint8_t channel);
  ~SimTransport() override;
  void Connect(midi_transport::ByteSink sink) override;
  void Send(uint8_t byte, uint64_t startUs) override;
  std::string Describe() const override;
  uint64_t BytesReceived() const override { return received_; }
  // The cable pulled by the hang-up fault; plugged in again by Reopen.
  bool Lost() const override { return lost_; }
  bool Reopen(midi_transport::ByteSink sink) override;
  VirtualEsq& esq() { return *esq_; }

 private:
  void Arrive(uint8_t byte);
  void Pump();

  std::unique_ptr<VirtualEsq> esq_;
  midi_transport::ByteSink sink_ = nullptr;
  std::shared_ptr<bool> alive_;
  bool pumping_ = false;
  uint64_t outFreeAt_ = 0;  // when the synthesizer's wire is free again
  uint64_t received_ = 0;
  int64_t taken_ = 0;  // bytes that came in since it was plugged in
  bool lost_ = false;
};

// "", "esq1", "esqm" or "sq80" (what follows "sim:"); false for anything else.
bool SimModel(std::string_view variant, Model& model);
// What follows "sim:": the model, then options after commas (channel=N with N 1 to 16,
// software=V, sysex=on|off, page=programs|other, inquiry=minor-first|major-first, and the
// faults as esqsim's switches name them, without their dashes). False with a message for the
// user.
bool ParseSimVariant(std::string_view variant, Setup& setup, std::string& error);

// Makes VDESQ_MIDI=sim available to the platform; the synthesizer listens on `channel`
// (0 to 15, the MIDI channel less one). Call once at start-up, before the card is plugged.
void RegisterSimTransport(uint8_t channel);

}  // namespace synth
