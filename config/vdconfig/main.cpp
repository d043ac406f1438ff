// VDCONFIG, the configuration program: edits VDESQ.CNF in the current directory.
#include <cstdio>
#include <memory>

#include "config/vdconfig/vdconfig.h"
#include "platform/machine/machine.h"
#include "platform/host/real_clock.h"
#include "platform/host/terminal.h"
#include "platform/machine/video.h"

int main() {
  std::unique_ptr<host::Host> terminalHost = terminal::Open();
  if (!terminalHost) {
    std::fputs("vdconfig: needs a terminal to run in\n", stderr);
    return 1;
  }
  host::UseRealClock();
  machine::SetHost(terminalHost.get());
  int status = VdconfigMain();
  // The last screen stays on the user's terminal, as it stayed on the PC's display.
  static host::Screen last;
  video::Snapshot(last);
  terminalHost->Finish(last);
  machine::SetHost(nullptr);
  return status;
}
