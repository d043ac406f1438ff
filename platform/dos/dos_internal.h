#pragma once
// Shared state and helpers of the DOS layer (platform only, and the platform's tests).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"

namespace dos::internal {

// One open file. Handles are the index into DosState::files plus kFirstHandle.
struct OpenFile {
  bool used = false;
  int fd = -1;
  uint8_t access = kReadAccess;
  // Replacement files: the data goes to an unnamed file, or to `tempPath` where the file system
  // has none, until Close puts it in place of `targetPath` (an unnamed file gets its `tempPath`
  // only then, or, for a new file, the target's name at once).
  bool replacement = false;
  bool keepOld = false;  // put in place only where no file stands (CreateNew)
  std::string tempPath;
  std::string targetPath;
  Error failure = kOk;  // first failed or short write of a replacement
};

// One host directory's entries (without "." and "..") in byte order of their host names, with
// the DOS name each is listed under. Kept in one block of names, as a large directory's listing
// is held by a search until it ends: a few bytes an entry beside its name.
class NameListing {
 public:
  std::size_t size() const { return at_.size(); }
  std::string_view Host(std::size_t i) const { return std::string_view(records_.data() + at_[i] + 1); }
  // The directory read's entry type (DT_REG, DT_DIR ...; DT_UNKNOWN).
  unsigned char Type(std::size_t i) const { return static_cast<unsigned char>(records_[at_[i]]); }
  void SetType(std::size_t i, unsigned char type) { records_[at_[i]] = static_cast<char>(type); }
  // The DOS name it is listed under: its own name upper-cased when that fits 8.3 and no name
  // before it in byte order takes it, else its alias.
  std::string Dos(std::size_t i) const;
  // Whether that name is an alias.
  bool IsAlias(std::size_t i) const { return FindAlias(i) != nullptr; }

