// Find first / find next: wildcards, attributes, the entry's details.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "tests/platform/dos/dostest.h"

namespace {

namespace fs = std::filesystem;

// One listed entry as a test sees it. Sorting goes by name alone, while equality also checks the
// attribute, so a sorted list compared with an expected one fails on a wrong attribute even when
// the names agree.
struct Found {
  std::string name;
  uint8_t attribute;
  bool operator<(const Found& o) const { return name < o.name; }
  bool operator==(const Found& o) const { return name == o.name && attribute == o.attribute; }
};

// Runs one search to its end in a transfer area of its own and returns the entries in the order
// they were handed out. The loop stops at the first result other than kOk, so a missing path and a
// mask without matches both give an empty list; tests that care which it was call FindFirst
// themselves.
std::vector<Found> Search(const char* mask, uint8_t attributes) {
  std::vector<Found> found;
  dos::TransferArea area{};
  dos::SetTransferArea(&area);
  for (dos::Error e = dos::FindFirst(mask, attributes); e == dos::kOk; e = dos::FindNext())
    found.push_back({area.name, area.attribute});
  return found;
}

// The set drops order, attributes and repeats, so an entry listed twice would go unnoticed here;
// comparing what Search returns does notice it.
std::set<std::string> Names(const char* mask, uint8_t attributes = 0) {
  std::set<std::string> names;
  for (const auto& f : Search(mask, attributes)) names.insert(f.name);
  return names;
}

TEST_F(DosTest, WildcardsFollowDosRules) {
  for (const char* n : {"BANK1.ESQ", "bank2.esq", "BANK10.ESQ", "README", "NOTES.TXT", "A.B", "X.ESQA"})
    tmp.Write(n, "x");
  // X.ESQA does not fit 8.3: it is listed as X~1BW.ESQ and matched under that name.
  struct Case {
    // Matched against the blank-padded 8.3 fields. "bank?.esq" covers five positions and needs
    // blanks after them, so BANK1 fits and BANK10, with six letters, does not. "*.?" allows an
    // extension of one character or none, which takes A.B and README but not NOTES.TXT.
    const char* mask;
    std::set<std::string> names;
  } cases[] = {
      {"*.*", {"BANK1.ESQ", "BANK2.ESQ", "BANK10.ESQ", "README", "NOTES.TXT", "A.B", "X~1BW.ESQ"}},
      {"*", {"README"}},  // no dot: the extension must be blank
      {"*.ESQ", {"BANK1.ESQ", "BANK2.ESQ", "BANK10.ESQ", "X~1BW.ESQ"}},
      {"bank?.esq", {"BANK1.ESQ", "BANK2.ESQ"}},
      {"BANK*.*", {"BANK1.ESQ", "BANK2.ESQ", "BANK10.ESQ"}},
      {"?????.ESQ", {"BANK1.ESQ", "BANK2.ESQ", "X~1BW.ESQ"}},  // "?" matches the blanks after a name
      {"*.?", {"README", "A.B"}},
      {"B*Z.ESQ", {"BANK1.ESQ", "BANK2.ESQ", "BANK10.ESQ"}},  // after "*" the field is full
      {"README.", {"README"}},
      {"BANK1.ESQ", {"BANK1.ESQ"}},
      {"X.ESQA", {"X~1BW.ESQ"}},  // the host name in full
      {"C:*.TXT", {"NOTES.TXT"}},
      {"\\*.TXT", {"NOTES.TXT"}},
      {"*.DOC", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(c.mask), c.names) << c.mask;
}

TEST_F(DosTest, AttributesDecideWhichEntriesAreListed) {
  tmp.Write("plain.txt", "x");
  // The leading dot does two things: the entry counts as hidden, and the name does not fit 8.3, so
  // it is listed under an alias.
  tmp.Write(".secret", "x");
  fs::create_directories(tmp.path() / "Sub");
  fs::create_directories(tmp.path() / ".hdir");
  // Ordinary files carry kArchive, yet a search with attributes 0 lists them: the archive bit
  // never has to be asked for.
  const Found plain{"PLAIN.TXT", dos::kArchive};
  const Found secret{"SECR~H18", dos::kArchive | dos::kHidden};
  const Found sub{"SUB", dos::kDirectory};
  const Found hdir{"HDIR~65Q", dos::kDirectory | dos::kHidden};
  struct Case {
    // The hidden and directory bits add entries to the ordinary files rather than replace them. An
    // entry needs all of its own special bits asked for: .hdir is both hidden and a directory, so
    // neither kHidden nor kDirectory alone lists it. kVolumeLabel by itself lists nothing, not
    // even plain files.
    uint8_t attributes;
    std::vector<Found> found;  // in name order
  } cases[] = {
      {0, {plain}},
      {dos::kArchive | dos::kReadOnly, {plain}},
      {dos::kHidden, {plain, secret}},
      {dos::kDirectory, {plain, sub}},
      {dos::kHidden | dos::kDirectory, {hdir, plain, secret, sub}},
      {dos::kVolumeLabel, {}},
  };
  for (const auto& c : cases) {
    auto found = Search("*.*", c.attributes);
    std::sort(found.begin(), found.end());
    // The cast makes the attribute print as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(found, c.found) << int(c.attributes);
  }
  // Search turns every failure into an empty list, so the result code is checked here on its own.
  EXPECT_EQ(dos::FindFirst("*.*", dos::kVolumeLabel), dos::kNoMoreFiles);
}

TEST_F(DosTest, SubdirectoriesListDotEntriesWhenDirectoriesAreAsked) {
  tmp.Write("Sub/inner.esq", "x");
  fs::create_directories(tmp.path() / "Sub/Deeper");
  // Compared without sorting, so the order is part of the expectation: the two dot entries come
  // before the real ones.
  EXPECT_EQ(Search("C:\\SUB\\*.*", dos::kDirectory),
            (std::vector<Found>{{".", dos::kDirectory}, {"..", dos::kDirectory}, {"DEEPER", dos::kDirectory},
                                {"INNER.ESQ", dos::kArchive}}));
  EXPECT_EQ(Names("C:\\SUB\\*.*"), std::set<std::string>{"INNER.ESQ"});
  // The dot entries have to match the mask too. Their extension is blank, so "*.ESQ" leaves them
  // out, and DEEPER with them.
  EXPECT_EQ(Names("C:\\SUB\\*.ESQ", dos::kDirectory), std::set<std::string>{"INNER.ESQ"});
  EXPECT_EQ(Names("C:\\*.*", dos::kDirectory), std::set<std::string>{"SUB"});  // none at the root
}

TEST_F(DosTest, SearchEndsWithNoMoreFilesAndReportsMissingPaths) {
  tmp.Write("one.txt", "x");
  dos::TransferArea area{};
  dos::SetTransferArea(&area);
  EXPECT_EQ(dos::GetTransferArea(), &area);
  ASSERT_EQ(dos::FindFirst("*.TXT", 0), dos::kOk);
  EXPECT_STREQ(area.name, "ONE.TXT");
  EXPECT_EQ(dos::FindNext(), dos::kNoMoreFiles);
  // Asking again after the end gives the same answer, so a caller may repeat the call.
  EXPECT_EQ(dos::FindNext(), dos::kNoMoreFiles);
  // A directory that exists but holds no match reports kNoMoreFiles; kPathNotFound is kept for a
  // path that cannot be searched, including one that uses a file as a directory.
  EXPECT_EQ(dos::FindFirst("*.ESQ", 0), dos::kNoMoreFiles);
  EXPECT_EQ(dos::FindFirst("C:\\NOWHERE\\*.*", 0), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFirst("ONE.TXT\\*.*", 0), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFirst("C:\\", dos::kDirectory), dos::kNoMoreFiles);  // no name to match
}

TEST_F(DosTest, EachTransferAreaCarriesItsOwnSearch) {
  for (const char* n : {"A1.ESQ", "A2.ESQ", "B1.TXT", "B2.TXT"}) tmp.Write(n, "x");
  dos::TransferArea a{}, b{};
  dos::SetTransferArea(&a);
  ASSERT_EQ(dos::FindFirst("*.ESQ", 0), dos::kOk);
  dos::SetTransferArea(&b);
  ASSERT_EQ(dos::FindFirst("*.TXT", 0), dos::kOk);
  // The first names are copied out now because the next FindNext in an area overwrites its name.
  // Sets are used since either file of a pair may come first.
  std::set<std::string> esq{a.name}, txt{b.name};
  dos::SetTransferArea(&a);
  ASSERT_EQ(dos::FindNext(), dos::kOk);
  esq.insert(a.name);
  dos::SetTransferArea(&b);
  ASSERT_EQ(dos::FindNext(), dos::kOk);
  txt.insert(b.name);
  EXPECT_EQ(esq, (std::set<std::string>{"A1.ESQ", "A2.ESQ"}));
  EXPECT_EQ(txt, (std::set<std::string>{"B1.TXT", "B2.TXT"}));
  // A copy of an area goes on from where the copy was taken.
  dos::TransferArea c{};
  dos::SetTransferArea(&c);
  ASSERT_EQ(dos::FindFirst("*.ESQ", 0), dos::kOk);
  // The copy is taken with one of two matches read. Going back to it must give the second match
  // again; had the position not come back with the copy, FindNext would report kNoMoreFiles.
  dos::TransferArea saved = c;
  ASSERT_EQ(dos::FindNext(), dos::kOk);
  std::string second = c.name;
  c = saved;
  ASSERT_EQ(dos::FindNext(), dos::kOk);
  EXPECT_EQ(std::string(c.name), second);
}

// A program that stops reading a listing part way (a chooser that has its fill) and searches
// again in the same area leaves nothing behind: the area's earlier search is over.
TEST_F(DosTest, ASearchLeftUnfinishedEndsWithTheNextInItsArea) {
  for (int i = 0; i < 20; ++i) tmp.Write("BANK" + std::to_string(i) + ".ESQ", "x");
  dos::TransferArea area{}, other{};
  dos::SetTransferArea(&other);
  ASSERT_EQ(dos::FindFirst("*.ESQ", 0), dos::kOk);
  dos::SetTransferArea(&area);
  // Every round leaves 18 of the 20 entries unread. If FindFirst did not end the area's earlier
  // search, 101 searches would be open after the loop instead of two.
  for (int open = 0; open < 100; ++open) {
    ASSERT_EQ(dos::FindFirst("*.ESQ", 0), dos::kOk);
    ASSERT_EQ(dos::FindNext(), dos::kOk);
  }
  EXPECT_EQ(dos::internal::state.searches.size(), 2u) << "one search an area";
  // Both go on to their ends.
  int inArea = 2, inOther = 1;
  while (dos::FindNext() == dos::kOk) ++inArea;
  dos::SetTransferArea(&other);
  while (dos::FindNext() == dos::kOk) ++inOther;
  // The counts started at the entries already handed out: 2 + 18 here and 1 + 19 in the other
  // area.
  EXPECT_EQ(inArea, 20);
  EXPECT_EQ(inOther, 20);
  // Reaching the end of a search also drops its record, so nothing remains once both have run out.
  EXPECT_TRUE(dos::internal::state.searches.empty());
}

// A host time stamp for a local date and time.
fs::file_time_type LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime work out whether summer time applies on that date; a fixed 0
  // would shift summer stamps by an hour in zones that have it.
  tm.tm_isdst = -1;
  auto sys = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  // File times count on file_clock, whose epoch may differ from system_clock's, so the value has
  // to be converted.
  return std::chrono::file_clock::from_sys(sys);
}

TEST_F(DosTest, EntriesAndHandlesCarryPackedLocalDateTimeAndSize) {
  struct Case {
    int year, month, day, hour, minute, second;
    // For the first case the date is 20992 + 192 + 15 = 21199 and the time 26624 + 1440 + 15 =
    // 28079. Seconds are held in twos, so 31 becomes 15 and the odd second is lost. A stamp before
    // 1980 loses its time of day as well: 10:00 in 1975 gives time 0.
    uint16_t date, time;
  } cases[] = {
      // date: (year - 1980) << 9 | month << 5 | day; time: hour << 11 | minute << 5 | second / 2
      {2021, 6, 15, 13, 45, 31, (41 << 9) | (6 << 5) | 15, (13 << 11) | (45 << 5) | 15},
      {1980, 1, 1, 0, 0, 0, (0 << 9) | (1 << 5) | 1, 0},
      {1999, 12, 31, 23, 59, 58, (19 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {1975, 3, 3, 10, 0, 0, (0 << 9) | (1 << 5) | 1, 0},  // before 1980: the first DOS day
  };
  for (const auto& c : cases) {
    tmp.Write("stamped.esq", std::string(1234, 'x'));
    fs::last_write_time(tmp.path() / "stamped.esq", LocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second));
    dos::TransferArea area{};
    dos::SetTransferArea(&area);
    ASSERT_EQ(dos::FindFirst("STAMPED.ESQ", 0), dos::kOk);
    // The area holds its numbers as bytes, low byte first: 21199 is 0x52CF, so date[0] is 0xCF and
    // date[1] is 0x52.
    EXPECT_EQ(area.date[0] | (area.date[1] << 8), c.date) << c.year;
    EXPECT_EQ(area.time[0] | (area.time[1] << 8), c.time) << c.year;
    EXPECT_EQ(area.size[0] | (area.size[1] << 8) | (area.size[2] << 16) | (area.size[3] << 24), 1234);

    uint16_t h = 0, time = 0, date = 0;
    ASSERT_EQ(dos::Open("STAMPED.ESQ", dos::kReadAccess, h), dos::kOk);
    // The time comes before the date in this call; both are uint16_t, so swapped arguments would
    // still compile.
    ASSERT_EQ(dos::GetFileDateTime(h, time, date), dos::kOk);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
    EXPECT_EQ(dos::Close(h), dos::kOk);
  }
}

// A directory of many bank files and of every other kind of entry: each search lists what its
// mask and attributes ask for, each entry with the details of its own file, whatever the
// directory read says of the entry's type.
TEST_F(DosTest, AManyFileDirectoryListsEachKindOfEntryAsAsked) {
  // File number i is i bytes long, so the size reported later shows whether the details belong to
  // the entry named. BANK0.ESQ is empty.
  for (int i = 0; i < 300; ++i) tmp.Write("BANK" + std::to_string(i) + ".ESQ", std::string(static_cast<std::size_t>(i), 'b'));
  tmp.Write("target.txt", "linked");
  tmp.Write(".hidden.esq", "h");
  tmp.Write("My Favourite Pads.esq", "long");
  fs::create_directories(tmp.path() / "Sub");
  fs::create_symlink(tmp.path() / "target.txt", tmp.path() / "link.esq");
  fs::create_directory_symlink(tmp.path() / "Sub", tmp.path() / "subref");
  fs::create_symlink(tmp.path() / "nowhere", tmp.path() / "gone.esq");
  // The name fits "*.ESQ", so only its type can keep the FIFO out of the listings.
  ASSERT_EQ(::mkfifo((tmp.path() / "pipe.esq").c_str(), 0600), 0);

  std::vector<Found> banks;
  for (int i = 0; i < 300; ++i) banks.push_back({"BANK" + std::to_string(i) + ".ESQ", dos::kArchive});
  // Works on a copy, leaving banks as it is for the next case. The sort is needed because banks is
  // in number order, while by name BANK10.ESQ comes before BANK2.ESQ.
  auto with = [&](std::vector<Found> more) {
    std::vector<Found> all = banks;
    all.insert(all.end(), more.begin(), more.end());
    std::sort(all.begin(), all.end());
    return all;
  };
  const Found link{"LINK.ESQ", dos::kArchive};
  const Found pads{"MYFA~77P.ESQ", dos::kArchive};
  const Found hidden{"HIDD~W5N.ESQ", dos::kArchive | dos::kHidden};
  const Found sub{"SUB", dos::kDirectory};
  const Found subref{"SUBREF", dos::kDirectory};
  const Found target{"TARGET.TXT", dos::kArchive};
  struct Case {
    const char* mask;
    uint8_t attributes;
    std::vector<Found> found;  // in name order; never the FIFO or the link that leads nowhere
  } cases[] = {
      {"*.ESQ", 0, with({link, pads})},
      {"*.ESQ", dos::kHidden, with({hidden, link, pads})},
      {"*.*", dos::kDirectory, with({link, pads, sub, subref, target})},
      {"S*.*", dos::kDirectory, {sub, subref}},
      {"S*.*", 0, {}},
      {"BANK1?.ESQ", 0, {{"BANK1.ESQ", dos::kArchive}, {"BANK10.ESQ", dos::kArchive}, {"BANK11.ESQ", dos::kArchive}, {"BANK12.ESQ", dos::kArchive},
                         {"BANK13.ESQ", dos::kArchive}, {"BANK14.ESQ", dos::kArchive}, {"BANK15.ESQ", dos::kArchive},
                         {"BANK16.ESQ", dos::kArchive}, {"BANK17.ESQ", dos::kArchive}, {"BANK18.ESQ", dos::kArchive},
                         {"BANK19.ESQ", dos::kArchive}}},
      {"PIPE.ESQ", 0, {}},
      {"GONE.ESQ", 0, {}},
      {"LINK.ESQ", 0, {link}},
  };
  // Both lists are compared as text, so a failure prints readable names and attributes; order and
  // repeats still count.
  auto shown = [](const std::vector<Found>& list) {
    std::string out;
    for (const Found& f : list) out += f.name + "/" + std::to_string(f.attribute) + " ";
    return out;
  };
  for (const auto& c : cases) {
    auto found = Search(c.mask, c.attributes);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(shown(found), shown(c.found)) << c.mask << " " << int(c.attributes);
  }

  // The details are those of each entry's own file (a link's of what it leads to).
  dos::TransferArea area{};
  dos::SetTransferArea(&area);
  auto size = [&] { return area.size[0] | (area.size[1] << 8) | (area.size[2] << 16) | (area.size[3] << 24); };
  for (dos::Error e = dos::FindFirst("*.ESQ", 0); e == dos::kOk; e = dos::FindNext()) {
    std::string name = area.name;
    // "linked" is 6 bytes and "long" is 4. For a bank the number after "BANK" is the size:
    // "37.ESQ" reads as 37 because atoi stops at the dot.
    int want = name == "LINK.ESQ" ? 6 : name == "MYFA~77P.ESQ" ? 4 : std::atoi(name.c_str() + 4);
    EXPECT_EQ(size(), want) << name;
    // A packed date is at least 33 (month 1, day 1), so 0 would mean the field was not filled in.
    EXPECT_NE(area.date[0] | (area.date[1] << 8), 0) << name;
  }
}

// An entry that goes away while the search is under way is not handed out.
TEST_F(DosTest, AnEntryRemovedDuringTheSearchIsLeftOut) {
  for (const char* n : {"A.ESQ", "B.ESQ", "C.ESQ"}) tmp.Write(n, n);
  dos::TransferArea area{};
  dos::SetTransferArea(&area);
  ASSERT_EQ(dos::FindFirst("*.ESQ", 0), dos::kOk);
  std::vector<std::string> names = {area.name};
  std::string first = names[0];
  for (const char* n : {"A.ESQ", "B.ESQ", "C.ESQ"})
    if (first != n && names.size() == 1) {
      fs::remove(tmp.path() / n);
      // The entry marks the removal and, by making the size 2, stops the loop from removing
      // another file. If A.ESQ came first, names ends as A.ESQ, -B.ESQ, C.ESQ; a fourth element
      // would mean the removed file was handed out.
      names.push_back(std::string("-") + n);
    }
  while (dos::FindNext() == dos::kOk) names.push_back(area.name);
  ASSERT_EQ(names.size(), 3u);
  std::string removed = names[1].substr(1);
  EXPECT_NE(names[2], removed);
  EXPECT_NE(names[2], first);
}

TEST(DosClock, PackedNowIsTodayInLocalTime) {
  // The clock may tick during the call, so the result may match the time taken just before it or
  // just after.
  std::time_t before = std::time(nullptr);
  uint32_t packed = dos::GetPackedDateTime();
  std::time_t after = std::time(nullptr);
  auto pack = [](std::time_t t) {
    std::tm tm = *std::localtime(&t);
    // The date goes in the high 16 bits and the time in the low 16. tm_year counts from 1900,
    // hence the 80 for 1980. The cast comes before the shift because from 2044 the date reaches 64
    // << 9 = 32768, which shifted by 16 no longer fits a signed int.
    return (static_cast<uint32_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday) << 16) |
           static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  };
  EXPECT_TRUE(packed == pack(before) || packed == pack(after)) << packed;
}

}  // namespace
