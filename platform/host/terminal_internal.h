#pragma once
// The terminal's parts that terminal.cpp stands on: the way back from its modes (what every way
// out -- Finish, the exit hook, a fatal signal, a request to end -- needs to give the terminal
// back as it was, and the signal handlers that do it; terminal_restore.cpp) and the colours it
// shows (terminal_colours.cpp, the one file that includes terminfo's header).
#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

#include "platform/host/termrender.h"

namespace terminal::internal {

inline constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
inline constexpr int kFatalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);

// What the signal handlers and the exit hook need to give the terminal back: plain data, used
// only with async-signal-safe calls.
struct Restore {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  char text[256] = {};  // the bytes that turn our modes off
  size_t length = 0;
  int resizeWrite = -1;  // the self-pipe SIGWINCH (and a stop signal) writes to
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t stopSignal = 0;  // a stop signal came (OnStopSignal): the program is to end
  volatile sig_atomic_t lost = 0;        // a write to the terminal failed: it is gone
  struct sigaction previous[kFatalCount] = {};
  struct sigaction previousWinch = {};
  bool handlers = false;
  bool atexitHooked = false;
  bool open = false;  // a Terminal exists
};

extern Restore restore;

// All of `bytes`, waiting while the terminal takes no more; a failed write marks it lost.
void WriteAll(int fd, std::string_view bytes);
// Our modes off and the saved settings back, once until the terminal is taken again.
// Async-signal-safe.
void GiveBack();
// The handlers of the fatal signals, the stop signals (SIGHUP, SIGTERM, SIGINT, SIGQUIT) and
// SIGWINCH, and GiveBack at exit; RemoveHandlers puts the previous handlers back.
void InstallHandlers();
void RemoveHandlers();
// The settings of a raw terminal: every byte as typed, nothing done to what is written.
termios RawMode(const termios& saved);
// A shell with job control may leave its own process group in the foreground of the terminal;
// the terminal comes back to ours.
void TakeForeground();
// The colours the terminal shows: COLORTERM, else terminfo's count for TERM.
termrender::Colours ChooseColours(int fd);

}  // namespace terminal::internal
