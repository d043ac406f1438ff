#pragma once
// The command line every program reads before it needs a terminal: --help, -h and -? (its usage
// on standard output), --version (its name and version), and a refusal of any --word or -word
// that is none of the program's own. The program's DOS switches (/X) and plain arguments pass.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// One of a program's own --options; a value, when it takes one, is the next argument.
struct ProgramFlag {
  std::string_view name;  // "--list-midi"
  bool takesValue = false;
};

struct ProgramAbout {
  std::string_view name;     // "vdesq"
  std::string_view version;  // the program's own version, "1.02a"
  std::string_view usage;    // the --help text, ending in a line end
  std::span<const ProgramFlag> flags = {};
  // The program's own switches written with a dash ("-C" for "/C"); null: it has none.
  bool (*isSwitch)(std::string_view arg) = nullptr;
};

// The project's version, the same for every program of the build.
std::string_view SuiteVersion();

struct FlagVerdict {
  enum Kind { kRun, kHelp, kVersion, kRefused } kind = kRun;
  std::string refusal;  // kRefused: the one line for standard error, its line end included
};

// The arguments argv[1..] in order: the first help or version flag, or the first argument that
// starts with a dash and is neither a flag nor a switch of the program, decides.
FlagVerdict ReadProgramFlags(int argc, const char* const* argv, const ProgramAbout& about);

// The line for standard error when the command line is wrong: "vdesq: WHAT (see vdesq --help)".
std::string UsageLine(const ProgramAbout& about, std::string_view what);

// Answers help and version on standard output (status 0, or 1 when the write fails) and a wrong
// command line on standard error (status 2); gives nothing when the program is to run.
std::optional<int> AnswerProgramFlags(int argc, const char* const* argv, const ProgramAbout& about);

// For commands that run without the program's screen: whether standard input and standard
// error are both a terminal (someone is there to answer and to watch a bar), and a question
// asked there: `question` on standard error, one line read from standard input; true for an
// answer that begins with y or Y.
bool AskingOnTerminal();
bool AskOnTerminal(std::string_view question);

}  // namespace host
