// DOS names over host names: drive mapping, 8.3 forms and aliases, resolution of a path.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "platform/dos/dos_internal.h"

namespace dos::internal {
namespace {

std::string Join(const std::string& dir, std::string_view name) {
  std::string r = dir;
  if (r.empty() || r.back() != '/') r += '/';
  r += name;
  return r;
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return "";
  return buf;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Characters DOS allows in a name besides letters and digits.
bool IsNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// The characters of one part of an alias: blanks and dots dropped, anything DOS does not take
// becomes "_" (a multi-byte character once), letters upper-cased.
std::string AliasChars(std::string_view s, std::size_t limit) {
  std::string r;
  for (std::size_t i = 0; i < s.size() && r.size() < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80 && c < 0xC0) continue;  // UTF-8 continuation byte
    r += IsNameChar(static_cast<char>(c)) ? Upper(std::string_view(&s[i], 1))[0] : '_';
  }
  return r;
}

// FNV-1a over the bytes of a name.
uint32_t NameHash(std::string_view s, uint32_t h = 2166136261u) {
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

// The alias of a long host name: up to four characters of its name, "~", three characters of a
// hash of the whole host name (`salt` > 0 only when another name of the directory has the same
// alias), and up to three characters after its last dot. It depends on nothing but the name.
// Where tens of thousands of names share their first four characters, the three characters run
// out (46,656 aliases): from the eighth salt on, each eight salts take a character of the name
// for one more of the hash, down to one character of the name and six of the hash.
std::string MakeAlias(std::string_view host, unsigned salt) {
  std::size_t start = host.find_first_not_of('.');
  std::string_view rest = start == std::string_view::npos ? std::string_view() : host.substr(start);
  std::size_t dot = rest.rfind('.');
  const int hashChars = static_cast<int>(std::min(3u + salt / 8, 6u));
  std::string base = AliasChars(rest.substr(0, dot), static_cast<std::size_t>(7 - hashChars));
  std::string ext = dot == std::string_view::npos ? "" : AliasChars(rest.substr(dot + 1), 3);
  if (base.empty()) base.push_back('_');
  uint32_t h = NameHash(host);
  if (salt) h = NameHash(std::to_string(salt), NameHash(std::string_view("\0", 1), h));
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  base.push_back('~');
  for (int i = 0; i < hashChars; ++i) {
    base.push_back(kDigits[h % 36]);
    h /= 36;
  }
  if (!ext.empty()) {
    base += '.';
    base += ext;
  }
  return base;
}

std::vector<std::string> SplitParts(std::string_view s) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) parts.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string r;
  for (const auto& p : parts) {
    if (!r.empty()) r += '/';
    r += p;
  }
  return r;
}

}  // namespace

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

namespace {
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}
}  // namespace

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string ShortForm(std::string_view host) {
  if (host.empty() || host[0] == '.') return "";
  std::size_t dot = host.find('.');
  std::string_view base = host.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return "";
  if (dot != std::string_view::npos && ext.empty()) return "";
  for (char c : host.substr(0, dot)) if (!IsNameChar(c)) return "";
  for (char c : ext) if (!IsNameChar(c)) return "";
  return Upper(host);
}

uint8_t NameAttributes(std::string_view hostName, bool directory) {
  uint8_t a = directory ? kDirectory : kArchive;
  if (!hostName.empty() && hostName[0] == '.') a |= kHidden;
  return a;
}

uint8_t AttributesOf(const std::string& path, std::string_view hostName, bool directory) {
  uint8_t a = NameAttributes(hostName, directory);
  if (!directory && access(path.c_str(), W_OK) != 0) a |= kReadOnly;
  return a;
}

const NameListing::Alias* NameListing::FindAlias(std::size_t i) const {
  auto it = std::lower_bound(aliases_.begin(), aliases_.end(), i, [](const Alias& a, std::size_t e) { return a.entry < e; });
  return it != aliases_.end() && it->entry == i ? &*it : nullptr;
}

