// The toolbox's DOS file calls: results, names, the directory search and path splitting.
#include "toolbox/dosfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dos/dos_internal.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", tmp.path().c_str());
    dos::ResetForTests();
    toolbox::dosFileState = toolbox::DosFileState{};
  }
  void TearDown() override {
    dos::ResetForTests();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", nullptr);
  }
  testsupport::TempDir tmp;
};

TEST_F(DosFileTest, AReplacementTakesTheOldFilesPlaceOnlyWhenClosed) {
  tmp.Write("BANK.ESQ", std::vector<uint8_t>{'o', 'l', 'd'});
  toolbox::Str70 name = "C:\\BANK.ESQ";
  uint16_t h = 0;
  ASSERT_EQ(toolbox::CreateReplacement(name, h), 0);
  uint16_t written = 0;
  ASSERT_EQ(toolbox::WriteFile(h, 3, "new", written), 0);
  EXPECT_EQ(tmp.Read("BANK.ESQ"), (std::vector<uint8_t>{'o', 'l', 'd'})) << "the old file stays while writing";
  ASSERT_EQ(toolbox::CloseFile(h), 0);
  EXPECT_EQ(tmp.Read("BANK.ESQ"), (std::vector<uint8_t>{'n', 'e', 'w'}));

  toolbox::Str70 nowhere = "C:\\NO\\BANK.ESQ";
  h = 1234;
  EXPECT_EQ(toolbox::CreateReplacement(nowhere, h), toolbox::ResultOf(dos::kPathNotFound));
  EXPECT_EQ(toolbox::ResultOf(dos::kPathNotFound), 259);
  EXPECT_EQ(h, 1234) << "no handle on a failure";
}

// Writes that take the first `allowed` bytes, then find the disk full.
std::size_t allowedBytes = 0;
long FillingWrite(int fd, const void* data, unsigned long count) {
  if (allowedBytes == 0) {
    errno = ENOSPC;
    return -1;
  }
  unsigned long n = std::min<unsigned long>(count, allowedBytes);
  allowedBytes -= n;
  return dos::internal::DefaultHostWrite(fd, data, n);
}

// A whole file in one call: larger than one write takes, all of it or nothing of it, and a
// new file that never takes the place of another.
TEST_F(DosFileTest, AWholeFileIsWrittenCompleteOrLeavesTheOldOne) {
  std::vector<uint8_t> big(100000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 251);
  const std::vector<uint8_t> old{'o', 'l', 'd'};
  const struct {
    const char* what;
    bool asNew;            // WriteNewFile, else WriteWholeFile
    bool oldFile;          // BANK.ESQ holds "old" before
    std::size_t diskRoom;  // bytes the disk takes, 0: no limit
    toolbox::DosResult result;
  } cases[] = {
      {"over an old file", false, true, 0, 0},
      {"a file of its own", false, false, 0, 0},
      {"disk full in the second write", false, true, 40000, toolbox::ResultOf(dos::kWriteFault)},
      {"disk full at once", false, false, 1, toolbox::ResultOf(dos::kWriteFault)},
      {"new file under a free name", true, false, 0, 0},
      {"new file under a taken name", true, true, 0, toolbox::ResultOf(dos::kFileExists)},
      {"new file on a full disk", true, false, 70000, toolbox::ResultOf(dos::kWriteFault)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dos::ResetForTests();
    fs::remove(tmp.path() / "BANK.ESQ");
    if (c.oldFile) tmp.Write("BANK.ESQ", old);
    if (c.diskRoom) {
      allowedBytes = c.diskRoom;
      dos::internal::hostWrite = FillingWrite;
    }
    toolbox::DosResult r = c.asNew ? toolbox::WriteNewFile("C:\\BANK.ESQ", big) : toolbox::WriteWholeFile("C:\\BANK.ESQ", big);
    dos::internal::hostWrite = dos::internal::DefaultHostWrite;
    EXPECT_EQ(r, c.result);
    if (r == 0) EXPECT_EQ(tmp.Read("BANK.ESQ"), big);
    else if (c.oldFile) EXPECT_EQ(tmp.Read("BANK.ESQ"), old);
    else EXPECT_FALSE(fs::exists(tmp.path() / "BANK.ESQ"));
    std::size_t entries = std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator());
    EXPECT_EQ(entries, r == 0 || c.oldFile ? 1u : 0u) << "no temporary left";
  }
}

