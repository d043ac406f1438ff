// DOS names over the host file system: case, aliases, drives, current directories.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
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
  // Host name -> the alias it must show: four valid characters (blanks and extra dots dropped,
  // characters DOS refuses as "_"), "~" and three characters of a hash of the whole host name,
  // the first three characters after the last dot. The aliases are pinned here: they must be
  // the same in every run and every build, since users keep them.
  struct Case {
    const char* host;
    const char* alias;
  } cases[] = {
      {"LONG~VWZ.ESQ", "LONG~VWZ.ESQ"},       // a real 8.3 name keeps its name...
      {"LongFileName.esq", "LONG~4WW.ESQ"},   // ...and the alias it would take is hashed again
      {"LongFileOther.esq", "LONG~GB8.ESQ"},
      {"my bank.esq", "MYBA~MH3.ESQ"},
      {"x+y.esq", "X_Y~AL6.ESQ"},
      {"report.esq.text", "REPO~JCT.TEX"},
      {"ab.cdef", "AB~KC5.CDE"},
      {"caf\xc3\xa9 sounds", "CAF_~7PC"},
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

// More long names that share their first four characters than three characters of a hash can
// tell apart (46,656): every one still gets an alias of its own, and each leads to its file.
TEST_F(DosTest, TensOfThousandsOfLongNamesWithOneBeginningEachGetAnAlias) {
  constexpr int kNames = 47000;
  for (int i = 0; i < kNames; ++i) {
    std::ofstream f(tmp.path() / ("BANK" + std::to_string(100000 + i) + ".ESQ"));
  }
  tmp.Write("BANK" + std::to_string(100000 + kNames) + ".ESQ", "last");
  std::set<std::string> aliases;
  std::string last;
  dos::TransferArea area{};
  dos::SetTransferArea(&area);
  for (dos::Error e = dos::FindFirst("*.ESQ", 0); e == dos::kOk; e = dos::FindNext()) {
    aliases.insert(area.name);
    last = area.name;
  }
  EXPECT_EQ(aliases.size(), static_cast<std::size_t>(kNames + 1));
  EXPECT_EQ(ReadThroughDos(last.c_str()), "last") << last;
}

// Only the aliases the program was given are remembered: a search that hands out three of
// five hundred long names keeps three, and those three stay while names are added.
TEST_F(DosTest, OnlyAliasesHandedOutAreKept) {
  for (int i = 0; i < 500; ++i) tmp.Write("long name " + std::to_string(i) + ".esq", std::to_string(i));
  dos::TransferArea area{};
  dos::SetTransferArea(&area);
  std::vector<std::string> given;
  ASSERT_EQ(dos::FindFirst("*.ESQ", 0), dos::kOk);
  given.push_back(area.name);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(dos::FindNext(), dos::kOk);
    given.push_back(area.name);
  }
  EXPECT_EQ(dos::internal::state.aliases.size(), 3u);
  for (int i = 500; i < 520; ++i) tmp.Write("long name " + std::to_string(i) + ".esq", std::to_string(i));
  std::set<std::string> now = Names("*.ESQ");
  for (const std::string& alias : given) EXPECT_TRUE(now.count(alias)) << alias;
  EXPECT_EQ(now.size(), 520u);
}

TEST_F(DosTest, AliasesStayWhileTheProgramRunsWhenNamesAreAdded) {
  tmp.Write("sounds m.esq", "m");
  EXPECT_EQ(Names("*.ESQ"), std::set<std::string>{"SOUN~ZXQ.ESQ"});
  tmp.Write("sounds a.esq", "a");  // sorts first, but the alias given out stays with its file
  EXPECT_EQ(Names("*.ESQ"), (std::set<std::string>{"SOUN~ZXQ.ESQ", "SOUN~J2N.ESQ"}));
  EXPECT_EQ(ReadThroughDos("SOUN~ZXQ.ESQ"), "m");
  EXPECT_EQ(ReadThroughDos("SOUN~J2N.ESQ"), "a");
}

