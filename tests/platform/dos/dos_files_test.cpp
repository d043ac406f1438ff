// Files by handle, replacement files, deleting, renaming, directories and error codes.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tests/platform/dos/dostest.h"

namespace {

namespace fs = std::filesystem;

uint16_t CreateWith(const char* name, const std::string& data, dos::Error expectClose = dos::kOk,
                    bool replacement = false) {
  uint16_t h = 0;
  dos::Error e = replacement ? dos::CreateReplacement(name, 0, h) : dos::Create(name, 0, h);
  EXPECT_EQ(e, dos::kOk) << name;
  uint16_t done = 0;
  EXPECT_EQ(dos::Write(h, data.data(), static_cast<uint16_t>(data.size()), done), dos::kOk);
  EXPECT_EQ(dos::Close(h), expectClose);
  return h;
}

TEST(DosErrors, HostErrorsBecomeDosCodes) {
  using dos::internal::ErrorFromErrno;
  struct Case {
    int error;
    bool directoryExists;
    dos::Error dos;
  } cases[] = {
      {0, true, dos::kOk},
      {ENOENT, true, dos::kFileNotFound},      {ENOENT, false, dos::kPathNotFound},
      {ENOTDIR, true, dos::kPathNotFound},     {ENAMETOOLONG, true, dos::kPathNotFound},
      {EMFILE, true, dos::kTooManyOpenFiles},  {ENFILE, true, dos::kTooManyOpenFiles},
      {EACCES, true, dos::kAccessDenied},      {EPERM, true, dos::kAccessDenied},
      {EISDIR, true, dos::kAccessDenied},      {ENOTEMPTY, true, dos::kAccessDenied},
      {EBADF, true, dos::kInvalidHandle},      {ENOMEM, true, dos::kInsufficientMemory},
      {EXDEV, true, dos::kNotSameDevice},      {EROFS, true, dos::kWriteProtected},
      {ENOSPC, true, dos::kWriteFault},        {EBUSY, true, dos::kSharingViolation},
      {EEXIST, true, dos::kFileExists},        {EIO, true, dos::kGeneralFailure},
      {EPROTO, true, dos::kGeneralFailure},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorFromErrno(c.error, c.directoryExists), c.dos) << c.error;
}

TEST_F(DosTest, FilesAreWrittenReadAndSeekedByHandle) {
  uint16_t h = 0;
  ASSERT_EQ(dos::Create("DATA.BIN", 0, h), dos::kOk);
  EXPECT_EQ(h, 5);  // the first handle after the five standard ones
  uint16_t done = 0;
  ASSERT_EQ(dos::Write(h, "0123456789", 10, done), dos::kOk);
  EXPECT_EQ(done, 10);
  uint32_t at = 0;
  ASSERT_EQ(dos::Seek(h, dos::kFromStart, 2, at), dos::kOk);
  EXPECT_EQ(at, 2u);
  char buf[16] = {};
  ASSERT_EQ(dos::Read(h, buf, 3, done), dos::kOk);  // a created file is open for reading too
  EXPECT_EQ(std::string(buf, done), "234");
  ASSERT_EQ(dos::Seek(h, dos::kFromCurrent, -1, at), dos::kOk);
  EXPECT_EQ(at, 4u);
  ASSERT_EQ(dos::Seek(h, dos::kFromEnd, -2, at), dos::kOk);
  EXPECT_EQ(at, 8u);
  ASSERT_EQ(dos::Read(h, buf, 16, done), dos::kOk);  // short at the end of the file
  EXPECT_EQ(std::string(buf, done), "89");
  ASSERT_EQ(dos::Read(h, buf, 16, done), dos::kOk);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(dos::Seek(h, 3, 0, at), dos::kInvalidFunction);
  ASSERT_EQ(dos::Seek(h, dos::kFromStart, 6, at), dos::kOk);
  ASSERT_EQ(dos::Write(h, "", 0, done), dos::kOk);  // writing nothing cuts the file here
  ASSERT_EQ(dos::Close(h), dos::kOk);
  EXPECT_EQ(Text("DATA.BIN"), "012345");

  EXPECT_EQ(dos::Close(h), dos::kInvalidHandle);
  EXPECT_EQ(dos::Read(h, buf, 1, done), dos::kInvalidHandle);
  EXPECT_EQ(dos::Write(h, buf, 1, done), dos::kInvalidHandle);
  EXPECT_EQ(dos::Read(0, buf, 1, done), dos::kInvalidHandle);
  EXPECT_EQ(dos::Write(4, buf, 1, done), dos::kInvalidHandle);
}

TEST_F(DosTest, HandlesAreReusedLowestFirst) {
  tmp.Write("a", "a");
  uint16_t h1 = 0, h2 = 0, h3 = 0;
  ASSERT_EQ(dos::Open("A", dos::kReadAccess, h1), dos::kOk);
  ASSERT_EQ(dos::Open("A", dos::kReadAccess, h2), dos::kOk);
  EXPECT_EQ(h2, h1 + 1);
  ASSERT_EQ(dos::Close(h1), dos::kOk);
  ASSERT_EQ(dos::Open("A", dos::kReadAccess, h3), dos::kOk);
  EXPECT_EQ(h3, h1);
  dos::ResetForTests();  // closes everything
  uint16_t done = 0;
  char c;
  EXPECT_EQ(dos::Read(h2, &c, 1, done), dos::kInvalidHandle);
}

TEST_F(DosTest, OpenChecksAccessAndWhatTheNameIs) {
  tmp.Write("file.txt", "abc");
  fs::create_directories(tmp.path() / "dir");
  uint16_t h = 77;
  EXPECT_EQ(dos::Open("MISSING.TXT", dos::kReadAccess, h), dos::kFileNotFound);
  EXPECT_EQ(dos::Open("C:\\NODIR\\FILE.TXT", dos::kReadAccess, h), dos::kPathNotFound);
  EXPECT_EQ(dos::Open("FILE.TXT\\X", dos::kReadAccess, h), dos::kPathNotFound);
  EXPECT_EQ(dos::Open("DIR", dos::kReadAccess, h), dos::kAccessDenied);
  EXPECT_EQ(dos::Open("C:\\", dos::kReadAccess, h), dos::kAccessDenied);
  EXPECT_EQ(dos::Open("FILE.TXT", 3, h), dos::kInvalidAccessCode);
  EXPECT_EQ(dos::Open("*.TXT", dos::kReadAccess, h), dos::kPathNotFound);
  EXPECT_EQ(h, 77);

  uint16_t done = 0;
  char buf[4];
  ASSERT_EQ(dos::Open("FILE.TXT", dos::kReadAccess | 0x40, h), dos::kOk);  // sharing bits ignored
  EXPECT_EQ(dos::Write(h, "x", 1, done), dos::kAccessDenied);
  ASSERT_EQ(dos::Close(h), dos::kOk);
  ASSERT_EQ(dos::Open("FILE.TXT", dos::kWriteAccess, h), dos::kOk);
  EXPECT_EQ(dos::Read(h, buf, 1, done), dos::kAccessDenied);
  ASSERT_EQ(dos::Write(h, "X", 1, done), dos::kOk);  // opening for writing does not truncate
  ASSERT_EQ(dos::Close(h), dos::kOk);
  EXPECT_EQ(Text("file.txt"), "Xbc");

  EXPECT_EQ(dos::Create("DIR", 0, h), dos::kAccessDenied);
  EXPECT_EQ(dos::Create("NEW.TXT", dos::kDirectory, h), dos::kAccessDenied);
  EXPECT_EQ(dos::Create("C:\\NODIR\\NEW.TXT", 0, h), dos::kPathNotFound);
  EXPECT_FALSE(HostExists("NEW.TXT"));
}

TEST_F(DosTest, AttributesOfFilesAndDirectories) {
  tmp.Write("file.txt", "abc");
  tmp.Write(".dotfile", "abc");
  fs::create_directories(tmp.path() / "Dir");
  struct Case {
    const char* name;
    dos::Error error;
    uint8_t attributes;
  } cases[] = {
      {"FILE.TXT", dos::kOk, dos::kArchive},
      {".DOTFILE", dos::kOk, dos::kArchive | dos::kHidden},
      {"DOTF~I60", dos::kOk, dos::kArchive | dos::kHidden},
      {"DIR", dos::kOk, dos::kDirectory},
      {"C:\\DIR\\", dos::kOk, dos::kDirectory},
      {"C:\\", dos::kOk, dos::kDirectory},
      {"NONE.TXT", dos::kFileNotFound, 0},
      {"C:\\NONE\\X.TXT", dos::kPathNotFound, 0},
      {"C:\\DIR\\*.*", dos::kPathNotFound, 0},
  };
  for (const auto& c : cases) {
    uint8_t a = 0;
    EXPECT_EQ(dos::GetAttributes(c.name, a), c.error) << c.name;
    EXPECT_EQ(a, c.attributes) << c.name;
  }
}

// A note kept with a file apart from its bytes: found again by any spelling of the name, never
// in the data; a file without one, or no file, gives none.
TEST_F(DosTest, ANoteGoesWithAFileAndNotIntoItsBytes) {
  tmp.Write("Bank.esq", "the bank's own bytes");
  ASSERT_EQ(dos::SetFileNote("BANK.ESQ", "rescued-from", "C:\\HOME\\HITS.ESQ"), dos::kOk);
  std::string note;
  EXPECT_EQ(dos::GetFileNote("bank.ESQ", "rescued-from", note), dos::kOk);
  EXPECT_EQ(note, "C:\\HOME\\HITS.ESQ");
  EXPECT_EQ(ReadThroughDos("BANK.ESQ"), "the bank's own bytes");
  ASSERT_EQ(dos::SetFileNote("BANK.ESQ", "rescued-from", ""), dos::kOk);
  EXPECT_EQ(dos::GetFileNote("BANK.ESQ", "rescued-from", note), dos::kOk);
  EXPECT_EQ(note, "") << "an empty note is a note";
  EXPECT_EQ(dos::GetFileNote("BANK.ESQ", "another", note), dos::kFileNotFound);
  EXPECT_EQ(dos::GetFileNote("NONE.ESQ", "rescued-from", note), dos::kFileNotFound);
  EXPECT_EQ(dos::SetFileNote("NONE.ESQ", "rescued-from", "x"), dos::kFileNotFound);
  EXPECT_FALSE(fs::exists(tmp.path() / "NONE.ESQ"));
}

TEST_F(DosTest, ReadOnlyFiles) {
  uint16_t h = 0;
  uint16_t done = 0;
  ASSERT_EQ(dos::Create("LOCKED.TXT", dos::kReadOnly, h), dos::kOk);
  ASSERT_EQ(dos::Write(h, "abc", 3, done), dos::kOk);  // the new handle still writes
  ASSERT_EQ(dos::Close(h), dos::kOk);
  EXPECT_EQ(fs::status(tmp.path() / "LOCKED.TXT").permissions() &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  EXPECT_EQ(Text("LOCKED.TXT"), "abc");
  if (dos::internal::RunningAsRoot()) GTEST_SKIP() << "permissions do not stop root";
  uint8_t a = 0;
  ASSERT_EQ(dos::GetAttributes("LOCKED.TXT", a), dos::kOk);
  EXPECT_EQ(a, dos::kArchive | dos::kReadOnly);
  EXPECT_EQ(dos::Open("LOCKED.TXT", dos::kWriteAccess, h), dos::kAccessDenied);
  EXPECT_EQ(dos::Create("LOCKED.TXT", 0, h), dos::kAccessDenied);
  EXPECT_EQ(dos::CreateReplacement("LOCKED.TXT", 0, h), dos::kAccessDenied);
  EXPECT_EQ(dos::Delete("LOCKED.TXT"), dos::kAccessDenied);
  EXPECT_EQ(Text("LOCKED.TXT"), "abc");
}

TEST_F(DosTest, ReplacementTakesThePlaceOfTheOldFileOnlyWhenComplete) {
  struct Case {
    const char* what;
    dos::internal::WriteFunction write;  // nullptr: the host's own
    dos::Error writeResult;
    bool shortCount;
    dos::Error closeResult;
  } cases[] = {
      {"complete", nullptr, dos::kOk, false, dos::kOk},
      {"failed write",
       [](int, const void*, unsigned long) -> long {
         errno = EIO;
         return -1;
       },
       dos::kWriteFault, false, dos::kWriteFault},
      {"short write", [](int, const void*, unsigned long n) -> long { return static_cast<long>(n / 2); },
       dos::kOk, true, dos::kWriteFault},
      {"disk full",
       [](int, const void*, unsigned long) -> long {
         errno = ENOSPC;
         return -1;
       },
       dos::kOk, true, dos::kWriteFault},
  };
  for (Temporaries way : kEveryWay)
  for (const auto& c : cases) {
    for (bool oldExists : {true, false}) {
      SCOPED_TRACE(NameOf(way));
      dos::ResetForTests();
      Use(way);
      fs::remove(tmp.path() / "bank.esq");
      fs::remove(tmp.path() / "BANK.ESQ");
      if (oldExists) {
        tmp.Write("bank.esq", "old bank");
        fs::permissions(tmp.path() / "bank.esq", fs::perms(0640));
      }
      uint16_t h = 0;
      ASSERT_EQ(dos::CreateReplacement("C:\\BANK.ESQ", 0, h), dos::kOk) << c.what;
      if (c.write) dos::internal::hostWrite = c.write;
      uint16_t done = 0;
      EXPECT_EQ(dos::Write(h, "new bank data", 13, done), c.writeResult) << c.what;
      if (c.writeResult == dos::kOk) {
        EXPECT_EQ(done < 13, c.shortCount) << c.what;
      }
      dos::internal::hostWrite = dos::internal::DefaultHostWrite;
      // Until it is closed, the old file stands as it was.
      if (oldExists) {
        EXPECT_EQ(Text("bank.esq"), "old bank") << c.what;
      } else {
        EXPECT_FALSE(HostExists("bank.esq")) << c.what;
      }
      EXPECT_EQ(dos::Close(h), c.closeResult) << c.what;

      bool replaced = c.closeResult == dos::kOk;
      const char* file = oldExists ? "bank.esq" : "BANK.ESQ";  // a new file takes the name as given
      std::set<std::string> expectedNames;
      if (oldExists || replaced) expectedNames.insert(file);  // no temporary is left
      EXPECT_EQ(HostNames(), expectedNames) << c.what;
      if (replaced) {
        EXPECT_EQ(Text(file), "new bank data") << c.what;
        if (oldExists) {
          EXPECT_EQ(fs::status(tmp.path() / "bank.esq").permissions(), fs::perms(0640)) << c.what;
        }
      } else if (oldExists) {
        EXPECT_EQ(Text("bank.esq"), "old bank") << c.what;
      }
    }
  }
}

TEST_F(DosTest, ReplacementFollowsLinksAndIsDroppedByReset) {
  tmp.Write("real/target.esq", "old");
  fs::create_symlink(tmp.path() / "real/target.esq", tmp.path() / "link.esq");
  CreateWith("LINK.ESQ", "through the link", dos::kOk, true);
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "link.esq"));
  EXPECT_EQ(Text("real/target.esq"), "through the link");

