// Files by handle: create, open, read, write, seek, close; delete, rename, attributes.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/dos/dos_internal.h"

namespace dos {

using namespace internal;

namespace {

constexpr uint16_t kStdout = 1;
constexpr uint16_t kStderr = 2;

OpenFile* FileOf(uint16_t handle) {
  if (handle < kFirstHandle) return nullptr;
  std::size_t i = handle - kFirstHandle;
  if (i >= state.files.size() || !state.files[i].used) return nullptr;
  return &state.files[i];
}

// Takes `f` into the handle table; closes its descriptor when the table is full.
Error NewHandle(OpenFile f, uint16_t& handle) {
  std::size_t i = 0;
  while (i < state.files.size() && state.files[i].used) ++i;
  if (i == kMaxFiles) {
    ::close(f.fd);
    if (f.replacement && !f.tempPath.empty()) ::unlink(f.tempPath.c_str());
    return kTooManyOpenFiles;
  }
  if (i == state.files.size()) state.files.emplace_back();
  f.used = true;
  state.files[i] = std::move(f);
  handle = static_cast<uint16_t>(i + kFirstHandle);
  return kOk;
}

bool Writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Access denied, for the host's reason (an errno, kNotRegularFile or kLinkToNothing).
Error Refused(int reason) {
  state.lastHostError = reason;
  return kAccessDenied;
}

// What an error of fsync or close means for data that has not reached the disk.
Error FlushError(int error) {
  state.lastHostError = error;
  if (error == EIO || error == ENOSPC || error == EDQUOT) return kWriteFault;
  return ErrorFromErrno(error, true);
}

// Only a regular file (or a link that leads to one) may be written over: a directory, a
// device, a FIFO, a socket or a link that leads nowhere is refused.
Error Replaceable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Refused(EISDIR);
    if (!S_ISREG(st.st_mode)) return Refused(kNotRegularFile);
    if (!Writable(path)) return Refused(EACCES);
    return kOk;
  }
  if (::lstat(path.c_str(), &st) == 0) return Refused(kLinkToNothing);
  return kOk;
}

