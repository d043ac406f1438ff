#pragma once
// The files under paths given on a command line: each path a file or a directory searched
// through, for tools that read a whole collection of files and write nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace host {

struct FileTreeVisit {
  // Whether a file met inside a directory is wanted, by its name alone (a file named on the
  // command line always is).
  std::function<bool(std::string_view name)> wanted;
  // A wanted regular file and its first bytes (at most the walk's read limit). `shown` is the
  // path as the user would reach it: the path given, then the names below it.
  std::function<void(const std::string& shown, std::span<const uint8_t> bytes)> file;
  // A path given, or a wanted file or a directory met, that cannot be read, and why.
  std::function<void(const std::string& shown, std::string_view reason)> failed;
};

// Visits the paths in the order given; a directory's entries in byte order of their names,
// its subdirectories searched as they come. Symbolic links are followed, yet every directory
// and every file is visited once however many ways lead to it, so a link that leads back up
// the tree ends there. Names starting with "." inside directories are passed over, as the
// programs' listings hide them. Nothing is written; a FIFO or device is never opened. Each
// directory is reached from the one above it by name (through its descriptor), so a tree of
// any depth is searched, paths far beyond PATH_MAX included; one that cannot be entered is
// named (`failed`).
void WalkFileTree(std::span<const std::string> paths, std::size_t readLimit, const FileTreeVisit& visit);

}  // namespace host