std::string NameListing::Dos(std::size_t i) const {
  if (const Alias* alias = FindAlias(i)) return std::string(alias->name, strnlen(alias->name, sizeof alias->name));
  return Upper(Host(i));
}

void KeepAlias(const std::string& hostDir, std::string_view host, const std::string& alias) {
  std::string& kept = state.aliases[Join(hostDir, host)];
  if (kept != alias) kept = alias;
}

NameListing ListNames(const std::string& hostDir) {
  NameListing list;
  ++state.directoryReads;
  if (DIR* d = opendir(hostDir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string_view n(e->d_name);
      if (n == "." || n == "..") continue;
      list.at_.push_back(static_cast<uint32_t>(list.records_.size()));
      list.records_ += static_cast<char>(e->d_type);
      list.records_ += n;
      list.records_ += '\0';
    }
    closedir(d);
  }
  std::sort(list.at_.begin(), list.at_.end(),
            [&](uint32_t a, uint32_t b) { return std::strcmp(list.records_.data() + a + 1, list.records_.data() + b + 1) < 0; });
  const std::size_t n = list.size();

  // Names that fit 8.3 first: of names equal but for case, the first in byte order. Those that
  // fit, in order of their upper case (then byte order), show which ones take their own names.
  auto upperLess = [&](std::string_view a, std::string_view b) {
    std::size_t k = 0;
    for (; k < a.size() && k < b.size(); ++k) {
      char x = a[k] >= 'a' && a[k] <= 'z' ? static_cast<char>(a[k] - 'a' + 'A') : a[k];
      char y = b[k] >= 'a' && b[k] <= 'z' ? static_cast<char>(b[k] - 'a' + 'A') : b[k];
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
  };
  std::vector<uint32_t> fitting;  // entries, by upper case then byte order
  for (uint32_t i = 0; i < n; ++i)
    if (!ShortForm(list.Host(i)).empty()) fitting.push_back(i);
  std::stable_sort(fitting.begin(), fitting.end(),
                   [&](uint32_t a, uint32_t b) { return upperLess(list.Host(a), list.Host(b)); });
  std::vector<bool> ownName(n, false);
  for (std::size_t k = 0; k < fitting.size(); ++k)
    if (k == 0 || upperLess(list.Host(fitting[k - 1]), list.Host(fitting[k]))) ownName[fitting[k]] = true;
  // Whether a DOS name is taken by a name that fits 8.3, or by an alias given out here (known
  // by a 64-bit hash of it, eight bytes an alias: two aliases that share one, once in 10^9
  // listings of a hundred thousand, only make the second salted).
  std::size_t others = 0;
  for (uint32_t i = 0; i < n; ++i) others += ownName[i] ? 0 : 1;
  std::vector<uint64_t> aliasHashes(std::bit_ceil(2 * others + 16), 0);
  auto slotOf = [&](std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    h |= 1;
    std::size_t slot = h & (aliasHashes.size() - 1);
    while (aliasHashes[slot] != 0 && aliasHashes[slot] != h) slot = (slot + 1) & (aliasHashes.size() - 1);
    return std::pair{slot, h};
  };
  auto taken = [&](std::string_view dosName) {
    if (aliasHashes[slotOf(dosName).first] != 0) return true;
    auto it = std::lower_bound(fitting.begin(), fitting.end(), dosName,
                               [&](uint32_t e, std::string_view name) { return upperLess(list.Host(e), name); });
    return it != fitting.end() && !upperLess(dosName, list.Host(*it));
  };

  // Then the aliases already given out, then new aliases made from the names themselves, for
  // the entries that do not take their own names.
  list.aliases_.reserve(others);
  for (uint32_t i = 0; i < n; ++i)
    if (!ownName[i]) list.aliases_.push_back({i, {}});
  auto assign = [&](NameListing::Alias& alias, std::string_view name) {
    std::memcpy(alias.name, name.data(), std::min(name.size(), sizeof alias.name));
    auto [slot, h] = slotOf(name);
    aliasHashes[slot] = h;
  };
  for (NameListing::Alias& alias : list.aliases_) {
    auto it = state.aliases.find(Join(hostDir, list.Host(alias.entry)));
    if (it != state.aliases.end() && !taken(it->second)) assign(alias, it->second);
  }
  for (NameListing::Alias& alias : list.aliases_) {
    for (unsigned salt = 0; alias.name[0] == '\0'; ++salt) {
      std::string a = MakeAlias(list.Host(alias.entry), salt);
      if (!taken(a)) assign(alias, a);
    }
  }
  return list;
}

namespace {

// `host` is `upper` but for the case of its ASCII letters.
bool SameButForCase(std::string_view host, std::string_view upper) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    char c = host[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// The record of `hostDir`, kept from earlier lookups while the directory shows the same identity
// and change times (for at most a second), else a new one with nothing learnt yet; nullptr when
// the directory cannot be looked at.
KeptDirectory* Kept(const std::string& hostDir) {
  std::vector<KeptDirectory>& kept = state.kept;
  auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptDirectory& k) { return k.dir == hostDir; });
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0) {
    if (it != kept.end()) kept.erase(it);
    return nullptr;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long nowUs = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  constexpr long long kKeptUs = 1000000;
  if (it != kept.end() && it->device == st.st_dev && it->inode == st.st_ino && it->modified == st.st_mtim.tv_sec &&
      it->modifiedNs == st.st_mtim.tv_nsec && it->changed == st.st_ctim.tv_sec &&
      it->changedNs == st.st_ctim.tv_nsec && nowUs - it->readAtUs < kKeptUs)
    return &*it;
  constexpr std::size_t kMostKept = 4;
  if (it != kept.end()) kept.erase(it);
  if (kept.size() >= kMostKept) kept.erase(kept.begin());
  // Looked at before it is read: a change while it is read shows at the next look.
  KeptDirectory k;
  k.dir = hostDir;
  k.device = st.st_dev;
  k.inode = st.st_ino;
  k.modified = st.st_mtim.tv_sec;
  k.modifiedNs = st.st_mtim.tv_nsec;
  k.changed = st.st_ctim.tv_sec;
  k.changedNs = st.st_ctim.tv_nsec;
  k.readAtUs = nowUs;
  k.sizeBytes = st.st_size;
  kept.push_back(std::move(k));
  return &kept.back();
}

// The first host name in byte order that is `upper` but for the case of its ASCII letters,
// found by looking up its case variants one by one, in that order, instead of reading the
// directory. A lookup of a name the kernel has not looked up before costs about what sixteen
// entries of a directory read cost (8 us against 0.5 us on ext4), one it remembers a quarter of
// that, so this is done only when the variants are few beside the entries a read would give: a
// name of six letters has 64 variants, a directory of 1,000 short names is 36 KB on ext4, so the
// two cost about the same there, and the lookups win as the directory grows. False when it is
// not done or a lookup fails for another reason than a missing name: the read decides then.
bool MatchByVariants(const std::string& hostDir, std::string_view typed, const std::string& upper, long long dirBytes,
                     std::string& host) {
  constexpr long long kBytesPerEntry = 24;  // an 8.3 name's entry, about, in the file systems' figures
  constexpr long long kEntriesPerLookup = 16;
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < upper.size(); ++i)
    if (upper[i] >= 'A' && upper[i] <= 'Z') letters.push_back(i);
  if (letters.size() > 20 || (kEntriesPerLookup << letters.size()) > dirBytes / kBytesPerEntry) return false;
  std::string path = hostDir;
  if (path.empty() || path.back() != '/') path += '/';
  std::size_t at = path.size();
  path += upper;
  const std::size_t count = std::size_t{1} << letters.size();
  for (std::size_t variant = 0; variant < count; ++variant) {
    // The first letter is the highest bit, a set bit a small letter: counting up is byte order.
    for (std::size_t j = 0; j < letters.size(); ++j) {
      bool small = (variant >> (letters.size() - 1 - j)) & 1;
      path[at + letters[j]] = small ? static_cast<char>(upper[letters[j]] - 'A' + 'a') : upper[letters[j]];
    }
    if (std::string_view(path).substr(at) == typed) continue;  // looked up already
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
      host = path.substr(at);
      return true;
    }
    if (errno != ENOENT) return false;
  }
  host.clear();
  return true;
}

