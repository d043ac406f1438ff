// Directory listings: entry lines, page stops, empty matches and the Files command's prompt.
#include "shell/dirlist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

using namespace headless::keys;
namespace fs = std::filesystem;

constexpr std::string_view kPagePrompt = " Hit any key to continue ([ESC] to abort)...";

fs::file_time_type LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
}

class DirList : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    dos::ResetForTests();
  }
  void TearDown() override {
    dos::ResetForTests();
    ShellTest::TearDown();
  }
  std::string Inner(int row, int length = 56) { return Text(2, row, length); }
  std::string Padded(std::string s) {
    s.resize(56, ' ');
    return s;
  }
};

TEST_F(DirList, FiftyEntriesStopAfterTheTwentiethAndTheFortyThird) {
  // "." and ".." come first, then 48 files: 50 entries.
  fs::create_directory("SUB");
  for (int i = 1; i <= 48; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "SUB/F%02d.TXT", i);
    dir.Write(name, std::string("x"));
  }
  Check([&] {
    EXPECT_EQ(Inner(24, static_cast<int>(kPagePrompt.size())), kPagePrompt);
    EXPECT_TRUE(AttrRun(2, 24, 56, ui::colours.status));
    EXPECT_EQ(Inner(4, 15), " .             ");
    EXPECT_EQ(Inner(4, 26), " .             <Directory>");
    EXPECT_EQ(Attr(3, 4), ui::colours.bankText) << "directories in the bank-text colour";
    EXPECT_EQ(Inner(23, 15), " F18.TXT       ") << "the 20th entry, just above the prompt";
    EXPECT_EQ(Attr(3, 23), ui::colours.activeFrame) << "files in the active-frame colour";
  });
  Key(' ');
  Check([&] {
    EXPECT_EQ(Inner(24, static_cast<int>(kPagePrompt.size())), kPagePrompt);
    EXPECT_EQ(Inner(23, 15), " F41.TXT       ") << "the 43rd entry";
    EXPECT_EQ(host.Dump().find("F42.TXT"), std::string::npos);
  });
  Key(' ');
  Check([&] {
    EXPECT_NE(host.Dump().find(" 50 files found.  Hit any key to continue..."), std::string::npos);
    EXPECT_NE(host.Dump().find(" F48.TXT"), std::string::npos);
  });
  Key(' ');
  shell::ListDirectory("sub\\*.*");
  EXPECT_EQ(host.Pending(), 0u) << "two page stops and the closing key";
  EXPECT_EQ(toolbox::windowState.topWindow, nullptr);
}

TEST_F(DirList, EscAtAPageStopEndsTheListingWithTheCountSoFar) {
  for (int i = 1; i <= 30; ++i) dir.Write("G" + std::to_string(i) + ".DAT", std::string("y"));
  Key(kEsc);
  Check([&] { EXPECT_NE(host.Dump().find(" 20 files found.  Hit any key to continue..."), std::string::npos); });
  Key(' ');
  shell::ListDirectory("*.DAT");
  EXPECT_EQ(host.Pending(), 0u);
}

TEST_F(DirList, EntryLinesShowSizeDateAndTwelveHourTime) {
  const struct {
    const char* name;
    uint32_t size;
    int month, day, hour, minute;
    std::string line;
  } cases[] = {
      {"A.DAT", 1234567, 1, 5, 12, 5, " A.DAT            1,234,567   January  5, 2024  12:05pm"},
      {"B.DAT", 0, 12, 31, 0, 5, " B.DAT                    0  December 31, 2024  12:05am"},
      {"C.DAT", 999, 9, 10, 13, 7, " C.DAT                  999 September 10, 2024  1:07pm"},
      {"D.DAT", 1000, 6, 1, 11, 59, " D.DAT                1,000      June  1, 2024  11:59am"},
  };
  for (const auto& c : cases) {
    dir.Write(c.name, std::string(c.size, 'z'));
    fs::last_write_time(c.name, LocalTime(2024, c.month, c.day, c.hour, c.minute));
  }
  Check([&] {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Inner(4 + i), Padded(cases[i].line));
    EXPECT_EQ(Inner(9, 43), " 4 files found.  Hit any key to continue...");
  });
  Key(' ');
  shell::ListDirectory("*.dat");
  EXPECT_EQ(host.Pending(), 0u);
}

