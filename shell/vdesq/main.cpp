// vdesq: the librarian on the user's terminal. The closing banner stays on the normal screen.
#include <cstdio>
#include <memory>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  std::unique_ptr<host::Host> terminalHost = terminal::Open();
  if (!terminalHost) {
    std::fputs("vdesq: needs a terminal to run in\n", stderr);
    return 1;
  }
  machine::SetHost(terminalHost.get());
  int status = VdesqMain(argc - 1, argv + 1);
  static host::Screen final;
  video::Snapshot(final);
  terminalHost->Finish(final);
  machine::SetHost(nullptr);
  return status;
}
