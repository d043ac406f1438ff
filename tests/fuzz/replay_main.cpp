// Replays a fuzz target's corpus: every file named, or every file in every folder named, once.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void RunOne(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto& entry : std::filesystem::directory_iterator(p))
        if (entry.is_regular_file()) { RunOne(entry.path()); ++count; }
    } else {
      RunOne(p);
      ++count;
    }
  }
  // An empty corpus is a mistake in the build, not a pass.
  if (count == 0) { std::fprintf(stderr, "no corpus files\n"); return 1; }
  std::printf("replayed %d inputs\n", count);
  return 0;
}
