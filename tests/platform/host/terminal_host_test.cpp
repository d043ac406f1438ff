// The terminal host on a pseudo-terminal: what a present asks of the machine's waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/host/terminal.h"
#include "platform/host/termkeys.h"
#include "tests/support/testsupport.h"

// A scripted allocator: while `failAllocations` is set, every allocation through new fails.
// (Its new and delete are malloc and free, which the compiler cannot see pair.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
bool failAllocations = false;
}  // namespace

void* operator new(std::size_t size) {
  void* p = failAllocations ? nullptr : std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return failAllocations ? nullptr : std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Pty {
  int master = -1;
  std::unique_ptr<host::Host> host;

  // `answer`: what the terminal answers to the start-up queries; `xpixel` x `ypixel` the
  // window's size in pixels, as the terminal sets it.
  bool Open(const std::string& answer = "\x1b[?62c", int xpixel = 0, int ypixel = 0) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    const char* name = ::ptsname(master);
    if (!name) return false;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ws.ws_xpixel = static_cast<unsigned short>(xpixel);
    ws.ws_ypixel = static_cast<unsigned short>(ypixel);
    ::ioctl(master, TIOCSWINSZ, &ws);
    int out = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    int in = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (out < 0 || in < 0) return false;
    // The answer to the start-up query is waiting, as a terminal gives it.
    if (::write(master, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return false;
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

// The graphics screen: a sixel terminal (device attributes with 4) at the cell size of its
// window's pixels; an unchanged picture sends nothing and arms nothing, a changed one within
// the picture interval is held and asks for its wake-up, and the text screen takes the picture
// down. Forced to text, the same terminal gets characters.
struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 350, 0);
  std::vector<host::PictureText> texts;
  host::Picture Of(uint64_t version) {
    host::Picture p;
    p.pixels = pixels.data();
    p.width = 640;
    p.height = 350;
    p.background = 1;
    p.texts = &texts;
    p.version = version;
    return p;
  }
};

TEST(TerminalHost, APictureGoesOutOnlyWhenItChanges) {
  ::unsetenv("VDESQ_GRAPHICS");
  Pty pty;
  ASSERT_TRUE(pty.Open("\x1b[?62;4c", 484, 329));  // xterm's 6 x 13 cells and its border
  host::Host& h = *pty.host;
  pty.Drain();
  Picture pic;
  for (int x = 0; x < 640; ++x) pic.pixels[100 * 640 + x] = 15;
  ASSERT_TRUE(h.PresentPicture(pic.Of(1), true));
  std::string first = pty.Drain();
  EXPECT_NE(first.find("\x1b[?80h"), std::string::npos);
  EXPECT_NE(first.find("\x1bP0;1;0q\"1;1;480;325"), std::string::npos);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(h.PresentPicture(pic.Of(1), false));
    EXPECT_EQ(h.InputTimeoutMs(), -1) << i;
  }
  EXPECT_EQ(pty.Drain(), "");
  // A new version with the same pixels sends nothing either.
  EXPECT_TRUE(h.PresentPicture(pic.Of(2), true));
  EXPECT_EQ(pty.Drain(), "");
  // A change: drawn now, or held and drawn when its wake-up comes.
  pic.pixels[200 * 640 + 300] = 14;
  EXPECT_TRUE(h.PresentPicture(pic.Of(3), false));
  std::string part = pty.Drain();
  if (part.empty()) {
    // Held (the last picture is younger than the interval): a wake-up is asked for.
    EXPECT_GE(h.InputTimeoutMs(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(terminal::kPictureIntervalMs + 5));
    std::vector<host::Input> in;
    h.ReadInput(in);
    EXPECT_TRUE(in.empty());
    part = pty.Drain();
  }
  EXPECT_NE(part.find("\x1bP"), std::string::npos);
  EXPECT_LT(part.size(), first.size() / 4);
  EXPECT_EQ(h.InputTimeoutMs(), -1);
  // The window grows to cells of 7 x 15 pixels: the whole picture again at that size.
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ws.ws_xpixel = 564;
  ws.ws_ypixel = 379;
  ::ioctl(pty.master, TIOCSWINSZ, &ws);
  ::raise(SIGWINCH);
  std::vector<host::Input> in;
  h.ReadInput(in);
  ASSERT_FALSE(in.empty());
  EXPECT_EQ(in[0].kind, host::Input::kResize);
  // Drawn once the picture interval since the last draw is over.
  std::this_thread::sleep_for(std::chrono::milliseconds(terminal::kPictureIntervalMs + 5));
  h.ReadInput(in);
  std::string resized = pty.Drain();
  EXPECT_NE(resized.find("\x1b[2J\x1b[H\x1bP0;1;0q\"1;1;560;375"), std::string::npos);
  // Back to the text screen: the display mode reset, everything written again.
  h.Present(Filled('t'), false);
  std::string text = pty.Drain();
  EXPECT_NE(text.find("\x1b[?80l"), std::string::npos);
  EXPECT_NE(text.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(text.find(std::string(80, 't')), std::string::npos);
}

// Presents are paced (pictures to about 30 a second, text screens 60), but a change that comes
// an interval after the last one goes out in the same call, and so does every one of a run of
// changes coming at that pace, a little early or late (keys repeating at the pace of the
// pictures); only a quicker one is held. (Text screens here: the same pacing, quick to draw.)
TEST(TerminalHost, AChangeAfterAQuietIntervalIsDrawnAtOnce) {
  Pty pty;
  ASSERT_TRUE(pty.Open());
  host::Host& h = *pty.host;
  pty.Drain();
  host::Screen screen = Filled('a');
  auto start = std::chrono::steady_clock::now();
  h.Present(screen, false);
  EXPECT_NE(pty.Drain().find('a'), std::string::npos) << "the first screen at once";
  using std::chrono::microseconds;
  for (int i = 0; i < 16; ++i) {
    auto due = start + microseconds((i + 1) * terminal::kPresentIntervalMs * 1000 + (i % 2 ? 500 : -500));
    std::this_thread::sleep_until(due);
    // A wake-up this far behind (a busy machine) is no longer the pace: the run goes on from it.
    auto late = std::chrono::steady_clock::now() - due;
    if (late > microseconds(terminal::kPresentIntervalMs * 1000 / 2)) start += late;
    screen.cells[i] = 0x0700 | 'b';
    h.Present(screen, false);
    EXPECT_NE(pty.Drain().find('b'), std::string::npos) << "change " << i << " was held";
    EXPECT_EQ(h.InputTimeoutMs(), -1) << i;
  }
  // A change right after one: held, with a wake-up for it.
  screen.cells[100] = 0x0700 | 'c';
  h.Present(screen, false);
  EXPECT_EQ(pty.Drain(), "");
  EXPECT_GT(h.PresentWaitMs(), 0);
  EXPECT_GT(h.InputTimeoutMs(), 0);
}

// VDESQ_GLYPHS=lines: a frame goes to the terminal in single lines, for a font without double
// ones; without it, in the PC's own.
TEST(TerminalHost, VdesqGlyphsLinesSendsSingleLines) {
  for (const char* glyphs : {"lines", ""}) {
    ::setenv("VDESQ_GLYPHS", glyphs, 1);
    Pty pty;
    ASSERT_TRUE(pty.Open());
    pty.Drain();
    host::Screen screen = Filled(' ');
    screen.cells[0] = 0x07C9;  // a double corner
    pty.host->Present(screen, true);
    std::string out = pty.Drain();
    bool lines = *glyphs != 0;
    EXPECT_EQ(out.find("\xe2\x94\x8c") != std::string::npos, lines) << glyphs;   // U+250C
    EXPECT_EQ(out.find("\xe2\x95\x94") != std::string::npos, !lines) << glyphs;  // U+2554
  }
  ::unsetenv("VDESQ_GLYPHS");
}

TEST(TerminalHost, AForcedWayIsTakenWhateverTheTerminalAnswers) {
  struct Case {
    const char* forced;
    const char* expect;  // in what the picture sends
    bool shown;          // false: the caller shows blocks through the text screen
  };
  for (const Case& c : {Case{"text", "\x1b[1;1H\x1b[0;97;44m\xe2\xa0\x81", true}, Case{"kitty", "\x1b_Ga=T", true},
                        Case{"blocks", "", false}}) {
    ::setenv("VDESQ_GRAPHICS", c.forced, 1);
    Pty pty;
    ASSERT_TRUE(pty.Open("\x1b[?62;4c"));
    pty.Drain();
    Picture pic;
    pic.pixels[0] = 15;  // the first dot of the first cell
    host::PictureText t;
    t.x = 80;
    t.y = 70;
    t.width = 48;
    t.height = 8;
    t.inkLeft = 80, t.inkTop = 70, t.inkRight = 127, t.inkBottom = 77;
    t.colour = 14;
    t.text = "L1= 63";
    pic.texts.push_back(t);
    EXPECT_EQ(pty.host->PresentPicture(pic.Of(1), true), c.shown) << c.forced;
    std::string out = pty.Drain();
    if (c.shown) {
      EXPECT_NE(out.find(c.expect), std::string::npos) << c.forced;
    } else {
      EXPECT_EQ(out, "") << c.forced;
    }
    if (std::string(c.forced) == "text") {
      EXPECT_NE(out.find("L1= 63"), std::string::npos);
    }
  }
  ::unsetenv("VDESQ_GRAPHICS");
}

// A paste larger than one read: the terminal gives it a read at a time, reads nothing while
// the machine holds its keys (the bytes stay in the terminal's buffer and the descriptor does
// not wake for them), and gives the rest, the Enter at its end included, once let go.
TEST(TerminalHost, HeldKeysStayInTheTerminalUntilLetGo) {
  Pty pty;
  ASSERT_TRUE(pty.Open());
  host::Host& h = *pty.host;
  pty.Drain();
  std::string paste = std::string(5000, '7') + "\r";
  size_t written = 0, keys = 0;
  bool enter = false;
  auto readOnce = [&] {
    std::vector<host::Input> out;
    h.ReadInput(out);
    EXPECT_LE(out.size(), host::kLongestRead + termkeys::kLongestSequence);
    for (const host::Input& in : out) {
      if (in.kind != host::Input::kKey) continue;
      ++keys;
      enter = in.ch == 13;
    }
    return out.size();
  };
  auto write = [&] {
    ssize_t n = ::write(pty.master, paste.data() + written, paste.size() - written);
    if (n > 0) written += static_cast<size_t>(n);
  };
  write();
  EXPECT_GT(readOnce(), 0u);
  h.HoldKeys(true);
  write();
  pollfd p{h.InputDescriptor(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 20), 0) << "held keys wake nothing";
  EXPECT_EQ(readOnce(), 0u);
  h.HoldKeys(false);
  for (int i = 0; i < 1000 && !(written == paste.size() && keys == paste.size()); ++i) {
    write();
    if (readOnce() == 0) ::usleep(1000);
  }
  EXPECT_EQ(keys, paste.size());
  EXPECT_TRUE(enter) << "the last key is the Enter";
}

// SIGINT and SIGQUIT sent from outside, like SIGTERM and SIGHUP, reach the program as a
// hang-up (so that it keeps its unsaved banks), and the program ends by the same signal once
// the host is closed. Ctrl-C and Ctrl-\ typed at the keyboard stay keys.
TEST(TerminalHost, StopSignalsAreTakenAsAHangUpThenEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          Pty pty;
          if (!pty.Open()) std::_Exit(2);
          std::vector<host::Input> out;
          if (::write(pty.master, "\x03\x1c", 2) != 2) std::_Exit(3);
          for (int i = 0; i < 100 && out.size() < 2; ++i) {
            pty.host->ReadInput(out);
            ::usleep(1000);
          }
          if (out.size() != 2 || out[0].ch != 3 || out[1].ch != 27) std::_Exit(4);
          ::raise(sig);
          out.clear();
          pty.host->ReadInput(out);
          if (out.size() == 1 && out[0].kind == host::Input::kHangUp) std::fprintf(stderr, "kept\n");
          pty.host.reset();  // the program has kept its banks and closes the terminal
          std::_Exit(0);
        },
        ::testing::KilledBySignal(sig), "kept")
        << "signal " << sig;
  }
}

