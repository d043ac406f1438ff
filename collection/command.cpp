#include "collection/command.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "collection/collection.h"
#include "collection/diff.h"
#include "collection/listing.h"
#include "config/settings.h"
#include "platform/dos/dos.h"
#include "platform/host/file_tree.h"
#include "platform/host/program_flags.h"
#include "platform/machine/fault.h"

namespace collection {

namespace {

constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kWrongUse = 2;
constexpr int kSame = 0;  // --diff, as cmp and diff answer
constexpr int kDiffer = 1;

int WrongUse(const Write& err, const std::string& what) {
  err(host::UsageLine({"vdesq", "", ""}, what));
  return kWrongUse;
}
int WrongUse(std::string& err, const std::string& what) {
  return WrongUse([&](std::string_view text) { err += text; }, what);
}

// The bank directory of the configuration as a Linux path; "." when it is the current one.
bool DefaultPath(std::string& path, const Write& err) {
  try {
    config::UseUserConfiguration(true, false);
    config::LoadSettings();
  } catch (const RuntimeFault& fault) {
    err("vdesq: " + (fault.detail.empty() ? "the configuration cannot be read" : fault.detail) + "\n");
    return false;
  }
  if (config::settings.bankPath.empty()) {
    path.assign(1, '.');
    return true;
  }
  char host[4096];
  if (!dos::HostPathOf(config::settings.bankPath.c_str(), host, sizeof host)) {
    err("vdesq: the bank directory " + config::settings.bankPath.str() + " is on no drive\n");
    return false;
  }
  // The current directory (the default when nothing is configured) is shown as names alone.
  std::error_code ec;
  path = std::filesystem::equivalent(host, ".", ec) ? "." : host;
  return true;
}

// A path that names nothing as Linux spells it may be a name as the programs take names (any
// case, "\" between folders, a drive letter, a short name): then what that reaches is searched.
std::string Reachable(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) return path;
  char host[4096];
  if (!dos::HostPathOf(path.c_str(), host, sizeof host) || !std::filesystem::exists(host, ec)) return path;
  return host;
}

// "FILE NN NAME": the file as one would type it, the patch number, the name as shown.
std::string Place(const std::string& file, std::size_t number, const formats::Patch& patch) {
  std::string shownNumber = std::to_string(number);
  if (shownNumber.size() < 2) shownNumber.insert(0, 1, ' ');
  std::string line = ShownPath(file) + " " + shownNumber;
  std::string name = ShownName(patch);
  if (!name.empty()) line += " " + name;
  return line;
}

// Each group as soon as it is put together, so that the report is never held whole: the files
// that hold the same bank first, then the groups of patches; in a group of one name the
// places of each sound under it.
void PrintGroups(const PatchPrints& prints, const std::vector<std::vector<uint32_t>>& sameBanks,
                 const std::vector<Group>& groups, bool byName, const Write& out) {
  std::string text;
  bool first = true;
  auto begin = [&] {
    text.assign(first ? "" : "\n");
    first = false;
  };
  // One place to a line; a large group goes out in pieces.
  auto place = [&](const char* indent, uint32_t i) {
    text += indent;
    prints.AppendPlace(prints.At(i), text);
    text += '\n';
    if (text.size() >= 65536) {
      out(text);
      text.clear();
    }
  };
  for (const auto& files : sameBanks) {
    begin();
    std::size_t count = prints.Count(files.front());
    text += std::to_string(files.size()) + " files hold the same bank (" + std::to_string(count) +
            (count == 1 ? " patch" : " patches") + "):\n";
    for (uint32_t file : files) text += "  " + ShownPath(prints.File(file)) + "\n";
    out(text);
  }
  for (const Group& group : groups) {
    begin();
    text += std::to_string(group.count) + " patches";
    if (!byName) {
      text += ", one sound:\n";
      for (uint32_t i = group.first; i < group.first + group.count; ++i) place("  ", i);
      out(text);
      continue;
    }
    text += " named \"" + ShownName(prints.At(group.first)) + "\", " + std::to_string(group.sounds) + " sounds:\n";
    uint32_t sound = 0;
    for (uint32_t i = group.first; i < group.first + group.count;) {
      uint32_t end = i + 1;
      while (end < group.first + group.count && SameSound(prints.At(i), prints.At(end))) ++end;
      text += "  sound " + std::to_string(++sound) + ", " + std::to_string(end - i) + (end - i == 1 ? " place:\n" : " places:\n");
      for (; i < end; ++i) place("    ", i);
    }
    out(text);
  }
}

// One side of --diff: a bank file, or one patch of it ("hits.esq:12", or a file of one patch).
struct Operand {
  FileBank bank;
  std::size_t number = 0;  // the patch compared, 1 to 40; 0 for the whole bank
};

// The patch number after the last ":", when there is one and no file has the whole name.
std::size_t PatchNumberOf(const std::string& arg, std::string& path) {
  path = arg;
  std::size_t colon = arg.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == arg.size() || arg.size() - colon > 4) return 0;
  for (std::size_t i = colon + 1; i < arg.size(); ++i)
    if (arg[i] < '0' || arg[i] > '9') return 0;
  std::error_code ec;
  if (std::filesystem::exists(Reachable(arg), ec)) return 0;
  path = arg.substr(0, colon);
  return static_cast<std::size_t>(std::stoul(arg.substr(colon + 1)));
}

