#pragma once
// Helpers shared by the test programs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh temporary directory that is the process's current directory while the object lives.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file (creating parent folders) relative to the directory.
  void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  void Write(const std::string& relative, const std::string& text) const;
  std::vector<uint8_t> Read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);

// The read end of a pipe that nothing is ever written to: a descriptor that never becomes
// readable. It stays open for the life of the test program.
int QuietDescriptor();

// ../shared/realdata beside the source tree, when it is there.
std::optional<std::filesystem::path> RealDataDir();

}  // namespace testsupport
