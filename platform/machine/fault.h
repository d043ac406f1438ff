#pragma once
// An unhandled fault: an input/output error that the code does not check itself, or a range or
// pointer fault. It unwinds to the program's entry, which runs the exit hook and reports the
// run-time error code and the place (module and line) where the fault was raised.
#include <cstdint>
#include <string>
#include <string_view>

struct RuntimeFault {
  uint16_t code;    // run-time error code: a DOS error (2, 3, 5 ...) or one of those below
  uint16_t module;  // which module raised it
  uint16_t line;    // where in that module
  // For a fault over a file: its name and the system's words ("C:\VDESQ.CNF: Is a directory");
  // the report shows it on a line of its own. Empty otherwise.
  std::string detail = {};
};

namespace fault {
inline constexpr uint16_t kDiskReadError = 100;
inline constexpr uint16_t kDiskWriteError = 101;
inline constexpr uint16_t kFileNotOpen = 103;
inline constexpr uint16_t kRangeCheck = 201;
inline constexpr uint16_t kHeapOverflow = 203;
inline constexpr uint16_t kInvalidPointer = 204;
}  // namespace fault

[[noreturn]] inline void RaiseFault(uint16_t code, uint16_t module, uint16_t line) {
  throw RuntimeFault{code, module, line};
}
// A fault over the file `name`, with the words that say what is wrong with it.
[[noreturn]] inline void RaiseFileFault(uint16_t code, uint16_t module, uint16_t line, std::string_view name,
                                        std::string_view words) {
  throw RuntimeFault{code, module, line, std::string(name) + ": " + std::string(words)};
}