// False, with the line for standard error, when the file cannot be read as a bank or holds no
// such patch.
bool ReadOperand(const std::string& arg, Operand& side, std::string& err) {
  std::string path;
  std::size_t number = PatchNumberOf(arg, path);
  bool numbered = path.size() != arg.size();
  std::string shown = ShownPath(path);
  if (numbered && (number < 1 || number > formats::kBankPatchCount)) {
    err += "vdesq: " + ShownPath(arg) + ": patches are numbered 1 to 40\n";
    return false;
  }
  std::string reached = Reachable(path);
  std::error_code ec;
  if (std::filesystem::is_directory(reached, ec)) {
    err += "vdesq: " + shown + ": a directory, not a bank file\n";
    return false;
  }
  bool read = false;
  std::string reason = "cannot be read";
  host::FileTreeVisit visit;
  visit.wanted = [](std::string_view) { return true; };
  visit.file = [&](const std::string&, std::span<const uint8_t> bytes) {
    read = ReadAnyBank(path, bytes, side.bank, reason);
  };
  visit.failed = [&](const std::string&, std::string_view why) { reason = why; };
  const std::string paths[] = {reached};
  host::WalkFileTree(paths, ReadLimit(), visit);
  if (!read) {
    err += "vdesq: " + shown + ": " + reason + "\n";
    return false;
  }
  if (numbered && number > side.bank.count) {
    err += "vdesq: " + shown + " holds " + std::to_string(side.bank.count) + " patch" +
           (side.bank.count == 1 ? "" : "es") + ", no patch " + std::to_string(number) + "\n";
    return false;
  }
  side.number = numbered ? number : side.bank.count == 1 ? 1 : 0;
  return true;
}

int RunDiff(std::span<const std::string> args, std::string& out, std::string& err) {
  std::vector<std::string> names;
  for (const std::string& arg : args) {
    if (arg.size() >= 2 && arg[0] == '-') return WrongUse(err, "unknown option " + arg);
    names.push_back(arg);
  }
  if (names.size() != 2) return WrongUse(err, "--diff compares two files: --diff A B");
  Operand a, b;
  if (!ReadOperand(names[0], a, err) || !ReadOperand(names[1], b, err)) return kWrongUse;
  if ((a.number == 0) != (b.number == 0))
    return WrongUse(err, "--diff compares a patch with a patch (FILE:NUMBER) or a bank with a bank");
  std::vector<std::string> lines = a.number ? PatchDifferences(a.bank.patches[a.number - 1], b.bank.patches[b.number - 1])
                                            : BankDifferences(a.bank, b.bank);
  for (const std::string& line : lines) out += line + "\n";
  return lines.empty() ? kSame : kDiffer;
}

