#include "platform/host/midi_messages.h"

namespace midi_transport {
namespace {

constexpr uint8_t kExclusiveStart = 0xF0;
constexpr uint8_t kExclusiveEnd = 0xF7;
constexpr uint8_t kFirstRealTime = 0xF8;

// The length of the message a status byte starts, itself included.
std::size_t MessageLength(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 2;
    case 0xF0:
      break;
    default:
      return 3;
  }
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;  // tune request, a stray F7, the undefined F4 and F5
  }
}

}  // namespace

bool MessageGatherer::Give(Emit emit, void* context) {
  if (!emit(context, message_)) return false;
  message_.clear();
  return true;
}

bool MessageGatherer::Take(uint8_t byte, Emit emit, void* context) {
  if (byte >= kFirstRealTime) return emit(context, std::span<const uint8_t>(&byte, 1));
  if (exclusive_ && byte < 0x80) {
    message_.push_back(byte);
    if (message_.size() < kMostPiece) return true;
    if (Give(emit, context)) return true;
    message_.pop_back();
    return false;
  }
  if (exclusive_ && byte == kExclusiveEnd) {
    message_.push_back(byte);
    if (!Give(emit, context)) {
      message_.pop_back();
      return false;
    }
    exclusive_ = false;
    return true;
  }
  if (byte >= 0x80) {
    // What came before this status byte goes as far as it came.
    if (!message_.empty() && !Give(emit, context)) return false;
    exclusive_ = byte == kExclusiveStart;
    running_ = byte < kExclusiveStart ? byte : 0;
    expected_ = exclusive_ ? 0 : MessageLength(byte);
    message_.push_back(byte);
    if (expected_ != 1 || Give(emit, context)) return true;
    message_.clear();
    return false;
  }
  if (message_.empty()) {
    if (!running_) return emit(context, std::span<const uint8_t>(&byte, 1));
    message_.push_back(running_);
    expected_ = MessageLength(running_);
  }
  message_.push_back(byte);
  if (message_.size() < expected_ || Give(emit, context)) return true;
  message_.pop_back();
  return false;
}

}  // namespace midi_transport
