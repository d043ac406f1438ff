// The environment block, built once from the host environment in the DOS layout.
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

}  // namespace dos