// The same request to end a second time, before the program has ended after the first, ends
// it at once, and takes with it the temporary of a file it had not finished: the old file, if
// there was one, stays as it was.
TEST(TerminalHost, TheSameStopSignalTwiceEndsAtOnceLeavingNoTemporary) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child works in the parent's directory
  testsupport::TempDir tmp;
  tmp.Write("OLD.VQA", "old");
  EXPECT_EXIT(
      {
        dos::internal::SetHostVariable("VDESQ_DRIVE_C", tmp.path().c_str());
        dos::ResetForTests();
        Pty pty;
        if (!pty.Open()) std::_Exit(2);
        uint16_t old = 0;
        uint16_t fresh = 0;
        uint16_t written = 0;
        if (dos::CreateReplacement("C:\\OLD.VQA", 0, old) != dos::kOk) std::_Exit(3);
        if (dos::CreateReplacement("C:\\NEW.VQA", 0, fresh) != dos::kOk) std::_Exit(4);
        if (dos::Write(old, "half", 4, written) != dos::kOk) std::_Exit(5);
        ::raise(SIGTERM);  // taken as a hang-up: the program would now keep what it has
        ::raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(tmp.Read("OLD.VQA"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"OLD.VQA"});
}

// A storm of resizes: at most one draw an interval (the text screen's and the picture's), and
// after it the screen at the size the window has at last.
TEST(TerminalHost, AResizeStormDrawsOnceAnInterval) {
  ::unsetenv("VDESQ_GRAPHICS");
  for (bool picture : {false, true}) {
    Pty pty;
    ASSERT_TRUE(pty.Open("\x1b[?62;4c", 484, 329));  // sixels: each whole picture clears first
    host::Host& h = *pty.host;
    Picture pic;
    if (picture) ASSERT_TRUE(h.PresentPicture(pic.Of(1), true));
    else h.Present(Filled('s'), true);
    int interval = picture ? terminal::kPictureIntervalMs : terminal::kPresentIntervalMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(interval + 5));
    pty.Drain();
    auto start = std::chrono::steady_clock::now();
    std::string storm, last;
    for (int i = 0; i < 200; ++i) {
      winsize ws{};
      ws.ws_col = static_cast<unsigned short>(90 + i % 40);
      ws.ws_row = 30;
      ::ioctl(pty.master, TIOCSWINSZ, &ws);
      ::raise(SIGWINCH);
      std::vector<host::Input> in;
      h.ReadInput(in);
      last = pty.Drain();
      storm += last;
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    auto draws = [](const std::string& out) {
      size_t n = 0;
      for (size_t at = out.find("\x1b[2J"); at != std::string::npos; at = out.find("\x1b[2J", at + 1)) ++n;
      return n;
    };
    // The first size is drawn at once; slots are counted from the draw before the storm, so the
    // next may come less than an interval after it; then one an interval.
    EXPECT_LE(draws(storm), 2 + static_cast<size_t>(took.count() / interval)) << "picture " << picture;
    // The last size is owed a draw, unless a slot came with the last resize itself (on a busy
    // machine the loop is slow enough for that): then it was drawn right there.
    bool owed = h.InputTimeoutMs() >= 0;
    if (!owed) {
      EXPECT_GE(draws(last), 1u) << "picture " << picture << ": the last size is neither drawn nor owed";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(interval + 5));
    std::vector<host::Input> in;
    h.ReadInput(in);
    EXPECT_EQ(draws(pty.Drain()), owed ? 1u : 0u) << "picture " << picture;
    EXPECT_EQ(h.InputTimeoutMs(), -1);
  }
}

// No memory for what goes to the terminal: the terminal is given back and counts as lost (a
// hang-up for the program, which then keeps its banks), and nothing is thrown at the program.
TEST(TerminalHost, NoMemoryForTheTerminalIsALostTerminal) {
  for (bool picture : {false, true}) {
    Pty pty;
    ASSERT_TRUE(pty.Open("\x1b[?62;4c", 484, 329));
    host::Host& h = *pty.host;
    pty.Drain();
    Picture pic;
    bool threw = false;
    failAllocations = true;
    try {
      if (picture) h.PresentPicture(pic.Of(1), true);
      else h.Present(Filled('m'), true);
    } catch (...) {
      threw = true;
    }
    failAllocations = false;
    EXPECT_FALSE(threw) << "picture " << picture;
    EXPECT_NE(pty.Drain().find("\x1b[?1049l"), std::string::npos) << "the terminal given back";
    std::vector<host::Input> in;
    h.ReadInput(in);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].kind, host::Input::kHangUp);
  }
}

}  // namespace