 private:
  friend NameListing ListNames(const std::string& hostDir);
  std::string records_;          // each entry: its type byte, its host name, a NUL
  std::vector<uint32_t> at_;     // where each entry's record starts, in byte order of the names
  struct Alias {
    uint32_t entry;
    char name[12];  // up to 8 + "." + 3 characters, NUL-padded
  };
  const Alias* FindAlias(std::size_t i) const;
  std::vector<Alias> aliases_;  // by entry
};

// One directory search, kept from FindFirst to the last FindNext, or until the next FindFirst
// into the same transfer area, which writes over its place there. An entry's date, time, size
// and read-only bit are asked of the host only when the search hands it out, so that a search
// costs a look at each entry it gives, not at each entry of the directory.
struct Search {
  const TransferArea* area = nullptr;
  std::string dir;     // the host directory searched
  std::string parent;  // and the one its ".." leads to
  NameListing names;
  // The entries that match, in the order they are handed out: an index into `names`, or
  // kDotEntry / kDotDotEntry.
  std::vector<uint32_t> picked;
};
inline constexpr uint32_t kDotEntry = 0xFFFFFFFFu;
inline constexpr uint32_t kDotDotEntry = 0xFFFFFFFEu;

// What lookups learnt of one directory while it stays the same: its names as one read gave
// them (each ended by a NUL), or, until it is read, the answers of case-blind lookups made by
// trying a name's case variants.
struct KeptDirectory {
  std::string dir;
  unsigned long long device = 0, inode = 0;
  long long modified = 0, modifiedNs = 0, changed = 0, changedNs = 0;
  long long readAtUs = 0;  // monotonic clock
  long long sizeBytes = 0;  // st_size: a guide to how many entries a read would give
  bool listed = false;
  std::string names;
  std::vector<std::pair<std::string, std::string>> matched;  // upper-case name, host name or ""
};

struct DosState {
  // errno of the host's last failure (or kNotRegularFile, kLinkToNothing), for the words of ErrorText
  int lastHostError = 0;
  bool drivesLoaded = false;
  std::string driveRoot[26];  // host directory of each drive ("/" or no trailing "/"), "" unmapped
  // Current directory below the root, host names joined by "/". For C: only a remembered
  // spelling of the host's working directory, used while it still leads there.
  std::string driveDir[26];
  uint8_t currentDrive = 2;
  std::vector<OpenFile> files;
  TransferArea defaultArea{};
  TransferArea* area = nullptr;
  std::map<uint32_t, Search> searches;
  uint32_t nextSearch = 1;
  // Aliases once given out (KeepAlias), by host path, so that a name keeps its alias while the
  // program runs.
  std::map<std::string, std::string> aliases;
  std::vector<KeptDirectory> kept;  // the few directories looked at last
  unsigned long long directoryReads = 0;  // reads of a whole directory for names, for tests
  bool unnamedTemporaries = true;  // false (tests): replacements are named from the start
  // The last file names the user typed, as typed (last component only), newest last.
  std::vector<std::string> typedNames;
};
extern DosState state;

inline constexpr uint16_t kFirstHandle = 5;
// DosState::lastHostError for a file refused because it is a device, FIFO or socket.
inline constexpr int kNotRegularFile = -1;
// DosState::lastHostError for a symbolic link that leads to nothing, which a save refuses (it
// would make a file wherever the link points).
inline constexpr int kLinkToNothing = -2;
// DosState::lastHostError for a name with "*" or "?" that no file has: a pattern, which names
// no file to open and none to make.
inline constexpr int kPatternName = -3;
inline constexpr std::size_t kMaxFiles = 100;
inline constexpr std::size_t kMaxSearches = 64;

// DOS error for a host errno; ENOENT means a missing file when its directory exists.
Error ErrorFromErrno(int error, bool directoryExists);

// The host write call, replaceable by tests (returns bytes written, or -1 with errno set).
using WriteFunction = long (*)(int fd, const void* data, unsigned long count);
extern WriteFunction hostWrite;
long DefaultHostWrite(int fd, const void* data, unsigned long count);

// Gives an unnamed file (open as `fd`) the name `path`, never over a file: 0, or an errno.
// Replaceable by tests.
using LinkFunction = int (*)(int fd, const char* path);
extern LinkFunction linkUnnamed;
int DefaultLinkUnnamed(int fd, const char* path);
// The form of it for kernels that refuse an empty path to the unprivileged.
int LinkThroughProc(int fd, const char* path);
// Called by Close between a replacement's data being complete under its temporary name and
// its rename over the old file (nothing by default); tests stand in a signal there.
using StepFunction = void (*)();
extern StepFunction beforeRename;

// True when the process runs with root's rights (file permissions do not stop it).
bool RunningAsRoot();
// Sets (or with nullptr removes) a host environment variable; for tests of the drive mapping.
void SetHostVariable(const char* name, const char* value);

// --- names (dos_names.cpp) ---

// The DOS form of a host name when it fits 8.3 (upper-cased), else "".
std::string ShortForm(std::string_view host);
// Reads a host directory's listing (NameListing).
NameListing ListNames(const std::string& hostDir);
// Notes that the program was given `alias` for the host name `host` of `hostDir`, so that the
// name keeps it while the program runs (DosState::aliases). Aliases only computed are not
// kept: a listing of a hundred thousand long names keeps none it did not hand out.
void KeepAlias(const std::string& hostDir, std::string_view host, const std::string& alias);
// What lookups learnt of directories (KeptDirectory) is kept while a directory shows the same
// identity and change times, for at most a second, and forgotten at every change the programs
// make (which may fall within the clock tick of the last one), so that the lookups of one command
// read a large directory once.
void ForgetDirectoryNames();
// Forgets them when it goes out of scope: at the top of each call that changes a directory.
struct DirectoryChange {
  DirectoryChange() = default;
  DirectoryChange(const DirectoryChange&) = delete;
  DirectoryChange& operator=(const DirectoryChange&) = delete;
  ~DirectoryChange() { ForgetDirectoryNames(); }
};
// Upper case of ASCII letters.
std::string Upper(std::string_view s);

// A DOS name taken apart and matched to the host.
struct Resolved {
  Error error = kOk;
  int drive = 2;             // 0 = A:
  std::string dir;           // host directory that holds the last component
  std::vector<std::string> parts;  // host components of `dir` below the drive root
  std::string last;          // last component as typed ("" when the name is a directory itself)
  std::string host;          // host name matched for `last`, "" when there is none
  bool isRoot = false;       // the name is the drive's root directory
  std::string Path() const;  // full host path (dir + "/" + host, or dir + "/" + last)
};
// A new file's component as the user typed it, when a name noted by NoteTypedName is that
// component, or its base without the extension the program added; else the component itself.
std::string TypedSpelling(std::string_view component);
// Resolves every component; the last one may be missing (host stays "", and `last` takes the
// user's spelling, TypedSpelling).
Resolved Resolve(const char* name);
// Matches one component in a host directory: exact case first, then the listed DOS names,
// then host names without regard to case (first in byte order). "" when nothing matches.
std::string MatchComponent(const std::string& hostDir, std::string_view typed);
// SpellName's work.
std::string SpellName(std::string_view name, Spelling how);
// Loads the drive mapping from the environment when needed.
void LoadDrives();
// Host directory of a drive's current directory, and its components below the root.
bool CurrentDirOf(int drive, std::string& hostDir, std::vector<std::string>& parts);
bool HasWildcards(std::string_view s);
// The attributes a host entry shows: directory, or archive (and read-only when it cannot be
// written); hidden when its host name starts with ".".
uint8_t AttributesOf(const std::string& path, std::string_view hostName, bool directory);
// The same without the read-only bit (what the name and the kind alone tell).
uint8_t NameAttributes(std::string_view hostName, bool directory);

// --- time ---
void PackDateTime(long long seconds, uint16_t& time, uint16_t& date);

}  // namespace dos::internal