// The names of the kept directory, read once: as the read gave them, each ended by a NUL.
const std::string& NamesOf(KeptDirectory& k) {
  if (k.listed) return k.names;
  k.listed = true;
  k.matched.clear();
  ++state.directoryReads;
  if (DIR* d = opendir(k.dir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string_view n(e->d_name);
      if (n == "." || n == "..") continue;
      k.names += n;
      k.names += '\0';
    }
    closedir(d);
  }
  return k.names;
}

}  // namespace

void ForgetDirectoryNames() { state.kept.clear(); }

std::string MatchComponent(const std::string& hostDir, std::string_view typed) {
  struct stat st;
  if (lstat(Join(hostDir, typed).c_str(), &st) == 0) return std::string(typed);
  int missing = errno;
  std::string want = Upper(typed);
  // A name without "~" is no alias: the listing would give the first host name in byte order
  // that is the same but for case. A few lookups of its case variants find that in a large
  // directory; else one pass over the directory finds it without sorting the listing or naming
  // its other entries.
  if (want.find('~') == std::string::npos) {
    KeptDirectory* k = Kept(hostDir);
    if (!k) return "";
    if (!k->listed && missing == ENOENT) {
      for (const auto& [name, host] : k->matched)
        if (name == want) return host;
      std::string host;
      if (MatchByVariants(hostDir, typed, want, k->sizeBytes, host)) {
        constexpr std::size_t kMostMatched = 64;
        if (k->matched.size() >= kMostMatched) k->matched.erase(k->matched.begin());
        k->matched.emplace_back(want, host);
        return host;
      }
    }
    std::string_view names = NamesOf(*k), best;
    for (std::size_t at = 0; at < names.size();) {
      std::size_t end = names.find('\0', at);
      std::string_view host = names.substr(at, end - at);
      at = end + 1;
      if (host.size() != want.size() || !SameButForCase(host, want)) continue;
      if (best.empty() || host < best) best = host;
    }
    return std::string(best);
  }
  NameListing list = ListNames(hostDir);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list.Dos(i) == want) {
      if (list.IsAlias(i)) KeepAlias(hostDir, list.Host(i), want);
      return std::string(list.Host(i));
    }
  for (std::size_t i = 0; i < list.size(); ++i)
    if (Upper(list.Host(i)) == want) return std::string(list.Host(i));
  return "";
}