TEST_F(DirList, AnEmptyMatchShowsTheHeaderAndNoFiles) {
  Check([&] {
    std::string header = Inner(2);
    EXPECT_EQ(header.substr(0, 25), " Directory of NOTHING.* (");
    EXPECT_NE(header.find("K free)"), std::string::npos);
    EXPECT_TRUE(AttrRun(2, 2, 56, ui::colours.highlight)) << "the header row cleared in its colour";
    EXPECT_EQ(Inner(3), std::string(56, ' '));
    EXPECT_EQ(Inner(4), Padded(" 0 files found.  Hit any key to continue..."));
    EXPECT_EQ(Attr(2, 4), ui::colours.status);
    EXPECT_EQ(Char(1, 1), 0xC9);
    EXPECT_EQ(Char(58, 25), 0xBC) << "the window spans columns 1 to 58, rows 1 to 25";
    EXPECT_EQ(Attr(1, 1), ui::colours.mainText);
  });
  Key(' ');
  shell::ListDirectory("nothing.*");
}

// The disk's own free space, past the 4 GB a 32-bit count holds; a mask too long for the row
// loses the left of its path, and the header stays on its row.
TEST_F(DirList, TheHeaderShowsTheRealFreeSpaceAndFitsItsRow) {
  std::string deep = "A-RATHER-LONG-FOLDER/ANOTHER-LONG-FOLDER/BANKS";
  fs::create_directories(deep);
  dir.Write(deep + "/ONE.ESQ", std::string("1"));
  uint64_t freeK = fs::space(".").available / 1024;
  std::string header, next;
  Check([&] {
    header = Inner(2);
    next = Inner(3);
  });
  Key(' ');
  shell::ListDirectory("A-RATHER-LONG-FOLDER\\ANOTHER-LONG-FOLDER\\BANKS\\*.ESQ");
  EXPECT_EQ(header.substr(0, 17), " Directory of ...") << header;
  EXPECT_NE(header.find("\\BANKS\\*.ESQ ("), std::string::npos) << header;
  std::size_t open = header.find(" ("), close = header.find("K free)");
  ASSERT_NE(close, std::string::npos) << header;
  uint64_t shown = std::stoull(header.substr(open + 2, close - open - 2));
  EXPECT_LE(shown > freeK ? shown - freeK : freeK - shown, 10240u) << "shown " << shown << "K, the disk has " << freeK << "K";
  EXPECT_EQ(next, std::string(56, ' ')) << "nothing of the header went on into the next row";
}

TEST_F(DirList, AMaskEndingInABackslashListsEverythingThere) {
  fs::create_directory("BANKS");
  dir.Write("BANKS/ONE.ESQ", std::string("1"));
  Check([&] {
    EXPECT_EQ(Inner(2).substr(0, 24), " Directory of BANKS\\*.* ");
    EXPECT_NE(host.Dump().find(" ONE.ESQ"), std::string::npos);
    EXPECT_NE(host.Dump().find(" 3 files found."), std::string::npos) << ". .. ONE.ESQ";
  });
  Key(' ');
  shell::ListDirectory("banks\\");
}

TEST_F(DirList, TheFilesCommandStartsFromTheCurrentDirectory) {
  dir.Write("ONLY.ESQ", std::string("1"));
  std::string start = config::CurrentDirectoryName().str();
  if (start.back() != '\\') start += '\\';
  start += "*.*";
  Check([&] {
    EXPECT_EQ(Text(1, 1, 12), " Directory: ");
    EXPECT_EQ(Text(13, 1, static_cast<int>(start.size())), start);
    EXPECT_EQ(Attr(13, 1), ui::colours.menuNormal);
  });
  Key(kEsc);
  shell::DirectoryCommand();
  EXPECT_EQ(host.Pending(), 0u) << "ESC lists nothing";

  Type("only.esq\r");
  Check([&] { EXPECT_NE(host.Dump().find(" Directory of ONLY.ESQ ("), std::string::npos); });
  Key(' ');
  shell::DirectoryCommand();
  EXPECT_EQ(host.Pending(), 0u);
}

}  // namespace
}  // namespace shelltest
