// The figures of the programs at rest and in a transfer, each printed beside its reference
// measured in the same run:
//   - wake-ups and system calls a second while a program waits for a key (strace -c), on
//     several screens, against vim, less and vdxlat;
//   - start-up to the first screen with no MIDI port, against start-up with a port;
//   - the first MIDI byte after the key, a patch transmit and a bank receive over a socket to
//     esqsim (paced at 31250 baud), against the wire's time and two plain receivers of the
//     same dump (one waking for every byte, one taking runs);
//   - a Sequence Transmit that esqsim accepts, ENTER to the last byte, against the wire's time
//     of what went out and of the answer;
//   - vdesq's processor share during the bank receive, against those receivers';
//   - a bank from VDESQ_MIDI=sim, against the wire and the socket;
//   - a patch transmit's writes to the socket (strace), against the bursts of the card's pace;
//   - the bytes of a patch-cursor move on xterm-256color and tmux-256color, against ncurses;
//   - the system calls of opening the file chooser in 10,000 bank files, against ls -U;
//   - what vdesq holds after opening the chooser once and 64 times in 100,000 bank files,
//     against vim; the most --find and --duplicates hold over 100,000 bank files, against cat;
//     --duplicates --same-name over 8,000 and 32,000 patches of one name, against --duplicates;
//   - one vdxlat conversion into a directory of 1,000 files, against an empty one (a new name
//     of six letters, and one of nine, whose case variants are too many to look up, so the
//     directory is read), the same into 10,000 files, and into the empty one against dd
//     conv=fsync of the same bytes; a new name of eleven letters into 100,000 files against dd
//     into the same directory;
//   - the envelope editor in each way of showing its picture: key to the complete screen when
//     it opens and when it is left, key to screen while keys repeat at 30 a second, and the
//     processor share meanwhile, against an ncurses program's screen switch and key repeat.
// The programs run on pseudo-terminals of 80 x 25 driven from here; what they draw is read as
// bytes and searched for texts.
//
// Usage: vd_bench_figures BIN_DIR [SECONDS | chooser | memory | xlat | transfers | terminal | idle | editor]
// (a group's name: only its figures, "editor" the envelope editor's, "xlat" vdxlat's, "memory"
// what vdesq holds in 100,000 bank files, VD_BENCH_FILES others; BIN_DIR holds
// vdesq, vdconfig, vdwindows, vdxlat and esqsim; SECONDS is each idle measurement, 3 by default)
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bank_files.h"
#include "formats/patch.h"
#include "platform/host/unix_socket.h"
#include "synth/demo_bank.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr double kByteSeconds = 320e-6;  // one MIDI byte at 31250 baud
constexpr int kBankDump = 5 + 8160 + 1;   // an all-programs dump
constexpr int kPatchTransmit = 218;       // key codes, frame, 204 nybbles, F7
constexpr int kSequenceCount = 1000;      // an all-sequences file's count
constexpr int kSequenceData = 306 + kSequenceCount;

std::string binDir;
std::string workDir;
int runs = 0;  // programs started
int idleSeconds = 3;

double Since(Clock::time_point t0, Clock::time_point t1) { return std::chrono::duration<double>(t1 - t0).count(); }

// ---- A program on a pseudo-terminal -----------------------------------------------------------

class Program {
 public:
  // A new pseudo-terminal has no size: the programs take it for 80 x 25.
  // `inDir`: a directory of the caller's to run in, instead of a new one.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& inDir = "") {
    started_ = Clock::now();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    std::string slave = ptsname(master_);
    // Each run in a directory of its own: what one leaves (a rescued bank) is not the next's.
    std::string dir = inDir.empty() ? workDir + "/run-" + std::to_string(++runs) : inDir;
    mkdir(dir.c_str(), 0700);
    dir_ = dir;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      setsid();
      int fd = open(slave.c_str(), O_RDWR);  // the first terminal a session leader opens is its own
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("COLORTERM");
      setenv("VDESQ", "", 1);
      // Rescue files of earlier runs (kept in the state directory) are none of this run's.
      setenv("XDG_STATE_HOME", dir.c_str(), 1);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }
  ~Program() { Stop(); }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 200; ++i) {
        Pump(5);
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
      }
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
      }
    }
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Reads what the program wrote for up to `ms`, answering its device-attributes query.
  void Pump(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    for (;;) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, static_cast<size_t>(n));
      lastRead_ = Clock::now();
    }
    for (;;) {
      size_t q = out_.find("\x1b[c", answered_);
      if (q == std::string::npos) break;
      Type("\x1b[?62c");
      answered_ = q + 3;
    }
  }

  // Waits for `text` among what was written after `mark` (an offset into the output); the
  // time it was first seen, or nothing after `timeoutMs`.
  bool WaitFor(const std::string& text, size_t mark, int timeoutMs, Clock::time_point* seen = nullptr) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (out_.find(text, mark) != std::string::npos) {
        if (seen) *seen = Clock::now();
        return true;
      }
      if (Clock::now() >= end) return false;
      Pump(1);
    }
  }
  bool WaitFor(const std::string& text, int timeoutMs = 10000) { return WaitFor(text, 0, timeoutMs); }

  // A new window size: the program gets its SIGWINCH.
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  void Type(const std::string& bytes) { [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size()); }
  // Keys with a pause after, as a person types them.
  void Keys(const std::string& bytes, int settleMs = 300) {
    Type(bytes);
    Settle(settleMs);
  }
  void Settle(int ms) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) Pump(5);
  }
  size_t Mark() const { return out_.size(); }
  const std::string& Output() const { return out_; }
  // When the last bytes came.
  Clock::time_point LastRead() const { return lastRead_; }
  pid_t pid() const { return pid_; }
  const std::string& dir() const { return dir_; }
  Clock::time_point started() const { return started_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string dir_;
  std::string out_;
  size_t answered_ = 0;
  Clock::time_point started_;
  Clock::time_point lastRead_;
};

// Processor time of all of a process's threads, in seconds.
double ProcessCpu(pid_t pid) {
  double total = 0;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(dir + "/" + e->d_name + "/schedstat");
    unsigned long long ns = 0;
    if (f >> ns) total += static_cast<double>(ns) / 1e9;
  }
  closedir(d);
  return total;
}

// ---- Idle: strace -c on a waiting program ---------------------------------------------------

struct Calls {
  double wakeups = 0;  // calls that may wait: poll, select, epoll, sleeps, futex
  double total = 0;    // every system call
  std::map<std::string, double> byName;
};

