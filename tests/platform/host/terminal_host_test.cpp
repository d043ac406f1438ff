// The terminal host on a pseudo-terminal: what a present asks of the machine's waits.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/host/terminal.h"

namespace {

struct Pty {
  int master = -1;
  std::unique_ptr<host::Host> host;

  bool Open() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    const char* name = ::ptsname(master);
    if (!name) return false;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ::ioctl(master, TIOCSWINSZ, &ws);
    int out = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    int in = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (out < 0 || in < 0) return false;
    // The answer to the start-up query is waiting, as a terminal gives it.
    const char answer[] = "\x1b[?62c";
    if (::write(master, answer, sizeof answer - 1) != static_cast<ssize_t>(sizeof answer - 1)) return false;
    ::setenv("TERM", "xterm", 1);
    host = terminal::OpenOn(in, out);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return host != nullptr;
  }
  // What the terminal was sent since the last call.
  std::string Drain() {
    std::string got;
    char buf[8192];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
  }
  ~Pty() {
    host.reset();
    if (master >= 0) ::close(master);
  }
};

host::Screen Filled(char c) {
  host::Screen s{};
  for (uint16_t& cell : s.cells) cell = static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(c));
  s.cursorStart = 6;
  s.cursorEnd = 7;
  return s;
}

TEST(TerminalHost, APresentWithNoChangeHoldsNothingAndArmsNoTimer) {
  Pty pty;
  ASSERT_TRUE(pty.Open());
  host::Host& h = *pty.host;
  EXPECT_EQ(h.PresentWaitMs(), 0);  // nothing drawn yet
  host::Screen a = Filled('a');
  h.Present(a, false);
  EXPECT_NE(pty.Drain().find('a'), std::string::npos);
  // The same screen again at once, many times, as a loop waiting for a key presents it.
  for (int i = 0; i < 5; ++i) {
    h.Present(a, false);
    EXPECT_EQ(h.InputTimeoutMs(), -1) << i;
  }
  EXPECT_EQ(pty.Drain(), "");
  // A change within the interval is held, and asks for its own wake-up.
  host::Screen b = a;
  b.cells[0] = 0x0700 | 'b';
  h.Present(b, false);
  if (h.PresentWaitMs() > 0) {
    EXPECT_GE(h.InputTimeoutMs(), 0);
    // Changed back before it was drawn: nothing is held any more.
    h.Present(a, false);
    EXPECT_EQ(h.InputTimeoutMs(), -1);
  }
  // Forced, a change goes out at once.
  h.Present(b, true);
  EXPECT_NE(pty.Drain().find('b'), std::string::npos);
  EXPECT_EQ(h.InputTimeoutMs(), -1);
}

}  // namespace
