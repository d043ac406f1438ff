#pragma once
// Banks that would be lost when the program ends without asking (the terminal hung up or went
// away, a stop signal, a fault with no terminal left to ask on) are written to new files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolbox/str.h"

namespace library {

// Where the rescue files went: the host path of each file written, in bank order, and the
// letters of the banks no place took.
struct RescueReport {
  std::vector<std::string> kept;
  std::string lost;
};

// The places that take rescue files when the bank directory takes none, as DOS directory
// names ending in "\": $XDG_STATE_HOME/voxdesk/ (when that is an absolute path), else
// ~/.local/state/voxdesk/, then the home directory, then $TMPDIR (else /tmp). The state
// directories are made when a file goes there, never the home directory they lie in.
std::vector<std::string> RescuePlaces();

// Writes every bank whose `saved` is 0 as a new bank file in the bank directory, or when no
// file can be made there in the first of RescuePlaces that takes one (the voxdesk directories
// made as needed): RESCUE_A.ESQ for bank A, RESC01_A.ESQ ... RESC99_A.ESQ when that name is
// taken. No existing file is written over or touched; nothing is shown on the screen.
RescueReport RescueBanks();

// The line that tells, after the terminal is given back, where the banks went or that they
// could not be kept; empty when there was nothing to keep.
std::string RescueLine(const RescueReport& report);

// A rescue file, when it was written (its DOS date and time), and the file name of the bank it
// holds: kept with the file apart from its bytes when it was written (empty for a bank that had
// no file), nothing when the file keeps no such note (written by hand, copied, or on a file
// system that keeps none).
struct RescueFile {
  toolbox::Str13 name;
  uint16_t date = 0, time = 0;
  std::optional<std::string> from;
};

// The rescue files (RESCUE_?.ESQ, RESC??_?.ESQ) of a DOS directory ("" is the current one,
// else ending in "\"), newest first (of one moment the later number first, then in byte
// order).
std::vector<RescueFile> RescueFilesIn(std::string_view directory);

// Says on the status rows which rescue files the bank directory holds, newest first, with a box
// under them that gives for each when it was written and which bank file it was rescued from
// (or that the bank had none); then the same for each other place that holds some.
void ShowRescueFiles();

}  // namespace library
