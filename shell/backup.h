#pragma once
// vdesq --backup [DIR] [--port PORT] and vdesq --restore FILE [--port PORT] [--yes]: the
// synthesizer's memory into new files and back, each step checked, without the program's
// screen. The synthesizer is found as --probe finds it, and its programs and sequences travel
// as Bank Receive, Sequence Receive All, Bank Transmit and Sequence Transmit move them.
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct BackupIo {
  void (*out)(std::string_view text);  // one line for each file saved and checked (standard output)
  void (*err)(std::string_view text);  // progress, what was found, every failure (standard error)
  bool bar = false;                    // progress as a bar drawn again in place (a terminal)
  // A question on the terminal, true for yes; null: nobody there to ask.
  bool (*ask)(std::string_view question) = nullptr;
};

inline constexpr int kBackupDone = 0;     // everything saved (or restored) and checked
inline constexpr int kBackupFailed = 1;   // anything failed; what could be was still saved
inline constexpr int kBackupWrongUse = 2; // a wrong command line

// Both use the settings as they stand (VDESQ.CNF read by the caller).
// The arguments after --backup: [DIR] [--port PORT].
int BackupCommand(std::span<const std::string> args, const BackupIo& io, const std::string& procRoot = {});
// The arguments after --restore: FILE [--port PORT] [--yes].
int RestoreCommand(std::span<const std::string> args, const BackupIo& io, const std::string& procRoot = {});

}  // namespace shell
