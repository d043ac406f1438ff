#pragma once
// Running another program (the DOS shell's command interpreter) with the terminal handed to it.
//
// The program is started directly with the arguments given: nothing is handed to a shell to
// interpret. A name without a "/" is looked up along PATH. While it runs the host gives the
// terminal back (Host::Suspend), the program reads and writes the real terminal, and the
// interrupt and quit keys reach only the program; afterwards the host takes the terminal again
// (Host::Resume). A hang-up or a request to end (SIGHUP, SIGTERM, SIGINT or SIGQUIT not typed
// on the terminal) while it runs goes on to the handler that was there before, hangs up the
// program and the job in the terminal's foreground, and ends the wait at once: the caller
// keeps what would be lost while the program ends on its own.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace exec {

// Runs `program` with `args` (not counting the program's own name) and waits for it to end.
// `notice`, when not empty, is written on the terminal (a line) once it has been handed over,
// before the program starts. Returns the DOS error code of the start: 0 when the program ran
// (`exitStatus` then holds its exit status, 128 + the signal when a signal ended it),
// kFileNotFound when there is no such program, kInsufficientMemory when no process could be
// made, kAccessDenied when it may not be run, another code for anything else.
dos::Error RunProgram(std::string_view program, const std::vector<std::string>& args, int& exitStatus,
                      std::string_view notice = {});

}  // namespace exec
