#include "platform/host/unix_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

volatile sig_atomic_t stopRequested = 0;
bool signalsInstalled = false;
sigset_t waitMask;  // the mask during a wait: the stop signals let through

void OnStopSignal(int) { stopRequested = 1; }

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

int Connect(const std::string& path) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int Poll(pollfd* fds, nfds_t count, int64_t timeoutUs) {
  timespec limit{};
  timespec* limitPtr = nullptr;
  if (timeoutUs >= 0) {
    limit.tv_sec = static_cast<time_t>(timeoutUs / 1000000);
    limit.tv_nsec = static_cast<long>((timeoutUs % 1000000) * 1000);
    limitPtr = &limit;
  }
  return ::ppoll(fds, count, limitPtr, signalsInstalled ? &waitMask : nullptr);
}

}  // namespace

bool UnixListen(UnixServer& server, const std::string& path, std::string& error) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) {
    error = "the socket path is empty or too long";
    return false;
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      error = "a file that is not a socket is in the way";
      return false;
    }
    int probe = Connect(path);
    if (probe >= 0) {
      ::close(probe);
      error = "another server is listening there";
      return false;
    }
    ::unlink(path.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  server.listenFd = fd;
  server.clientFd = -1;
  server.path = path;
  return true;
}

void UnixDropClient(UnixServer& server) {
  if (server.clientFd >= 0) ::close(server.clientFd);
  server.clientFd = -1;
}

void UnixClose(UnixServer& server) {
  UnixDropClient(server);
  if (server.listenFd >= 0) {
    ::close(server.listenFd);
    ::unlink(server.path.c_str());
  }
  server.listenFd = -1;
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  // Held back outside the waits, so that one arriving between a test of the flag and the
  // wait still ends that wait.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &stops, &waitMask);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGTERM);
  // A client that goes away must not end the server.
  ::signal(SIGPIPE, SIG_IGN);
  signalsInstalled = true;
}

bool StopRequested() { return stopRequested != 0; }

bool UnixHasClient(const UnixServer& server) { return server.clientFd >= 0; }

bool WaitReadable(int fd, int64_t timeoutUs) {
  pollfd p{fd, POLLIN, 0};
  return Poll(&p, 1, timeoutUs) > 0 && (p.revents & POLLIN);
}

bool UnixWait(UnixServer& server, int64_t timeoutUs) {
  if (stopRequested) return false;
  pollfd fds[2] = {};
  fds[0].fd = server.listenFd;
  fds[0].events = POLLIN;
  fds[1].fd = server.clientFd;  // -1 (not polled) when none is connected
  fds[1].events = POLLIN | POLLRDHUP;
  if (Poll(fds, 2, timeoutUs) <= 0) return false;
  // A client that has just left is let go (by the reads that follow) before the next one is
  // taken, so that a program coming right after another is served, not turned away.
  bool leaving = (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  if ((fds[0].revents & POLLIN) && !leaving) {
    int client = ::accept4(server.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client >= 0 && server.clientFd < 0) {
      server.clientFd = client;
      ++server.accepted;
      const uint8_t greeting = kServedGreeting;
      [[maybe_unused]] ssize_t n = ::send(client, &greeting, 1, MSG_NOSIGNAL);
    } else if (client >= 0) {
      std::string text = server.busyText + kRefusalEnd;
      [[maybe_unused]] ssize_t n = ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
      ::close(client);
      ++server.refused;
    }
  }
  return server.clientFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

std::size_t UnixRead(UnixServer& server, uint8_t* bytes, std::size_t size) {
  if (server.clientFd < 0) return 0;
  ssize_t n = ::read(server.clientFd, bytes, size);
  if (n > 0) return static_cast<std::size_t>(n);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  UnixDropClient(server);
  return 0;
}

std::size_t UnixWrite(UnixServer& server, const uint8_t* bytes, std::size_t size) {
  if (server.clientFd < 0) return 0;
  ssize_t n = ::send(server.clientFd, bytes, size, MSG_NOSIGNAL);
  if (n >= 0) return static_cast<std::size_t>(n);
  if (errno == EAGAIN || errno == EINTR) return 0;
  UnixDropClient(server);
  return 0;
}

int UnixConnect(const std::string& path) { return Connect(path); }

bool UnixSendAll(int fd, const uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t UnixReceive(int fd, uint8_t* bytes, std::size_t size, int timeoutMs) {
  pollfd p{};
  p.fd = fd;
  p.events = POLLIN;
  if (::poll(&p, 1, timeoutMs) <= 0) return 0;
  ssize_t n = ::read(fd, bytes, size);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void UnixCloseFd(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace platform
