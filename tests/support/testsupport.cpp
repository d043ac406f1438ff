/*
 * Gives tests a temporary directory of their own, file helpers, a descriptor that stays silent and
 * the location of optional real data. TempDir changes the working directory of the whole process
 * while it lives and restores it at the end, so nested objects must be destroyed in reverse order.
 */
#include "tests/support/testsupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  previous_ = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / "vdtest-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so tmpl holds the real name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  // Errors go into ec because a destructor must not throw.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  // Restore write permission that a test may have taken away, then remove everything.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Done before the iterator advances, since advancing is what opens a subdirectory and needs
    // its permissions.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> TempDir::Read(const std::string& relative) const { return ReadBytes(path_ / relative); }

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int QuietDescriptor() {
  // The write end stays open and unused in fds[1], so the read end neither gets data nor reaches
  // end of file. All callers share the one pipe.
  static int fds[2] = {-1, -1};
  if (fds[0] < 0 && pipe(fds) != 0) throw std::runtime_error("pipe failed");
  return fds[0];
}

std::optional<std::filesystem::path> RealDataDir() {
  const char* src = std::getenv("VD_SOURCE_DIR");
  std::filesystem::path base = src ? std::filesystem::path(src) : std::filesystem::current_path();
  // With VD_SOURCE_DIR=/work/vd this gives /work/shared/realdata, a sibling of the source
  // directory.
  auto dir = base.parent_path() / "shared" / "realdata";
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return dir;
  return std::nullopt;
}

}  // namespace testsupport
