// The teletype stream over the host's standard input and output.
#include "platform/host/teletype.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "platform/dos/dos.h"

namespace teletype {
namespace {

struct TeletypeState {
  bool started = false;
  bool outTerminal = false;
  bool outputMapsLineFeed = false;  // the terminal itself turns "\n" into "\r\n"
  bool inTerminal = false;
  int echoFd = -1;       // where a terminal line read echoes when output is not the terminal
  int column = 1;
  int row = 1;
  bool toErrors = false;  // writing to standard error (ToErrors)
  int otherColumn = 1;    // the column of the stream not written to now
  uint8_t colour = kLightGrey;
  std::string pending;   // output not yet written
  int pushback = -1;     // one byte of input read ahead
  bool skipLineEnd = false;
  bool inputEnded = false;
};

TeletypeState state;

// Kept apart from the state: the signal handlers read them.
struct termios savedModes;
volatile sig_atomic_t haveSavedModes = 0;
volatile sig_atomic_t rawActive = 0;
volatile sig_atomic_t colourDirty = 0;

const int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to write to; the text is lost, the program goes on
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Emit(std::string_view s) {
  state.pending.append(s);
  if (state.pending.size() >= 4096) Flush();
}

void EnterRaw() {
  if (!haveSavedModes) return;
  struct termios raw = savedModes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  rawActive = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void LeaveRaw() {
  if (!rawActive) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  rawActive = 0;
}

void OnSignal(int sig) {
  if (rawActive) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  if (colourDirty) {
    static const char reset[] = "\x1b[0m";
    (void)!::write(STDOUT_FILENO, reset, sizeof reset - 1);
  }
  // A conversion cut short leaves the old file as it was and no temporary beside it.
  if (sig != SIGTSTP) dos::RemoveOpenTemporaries();
  // Let the signal do what it would have done: end the program, or stop it.
  std::signal(sig, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  std::raise(sig);
  // Back from a stop: take the terminal again as it was taken.
  std::signal(sig, OnSignal);
  if (rawActive) {
    struct termios raw = savedModes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
}

void InstallHandlers() {
  for (int sig : kHandledSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = OnSignal;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
  }
}

// One byte of input, or -1 at its end.
int NextByte() {
  if (state.pushback >= 0) {
    int b = state.pushback;
    state.pushback = -1;
    return b;
  }
  for (;;) {
    unsigned char c;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

// A plain byte stream: carriage returns are dropped, so scripts written either way read alike.
int NextPlainByte() {
  int b;
  do b = NextByte();
  while (b == '\r');
  return b;
}

// Throws away what a terminal sent together with an ESC (the rest of a key's sequence).
void DrainPending() {
  struct termios quick = savedModes;
  quick.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quick.c_cc[VMIN] = 0;
  quick.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &quick);
  unsigned char c;
  while (::read(STDIN_FILENO, &c, 1) == 1) {
  }
  EnterRaw();
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Echo of what is typed into a terminal line read.
void Echo(std::string_view s, int columns) {
  if (state.outTerminal) {
    Emit(s);
    state.column += columns;
    Flush();
  } else if (state.echoFd >= 0) {
    WriteAll(state.echoFd, s.data(), s.size());
  }
}

char KeyFromByte(int b) {
  if (b == '\n' || b == '\r') return kEnter;
  return static_cast<char>(b);
}

}  // namespace

void Start() {
  if (state.started) return;
  state = TeletypeState{};
  state.started = true;
  state.outTerminal = isatty(STDOUT_FILENO) == 1;
  state.inTerminal = isatty(STDIN_FILENO) == 1;
  struct termios outModes;
  if (state.outTerminal && tcgetattr(STDOUT_FILENO, &outModes) == 0)
    state.outputMapsLineFeed = (outModes.c_oflag & OPOST) && (outModes.c_oflag & ONLCR);
  if (state.inTerminal && tcgetattr(STDIN_FILENO, &savedModes) == 0) {
    haveSavedModes = 1;
  } else {
    state.inTerminal = false;
  }
  if (state.inTerminal && !state.outTerminal && isatty(STDERR_FILENO) == 1) state.echoFd = STDERR_FILENO;
  if (state.inTerminal || state.outTerminal) InstallHandlers();
}

void Finish() {
  ToErrors(false);
  if (state.outTerminal && state.colour != kLightGrey) Emit("\x1b[0m");
  Flush();
  LeaveRaw();
  colourDirty = 0;
  state.colour = kLightGrey;
}

bool OutputIsTerminal() { return state.outTerminal; }

namespace {
// Sequences go only to a terminal on standard output, never into the error stream.
bool ToTerminal() { return state.outTerminal && !state.toErrors; }
}  // namespace

void ToErrors(bool on) {
  if (on == state.toErrors) return;
  Flush();
  state.toErrors = on;
  std::swap(state.column, state.otherColumn);
}

void Flush() {
  if (state.pending.empty()) return;
  WriteAll(state.toErrors ? STDERR_FILENO : STDOUT_FILENO, state.pending.data(), state.pending.size());
  state.pending.clear();
}

void Write(std::string_view text) {
  std::string safe(text);
  int columns = 0;
  for (char& c : safe) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';  // no control byte reaches the stream as text
    if (!IsContinuationByte(c)) ++columns;
  }
  Emit(safe);
  state.column += columns;
}

void SetColour(uint8_t colour) {
  if (state.toErrors) return;
  colour &= 0x0F;
  if (colour == state.colour) return;
  state.colour = colour;
  if (!state.outTerminal) return;
  // PC colours are blue-green-red, ANSI colours red-green-blue. Light grey is the terminal's
  // own foreground and white its bright form, so both read on any background.
  static const char kAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  std::string seq;
  if (colour == kLightGrey) {
    seq = "\x1b[0m";
  } else if (colour == kWhite) {
    seq = "\x1b[0;1m";
  } else {
    seq = "\x1b[0;";
    if (colour & 8) seq += "1;";
    seq += '3';
    seq += kAnsi[colour & 7];
    seq += 'm';
  }
  Emit(seq);
  colourDirty = colour != kLightGrey;
}

void Bell() {
  // A bell byte has no place in a log; only a terminal rings.
  if (ToTerminal()) Emit("\a");
}

void LineEnd() {
  Emit(ToTerminal() && !state.outputMapsLineFeed ? "\r\n" : "\n");
  state.column = 1;
  if (!state.toErrors) ++state.row;
}

void CarriageReturn() {
  if (ToTerminal()) {
    Emit("\r");
  } else if (state.column > 1) {
    Emit("\n");
  }
  state.column = 1;
}

void ClearToEndOfLine() {
  if (ToTerminal()) Emit("\x1b[K");
}

void ClearScreen() {
  if (ToTerminal()) {
    Emit("\x1b[H\x1b[2J");
  } else if (state.column > 1) {
    Emit("\n");
  }
  state.column = 1;
  state.row = 1;
}

void GoToXY(int column, int row) {
  if (column < 1) column = 1;
  if (row < 1) row = 1;
  if (ToTerminal()) {
    if (row < state.row) {
      Emit("\x1b[" + std::to_string(state.row - row) + "A");
    } else if (row > state.row) {
      for (int i = state.row; i < row; ++i) Emit(state.outputMapsLineFeed ? "\n" : "\r\n");
      state.column = 1;
    }
    if (column != state.column) {
      Emit("\r");
      if (column > 1) Emit("\x1b[" + std::to_string(column - 1) + "C");
    }
  } else {
    int at = state.column;
    if (row > state.row) {
      for (int i = state.row; i < row; ++i) Emit("\n");
      at = 1;
    } else if (row < state.row || column < state.column) {
      if (at > 1) Emit("\n");
      at = 1;
    }
    if (column > at) Emit(std::string(static_cast<std::size_t>(column - at), ' '));
  }
  state.column = column;
  state.row = row;
}

int WhereX() { return state.column; }
int WhereY() { return state.row; }

char ReadKey() {
  if (state.inTerminal) {
    EnterRaw();  // before the question shows, so that no key is echoed by the terminal
    Flush();
    int b = NextByte();
    if (b == kEsc) DrainPending();
    LeaveRaw();
    if (b < 0) {
      state.inputEnded = true;
      return kEsc;
    }
    return KeyFromByte(b);
  }
  Flush();
  int b = NextPlainByte();
  if (state.skipLineEnd && b == '\n') b = NextPlainByte();
  state.skipLineEnd = false;
  if (b < 0) {
    state.inputEnded = true;
    return kEsc;
  }
  // A key answered on a line of its own takes its line end with it.
  if (b != '\n') state.skipLineEnd = true;
  return KeyFromByte(b);
}

bool ReadLine(std::string& line, std::size_t maxLength) {
  line.clear();
  if (state.inTerminal) {
    EnterRaw();
    Flush();
    bool ended = false;
    for (;;) {
      int b = NextByte();
      if (b < 0 || (b == 4 && line.empty())) {  // end of input, or Ctrl-D on an empty line
        ended = true;
        break;
      }
      if (b == '\r' || b == '\n') break;
      if (b == 8 || b == 0x7F) {
        if (line.empty()) continue;
        while (!line.empty() && IsContinuationByte(line.back())) line.pop_back();
        line.pop_back();
        if (state.outTerminal) state.column -= 2;  // Echo adds the one it writes back
        Echo("\b \b", 1);
        continue;
      }
      if (b == kEsc) {
        DrainPending();
        continue;
      }
      if (b < 0x20) continue;
      char c = static_cast<char>(b);
      if (IsContinuationByte(c)) {
        if (!line.empty()) {
          line += c;
          Echo(std::string_view(&c, 1), 0);
        }
        continue;
      }
      std::size_t count = 0;
      for (char x : line) count += IsContinuationByte(x) ? 0 : 1;
      if (count >= maxLength) continue;
      line += c;
      Echo(std::string_view(&c, 1), 1);
    }
    LeaveRaw();
    if (ended && line.empty()) {
      state.inputEnded = true;
      return false;
    }
    return true;
  }
  Flush();
  int b = NextPlainByte();
  if (state.skipLineEnd && b == '\n') b = NextPlainByte();
  state.skipLineEnd = false;
  if (b < 0) {
    state.inputEnded = true;
    return false;
  }
  while (b >= 0 && b != '\n') {
    if (line.size() < maxLength) line += static_cast<char>(b);
    b = NextPlainByte();
  }
  if (b < 0) state.inputEnded = true;
  return true;
}

bool InputEnded() { return state.inputEnded; }

}  // namespace teletype
