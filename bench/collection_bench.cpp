// vdesq --find and --duplicates over a whole collection, beside cat of the same files in the
// same run: COUNT bank files of 40 patches (every kind the programs read: bank files, .syx
// all-programs dumps and runs of 40 single-program dumps, MIDIex and ESQLib banks) in ten
// folders; each command is run RUNS times after one run that warms the file cache, and the
// median wall time is shown.
//
// Usage: vd_bench_collection BIN_DIR [COUNT [RUNS]]   (BIN_DIR holds vdesq; 1000 and 7 unless
// told)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bank_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Wall time of one run of the command, its output to /dev/null; -1 when it could not run or
// ended with a status other than `status`.
double Run(const std::vector<std::string>& argv, int status) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Clock::time_point t0 = Clock::now();
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == status ? seconds : -1;
}

double Median(const std::vector<std::string>& argv, int status, int runs) {
  if (Run(argv, status) < 0) return -1;  // warms the cache
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double t = Run(argv, status);
    if (t < 0) return -1;
    times.push_back(t);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIN_DIR [COUNT [RUNS]]\n", argv[0]);
    return 2;
  }
  std::string vdesq = (fs::path(argv[1]) / "vdesq").string();
  int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  int runs = argc > 3 ? std::atoi(argv[3]) : 7;
  char tmpl[] = "/tmp/vdbench-collection-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  fs::path root = fs::path(tmpl) / "banks";

  std::vector<formats::Patch> source = bench::SourcePatches(VD_REALDATA);
  std::mt19937 random(7);
  std::vector<std::string> cat = {"cat"};
  std::uintmax_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    std::string ext;
    bench::Bytes file = bench::BankFile(i, source, random, ext);
    fs::path dir = root / ("folder" + std::to_string(i % 10));
    fs::create_directories(dir);
    fs::path name = dir / ("bank" + std::to_string(i) + ext);
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    cat.push_back(name.string());
    bytes += file.size();
  }
  std::printf("%d bank files, %d patches, %.1f MB, under %s\n", count, count * 40, bytes / 1e6, root.c_str());

  double catTime = Median(cat, 0, runs);
  std::printf("  %-42s %8.1f ms\n", "cat of the same files", catTime * 1e3);
  struct Command {
    const char* label;
    std::vector<std::string> argv;
    int status;
  } commands[] = {
      {"vdesq --find PIANO", {vdesq, "--find", "PIANO", root.string()}, 0},
      {"vdesq --find 'S*R?' (a mask)", {vdesq, "--find", "S*R?", root.string()}, 0},
      {"vdesq --duplicates", {vdesq, "--duplicates", root.string()}, 0},
      {"vdesq --duplicates --same-name", {vdesq, "--duplicates", "--same-name", root.string()}, 0},
  };
  int status = 0;
  for (const Command& c : commands) {
    double t = Median(c.argv, c.status, runs);
    if (t < 0) {
      std::printf("  %-42s failed to run\n", c.label);
      status = 1;
      continue;
    }
    std::printf("  %-42s %8.1f ms  (%.1f x cat)\n", c.label, t * 1e3, catTime > 0 ? t / catTime : 0.0);
  }
  fs::remove_all(tmpl);
  return status;
}
