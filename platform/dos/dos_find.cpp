// Directory search: find first / find next through the transfer area.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/dos/dos_internal.h"

namespace dos {

using namespace internal;

namespace {

using Fcb = std::array<char, 11>;

// A name or pattern in the blank-padded 8 + 3 form DOS compares; "*" fills its field with "?".
Fcb FcbOf(std::string_view name) {
  Fcb f;
  f.fill(' ');
  if (name == "." || name == "..") {
    std::memcpy(f.data(), name.data(), name.size());
    return f;
  }
  std::string u = Upper(name);
  std::size_t i = 0;
  auto field = [&](std::size_t from, std::size_t width) {
    std::size_t pos = from;
    for (; i < u.size() && u[i] != '.'; ++i) {
      if (pos == from + width) continue;  // longer than the field: the rest is ignored
      if (u[i] == '*') {
        while (pos < from + width) f[pos++] = '?';
      } else {
        f[pos++] = u[i];
      }
    }
  };
  field(0, 8);
  if (i < u.size()) {
    ++i;  // the dot
    field(8, 3);
  }
  return f;
}

bool FcbMatches(const Fcb& pattern, const Fcb& name) {
  for (std::size_t k = 0; k < pattern.size(); ++k)
    if (pattern[k] != '?' && pattern[k] != name[k]) return false;
  return true;
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The search's own bytes: drive, pattern, search attributes, then our search number and the
// position of the next entry.
constexpr int kSearchIdAt = 13;
constexpr int kNextAt = 17;

// The kind of an entry from the directory read where the file system gives it, else from the
// entry itself (a link's from what it leads to): DT_REG or DT_DIR; 0 for what is no file or
// directory (pipes, sockets, devices, a link that leads nowhere).
unsigned char KindOf(const std::string& path, unsigned char type) {
  if (type == DT_REG || type == DT_DIR) return type;
  if (type != DT_UNKNOWN && type != DT_LNK) return 0;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : 0;
}

std::string Below(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path != "/") path += '/';
  path += name;
  return path;
}

// Fills the area with the search's entry `k` as it is now: false when it is gone or has
// changed its kind since the search began.
bool Fill(TransferArea& area, const Search& s, uint32_t k) {
  bool directory = true;
  std::string path, name, host;
  if (k == kDotEntry || k == kDotDotEntry) {
    path = k == kDotEntry ? s.dir : s.parent;
    name = k == kDotEntry ? "." : "..";
  } else {
    host = s.names.Host(k);
    path = Below(s.dir, host);
    name = s.names.Dos(k);
    directory = s.names.Type(k) == DT_DIR;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (directory != S_ISDIR(st.st_mode) || (!directory && !S_ISREG(st.st_mode))) return false;
  if (!host.empty() && s.names.IsAlias(k)) KeepAlias(s.dir, host, name);  // handed out: it stays
  area.attribute = NameAttributes(host, directory);
  if (!directory && access(path.c_str(), W_OK) != 0) area.attribute |= kReadOnly;
  uint16_t time = 0, date = 0;
  PackDateTime(static_cast<long long>(st.st_mtime), time, date);
  Put16(area.time, time);
  Put16(area.date, date);
  Put32(area.size, directory ? 0 : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size));
  std::memset(area.name, 0, sizeof area.name);
  std::memcpy(area.name, name.data(), std::min(name.size(), sizeof area.name - 1));
  return true;
}

// Hands out the search's entries from `next` on: the first that is still there.
bool Hand(const Search& s, TransferArea& area, uint32_t& next) {
  for (; next < s.picked.size(); ++next)
    if (Fill(area, s, s.picked[next])) return true;
  return false;
}

}  // namespace

void SetTransferArea(TransferArea* area) { state.area = area; }

TransferArea* GetTransferArea() { return state.area ? state.area : &state.defaultArea; }

Error FindFirst(const char* mask, uint8_t attributes) {
  std::string_view m(mask ? mask : "");
  std::size_t sep = m.find_last_of("\\/");
  if (sep == std::string_view::npos && m.size() >= 2 && m[1] == ':') sep = 1;
  std::string dirName(sep == std::string_view::npos ? std::string_view() : m.substr(0, sep + 1));
  std::string_view pattern = sep == std::string_view::npos ? m : m.substr(sep + 1);
  if (dirName.empty() || dirName.back() == ':') dirName += '.';

  TransferArea& area = *GetTransferArea();
  // The search this area carried before is over: a new one begins in its place.
  std::erase_if(state.searches, [&](const auto& kept) { return kept.second.area == &area; });
  Resolved r = Resolve(dirName.c_str());
  if (r.error) return r.error;
  std::string dir = r.Path();
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  if (pattern.empty() || attributes == kVolumeLabel) return kNoMoreFiles;  // no labels here

  Fcb want = FcbOf(pattern);
  bool literal = !HasWildcards(pattern);
  std::string wantName = Upper(pattern);
  uint8_t allowed = attributes & (kHidden | kSystem | kDirectory);
  Search s;
  s.area = &area;
  s.dir = dir;
  s.parent = r.dir;
  if (!r.isRoot && (attributes & kDirectory)) {
    if (FcbMatches(want, FcbOf("."))) s.picked.push_back(kDotEntry);
    if (FcbMatches(want, FcbOf(".."))) s.picked.push_back(kDotDotEntry);
  }
  s.names = ListNames(dir);
  for (uint32_t i = 0; i < s.names.size(); ++i) {
    std::string_view host = s.names.Host(i);
    // A host name typed in full finds its file as well as the name it is listed under.
    if (!FcbMatches(want, FcbOf(s.names.Dos(i))) && !(literal && Upper(host) == wantName)) continue;
    unsigned char kind = KindOf(Below(dir, host), s.names.Type(i));
    if (kind == 0) continue;
    if (NameAttributes(host, kind == DT_DIR) & (kHidden | kSystem | kDirectory) & ~allowed) continue;
    s.names.SetType(i, kind);
    s.picked.push_back(i);
  }
  s.picked.shrink_to_fit();
  uint32_t first = 0;
  if (!Hand(s, area, first)) return kNoMoreFiles;

  uint32_t id = state.nextSearch++;
  std::memset(area.reserved, 0, sizeof area.reserved);
  area.reserved[0] = static_cast<uint8_t>(r.drive + 1);
  std::memcpy(area.reserved + 1, want.data(), want.size());
  area.reserved[12] = attributes;
  Put32(area.reserved + kSearchIdAt, id);
  Put32(area.reserved + kNextAt, first + 1);
  if (first + 1 < s.picked.size()) {  // a search that has handed out its last entry is over
    state.searches[id] = std::move(s);
    while (state.searches.size() > kMaxSearches) state.searches.erase(state.searches.begin());
  }
  return kOk;
}

Error FindNext() {
  TransferArea& area = *GetTransferArea();
  uint32_t id = Get32(area.reserved + kSearchIdAt);
  uint32_t next = Get32(area.reserved + kNextAt);
  auto it = state.searches.find(id);
  if (it == state.searches.end()) return kNoMoreFiles;
  if (!Hand(it->second, area, next)) {
    state.searches.erase(it);
    return kNoMoreFiles;
  }
  Put32(area.reserved + kNextAt, next + 1);
  return kOk;
}

}  // namespace dos
