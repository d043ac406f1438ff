#pragma once
// The flags every program answers before it needs a terminal: --help (its usage on standard
// output) and --version (its name and version). Both end the program with status 0.
#include <optional>
#include <string_view>

namespace host {

struct ProgramAbout {
  std::string_view name;     // "vdesq"
  std::string_view version;  // the program's own version, "1.02a"
  std::string_view usage;    // the --help text, ending in a line end
};

// The project's version, the same for every program of the build.
std::string_view SuiteVersion();

// When the first argument is --help or --version, writes the answer to standard output and
// gives the exit status; otherwise nothing is written and nothing is given.
std::optional<int> AnswerProgramFlags(int argc, const char* const* argv, const ProgramAbout& about);

}  // namespace host
