#include "platform/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/cp437.h"
#include "platform/host/kitty.h"
#include "platform/host/termgraphics.h"
#include "platform/host/terminal_internal.h"
#include "platform/host/termkeys.h"
#include "platform/host/termrender.h"

namespace terminal {
namespace {

using namespace internal;
using Clock = std::chrono::steady_clock;

constexpr int kInputLookMs = 2;
constexpr uint8_t kCtrlZ = 26;  // the key that suspends
// How early a present may come for its slot and still be drawn at once.
constexpr auto kPaceSlack = std::chrono::milliseconds(2);

int ElapsedMs(Clock::time_point since, Clock::time_point now) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count());
}

class Terminal final : public host::Host {
 public:
  Terminal(int in, int out) : in_(in), out_(out) {}

  ~Terminal() override {
    if (!finished_) GiveBack();
    RemoveHandlers();
    restore.resizeWrite = -1;
    if (epoll_ >= 0) ::close(epoll_);
    if (pipe_[0] >= 0) ::close(pipe_[0]);
    if (pipe_[1] >= 0) ::close(pipe_[1]);
    ::close(in_);
    ::close(out_);
    restore.open = false;
    // A program stopped by a signal ends by it, once it has kept what it had to keep.
    if (int sig = restore.stopSignal) {
      // Replacements still open when the host went (a macro being recorded, a printout to a file)
      // are given up: the old files stay as they were.
      dos::RemoveOpenTemporaries();
      ::signal(sig, SIG_DFL);
      ::raise(sig);
    }
  }

