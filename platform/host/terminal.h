#pragma once
// The user's terminal as the PC's display, keyboard and mouse.
//
// Opening it puts the terminal in raw mode on the alternate screen with mouse reports and the
// best keyboard reporting it answers for; every way out (Finish, destruction, exit, a fatal
// signal) gives it back as it was.
#include <memory>

#include "platform/machine/host_interface.h"

namespace terminal {

// Milliseconds a lone ESC waits for the rest of a sequence.
inline constexpr int kEscapeWaitMs = 50;
// Least milliseconds between two presents (about 60 a second).
inline constexpr int kPresentIntervalMs = 16;
// Least milliseconds between two pictures of the graphics screen (about 30 a second).
inline constexpr int kPictureIntervalMs = 33;
// Longest wait at start-up for the terminal's answer to our queries.
inline constexpr int kQueryWaitMs = 300;

// The controlling terminal, or null when the process has none. Only one may be open.
std::unique_ptr<host::Host> Open();
// The same on a terminal's descriptors (`in` non-blocking), which it owns from then on: for
// tests on a pseudo-terminal.
std::unique_ptr<host::Host> OpenOn(int in, int out);

// Sleeps until the host has input or its own wait (InputTimeoutMs) is over; for programs that
// drive a host without the machine.
void WaitForInput(const host::Host& host);

}  // namespace terminal
