#pragma once
// A MIDI byte stream gathered into whole messages, for a cable that carries messages rather
// than bytes (JACK): a channel message with its data bytes (running status written out), a
// system-common message, a system-exclusive message from F0 to F7; a real-time byte is a
// message of its own wherever it comes, also inside a system-exclusive one. Nothing is
// dropped: a message cut short by another status byte goes as far as it came, a data byte with
// no status before it goes alone, and a system-exclusive message longer than kMostPiece goes in
// pieces of that size (the first with its F0, the last with its F7).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace midi_transport {

class MessageGatherer {
 public:
  static constexpr std::size_t kMostPiece = 65536;
  // Where a message goes: false when it cannot be taken now (the byte that made it is then not
  // taken either, and comes again).
  using Emit = bool (*)(void* context, std::span<const uint8_t> message);

  // Takes one byte: false when a message it made could not be given to `emit` (nothing of this
  // byte is taken; what was given before stays given).
  bool Take(uint8_t byte, Emit emit, void* context);

 private:
  bool Give(Emit emit, void* context);
  std::vector<uint8_t> message_;
  std::size_t expected_ = 0;  // the length of the channel or common message under way
  uint8_t running_ = 0;       // the running status (0: none)
  bool exclusive_ = false;    // message_ is a system-exclusive message (or its piece)
};

}  // namespace midi_transport
