// vdesq: the librarian on the user's terminal. The closing banner stays on the normal screen.
#include <cstdio>
#include <memory>

#include "platform/machine/host_interface.h"
#include "platform/machine/machine.h"
#include "platform/host/real_clock.h"
#include "platform/host/terminal.h"
#include "platform/machine/video.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  std::unique_ptr<host::Host> terminalHost = terminal::Open();
  if (!terminalHost) {
    std::fputs("vdesq: needs a terminal to run in\n", stderr);
    return 1;
  }
  host::UseRealClock();
  machine::SetHost(terminalHost.get());
  int status = VdesqMain(argc - 1, argv + 1);
  static host::Screen final;
  video::Snapshot(final);
  terminalHost->Finish(final);
  machine::SetHost(nullptr);
  return status;
}
