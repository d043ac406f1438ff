#pragma once
// The DOS services the programs call, over the Linux file system.
//
// Names are DOS paths: an optional drive letter, "\" or "/" between components, any case.
// Drive C: is the host's root directory unless VDESQ_DRIVE_C names another host directory;
// VDESQ_DRIVE_A .. VDESQ_DRIVE_Z map other letters (a name on an unmapped drive gives path not
// found). The current drive is C: and the current directory of C: is the process's working
// directory (the root when that lies outside the drive); other drives keep their own, starting
// at their root. Each component of a name is matched against the host directory without regard
// to case: an exact match first, then the names as listed, then host names (the first in byte
// order). A file that is created gets the name as written. Host names that do not fit 8.3
// (too long, several dots, a leading dot, characters DOS refuses, or a second name equal but
// for case) are listed under a short alias (NAME~H4X.EXT: four characters of the name and
// three of a hash of the whole host name), made from the name alone so that it is the same in
// every run whatever else the directory holds, and leading back to the same file; the full
// host name reaches it as well. (Only when two names of a directory hash alike does one of
// them get a second hash, kept for the rest of the run.)
// Host names starting with "." are hidden. Wildcards in a name outside a search give path not
// found.
//
// Every call returns a DOS error code, 0 for success, derived from errno where the host failed.
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

using Error = uint16_t;

// DOS error codes.
inline constexpr Error kOk = 0;
inline constexpr Error kInvalidFunction = 1;
inline constexpr Error kFileNotFound = 2;
inline constexpr Error kPathNotFound = 3;
inline constexpr Error kTooManyOpenFiles = 4;
inline constexpr Error kAccessDenied = 5;
inline constexpr Error kInvalidHandle = 6;
inline constexpr Error kInsufficientMemory = 8;
inline constexpr Error kInvalidAccessCode = 12;
inline constexpr Error kInvalidDrive = 15;
inline constexpr Error kRemoveCurrentDirectory = 16;
inline constexpr Error kNotSameDevice = 17;
inline constexpr Error kNoMoreFiles = 18;
inline constexpr Error kWriteProtected = 19;
inline constexpr Error kNotReady = 21;
inline constexpr Error kWriteFault = 29;
inline constexpr Error kReadFault = 30;
inline constexpr Error kGeneralFailure = 31;
inline constexpr Error kSharingViolation = 32;
inline constexpr Error kFileExists = 80;

// File attribute bits.
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolumeLabel = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;

// Access modes of Open.
inline constexpr uint8_t kReadAccess = 0;
inline constexpr uint8_t kWriteAccess = 1;
inline constexpr uint8_t kReadWriteAccess = 2;

// Origins of Seek.
inline constexpr uint8_t kFromStart = 0;
inline constexpr uint8_t kFromCurrent = 1;
inline constexpr uint8_t kFromEnd = 2;

// The 43-byte disk transfer area that find first / find next fill. Bytes 0-20 belong to the
// search itself and must be kept between the calls; the rest describe the entry found.
struct TransferArea {
  uint8_t reserved[21];
  uint8_t attribute;  // 21
  uint8_t time[2];    // 22, packed DOS time, low byte first
  uint8_t date[2];    // 24, packed DOS date, low byte first
  uint8_t size[4];    // 26, low byte first
  char name[13];      // 30, zero-terminated, 8.3 (or the alias of a longer host name)
};
static_assert(sizeof(TransferArea) == 43, "layout of the transfer area");

// Files (functions 3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h, 41h, 56h). Handles count from 5; handles 1
// and 2 write to the host's standard output and standard error. Create truncates an existing
// regular file (or the one a link leads to) and refuses anything else, as CreateReplacement does.
Error Create(const char* name, uint8_t attributes, uint16_t& handle);
Error Open(const char* name, uint8_t accessMode, uint16_t& handle);
Error Close(uint16_t handle);
Error Read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
// A short count with kOk means the disk is full, as on DOS.
// A count of 0 cuts the file at the current position.
Error Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
Error Seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);
Error Delete(const char* name);
Error Rename(const char* from, const char* to);

// Creates a file that replaces `name` only when it is closed after every write succeeded in
// full: until then the old file (if any) stays as it was. A failed or short write, or a failed
// Close, leaves the old file untouched and the new data discarded; Close then reports the error
// (kWriteFault for a short write).
// Only a regular file, or a symbolic link to one, is replaced (through the link, which stays
// a link): a directory, device, FIFO, socket or dangling link gives kAccessDenied, as does a
// directory in which no new file can be made (the old file is not written in place). The new
// data goes to a hidden sibling ("." + name + six characters), which a failed Close and the
// end of the program remove; a create also removes siblings of that pattern of its own that are
// more than a minute old (left by a program that was killed).
Error CreateReplacement(const char* name, uint8_t attributes, uint16_t& handle);
// As CreateReplacement, but for a file that must not exist (function 5Bh): kFileExists when
// it does, at the create or (if one appeared meanwhile) at Close; nothing is ever replaced.
Error CreateNew(const char* name, uint8_t attributes, uint16_t& handle);
// A file made by CreateNew that the user agreed may write over the file now standing under its
// name: its Close replaces that file as CreateReplacement's would. kInvalidHandle for any
// other handle.
Error LetReplace(uint16_t handle);
// Closes a file without letting a replacement take its place: what was written to it is
// dropped and the old file stays as it was. An ordinary file is simply closed.
Error Discard(uint16_t handle);
// Removes the temporaries of every replacement still open, leaving the old files as they were;
// for the way out of a program that ends by a signal. Async-signal-safe.
void RemoveOpenTemporaries();