// The file a create reaches: checks that a new file may stand there.
Error CreateTarget(const char* name, uint8_t attributes, std::string& path) {
  if (attributes & (kDirectory | kVolumeLabel)) return kAccessDenied;
  Resolved r = Resolve(name);
  if (r.error) return r.error;
  if (r.isRoot) return kPathNotFound;
  path = r.Path();
  return Replaceable(path);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr long kStaleSeconds = 60;
constexpr unsigned kFixedTemporaryNames = 16;

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Temporary name `number` of `file` in `dir`: "." + the file's name + "." + six digits.
std::string TemporaryName(const std::string& dir, const std::string& file, unsigned number) {
  char tail[16];
  std::snprintf(tail, sizeof tail, ".%06u", number % 1000000);
  return dir + (dir == "/" ? "." : "/.") + file + tail;
}

// What a killed save left under a temporary's name is removed: a regular file of ours, untouched
// for a minute. True when the name may be tried again.
bool RemoveIfLeftOver(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::time(nullptr) - st.st_mtime < kStaleSeconds) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Gives the temporary of a replacement of `file` in `dir` a name by `make` (0, or an errno): the
// first of a few fixed names where it succeeds, so that what a killed save left lies where the
// next save of the same file looks, and is found without reading the directory. A name held by
// such a leftover is cleared and taken, one held otherwise (a save going on, another's file) is
// passed over; past the fixed names, names are drawn at random.
template <typename Make>
int NameTemporary(const std::string& dir, const std::string& file, Make make, std::string& path) {
  unsigned drawn = 0;
  for (unsigned attempt = 0; attempt < 2 * kFixedTemporaryNames; ++attempt) {
    unsigned number = attempt;
    if (attempt >= kFixedTemporaryNames) {
      if (::getrandom(&drawn, sizeof drawn, 0) != static_cast<ssize_t>(sizeof drawn)) drawn = drawn * 1103515245u + 12345u;
      number = kFixedTemporaryNames + drawn % (1000000 - kFixedTemporaryNames);
    }
    path = TemporaryName(dir, file, number);
    int error = make(path);
    if (error == EEXIST && attempt < kFixedTemporaryNames && RemoveIfLeftOver(path)) error = make(path);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// A new named temporary of `file` in `dir`, open for reading and writing (0, or an errno).
int CreateNamedTemporary(const std::string& dir, const std::string& file, std::string& path, int& fd) {
  auto create = [&fd](const std::string& candidate) {
    fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    return fd < 0 ? errno : 0;
  };
  int error = NameTemporary(dir, file, create, path);
  if (error) path.clear();
  return error;
}

// The temporaries of the replacements now open, as plain data that a signal handler may read:
// a slot's path is written before it is marked in use, and unmarked before it is reused.
struct TemporarySlot {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
constexpr std::size_t kTemporarySlots = 16;
TemporarySlot temporaries[kTemporarySlots];

void Remember(const std::string& temp) {
  if (temp.size() >= PATH_MAX) return;
  for (TemporarySlot& slot : temporaries) {
    if (slot.used) continue;
    std::memcpy(slot.path, temp.c_str(), temp.size() + 1);
    slot.used = 1;
    return;
  }
}

void Forget(const std::string& temp) {
  for (TemporarySlot& slot : temporaries)
    if (slot.used && temp == slot.path) slot.used = 0;
}

// Temporaries still open when the program ends are removed.
void DiscardOpenReplacements() {
  for (auto& f : state.files)
    if (f.used && f.replacement && !f.tempPath.empty()) ::unlink(f.tempPath.c_str());
  RemoveOpenTemporaries();
}

// A new file in the target's directory, opened for writing; the target is not touched.
Error OpenReplacement(const char* name, uint8_t attributes, bool keepOld, uint16_t& handle) {
  DirectoryChange change;
  std::string target;
  if (Error e = CreateTarget(name, attributes, target)) return e;
  mode_t mode = NewFileMode();
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link leads to, not the link.
    char buf[PATH_MAX];
    if (::realpath(target.c_str(), buf)) target = buf;
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (keepOld) return kFileExists;
    mode = st.st_mode & 07777;
  }
  if (attributes & kReadOnly) mode &= 07555;

  static bool hooked = false;
  if (!hooked) {
    std::atexit(DiscardOpenReplacements);
    hooked = true;
  }
  // The data goes to an unnamed file in the target's directory, which nothing else sees and which
  // a killed program leaves nowhere; a file system without them gets a named temporary at once.
  std::string dir = DirectoryOf(target);
  std::string temp;
  int fd = state.unnamedTemporaries ? ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
  if (fd < 0 && state.unnamedTemporaries && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS)
    return ErrorFromErrno(errno, true);
  if (fd < 0) {
    if (int error = CreateNamedTemporary(dir, FileNameOf(target), temp, fd)) return ErrorFromErrno(error, true);
  }
  ::fchmod(fd, mode);
  OpenFile f;
  f.fd = fd;
  f.access = kReadWriteAccess;
  f.replacement = true;
  f.keepOld = keepOld;
  f.tempPath = temp;
  f.targetPath = target;
  if (!temp.empty()) Remember(temp);
  Error e = NewHandle(std::move(f), handle);
  if (e && !temp.empty()) Forget(temp);
  return e;
}

// A copy of an unnamed replacement's data in a named temporary, for where it cannot be linked.
Error CopyToNamed(OpenFile& file) {
  int named = -1;
  if (int error = CreateNamedTemporary(DirectoryOf(file.targetPath), FileNameOf(file.targetPath), file.tempPath, named))
    return ErrorFromErrno(error, true);
  struct stat st;
  if (::fstat(file.fd, &st) == 0) ::fchmod(named, st.st_mode & 07777);
  char buffer[65536];
  off_t at = 0;
  int failed = 0;
  for (;;) {
    ssize_t n = ::pread(file.fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) failed = errno;
      break;
    }
    for (ssize_t put = 0; put < n && !failed;) {
      ssize_t w = ::write(named, buffer + put, static_cast<std::size_t>(n - put));
      if (w < 0 && errno != EINTR) failed = errno;
      if (w > 0) put += w;
    }
    if (failed) break;
    at += n;
  }
  if (!failed && ::fsync(named) != 0) failed = errno;
  if (::close(named) != 0 && !failed) failed = errno;
  if (!failed) return kOk;
  ::unlink(file.tempPath.c_str());
  file.tempPath.clear();
  return FlushError(failed);
}

// Names an unnamed replacement whose data is on the disk: a new file (keepOld) is linked where it
// belongs at once, never over a file (`placed`); a replacement gets a temporary's name, to be
// renamed over the old file. Where an unnamed file cannot be linked, its data is copied.
Error NameUnnamed(OpenFile& file, bool& placed) {
  if (file.keepOld) {
    int error = linkUnnamed(file.fd, file.targetPath.c_str());
    if (error == 0) {
      placed = true;
      return kOk;
    }
    if (error == EEXIST) return kFileExists;
  } else {
    auto link = [&file](const std::string& candidate) { return linkUnnamed(file.fd, candidate.c_str()); };
    int error = NameTemporary(DirectoryOf(file.targetPath), FileNameOf(file.targetPath), link, file.tempPath);
    if (error == 0) return kOk;
    file.tempPath.clear();
  }
  return CopyToNamed(file);
}

// Puts a complete replacement in its place: over the old file, or (keepOld) only where none is.
Error PutInPlace(const OpenFile& file) {
  if (file.keepOld) {
    const char* from = file.tempPath.c_str();
    const char* to = file.targetPath.c_str();
    if (::link(from, to) == 0) {
      ::unlink(from);
      return kOk;
    }
    if (errno == EEXIST) return kFileExists;
    // A file system without hard links (FAT): a rename that must not replace, else a rename
    // where nothing stands just now.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return kOk;
    if (errno == EEXIST) return kFileExists;
    struct stat st;
    if (::lstat(to, &st) == 0) return kFileExists;
    if (::rename(from, to) != 0) return ErrorFromErrno(errno, true);
    return kOk;
  }
  // What stands there now must still be a file that may be replaced.
  if (Error e = Replaceable(file.targetPath)) return e;
  if (::rename(file.tempPath.c_str(), file.targetPath.c_str()) != 0) return ErrorFromErrno(errno, true);
  return kOk;
}

}  // namespace

Error Create(const char* name, uint8_t attributes, uint16_t& handle) {
  DirectoryChange change;
  std::string path;
  if (Error e = CreateTarget(name, attributes, path)) return e;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return ErrorFromErrno(errno, true);
  if (attributes & kReadOnly) {
    struct stat st;
    if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & 07555);
  }
  OpenFile f;
  f.fd = fd;
  f.access = kReadWriteAccess;
  return NewHandle(std::move(f), handle);
}

