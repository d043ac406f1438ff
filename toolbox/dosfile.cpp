// DOS file and directory calls over the platform's DOS services.
#include "toolbox/dosfile.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "toolbox/textutil.h"

namespace toolbox {

DosFileState dosFileState;

std::string ErrorWords(DosResult r) { return dos::ErrorText(DosCode(r)); }
std::string ReasonText(DosResult r) { return ErrorWords(r) + "."; }

namespace {

// The zero after the last character goes into the string's spare position.
const char* ZeroTerminated(StrRef s) {
  s.ch[*s.len] = '\0';
  return s.ch;
}

dos::TransferArea* Area() { return &dosFileState.transferArea; }

bool EndsInSeparator(std::string_view s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }

}  // namespace

DosResult OpenFile(StrRef name, uint16_t& handle, uint8_t mode, uint8_t attributes) {
  uint16_t h = 0;
  const char* n = ZeroTerminated(name);
  dos::Error e = mode == kCreateMode ? dos::Create(n, attributes, h) : dos::Open(n, mode, h);
  if (e == dos::kOk) handle = h;
  return ResultOf(e);
}

namespace {

// A file made by `create` (attributes 0): its handle only when it was made.
DosResult Made(StrRef name, uint16_t& handle, dos::Error (*create)(const char*, uint8_t, uint16_t&)) {
  uint16_t h = 0;
  dos::Error e = create(ZeroTerminated(name), 0, h);
  if (e == dos::kOk) handle = h;
  return ResultOf(e);
}

}  // namespace

DosResult CreateReplacement(StrRef name, uint16_t& handle) { return Made(name, handle, dos::CreateReplacement); }

DosResult LetReplace(uint16_t handle) { return ResultOf(dos::LetReplace(handle)); }

DosResult CreateNewFile(StrRef name, uint16_t& handle) { return Made(name, handle, dos::CreateNew); }

DosResult DiscardFile(uint16_t handle) { return ResultOf(dos::Discard(handle)); }

namespace {

constexpr std::size_t kWriteChunk = 32768;

// Writes every byte; the first failure, a short write counting as the disk full.
DosResult WriteAll(uint16_t handle, std::span<const uint8_t> bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kWriteChunk) {
    uint16_t part = static_cast<uint16_t>(std::min(kWriteChunk, bytes.size() - at));
    uint16_t written = 0;
    if (DosResult r = WriteFile(handle, part, bytes.data() + at, written)) return r;
    if (written != part) return ResultOf(dos::kWriteFault);  // the disk is full
  }
  return 0;
}

}  // namespace

DosResult FinishFile(uint16_t handle, std::span<const uint8_t> bytes) {
  DosResult failed = WriteAll(handle, bytes);
  DosResult closed = CloseFile(handle);  // after a failure, what was written is dropped
  return failed ? failed : closed;
}

DosResult WriteWholeFile(std::string_view name, std::span<const uint8_t> bytes) {
  uint16_t handle = 0;
  if (dos::Error e = dos::CreateReplacement(std::string(name).c_str(), 0, handle)) return ResultOf(e);
  return FinishFile(handle, bytes);
}

DosResult SetFileNote(std::string_view name, std::string_view key, std::string_view text) {
  return ResultOf(dos::SetFileNote(std::string(name).c_str(), std::string(key).c_str(), text));
}

std::optional<std::string> FileNote(std::string_view name, std::string_view key) {
  std::string text;
  if (dos::GetFileNote(std::string(name).c_str(), std::string(key).c_str(), text) != dos::kOk) return std::nullopt;
  return text;
}

DosResult WriteNewFile(std::string_view name, std::span<const uint8_t> bytes) {
  uint16_t handle = 0;
  if (dos::Error e = dos::CreateNew(std::string(name).c_str(), 0, handle)) return ResultOf(e);
  return FinishFile(handle, bytes);
}

bool IsDevice(uint16_t handle) {
  uint16_t info = 0;
  return dos::GetDeviceInformation(handle, info) != dos::kOk || (info & dos::kIsDevice);
}

DosResult GetFileDateTime(uint16_t handle, uint16_t& time, uint16_t& date) {
  return ResultOf(dos::GetFileDateTime(handle, time, date));
}

DosResult CloseFile(uint16_t handle) { return ResultOf(dos::Close(handle)); }

DosResult ReadFile(uint16_t handle, uint16_t count, void* buffer, uint16_t& bytesRead) {
  uint16_t done = 0;
  dos::Error e = dos::Read(handle, buffer, count, done);
  if (e == dos::kOk) bytesRead = done;
  return ResultOf(e);
}

DosResult WriteFile(uint16_t handle, uint16_t count, const void* buffer, uint16_t& bytesWritten) {
  uint16_t done = 0;
  dos::Error e = dos::Write(handle, buffer, count, done);
  if (e == dos::kOk) bytesWritten = done;
  return ResultOf(e);
}

