// The environment block, built once from the host environment in the DOS layout.
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/dos/dos.h"

extern char** environ;

namespace dos {

const char* GetEnvironmentBlock() {
  static std::string block;
  block.clear();
  for (char** e = environ; e && *e; ++e) {
    if (**e == '\0') continue;  // an empty string would end the block early
    block += *e;
    block += '\0';
  }
  block += '\0';
  return block.c_str();
}

std::string ProgramFileDirectory() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string file(path, static_cast<std::size_t>(n));
  std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace dos