Error CreateReplacement(const char* name, uint8_t attributes, uint16_t& handle) {
  return OpenReplacement(name, attributes, false, handle);
}

Error CreateNew(const char* name, uint8_t attributes, uint16_t& handle) {
  return OpenReplacement(name, attributes, true, handle);
}

Error Open(const char* name, uint8_t accessMode, uint16_t& handle) {
  uint8_t access = accessMode & 7;  // the sharing and inheritance bits do not matter here
  if (access > kReadWriteAccess) return kInvalidAccessCode;
  Resolved r = Resolve(name);
  if (r.error) return r.error;
  if (r.isRoot) return kAccessDenied;
  if (r.host.empty()) return kFileNotFound;
  std::string path = r.Path();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ErrorFromErrno(errno, true);
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) return Refused(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
  int flags = access == kReadAccess ? O_RDONLY : access == kWriteAccess ? O_WRONLY : O_RDWR;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ErrorFromErrno(errno, true);
  OpenFile f;
  f.fd = fd;
  f.access = access;
  return NewHandle(std::move(f), handle);
}

Error Close(uint16_t handle) {
  if (handle == kStdout || handle == kStderr) return kOk;  // the terminal stays open
  OpenFile* f = FileOf(handle);
  if (!f) return kInvalidHandle;
  OpenFile file = std::move(*f);
  *f = OpenFile{};
  if (!file.replacement) return ::close(file.fd) == 0 ? kOk : ErrorFromErrno(errno, true);
  DirectoryChange change;

  Error e = file.failure;
  if (!e && ::fsync(file.fd) != 0) e = FlushError(errno);
  bool placed = false;
  if (!e && file.tempPath.empty()) {
    e = NameUnnamed(file, placed);
    // Named now, it goes on the way out by a signal until it has taken the old file's place.
    if (!e && !placed && !file.tempPath.empty()) Remember(file.tempPath);
  }
  // Once in place the data is on the disk (fsync said so): the close has nothing left to lose.
  if (::close(file.fd) != 0 && !e && !placed) e = FlushError(errno);
  if (!e && !placed) {
    if (beforeRename) beforeRename();
    e = PutInPlace(file);
  }
  if (e && !file.tempPath.empty()) ::unlink(file.tempPath.c_str());
  if (!file.tempPath.empty()) Forget(file.tempPath);
  if (e) return e;
  int dir = ::open(DirectoryOf(file.targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // make the rename itself durable; a failure here loses nothing
    ::close(dir);
  }
  return kOk;
}

Error LetReplace(uint16_t handle) {
  OpenFile* f = FileOf(handle);
  if (!f || !f->replacement || !f->keepOld) return kInvalidHandle;
  f->keepOld = false;
  return kOk;
}

Error Discard(uint16_t handle) {
  OpenFile* f = FileOf(handle);
  if (!f || !f->replacement) return Close(handle);
  DirectoryChange change;
  OpenFile file = std::move(*f);
  *f = OpenFile{};
  if (!file.tempPath.empty()) {
    Forget(file.tempPath);
    ::unlink(file.tempPath.c_str());
  }
  ::close(file.fd);
  return kOk;
}

void RemoveOpenTemporaries() {
  for (TemporarySlot& slot : temporaries)
    if (slot.used) {
      ::unlink(slot.path);
      slot.used = 0;
    }
}

Error Read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  if (handle == kStdout || handle == kStderr) return kAccessDenied;
  OpenFile* f = FileOf(handle);
  if (!f) return kInvalidHandle;
  if (f->access == kWriteAccess) return kAccessDenied;
  auto* p = static_cast<uint8_t*>(buffer);
  uint16_t total = 0;
  while (total < count) {
    ssize_t n = ::read(f->fd, p + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EIO ? kReadFault : ErrorFromErrno(errno, true);
    if (n == 0) break;
    total = static_cast<uint16_t>(total + n);
  }
  done = total;
  return kOk;
}

Error Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  OpenFile* f = FileOf(handle);
  int fd = handle == kStdout || handle == kStderr ? handle : f ? f->fd : -1;
  if (fd < 0) return kInvalidHandle;
  if (f && f->access == kReadAccess) return kAccessDenied;
  if (f && f->failure) return f->failure;  // a replacement that failed stays failed
  if (count == 0) {
    // Writing nothing cuts (or extends) the file at the current position, as on DOS.
    if (!f) return kOk;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(fd, at) != 0) return ErrorFromErrno(errno, true);
    return kOk;
  }
  auto* p = static_cast<const uint8_t*>(buffer);
  uint16_t total = 0;
  while (total < count) {
    long n = hostWrite(fd, p + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) {
      state.lastHostError = errno;
      break;  // disk full: a short count
    }
    if (n < 0) {
      Error e = errno == EIO ? kWriteFault : ErrorFromErrno(errno, true);
      if (f) f->failure = e;
      return e;
    }
    if (n == 0) break;
    total = static_cast<uint16_t>(total + n);
  }
  done = total;
  if (total < count && f && f->replacement) f->failure = kWriteFault;
  return kOk;
}

