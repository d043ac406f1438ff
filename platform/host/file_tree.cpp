#include "platform/host/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace host {

namespace {

using Identity = std::pair<dev_t, ino_t>;

// A directory under search, outermost first. Each is reached from the one above it by its name
// alone, through the descriptor of that one, so no path grows longer than one name and a tree
// of any depth is searched. Only the outermost and the last kHeldLevels keep their descriptors
// open; one closed on the way down is opened again by its names from the nearest one still open
// (and must be the same directory) when the walk comes back to it.
struct Level {
  std::string name;  // in the level above
  Identity id;
  int fd = -1;
};
constexpr std::size_t kHeldLevels = 32;

// The files met, by identity, in little memory: a collection of a hundred thousand files
// holds each in about twenty bytes, not in a tree node of sixty-four. For each device its inode
// numbers in order, and the latest beside them until they are an eighth as many.
class FileSet {
 public:
  // False when the file was met before.
  bool Insert(const Identity& id) {
    Device& d = devices_[id.first];
    if (std::binary_search(d.sorted.begin(), d.sorted.end(), id.second) || !d.recent.insert(id.second).second)
      return false;
    if (d.recent.size() >= std::max<std::size_t>(256, d.sorted.size() / 8)) {
      std::vector<ino_t> merged;
      merged.reserve(d.sorted.size() + d.recent.size());
      std::merge(d.sorted.begin(), d.sorted.end(), d.recent.begin(), d.recent.end(), std::back_inserter(merged));
      d.sorted.swap(merged);
      d.recent.clear();
    }
    return true;
  }

 private:
  struct Device {
    std::vector<ino_t> sorted;
    std::set<ino_t> recent;
  };
  std::map<dev_t, Device> devices_;
};

struct Walk {
  const FileTreeVisit& visit;
  std::size_t readLimit;
  std::set<Identity> directoriesSeen;
  FileSet filesSeen;
  std::vector<uint8_t> buffer;
  std::vector<Level> levels;
};

constexpr std::string_view kNotRegular = "not a regular file";
constexpr std::string_view kMoved = "it was moved or replaced during the search";

std::string_view Reason(int error) { return std::strerror(error); }

// "banks" + "a.esq" is "banks/a.esq"; under "." a name is shown alone, as one would type it.
std::string Below(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The descriptor of level k, opened again if it was closed; -1 (errno set, or 0 when it is no
// longer the directory it was) when it cannot be had.
int LevelFd(Walk& walk, std::size_t k) {
  std::size_t open = k;
  while (walk.levels[open].fd < 0) --open;  // the outermost is always open
  for (std::size_t i = open + 1; i <= k; ++i) {
    Level& level = walk.levels[i];
    int fd = openat(walk.levels[i - 1].fd, level.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || Identity{st.st_dev, st.st_ino} != level.id)) {
      close(fd);
      fd = -1;
      errno = 0;
    }
    // Those on the way are let go again.
    if (i - 1 > open && k - (i - 1) >= kHeldLevels) {
      close(walk.levels[i - 1].fd);
      walk.levels[i - 1].fd = -1;
    }
    if (fd < 0) return -1;
    level.fd = fd;
  }
  return walk.levels[k].fd;
}

void ReadOne(Walk& walk, int at, const std::string& path, const std::string& shown) {
  int fd = openat(at, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    walk.visit.failed(shown, Reason(errno));
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int error = errno;
    close(fd);
    walk.visit.failed(shown, Reason(error));
    return;
  }
  if (!S_ISREG(st.st_mode)) {  // it was swapped for something else since it was looked at
    close(fd);
    walk.visit.failed(shown, kNotRegular);
    return;
  }
  if (!walk.filesSeen.Insert({st.st_dev, st.st_ino})) {
    close(fd);
    return;
  }
  walk.buffer.resize(walk.readLimit);
  std::size_t got = 0;
  while (got < walk.readLimit) {
    ssize_t n = read(fd, walk.buffer.data() + got, walk.readLimit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      close(fd);
      walk.visit.failed(shown, Reason(error));
      return;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  walk.visit.file(shown, std::span<const uint8_t>(walk.buffer.data(), got));
}

void Directory(Walk& walk, int at, const std::string& path, const std::string& shown, const struct stat& st);

// An entry reached by `path` from the directory `at` (AT_FDCWD for a path given on the command
// line: `given`).
void VisitPath(Walk& walk, int at, const std::string& path, const std::string& shown, std::string_view name, bool given) {
  struct stat st {};
  if (fstatat(at, path.c_str(), &st, 0) != 0) {
    // A link to nothing is worth a word only where a file of that name was wanted.
    int error = errno;
    if (given || walk.visit.wanted(name) || (error != ENOENT && error != ELOOP)) walk.visit.failed(shown, Reason(error));
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    Directory(walk, at, path, shown, st);
  } else if (!given && !walk.visit.wanted(name)) {
    return;
  } else if (S_ISREG(st.st_mode)) {
    ReadOne(walk, at, path, shown);
  } else {
    walk.visit.failed(shown, kNotRegular);
  }
}

void Directory(Walk& walk, int at, const std::string& path, const std::string& shown, const struct stat& st) {
  Identity id{st.st_dev, st.st_ino};
  if (!walk.directoriesSeen.insert(id).second) return;
  int fd = openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat opened {};
  if (fd >= 0 && (fstat(fd, &opened) != 0 || Identity{opened.st_dev, opened.st_ino} != id)) {
    close(fd);
    walk.visit.failed(shown, kMoved);
    return;
  }
  if (fd < 0) {
    walk.visit.failed(shown, Reason(errno));
    return;
  }
  struct Entry {
    std::string name;
    unsigned char type;
  };
  std::vector<Entry> entries;
  int listed = dup(fd);
  DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!dir) {
    int error = errno;
    if (listed >= 0) close(listed);
    close(fd);
    walk.visit.failed(shown, Reason(error));
    return;
  }
  errno = 0;
  while (struct dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.') entries.push_back({e->d_name, e->d_type});
    errno = 0;
  }
  int error = errno;
  closedir(dir);
  if (error != 0) walk.visit.failed(shown, Reason(error));
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

  std::size_t k = walk.levels.size();
  walk.levels.push_back({path, id, fd});
  if (k > kHeldLevels && walk.levels[k - kHeldLevels].fd >= 0) {
    close(walk.levels[k - kHeldLevels].fd);
    walk.levels[k - kHeldLevels].fd = -1;
  }
  for (const Entry& e : entries) {
    // A plain file of a name nobody wants needs no look at all.
    if (e.type == DT_REG && !walk.visit.wanted(e.name)) continue;
    int here = LevelFd(walk, k);
    if (here < 0) {
      walk.visit.failed(shown, errno ? Reason(errno) : kMoved);
      break;
    }
    VisitPath(walk, here, e.name, Below(shown, e.name), e.name, false);
  }
  if (walk.levels[k].fd >= 0) close(walk.levels[k].fd);
  walk.levels.pop_back();
}

}  // namespace

void WalkFileTree(std::span<const std::string> paths, std::size_t readLimit, const FileTreeVisit& visit) {
  Walk walk{visit, readLimit, {}, {}, {}, {}};
  for (const std::string& path : paths) {
    std::size_t slash = path.find_last_of('/');
    VisitPath(walk, AT_FDCWD, path, path, slash == std::string::npos ? path : path.substr(slash + 1), true);
  }
}

}  // namespace host
