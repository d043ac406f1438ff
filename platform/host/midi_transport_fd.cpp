// Cables over a file descriptor: a raw MIDI device (ALSA, OSS), a pseudo-terminal, a Unix
// stream socket. The cable's thread (host_cable.h) waits on the descriptor, reads what came and,
// when the descriptor did not take all the card gave, writes the rest once it is writable again.
// The descriptor never blocks.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/host/host_cable.h"
#include "platform/host/midi_transport.h"
#include "platform/host/unix_socket.h"

namespace midi_transport {
namespace {

// How long a new socket connection waits for the greeting of a server of ours.
constexpr int kGreetingWaitMs = 200;
constexpr std::size_t kMostRefusalText = 79;

OpenFunction openFunction = nullptr;

int OpenPath(const char* path, int flags) {
  if (openFunction) return openFunction(path, flags);
  return ::open(path, flags);
}

// Opens the cable's descriptor again (-1 with a message when it cannot).
using Opener = std::function<int(std::string& error)>;

class FdCable : public HostCable {
 public:
  FdCable(int fd, bool socket, std::string name, Opener opener)
      : HostCable(std::move(name)), fd_(fd), socket_(socket), opener_(std::move(opener)) {
    if (isatty(fd_)) MakeRaw();  // a serial line must pass every byte unchanged
    // A device is the interface other programs share: it is held only while vdesq talks.
    if (!socket_) ReleaseWhenQuiet();
  }
  ~FdCable() override { Shut(); }

 private:
  int WaitDescriptor() const override { return fd_; }

  long Read(uint8_t* buffer, std::size_t size) override {
    ssize_t n = ::read(fd_, buffer, size);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == EWOULDBLOCK)) return 0;
    return kHungUp;
  }

  long Write(const uint8_t* bytes, std::size_t size) override {
    for (;;) {
      ssize_t n = socket_ ? ::send(fd_, bytes, size, MSG_NOSIGNAL) : ::write(fd_, bytes, size);
      if (n > 0) return static_cast<long>(n);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
      return kBroken;
    }
  }

  void CloseEnd() override {
    if (restoreTermios_) tcsetattr(fd_, TCSANOW, &savedTermios_);
    restoreTermios_ = false;
    close(fd_);
    fd_ = -1;
  }

  bool OpenAgain(std::string& why) override {
    fd_ = opener_ ? opener_(why) : -1;
    if (fd_ < 0) return false;
    if (isatty(fd_)) MakeRaw();
    return true;
  }

  void MakeRaw() {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return;
    savedTermios_ = t;
    restoreTermios_ = true;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &t);
  }

  int fd_;
  bool socket_;
  Opener opener_;
  bool restoreTermios_ = false;
  termios savedTermios_{};
};

// The program that has `path` open, as the system tells it ("amidi, process 1234"); empty when
// it does not (another user's processes are not shown).
std::string Holder(const std::string& path) {
  struct stat wanted {};
  if (::stat(path.c_str(), &wanted) != 0) return {};
  DIR* proc = opendir("/proc");
  if (!proc) return {};
  std::string found;
  const std::string self = std::to_string(getpid());
  while (dirent* e = readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(e->d_name[0])) || e->d_name == self) continue;
    std::string fdDir = std::string("/proc/") + e->d_name + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;
    while (dirent* f = readdir(fds)) {
      struct stat st {};
      if (f->d_name[0] == '.' || ::stat((fdDir + "/" + f->d_name).c_str(), &st) != 0) continue;
      if (st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino && st.st_rdev == wanted.st_rdev) {
        std::ifstream comm(std::string("/proc/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        found = (name.empty() ? std::string("a program") : name) + ", process " + e->d_name;
        break;
      }
    }
    closedir(fds);
    if (!found.empty()) break;
  }
  closedir(proc);
  return found;
}