// strace -c -f on a program while `during` runs; the calls it counted.
template <typename During>
Calls Strace(Program& p, During during) {
  std::string out = workDir + "/strace.txt";
  unlink(out.c_str());
  pid_t s = fork();
  if (s == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string pid = std::to_string(p.pid());
    execlp("strace", "strace", "-c", "-f", "-o", out.c_str(), "-p", pid.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  p.Settle(300);  // strace attaches
  during();
  kill(s, SIGINT);
  waitpid(s, nullptr, 0);
  Calls c;
  std::ifstream f(out);
  std::string line;
  static const char* kWaits[] = {"poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait",
                                 "nanosleep", "clock_nanosleep", "futex"};
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    if (w.size() < 5 || w[0] == "%" || w[0].find("---") == 0 || w.back() == "total") continue;
    // % time, seconds, usecs/call, calls, [errors], syscall
    double calls = std::atof(w[3].c_str());
    c.total += calls;
    c.byName[w.back()] += calls;
    for (const char* name : kWaits)
      if (w.back() == name) c.wakeups += calls;
  }
  return c;
}

// The same over `seconds` of rest, a second.
Calls Strace(Program& p, int seconds) {
  Calls c = Strace(p, [&] { p.Settle(seconds * 1000); });
  c.wakeups /= seconds;
  c.total /= seconds;
  return c;
}

struct Screen {
  const char* program;
  const char* what;
  std::vector<std::string> keys;  // typed after the start, each followed by a pause
  const char* waitFor;            // what shows that the program has started
  std::vector<std::string> args;
};

void IdleRow() {
  std::printf("\n== Wake-ups while waiting for a key (strace -c over %d s; goal 0) ==\n", idleSeconds);
  // Every call of the poll family counts, a look without waiting too: strace -c cannot tell.
  std::printf("%-34s %12s %14s\n", "program, screen", "wait calls/s", "sys calls/s");
  std::string text = workDir + "/text.txt";
  {
    std::ofstream f(text);
    for (int i = 0; i < 200; ++i) f << "line " << i << " of a file to look at\n";
  }
  const Screen screens[] = {
      {"vdesq", "idle", {}, "MIDI Channel:", {}},
      {"vdesq", "main menu", {"\r"}, "MIDI Channel:", {}},
      {"vdesq", "prompt (bank to create)", {"b", "n"}, "MIDI Channel:", {}},
      {"vdesq", "envelope editor", {"b", "r", "\r", "~4000", "\x1b", "\x1b", "p", "g", "\r"}, "MIDI Channel:", {}},
      {"vdconfig", "idle", {}, "", {}},
      {"vdwindows", "idle", {}, "", {}},
      {"vdxlat", "idle (reference)", {}, "", {}},
      {"/usr/bin/vim", "a file (reference)", {}, "", {"-u", "NONE", text}},
      {"/usr/bin/less", "a file (reference)", {}, "", {text}},
  };
  for (const Screen& s : screens) {
    std::string path = s.program[0] == '/' ? s.program : binDir + "/" + s.program;
    if (access(path.c_str(), X_OK) != 0) {
      std::printf("%-34s (no %s)\n", s.program, path.c_str());
      continue;
    }
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), s.args.begin(), s.args.end());
    Program p;
    if (!p.Start(argv, {"VDESQ_MIDI=sim"})) continue;
    if (*s.waitFor) p.WaitFor(s.waitFor, 5000);
    p.Settle(700);
    for (const std::string& k : s.keys) {
      if (k[0] == '~')
        p.Settle(std::atoi(k.c_str() + 1));  // a transfer runs
      else
        p.Keys(k);
    }
    p.Settle(500);
    Calls c = Strace(p, idleSeconds);
    std::string name = std::string(s.program[0] == '/' ? std::strrchr(s.program, '/') + 1 : s.program) + ", " + s.what;
    std::printf("%-34s %12.1f %14.1f\n", name.c_str(), c.wakeups, c.total);
  }
}

// ---- A timing proxy between vdesq and esqsim ------------------------------------------------