// Each file under the paths listed, one after another with a blank line between; status 0 when
// every one could be, 1 when one could not.
int RunList(std::span<const std::string> args, std::string& out, std::string& err) {
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    if (arg.size() >= 2 && arg[0] == '-') return WrongUse(err, "unknown option " + arg);
    paths.push_back(Reachable(arg));
  }
  if (paths.empty()) return WrongUse(err, "--list needs a file");
  bool all = true, first = true;
  host::FileTreeVisit visit;
  visit.wanted = [](std::string_view name) { return IsListedFileName(name); };
  visit.file = [&](const std::string& shown, std::span<const uint8_t> bytes) {
    bool listed = false;
    std::string text = ListFile(shown, bytes, listed);
    out += (first ? "" : "\n") + text;
    first = false;
    all = all && listed;
  };
  visit.failed = [&](const std::string& shown, std::string_view reason) {
    err += "vdesq: " + ShownPath(shown) + ": " + std::string(reason) + "\n";
    all = false;
  };
  host::WalkFileTree(paths, ListReadLimit(), visit);
  return all ? kFound : kNothingFound;
}

}  // namespace

bool IsCollectionCommand(std::string_view first) {
  return first == "--find" || first == "--duplicates" || first == "--same-name" || first == "--diff" ||
         first == "--list";
}

int RunCollectionCommand(std::span<const std::string> args, const Write& out, const Write& err) {
  if (!args.empty() && (args[0] == "--diff" || args[0] == "--list")) {
    std::string said, problems;
    int status = args[0] == "--diff" ? RunDiff(args.subspan(1), said, problems) : RunList(args.subspan(1), said, problems);
    err(problems);
    out(said);
    return status;
  }
  bool find = false, duplicates = false, sameName = false;
  std::string pattern;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      paths.push_back(Reachable(arg));
    } else if (arg == "--find") {
      if (i + 1 >= args.size()) return WrongUse(err, "--find needs a value");
      find = true;
      pattern = args[++i];
    } else if (arg == "--duplicates") {
      duplicates = true;
    } else if (arg == "--same-name") {
      sameName = true;
    } else {
      return WrongUse(err, "unknown option " + arg);
    }
  }
  if (find && (duplicates || sameName)) return WrongUse(err, "--find goes alone, without --duplicates");
  if (!find && !duplicates && !sameName) return WrongUse(err, "--find or --duplicates, please");

  if (paths.empty()) {
    std::string path;
    if (!DefaultPath(path, err)) return kWrongUse;
    paths.push_back(path);
  }
  BankVisit visit;
  visit.problem = [&](const std::string& line) { err("vdesq: " + line + "\n"); };
  if (find) {
    bool any = false;
    visit.bank = [&](const std::string& file, const FileBank& bank) {
      for (std::size_t p = 0; p < bank.count; ++p) {
        if (!NameMatches(pattern, bank.patches[p])) continue;
        out(Place(file, p + 1, bank.patches[p]) + "\n");
        any = true;
      }
    };
    EachBankFile(paths, visit);
    return any ? kFound : kNothingFound;
  }
  PatchPrints prints;
  visit.bank = [&](const std::string& file, const FileBank& bank) { prints.Add(file, bank); };
  EachBankFile(paths, visit);
  // Copies of one bank are one group of files; their patches count once among the patches.
  std::vector<std::vector<uint32_t>> sameBanks;
  if (!sameName) {
    sameBanks = prints.SameBanks();
    prints.LeaveOut(sameBanks);
  }
  std::vector<Group> groups = sameName ? prints.NameGroups() : prints.SoundGroups();
  PrintGroups(prints, sameBanks, groups, sameName, out);
  return groups.empty() && sameBanks.empty() ? kNothingFound : kFound;
}

}  // namespace collection