std::string Refusal(const std::string& path, int err) {
  switch (err) {
    case EBUSY: {
      std::string holder = Holder(path);
      if (!holder.empty()) return "MIDI port " + path + " is busy: " + holder + " is using it.";
      return "MIDI port " + path + " is busy: another program is using it.";
    }
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "No MIDI port " + path + ".";
    case EACCES:
    case EPERM:
      return "No permission to open MIDI port " + path + " (is your user in the audio group?).";
    default:
      return "Cannot open MIDI port " + path + ": " + std::strerror(err) + ".";
  }
}

// Why a file that opened (or would open) is no MIDI port; empty when it may be one: a character
// device other than the memory devices (/dev/null, /dev/zero, /dev/full, /dev/random ...), a
// FIFO or a socket.
std::string NotAPort(const std::string& path, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return path + " is a regular file, not a MIDI port.";
  if (S_ISDIR(st.st_mode)) return path + " is a directory, not a MIDI port.";
  if (S_ISCHR(st.st_mode)) {
    constexpr unsigned kMemoryDevices = 1;  // Linux's major number of mem, null, zero, full, random
    if (major(st.st_rdev) == kMemoryDevices) return path + " is not a MIDI device.";
    return {};
  }
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return {};
  return path + " is not a MIDI port.";
}

int OpenDeviceFd(const std::string& path, std::string& error) {
  int fd = OpenPath(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    struct stat st {};
    std::string why = ::stat(path.c_str(), &st) == 0 ? NotAPort(path, st) : std::string();
    error = why.empty() ? Refusal(path, err) : why;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    std::string why = NotAPort(path, st);
    if (!why.empty()) {
      close(fd);
      error = why;
      return -1;
    }
  }
  return fd;
}

// A server of ours (esqsim) greets the client it serves with one byte and turns away one that
// comes while another is served with a line of text. False, with the text, when turned away;
// a peer that says nothing at first is served.
bool Served(int fd, const std::string& path, std::string& error) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kGreetingWaitMs) <= 0) return true;
  char peek[256];
  ssize_t n = recv(fd, peek, sizeof peek, MSG_PEEK);
  if (n <= 0) {
    error = "MIDI socket " + path + " closed the connection at once.";
    return false;
  }
  if (static_cast<uint8_t>(peek[0]) == platform::kServedGreeting) {
    [[maybe_unused]] ssize_t taken = recv(fd, peek, 1, 0);
    return true;
  }
  // The refusal: printable text up to its end mark (anything else is the peer's MIDI).
  std::string text;
  for (ssize_t i = 0; i < n; ++i) {
    char c = peek[i];
    if (c == platform::kRefusalEnd) {
      error = text;
      return false;
    }
    if (c < ' ' || c > '~' || text.size() == kMostRefusalText) return true;
    text += c;
  }
  return true;
}

int ConnectUnixSocket(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    error = "MIDI socket path too long: " + path + ".";
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("Cannot make a socket: ") + std::strerror(errno) + ".";
    return -1;
  }
  // A local connect either succeeds or fails at once; only then does the socket stop blocking.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int err = errno;
    close(fd);
    error = "Cannot connect to MIDI socket " + path + ": " + std::strerror(err) + ".";
    return -1;
  }
  if (!Served(fd, path, error)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace

std::unique_ptr<Transport> OpenDevice(const std::string& path, std::string& error) {
  struct stat st {};
  // A socket named without "unix:" is taken as one.
  if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return OpenUnixSocket(path, error);
  int fd = OpenDeviceFd(path, error);
  if (fd < 0) return nullptr;
  return std::make_unique<FdCable>(fd, false, path, [path](std::string& why) { return OpenDeviceFd(path, why); });
}

std::unique_ptr<Transport> OpenUnixSocket(const std::string& path, std::string& error) {
  int fd = ConnectUnixSocket(path, error);
  if (fd < 0) return nullptr;
  return std::make_unique<FdCable>(fd, true, "unix:" + path,
                                       [path](std::string& why) { return ConnectUnixSocket(path, why); });
}

void SetOpenFunctionForTests(OpenFunction open) { openFunction = open; }
int SystemOpen(const char* path, int flags) { return ::open(path, flags); }

}  // namespace midi_transport