std::string SpellName(std::string_view s, Spelling how) {
  LoadDrives();
  bool hostNames = how != Spelling::kUpperCase;
  bool asMade = how == Spelling::kAsMade;
  std::string out;
  int drive = state.currentDrive;
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    drive = Upper(s.substr(0, 1))[0] - 'A';
    out += asMade ? std::string(s.substr(0, 2)) : Upper(s.substr(0, 2));
    s.remove_prefix(2);
  }
  bool fromRoot = !s.empty() && (s[0] == '\\' || s[0] == '/');
  std::string dir;
  std::vector<std::string> parts;
  bool walking = drive >= 0 && drive < 26 && !state.driveRoot[drive].empty();
  if (walking) {
    if (fromRoot) dir = state.driveRoot[drive];
    else walking = CurrentDirOf(drive, dir, parts);
  }
  // Separators stay as they were given; each component between them is spelled.
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\\' || s[i] == '/') {
      out += s[i++];
      continue;
    }
    std::size_t j = s.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = s.size();
    std::string t(s.substr(i, j - i));
    i = j;
    std::string upper = Upper(t);
    std::string host;
    if (walking && t != "." && t != "..") host = MatchComponent(dir, t);
    if (host.empty() || host.find_first_of("\\/") != std::string::npos) {
      // Missing (or a host name that a DOS name cannot carry): the rest is as given.
      if (!asMade) out += upper;
      else if (walking && i == s.size() && t != "." && t != "..") out += TypedSpelling(t);
      else out += t;
      walking = walking && t == ".";
      continue;
    }
    out += hostNames || MatchComponent(dir, upper) != host ? host : upper;
    dir = Join(dir, host);
    if (!IsDirectory(dir)) walking = false;  // nothing lies below a file
  }
  return out;
}