  uint16_t h = 0, done = 0;
  ASSERT_EQ(dos::CreateReplacement("REAL\\TARGET.ESQ", 0, h), dos::kOk);
  ASSERT_EQ(dos::Write(h, "never", 5, done), dos::kOk);
  dos::ResetForTests();
  EXPECT_EQ(Text("real/target.esq"), "through the link");
  EXPECT_EQ(HostNames("real"), std::set<std::string>{"target.esq"});
}

// On the way out by a signal the temporaries of the replacements still open go, and the old
// files stay as they were; a replacement already in place is not touched.
TEST_F(DosTest, RemovingOpenTemporariesLeavesTheOldFiles) {
  for (Temporaries way : {Temporaries::kUnnamed, Temporaries::kNamed}) {
    SCOPED_TRACE(NameOf(way));
    dos::ResetForTests();
    Use(way);
    fs::remove(tmp.path() / "DONE.ESQ");
    tmp.Write("old.esq", "old bank");
    uint16_t over = 0, fresh = 0, done = 0, closed = 0;
    ASSERT_EQ(dos::CreateReplacement("C:\\OLD.ESQ", 0, over), dos::kOk);
    ASSERT_EQ(dos::CreateNew("C:\\RESCUE.ESQ", 0, fresh), dos::kOk);
    ASSERT_EQ(dos::CreateReplacement("C:\\DONE.ESQ", 0, closed), dos::kOk);
    ASSERT_EQ(dos::Write(over, "half", 4, done), dos::kOk);
    ASSERT_EQ(dos::Write(closed, "whole", 5, done), dos::kOk);
    ASSERT_EQ(dos::Close(closed), dos::kOk);
    // Unnamed files are seen by nobody; named ones stand beside the files.
    EXPECT_EQ(HostNames().size(), way == Temporaries::kNamed ? 4u : 2u);
    dos::RemoveOpenTemporaries();
    EXPECT_EQ(HostNames(), (std::set<std::string>{"DONE.ESQ", "old.esq"}));
    EXPECT_EQ(Text("old.esq"), "old bank");
    EXPECT_EQ(Text("DONE.ESQ"), "whole");
  }
  dos::ResetForTests();
}

