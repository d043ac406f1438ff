#include "platform/host/file_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
  std::vector<std::string> files;     // "shown=first bytes"
  std::vector<std::string> failures;  // "shown: reason"
};

bool EndsInEsq(std::string_view name) {
  if (name.size() < 4) return false;
  std::string ext(name.substr(name.size() - 4));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".esq";
}

Seen Walk(const std::vector<std::string>& paths, std::size_t limit = 64) {
  Seen seen;
  host::FileTreeVisit visit;
  visit.wanted = EndsInEsq;
  visit.file = [&](const std::string& shown, std::span<const uint8_t> bytes) {
    seen.files.push_back(shown + "=" + std::string(bytes.begin(), bytes.end()));
  };
  visit.failed = [&](const std::string& shown, std::string_view reason) {
    seen.failures.push_back(shown + ": " + std::string(reason));
  };
  host::WalkFileTree(paths, limit, visit);
  return seen;
}

using Lines = std::vector<std::string>;

// Names in byte order, directories searched where they come, only wanted names inside them,
// hidden names passed over; a file named on the command line is read whatever its name.
TEST(FileTree, OrderNamesAndWhatIsWanted) {
  testsupport::TempDir dir;
  dir.Write("b/x.esq", "bx");
  dir.Write("a.esq", "a");
  dir.Write("a.txt", "t");
  dir.Write("c.ESQ", "c");
  dir.Write(".hidden.esq", "h");
  dir.Write("b/.git/y.esq", "y");
  dir.Write("B/z.esq", "Bz");

  EXPECT_EQ(Walk({"."}).files, (Lines{"B/z.esq=Bz", "a.esq=a", "b/x.esq=bx", "c.ESQ=c"}));
  EXPECT_EQ(Walk({"b/", "a.txt"}).files, (Lines{"b/x.esq=bx", "a.txt=t"}));
  EXPECT_EQ(Walk({(dir.path() / "b").string()}).files, (Lines{(dir.path() / "b/x.esq").string() + "=bx"}));
  // Only the first bytes up to the limit are read.
  EXPECT_EQ(Walk({"b"}, 1).files, (Lines{"b/x.esq=b"}));
}

// A link back up the tree, a link to a file beside it and paths that overlap: every
// directory and every file once, and the walk ends.
TEST(FileTree, EveryFileOnceHoweverReached) {
  testsupport::TempDir dir;
  dir.Write("top/a.esq", "a");
  dir.Write("top/sub/b.esq", "b");
  fs::create_directory_symlink("..", "top/sub/up");
  fs::create_directory_symlink(dir.path() / "top", "top/sub/again");
  fs::create_symlink("a.esq", "top/link.esq");

  Seen seen = Walk({"top", "top/sub", "top/a.esq", "top/sub/up"});
  EXPECT_EQ(seen.files, (Lines{"top/a.esq=a", "top/sub/b.esq=b"}));
  EXPECT_TRUE(seen.failures.empty());
  // Reached first through a link, a file is shown by the way it was reached.
  EXPECT_EQ(Walk({"top/link.esq", "top"}).files, (Lines{"top/link.esq=a", "top/sub/b.esq=b"}));
}

// What cannot be read is named with the reason, and the walk goes on; a FIFO is never opened
// (which would wait for a writer); a link to nothing matters only under a wanted name.
TEST(FileTree, WhatCannotBeReadIsNamedAndPassed) {
  testsupport::TempDir dir;
  dir.Write("d/ok.esq", "k");
  ASSERT_EQ(mkfifo("d/pipe.esq", 0600), 0);
  fs::create_symlink("nowhere", "d/gone.esq");
  fs::create_symlink("nowhere", "d/gone.txt");

  Seen seen = Walk({"missing", "d"});
  EXPECT_EQ(seen.files, (Lines{"d/ok.esq=k"}));
  EXPECT_EQ(seen.failures, (Lines{"missing: No such file or directory", "d/gone.esq: No such file or directory",
                                  "d/pipe.esq: not a regular file"}));
}

TEST(FileTree, UnreadableDirectoryIsNamedAndPassed) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every directory";
  testsupport::TempDir dir;
  dir.Write("d/closed/x.esq", "x");
  dir.Write("d/open.esq", "o");
  ASSERT_EQ(chmod("d/closed", 0), 0);
  Seen seen = Walk({"d"});
  EXPECT_EQ(seen.files, (Lines{"d/open.esq=o"}));
  EXPECT_EQ(seen.failures, (Lines{"d/closed: Permission denied"}));
}

}  // namespace
