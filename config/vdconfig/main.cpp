// VDCONFIG, the configuration program: edits VDESQ.CNF in the current directory.
#include <cstdio>
#include <memory>

#include "config/vdconfig/vdconfig.h"
#include "platform/host/program_flags.h"
#include "platform/host/real_clock.h"
#include "platform/host/terminal.h"
#include "platform/machine/machine.h"
#include "platform/machine/video.h"

namespace {

constexpr const char* kUsage =
    "Usage: vdconfig [-h | --help | --version]\n"
    "Edits VDESQ.CNF, the configuration of vdesq, in the current directory (it makes one\n"
    "when there is none): the MIDI interface, the program, bank, macro and sequence\n"
    "directories, the MIDI channel, beeping, screen writing, the start-up backup and the\n"
    "synthesizer model. Choose a number and type the new value; Q (or 0) leaves, asking\n"
    "whether to save. It needs a terminal of at least 80 x 25. See vdconfig(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (auto status = host::AnswerProgramFlags(argc, argv, {"vdconfig", vdconfig::kVdconfigVersion, kUsage})) return *status;
  std::unique_ptr<host::Host> terminalHost = terminal::Open();
  if (!terminalHost) {
    std::fputs("vdconfig: needs a terminal to run in\n", stderr);
    return 1;
  }
  host::UseRealClock();
  machine::SetHost(terminalHost.get());
  int status = 1;
  try {
    status = vdconfig::VdconfigMain();
  } catch (const machine::HostLost&) {
    // The terminal went away or the program was told to stop: nothing was saved.
  }
  // The last screen stays on the user's terminal, as it stayed on the PC's display.
  static host::Screen last;
  video::Snapshot(last);
  terminalHost->Finish(last);
  machine::SetHost(nullptr);
  return status;
}
