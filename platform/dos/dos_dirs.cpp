// Drives and directories: current drive and directory, make/remove directory, free space,
// and the host path of a DOS name.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_internal.h"

namespace dos {

using namespace internal;

namespace {

// 0 = the current drive, 1 = A: ...; -1 when the drive is not mapped.
int DriveOf(uint8_t drive) {
  // Callers count from 1, the drive table from 0: drive 3 (C:) becomes index 2, while 0 takes
  // state.currentDrive, which is already an index. The drives must be loaded before either is
  // read.
  LoadDrives();
  int d = drive == 0 ? state.currentDrive : drive - 1;
  if (d < 0 || d > 25 || state.driveRoot[d].empty()) return -1;
  return d;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  // Links and dot segments are resolved, so two spellings of one directory compare equal; a path
  // that cannot be resolved gives an empty string.
  return ::realpath(path.c_str(), buf) ? buf : "";
}

// Resolves a name that must be an existing directory.
Error DirectoryOf(const char* path, Resolved& r) {
  if (!path || !*path) return kPathNotFound;
  r = Resolve(path);
  if (r.error) return r.error;
  // An empty host name means that nothing on the disk matched the last component. A root has no
  // such name either, so it is let through to the check below.
  if (!r.isRoot && r.host.empty()) return kPathNotFound;
  if (!IsDirectory(r.Path())) return kPathNotFound;
  return kOk;
}

}  // namespace

uint8_t GetCurrentDrive() {
  LoadDrives();
  return state.currentDrive;
}

void SetCurrentDrive(uint8_t drive) {
  LoadDrives();
  // Here the drive counts from 0, unlike in DriveOf. An unmapped drive is ignored without an
  // error, so a caller has to read the current drive back to see whether it changed.
  if (drive < 26 && !state.driveRoot[drive].empty()) state.currentDrive = drive;
}

Error GetCurrentDirectory(uint8_t drive, char* out) {
  // The buffer must hold 64 bytes: up to 63 characters and the terminating zero. The result has no
  // drive letter and no leading backslash, so a root gives an empty string.
  out[0] = '\0';
  int d = DriveOf(drive);
  if (d < 0) return kInvalidDrive;
  std::string host;
  std::vector<std::string> parts;
  if (!CurrentDirOf(d, host, parts)) return kPathNotFound;
  // Each component under the name it is listed with.
  std::string result;
  std::string walk = state.driveRoot[d];
  for (const auto& p : parts) {
    std::string name = Upper(p);
    NameListing list = ListNames(walk);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list.Host(i) != p) continue;
      name = list.Dos(i);
      if (list.IsAlias(i)) KeepAlias(walk, p, name);
    }
    if (!result.empty()) result += '\\';
    result += name;
    // The walk goes on by the host's name, not the DOS one, because the next listing is read from
    // the host's directory.
    walk += (walk == "/" ? "" : "/") + p;
  }
  if (result.size() > 63) return kPathNotFound;  // deeper than DOS can say
  std::memcpy(out, result.c_str(), result.size() + 1);
  return kOk;
}

Error ChangeDirectory(const char* path) {
  Resolved r;
  if (Error e = DirectoryOf(path, r)) return e;
  std::vector<std::string> parts = r.parts;
  if (!r.isRoot) parts.push_back(r.host);
  std::string joined;
  for (const auto& p : parts) joined += (joined.empty() ? "" : "/") + p;
  // Only C: (index 2) moves the process's own working directory; other drives just record theirs.
  // This comes before the assignment, so a failed chdir leaves the recorded directory as it was.
  if (r.drive == 2 && ::chdir(r.Path().c_str()) != 0) return ErrorFromErrno(errno, false);
  state.driveDir[r.drive] = joined;
  return kOk;
}

Error MakeDirectory(const char* path) {
  DirectoryChange change;
  Resolved r = Resolve(path);
  if (r.error) return r.error;
  if (r.isRoot || !r.host.empty()) return kAccessDenied;  // already there
  if (r.last.empty()) return kPathNotFound;
  // EEXIST means that the name appeared after Resolve looked, so it gets the same answer as a name
  // found earlier.
  if (::mkdir(r.Path().c_str(), 0777) != 0) return errno == EEXIST ? kAccessDenied : ErrorFromErrno(errno, true);
  return kOk;
}

Error RemoveDirectory(const char* path) {
  DirectoryChange change;
  Resolved r;
  if (Error e = DirectoryOf(path, r)) return e;
  if (r.isRoot) return kAccessDenied;
  std::string target = Canonical(r.Path());
  // Every drive is checked, not just the one named, since two drives may reach the same host
  // directory.
  for (int d = 0; d < 26; ++d) {
    std::string host;
    std::vector<std::string> parts;
    if (CurrentDirOf(d, host, parts) && Canonical(host) == target) return kRemoveCurrentDirectory;
  }
  if (::rmdir(r.Path().c_str()) != 0) return errno == EEXIST ? kAccessDenied : ErrorFromErrno(errno, true);
  return kOk;
}

Error GetFreeSpace(uint8_t drive, uint64_t& bytes) {
  int d = DriveOf(drive);
  if (d < 0) return kInvalidDrive;
  std::string host;
  std::vector<std::string> parts;
  if (!CurrentDirOf(d, host, parts)) return kPathNotFound;
  struct statvfs vfs;
  if (::statvfs(host.c_str(), &vfs) != 0) return ErrorFromErrno(errno, false);
  // The count is widened before the multiplication: 1000 available blocks of 4096 bytes give
  // 4096000.
  bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return kOk;
}

bool HostPathOf(const char* name, char* out, unsigned outSize) {
  if (outSize) out[0] = '\0';
  Resolved r = Resolve(name);
  if (r.error) return false;
  std::string path = r.Path();
  if (path.size() + 1 > outSize) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

std::string DosNameOf(std::string_view hostPath) {
  LoadDrives();
  if (hostPath.empty() || hostPath[0] != '/') return {};
  // C: first: it is the drive the programs name things on.
  for (int i = 0; i < 26; ++i) {
    // The order is C: to Z:, then A: and B:; the first root that contains the path wins, even if a
    // later one is deeper.
    int d = (i + 2) % 26;
    const std::string& root = state.driveRoot[d];
    if (root.empty()) continue;
    std::string_view rest;
    if (root == "/") {
      rest = hostPath.substr(1);
    } else if (hostPath.substr(0, root.size()) == root &&
               (hostPath.size() == root.size() || hostPath[root.size()] == '/')) {
      // With root /home/x, /home/x/a/b leaves a/b, while /home/xy fails the slash test above. For
      // the root itself, min keeps the start within the string, as substr throws beyond its end.
      rest = hostPath.substr(std::min(hostPath.size(), root.size() + 1));
    } else {
      continue;
    }
    std::string name = std::string(1, static_cast<char>('A' + d)) + ":\\";
    for (char c : rest) name += c == '/' ? '\\' : c;
    return name;
  }
  return {};
}

bool SpellName(const char* name, Spelling how, char* out, unsigned outSize) {
  if (outSize) out[0] = '\0';
  std::string s = internal::SpellName(name ? name : "", how);
  if (s.size() + 1 > outSize) return false;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace dos