void LoadDrives() {
  if (state.drivesLoaded) return;
  state.drivesLoaded = true;
  for (int d = 0; d < 26; ++d) {
    std::string var = "VDESQ_DRIVE_";
    var += static_cast<char>('A' + d);
    const char* v = getenv(var.c_str());
    std::string root = v && *v ? Canonical(v) : (d == 2 ? std::string("/") : std::string());
    if (!root.empty() && !IsDirectory(root)) root.clear();
    state.driveRoot[d] = root;
    state.driveDir[d].clear();
  }
}

bool CurrentDirOf(int drive, std::string& hostDir, std::vector<std::string>& parts) {
  LoadDrives();
  if (drive < 0 || drive > 25 || state.driveRoot[drive].empty()) return false;
  const std::string& root = state.driveRoot[drive];
  parts = SplitParts(state.driveDir[drive]);
  if (drive == 2) {
    // C: follows the host's working directory; the remembered spelling is kept while it still
    // leads there (it may pass through symbolic links that getcwd resolves): while it names
    // the same directory as ".", nothing more is asked of the file system.
    struct stat here, spelled;
    bool same = stat(".", &here) == 0 && stat(Join(root, state.driveDir[2]).c_str(), &spelled) == 0 &&
                here.st_dev == spelled.st_dev && here.st_ino == spelled.st_ino;
    char buf[PATH_MAX];
    if (!same && !getcwd(buf, sizeof buf)) return false;  // the working directory is gone
    if (!same) {
      std::string cwd = buf;
      parts.clear();
      std::string prefix = root == "/" ? "/" : root + "/";
      if (cwd.compare(0, prefix.size(), prefix) == 0) parts = SplitParts(cwd.substr(prefix.size()));
      state.driveDir[2] = JoinParts(parts);
    }
  }
  hostDir = root;
  for (const auto& p : parts) hostDir = Join(hostDir, p);
  return true;
}

std::string Resolved::Path() const {
  if (!host.empty()) return Join(dir, host);
  if (isRoot || last.empty()) return dir;
  return Join(dir, last);
}

std::string TypedSpelling(std::string_view component) {
  auto split = [](std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) dot = name.size();
    return std::pair{name.substr(0, dot), name.substr(dot)};
  };
  auto hasLower = [](std::string_view s) { return s.find_first_of("abcdefghijklmnopqrstuvwxyz") != s.npos; };
  auto hasUpper = [](std::string_view s) { return s.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != s.npos; };
  auto [base, ext] = split(component);
  for (auto it = state.typedNames.rbegin(); it != state.typedNames.rend(); ++it) {
    auto [typedBase, typedExt] = split(*it);
    if (Upper(typedBase) != Upper(base)) continue;
    // The extension as typed; one the program added or put in place of the typed one is lower
    // case when the typed extension has a small letter or nothing typed has a capital.
    std::string spelled(typedBase);
    if (!typedExt.empty() && Upper(typedExt) == Upper(ext)) spelled += typedExt;
    else if (hasLower(typedExt) || (hasLower(typedBase) && !hasUpper(typedBase) && !hasUpper(typedExt)))
      spelled += Lower(ext);
    else spelled += ext;
    return spelled;
  }
  return std::string(component);
}

