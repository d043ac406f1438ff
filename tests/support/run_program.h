#pragma once
// Runs a program as a child process, for the tests that drive a whole program.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
  int status = -1;      // exit status; 128 + the signal when a signal ended it
  std::string output;   // everything written to standard output
  std::string errors;   // everything written to standard error
};

// Starts `program` with `args` in `workingDir`, gives it `input` on standard input (then end
// of input) and waits for it to end. A program still running after `limitSeconds` is killed
// (status 128 + SIGKILL) so that a hang fails the test instead of stopping the suite.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir, const std::string& input = "",
                      int limitSeconds = 60);

}  // namespace testsupport

namespace testsupport {

// The same with a pseudo-terminal as the program's standard input, output and error (its
// echo off, so that only what the program writes comes back). The steps are typed in turn,
// each as soon as its text has appeared in the output (after the previous step's), so a key
// arrives when the program is asking for it (after the step's `first`, which stands in for
// another program acting meanwhile). When `signalAfter` is not empty, the program gets
// `signal` once that text has appeared. `terminalCanonical` tells whether the terminal was in
// canonical mode after the run.
struct TerminalStep {
  std::string waitFor;
  std::string send;
  std::function<void()> first = nullptr;  // done once the text has appeared, before the keys go
};
struct TerminalRun {
  int status = -1;
  std::string output;
  bool terminalCanonical = false;
};
TerminalRun RunProgramInTerminal(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& workingDir, const std::vector<TerminalStep>& steps,
                                 const std::string& signalAfter = "", int signal = 0, int limitSeconds = 60);

}  // namespace testsupport