int Connect(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    int fd = platform::UnixConnect(path);
    if (fd >= 0) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// Passes bytes both ways and notes when they passed.
class Proxy {
 public:
  bool Start(const std::string& listenPath, const std::string& synthPath) {
    std::string error;
    if (!platform::UnixListen(server_, listenPath, error)) return false;
    synthPath_ = synthPath;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  ~Proxy() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    platform::UnixClose(server_);
  }
  // Bytes from the program so far, and when the n-th (1-based) of them came.
  uint64_t FromProgram() {
    std::lock_guard<std::mutex> l(lock_);
    return fromProgram_.size();
  }
  bool ProgramByteAt(uint64_t n, Clock::time_point& at, int timeoutMs) {
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      {
        std::lock_guard<std::mutex> l(lock_);
        if (fromProgram_.size() >= n) {
          at = fromProgram_[n - 1];
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }
  // When the synthesizer's first and last bytes since `mark` (a count) passed.
  uint64_t FromSynth() {
    std::lock_guard<std::mutex> l(lock_);
    return fromSynth_.size();
  }
  bool SynthSpan(uint64_t mark, uint64_t count, double& seconds) {
    std::lock_guard<std::mutex> l(lock_);
    if (fromSynth_.size() < mark + count || count == 0) return false;
    seconds = Since(fromSynth_[mark], fromSynth_[mark + count - 1]);
    return true;
  }

 private:
  void Run() {
    int synth = -1;
    uint8_t buf[8192];
    while (!stop_) {
      if (!platform::UnixHasClient(server_)) {
        if (synth >= 0) platform::UnixCloseFd(synth);
        synth = -1;
        platform::UnixWait(server_, 20000);
        if (platform::UnixHasClient(server_)) synth = Connect(synthPath_);
        continue;
      }
      pollfd fds[2] = {{server_.clientFd, POLLIN, 0}, {synth, POLLIN, 0}};
      if (poll(fds, 2, 20) <= 0) continue;
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        std::size_t n = platform::UnixRead(server_, buf, sizeof buf);
        Clock::time_point now = Clock::now();
        if (n > 0) {
          {
            std::lock_guard<std::mutex> l(lock_);
            fromProgram_.insert(fromProgram_.end(), n, now);
          }
          if (synth >= 0) platform::UnixSendAll(synth, buf, n);
        }
      }
      if (synth >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
        ssize_t n = read(synth, buf, sizeof buf);
        Clock::time_point now = Clock::now();
        if (n > 0) {
          {
            std::lock_guard<std::mutex> l(lock_);
            fromSynth_.insert(fromSynth_.end(), static_cast<size_t>(n), now);
          }
          for (std::size_t at = 0; at < static_cast<size_t>(n);) {
            std::size_t taken = platform::UnixWrite(server_, buf + at, static_cast<size_t>(n) - at);
            if (taken == 0 && !platform::UnixHasClient(server_)) break;
            at += taken;
            if (taken == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
        } else {
          platform::UnixCloseFd(synth);
          synth = -1;
        }
      }
    }
    if (synth >= 0) platform::UnixCloseFd(synth);
  }

  platform::UnixServer server_;
  std::string synthPath_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<Clock::time_point> fromProgram_;
  std::vector<Clock::time_point> fromSynth_;
};

// esqsim serving the demo bank on a socket, paced as a cable.
struct Synth {
  pid_t pid = -1;
  std::string path;
  bool Start(const std::string& socketPath) {
    path = socketPath;
    pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      std::string esqsim = binDir + "/esqsim";
      execl(esqsim.c_str(), esqsim.c_str(), "--listen", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      struct stat st {};
      if (stat(path.c_str(), &st) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  ~Synth() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// A plain receiver of the bank dump straight from esqsim: asks for it, then reads it either a
// byte at every wake-up or in runs, `gatherMs` apart. Its wall and processor time.
struct Plain {
  double wall = 0, cpu = 0;
  bool ok = false;
};
Plain PlainReceive(const std::string& synthPath, int gatherMs) {
  Plain r;
  int fd = Connect(synthPath);
  if (fd < 0) return r;
  const uint8_t request[] = {0xF0, 0x0F, 0x02, 0x00, 0x0A, 0xF7};
  timespec c0{}, c1{};
  Clock::time_point t0 = Clock::now();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
  [[maybe_unused]] ssize_t w = write(fd, request, sizeof request);
  int got = 0;
  uint8_t buf[8192];
  Clock::time_point first{};
  while (got < kBankDump) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(fd, buf, gatherMs ? sizeof buf : 1);
    if (n <= 0) break;
    if (got == 0) first = Clock::now();
    got += static_cast<int>(n);
    if (gatherMs && got < kBankDump) std::this_thread::sleep_for(std::chrono::milliseconds(gatherMs));
  }
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
  Clock::time_point t1 = Clock::now();
  platform::UnixCloseFd(fd);
  r.ok = got >= kBankDump;
  r.wall = Since(first, t1);
  (void)t0;
  r.cpu = static_cast<double>(c1.tv_sec - c0.tv_sec) + static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e9;
  return r;
}

std::string LastPatchName() {
  uint8_t programs[synth::kPrograms][synth::kProgramSize];
  synth::MakeDemoBank(programs);
  formats::Patch p;
  std::memcpy(p.bytes, programs[synth::kPrograms - 1], formats::patchSize);
  toolbox::Str<6> shown = formats::PatchName(p);
  std::string name(shown.c_str());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// vdesq started with `env` and a bank received from the synthesizer, back on the bank screen.
bool OnBankScreen(Program& p, const std::vector<std::string>& env) {
  if (!p.Start({binDir + "/vdesq"}, env) || !p.WaitFor("MIDI Channel:")) return false;
  p.Settle(500);
  p.Keys("b");
  p.Keys("r");
  size_t at = p.Mark();
  p.Type("\r");
  if (!p.WaitFor(LastPatchName(), at, 15000)) return false;
  p.Settle(300);
  p.Keys("\x1b");
  p.Keys("\x1b");
  return true;
}

// The bytes a program sends for each of eight presses of `key`.
double BytesPerKey(Program& p, const std::string& key) {
  constexpr int kPresses = 8;
  size_t total = 0;
  for (int i = 0; i < kPresses; ++i) {
    size_t mark = p.Mark();
    p.Keys(key, 150);
    total += p.Mark() - mark;
  }
  return static_cast<double>(total) / kPresses;
}

// Start-up to the first screen.
double StartUp(const std::vector<std::string>& env, const std::string& text) {
  Program p;
  if (!p.Start({binDir + "/vdesq"}, env)) return -1;
  Clock::time_point seen;
  if (!p.WaitFor(text, 0, 10000, &seen)) return -1;
  return Since(p.started(), seen);
}

void Row(const char* figure, const std::string& now, const std::string& reference, const char* goal) {
  std::printf("%-44s %-22s %-30s %s\n", figure, now.c_str(), reference.c_str(), goal);
}

std::string Fmt(const char* format, double a, double b = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

void TransferRows() {
  std::printf("\n== Transfers over a socket to esqsim, paced at 31250 baud ==\n");
  std::printf("%-44s %-22s %-30s %s\n", "figure", "now", "reference in the same run", "goal");
  std::string synthPath = workDir + "/esq.sock";
  std::string proxyPath = workDir + "/proxy.sock";
  Synth synth;
  if (!synth.Start(synthPath)) {
    std::printf("esqsim did not start\n");
    return;
  }
  Plain perByte = PlainReceive(synthPath, 0);
  Plain runs = PlainReceive(synthPath, 5);
  double wire = kBankDump * kByteSeconds;

  // Each start-up the best of five, so that a busy moment does not count.
  auto best = [](const std::vector<std::string>& env, const std::string& text) {
    double b = -1;
    for (int i = 0; i < 5; ++i) {
      double t = StartUp(env, text);
      if (t >= 0 && (b < 0 || t < b)) b = t;
    }
    return b;
  };
  double none = best({"VDESQ_MIDI=none"}, "MIDI interface");
  double autoNone = best({"VDESQ_MIDI=auto"}, "MIDI");
  double withPort = best({"VDESQ_MIDI=unix:" + synthPath}, "MIDI Channel:");

  Proxy proxy;
  if (!proxy.Start(proxyPath, synthPath)) return;
  std::string env = "VDESQ_MIDI=unix:" + proxyPath;
  Program p;
  if (!p.Start({binDir + "/vdesq"}, {env})) return;
  Clock::time_point seen;
  bool up = p.WaitFor("MIDI Channel:", 0, 10000, &seen);
  Row("start-up to the screen, VDESQ_MIDI=none", Fmt("%.4f s (x %.2f)", none, none / withPort),
      Fmt("%.4f s with a port", withPort), "<= 1.2 x with a port");
  Row("start-up to the screen, auto (no device)", Fmt("%.4f s (x %.2f)", autoNone, autoNone / withPort),
      Fmt("%.4f s with a port", withPort), "<= 0.060 s");
  if (!up) {
    std::printf("vdesq did not start on the socket\n");
    return;
  }
  p.Settle(500);
  {
    // An ESQ-1 all-sequences file: kind, header, the count, 306 bytes of tracks and pointers and
    // the count's bytes of data.
    Bytes file = {0xFC};
    file.resize(81, 0);
    file.push_back(kSequenceCount & 0xFF);
    file.push_back(kSequenceCount >> 8);
    for (int i = 0; i < kSequenceData; ++i) file.push_back(static_cast<uint8_t>(i * 7));
    std::ofstream(p.dir() + "/ALL.VQA", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }

  // Bank Receive into A: the key is the ENTER that chooses the letter.
  std::string last = LastPatchName();
  p.Keys("b");
  p.Keys("r");
  uint64_t sentBefore = proxy.FromProgram();
  uint64_t synthBefore = proxy.FromSynth();
  size_t mark = p.Mark();
  double cpu0 = ProcessCpu(p.pid());
  Clock::time_point key = Clock::now();
  p.Type("\r");
  Clock::time_point firstByte{}, lastShown{};
  bool shown = p.WaitFor(last, mark, 15000, &lastShown);
  double cpu1 = ProcessCpu(p.pid());
  bool sent = proxy.ProgramByteAt(sentBefore + 1, firstByte, 100);
  double receive = Since(key, lastShown);
  p.Settle(500);
  double socketSpan = 0;  // the dump's first byte to its last (its F7 follows patch 40)
  proxy.SynthSpan(synthBefore, kBankDump, socketSpan);

  // Patch Transmit: P, T, and the ENTER that chooses the patch and sends it.
  p.Keys("\x1b");
  p.Keys("\x1b");
  p.Keys("p");
  p.Keys("t");
  uint64_t before = proxy.FromProgram();
  Clock::time_point tKey = Clock::now();
  p.Type("\r");
  Clock::time_point tFirst{}, tLast{};
  bool tOk = proxy.ProgramByteAt(before + 1, tFirst, 2000) && proxy.ProgramByteAt(before + kPatchTransmit, tLast, 5000);
  p.Settle(300);
  // A second one under strace: the writes that carry its bytes to the socket.
  p.Keys("\x1c");
  p.Keys("p");
  p.Keys("t");
  uint64_t before2 = proxy.FromProgram();
  Calls transmitCalls = Strace(p, [&] {
    p.Type("\r");
    Clock::time_point done{};
    proxy.ProgramByteAt(before2 + kPatchTransmit, done, 5000);
    p.Settle(100);
  });
  double transmitWrites = transmitCalls.byName["sendto"] + transmitCalls.byName["send"];
  p.Keys("\x1c");

  // The first byte of every other kind of transfer: the keys that lead to it, its own key,
  // what ends it.
  struct Kind {
    const char* what;
    std::vector<std::string> lead;
    std::string key;
    int lastsMs;
    std::vector<std::string> end;
  };
  const Kind kinds[] = {
      {"audition", {"p", "a"}, "\r", 7000, {}},
      {"listen", {"p", "l"}, "\r", 300, {"\x1b"}},
      {"program change", {"o", "m", "p", "5"}, "\r", 300, {}},
      {"All Notes Off", {"o", "m"}, "a", 300, {}},
  };
  std::vector<std::pair<std::string, double>> firsts;
  for (const Kind& k : kinds) {
    p.Keys("\x1c");  // Ctrl-\\ leaves every menu
    for (const std::string& lead : k.lead) p.Keys(lead);
    uint64_t count = proxy.FromProgram();
    Clock::time_point pressed = Clock::now(), first{};
    p.Type(k.key);
    bool ok = proxy.ProgramByteAt(count + 1, first, 2000);
    p.Settle(k.lastsMs);
    for (const std::string& end : k.end) p.Keys(end);
    firsts.emplace_back(k.what, ok ? Since(pressed, first) : -1);
  }

  // Sequence Transmit of all sequences (1,306 bytes of data) that esqsim accepts: ENTER to the
  // data message's last byte, against the wire time of what went out and of the answer.
  p.Keys("\x1c");
  p.Keys("s");
  p.Keys("t");
  p.Keys("ALL.VQA");
  uint64_t seqBefore = proxy.FromProgram(), seqAnswerBefore = proxy.FromSynth();
  Clock::time_point seqKey = Clock::now();
  p.Type("\r");
  uint64_t seqCount = seqBefore;
  for (int quiet = 0; quiet < 10; ++quiet) {  // until nothing more for half a second
    p.Settle(50);
    if (proxy.FromProgram() != seqCount) quiet = 0;
    seqCount = proxy.FromProgram();
  }
  Clock::time_point seqLast{};
  bool seqOk = seqCount > seqBefore + kSequenceData && proxy.ProgramByteAt(seqCount, seqLast, 100);
  uint64_t seqAnswer = proxy.FromSynth() - seqAnswerBefore;

  // The system calls of a second receive (into B), a byte.
  p.Keys("\x1c");
  p.Keys("b");
  p.Keys("r");
  size_t again = p.Mark();
  uint64_t synthAgain = proxy.FromSynth();
  Calls receiveCalls = Strace(p, [&] {
    p.Type("\r");
    p.WaitFor(last, again, 15000);
  });
  uint64_t bytesAgain = proxy.FromSynth() - synthAgain;
  p.Stop();

  if (sent)
    Row("first MIDI byte after the key (bank receive)", Fmt("%.4f s", Since(key, firstByte)), "0", "<= 0.005 s");
  if (tOk) {
    Row("first MIDI byte after the key (patch transmit)", Fmt("%.4f s", Since(tKey, tFirst)), "0", "<= 0.005 s");
    for (const auto& [what, seconds] : firsts) {
      std::string figure = "first MIDI byte after the key (" + what + ")";
      if (seconds >= 0) Row(figure.c_str(), Fmt("%.4f s", seconds), "0", "<= 0.005 s");
      else std::printf("%s: no byte came\n", figure.c_str());
    }
    Row("Patch Transmit, key to done (218 bytes)", Fmt("%.3f s", Since(tKey, tLast)),
        Fmt("%.3f s of wire", kPatchTransmit * kByteSeconds), "<= 0.080 s");
    // The card takes 33 bytes ahead of the wire, then 16 each time half of them have gone.
    double bursts = 1 + (kPatchTransmit - 33 + 15) / 16;
    Row("Patch Transmit, writes to the socket (strace)", Fmt("%.0f (%.2f a burst)", transmitWrites, transmitWrites / bursts),
        Fmt("%.0f bursts at the card's pace", bursts), "<= 1 a burst");
  }
  if (seqOk) {
    double seqWire = static_cast<double>(seqCount - seqBefore + seqAnswer) * kByteSeconds;
    Row("Sequence Transmit, ENTER to the last byte", Fmt("%.3f s (x %.3f)", Since(seqKey, seqLast), Since(seqKey, seqLast) / seqWire),
        Fmt("%.3f s of wire and answer", seqWire), "<= 1.03 x");
  } else {
    std::printf("the sequence transmit sent %llu bytes\n", static_cast<unsigned long long>(seqCount - seqBefore));
  }
  if (shown) {
    Row("Bank Receive, key to patch 40 on screen", Fmt("%.3f s (x %.3f)", receive, receive / wire),
        Fmt("%.3f s of wire, %.3f s socket", wire, socketSpan), "<= 1.01 x wire");
    double share = 100 * (cpu1 - cpu0) / receive;
    Row("vdesq CPU during the bank receive", Fmt("%.2f %% of a core", share),
        Fmt("per byte %.2f %%, runs %.2f %%", 100 * perByte.cpu / perByte.wall, 100 * runs.cpu / runs.wall),
        "<= 2 %");
    if (bytesAgain > 0)
      Row("vdesq system calls a received byte (strace)", Fmt("%.2f", receiveCalls.total / static_cast<double>(bytesAgain)),
          "", "");
  } else {
    std::printf("the bank receive never showed patch 40 (%s)\n", last.c_str());
  }

  // The same bank from the in-program synthesizer.
  Program s;
  if (!s.Start({binDir + "/vdesq"}, {"VDESQ_MIDI=sim"}) || !s.WaitFor("MIDI Channel:")) {
    std::printf("vdesq with VDESQ_MIDI=sim did not start\n");
  } else {
    s.Settle(500);
    s.Keys("b");
    s.Keys("r");
    size_t m = s.Mark();
    Clock::time_point k = Clock::now();
    s.Type("\r");
    Clock::time_point done{};
    if (!s.WaitFor(last, m, 15000, &done)) {
      std::printf("the bank from VDESQ_MIDI=sim never showed patch 40\n");
    } else {
      double t = Since(k, done);
      Row("a bank from VDESQ_MIDI=sim", Fmt("%.3f s (x %.3f)", t, t / wire),
          Fmt("%.3f s from the socket", receive), "<= 1.01 x wire");
      s.Settle(300);
      s.Keys("\x1b");
      s.Keys("\x1b");
      double moved = BytesPerKey(s, "\x1b[B");
      std::printf("\n== Terminal bytes ==\n");
      for (const char* term : {"xterm-256color", "tmux-256color"}) {
        std::string termVar = std::string("TERM=") + term;
        if (std::string(term) != "xterm-256color") {
          // The same screen on another terminal type: a bank from the synthesizer again.
          Program t;
          moved = -1;
          {
            if (OnBankScreen(t, {"VDESQ_MIDI=sim", termVar})) {
              moved = BytesPerKey(t, "\x1b[B");
              if (getenv("VD_DEBUG")) {
                size_t from = t.Mark();
                t.Keys("\x1b[B", 150);
                std::fprintf(stderr, "vdesq %s: %s\n", term, t.Output().substr(from).c_str());
              }
            }
          }
        }
        Program n;
        double reference = -1;
        if (n.Start({"/usr/bin/env", "python3", std::string(VD_BENCH_DIR) + "/ncurses_move.py"}, {termVar}) &&
            n.WaitFor("REEDOR", 5000)) {
          n.Settle(300);
          reference = BytesPerKey(n, "j");
          if (getenv("VD_DEBUG")) {
            size_t from = n.Mark();
            n.Keys("j", 150);
            std::fprintf(stderr, "ncurses %s: %s\n", term, n.Output().substr(from).c_str());
          }
          n.Type("q");
        }
        std::string figure = std::string("a patch-cursor move, TERM=") + term;
        Row(figure.c_str(), Fmt("%.1f bytes", moved),
            reference < 0 ? std::string("(no python3 curses)") : Fmt("%.1f bytes from ncurses", reference),
            "<= ncurses");
      }
    }
  }
  if (!perByte.ok || !runs.ok) std::printf("(a plain receiver did not get the whole dump)\n");
}

// ---- The file chooser in a large directory -------------------------------------------------

double RunIn(const std::string& dir, const std::vector<std::string>& argv);

// strace -c -f of a command to its end: its system calls.
double StraceCommand(const std::vector<std::string>& argv, const std::string& dir) {
  std::string out = workDir + "/strace-command.txt";
  std::vector<std::string> all = {"strace", "-c", "-f", "-o", out};
  all.insert(all.end(), argv.begin(), argv.end());
  if (RunIn(dir, all) < 0) return -1;
  std::ifstream f(out);
  std::string line;
  double total = -1;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    if (w.size() >= 4 && w.back() == "total") total = std::atof(w[3].c_str());
  }
  return total;
}

// vdesq without MIDI in `dir`, past its MIDI report, with a new bank A to load into.
bool StartWithBank(Program& p, const std::string& dir) {
  if (!p.Start({binDir + "/vdesq"}, {"VDESQ_MIDI=none"}, dir) || !p.WaitFor("MIDI interface", 10000)) {
    std::printf("vdesq did not start\n");
    return false;
  }
  p.Settle(300);
  p.Keys(" ");
  for (const char* k : {"b", "n", "\r"}) p.Keys(k);
  return true;
}

void ChooserRow() {
  std::printf("\n== The file chooser (Bank Load, ENTER on *.ESQ) in a directory of 10,000 bank files ==\n");
  std::printf("%-44s %-22s %-30s %s\n", "figure", "now", "reference in the same run", "goal");
  std::string dir = workDir + "/many";
  mkdir(dir.c_str(), 0700);
  for (int i = 0; i < 10000; ++i) {
    std::ofstream f(dir + "/BANK" + std::to_string(i) + ".ESQ");
    f << "x";
  }
  double ls = StraceCommand({"ls", "-U", dir}, dir);
  Program p;
  if (!StartWithBank(p, dir)) return;
  for (const char* k : {"b", "l"}) p.Keys(k);  // Load into the new bank
  size_t mark = p.Mark();
  Calls c = Strace(p, [&] {
    p.Type("\r");
    p.Settle(2000);
  });
  bool shown = p.WaitFor("BANK", mark, 100);
  if (getenv("VD_DEBUG")) std::fprintf(stderr, "%s\n", p.Output().substr(mark > 3000 ? mark - 3000 : 0).c_str());
  Row("system calls to open it", shown ? Fmt("%.0f", c.total) : std::string("(no chooser seen)"),
      Fmt("%.0f for ls -U of the directory", ls), "<= 2,000");
}

// ---- vdxlat: one conversion, and the directory it writes into ---------------------------

// Runs `argv` in `dir`, its output to /dev/null: its wall time and the most it (or the
// programs it ran) ever held, in kB; the exit status, or -1.
int RunMeasured(const std::string& dir, const std::vector<std::string>& argv, double& seconds, long& peakKb) {
  Clock::time_point t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage use {};
  if (pid < 0 || wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status)) return -1;
  seconds = Since(t0, Clock::now());
  peakKb = use.ru_maxrss;
  return WEXITSTATUS(status);
}

// Runs `argv` in `dir` with no input and no output; its wall time, or -1 unless it ends well.
double RunIn(const std::string& dir, const std::vector<std::string>& argv) {
  double seconds = 0;
  long peakKb = 0;
  return RunMeasured(dir, argv, seconds, peakKb) == 0 ? seconds : -1;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void XlatRows() {
  std::printf("\n== vdxlat: a bank dump (.SYX) to a bank file (.ESQ), the median of %d runs each ==\n", 41);
  std::printf("%-44s %-22s %-30s %s\n", "figure", "now", "reference in the same run", "goal");
  std::string empty = workDir + "/xlat-empty", full = workDir + "/xlat-full", huge = workDir + "/xlat-huge";
  std::string vast = workDir + "/xlat-vast";
  mkdir(empty.c_str(), 0700);
  mkdir(full.c_str(), 0700);
  mkdir(huge.c_str(), 0700);
  mkdir(vast.c_str(), 0700);
  for (int i = 0; i < 100000; ++i) {
    std::string name = "/BANK" + std::to_string(i) + ".ESQ";
    if (i < 1000) std::ofstream(full + name) << "x";
    if (i < 10000) std::ofstream(huge + name) << "x";
    std::ofstream(vast + name) << "x";
  }
  uint8_t programs[synth::kPrograms][synth::kProgramSize];
  synth::MakeDemoBank(programs);
  std::string input = workDir + "/in.syx";
  {
    std::ofstream f(input, std::ios::binary);
    f << '\xF0' << '\x0F' << '\x02' << '\x00' << '\x02';
    for (auto& program : programs)
      for (uint8_t b : program) f << static_cast<char>(b & 0x0F) << static_cast<char>(b >> 4);
    f << '\xF7';
  }
  std::string vdxlat = binDir + "/vdxlat";
  // The bank file vdxlat writes, to be copied by dd.
  std::string made = empty + "/MADE.ESQ";
  if (RunIn(empty, {vdxlat, input, "MADE.ESQ"}) < 0) {
    std::printf("vdxlat did not convert\n");
    return;
  }
  // Each kind in turn, so that a busy moment of the machine falls on all of them alike.
  // Each run writes a name never used before, as a user's new file is: the kernel remembers the
  // names it was asked for, so a name asked for again would cost less to look up. Oxy12345.ESQ
  // has six letters; MYBAxy12.ESQ has nine, whose case variants are too many to look up beside a
  // thousand entries, so the directory is read.
  std::vector<double> intoEmpty, intoFull, copy, copyFull, longEmpty, longFull, intoHuge, longHuge, intoVast, copyVast;
  std::mt19937 draw(static_cast<unsigned>(Clock::now().time_since_epoch().count()));
  auto fresh = [&](const char* pattern) {
    std::string name = pattern;
    for (char& c : name)
      if (c == '?') c = static_cast<char>('A' + draw() % 26);
      else if (c == '#') c = static_cast<char>('0' + draw() % 10);
    return name;
  };
  for (int i = 0; i < 41; ++i) {
    for (const std::string& dir : {empty, full}) {
      std::string name = fresh("O??#####.ESQ");
      double t = RunIn(dir, {vdxlat, input, name});
      unlink((dir + "/" + name).c_str());
      if (t >= 0) (dir == empty ? intoEmpty : intoFull).push_back(t);
      name = fresh("MYBA??##.ESQ");
      t = RunIn(dir, {vdxlat, input, name});
      unlink((dir + "/" + name).c_str());
      if (t >= 0) (dir == empty ? longEmpty : longFull).push_back(t);
      t = RunIn(dir, {"dd", "if=" + made, "of=COPY.ESQ", "conv=fsync", "status=none"});
      unlink((dir + "/COPY.ESQ").c_str());
      if (t >= 0) (dir == empty ? copy : copyFull).push_back(t);
    }
    for (const char* pattern : {"O??#####.ESQ", "MYBA??##.ESQ"}) {
      std::string name = fresh(pattern);
      double t = RunIn(huge, {vdxlat, input, name});
      unlink((huge + "/" + name).c_str());
      if (t >= 0) (pattern[0] == 'O' ? intoHuge : longHuge).push_back(t);
    }
    // Eleven letters into 100,000 files, beside dd into the same directory.
    std::string name = fresh("MYBANK??.ESQ");
    double t = RunIn(vast, {vdxlat, input, name});
    unlink((vast + "/" + name).c_str());
    if (t >= 0) intoVast.push_back(t);
    t = RunIn(vast, {"dd", "if=" + made, "of=COPY.ESQ", "conv=fsync", "status=none"});
    unlink((vast + "/COPY.ESQ").c_str());
    if (t >= 0) copyVast.push_back(t);
  }
  double e = Median(intoEmpty), f = Median(intoFull), d = Median(copy), df = Median(copyFull);
  double le = Median(longEmpty), lf = Median(longFull), h = Median(intoHuge), lh = Median(longHuge);
  Row("into a directory of 1,000 files", Fmt("%.2f ms (x %.2f)", f * 1000, f / e), Fmt("%.2f ms into an empty one", e * 1000),
      "<= 1.1 x empty");
  Row("  a new name of nine letters (a read)", Fmt("%.2f ms (x %.2f)", lf * 1000, lf / le),
      Fmt("%.2f ms into the empty one", le * 1000), "(no goal: what a read costs)");
  Row("  10,000 files, six letters (lookups)", Fmt("%.2f ms (x %.2f)", h * 1000, h / e), Fmt("%.2f ms into an empty one", e * 1000),
      "(no goal)");
  Row("  10,000 files, nine letters (a read)", Fmt("%.2f ms (x %.2f)", lh * 1000, lh / le),
      Fmt("%.2f ms into the empty one", le * 1000), "(no goal)");
  Row("  dd conv=fsync, the same two directories", Fmt("%.2f ms (x %.2f)", df * 1000, df / d),
      Fmt("%.2f ms into the empty one", d * 1000), "(the file system's own share)");
  double v = Median(intoVast), dv = Median(copyVast);
  Row("100,000 files, a new name of eleven letters", Fmt("%.2f ms (x %.2f)", v * 1000, v / dv),
      Fmt("%.2f ms dd conv=fsync there", dv * 1000), "<= 2 x dd");
  Row("into an empty directory", Fmt("%.2f ms (x %.2f)", e * 1000, e / d),
      Fmt("%.2f ms dd conv=fsync", d * 1000), "<= 1.3 x dd");
}

// ---- Memory: the file chooser and the collection commands in large collections -----------

// What a running process holds now (VmRSS), in kB; -1 when it is gone.
long ResidentKb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::string Mb(long kb) { return Fmt("%.1f MB", static_cast<double>(kb) / 1024); }

// The files of the large collections: 100,000, or VD_BENCH_FILES.
int FileCount() {
  const char* n = getenv("VD_BENCH_FILES");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 100000;
}

// Bank Load's chooser opened and left again and again in a directory of 100,000 bank files:
// names that fit 8.3 (B0.ESQ to B99999.ESQ), as a DOS program's files are, then long names
// (bank 0.esq ...) that the chooser lists under aliases.
void ChooserMemoryRows() {
  const int kFiles = FileCount(), kOpens = 64;
  std::printf("\n== The file chooser (Bank Load, ENTER, ESC) in a directory of %d bank files ==\n", kFiles);
  std::printf("%-44s %-22s %-30s %s\n", "figure", "now", "reference in the same run", "goal");
  for (bool longNames : {false, true}) {
    std::string dir = workDir + "/chooser";
    mkdir(dir.c_str(), 0700);
    for (int i = 0; i < kFiles; ++i)
      std::ofstream(dir + (longNames ? "/bank " : "/B") + std::to_string(i) + (longNames ? ".esq" : ".ESQ")) << "x";
    long vim = -1;
    {
      Program v;
      std::ofstream(dir + "/notes.txt") << "a file to look at\n";
      if (v.Start({"/usr/bin/vim", "-u", "NONE", "notes.txt"}, {}, dir)) {
        v.Settle(1500);
        vim = ResidentKb(v.pid());
      }
    }
    Program p;
    if (!StartWithBank(p, dir)) return;
    long atRest = ResidentKb(p.pid());
    long first = -1, last = -1;
    int shown = 0;
    for (int open = 1; open <= kOpens; ++open) {
      p.Keys("b", 100);
      p.Keys("l", 100);
      size_t mark = p.Mark();
      p.Type("\r");
      if (p.WaitFor(longNames ? "BANK~" : " B0 ", mark, 10000)) ++shown;
      p.Settle(100);
      if (getenv("VD_DEBUG") && open == 1) std::fprintf(stderr, "%s\n", p.Output().substr(mark).c_str());
      p.Keys("\x1b", 100);
      p.Keys("\x1b", 100);
      if (open == 1) first = ResidentKb(p.pid());
      if (open == kOpens) last = ResidentKb(p.pid());
    }
    Row(longNames ? "resident after the first open, long names" : "resident after the first open, 8.3 names",
        Fmt("%.1f MB (x %.2f)", first / 1024.0, static_cast<double>(first) / vim),
        Fmt("vim %.1f MB; vdesq before it %.1f MB", vim / 1024.0, atRest / 1024.0), "<= 2 x vim");
    Row("  after 64 opens (Bank Load, ENTER, ESC)", Fmt("%.1f MB (%+.2f MB)", last / 1024.0, (last - first) / 1024.0),
        Fmt("%.1f MB after the first", first / 1024.0), "within 1 MB of the first");
    if (shown != kOpens) std::printf("(the chooser was seen %d times of %d)\n", shown, kOpens);
    std::string rm = "rm -rf '" + dir + "'";
    if (std::system(rm.c_str()) != 0) std::printf("(%s failed)\n", rm.c_str());
  }
}

// vdesq --find, --duplicates and --duplicates --same-name over 100,000 bank files of every
// kind, beside cat of the same files; --same-name also over 32,000 patches of one name.
void CollectionMemoryRows() {
  const int kFiles = FileCount();
  std::printf("\n== vdesq --find and --duplicates over %d bank files of every kind (%d patches) ==\n", kFiles, kFiles * 40);
  std::printf("%-44s %-22s %-30s %s\n", "figure", "now", "reference in the same run", "goal");
  std::string root = workDir + "/collection";
  mkdir(root.c_str(), 0700);
  std::vector<formats::Patch> source = bench::SourcePatches(VD_REALDATA);
  std::mt19937 random(7);
  for (int i = 0; i < kFiles; ++i) {
    std::string ext;
    bench::Bytes file = bench::BankFile(i, source, random, ext);
    std::string folder = root + "/folder" + std::to_string(i % 10);
    if (i < 10) mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/bank" + std::to_string(i) + ext, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  std::string empty = workDir + "/no-banks";
  mkdir(empty.c_str(), 0700);
  std::string vdesq = binDir + "/vdesq";
  double t = 0, catTime = 0;
  long catKb = -1, findKb = -1, dupKb = -1, dupEmptyKb = -1, sameKb = -1;
  RunMeasured(root, {"sh", "-c", "find . -type f -exec cat {} + > /dev/null"}, t, catKb);  // warms the cache
  RunMeasured(root, {"sh", "-c", "find . -type f -exec cat {} + > /dev/null"}, catTime, catKb);
  double findTime = 0, dupTime = 0, sameTime = 0;
  int findStatus = RunMeasured(root, {vdesq, "--find", "PIANO", "."}, findTime, findKb);
  RunMeasured(empty, {vdesq, "--duplicates", "."}, t, dupEmptyKb);
  int dupStatus = RunMeasured(root, {vdesq, "--duplicates", "."}, dupTime, dupKb);
  int sameStatus = RunMeasured(root, {vdesq, "--duplicates", "--same-name", "."}, sameTime, sameKb);
  const double kPatches = kFiles * 40.0;
  Row("--find PIANO, most held", findStatus < 0 ? std::string("(failed)") : Mb(findKb) + Fmt(" (%.1f s)", findTime),
      "cat of the files " + Mb(catKb) + Fmt(" (%.1f s)", catTime), "<= 10 MB");
  Row("--duplicates, most held", dupStatus < 0 ? std::string("(failed)") : Mb(dupKb) + Fmt(" (%.1f s)", dupTime),
      "over no files " + Mb(dupEmptyKb), "");
  Row("  a patch", Fmt("%.1f bytes", (dupKb - dupEmptyKb) * 1024.0 / kPatches), "", "<= 40 bytes");
  Row("--duplicates --same-name, most held", sameStatus < 0 ? std::string("(failed)") : Mb(sameKb) + Fmt(" (%.1f s)", sameTime),
      Mb(dupKb) + " for --duplicates", "<= 40 bytes a patch");
  std::string rm = "rm -rf '" + root + "'";
  if (std::system(rm.c_str()) != 0) std::printf("(%s failed)\n", rm.c_str());

  // One name on many sounds: 200 and 800 files whose every patch is PIANO, each sound its own.
  std::printf("\n== --duplicates --same-name, every patch named PIANO, each its own sound ==\n");
  std::printf("%-44s %-22s %-30s %s\n", "figure", "now", "reference in the same run", "goal");
  for (int files : {200, 800}) {
    std::string dir = workDir + "/one-name-" + std::to_string(files);
    mkdir(dir.c_str(), 0700);
    std::mt19937 draw(11);
    for (int i = 0; i < files; ++i) {
      bench::Bytes data(formats::kBankDataSize);
      for (std::size_t p = 0; p < formats::kBankPatchCount; ++p) {
        uint8_t* patch = data.data() + p * formats::patchSize;
        for (std::size_t b = 0; b < formats::patchSize; ++b) patch[b] = static_cast<uint8_t>(draw() & 0x7F);
        std::memcpy(patch, "PIANO ", 6);
      }
      bench::Bytes file = formats::WriteBankFile(data);
      std::ofstream(dir + "/bank" + std::to_string(i) + ".esq", std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    std::vector<double> same, dup;
    for (int run = 0; run < 7; ++run) {
      long kb = 0;
      if (RunMeasured(dir, {vdesq, "--duplicates", "--same-name", "."}, t, kb) >= 0) same.push_back(t);
      if (RunMeasured(dir, {vdesq, "--duplicates", "."}, t, kb) >= 0) dup.push_back(t);
    }
    double s = Median(same), d = Median(dup);
    std::string figure = std::to_string(files * 40) + " patches of one name";
    Row(figure.c_str(), Fmt("%.1f ms (x %.2f)", s * 1000, s / d), Fmt("%.1f ms --duplicates", d * 1000),
        "<= 2 x --duplicates");
    rm = "rm -rf '" + dir + "'";
    if (std::system(rm.c_str()) != 0) std::printf("(%s failed)\n", rm.c_str());
  }
}

// The bytes a program sends from a resize back to 80 x 25 (after one to 60 x 20) until it is
// quiet: the whole screen drawn again.
double RepaintBytes(Program& p) {
  p.Resize(60, 20);
  p.Settle(400);
  size_t mark = p.Mark();
  p.Resize(80, 25);
  p.Settle(600);
  return static_cast<double>(p.Mark() - mark);
}

// The 80 x 25 cells that a full repaint of our renderer leaves on a terminal, as lines of
// "FG,BG,HEX" (256-colour numbers, the character's UTF-8 in hex) for ncurses_move.py --screen.
// It knows what the renderer writes: SGR with 0, 38;5;N and 48;5;N, cursor positions and steps,
// CR, LF, the erase of the screen; other sequences are passed over.
std::string CellsOf(const std::string& bytes) {
  struct Cell {
    int fg = 7, bg = 0;
    std::string text = " ";
  };
  std::vector<Cell> cells(80 * 25);
  int row = 0, column = 0, fg = 7, bg = 0;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      if (end >= bytes.size()) break;
      std::string params = bytes.substr(i + 2, end - i - 2);
      char final = bytes[end];
      std::vector<int> n;
      for (size_t at = 0; at <= params.size();) {
        size_t semi = params.find(';', at);
        if (semi == std::string::npos) semi = params.size();
        n.push_back(std::atoi(params.substr(at, semi - at).c_str()));
        at = semi + 1;
      }
      bool privateMode = !params.empty() && (params[0] == '?' || params[0] == '>');
      if (final == 'm' && !privateMode) {
        for (size_t k = 0; k < n.size(); ++k) {
          if (n[k] == 0) fg = 7, bg = 0;
          else if ((n[k] == 38 || n[k] == 48) && k + 2 < n.size() && n[k + 1] == 5) {
            (n[k] == 38 ? fg : bg) = n[k + 2];
            k += 2;
          }
        }
      } else if (final == 'H' && !privateMode) {
        row = std::max(1, n[0]) - 1;
        column = n.size() > 1 ? std::max(1, n[1]) - 1 : 0;
      } else if (final == 'C') {
        column += std::max(1, n[0]);
      } else if (final == 'D') {
        column -= std::max(1, n[0]);
      } else if (final == 'J' && n[0] == 2) {
        for (Cell& cell : cells) cell = Cell{7, bg, " "};
      }
      i = end + 1;
      continue;
    }
    if (c == 0x1b) {  // another escape: its next byte ends it
      i += 2;
      continue;
    }
    if (c == '\r') column = 0;
    if (c == '\n') ++row;
    if (c < 0x20) {
      ++i;
      continue;
    }
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (row >= 0 && row < 25 && column >= 0 && column < 80) cells[row * 80 + column] = Cell{fg, bg, bytes.substr(i, length)};
    ++column;
    i += length;
  }
  std::string out;
  static const char hex[] = "0123456789abcdef";
  for (int r = 0; r < 25; ++r) {
    for (int k = 0; k < 80; ++k) {
      const Cell& cell = cells[r * 80 + k];
      out += std::to_string(cell.fg) + "," + std::to_string(cell.bg) + ",";
      for (unsigned char b : cell.text) {
        out += hex[b >> 4];
        out += hex[b & 15];
      }
      out += k == 79 ? '\n' : ' ';
    }
  }
  return out;
}

// vdesq's bank screen (a bank from VDESQ_MIDI=sim) drawn again after a resize, and a
// patch-cursor move, against the ncurses program drawing the same screen.
void TerminalRows() {
  std::printf("\n== Terminal bytes of vdesq's bank screen (TERM=xterm-256color) ==\n");
  std::printf("%-44s %-22s %-30s %s\n", "figure", "now", "reference in the same run", "goal");
  std::string screenFile = workDir + "/bank-screen.txt";
  Program p;
  double repaint = -1, moved = -1;
  {
    if (OnBankScreen(p, {"VDESQ_MIDI=sim"})) {
      size_t from = p.Mark();
      repaint = RepaintBytes(p);
      std::ofstream(screenFile) << CellsOf(p.Output().substr(from));
      if (getenv("VD_DEBUG")) std::fprintf(stderr, "vdesq repaint: %s\n", p.Output().substr(from).c_str());
      moved = BytesPerKey(p, "\x1b[B");
    }
  }
  // The same cells drawn by ncurses, and its own bank screen's patch-cursor move.
  double reference = -1, referenceMove = -1;
  Program n;
  if (repaint >= 0 && n.Start({"/usr/bin/env", "python3", std::string(VD_BENCH_DIR) + "/ncurses_move.py", "--screen", screenFile}, {})) {
    n.Settle(1500);
    size_t from = n.Mark();
    reference = RepaintBytes(n);
    if (getenv("VD_DEBUG")) std::fprintf(stderr, "ncurses repaint: %s\n", n.Output().substr(from).c_str());
    n.Type("q");
  }
  Program m;
  if (m.Start({"/usr/bin/env", "python3", std::string(VD_BENCH_DIR) + "/ncurses_move.py"}, {}) && m.WaitFor("REEDOR", 5000)) {
    m.Settle(300);
    referenceMove = BytesPerKey(m, "j");
    m.Type("q");
  }
  Row("full repaint (a resize back to 80 x 25)", Fmt("%.0f bytes", repaint),
      Fmt("%.0f bytes, ncurses drawing its cells", reference),
      "<= ncurses");
  Row("a patch-cursor move", Fmt("%.1f bytes", moved), Fmt("%.1f bytes from ncurses", referenceMove), "<= ncurses");
}

void MemoryRows() {
  ChooserMemoryRows();
  CollectionMemoryRows();
}

// ---- The envelope editor on the terminal ---------------------------------------------------

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Milliseconds from `key` to the last byte of what it brings (the terminal then quiet for
// `quietMs`); -1 when nothing came.
double KeyToScreen(Program& p, const std::string& key, int quietMs = 150) {
  size_t mark = p.Mark();
  Clock::time_point t0 = Clock::now();
  p.Type(key);
  Clock::time_point end = t0 + std::chrono::seconds(5);
  while (Clock::now() < end) {
    p.Pump(1);
    if (p.Mark() > mark && Clock::now() - p.LastRead() >= std::chrono::milliseconds(quietMs)) break;
  }
  return p.Mark() > mark ? Ms(p.LastRead() - t0) : -1;
}

struct Repeat {
  double medianMs = -1;  // key to the last byte it brought, before the next key
  double cpu = 0;        // processor share over the run, percent
};

// `keys` typed 1/30 s apart, in turn; the median of key to screen, and the processor share.
Repeat KeyRepeat(Program& p, const std::vector<std::string>& keys, int count) {
  const auto period = std::chrono::microseconds(33333);
  std::vector<double> latencies;
  double cpu0 = ProcessCpu(p.pid());
  Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    Clock::time_point t0 = start + i * period, next = t0 + period;
    while (Clock::now() < t0) p.Pump(1);
    size_t mark = p.Mark();
    p.Type(keys[static_cast<size_t>(i) % keys.size()]);
    while (Clock::now() < next) p.Pump(1);
    if (p.Mark() > mark) latencies.push_back(Ms(p.LastRead() - t0));
  }
  Repeat r;
  r.cpu = 100 * (ProcessCpu(p.pid()) - cpu0) / std::chrono::duration<double>(Clock::now() - start).count();
  if (!latencies.empty()) {
    std::sort(latencies.begin(), latencies.end());
    r.medianMs = latencies[latencies.size() / 2];
  }
  return r;
}

void EditorRows() {
  std::printf("\n== The envelope editor (80 x 25, cells of 8 x 14) ==\n");
  // The reference: an ncurses program switching between two full screens ('s') and moving a
  // highlight ('j'), keys as below.
  double switchMs = -1;
  Repeat curses;
  {
    Program n;
    if (n.Start({"/usr/bin/env", "python3", std::string(VD_BENCH_DIR) + "/ncurses_move.py"}, {}) &&
        n.WaitFor("REEDOR", 5000)) {
      n.Settle(300);
      std::vector<double> s;
      for (int i = 0; i < 6; ++i) s.push_back(KeyToScreen(n, "s"));
      std::sort(s.begin(), s.end());
      switchMs = s[s.size() / 2];
      curses = KeyRepeat(n, {"j"}, 90);
      n.Type("q");
    }
  }
  // Keys at 30 a second: + and - in turn (one level of L1 up and down), then Home and End in
  // turn (the whole curve of L1 swung): key to the last byte it brought, and the processor share.
  std::printf("%-8s %9s %12s %11s %16s %15s %10s\n", "way", "open ms", "+/- key ms", "+/- CPU %",
              "Home/End key ms", "Home/End CPU %", "leave ms");
  for (const char* way : {"text", "sixel", "kitty", "blocks"}) {
    Program p;
    if (!p.Start({binDir + "/vdesq"}, {"VDESQ_MIDI=sim", std::string("VDESQ_GRAPHICS=") + way})) continue;
    p.WaitFor("MIDI Channel:", 5000);
    p.Settle(700);
    for (const char* k : {"b", "r", "\r"}) p.Keys(k);
    p.Settle(4000);  // the bank comes from the virtual synthesizer
    for (const char* k : {"\x1b", "\x1b", "p", "g"}) p.Keys(k);
    double open = KeyToScreen(p, "\r");
    p.Settle(300);
    Repeat r = KeyRepeat(p, {"+", "-"}, 90);
    p.Settle(300);
    Repeat swing = KeyRepeat(p, {"\x1b[H", "\x1b[F"}, 90);
    p.Settle(300);
    double leave = KeyToScreen(p, "q");  // to the save question
    std::printf("%-8s %9.2f %12.2f %11.2f %16.2f %15.2f %10.2f\n", way, open, r.medianMs, r.cpu, swing.medianMs,
                swing.cpu, leave);
  }
  std::printf("%-8s %9.2f %12.2f %11.2f %16s %15s %10.2f   (reference: screen switch, key repeat)\n", "ncurses",
              switchMs, curses.medianMs, curses.cpu, "", "", switchMs);
  std::printf("(-1: the key changed nothing on the screen)\n");
  std::printf("goals: open <= 5 ms in one frame; 30/s key <= 2 ms; blocks CPU <= text x 1.5; leave <= 2 ms\n");
}

}  // namespace

// The groups of rows, in the order a whole run prints them; one named on the command line runs
// alone.
struct Section {
  const char* name;
  void (*rows)();
};
constexpr Section kSections[] = {
    {"chooser", ChooserRow},     {"memory", MemoryRows}, {"xlat", XlatRows},      {"transfers", TransferRows},
    {"terminal", TerminalRows}, {"idle", IdleRow},     {"editor", EditorRows},
};

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIN_DIR [SECONDS | chooser | memory | xlat | transfers | terminal | idle | editor]\n", argv[0]);
    return 2;
  }
  char resolved[4096];
  binDir = realpath(argv[1], resolved) ? resolved : argv[1];
  if (argc > 2 && std::atoi(argv[2]) > 0) idleSeconds = std::atoi(argv[2]);
  char tmpl[] = "/tmp/vd-figures-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  workDir = tmpl;
  signal(SIGPIPE, SIG_IGN);
  const Section* only = nullptr;
  for (const Section& section : kSections)
    if (argc > 2 && std::string(argv[2]) == section.name) only = &section;
  for (const Section& section : kSections)
    if (!only || only == &section) section.rows();
  std::string rm = "rm -rf '" + workDir + "'";
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