Error Seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
  OpenFile* f = FileOf(handle);
  if (!f) return kInvalidHandle;
  if (origin > kFromEnd) return kInvalidFunction;
  int whence = origin == kFromStart ? SEEK_SET : origin == kFromCurrent ? SEEK_CUR : SEEK_END;
  off_t at = ::lseek(f->fd, offset, whence);
  if (at < 0) return ErrorFromErrno(errno, true);
  position = at > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(at);
  return kOk;
}

Error Delete(const char* name) {
  DirectoryChange change;
  Resolved r = Resolve(name);
  if (r.error) return r.error;
  if (r.isRoot) return kAccessDenied;
  if (r.host.empty()) return kFileNotFound;
  std::string path = r.Path();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return ErrorFromErrno(errno, true);
  if (S_ISDIR(st.st_mode)) return Refused(EISDIR);
  if (!S_ISLNK(st.st_mode) && !Writable(path)) return Refused(EACCES);  // read-only, as on DOS
  return ::unlink(path.c_str()) == 0 ? kOk : ErrorFromErrno(errno, true);
}

Error Rename(const char* from, const char* to) {
  DirectoryChange change;
  Resolved a = Resolve(from);
  if (a.error) return a.error;
  if (a.isRoot) return kAccessDenied;
  if (a.host.empty()) return kFileNotFound;
  Resolved b = Resolve(to);
  if (b.error) return b.error;
  if (b.isRoot) return kAccessDenied;
  if (a.drive != b.drive) return kNotSameDevice;
  if (!b.host.empty() && b.Path() != a.Path()) return kAccessDenied;  // the new name is taken
  std::string target = b.dir + (b.dir == "/" ? "" : "/") + b.last;
  return ::rename(a.Path().c_str(), target.c_str()) == 0 ? kOk : ErrorFromErrno(errno, true);
}

