// The DOS layer's state, its error codes and time stamps.
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/dos/dos_internal.h"

namespace dos::internal {

DosState state;

namespace {
// A search of a large directory holds its listing in blocks of a megabyte and more, made
// afresh at each search. The C library would, after the first such block is freed, keep later
// ones in its own heap, where what is freed stays with the program; with the size fixed at
// which it maps blocks of their own, each goes back to the system when its search ends.
[[maybe_unused]] const bool kLargeBlocksMapped = [] {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  return true;
}();
}  // namespace

long DefaultHostWrite(int fd, const void* data, unsigned long count) { return ::write(fd, data, count); }
WriteFunction hostWrite = DefaultHostWrite;

int LinkThroughProc(int fd, const char* path) {
  char proc[48];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int DefaultLinkUnnamed(int fd, const char* path) {
  if (::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  // Kernels before 6.10 keep that form to the privileged; they take the file's entry under /proc.
  return LinkThroughProc(fd, path);
}
LinkFunction linkUnnamed = DefaultLinkUnnamed;
StepFunction beforeRename = nullptr;

bool RunningAsRoot() { return geteuid() == 0; }

void SetHostVariable(const char* name, const char* value) {
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

Error ErrorFromErrno(int error, bool directoryExists) {
  if (error != 0) state.lastHostError = error;
  switch (error) {
    case 0: return kOk;
    case ENOENT: return directoryExists ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case ETXTBSY: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kInsufficientMemory;
    case EXDEV: return kNotSameDevice;
    case EROFS: return kWriteProtected;
    case ENOSPC:
    case EDQUOT: return kWriteFault;
    case EBUSY: return kSharingViolation;
    case ENXIO:
    case ENODEV: return kNotReady;
    case EEXIST: return kFileExists;
    default: return kGeneralFailure;
  }
}

void PackDateTime(long long seconds, uint16_t& time, uint16_t& date) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {  // DOS dates start in 1980
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  if (tm.tm_year > 207) {  // and end in 2107
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace dos::internal

namespace dos {

using namespace internal;

uint32_t GetPackedDateTime() {
  uint16_t time = 0, date = 0;
  PackDateTime(static_cast<long long>(::time(nullptr)), time, date);
  return (static_cast<uint32_t>(date) << 16) | time;
}

std::string ErrorText(Error error) {
  int host = state.lastHostError;
  if (host == kNotRegularFile && error == kAccessDenied) return "Not a regular file";
  if (host == kLinkToNothing && error == kAccessDenied) return "The symbolic link leads nowhere";
  if (host == kPatternName && error == kPathNotFound) return "A new file's name cannot hold * or ?";
  if (host > 0) {
    Error mapped = ErrorFromErrno(host, true);
    bool full = host == ENOSPC || host == EDQUOT || host == EIO;
    bool path = (host == ENOENT || host == ENOTDIR) && error == kPathNotFound;
    if (mapped == error || path || (full && error == kWriteFault))
      return ::strerror(host);
  }
  switch (error) {
    case kFileNotFound:
    case kPathNotFound: return ::strerror(ENOENT);
    case kAccessDenied: return ::strerror(EACCES);
    case kWriteFault: return ::strerror(ENOSPC);
    case kReadFault: return ::strerror(EIO);
    default: return "DOS error " + std::to_string(error);
  }
}

void ResetForTests() {
  for (auto& f : state.files) {
    if (!f.used) continue;
    ::close(f.fd);
    if (f.replacement && !f.tempPath.empty()) ::unlink(f.tempPath.c_str());
  }
  RemoveOpenTemporaries();
  state = DosState{};
  hostWrite = DefaultHostWrite;
  linkUnnamed = DefaultLinkUnnamed;
  beforeRename = nullptr;
}

}  // namespace dos
