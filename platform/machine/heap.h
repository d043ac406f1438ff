#pragma once
// The program's heap as the memory checks see it: blocks come from the C++ heap, counted
// against a limit, and a request beyond the limit gives null instead of ending the program.
// Tests lower the limit to reach the "Out of memory." paths.
#include <cstddef>

namespace heap {

inline constexpr std::size_t kDefaultLimit = 400 * 1024;  // what a DOS box leaves a program

// A block of `size` bytes, null when it does not fit (or size is 0).
void* GetMem(std::size_t size);
// Gives back a block from GetMem; null is ignored.
void FreeMem(void* block);

std::size_t MemAvail();  // free heap
std::size_t MaxAvail();  // largest free block

// Tests: the heap holds `bytes` in all (blocks already given out count against it).
void SetLimit(std::size_t bytes);
std::size_t BlocksInUse();
void ResetForTests();  // default limit; blocks still out stay valid and are forgotten

}  // namespace heap