Error GetAttributes(const char* name, uint8_t& attributes) {
  Resolved r = Resolve(name);
  if (r.error) return r.error;
  if (r.isRoot) {
    attributes = kDirectory;
    return kOk;
  }
  if (r.host.empty()) return kFileNotFound;
  std::string path = r.Path();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ErrorFromErrno(errno, true);
  attributes = AttributesOf(path, r.host, S_ISDIR(st.st_mode));
  return kOk;
}

namespace {

std::string NoteAttribute(const char* key) { return std::string("user.voxdesk.") + key; }

}  // namespace

Error SetFileNote(const char* name, const char* key, std::string_view text) {
  Resolved r = Resolve(name);
  if (r.error) return r.error;
  if (r.host.empty() || r.isRoot) return kFileNotFound;
  std::string path = r.Path();
  if (::setxattr(path.c_str(), NoteAttribute(key).c_str(), text.data(), text.size(), 0) == 0) return kOk;
  return errno == ENOTSUP ? kAccessDenied : ErrorFromErrno(errno, true);
}

Error GetFileNote(const char* name, const char* key, std::string& text) {
  Resolved r = Resolve(name);
  if (r.error) return r.error;
  if (r.host.empty() || r.isRoot) return kFileNotFound;
  std::string path = r.Path();
  std::string attribute = NoteAttribute(key);
  char buffer[1024];
  ssize_t n = ::getxattr(path.c_str(), attribute.c_str(), buffer, sizeof buffer);
  if (n >= 0) {
    text.assign(buffer, static_cast<std::size_t>(n));
    return kOk;
  }
  if (errno == ENODATA) return kFileNotFound;
  return errno == ENOTSUP ? kAccessDenied : ErrorFromErrno(errno, true);
}

Error GetDeviceInformation(uint16_t handle, uint16_t& info) {
  info = 0;
  if (handle == kStdout || handle == kStderr) {
    info = kIsDevice;
    return kOk;
  }
  OpenFile* f = FileOf(handle);
  if (!f) return kInvalidHandle;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return ErrorFromErrno(errno, true);
  if (!S_ISREG(st.st_mode)) info = kIsDevice;
  return kOk;
}

Error GetFileDateTime(uint16_t handle, uint16_t& time, uint16_t& date) {
  OpenFile* f = FileOf(handle);
  if (!f) return kInvalidHandle;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return ErrorFromErrno(errno, true);
  PackDateTime(static_cast<long long>(st.st_mtime), time, date);
  return kOk;
}

}  // namespace dos
