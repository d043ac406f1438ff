// The colours the terminal shows, from its environment and terminfo.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/host/terminal_internal.h"

// terminfo's header defines a macro for every capability name; this file holds nothing else
// that one of them could meet.
#include <term.h>

namespace terminal::internal {

namespace {

// The number of colours terminfo gives for TERM (0 when unknown); 1 << 24 for direct colour.
int TerminfoColours(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != 0) return 0;  // 0 is OK
  int colours = tigetnum(const_cast<char*>("colors"));
  int rgb = tigetflag(const_cast<char*>("RGB"));
  del_curterm(cur_term);
  cur_term = nullptr;
  if (rgb > 0) return 1 << 24;
  return colours > 0 ? colours : 0;
}

}  // namespace

termrender::Colours ChooseColours(int fd) {
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return termrender::Colours::kDirect;
  const char* term = std::getenv("TERM");
  std::string_view name = term ? term : "";
  if (name == "linux") return termrender::Colours::k16;  // its palette is the VGA's
  int colours = TerminfoColours(fd);
  if (colours >= (1 << 24)) return termrender::Colours::kDirect;
  if (colours >= 256 || name.find("256color") != std::string_view::npos) return termrender::Colours::k256;
  return termrender::Colours::k16;
}

}  // namespace terminal::internal
