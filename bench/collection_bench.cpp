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

#include "formats/bank_file.h"
#include "formats/esq_sysex.h"
#include "formats/sysex_bank.h"
#include "formats/syx_bank.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Patches to build the banks from: the real dumps' when they are there, else made up; every
// tenth bank repeats an earlier one under other names, so there are duplicates to find.
std::vector<formats::Patch> SourcePatches() {
  std::vector<formats::Patch> patches;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(VD_REALDATA, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    formats::SyxBank bank;
    if (!formats::ReadSyxBank(bytes, bank).ok()) continue;
    for (std::size_t p = 0; p < bank.count; ++p) {
      formats::Patch patch;
      std::memcpy(patch.bytes, bank.patches.data() + p * formats::patchSize, formats::patchSize);
      patches.push_back(patch);
    }
  }
  std::mt19937 random(1);
  while (patches.size() < 200) {
    formats::Patch patch;
    for (uint8_t& b : patch.bytes) b = static_cast<uint8_t>(random() & 0x7F);
    std::memcpy(patch.bytes, "RANDOM", 6);
    patches.push_back(patch);
  }
  return patches;
}

Bytes BankFile(int index, const std::vector<formats::Patch>& source, std::mt19937& random, std::string& ext) {
  Bytes data(formats::kBankDataSize);
  for (std::size_t p = 0; p < formats::kBankPatchCount; ++p) {
    formats::Patch patch = source[random() % source.size()];
    if (index % 10 != 0) patch.bytes[6 + random() % 96] ^= static_cast<uint8_t>(1 + random() % 7);
    patch.bytes[5] = static_cast<uint8_t>('A' + p % 26);
    std::memcpy(data.data() + p * formats::patchSize, patch.bytes, formats::patchSize);
  }
  switch (index % 5) {
    case 0: ext = ".ESQ"; return formats::WriteBankFile(data);
    case 1: ext = ".syx"; return formats::BuildFrame(0, formats::kAllProgramsDump, data);
    case 2: ext = ".MDX"; return formats::WriteSysexBank(data, formats::kMidiex);
    case 3: ext = ".BNK"; return formats::WriteSysexBank(data, formats::kEsqlib);
    default: {
      ext = ".syx";
      Bytes singles;
      for (std::size_t p = 0; p < formats::kBankPatchCount; ++p) {
        Bytes one = formats::BuildFrame(0, formats::kSingleProgramDump,
                                        std::span<const uint8_t>(data.data() + p * formats::patchSize, formats::patchSize));
        singles.insert(singles.end(), one.begin(), one.end());
      }
      return singles;
    }
  }
}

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

  std::vector<formats::Patch> source = SourcePatches();
  std::mt19937 random(7);
  std::vector<std::string> cat = {"cat"};
  std::uintmax_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    std::string ext;
    Bytes file = BankFile(i, source, random, ext);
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