// An alias is made from its own name: the same whatever else the directory holds, whichever
// names were listed before, in a run that starts afresh.
TEST_F(DosTest, AliasesDoNotDependOnTheOtherNamesOfTheDirectory) {
  const struct {
    const char* host;
    const char* alias;
  } names[] = {
      {"ESQ-Banks", "ESQ-~EVX"},       {"ESQ-Backup", "ESQ-~L81"},
      {"My Bank Files", "MYBA~0LN"},   {"mybank-old.esq", "MYBA~GG1.ESQ"},
      {"Case Studies", "CASE~CZV"},    {"case.notes.txt", "CASE~8BR.TXT"},
  };
  const std::size_t n = std::size(names);
  // Every subset of the names, each in a fresh run: every alias is the same in all of them.
  for (unsigned mask = 1; mask < (1u << n); ++mask) {
    fs::remove_all(tmp.path() / "d");
    fs::create_directory(tmp.path() / "d");
    std::set<std::string> expected;
    for (std::size_t i = 0; i < n; ++i) {
      if (!(mask & (1u << i))) continue;
      tmp.Write(std::string("d/") + names[i].host, names[i].host);
      expected.insert(names[i].alias);
    }
    dos::ResetForTests();
    EXPECT_EQ(Names("D\\*.*"), expected) << mask;
    for (std::size_t i = 0; i < n; ++i) {
      if (mask & (1u << i)) {
        EXPECT_EQ(ReadThroughDos((std::string("D\\") + names[i].alias).c_str()), names[i].host) << mask;
      }
    }
  }
}

// In a directory of many files a name is found as the whole listing finds it, whoever made
// the file and however soon after the last look it came: the first host name in byte order
// that is the same but for case, an alias for a long name (salted when an 8.3 name holds the
// plain one).
TEST_F(DosTest, NamesInAFullDirectoryAreFoundAsTheWholeListingFindsThem) {
  for (int i = 0; i < 500; ++i) tmp.Write("BANK" + std::to_string(i) + ".ESQ", "b");
  tmp.Write("mixed.esq", "first");
  tmp.Write("Mixed.esq", "second");
  tmp.Write("MYFA~77P.ESQ", "an 8.3 name of its own");
  EXPECT_EQ(ReadThroughDos("MIXED.ESQ"), "second") << "Mixed.esq comes first in byte order";
  EXPECT_EQ(ReadThroughDos("NEW.ESQ"), "<not opened>");

  // The program's own new files, at once, in any case.
  uint16_t h = 0;
  ASSERT_EQ(dos::CreateReplacement("New.esq", 0, h), dos::kOk);
  uint16_t done = 0;
  ASSERT_EQ(dos::Write(h, "made", 4, done), dos::kOk);
  ASSERT_EQ(dos::Close(h), dos::kOk);
  EXPECT_EQ(ReadThroughDos("NEW.ESQ"), "made");
  ASSERT_EQ(dos::CreateReplacement("My Favourite Pads.esq", 0, h), dos::kOk);
  ASSERT_EQ(dos::Write(h, "pads", 4, done), dos::kOk);
  ASSERT_EQ(dos::Close(h), dos::kOk);
  std::set<std::string> listed = Names("MY*.ESQ");
  EXPECT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed.count("MYFA~77P.ESQ"), 1u);
  std::string alias;
  for (const std::string& n : listed)
    if (n != "MYFA~77P.ESQ") alias = n;
  EXPECT_EQ(ReadThroughDos(alias.c_str()), "pads") << alias;
  EXPECT_EQ(ReadThroughDos("MY FAVOURITE PADS.ESQ"), "pads");
  // A run that starts afresh lists it under the same alias.
  dos::ResetForTests();
  EXPECT_EQ(Names("MY*.ESQ"), listed);

  // Another program's new file, once the clock has moved on from the last look.
  EXPECT_EQ(ReadThroughDos("OTHER.ESQ"), "<not opened>");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  tmp.Write("other.esq", "theirs");
  EXPECT_EQ(ReadThroughDos("OTHER.ESQ"), "theirs");
}

