#pragma once
// vdesq's commands over a whole collection of bank files, run from the command line without a
// terminal:
//   vdesq --find PATTERN [PATH...]          every patch whose name matches, one line each
//   vdesq --duplicates [--same-name] [PATH...]
//                                           the same sound in several places (or, with
//                                           --same-name, one name on different sounds)
//   vdesq --diff A B                        what differs between two patches (FILE:NUMBER, or
//                                           a file of one patch) or two banks
// Without a PATH the configured bank directory is searched, else the current directory.
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace collection {

// Whether the first argument starts one of these commands.
bool IsCollectionCommand(std::string_view firstArgument);

// Where the commands write: text that goes out at once.
using Write = std::function<void(std::string_view text)>;

// Runs the command given by the arguments after the program's name. What it finds goes to
// `out` as it is found (the groups of the same sound once every file has been read); the files
// it skips, and why, and a wrong command line go to `err`. The exit status: 0
// when something was found, 1 when nothing was, 2 when the command line is wrong or the
// configuration cannot be read; for --diff 0 when the two are the same, 1 when they differ, 2
// for a wrong command line or a file that cannot be read, as cmp and diff answer.
int RunCollectionCommand(std::span<const std::string> args, const Write& out, const Write& err);

}  // namespace collection