// A signal that comes between a replacement's data being complete under its temporary name and
// its rename over the old file (the way out by a signal removes the temporaries) leaves no
// hidden copy: the old file stays as it was and nothing stands beside it.
std::set<std::string> namesAtSignal;
std::string signalDirectory;
void SignalBeforeRename() {
  dos::RemoveOpenTemporaries();
  namesAtSignal.clear();
  for (const auto& e : fs::directory_iterator(signalDirectory)) namesAtSignal.insert(e.path().filename().string());
}

TEST_F(DosTest, ASignalBeforeTheRenameLeavesNoHiddenCopy) {
  for (Temporaries way : kEveryWay) {
    SCOPED_TRACE(NameOf(way));
    dos::ResetForTests();
    Use(way);
    tmp.Write("old.esq", "old bank");
    signalDirectory = tmp.path().string();
    dos::internal::beforeRename = SignalBeforeRename;
    namesAtSignal.clear();
    uint16_t h = 0, done = 0;
    ASSERT_EQ(dos::CreateReplacement("C:\\OLD.ESQ", 0, h), dos::kOk);
    ASSERT_EQ(dos::Write(h, "new bank", 8, done), dos::kOk);
    EXPECT_NE(dos::Close(h), dos::kOk);
    EXPECT_EQ(namesAtSignal, (std::set<std::string>{"old.esq"}));
    EXPECT_EQ(Text("old.esq"), "old bank");
    EXPECT_EQ(HostNames(), (std::set<std::string>{"old.esq"}));
  }
  dos::ResetForTests();
}