// In a large directory a name of few letters is matched by looking up its case variants, not by
// reading the directory; what it finds is what the whole listing gives (the first host name in
// byte order that is the same but for case), and a name of many letters is matched by a read.
TEST_F(DosTest, CaseVariantsFindWhatTheListingFinds) {
  for (int i = 0; i < 4000; ++i) tmp.Write("BANK" + std::to_string(i) + ".ESQ", "b");
  for (const char* name : {"out.Esq", "Two.esq", "two.ESQ", "kit.esq", "KIT.ESQ", "S\xc3\xa9.esq",
                           "mybankab.Esq", "MYBANKAB.esq"})
    tmp.Write(name, name);
  // The listing's answer, from the host's own listing.
  auto listed = [&](const std::string& typed) {
    std::string want = dos::internal::Upper(typed), best;
    for (const std::string& host : HostNames())
      if (host == typed) return host;
    for (const std::string& host : HostNames())
      if (dos::internal::Upper(host) == want && (best.empty() || host < best)) best = host;
    return best;
  };
  const std::string dir = fs::canonical(tmp.path()).string();
  dos::ResetForTests();
  for (const char* typed : {"OUT.ESQ", "out.esq", "TWO.ESQ", "kit.esq", "Kit.Esq", "S\xc3\xa9.ESQ", "S\xc3\x89.ESQ",
                            "bank7.esq", "BANK7.ESQ", "NONE.ESQ"}) {
    EXPECT_EQ(dos::internal::MatchComponent(dir, typed), listed(typed)) << typed;
    // The same again, from what was learnt.
    EXPECT_EQ(dos::internal::MatchComponent(dir, typed), listed(typed)) << typed;
  }
  EXPECT_EQ(dos::internal::state.directoryReads, 0u);
  EXPECT_EQ(dos::internal::MatchComponent(dir, "MYBANKAB.ESQ"), "MYBANKAB.esq");
  EXPECT_EQ(dos::internal::MatchComponent(dir, "Mybankab.esq"), "MYBANKAB.esq");
  EXPECT_EQ(dos::internal::state.directoryReads, 1u) << "eleven letters: one read, kept for the next name";
  EXPECT_EQ(dos::internal::MatchComponent(dir, "two.esq"), "Two.esq");
  EXPECT_EQ(dos::internal::state.directoryReads, 1u);
  // What another program does afterwards is seen, once the clock has moved on from the look.
  dos::ResetForTests();
  EXPECT_EQ(dos::internal::MatchComponent(dir, "NEW.ESQ"), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  tmp.Write("new.Esq", "theirs");
  EXPECT_EQ(dos::internal::MatchComponent(dir, "NEW.ESQ"), "new.Esq");
  EXPECT_EQ(dos::internal::state.directoryReads, 0u);
}

TEST_F(DosTest, NamesDifferingOnlyInCaseAreNeverConfused) {
  tmp.Write("bank.esq", "lower");
  tmp.Write("Bank.esq", "capital");
  tmp.Write("BANK.ESQ", "upper");
  // Byte order: BANK.ESQ, Bank.esq, bank.esq. The first shows as itself, the others get aliases.
  EXPECT_EQ(Names("*.*"), (std::set<std::string>{"BANK.ESQ", "BANK~IJ9.ESQ", "BANK~2Z4.ESQ"}));
  EXPECT_EQ(ReadThroughDos("BANK.ESQ"), "upper");
  EXPECT_EQ(ReadThroughDos("BANK~IJ9.ESQ"), "capital");
  EXPECT_EQ(ReadThroughDos("bank~2z4.esq"), "lower");
  // A host name typed exactly reaches that file.
  EXPECT_EQ(ReadThroughDos("bank.esq"), "lower");
  EXPECT_EQ(ReadThroughDos("Bank.esq"), "capital");
}

// Names as the programs keep them: upper case where that reaches the same file, the host's own
// spelling where it would not; stored names in full host spelling.
TEST_F(DosTest, SpelledNamesKeepReachingTheFileTheyName) {
  tmp.Write("ESQ-Banks/mybank.esq", "lower");
  tmp.Write("ESQ-Banks/MYBANK.ESQ", "upper");
  tmp.Write("ESQ-Banks/Solo.esq", "solo");
  fs::create_directories(tmp.path() / "Case");
  fs::create_directories(tmp.path() / "CASE");
  fs::create_directories(tmp.path() / "plain");
  const struct {
    const char* given;
    const char* upper;   // kUpperCase
    const char* stored;  // kHostNames
  } cases[] = {
      {"C:\\ESQ-Banks\\mybank.esq", "C:\\ESQ-BANKS\\mybank.esq", "C:\\ESQ-Banks\\mybank.esq"},
      {"C:\\ESQ-Banks\\MYBANK.ESQ", "C:\\ESQ-BANKS\\MYBANK.ESQ", "C:\\ESQ-Banks\\MYBANK.ESQ"},
      {"c:/esq-~evx/solo.esq", "C:/ESQ-~EVX/SOLO.ESQ", "C:/ESQ-Banks/Solo.esq"},
      {"ESQ-~EVX\\new.esq", "ESQ-~EVX\\NEW.ESQ", "ESQ-Banks\\NEW.ESQ"},  // relative stays relative
      {"\\Case\\x\\", "\\Case\\X\\", "\\Case\\X\\"},
      {"\\case\\", "\\CASE\\", "\\CASE\\"},  // no exact match: the first in byte order
      {"\\plain\\", "\\PLAIN\\", "\\plain\\"},
      {"\\nowhere\\plain\\", "\\NOWHERE\\PLAIN\\", "\\NOWHERE\\PLAIN\\"},
      {"\\plain\\..\\case", "\\PLAIN\\..\\CASE", "\\plain\\..\\CASE"},
      {"Q:\\plain", "Q:\\PLAIN", "Q:\\PLAIN"},  // an unmapped drive
      {"*.esq", "*.ESQ", "*.ESQ"},
  };
  for (const auto& c : cases) {
    char out[128];
    ASSERT_TRUE(dos::SpellName(c.given, dos::Spelling::kUpperCase, out, sizeof out)) << c.given;
    EXPECT_STREQ(out, c.upper) << c.given;
    ASSERT_TRUE(dos::SpellName(c.given, dos::Spelling::kHostNames, out, sizeof out)) << c.given;
    EXPECT_STREQ(out, c.stored) << c.given;
  }
  char small[8];
  EXPECT_FALSE(dos::SpellName("C:\\ESQ-Banks", dos::Spelling::kHostNames, small, sizeof small));
  EXPECT_STREQ(small, "");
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
  uint64_t bytes = 0;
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
  EXPECT_STREQ(dir, "LONG~NKI\\BANKS");
  EXPECT_EQ(HostPath((std::string("C:\\") + dir).c_str()), (tmp.path() / "Long Directory Name/banks").string());
  ASSERT_EQ(dos::ChangeDirectory(".."), dos::kOk);
  ASSERT_EQ(dos::GetCurrentDirectory(3, dir), dos::kOk);
  EXPECT_STREQ(dir, "LONG~NKI");
  EXPECT_EQ(dos::ChangeDirectory("NOWHERE"), dos::kPathNotFound);
  tmp.Write("file.txt", "x");
  EXPECT_EQ(dos::ChangeDirectory("\\FILE.TXT"), dos::kPathNotFound);
  // A host working directory outside the drive counts as the drive's root.
  fs::current_path(tmp.path().parent_path());
  ASSERT_EQ(dos::GetCurrentDirectory(0, dir), dos::kOk);
  EXPECT_STREQ(dir, "");
  fs::current_path(tmp.path());
}

// C:'s current directory keeps the spelling it was entered by (through a link) while that
// still leads to the host's working directory, and follows the host when it does not.
TEST_F(DosTest, TheCurrentDirectoryKeepsItsSpellingWhileItLeadsThere) {
  fs::create_directories(tmp.path() / "real/banks");
  fs::create_directories(tmp.path() / "other");
  fs::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
  ASSERT_EQ(dos::ChangeDirectory("C:\\LINK\\BANKS"), dos::kOk);
  EXPECT_EQ(fs::current_path(), tmp.path() / "real/banks");
  char dir[64];
  ASSERT_EQ(dos::GetCurrentDirectory(3, dir), dos::kOk);
  EXPECT_STREQ(dir, "LINK\\BANKS");
  // The link now leads elsewhere: the spelling no longer names the working directory.
  fs::remove(tmp.path() / "link");
  fs::create_directory_symlink(tmp.path() / "other", tmp.path() / "link");
  ASSERT_EQ(dos::GetCurrentDirectory(3, dir), dos::kOk);
  EXPECT_STREQ(dir, "REAL\\BANKS");
  // The host moved on by itself.
  fs::current_path(tmp.path() / "other");
  ASSERT_EQ(dos::GetCurrentDirectory(3, dir), dos::kOk);
  EXPECT_STREQ(dir, "OTHER");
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

namespace {

// A new file takes the case the user typed, though the program asks for it in upper case, its
// typed extension too; an extension the program added is lower case after a name typed without
// capitals or a typed extension with small letters. A file that is there
// already is written in place, whatever the case of the name.
TEST_F(DosTest, NewFilesTakeTheCaseTheUserTyped) {
  const struct {
    const char* typed;    // what the user typed
    const char* created;  // what the program asks for
    const char* host;     // the file made
  } cases[] = {
      {"mine.esq", "C:\\MINE.ESQ", "mine.esq"},
      {"mybank", "C:\\MYBANK.ESQ", "mybank.esq"},
      {"MyBank", "C:\\MYBANK.ESQ", "MyBank.ESQ"},
      {"Hits.Syx", "C:\\HITS.ESQ", "Hits.esq"},  // the extension put in place of the typed one
      {"HITS.SYX", "C:\\HITS.ESQ", "HITS.ESQ"},
      {"songs", "C:\\SONGS.VQA", "songs.vqa"},
      // An extension typed is kept as typed; one put in place of it follows its case.
      {"mybank.ESQ", "C:\\MYBANK.ESQ", "mybank.ESQ"},
      {"dump.SYX", "C:\\DUMP.SYX", "dump.SYX"},
      {"songs.VQS", "C:\\SONGS.VQA", "songs.VQA"},
      {"page.txt", "C:\\PAGE.TXT", "page.txt"},
      {"OTHER", "C:\\UNTYPED.ESQ", "UNTYPED.ESQ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dos::ResetForTests();
    std::filesystem::remove_all(tmp.path());
    std::filesystem::create_directories(tmp.path());
    dos::NoteTypedName(c.typed);
    uint16_t h = 0;
    ASSERT_EQ(dos::CreateReplacement(c.created, 0, h), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(HostNames(), std::set<std::string>{c.host});
  }
  // Typed in lower case, saved over a file spelled in upper case: that file, and no second one.
  dos::ResetForTests();
  std::filesystem::remove_all(tmp.path());
  tmp.Write("MYBANK.ESQ", std::string("old"));
  dos::NoteTypedName("mybank");
  uint16_t h = 0;
  ASSERT_EQ(dos::CreateReplacement("C:\\MYBANK.ESQ", 0, h), dos::kOk);
  ASSERT_EQ(dos::Close(h), dos::kOk);
  EXPECT_EQ(HostNames(), std::set<std::string>{"MYBANK.ESQ"});
  EXPECT_EQ(Text("MYBANK.ESQ"), "");
}

}  // namespace

namespace {

// A Linux name with "*" or "?" (patch names hold them, and files are named after patches) is
// found as typed, in any case, by every call that resolves a name; a pattern that names no file
// is no name, and no file is made under one.
TEST_F(DosTest, NamesWithPatternCharactersAreFoundAsTyped) {
  tmp.Write("PROG003_CLAV*2.syx", "clav");
  tmp.Write("dl/what?.esq", "what");
  for (const char* name : {"C:\\PROG003_CLAV*2.syx", "C:\\PROG003_CLAV*2.SYX", "/dl/what?.esq", "C:\\DL\\WHAT?.ESQ"}) {
    SCOPED_TRACE(name);
    uint16_t h = 0;
    ASSERT_EQ(dos::Open(name, dos::kReadAccess, h), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    uint8_t attributes = 0;
    EXPECT_EQ(dos::GetAttributes(name, attributes), dos::kOk);
  }
  uint16_t h = 0;
  EXPECT_EQ(dos::Open("C:\\PROG*.SYX", dos::kReadAccess, h), dos::kPathNotFound);
  EXPECT_EQ(dos::Open("C:\\*\\WHAT?.ESQ", dos::kReadAccess, h), dos::kPathNotFound);
  EXPECT_EQ(dos::CreateReplacement("C:\\NEW*.ESQ", 0, h), dos::kPathNotFound);
  EXPECT_EQ(dos::ErrorText(dos::kPathNotFound), "A new file's name cannot hold * or ?");
  EXPECT_FALSE(HostExists("NEW*.ESQ"));
  EXPECT_FALSE(HostExists("new*.esq"));
  // Those words are the pattern's alone: the next lookup that fails for another reason has its own.
  EXPECT_EQ(dos::CreateReplacement("C:\\..\\NEW.ESQ", 0, h), dos::kPathNotFound);
  EXPECT_EQ(dos::ErrorText(dos::kPathNotFound), std::strerror(ENOENT));
}

}  // namespace