DosResult SeekFile(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
  uint32_t at = 0;
  dos::Error e = dos::Seek(handle, origin, offset, at);
  if (e == dos::kOk) position = at;
  return ResultOf(e);
}

namespace {

constexpr std::size_t kShortFileName = 12;  // "NAME1234.EXT"

bool Spelled(StrRef name, dos::Spelling how, std::size_t room) {
  char out[512];
  if (!dos::SpellName(ZeroTerminated(name), how, out, sizeof out)) return false;
  std::size_t n = std::strlen(out);
  if (n + room > name.cap) return false;
  name.assign(std::string_view(out, n));
  return true;
}

}  // namespace

void UpperCaseName(StrRef name) {
  NoteTypedName(name.view());
  UpperCaseOfferedName(name);
}

void UpperCaseOfferedName(StrRef name) {
  if (!Spelled(name, dos::Spelling::kUpperCase, 0)) UpperCase(name);
}

void NoteTypedName(std::string_view typed) { dos::NoteTypedName(typed); }

std::string SpelledAsMade(std::string_view name) {
  char out[512];
  if (!dos::SpellName(std::string(name).c_str(), dos::Spelling::kAsMade, out, sizeof out)) return std::string(name);
  return out;
}

void StoredName(StrRef name) {
  if (!Spelled(name, dos::Spelling::kHostNames, kShortFileName)) UpperCaseName(name);
}

DosResult MakeDirectory(std::string_view name) { return ResultOf(dos::MakeDirectory(std::string(name).c_str())); }
DosResult RemoveDirectory(std::string_view name) { return ResultOf(dos::RemoveDirectory(std::string(name).c_str())); }

std::string HostPath(std::string_view dosName) {
  char path[4096];
  return dos::HostPathOf(std::string(dosName).c_str(), path, sizeof path) ? std::string(path) : std::string(dosName);
}

std::string DosName(std::string_view hostPath) { return dos::DosNameOf(hostPath); }

std::string CurrentDirectory() {
  char reported[256] = {};
  if (dos::GetCurrentDirectory(0, reported) != dos::kOk) reported[0] = '\0';
  reported[sizeof reported - 1] = '\0';
  std::string name(1, static_cast<char>('A' + dos::GetCurrentDrive()));
  name += ":\\";
  return name + reported;
}

std::optional<std::string> EnvironmentVariable(std::string_view name) {
  for (const char* e = dos::GetEnvironmentBlock(); e && *e; e += std::strlen(e) + 1) {
    std::string_view entry(e);
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
      return std::string(entry.substr(name.size() + 1));
  }
  return std::nullopt;
}

DosResult GetFileAttributes(StrRef name, uint8_t& attributes) {
  uint8_t a = 0;
  dos::Error e = dos::GetAttributes(ZeroTerminated(name), a);
  if (e == dos::kOk) attributes = a;
  return ResultOf(e);
}

bool FileExists(StrRef name) {
  uint8_t attributes = 0;
  return GetFileAttributes(name, attributes) == 0;
}

DosResult FindEntry(std::string_view mask, uint8_t& attributes, StrRef name, bool next) {
  dos::Error e;
  if (!next) {
    dosFileState = DosFileState{};
    std::size_t n = std::min<std::size_t>(mask.size(), sizeof dosFileState.maskCopy - 1);
    std::memcpy(dosFileState.maskCopy, mask.data(), n);
    dos::SetTransferArea(Area());
    e = dos::FindFirst(dosFileState.maskCopy, attributes);
  } else {
    dos::SetTransferArea(Area());  // the area of the last first search, whoever set another
    e = dos::FindNext();
  }
  if (e == dos::kOk) {
    const dos::TransferArea& area = *Area();
    name.assign(std::string_view(area.name, strnlen(area.name, sizeof area.name)));
    attributes = area.attribute;
  }
  return ResultOf(e);
}

bool SplitSearchPath(StrRef path, StrRef mask, StrRef directory) {
  std::string_view p = path.view();
  mask.assign(p);
  directory.assign(p);
  if (p.empty() || (p.size() == 2 && p[1] == ':') || EndsInSeparator(p)) {
    Str255 m(p);
    m += "*.*";
    mask.assign(m.view());
    return true;
  }
  uint8_t attributes = 0;
  DosResult r = GetFileAttributes(path, attributes);
  if (r == ResultOf(dos::kFileNotFound)) return false;
  if (r == ResultOf(dos::kPathNotFound) || (r == 0 && !(attributes & dos::kDirectory))) {
    std::size_t cut = p.find_last_of("\\/");
    if (cut == std::string_view::npos) cut = p.rfind(':');
    directory.assign(cut == std::string_view::npos ? std::string_view() : p.substr(0, cut + 1));
    return true;
  }
  if (r == 0 && attributes == dos::kDirectory) {
    Str255 m(p);
    m += "\\*.*";
    mask.assign(m.view());
    Str255 d(p);
    d += "\\";
    directory.assign(d.view());
    return true;
  }
  return false;
}

}  // namespace toolbox
