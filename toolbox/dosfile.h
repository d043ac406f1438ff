#pragma once
// DOS file and directory calls that report failures as numbers instead of stopping the program.
//
// Names are length-limited strings; each call puts a zero after the name's last character in
// the caller's string (the spare position every Str has) and hands the characters to DOS.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "toolbox/str.h"

namespace toolbox {

// 0 for success, 256 + the DOS error code for a failure (258 file not found, 259 path not found):
// the one result of file calls above the platform.
using DosResult = uint16_t;
// The result of a DOS call's error code (dos::kOk gives 0).
inline constexpr DosResult ResultOf(dos::Error e) { return e == dos::kOk ? 0 : static_cast<DosResult>(256 + e); }
// The DOS error code of a result (0 for success).
inline uint16_t DosCode(DosResult r) { return static_cast<uint16_t>(r >= 256 ? r - 256 : r); }
// The system's words for a failure ("Permission denied"), and as a sentence ("Permission denied.").
std::string ErrorWords(DosResult r);
std::string ReasonText(DosResult r);

// Mode 255 creates the file (truncating an old one) with `attributes`; any other mode opens it
// with that access mode. `handle` is stored only on success.
inline constexpr uint8_t kCreateMode = 255;
DosResult OpenFile(StrRef name, uint16_t& handle, uint8_t mode, uint8_t attributes);
// The way every save writes a file: a replacement (dos::CreateReplacement), written beside the
// old file, which stays as it was until the new one is closed complete. `handle` is stored only
// on success.
DosResult CreateReplacement(StrRef name, uint16_t& handle);
// The same for a name that must stay free of any other file (dos::CreateNew): 336
// (dos::kFileExists) when one stands there, at the create or at the close; nothing is replaced.
DosResult CreateNewFile(StrRef name, uint16_t& handle);
// Lets a file made by CreateNewFile write over the one now under its name when it is closed
// (the user agreed: dos::LetReplace).
DosResult LetReplace(uint16_t handle);
DosResult CloseFile(uint16_t handle);
// Closes a replacement without letting it take the old file's place: the old file stays as
// it was. Any other file is simply closed.
DosResult DiscardFile(uint16_t handle);

// The whole of a save in one call: `bytes` written to a replacement of `name` (which takes the
// old file's place only when every byte was written), in writes of at most 32 KB. The first
// failure of the create, a write or the close; a short write (the disk is full) is 285
// (dos::kWriteFault). The name may be of any length.
DosResult WriteWholeFile(std::string_view name, std::span<const uint8_t> bytes);
// The rest of WriteWholeFile for a replacement created earlier (a receive makes its file before
// it asks for the data): writes `bytes`, closes, and gives the first failure.
DosResult FinishFile(uint16_t handle, std::span<const uint8_t> bytes);
// As WriteWholeFile, for a file that must not exist (dos::CreateNew): 336
// (dos::kFileExists) when it does, at the create or because one appeared before the close;
// nothing is ever replaced, and after a failure nothing of the new file is left.
DosResult WriteNewFile(std::string_view name, std::span<const uint8_t> bytes);
// `bytesRead` is stored on success: fewer than `count` at the end of the file.
DosResult ReadFile(uint16_t handle, uint16_t count, void* buffer, uint16_t& bytesRead);
// `bytesWritten` is stored on success: fewer than `count` when the disk is full.
DosResult WriteFile(uint16_t handle, uint16_t count, const void* buffer, uint16_t& bytesWritten);
// True for a handle to anything but a regular disk file (a device, a FIFO), which may never
// end, and for one the system cannot say of.
bool IsDevice(uint16_t handle);
// The file's DOS time and date; stored on success.
DosResult GetFileDateTime(uint16_t handle, uint16_t& time, uint16_t& date);
// `origin` 0 = start, 1 = current position, 2 = end; `position` is stored on success.
DosResult SeekFile(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);

// A file or directory name the user gave, upper-cased as the programs keep names; a component
// that names a host file beside another differing only in case keeps its own spelling, so the
// name still reaches the file it was typed for (dos::SpellName, kUpperCase).
// The name is noted as the user typed it (dos::NoteTypedName): a new file made under it later
// takes the user's case.
void UpperCaseName(StrRef name);
// The same for a name the program made or offered and the user took as it stood: nothing is
// noted, so a new file made under it follows what the user typed before (the spelling of the
// dump a bank came from, say).
void UpperCaseOfferedName(StrRef name);
// Notes a name as the user typed it, before the program adds its directory or extension.
void NoteTypedName(std::string_view typed);
// A name held in upper case as the files are spelled, for showing it (dos::SpellName,
// kAsMade): FULL/OUT.ESQ typed as full/OUT.ESQ shows so; the name itself when it cannot be.
std::string SpelledAsMade(std::string_view name);
// A directory or file name to store for later runs (VDESQ.CNF): each existing component under
// its full host name, in its own case, so the stored name means one directory whatever else
// stands beside it (dos::SpellName, kHostNames) -- when that still leaves room in `name` for an
// 8.3 file name after it; otherwise as UpperCaseName gives it.
void StoredName(StrRef name);

// Makes one directory (its parent must be there); the name may be of any length.
DosResult MakeDirectory(std::string_view name);
// Removes an empty directory; the name may be of any length.
DosResult RemoveDirectory(std::string_view name);

// The host path a DOS name reaches; the name itself when it reaches none (for messages that
// must name a real file).
std::string HostPath(std::string_view dosName);
// The DOS name of an absolute host path; empty when no drive holds it.
std::string DosName(std::string_view hostPath);

// The current drive and directory, "C:\MUSIC\BANKS" ("C:\" at the root).
std::string CurrentDirectory();

// The value of an environment variable, whole; none when it is not set (an empty value is set).
std::optional<std::string> EnvironmentVariable(std::string_view name);

DosResult GetFileAttributes(StrRef name, uint8_t& attributes);
// A short text kept with the file apart from its bytes (dos::SetFileNote); what a file keeps
// under `key`, or nothing when it keeps none (or its file system keeps no such texts).
DosResult SetFileNote(std::string_view name, std::string_view key, std::string_view text);
std::optional<std::string> FileNote(std::string_view name, std::string_view key);
// True when GetFileAttributes succeeds, so a directory exists too.
bool FileExists(StrRef name);

// next == false: a first search for `mask` (at most 70 characters are used) with `attributes`
// as the search attributes (0 finds ordinary files only); otherwise the next entry of the last
// first search. On success `name` and `attributes` describe the entry found; on failure both
// stay as they were (274 when no further entry matches).
DosResult FindEntry(std::string_view mask, uint8_t& attributes, StrRef name, bool next);

// Splits a typed path into a search mask and the directory prefix of the names it finds.
// False when the path names nothing that can be listed.
bool SplitSearchPath(StrRef path, StrRef mask, StrRef directory);

// The search state kept between a first and the following next searches.
struct DosFileState {
  dos::TransferArea transferArea{};
  char maskCopy[71] = {};
};
extern DosFileState dosFileState;

}  // namespace toolbox
