#include "platform/host/program_flags.h"

#include <unistd.h>

#include <cstdio>

namespace host {

std::string_view SuiteVersion() { return VD_SUITE_VERSION; }

std::string UsageLine(const ProgramAbout& about, std::string_view what) {
  std::string line(about.name);
  line.append(": ").append(what).append(" (see ").append(about.name).append(" --help)\n");
  return line;
}

FlagVerdict ReadProgramFlags(int argc, const char* const* argv, const ProgramAbout& about) {
  for (int i = 1; i < argc && argv[i]; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "-?") return {FlagVerdict::kHelp, {}};
    if (arg == "--version") return {FlagVerdict::kVersion, {}};
    // A lone dash is a name (standard input, for the programs that read one), not a flag.
    if (arg.size() < 2 || arg[0] != '-') continue;
    const ProgramFlag* own = nullptr;
    for (const ProgramFlag& flag : about.flags)
      if (flag.name == arg) own = &flag;
    if (own) {
      if (own->takesValue && ++i >= argc) {
        return {FlagVerdict::kRefused, UsageLine(about, std::string(arg) + " needs a value")};
      }
      continue;
    }
    if (arg[1] != '-' && about.isSwitch && about.isSwitch(arg)) continue;
    return {FlagVerdict::kRefused, UsageLine(about, "unknown option " + std::string(arg))};
  }
  return {};
}

std::optional<int> AnswerProgramFlags(int argc, const char* const* argv, const ProgramAbout& about) {
  FlagVerdict verdict = ReadProgramFlags(argc, argv, about);
  std::string text;
  switch (verdict.kind) {
    case FlagVerdict::kRun: return std::nullopt;
    case FlagVerdict::kRefused:
      std::fputs(verdict.refusal.c_str(), stderr);
      return 2;
    case FlagVerdict::kHelp: text = about.usage; break;
    case FlagVerdict::kVersion:
      text.append(about.name).append(" ").append(about.version);
      text.append(" (Voxdesk: ESQ ").append(SuiteVersion()).append(")\n");
      break;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

bool AskingOnTerminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1; }

bool AskOnTerminal(std::string_view question) {
  std::fwrite(question.data(), 1, question.size(), stderr);
  std::fflush(stderr);
  char line[64] = {};
  if (!std::fgets(line, sizeof line, stdin)) {
    std::fputc('\n', stderr);
    return false;
  }
  return line[0] == 'y' || line[0] == 'Y';
}

}  // namespace host