Resolved Resolve(const char* name) {
  LoadDrives();
  // The mark of a pattern is for the words of this lookup's failure, not for a later one.
  if (state.lastHostError == kPatternName) state.lastHostError = 0;
  Resolved r;
  std::string_view s(name ? name : "");
  r.drive = state.currentDrive;
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    r.drive = Upper(s.substr(0, 1))[0] - 'A';
    s.remove_prefix(2);
  }
  std::string root = state.driveRoot[r.drive];
  if (root.empty()) {
    r.error = kPathNotFound;
    return r;
  }
  std::vector<std::string> parts;
  if (!s.empty() && (s[0] == '\\' || s[0] == '/')) {
    parts.clear();
  } else {
    std::string ignored;
    if (!CurrentDirOf(r.drive, ignored, parts)) {
      r.error = kPathNotFound;
      return r;
    }
  }
  std::vector<std::string> typed = SplitParts(s);
  std::string dir = root;
  for (const auto& p : parts) dir = Join(dir, p);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const std::string& t = typed[i];
    bool lastOne = i + 1 == typed.size();
    if (t == ".") continue;
    if (t == "..") {
      if (parts.empty()) {
        r.error = kPathNotFound;
        return r;
      }
      parts.pop_back();
      dir = root;
      for (const auto& p : parts) dir = Join(dir, p);
      continue;
    }
    // "*" and "?" make a pattern, not a name, unless a Linux file is named so (patch names
    // hold "*": PROG003_CLAV*2.syx): that file is found as any other.
    std::string host = MatchComponent(dir, t);
    if (host.empty() && HasWildcards(t)) {
      state.lastHostError = kPatternName;
      r.error = kPathNotFound;
      return r;
    }
    if (lastOne) {
      r.dir = dir;
      r.parts = parts;
      r.last = host.empty() ? TypedSpelling(t) : t;
      r.host = host;
      return r;
    }
    if (host.empty() || !IsDirectory(Join(dir, host))) {
      state.lastHostError = host.empty() ? ENOENT : ENOTDIR;
      r.error = kPathNotFound;
      return r;
    }
    parts.push_back(host);
    dir = Join(dir, host);
  }
  // The name ends in a directory reached through "." or "..", or is the root: describe that
  // directory as the last component of its parent.
  if (parts.empty()) {
    r.dir = root;
    r.isRoot = true;
    return r;
  }
  r.host = parts.back();
  r.last = r.host;
  parts.pop_back();
  r.parts = parts;
  r.dir = root;
  for (const auto& p : parts) r.dir = Join(r.dir, p);
  return r;
}

}  // namespace dos::internal

namespace dos {

void NoteTypedName(std::string_view typed) {
  constexpr std::size_t kKept = 16;
  std::size_t start = typed.find_last_of("\\/:");
  std::string_view last = start == std::string_view::npos ? typed : typed.substr(start + 1);
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
  if (last.empty() || last.find_first_of("*?") != std::string_view::npos) return;
  std::vector<std::string>& names = internal::state.typedNames;
  std::erase(names, std::string(last));
  names.emplace_back(last);
  if (names.size() > kKept) names.erase(names.begin());
}

bool ShortDosName(const char* name, char* out, unsigned outSize) {
  using namespace internal;
  if (outSize) out[0] = '\0';
  Resolved r = Resolve(name);
  if (r.error || r.isRoot) return false;
  auto listed = [](const std::string& dir, const std::string& host) {
    NameListing list = ListNames(dir);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list.Host(i) != host) continue;
      if (list.IsAlias(i)) KeepAlias(dir, host, list.Dos(i));
      return list.Dos(i);
    }
    return host;
  };
  std::string result(1, static_cast<char>('A' + r.drive));
  result += ":\\";
  std::string dir = state.driveRoot[r.drive];
  for (const std::string& part : r.parts) {
    result += listed(dir, part);
    result += '\\';
    dir = Join(dir, part);
  }
  result += r.host.empty() ? Upper(r.last) : listed(r.dir, r.host);
  if (result.size() + 1 > outSize) return false;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

}  // namespace dos
