#pragma once
// A Unix stream socket that serves one client at a time, for the simulated synthesizer, and
// the client end for whoever talks to it. Also the stop signals (SIGINT, SIGTERM) of a server
// that must end cleanly: they only set a flag that the waits below report.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct UnixServer {
  int listenFd = -1;
  int clientFd = -1;
  std::string path;
  int accepted = 0;  // clients taken so far
  // A client that arrives while another is served is sent this text and closed at once.
  std::string busyText;
  int refused = 0;   // clients turned away so far
};

// The first byte a server sends to a client it takes, and the end of the text it sends one it
// turns away before closing: a client told by the first byte whether it is served.
inline constexpr uint8_t kServedGreeting = 0xFE;  // active sensing: any MIDI receiver ignores it
inline constexpr char kRefusalEnd = '\n';

// Binds and listens at `path`. A socket left there by a server that is gone is replaced; any
// other file, or a socket that still answers, is not. False with the reason in `error`.
bool UnixListen(UnixServer& server, const std::string& path, std::string& error);
// Closes the client and the listener and removes the socket file.
void UnixClose(UnixServer& server);

// From now on SIGINT and SIGTERM only ask the waits to stop.
void InstallStopSignals();
bool StopRequested();

// Waits up to `timeoutUs` (-1: without end) for a client to arrive (when none is connected),
// for the client's bytes, or for a stop signal. Takes an arriving client (and sends it the
// greeting), or turns it away with `busyText` while another is served. True when the
// connected client has bytes to read (or has gone: the read then tells).
bool UnixWait(UnixServer& server, int64_t timeoutUs);
bool UnixHasClient(const UnixServer& server);
// Waits up to `timeoutUs` (-1: without end) for `fd` to be readable or a stop signal; true when
// it is readable.
bool WaitReadable(int fd, int64_t timeoutUs);
// Reads what the client has sent; 0 and the client closed when it has gone.
std::size_t UnixRead(UnixServer& server, uint8_t* bytes, std::size_t size);
// Writes to the client without waiting: the bytes taken (0 when its buffer is full); a client
// that has gone is closed and nothing is taken.
std::size_t UnixWrite(UnixServer& server, const uint8_t* bytes, std::size_t size);
void UnixDropClient(UnixServer& server);

// The client end: connects to `path`; -1 when nothing listens there.
int UnixConnect(const std::string& path);
// Writes all the bytes (blocking); false when the other end has gone.
bool UnixSendAll(int fd, const uint8_t* bytes, std::size_t size);
// Reads what is there within `timeoutMs`; 0 when nothing came in time or the other end closed.
std::size_t UnixReceive(int fd, uint8_t* bytes, std::size_t size, int timeoutMs);
void UnixCloseFd(int fd);

}  // namespace platform