  bool Start() {
    if (::tcgetattr(out_, &restore.saved) != 0) return false;
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) return false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = in_;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, in_, &ev) != 0) return false;
    ev.data.fd = pipe_[0];
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, pipe_[0], &ev) != 0) return false;

    const char* term = std::getenv("TERM");
    linuxConsole_ = term && std::strcmp(term, "linux") == 0;
    // A font without double lines or arrows (an ISO 8859-1 font in xterm) is asked for plainer
    // glyphs: VDESQ_GLYPHS=lines or ascii.
    const char* glyphs = std::getenv("VDESQ_GLYPHS");
    cp437::UseGlyphs(cp437::GlyphsNamed(glyphs ? glyphs : ""));
    colours_ = ChooseColours(out_);
    shown_.linuxConsole = linuxConsole_;
    restore.fd = out_;
    restore.lost = 0;
    restore.resizeWrite = pipe_[1];
    InstallHandlers();
    TakeTerminal();
    Query();
    return true;
  }

  void Present(const host::Screen& screen, bool force) override {
    last_ = screen;
    haveLast_ = true;
    if (finished_ || suspended_ || Gone()) return;
    if (pictureUp_) TakeDownPicture();
    // What is on the terminal already holds nothing back and asks for no later draw.
    if (!force && presented_ && screen == drawn_ && !redrawOwed_) {
      held_ = false;
      return;
    }
    Clock::time_point now = Clock::now();
    if (!force && !Due(now)) {
      held_ = true;
      return;
    }
    Draw(now);
  }

  int PresentWaitMs() const override {
    if (finished_ || suspended_) return 0;
    return MsUntilDue(Clock::now());
  }

  bool PresentPicture(const host::Picture& picture, bool force) override {
    if (graphics_.mode == termgraphics::Mode::kBlocks || TooSmall()) return false;
    picture_ = picture;
    // The first picture replaces the text screen at once.
    if (!pictureUp_) presented_ = false;
    pictureUp_ = true;
    if (finished_ || suspended_ || Gone()) return true;
    // An unchanged picture sends nothing and wants no later wake-up.
    if (!termgraphics::Changed(graphics_, picture)) {
      held_ = false;
      return true;
    }
    Clock::time_point now = Clock::now();
    if (!force && !Due(now)) {
      held_ = true;
      return true;
    }
    Draw(now);
    return true;
  }

  int InputDescriptor() const override { return epoll_; }

  // Asked between waits, often while a transfer runs: a look that found nothing stands for
  // kInputLookMs, so a busy loop does not make a system call at every key check.
  bool InputWaiting() override {
    Clock::time_point now = Clock::now();
    if (lookedQuiet_ && now - quietAt_ < std::chrono::milliseconds(kInputLookMs)) return false;
    pollfd p{epoll_, POLLIN, 0};
    bool waiting = ::poll(&p, 1, 0) > 0;
    lookedQuiet_ = !waiting;
    quietAt_ = now;
    return waiting;
  }

  int InputTimeoutMs() const override {
    Clock::time_point now = Clock::now();
    int wait = -1;
    auto consider = [&](int ms) {
      if (ms < 0) ms = 0;
      if (wait < 0 || ms < wait) wait = ms;
    };
    // Held keys are no quiet gap: the rest of a sequence may wait in the terminal's buffer.
    if (termkeys::Pending(decoder_) && !keysHeld_) consider(kEscapeWaitMs - ElapsedMs(lastByte_, now));
    if (held_) consider(MsUntilDue(now));
    return wait;
  }

  void ReadInput(std::vector<host::Input>& out) override {
    out.insert(out.end(), queued_.begin(), queued_.end());
    queued_.clear();
    if (finished_) return;
    if (Gone()) {
      // Told once; nothing more is read or shown.
      if (!hungUp_) {
        hungUp_ = true;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, in_, nullptr);
        host::Input in{};
        in.kind = host::Input::kHangUp;
        out.push_back(in);
      }
      return;
    }
    char drain[64];
    while (::read(pipe_[0], drain, sizeof drain) > 0) {
    }
    if (restore.resized) {
      restore.resized = 0;
      host::Input in{};
      in.kind = host::Input::kResize;
      out.push_back(in);
      if (!suspended_) {
        // Redrawn when the interval since the last draw is over, so that a storm of resizes
        // costs one draw an interval, at the size the window has by then.
        MeasureSize();
        if (pictureUp_) {
          graphics_.valid = false;
          // The font may have changed with the window.
          askCellSize_ = graphics_.mode != termgraphics::Mode::kText;
        }
        redrawOwed_ = true;
        held_ = haveLast_ || pictureUp_;
      }
    }
    if (suspended_) return;
    std::size_t fresh = out.size();
    if (!keysHeld_) ReadBytes(out);
    Clock::time_point now = Clock::now();
    if (termkeys::Pending(decoder_) && !keysHeld_ && ElapsedMs(lastByte_, now) >= kEscapeWaitMs)
      termkeys::Flush(decoder_, out);
    TakeCtrlZ(out, fresh);
    DropUnseen(out, fresh);
    if (decoder_.cellWidth > 0 && pictureUp_) {
      termgraphics::SetCellSize(graphics_, decoder_.cellWidth, decoder_.cellHeight);
      if (!graphics_.valid) held_ = true;
    }
    if (held_ && (haveLast_ || pictureUp_) && Due(now)) Draw(now);
  }

  // While the machine's key queue is full the terminal is not read: its bytes wait in the
  // terminal's buffer (and a terminal whose buffer is full stops sending), and the descriptor
  // wakes only for a resize or a stop signal.
  void HoldKeys(bool held) override {
    if (held == keysHeld_) return;
    keysHeld_ = held;
    if (hungUp_) return;
    if (held) {
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, in_, nullptr);
    } else {
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = in_;
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, in_, &ev);
    }
    lookedQuiet_ = false;
  }

  void Bell() override {
    if (!suspended_ && !finished_ && !Gone()) WriteAll(out_, "\a");
  }

  void Suspend() override {
    if (suspended_ || finished_) return;
    suspended_ = true;
    WriteAll(out_, "\x1b[0m\x1b[2J\x1b[H");
    GiveBack();
  }

  void Resume() override {
    if (!suspended_ || finished_ || Gone()) return;
    suspended_ = false;
    TakeForeground();
    TakeTerminal();
    if (haveLast_) Draw(Clock::now());
  }

  void Finish(const host::Screen& screen) override {
    if (finished_) return;
    if (Gone()) {
      // Given back already (or nowhere to give back to): no closing screen.
      finished_ = true;
      RemoveHandlers();
      return;
    }
    try {
      std::string out = "\x1b[0m\x1b[2J\x1b[H";
      if (suspended_) out.clear();
      out.append(restore.text, restore.length);
      termrender::RenderLines(screen, colours_, out);
      restore.active = 0;
      WriteAll(out_, out);
    } catch (const std::bad_alloc&) {
      // The terminal back as it was, without the closing screen.
    }
    GiveBack();
    ::tcsetattr(out_, TCSADRAIN, &restore.saved);
    finished_ = true;
    RemoveHandlers();
  }

 private:
  static bool Gone() { return restore.stopSignal || restore.lost; }

  // No memory for what the terminal is to be sent: the terminal is given back as it was and
  // counts as lost, so that the program keeps its banks and ends as at a hang-up.
  static void LoseTerminal() {
    GiveBack();
    restore.lost = 1;
  }

  // While the too-small notice hides the screen, what is typed would act unseen: keys and mouse
  // actions from `from` on are dropped, with a bell for the keys, all but Ctrl-\ (Ctrl-ESC),
  // which still abandons what runs.
  void DropUnseen(std::vector<host::Input>& out, std::size_t from) {
    if (!TooSmall()) return;
    bool keyDropped = false;
    std::size_t kept = from;
    for (std::size_t i = from; i < out.size(); ++i) {
      const host::Input& in = out[i];
      bool abandon = in.kind == host::Input::kKey && in.ch == 27 && (in.flags & host::kCtrl);
      if (in.kind == host::Input::kKey && !abandon) keyDropped = true;
      if (in.kind == host::Input::kMouse || (in.kind == host::Input::kKey && !abandon)) continue;
      out[kept++] = in;
    }
    out.resize(kept);
    if (keyDropped) WriteAll(out_, "\a");
  }

  // Raw mode, the alternate screen, mouse reports and the keyboard protocol.
  void TakeTerminal() {
    termios raw = RawMode(restore.saved);
    ::tcsetattr(out_, TCSADRAIN, &raw);
    std::string on = "\x1b[?1049h\x1b[?1000h\x1b[?1003h\x1b[?1006h";
    if (kitty_) on += "\x1b[>1u";
    else if (!linuxConsole_ && queried_) on += "\x1b[>4;1m";
    SetRestoreText();
    restore.active = 1;
    WriteAll(out_, on);
    termrender::Resize(shown_, 0, 0);
    MeasureSize();
  }

  void SetRestoreText() {
    std::string off;
    // Pictures still up when the program ends (at a signal): every image on our screen deleted.
    if (graphics_.mode == termgraphics::Mode::kKitty) off += "\x1b_Ga=d,d=A,q=2\x1b\\";
    if (graphics_.mode == termgraphics::Mode::kSixel) off += "\x1b[?80l";
    if (kitty_) off += "\x1b[<u";
    else if (!linuxConsole_) off += "\x1b[>4m";
    off += "\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[0m";
    off += linuxConsole_ ? "\x1b[?0c" : "\x1b[0 q";
    off += "\x1b[?25h\x1b[?1049l";
    std::memcpy(restore.text, off.data(), off.size());
    restore.length = off.size();
  }

  // Asks for the kitty keyboard flags, then the primary device attributes that every terminal
  // answers; a terminal with the kitty protocol answers the first before the second.
  void Query() {
    // Then whether it shows kitty graphics and its cell size in pixels.
    // tmux and GNU screen take the kitty query for a title (and show no images anyway).
    const char* term = std::getenv("TERM");
    std::string_view name = term ? term : "";
    bool multiplexer = std::getenv("TMUX") || name.rfind("screen", 0) == 0 || name.rfind("tmux", 0) == 0;
    std::string query = linuxConsole_ ? "\x1b[c"
                        : multiplexer ? "\x1b[?u\x1b[16t\x1b[c"
                                      : std::string("\x1b[?u") + kitty::kQuery + "\x1b[16t\x1b[c";
    WriteAll(out_, query);
    Clock::time_point start = Clock::now();
    while (!decoder_.sawAttributes) {
      int left = kQueryWaitMs - ElapsedMs(start, Clock::now());
      if (left <= 0) break;
      pollfd p{in_, POLLIN, 0};
      int n = ::poll(&p, 1, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Keys typed meanwhile wait for the machine, as many as one read would give it.
      if (!ReadBytes(queued_) || queued_.size() >= host::kLongestRead) break;
    }
    queried_ = true;
    ChooseGraphics();
    if (decoder_.kittyFlags >= 0) {
      kitty_ = true;
      WriteAll(out_, "\x1b[>1u");
    } else if (!linuxConsole_) {
      WriteAll(out_, "\x1b[>4;1m");
    }
    SetRestoreText();
  }

  // Ctrl-Z stops the program as it stops any full-screen program: the terminal is given back
  // and the process group stopped, as the terminal itself would stop it; at `fg` the terminal
  // is taken again and the screen drawn anew. The key goes no further.
  void TakeCtrlZ(std::vector<host::Input>& out, std::size_t from) {
    for (std::size_t i = from; i < out.size();) {
      const host::Input& in = out[i];
      if (in.kind != host::Input::kKey || in.ch != kCtrlZ || in.scan != 0) {
        ++i;
        continue;
      }
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
      Suspend();
      struct sigaction standard {}, previous {};
      standard.sa_handler = SIG_DFL;
      ::sigaction(SIGTSTP, &standard, &previous);
      ::kill(0, SIGTSTP);  // returns once the group is continued
      ::sigaction(SIGTSTP, &previous, nullptr);
      MeasureSize();  // the window may have changed meanwhile
      Resume();
    }
  }

  // Reads one buffer of what is waiting (what is left stays readable for the next call);
  // false when the terminal hung up.
  bool ReadBytes(std::vector<host::Input>& out) {
    if (hungUp_) return false;
    char buf[host::kLongestRead];
    for (;;) {
      ssize_t n = ::read(in_, buf, sizeof buf);
      if (n > 0) {
        termkeys::Feed(decoder_, std::string_view(buf, static_cast<size_t>(n)), out);
        lastByte_ = Clock::now();
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      hungUp_ = true;
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, in_, nullptr);
      host::Input in{};
      in.kind = host::Input::kHangUp;
      out.push_back(in);
      return false;
    }
  }

  // The way the graphics screen is shown: VDESQ_GRAPHICS, else what the terminal answered.
  void ChooseGraphics() {
    const char* forced = std::getenv("VDESQ_GRAPHICS");
    graphics_.mode = termgraphics::ChooseMode(termgraphics::ModeNamed(forced ? forced : ""),
                                              decoder_.kittyGraphics, decoder_.attributes);
    // The Linux console's fonts have no braille.
    graphics_.dots = linuxConsole_ ? textpicture::Dots::kHalves : textpicture::Dots::kBraille;
    graphics_.colours = colours_;
    termgraphics::SetCellSize(graphics_, decoder_.cellWidth, decoder_.cellHeight);
  }

  bool TooSmall() const { return shown_.columns < host::kColumns || shown_.rows < host::kRows; }

  Clock::duration Interval() const {
    return std::chrono::milliseconds(pictureUp_ ? kPictureIntervalMs : kPresentIntervalMs);
  }

  // Presents are paced by slots an interval apart: one that comes when its slot is open (or
  // within a moment of it) is drawn at once, so a key after a quiet interval shows without
  // delay; only a quicker burst waits. A slot is counted from the one before it when that was
  // used early or held, so keys repeating at the pace of the slots are never held.
  bool Due(Clock::time_point now) const { return !presented_ || now + kPaceSlack >= slot_; }

  int MsUntilDue(Clock::time_point now) const {
    if (Due(now)) return 0;
    auto left = slot_ - kPaceSlack - now;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  }

  // Back to the text screen: the picture removed, every cell written again.
  void TakeDownPicture() {
    std::string bytes;
    termgraphics::Remove(graphics_, bytes);
    WriteAll(out_, bytes);
    pictureUp_ = false;
    presented_ = false;  // the text screen is drawn at once, whole
    shown_.valid = false;
    shown_.penKnown = false;
    shown_.cursorRow = shown_.cursorColumn = -1;
    shown_.cursorVisible = shown_.cursorShape = -1;
  }

  void MeasureSize() {
    winsize ws{};
    if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      // The cell size: the terminal's own report, else the window's pixels over its cells.
      if (decoder_.cellWidth <= 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0)
        termgraphics::SetCellSize(graphics_, ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row);
      termrender::Resize(shown_, ws.ws_col, ws.ws_row);
    } else {
      termrender::Resize(shown_, host::kColumns, host::kRows);
    }
    // A window just the screen's height: its last row may show only a band of sixels.
    bool shortLastRow = shown_.rows == host::kRows;
    if (graphics_.shortLastRow != shortLastRow) {
      graphics_.shortLastRow = shortLastRow;
      graphics_.valid = false;
    }
  }

  void Draw(Clock::time_point now) {
    if (askCellSize_) WriteAll(out_, "\x1b[16t");
    askCellSize_ = false;
    redrawOwed_ = false;
    try {
      std::string bytes;
      if (pictureUp_) termgraphics::Present(graphics_, picture_, bytes);
      else termrender::Render(shown_, last_, colours_, bytes);
      if (!bytes.empty()) WriteAll(out_, bytes);
    } catch (const std::bad_alloc&) {
      LoseTerminal();
    }
    drawn_ = last_;
    // Slots keep their pace: a draw a little ahead of its slot (within the slack) or behind it
    // (a late wake-up, up to half an interval) takes the slot after its own; one far ahead
    // (forced) or long after starts counting afresh.
    bool onPace = presented_ && now + kPaceSlack >= slot_ && now < slot_ + Interval() / 2;
    Clock::time_point base = onPace ? slot_ : now;
    slot_ = base + Interval();
    presented_ = true;
    held_ = false;
  }

  int in_;
  int out_;
  int epoll_ = -1;
  int pipe_[2] = {-1, -1};
  bool linuxConsole_ = false;
  bool kitty_ = false;
  bool queried_ = false;
  bool suspended_ = false;
  bool finished_ = false;
  bool hungUp_ = false;
  bool keysHeld_ = false;  // the machine's key queue is full: the terminal is not read
  bool held_ = false;
  bool redrawOwed_ = false;  // the window changed: the next draw is due whatever it shows
  bool askCellSize_ = false;  // the next draw first asks for the cell size again
  bool presented_ = false;
  bool haveLast_ = false;
  termrender::Colours colours_ = termrender::Colours::k16;
  termrender::Shown shown_;
  termgraphics::Presenter graphics_;
  host::Picture picture_{};
  bool pictureUp_ = false;  // the graphics screen is shown instead of the text screen
  termkeys::Decoder decoder_;
  std::vector<host::Input> queued_;
  host::Screen last_{};
  host::Screen drawn_{};  // the screen as the last draw left the terminal
  bool lookedQuiet_ = false;
  Clock::time_point quietAt_{};  // when a look at the input last found nothing
  Clock::time_point slot_{};  // the earliest time the next present that is not forced is drawn
  Clock::time_point lastByte_{};
};

}  // namespace

std::unique_ptr<host::Host> Open() {
  if (restore.open) return nullptr;
  int out = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (out < 0) return nullptr;
  int in = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    ::close(out);
    return nullptr;
  }
  return OpenOn(in, out);
}

std::unique_ptr<host::Host> OpenOn(int in, int out) {
  if (restore.open) {
    ::close(in);
    ::close(out);
    return nullptr;
  }
  auto t = std::make_unique<Terminal>(in, out);
  if (!t->Start()) return nullptr;
  restore.open = true;
  return t;
}

void WaitForInput(const host::Host& host) {
  pollfd p{host.InputDescriptor(), POLLIN, 0};
  int timeout = host.InputTimeoutMs();
  if (p.fd < 0 && timeout < 0) return;
  ::poll(&p, p.fd >= 0 ? 1 : 0, timeout);
}

}  // namespace terminal
