#include "platform/machine/heap.h"

#include <cstdlib>
#include <new>

namespace heap {
namespace {

constexpr std::size_t kGranule = 8;   // blocks are counted in whole granules, as the DOS heap did
constexpr std::size_t kHeader = 16;   // size in front of the block; keeps it 16-byte aligned

struct HeapState {
  std::size_t limit = kDefaultLimit;
  std::size_t used = 0;
  std::size_t blocks = 0;
  unsigned generation = 0;  // blocks from before a reset are freed but not counted
};

constinit HeapState state;

std::size_t Rounded(std::size_t size) { return (size + kGranule - 1) / kGranule * kGranule; }

struct Header {
  std::size_t counted;
  unsigned generation;
};
static_assert(sizeof(Header) <= kHeader);

}  // namespace

void* GetMem(std::size_t size) {
  if (size == 0) return nullptr;
  std::size_t counted = Rounded(size);
  if (counted > state.limit - state.used || counted < size) return nullptr;
  void* raw = std::malloc(kHeader + size);
  if (!raw) return nullptr;
  auto* h = static_cast<Header*>(raw);
  h->counted = counted;
  h->generation = state.generation;
  state.used += counted;
  ++state.blocks;
  return static_cast<unsigned char*>(raw) + kHeader;
}

void FreeMem(void* block) {
  if (!block) return;
  void* raw = static_cast<unsigned char*>(block) - kHeader;
  auto* h = static_cast<Header*>(raw);
  if (h->generation == state.generation) {
    state.used -= h->counted;
    --state.blocks;
  }
  std::free(raw);
}

std::size_t MemAvail() { return state.limit > state.used ? state.limit - state.used : 0; }
std::size_t MaxAvail() { return MemAvail(); }

void SetLimit(std::size_t bytes) { state.limit = bytes < state.used ? state.used : bytes; }

std::size_t BlocksInUse() { return state.blocks; }

void ResetForTests() {
  state.limit = kDefaultLimit;
  state.used = 0;
  state.blocks = 0;
  ++state.generation;
}

}  // namespace heap
