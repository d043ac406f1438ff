#pragma once
// What the fuzz targets that run the program on a file share: the file, in a directory of its
// own that is removed at exit (the process's current directory is left alone, so relative
// corpus paths keep working), and a host that nobody looks at.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/headless.h"

namespace fuzzsupport {

struct FuzzFile {
  std::filesystem::path host;
  std::string dos;  // its DOS name: C: is the host's root
};

// A new directory (in memory-backed /dev/shm when there is one: a file is written for every
// run) holding the file `name`; made once per target.
inline FuzzFile MakeFuzzFile(std::string_view tag, std::string_view name) {
  static std::vector<std::filesystem::path> made;
  std::error_code ec;
  auto root = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                             : std::filesystem::temp_directory_path();
  auto dir = root / ("vd_fuzz_" + std::string(tag) + "_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  if (made.empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const auto& d : made) std::filesystem::remove_all(d, ignored);
    });
  }
  made.push_back(dir);
  FuzzFile f{dir / std::string(name), "C:"};
  for (char c : f.host.string()) f.dos += c == '/' ? '\\' : c;
  return f;
}

// Nobody looks at the screen: no snapshot of it is taken for a present, which would cost most
// of the time of a run.
class UnseenHost : public headless::HeadlessHost {
 public:
  int PresentWaitMs() const override { return 1 << 20; }
};

}  // namespace fuzzsupport
