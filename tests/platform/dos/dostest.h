#pragma once
// A temporary directory that is drive C: (and the current directory) for each test.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "tests/support/testsupport.h"

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", tmp.path().c_str());
    dos::ResetForTests();
  }
  void TearDown() override {
    dos::ResetForTests();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", nullptr);
  }
  bool HostExists(const std::string& relative) const {
    std::error_code ec;
    return std::filesystem::symlink_status(tmp.path() / relative, ec).type() !=
           std::filesystem::file_type::not_found;
  }
  std::string Text(const std::string& relative) const {
    auto b = tmp.Read(relative);
    return std::string(b.begin(), b.end());
  }
  // Host names in a directory of the temporary tree.
  std::set<std::string> HostNames(const std::string& relative = ".") const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path() / relative))
      names.insert(e.path().filename().string());
    return names;
  }
  // Reads a whole (small) file through the DOS layer.
  std::string ReadThroughDos(const char* name) {
    uint16_t h = 0;
    if (dos::Open(name, dos::kReadAccess, h) != dos::kOk) return "<not opened>";
    char buf[512];
    uint16_t done = 0;
    EXPECT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
    EXPECT_EQ(dos::Close(h), dos::kOk);
    return std::string(buf, done);
  }
  std::string HostPath(const char* name) {
    char out[4096];
    return dos::HostPathOf(name, out, sizeof out) ? std::string(out) : std::string("<none>");
  }

  // The ways a replacement's data file is made: unnamed and linked in at the end (file systems
  // with unnamed files), unnamed and copied into a named one where linking it is refused, and
  // named from the start (file systems without them).
  enum class Temporaries { kUnnamed, kUnnamedNotLinked, kNamed };
  static constexpr Temporaries kEveryWay[] = {Temporaries::kUnnamed, Temporaries::kUnnamedNotLinked,
                                              Temporaries::kNamed};
  static const char* NameOf(Temporaries t) {
    return t == Temporaries::kUnnamed ? "unnamed" : t == Temporaries::kNamed ? "named" : "unnamed, not linked";
  }
  // Until the next ResetForTests.
  static void Use(Temporaries t) {
    dos::internal::state.unnamedTemporaries = t != Temporaries::kNamed;
    if (t == Temporaries::kUnnamedNotLinked) dos::internal::linkUnnamed = [](int, const char*) { return ENOENT; };
  }

  testsupport::TempDir tmp;
};
