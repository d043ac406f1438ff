#include "platform/host/file_tree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Many files, each reached twice (by its name and by a link beside it that sorts after it, or
// by one that sorts before it): each is read once, however many the walk has met before it.
TEST(FileTree, EveryFileOnceAmongThousands) {
  testsupport::TempDir dir;
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    std::string n = std::to_string(10000 + i);
    dir.Write("m" + n + ".esq", n);
    fs::create_symlink("m" + n + ".esq", dir.path() / ((i % 2 ? "a" : "z") + n + ".esq"));
  }
  Seen seen = Walk({dir.path().string()});
  EXPECT_EQ(seen.files.size(), static_cast<std::size_t>(kFiles));
  EXPECT_TRUE(seen.failures.empty());
  std::sort(seen.files.begin(), seen.files.end());
  EXPECT_EQ(std::adjacent_find(seen.files.begin(), seen.files.end(),
                               [](const std::string& a, const std::string& b) { return a.substr(a.find('=')) == b.substr(b.find('=')); }),
            seen.files.end());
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

// A chain of `depth` directories "d" under `top` (made through descriptors: the whole path is
// far longer than PATH_MAX), a file "f.esq" holding its depth every `every` levels and, with
// `sides`, a directory "z" beside each next "d" holding "g.esq": the walk comes back to every
// level after the depths below it.
void MakeDeepTree(const std::string& top, int depth, int every, bool sides) {
  ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 1; level <= depth; ++level) {
    ASSERT_EQ(mkdirat(fd, "d", 0700), 0) << level;
    if (sides) {
      ASSERT_EQ(mkdirat(fd, "z", 0700), 0);
      int z = openat(fd, "z", O_RDONLY | O_DIRECTORY);
      int g = openat(z, "g.esq", O_WRONLY | O_CREAT, 0600);
      ASSERT_EQ(write(g, "g", 1), 1);
      close(g);
      close(z);
    }
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(next, 0) << level;
    close(fd);
    fd = next;
    if (level % every == 0) {
      int f = openat(fd, "f.esq", O_WRONLY | O_CREAT, 0600);
      std::string text = std::to_string(level);
      ASSERT_EQ(write(f, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      close(f);
    }
  }
  close(fd);
}

// Removes what MakeDeepTree made, from the bottom up, through descriptors.
void RemoveDeepTree(int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) return;
  for (const char* entry : {"f.esq", "g.esq"}) unlinkat(fd, entry, 0);
  RemoveDeepTree(fd, "d");
  RemoveDeepTree(fd, "z");
  close(fd);
  unlinkat(parent, name, AT_REMOVEDIR);
}

// Directories deeper than the longest path the system takes are searched all the same, as
// deep as they go, and so are those beside them at every level.
TEST(FileTree, DirectoriesDeeperThanAPathCanBeAreSearched) {
  testsupport::TempDir dir;
  const struct {
    const char* what;
    int depth, every;
    bool sides;
  } cases[] = {{"3000 levels", 3000, 100, false}, {"300 levels, each with a side directory", 300, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDeepTree("deep", c.depth, c.every, c.sides);
    Seen seen = Walk({"deep"});
    std::string path = "deep";
    Lines want;
    for (int level = 1; level <= c.depth; ++level) {
      if (c.sides) want.push_back(path + "/z/g.esq=g");
      path += "/d";
      if (level % c.every == 0) want.push_back(path + "/f.esq=" + std::to_string(level));
    }
    std::sort(want.begin(), want.end());
    std::sort(seen.files.begin(), seen.files.end());
    EXPECT_EQ(seen.files.size(), want.size());
    EXPECT_TRUE(seen.files == want);
    EXPECT_TRUE(seen.failures.empty()) << seen.failures.front().substr(0, 200);
    RemoveDeepTree(AT_FDCWD, "deep");
  }
}

}  // namespace
