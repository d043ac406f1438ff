#include "platform/host/program_flags.h"

#include <cstdio>
#include <string>

namespace host {

std::string_view SuiteVersion() { return VD_SUITE_VERSION; }

std::optional<int> AnswerProgramFlags(int argc, const char* const* argv, const ProgramAbout& about) {
  if (argc < 2 || !argv[1]) return std::nullopt;
  std::string_view flag = argv[1];
  std::string text;
  if (flag == "--help") {
    text = about.usage;
  } else if (flag == "--version") {
    text.append(about.name).append(" ").append(about.version);
    text.append(" (Voxdesk: ESQ ").append(SuiteVersion()).append(")\n");
  } else {
    return std::nullopt;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace host
