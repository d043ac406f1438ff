// The far end of a cable for tests and benchmarks.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/host/midi_transport.h"

namespace midi_transport {

CablePeer::~CablePeer() {
  Close();
  if (listenFd_ >= 0) close(listenFd_);
  if (!socketPath_.empty()) unlink(socketPath_.c_str());
}

bool CablePeer::ListenUnix(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  unlink(path.c_str());
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 4) != 0)
    return false;
  socketPath_ = path;
  return true;
}

bool CablePeer::Accept(int timeoutMs) {
  pollfd p{listenFd_, POLLIN, 0};
  if (listenFd_ < 0 || poll(&p, 1, timeoutMs) <= 0) return false;
  fd_ = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  return fd_ >= 0;
}

bool CablePeer::OpenPseudoTerminal(std::string& devicePath) {
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
  // The transport opens the other side by its name and sets the line up itself.
  close(slave);
  fd_ = master;
  devicePath = name;
  return true;
}

bool CablePeer::Write(const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<uint8_t> CablePeer::Read(std::size_t count, int timeoutMs) {
  std::vector<uint8_t> out;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < count && fd_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    uint8_t buf[512];
    ssize_t n = ::read(fd_, buf, std::min(sizeof buf, count - out.size()));
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

void CablePeer::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace midi_transport