// A replacement made before its data is known is finished or discarded; either way the old
// file is the only thing there until the finish succeeds.
TEST_F(DosFileTest, AReplacementMadeEarlyIsFinishedOrDiscarded) {
  tmp.Write("SEQ.SQA", std::vector<uint8_t>{'o', 'l', 'd'});
  toolbox::Str70 name = "C:\\SEQ.SQA";
  uint16_t h = 0;
  ASSERT_EQ(toolbox::CreateReplacement(name, h), 0);
  ASSERT_EQ(toolbox::DiscardFile(h), 0);
  EXPECT_EQ(tmp.Read("SEQ.SQA"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  ASSERT_EQ(toolbox::CreateReplacement(name, h), 0);
  const std::vector<uint8_t> data{1, 2, 3, 4};
  ASSERT_EQ(toolbox::FinishFile(h, data), 0);
  EXPECT_EQ(tmp.Read("SEQ.SQA"), data);
  EXPECT_EQ(toolbox::CloseFile(h), toolbox::ResultOf(dos::kInvalidHandle)) << "finished means closed";
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST_F(DosFileTest, OpenReadWriteAndCloseReportDosResults) {
  toolbox::Str70 name = "C:\\BANK.ESQ";
  name.ch[name.len] = 'Z';  // whatever lies after the name is replaced by its zero
  uint16_t h = 0;
  ASSERT_EQ(toolbox::OpenFile(name, h, toolbox::kCreateMode, 0), 0);
  EXPECT_EQ(name.ch[name.len], '\0');
  uint16_t written = 0;
  ASSERT_EQ(toolbox::WriteFile(h, 5, "hello", written), 0);
  EXPECT_EQ(written, 5);
  ASSERT_EQ(toolbox::CloseFile(h), 0);
  EXPECT_TRUE(fs::exists(tmp.path() / "BANK.ESQ"));

  ASSERT_EQ(toolbox::OpenFile(name, h, dos::kReadAccess, 0), 0);
  uint32_t at = 99;
  ASSERT_EQ(toolbox::SeekFile(h, dos::kFromStart, 1, at), 0);
  EXPECT_EQ(at, 1u);
  char buf[16];
  uint16_t got = 0;
  ASSERT_EQ(toolbox::ReadFile(h, sizeof buf, buf, got), 0);
  EXPECT_EQ(std::string(buf, got), "ello");
  ASSERT_EQ(toolbox::CloseFile(h), 0);

  // Failures leave the outputs alone.
  EXPECT_EQ(toolbox::CloseFile(h), 256 + dos::kInvalidHandle);
  got = 1234;
  EXPECT_EQ(toolbox::ReadFile(h, sizeof buf, buf, got), 256 + dos::kInvalidHandle);
  EXPECT_EQ(got, 1234);
  written = 4321;
  EXPECT_EQ(toolbox::WriteFile(h, 1, buf, written), 256 + dos::kInvalidHandle);
  EXPECT_EQ(written, 4321);
  at = 77;
  EXPECT_EQ(toolbox::SeekFile(h, dos::kFromStart, 0, at), 256 + dos::kInvalidHandle);
  EXPECT_EQ(at, 77u);

  struct Case {
    const char* name;
    toolbox::DosResult result;
  } cases[] = {{"C:\\MISSING.ESQ", 258}, {"C:\\NODIR\\BANK.ESQ", 259}, {"Q:\\BANK.ESQ", 259}};
  for (const auto& c : cases) {
    toolbox::Str70 missing = c.name;
    uint16_t keep = 0xBEEF;
    EXPECT_EQ(toolbox::OpenFile(missing, keep, dos::kReadAccess, 0), c.result) << c.name;
    EXPECT_EQ(keep, 0xBEEF) << c.name;
  }
}

TEST_F(DosFileTest, AttributesAndExistence) {
  tmp.Write("file.txt", "x");
  fs::create_directories(tmp.path() / "Dir");
  struct Case {
    const char* name;
    bool exists;
    toolbox::DosResult result;
    uint8_t attributes;
  } cases[] = {
      {"FILE.TXT", true, 0, dos::kArchive},
      {"C:\\DIR", true, 0, dos::kDirectory},  // a directory exists too
      {"NONE.TXT", false, 258, 0xEE},
      {"C:\\NONE\\NONE.TXT", false, 259, 0xEE},
  };
  for (const auto& c : cases) {
    toolbox::Str13 name = c.name;
    EXPECT_EQ(toolbox::FileExists(name), c.exists) << c.name;
    uint8_t a = 0xEE;
    EXPECT_EQ(toolbox::GetFileAttributes(name, a), c.result) << c.name;
    EXPECT_EQ(a, c.attributes) << c.name;
  }
}

TEST_F(DosFileTest, FindEntryListsEveryMatchThenStopsWith274) {
  for (const char* n : {"one.esq", "two.esq", "three.txt"}) tmp.Write(n, "x");
  fs::create_directories(tmp.path() / "Sub");
  std::set<std::string> found;
  toolbox::Str13 name;
  uint8_t attributes = dos::kDirectory;
  toolbox::DosResult r = toolbox::FindEntry("C:\\*.*", attributes, name, false);
  while (r == 0) {
    found.insert(name.str() + (attributes == dos::kDirectory ? "/" : ""));
    r = toolbox::FindEntry("ignored on a next search", attributes, name, true);
  }
  EXPECT_EQ(r, 274);
  EXPECT_EQ(found, (std::set<std::string>{"ONE.ESQ", "TWO.ESQ", "THREE.TXT", "SUB/"}));
  // After the last entry the name and attributes stay as the last success left them.
  toolbox::Str13 before = name;
  uint8_t attributesBefore = attributes;
  EXPECT_EQ(toolbox::FindEntry("", attributes, name, true), 274);
  EXPECT_EQ(name, before);
  EXPECT_EQ(attributes, attributesBefore);

  toolbox::Str13 untouched = "KEEP";
  uint8_t a = 0;
  EXPECT_EQ(toolbox::FindEntry("C:\\NONE\\*.*", a, untouched, false), 259);
  EXPECT_EQ(untouched, "KEEP");
}

TEST_F(DosFileTest, FindEntryKeepsItsOwnSearchAndMaskCopy) {
  for (const char* n : {"a.esq", "b.esq"}) tmp.Write(n, "x");
  toolbox::Str80 mask = "C:\\*.ESQ";
  toolbox::Str13 first, second;
  uint8_t a = 0;
  ASSERT_EQ(toolbox::FindEntry(mask, a, first, false), 0);
  EXPECT_STREQ(toolbox::dosFileState.maskCopy, "C:\\*.ESQ");
  mask = "C:\\*.TXT";  // the caller's text may change between the calls
  dos::TransferArea other{};
  dos::SetTransferArea(&other);  // and another search may have moved the transfer area
  ASSERT_EQ(toolbox::FindEntry(mask, a, second, true), 0);
  EXPECT_EQ((std::set<std::string>{first.str(), second.str()}), (std::set<std::string>{"A.ESQ", "B.ESQ"}));

  // At most 70 characters of a mask are used.
  std::string longMask = "C:\\" + std::string(80, 'X');
  EXPECT_NE(toolbox::FindEntry(longMask, a, first, false), 0);
  EXPECT_EQ(std::string(toolbox::dosFileState.maskCopy), longMask.substr(0, 70));
}

TEST_F(DosFileTest, SplitSearchPathGivesMaskAndDirectory) {
  tmp.Write("Banks/a.esq", "x");
  tmp.Write("top.esq", "x");
  fs::create_directories(tmp.path() / ".hidden");
  struct Case {
    const char* path;
    bool result;
    const char* mask;
    const char* directory;
  } cases[] = {
      {"", true, "*.*", ""},
      {"C:", true, "C:*.*", "C:"},
      {"C:\\BANKS\\", true, "C:\\BANKS\\*.*", "C:\\BANKS\\"},
      {"C:\\", true, "C:\\*.*", "C:\\"},
      {"C:\\BANKS\\A.ESQ", true, "C:\\BANKS\\A.ESQ", "C:\\BANKS\\"},  // an existing file
      {"C:TOP.ESQ", true, "C:TOP.ESQ", "C:"},
      {"TOP.ESQ", true, "TOP.ESQ", ""},
      {"C:\\BANKS", true, "C:\\BANKS\\*.*", "C:\\BANKS\\"},  // a plain directory
      {"BANKS", true, "BANKS\\*.*", "BANKS\\"},
      {"C:\\.HIDDEN", false, "C:\\.HIDDEN", "C:\\.HIDDEN"},     // a hidden directory
      {"C:\\BANKS\\MISSING.ESQ", false, "C:\\BANKS\\MISSING.ESQ", "C:\\BANKS\\MISSING.ESQ"},
      {"C:\\NOPE\\X.ESQ", true, "C:\\NOPE\\X.ESQ", "C:\\NOPE\\"},  // missing path: a mask
      {"C:\\BANKS\\*.ESQ", true, "C:\\BANKS\\*.ESQ", "C:\\BANKS\\"},
      {"*.ESQ", true, "*.ESQ", ""},
      {"C:/BANKS/*.ESQ", true, "C:/BANKS/*.ESQ", "C:/BANKS/"},
  };
  for (const auto& c : cases) {
    toolbox::Str70 path = c.path, mask = "old", directory = "old";
    EXPECT_EQ(toolbox::SplitSearchPath(path, mask, directory), c.result) << c.path;
    EXPECT_EQ(mask, c.mask) << c.path;
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(path, c.path);
  }
}

TEST_F(DosFileTest, SplitSearchPathCutsAtTheCapacityOfItsResults) {
  fs::create_directories(tmp.path() / "Banks");
  toolbox::Str70 path = "C:\\BANKS";
  toolbox::Str13 mask, directory;  // "C:\BANKS\*.*" is 12 characters, "C:\BANKS\" 9
  EXPECT_TRUE(toolbox::SplitSearchPath(path, mask, directory));
  EXPECT_EQ(mask, "C:\\BANKS\\*.*");
  toolbox::Str<10> shortMask, shortDirectory;
  EXPECT_TRUE(toolbox::SplitSearchPath(path, shortMask, shortDirectory));
  EXPECT_EQ(shortMask, "C:\\BANKS\\*");
  EXPECT_EQ(shortDirectory, "C:\\BANKS\\");
}

}  // namespace
