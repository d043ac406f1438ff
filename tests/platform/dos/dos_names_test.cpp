// DOS names over the host file system: case, aliases, drives, current directories.
#include <map>
#include <vector>

#include "tests/platform/dos/dostest.h"

namespace {

namespace fs = std::filesystem;
using dos::internal::ShortForm;

TEST(ShortFormTest, FitsOnlyNamesDosCouldHold) {
  struct Case {
    const char* host;
    const char* dos;  // "" = needs an alias
  } cases[] = {
      {"bank.esq", "BANK.ESQ"},       {"BANK", "BANK"},
      {"12345678.123", "12345678.123"}, {"a~1.x", "A~1.X"},
      {"Mix$(1).V_Q", "MIX$(1).V_Q"}, {"LongFileName.esq", ""},
      {"ab.cdef", ""},                {"a.b.c", ""},
      {".hidden", ""},                {"foo.", ""},
      {"my bank.esq", ""},            {"x+y.esq", ""},
      {"a,b", ""},                    {"a;b", ""},
      {"a=b", ""},                    {"[ab]", ""},
      {"caf\xc3\xa9.esq", ""},        {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortForm(c.host), c.dos) << c.host;
}

// Every entry of a search as name -> attribute.
std::map<std::string, uint8_t> Listing(const char* mask, uint8_t attributes) {
  std::map<std::string, uint8_t> found;
  dos::TransferArea area{};
  dos::SetTransferArea(&area);
  for (dos::Error e = dos::FindFirst(mask, attributes); e == dos::kOk; e = dos::FindNext())
    found[area.name] = area.attribute;
  return found;
}

std::set<std::string> Names(const char* mask, uint8_t attributes = 0) {
  std::set<std::string> names;
  for (const auto& [name, attribute] : Listing(mask, attributes)) names.insert(name);
  return names;
}

TEST_F(DosTest, HostNamesThatDoNotFitAreListedUnderAliasesThatLeadBack) {
  // Host name -> the alias it must show: six valid characters (blanks and extra dots dropped,
  // characters DOS refuses as "_"), "~" and the lowest number not taken in the directory, the
  // first three characters after the last dot.
  struct Case {
    const char* host;
    const char* alias;
  } cases[] = {
      {"LONGFI~1.ESQ", "LONGFI~1.ESQ"},  // a real 8.3 name takes its number first
      {"LongFileName.esq", "LONGFI~2.ESQ"},
      {"LongFileOther.esq", "LONGFI~3.ESQ"},
      {"my bank.esq", "MYBANK~1.ESQ"},
      {"x+y.esq", "X_Y~1.ESQ"},
      {"report.esq.text", "REPORT~1.TEX"},
      {"ab.cdef", "AB~1.CDE"},
      {"caf\xc3\xa9 sounds", "CAF_SO~1"},
  };
  for (const auto& c : cases) tmp.Write(c.host, std::string("contents of ") + c.host);

  std::set<std::string> expected;
  for (const auto& c : cases) expected.insert(c.alias);
  EXPECT_EQ(Names("*.*"), expected);

  for (const auto& c : cases) {
    std::string want = std::string("contents of ") + c.host;
    EXPECT_EQ(ReadThroughDos(c.alias), want) << c.alias;
    EXPECT_EQ(ReadThroughDos(dos::internal::Upper(c.alias).c_str()), want) << c.alias;
    std::string lower = c.alias;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(ReadThroughDos(lower.c_str()), want) << lower;
    EXPECT_EQ(ReadThroughDos(c.host), want) << c.host;                                   // full name
    EXPECT_EQ(ReadThroughDos(dos::internal::Upper(c.host).c_str()), want) << c.host;     // any case
  }
}

TEST_F(DosTest, AliasesStayWhileTheProgramRunsWhenNamesAreAdded) {
  tmp.Write("sounds m.esq", "m");
  EXPECT_EQ(Names("*.ESQ"), std::set<std::string>{"SOUNDS~1.ESQ"});
  tmp.Write("sounds a.esq", "a");  // sorts first, but the alias given out stays with its file
  EXPECT_EQ(Names("*.ESQ"), (std::set<std::string>{"SOUNDS~1.ESQ", "SOUNDS~2.ESQ"}));
  EXPECT_EQ(ReadThroughDos("SOUNDS~1.ESQ"), "m");
  EXPECT_EQ(ReadThroughDos("SOUNDS~2.ESQ"), "a");
}

TEST_F(DosTest, NamesDifferingOnlyInCaseAreNeverConfused) {
  tmp.Write("bank.esq", "lower");
  tmp.Write("Bank.esq", "capital");
  tmp.Write("BANK.ESQ", "upper");
  // Byte order: BANK.ESQ, Bank.esq, bank.esq. The first shows as itself, the others get aliases.
  EXPECT_EQ(Names("*.*"), (std::set<std::string>{"BANK.ESQ", "BANK~1.ESQ", "BANK~2.ESQ"}));
  EXPECT_EQ(ReadThroughDos("BANK.ESQ"), "upper");
  EXPECT_EQ(ReadThroughDos("BANK~1.ESQ"), "capital");
  EXPECT_EQ(ReadThroughDos("bank~2.esq"), "lower");
  // A host name typed exactly reaches that file.
  EXPECT_EQ(ReadThroughDos("bank.esq"), "lower");
  EXPECT_EQ(ReadThroughDos("Bank.esq"), "capital");
}

TEST_F(DosTest, NamesTypedInAnyCaseReachTheHostFile) {
  tmp.Write("Banks/Factory/MyBank.esq", "bank");
  tmp.Write("other.txt", "x");
  const std::string want = (fs::canonical(tmp.path()) / "Banks/Factory/MyBank.esq").string();
  for (const char* name : {"C:\\BANKS\\FACTORY\\MYBANK.ESQ", "c:/banks/factory/mybank.esq",
                           "\\Banks\\.\\Factory\\MyBank.esq", "BANKS\\FACTORY\\..\\FACTORY\\MYBANK.ESQ",
                           "C:BANKS\\FACTORY\\MYBANK.ESQ", "C:\\\\BANKS\\FACTORY\\\\MYBANK.ESQ"}) {
    EXPECT_EQ(HostPath(name), want) << name;
    EXPECT_EQ(ReadThroughDos(name), "bank") << name;
  }
}

TEST_F(DosTest, CreatedNamesKeepTheCaseAsWrittenInTheDirectoryFound) {
  fs::create_directories(tmp.path() / "banks");
  tmp.Write("banks/old.esq", "old contents");
  struct Case {
    const char* dosName;
    const char* hostName;  // what must stand in the host directory afterwards
  } cases[] = {
      {"C:\\BANKS\\NEW.ESQ", "banks/NEW.ESQ"},
      {"C:\\Banks\\MixedCase.Esq", "banks/MixedCase.Esq"},
      {"C:\\BANKS\\OLD.ESQ", "banks/old.esq"},  // the existing file, not a second one
      {"banks\\A Long Name.esq", "banks/A Long Name.esq"},
  };
  for (const auto& c : cases) {
    uint16_t h = 0;
    ASSERT_EQ(dos::Create(c.dosName, 0, h), dos::kOk) << c.dosName;
    uint16_t done = 0;
    ASSERT_EQ(dos::Write(h, "new", 3, done), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(Text(c.hostName), "new") << c.dosName;
  }
  EXPECT_EQ(HostNames("banks"),
            (std::set<std::string>{"NEW.ESQ", "MixedCase.Esq", "old.esq", "A Long Name.esq"}));
}

TEST_F(DosTest, DrivesMapToHostDirectoriesAndKeepTheirOwnCurrentDirectory) {
  fs::create_directories(tmp.path() / "d-drive/Sub");
  tmp.Write("d-drive/Sub/file.txt", "on d");
  tmp.Write("d-drive/top.txt", "top of d");
  fs::create_directories(tmp.path() / "work");
  dos::internal::SetHostVariable("VDESQ_DRIVE_D", (tmp.path() / "d-drive").c_str());
  dos::ResetForTests();

  char dir[64];
  EXPECT_EQ(dos::GetCurrentDirectory(4, dir), dos::kOk);
  EXPECT_STREQ(dir, "");
  EXPECT_EQ(ReadThroughDos("D:TOP.TXT"), "top of d");
  ASSERT_EQ(dos::ChangeDirectory("D:\\SUB"), dos::kOk);
  EXPECT_EQ(dos::GetCurrentDirectory(4, dir), dos::kOk);
  EXPECT_STREQ(dir, "SUB");
  EXPECT_EQ(ReadThroughDos("D:FILE.TXT"), "on d");
  EXPECT_EQ(ReadThroughDos("D:..\\TOP.TXT"), "top of d");
  // C: is untouched, and so is the host's working directory.
  EXPECT_EQ(dos::GetCurrentDirectory(3, dir), dos::kOk);
  EXPECT_STREQ(dir, "");
  EXPECT_EQ(fs::current_path(), tmp.path());

  // Switching drives makes plain names relative to the other drive.
  EXPECT_EQ(dos::GetCurrentDrive(), 2);
  dos::SetCurrentDrive(3);
  EXPECT_EQ(dos::GetCurrentDrive(), 3);
  EXPECT_EQ(ReadThroughDos("FILE.TXT"), "on d");
  dos::SetCurrentDrive(7);  // H: is not mapped: nothing changes
  EXPECT_EQ(dos::GetCurrentDrive(), 3);
  dos::internal::SetHostVariable("VDESQ_DRIVE_D", nullptr);
}

TEST_F(DosTest, UnmappedDrivesAndEscapesFromTheRootFail) {
  uint16_t h = 0;
  uint8_t a = 0;
  uint32_t bytes = 0;
  char dir[64];
  EXPECT_EQ(dos::Open("Q:\\FILE.TXT", dos::kReadAccess, h), dos::kPathNotFound);
  EXPECT_EQ(dos::GetAttributes("Q:\\", a), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFirst("Q:*.*", 0), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDirectory("Q:\\"), dos::kPathNotFound);
  EXPECT_EQ(dos::GetCurrentDirectory(17, dir), dos::kInvalidDrive);
  EXPECT_EQ(dos::GetFreeSpace(17, bytes), dos::kInvalidDrive);
  EXPECT_EQ(dos::GetAttributes("C:\\..", a), dos::kPathNotFound);
  EXPECT_EQ(dos::GetAttributes("..\\X", a), dos::kPathNotFound);
  char out[256];
  EXPECT_FALSE(dos::HostPathOf("Q:\\X", out, sizeof out));
  EXPECT_STREQ(out, "");
}

TEST_F(DosTest, CurrentDirectoryIsTheHostsWithListedNames) {
  fs::create_directories(tmp.path() / "Long Directory Name/banks");
  ASSERT_EQ(dos::ChangeDirectory("C:\\LONG DIRECTORY NAME\\BANKS"), dos::kOk);
  EXPECT_EQ(fs::current_path(), tmp.path() / "Long Directory Name/banks");
  char dir[64];
  ASSERT_EQ(dos::GetCurrentDirectory(0, dir), dos::kOk);
  EXPECT_STREQ(dir, "LONGDI~1\\BANKS");
  EXPECT_EQ(HostPath((std::string("C:\\") + dir).c_str()), (tmp.path() / "Long Directory Name/banks").string());
  ASSERT_EQ(dos::ChangeDirectory(".."), dos::kOk);
  ASSERT_EQ(dos::GetCurrentDirectory(3, dir), dos::kOk);
  EXPECT_STREQ(dir, "LONGDI~1");
  EXPECT_EQ(dos::ChangeDirectory("NOWHERE"), dos::kPathNotFound);
  tmp.Write("file.txt", "x");
  EXPECT_EQ(dos::ChangeDirectory("\\FILE.TXT"), dos::kPathNotFound);
  // A host working directory outside the drive counts as the drive's root.
  fs::current_path(tmp.path().parent_path());
  ASSERT_EQ(dos::GetCurrentDirectory(0, dir), dos::kOk);
  EXPECT_STREQ(dir, "");
  fs::current_path(tmp.path());
}

TEST(DosDriveC, IsTheHostRootWithoutSetting) {
  testsupport::TempDir tmp;
  dos::internal::SetHostVariable("VDESQ_DRIVE_C", nullptr);
  dos::ResetForTests();
  tmp.Write("Found.txt", "here");
  char dir[64];
  ASSERT_EQ(dos::GetCurrentDirectory(0, dir), dos::kOk);
  char out[4096];
  std::string name = std::string("C:\\") + dir + "\\FOUND.TXT";
  ASSERT_TRUE(dos::HostPathOf(name.c_str(), out, sizeof out)) << name;
  EXPECT_EQ(fs::path(out), fs::canonical(tmp.path()) / "Found.txt");
  dos::ResetForTests();
}

}  // namespace

// A working directory that has been removed is not taken for the root of C:.
TEST(DosNames, ARemovedWorkingDirectoryIsPathNotFound) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.path() / "GONE");
  std::filesystem::current_path(dir.path() / "GONE");
  std::filesystem::remove(dir.path() / "GONE");
  dos::ResetForTests();
  uint16_t handle = 0;
  EXPECT_EQ(dos::Create("NEW.CNF", 0, handle), dos::kPathNotFound);
  char cwd[64];
  EXPECT_EQ(dos::GetCurrentDirectory(0, cwd), dos::kPathNotFound);
  EXPECT_FALSE(std::filesystem::exists("/NEW.CNF"));
  std::filesystem::current_path(dir.path());
}