// Device information of a handle (function 4400h): kIsDevice is set for anything but a
// regular disk file (a character device, a FIFO), which may never end.
inline constexpr uint16_t kIsDevice = 0x80;
Error GetDeviceInformation(uint16_t handle, uint16_t& info);

// The host's own words for a failure that a call just reported as `error` ("Permission
// denied", "Is a directory", "No space left on device"), for messages that name the file.
std::string ErrorText(Error error);

// Attributes and time stamps (functions 4300h, 5700h).
Error GetAttributes(const char* name, uint8_t& attributes);

// A short text the programs keep with a file apart from its bytes (the extended attribute
// "user.voxdesk." + key): the file's data stay exactly as written. A file system that keeps no
// such texts (FAT, some network file systems) gives kAccessDenied; a file without the text
// kFileNotFound from GetFileNote.
Error SetFileNote(const char* name, const char* key, std::string_view text);
Error GetFileNote(const char* name, const char* key, std::string& text);
Error GetFileDateTime(uint16_t handle, uint16_t& time, uint16_t& date);

// Directory search (functions 1Ah, 4Eh, 4Fh). A search lives in its transfer area: the next
// FindFirst into the same area ends the one before it there, read to its end or not, whether
// or not the new one finds anything.
void SetTransferArea(TransferArea* area);
TransferArea* GetTransferArea();
Error FindFirst(const char* mask, uint8_t attributes);
Error FindNext();

// Drives and directories (functions 19h, 0Eh, 47h, 3Bh, 39h, 3Ah, 36h).
uint8_t GetCurrentDrive();                  // 0 = A:, 2 = C:
void SetCurrentDrive(uint8_t drive);        // 0 = A:
// The current directory of a drive (0 = current, 1 = A:) without drive and leading "\", as
// DOS gives it: "" at the root, "MUSIC\BANKS" below it. `out` holds at least 64 bytes; a
// directory too deep for them gives kPathNotFound (and "").
Error GetCurrentDirectory(uint8_t drive, char* out);
Error ChangeDirectory(const char* path);
Error MakeDirectory(const char* path);
Error RemoveDirectory(const char* path);
// Free bytes on a drive (0 = current, 1 = A:), capped at what 32 bits hold.
Error GetFreeSpace(uint8_t drive, uint64_t& bytes);

// The date and time now, local time, packed as DOS keeps them: date in the high word.
uint32_t GetPackedDateTime();

// The environment block: zero-terminated "NAME=value" strings, ended by an empty string.
const char* GetEnvironmentBlock();
// The directory of the running program's own file, as a host path ending in "/" (DOS gave
// the program's path after its environment); empty when the system does not say.
std::string ProgramFileDirectory();

// The host path a DOS name reaches (for the platform's own use and for messages that must
// name a real file). Empty when the drive is not mapped.
// (Declared here so that printers and tests can reach it; the programs themselves use DOS names.)
bool HostPathOf(const char* name, char* out, unsigned outSize);
// The DOS name of an absolute host path, on the first drive (C: first) whose root holds it;
// empty when none does.
std::string DosNameOf(std::string_view hostPath);

// A name given by the user, in the upper case the programs write names in, spelled so that it
// keeps meaning the host file (or directory) it names as given:
//   kUpperCase  every component upper-cased, except one that names an existing host entry
//               whose upper-case form would reach another (a name beside one that differs only
//               in case, "mybank.esq" beside "MYBANK.ESQ"): that one keeps the host's spelling;
//   kHostNames  each existing component in its full host spelling ("C:\\HOME\\ESQ-BA~1\\" ->
//               "C:\\home\\ESQ-Banks\\"), for names that are stored and read in a later run.
//   kAsMade     the name as the files are spelled, for showing it: each existing component in
//               its host spelling, a last one that does not exist as a new file would be made
//               (NoteTypedName), and components past a missing directory as given.
// Otherwise components that do not exist, and all after them, are upper-cased. A relative name
// stays relative. False (and "") when the result does not fit in `outSize`.
enum class Spelling : uint8_t { kUpperCase, kHostNames, kAsMade };
bool SpellName(const char* name, Spelling how, char* out, unsigned outSize);

// A file name as the user typed it, before the program upper-cases it or adds an extension. A
// file created later under that name (in any case, or with an extension the program added or
// put in place of the typed one) is created in the user's case: "mine.esq" stays mine.esq,
// "mybank.ESQ" stays mybank.ESQ, "mybank" saved as MYBANK.ESQ becomes mybank.esq; an extension
// the program added is lower case when the typed one has a small letter or nothing typed has a
// capital. Existing files are found whatever the case, as always.
void NoteTypedName(std::string_view typed);

// `name` with every existing component under the name the listings give it (its own 8.3 name,
// or its short alias), from the drive on: the shortest DOS name of the same file. A last
// component that does not exist stays as given. False (and "") when the directories are not
// there or the result does not fit in `outSize`.
bool ShortDosName(const char* name, char* out, unsigned outSize);

// Forgets every open handle, search and mapping; tests call it between cases.
void ResetForTests();

}  // namespace dos