namespace {

// What kind of thing stands at a path (without following a link).
std::string KindAt(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode)) return "char";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISDIR(st.st_mode)) return "dir";
  return "other";
}

// Makes a thing of a kind at `p`; false when this process cannot (a device node needs root).
bool MakeNode(const std::string& kind, const fs::path& p) {
  if (kind == "fifo") return ::mkfifo(p.c_str(), 0644) == 0;
  if (kind == "char") return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;  // like /dev/full
  if (kind == "dir") return fs::create_directory(p);
  if (kind == "socket") {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (fd < 0 || p.native().size() >= sizeof a.sun_path) return false;
    std::strcpy(a.sun_path, p.c_str());
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }
  return false;
}

}  // namespace

// Every way of creating a file refuses to write over anything but a regular file, and leaves
// the thing that stands there as it was; a link to a regular file is written through.
TEST_F(DosTest, CreatesWriteOnlyRegularFiles) {
  struct Way {
    const char* what;
    dos::Error (*create)(const char*, uint8_t, uint16_t&);
  } ways[] = {{"create", dos::Create}, {"replacement", dos::CreateReplacement}};
  struct Case {
    const char* kind;
    bool throughLink;
  } cases[] = {{"fifo", false},   {"fifo", true}, {"char", false}, {"char", true},  {"socket", false},
               {"socket", true},  {"dir", false}, {"dir", true},   {"/dev/null", true}};
  int n = 0;
  for (const auto& way : ways) {
    for (const auto& c : cases) {
      std::string where = std::string(way.what) + " over " + c.kind + (c.throughLink ? " (link)" : "");
      std::string node = "node" + std::to_string(n);
      std::string link = "link" + std::to_string(n);
      ++n;
      fs::path nodePath = c.kind[0] == '/' ? fs::path(c.kind) : tmp.path() / node;
      if (c.kind[0] != '/' && !MakeNode(c.kind, nodePath)) {
        EXPECT_STREQ(c.kind, "char") << where << ": could not be made";  // only a device needs root
        continue;
      }
      std::string kindBefore = KindAt(nodePath);
      std::string name = c.throughLink ? link : node;
      if (c.throughLink) fs::create_symlink(nodePath, tmp.path() / link);
      uint16_t h = 0;
      EXPECT_EQ(way.create(name.c_str(), 0, h), dos::kAccessDenied) << where;
      EXPECT_EQ(KindAt(nodePath), kindBefore) << where;
      if (c.throughLink) {
        EXPECT_EQ(KindAt(tmp.path() / link), "link") << where;
      }
    }
    // A link that leads nowhere is refused too (it would make a file somewhere else).
    fs::create_symlink(tmp.path() / "gone" / "x", tmp.path() / "dangling");
    uint16_t h = 0;
    EXPECT_EQ(way.create("DANGLING", 0, h), dos::kAccessDenied) << way.what;
    EXPECT_EQ(dos::ErrorText(dos::kAccessDenied), "The symbolic link leads nowhere") << way.what;
    EXPECT_EQ(KindAt(tmp.path() / "dangling"), "link") << way.what;
    fs::remove(tmp.path() / "dangling");
    // A link to a regular file is written through and stays a link.
    tmp.Write("real.esq", "old");
    fs::create_symlink(tmp.path() / "real.esq", tmp.path() / "through");
    ASSERT_EQ(way.create("THROUGH", 0, h), dos::kOk) << way.what;
    uint16_t done = 0;
    ASSERT_EQ(dos::Write(h, "new", 3, done), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(KindAt(tmp.path() / "through"), "link") << way.what;
    EXPECT_EQ(Text("real.esq"), "new") << way.what;
    fs::remove(tmp.path() / "through");
  }
  // No temporary was left anywhere.
  for (const auto& name : HostNames()) EXPECT_NE(name[0], '.') << name;
}

// A replacement whose target turned into something else while it was written is not renamed
// over it.
TEST_F(DosTest, ReplacementChecksTheTargetAgainAtClose) {
  tmp.Write("bank.esq", "old");
  uint16_t h = 0, done = 0;
  ASSERT_EQ(dos::CreateReplacement("BANK.ESQ", 0, h), dos::kOk);
  ASSERT_EQ(dos::Write(h, "new", 3, done), dos::kOk);
  fs::remove(tmp.path() / "bank.esq");
  ASSERT_TRUE(MakeNode("fifo", tmp.path() / "bank.esq"));
  EXPECT_EQ(dos::Close(h), dos::kAccessDenied);
  EXPECT_EQ(KindAt(tmp.path() / "bank.esq"), "fifo");
  EXPECT_EQ(HostNames(), std::set<std::string>{"bank.esq"});
}

// A directory where no new file can be made: the save is refused, the old file kept as it was.
TEST_F(DosTest, ReplacementInAReadOnlyDirectoryIsRefused) {
  if (dos::internal::RunningAsRoot()) GTEST_SKIP() << "permissions do not stop root";
  tmp.Write("ro/bank.esq", "old");
  fs::permissions(tmp.path() / "ro", fs::perms(0555));
  uint16_t h = 0;
  EXPECT_EQ(dos::CreateReplacement("RO\\BANK.ESQ", 0, h), dos::kAccessDenied);
  fs::permissions(tmp.path() / "ro", fs::perms(0755));
  EXPECT_EQ(Text("ro/bank.esq"), "old");
  EXPECT_EQ(HostNames("ro"), std::set<std::string>{"bank.esq"});
}

TEST_F(DosTest, CreateNewNeverReplaces) {
  for (Temporaries way : kEveryWay) {
  SCOPED_TRACE(NameOf(way));
  dos::ResetForTests();
  Use(way);
  fs::remove(tmp.path() / "FREE.ESQ");
  tmp.Write("taken.esq", "old");
  uint16_t h = 0, done = 0;
  EXPECT_EQ(dos::CreateNew("TAKEN.ESQ", 0, h), dos::kFileExists);
  ASSERT_EQ(dos::CreateNew("FREE.ESQ", 0, h), dos::kOk);
  ASSERT_EQ(dos::Write(h, "new", 3, done), dos::kOk);
  EXPECT_FALSE(HostExists("FREE.ESQ"));  // nothing stands there until it is complete
  // A file that appeared meanwhile is not replaced either.
  tmp.Write("FREE.ESQ", "someone else's");
  EXPECT_EQ(dos::Close(h), dos::kFileExists);
  EXPECT_EQ(Text("FREE.ESQ"), "someone else's");
  EXPECT_EQ(Text("taken.esq"), "old");
  EXPECT_EQ(HostNames(), (std::set<std::string>{"FREE.ESQ", "taken.esq"}));
  // And where nothing stands, the new file does.
  ASSERT_EQ(dos::CreateNew("NEW.ESQ", 0, h), dos::kOk);
  ASSERT_EQ(dos::Write(h, "rescued", 7, done), dos::kOk);
  EXPECT_EQ(dos::Close(h), dos::kOk);
  EXPECT_EQ(Text("NEW.ESQ"), "rescued");
  fs::remove(tmp.path() / "NEW.ESQ");
  }
}

// What a killed save left under a temporary's name: a later save of the same file removes it
// where it looks for a name for its own, when it is a regular file more than a minute old, and
// touches nothing else (a fresh one may be a save going on).
TEST_F(DosTest, StaleTemporariesOfTheSameFileAreRemoved) {
  struct Case {
    const char* name;
    int ageSeconds;
    bool removed;
  } cases[] = {
      {".BANK.ESQ.000000", 5, false},   {".BANK.ESQ.000001", 120, true},  {".BANK.ESQ.000003", 3600, false},
      {".OTHER.ESQ.000000", 120, false}, {"BANK.ESQ.000000", 120, false}, {".BANK.ES.000000", 120, false},
      {".BANK.ESQ.a1B2c3", 120, false},  // not a name a save looks at
  };
  for (Temporaries way : {Temporaries::kUnnamed, Temporaries::kNamed}) {
    SCOPED_TRACE(NameOf(way));
    dos::ResetForTests();
    Use(way);
    for (const auto& c : cases) {
      tmp.Write(c.name, "left over");
      struct timespec times[2];
      times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - c.ageSeconds;
      times[0].tv_nsec = times[1].tv_nsec = 0;
      ASSERT_EQ(::utimensat(AT_FDCWD, (tmp.path() / c.name).c_str(), times, 0), 0);
    }
    // A directory under the next name is passed over, not removed.
    fs::create_directory(tmp.path() / ".BANK.ESQ.000002");
    CreateWith("BANK.ESQ", "saved", dos::kOk, true);
    EXPECT_EQ(Text("BANK.ESQ"), "saved");
    for (const auto& c : cases) EXPECT_EQ(HostExists(c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(tmp.path() / ".BANK.ESQ.000002"));
    for (const auto& c : cases) fs::remove(tmp.path() / c.name);
    fs::remove(tmp.path() / ".BANK.ESQ.000002");
  }
}

// A program killed in the middle of a save leaves nothing where the file system has unnamed
// files; where it has none, it leaves the temporary that the next save clears.
TEST_F(DosTest, AKilledSaveLeavesNothingOrWhatTheNextSaveClears) {
  for (Temporaries way : {Temporaries::kUnnamed, Temporaries::kNamed}) {
    SCOPED_TRACE(NameOf(way));
    dos::ResetForTests();
    tmp.Write("bank.esq", "old");
    auto killedWhileSaving = [way] {
      Use(way);
      uint16_t h = 0, done = 0;
      if (dos::CreateReplacement("BANK.ESQ", 0, h) != dos::kOk) std::_Exit(2);
      if (dos::Write(h, "half", 4, done) != dos::kOk) std::_Exit(3);
      ::raise(SIGKILL);
    };
    EXPECT_EXIT(killedWhileSaving(), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(Text("bank.esq"), "old");
    if (way == Temporaries::kUnnamed) {
      EXPECT_EQ(HostNames(), std::set<std::string>{"bank.esq"});
      continue;
    }
    ASSERT_EQ(HostNames(), (std::set<std::string>{"bank.esq", ".bank.esq.000000"}));
    struct timespec times[2] = {{::time(nullptr) - 61, 0}, {::time(nullptr) - 61, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (tmp.path() / ".bank.esq.000000").c_str(), times, 0), 0);
    Use(way);
    CreateWith("BANK.ESQ", "saved", dos::kOk, true);
    EXPECT_EQ(HostNames(), std::set<std::string>{"bank.esq"});
    EXPECT_EQ(Text("bank.esq"), "saved");
  }
}

// An unnamed file is given a name through /proc as kernels before 6.10 require of a user
// without privileges, never over a file that stands there.
TEST_F(DosTest, AnUnnamedFileIsLinkedThroughProc) {
  int fd = ::open(tmp.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) GTEST_SKIP() << "no unnamed files on this file system";
  ASSERT_EQ(::write(fd, "data", 4), 4);
  tmp.Write("taken", "old");
  EXPECT_EQ(dos::internal::LinkThroughProc(fd, (tmp.path() / "taken").c_str()), EEXIST);
  EXPECT_EQ(dos::internal::LinkThroughProc(fd, (tmp.path() / "named").c_str()), 0);
  ::close(fd);
  EXPECT_EQ(Text("named"), "data");
  EXPECT_EQ(Text("taken"), "old");
}

// A temporary still open when the program ends goes with it.
TEST_F(DosTest, OpenTemporariesAreRemovedAtExit) {
  tmp.Write("bank.esq", "old");
  auto halfSavedThenExit = [] {
    uint16_t h = 0, done = 0;
    if (dos::CreateReplacement("BANK.ESQ", 0, h) != dos::kOk) std::_Exit(2);
    if (dos::Write(h, "half", 4, done) != dos::kOk) std::_Exit(3);
    std::exit(0);
  };
  EXPECT_EXIT(halfSavedThenExit(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(HostNames(), std::set<std::string>{"bank.esq"});
  EXPECT_EQ(Text("bank.esq"), "old");
}

TEST_F(DosTest, DeleteAndRename) {
  tmp.Write("gone.txt", "x");
  tmp.Write("keep.txt", "k");
  tmp.Write("lower.txt", "l");
  fs::create_directories(tmp.path() / "dir");
  fs::create_directories(tmp.path() / "e-drive");
  dos::internal::SetHostVariable("VDESQ_DRIVE_E", (tmp.path() / "e-drive").c_str());
  dos::ResetForTests();

  EXPECT_EQ(dos::Delete("GONE.TXT"), dos::kOk);
  EXPECT_FALSE(HostExists("gone.txt"));
  EXPECT_EQ(dos::Delete("GONE.TXT"), dos::kFileNotFound);
  EXPECT_EQ(dos::Delete("C:\\NODIR\\GONE.TXT"), dos::kPathNotFound);
  EXPECT_EQ(dos::Delete("DIR"), dos::kAccessDenied);

  EXPECT_EQ(dos::Rename("KEEP.TXT", "DIR\\MOVED.TXT"), dos::kOk);
  EXPECT_EQ(Text("dir/MOVED.TXT"), "k");
  EXPECT_EQ(dos::Rename("LOWER.TXT", "DIR\\MOVED.TXT"), dos::kAccessDenied);  // the name is taken
  EXPECT_EQ(Text("lower.txt"), "l");
  EXPECT_EQ(dos::Rename("LOWER.TXT", "LOWER.TXT"), dos::kOk);  // the same file: its case changes
  EXPECT_EQ(HostNames().count("LOWER.TXT"), 1u);
  EXPECT_EQ(dos::Rename("NONE.TXT", "X.TXT"), dos::kFileNotFound);
  EXPECT_EQ(dos::Rename("LOWER.TXT", "E:\\X.TXT"), dos::kNotSameDevice);
  dos::internal::SetHostVariable("VDESQ_DRIVE_E", nullptr);
}

TEST_F(DosTest, MakeAndRemoveDirectories) {
  EXPECT_EQ(dos::MakeDirectory("C:\\Banks"), dos::kOk);
  EXPECT_TRUE(fs::is_directory(tmp.path() / "Banks"));
  EXPECT_EQ(dos::MakeDirectory("C:\\BANKS"), dos::kAccessDenied);
  EXPECT_EQ(dos::MakeDirectory("C:\\NONE\\SUB"), dos::kPathNotFound);
  tmp.Write("Banks/a.esq", "x");
  EXPECT_EQ(dos::RemoveDirectory("BANKS"), dos::kAccessDenied);  // not empty
  EXPECT_EQ(dos::RemoveDirectory("BANKS\\A.ESQ"), dos::kPathNotFound);
  fs::remove(tmp.path() / "Banks/a.esq");
  ASSERT_EQ(dos::ChangeDirectory("BANKS"), dos::kOk);
  EXPECT_EQ(dos::RemoveDirectory("C:\\BANKS"), dos::kRemoveCurrentDirectory);
  ASSERT_EQ(dos::ChangeDirectory("\\"), dos::kOk);
  EXPECT_EQ(dos::RemoveDirectory("C:\\BANKS"), dos::kOk);
  EXPECT_FALSE(HostExists("Banks"));
  EXPECT_EQ(dos::RemoveDirectory("C:\\BANKS"), dos::kPathNotFound);
}

TEST_F(DosTest, FreeSpaceIsReported) {
  uint64_t bytes = 0;
  ASSERT_EQ(dos::GetFreeSpace(0, bytes), dos::kOk);
  EXPECT_GT(bytes, 0u);
  uint64_t again = 0;
  ASSERT_EQ(dos::GetFreeSpace(3, again), dos::kOk);  // C: by number
  EXPECT_GT(again, 0u);
}

TEST_F(DosTest, HostPathOfNamesAFileStillToBeCreated) {
  fs::create_directories(tmp.path() / "Banks");
  const std::string root = fs::canonical(tmp.path()).string();
  EXPECT_EQ(HostPath("C:\\BANKS\\NEW.ESQ"), root + "/Banks/NEW.ESQ");
  EXPECT_EQ(HostPath("C:\\BANKS"), root + "/Banks");
  EXPECT_EQ(HostPath("C:\\"), root);
  EXPECT_EQ(HostPath("C:\\NONE\\NEW.ESQ"), "<none>");
  char tiny[4];
  EXPECT_FALSE(dos::HostPathOf("C:\\BANKS\\NEW.ESQ", tiny, sizeof tiny));
}

}  // namespace
