#include "shell/backup.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "collection/collection.h"
#include "collection/listing.h"
#include "commands/sequence_menu.h"
#include "config/settings.h"
#include "formats/bank_formats.h"
#include "formats/device_inquiry.h"
#include "formats/sequence_file.h"
#include "library/transfers.h"
#include "midi/midi.h"
#include "platform/dos/dos.h"
#include "platform/host/file_tree.h"
#include "platform/host/program_flags.h"
#include "shell/probe.h"
#include "synth/sim_transport.h"
#include "toolbox/dosfile.h"
#include "toolbox/textutil.h"

namespace shell {

namespace {

constexpr int kPrograms = static_cast<int>(formats::kBankPatchCount);
constexpr int kMostBeside = 99;  // names stem_01 ... stem_99 after the stem itself
// The most of a file a restore reads: a sequence file as large as a size count can announce,
// and one byte past it.
constexpr std::size_t kLargestSequenceFile =
    formats::kSequenceDataOffset + formats::kSequencerAreaSize + 0xFFFF + 1;

const BackupIo* io = nullptr;
std::string reported;  // what the transfer's report said: its message, and the cause under it

void Err(const std::string& text) { io->err(text); }

void Report(std::string_view message) {
  if (!reported.empty()) reported += " ";
  reported += message;
}
void ReportWithCause(std::string_view message, std::string_view cause) {
  Report(message);
  if (!cause.empty()) Report(cause);
}

// The transfer's report, taken as text; empty when it had nothing to say.
std::string TakeReport() {
  midi::MidiTimeoutReport();
  std::string text;
  text.swap(reported);
  return text;
}

// Progress on standard error: a line that grows, or a bar drawn again in place.
struct Progress {
  std::string what;
  int shown = -1;
  void Begin(std::string text) {
    what = std::move(text);
    shown = -1;
    Err(io->bar ? "\r" + what : what);
  }
  void Step(int done, int total) {
    if (!io->bar || total <= 0) return;
    constexpr int kWidth = 20;
    int filled = done * kWidth / total;
    if (filled == shown) return;
    shown = filled;
    Err("\r" + what + " [" + std::string(static_cast<std::size_t>(filled), '#') +
        std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] " + std::to_string(done) + "/" +
        std::to_string(total));
  }
  void End(std::string_view word) {
    // The bar's rest is blanked: the line ends as the plain one does.
    std::string text = io->bar ? "\r" + what + " " + std::string(word) + "\x1b[K\n" : " " + std::string(word) + "\n";
    Err(text);
  }
};
Progress progress;

// The model's name in a file name: esq1, esqm, sq80.
constexpr const char* kModelStems[] = {"esq1", "esqm", "sq80"};
constexpr const char* kModelNames[] = {"ESQ-1", "ESQ-M", "SQ-80"};
constexpr uint8_t kEsqM = 1;

// The command line: one plain argument, --port PORT, and for a restore --yes.
struct Arguments {
  std::string target;
  bool targetGiven = false;
  std::string port;
  bool portGiven = false;
  bool yes = false;
};

bool ReadArguments(std::span<const std::string> args, bool restore, Arguments& a) {
  std::string wrong;
  for (std::size_t i = 0; i < args.size() && wrong.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--port") {
      if (i + 1 == args.size()) wrong = "--port needs a port";
      else if (a.portGiven) wrong = "--port is given twice";
      else a.port = args[++i], a.portGiven = true;
    } else if (arg == "--yes" && restore) {
      a.yes = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      wrong = "unknown option " + toolbox::ShellWord(arg);
    } else if (a.targetGiven) {
      wrong = restore ? "--restore takes one file" : "--backup takes one directory";
    } else {
      a.target = arg;
      a.targetGiven = true;
    }
  }
  if (wrong.empty() && restore && !a.targetGiven) wrong = "--restore needs the file to send";
  if (wrong.empty()) return true;
  Err(host::UsageLine({"vdesq", "", ""}, wrong));
  return false;
}

// The synthesizer as --probe finds it, its card left open; the settings then take the model
// and channel it answered with (said when VDESQ.CNF has others). False when none answered:
// each port's finding was told.
bool FindSynthesizer(const Arguments& a, const std::string& procRoot, std::string& port) {
  ProbeOutput probeOut{io->err, io->err};
  synth::RegisterSimTransport(static_cast<uint8_t>(config::settings.midiChannel - 1));
  std::string none;
  std::vector<std::string> ports = PortsToProbe(a.portGiven ? a.port.c_str() : nullptr, procRoot, none);
  if (ports.empty()) {
    Err("vdesq: " + none);
    return false;
  }
  // The programs come whole right after: the probe need not ask for them as well.
  for (const std::string& p : ports) {
    PortFinding found = ProbePort(p, probeOut, true, false);
    if (!found.answered) {
      Err("vdesq: " + found.text);
      continue;
    }
    port = p;
    Err("vdesq: " + found.text.substr(0, found.text.find('\n') + 1));
    uint8_t model = ConfiguredModelOf(found.model);
    int channel = found.result.channel;
    if (model != config::settings.synthModel || channel != config::settings.midiChannel) {
      uint8_t had = std::min<uint8_t>(config::settings.synthModel, 2);
      Err(std::string("vdesq: using the ") + kModelNames[model] + " on MIDI channel " + std::to_string(channel) +
          " that answered; VDESQ.CNF says " + kModelNames[had] + " on channel " +
          std::to_string(config::settings.midiChannel) + "\n");
    }
    config::settings.synthModel = model;
    config::settings.midiChannel = static_cast<uint16_t>(channel);
    return true;
  }
  return false;
}

// The first bytes of a file (at most `limit`), read as --find and vdxlat read it; false with why.
bool ReadFileBytes(const std::string& name, std::size_t limit, std::vector<uint8_t>& bytes, std::string& why) {
  bool read = false;
  host::FileTreeVisit visit;
  visit.wanted = [](std::string_view) { return false; };
  visit.file = [&](const std::string&, std::span<const uint8_t> b) {
    bytes.assign(b.begin(), b.end());
    read = true;
  };
  visit.failed = [&](const std::string&, std::string_view reason) { why = reason; };
  std::string path = toolbox::HostPath(name);
  host::WalkFileTree(std::span<const std::string>(&path, 1), limit, visit);
  if (!read && why.empty()) why = "not a file";
  return read;
}

// "FIRST ... LAST": the names of the first and last patches.
std::string NameRange(const formats::Patch* patches, std::size_t count) {
  if (count == 0) return "";
  std::string first = collection::ShownName(patches[0]);
  if (count == 1) return " (" + first + ")";
  return " (" + first + " ... " + collection::ShownName(patches[count - 1]) + ")";
}

// The n-th name for a file of a backup: NAME itself, then NAME_01 ... (as a sequence receive
// names the file beside one it must not replace).
std::string NumberedName(const std::string& name, int n) {
  return n == 0 ? name : commands::NameBeside(name, n);
}

// Writes `bytes` under the first free name of the directory, NumberedName from `n` on, whose
// number leaves `sibling` (when given) free too; `n` is left at the one written. A file
// already there, in any case, is never replaced. The name written, or empty with why not.
std::string WriteUnderFreeName(const std::string& dir, const std::string& name, std::span<const uint8_t> bytes,
                               int& n, std::string& why, const std::string& sibling = {}) {
  for (; n <= kMostBeside; ++n) {
    std::string file = NumberedName(name, n);
    toolbox::Str70 other(dir + NumberedName(sibling, n));
    if (!sibling.empty() && toolbox::FileExists(other)) continue;
    toolbox::DosResult r = toolbox::WriteNewFile(dir + file, bytes);
    if (!r) return dir + file;
    if (r == toolbox::ResultOf(dos::kFileExists)) continue;
    why = toolbox::ErrorWords(r);
    return {};
  }
  why = "every name up to " + NumberedName(name, kMostBeside) + " is taken";
  return {};
}

// Where a backup goes: the directory as DOS names start with it (empty: the current one), and
// how its files are shown.
struct Destination {
  std::string dir;    // "" or ending in a separator
  bool shownAsHost = false;  // the configured bank directory: files shown by their Linux paths
  std::string Shown(const std::string& file) const {
    return collection::ShownPath(shownAsHost ? toolbox::HostPath(file) : file);
  }
};

bool ChooseDestination(const Arguments& a, Destination& d) {
  std::string dir = a.targetGiven ? a.target : config::settings.bankPath.str();
  if (dir == "." || dir == "./") dir.clear();  // the current directory: names alone
  d.shownAsHost = !a.targetGiven && !dir.empty();
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  d.dir = dir;
  if (dir.empty()) return true;
  std::error_code ec;
  if (std::filesystem::is_directory(toolbox::HostPath(dir), ec)) return true;
  Err("vdesq: " + collection::ShownPath(a.targetGiven ? a.target : toolbox::HostPath(dir)) + ": no such directory\n");
  return false;
}

// The programs of the backup into a bank file (or, when not all came, the ones that did into a
// .syx of single programs), read back and checked. False when anything failed.
bool BackUpPrograms(const Destination& d, const std::string& stem, int& n, bool sequencesToo) {
  formats::Patch patches[kPrograms];
  std::string model = kModelNames[config::settings.synthModel];
  progress.Begin("Receiving the " + model + "'s 40 programs...");
  midi::MidiPrepare();
  midi::SendKeyCodes(midi::KeyCodeUse::kPrograms);
  library::ProgramsRead read = library::ReadAllPrograms(patches, [](int got) { progress.Step(got, kPrograms); });
  bool timedOut = midi::MidiTimedOut();
  std::string failure = TakeReport();
  bool whole = read.received == kPrograms && !read.shortened && !read.dataError && !read.aborted && !timedOut;
  progress.End(whole ? "done" : "failed");
  int kept = read.shortened ? 0 : read.received;
  if (!whole) {
    if (read.dataError || read.shortened) {
      failure = std::string(midi::kMidiDataErrorText) + " " + midi::MidiDataErrorCause(read.otherChannel);
      if (read.framed && !read.shortened && read.received < kPrograms)
        failure = "MIDI data error in patch " + std::to_string(read.received + 1) + ". " +
                  midi::MidiDataErrorCause(read.otherChannel);
    }
    if (failure.empty()) failure = std::string(midi::kMidiTimeoutText);
    Err("vdesq: programs: " + failure + "\n");
    if (kept == 0) {
      Err("vdesq: no program came whole: no program file was saved\n");
      return false;
    }
  }
  // A whole bank as this system's bank file; what came of a bank cut short as the single
  // programs of a .syx, a file that holds just what came.
  formats::BankImage image;
  image.count = static_cast<std::size_t>(kept);
  image.patches.resize(image.count * formats::patchSize);
  for (int p = 0; p < kept; ++p)
    std::memcpy(image.patches.data() + p * formats::patchSize, patches[p].bytes, formats::patchSize);
  std::string name = whole ? stem + ".esq" : stem + "-part.syx";
  uint8_t channel = static_cast<uint8_t>(config::settings.midiChannel - 1);
  std::vector<uint8_t> bytes;
  if (whole) {
    bytes = formats::BankFormatOfName(name)->write(image, channel);
  } else {
    for (int p = 0; p < kept; ++p) {
      std::vector<uint8_t> dump = formats::BuildFrame(channel, formats::kSingleProgramDump, patches[p].bytes);
      bytes.insert(bytes.end(), dump.begin(), dump.end());
    }
  }
  std::string why;
  // The sequence file of the backup takes the same number in its name.
  std::string file = WriteUnderFreeName(d.dir, name, bytes, n, why, sequencesToo ? stem + ".vqa" : std::string());
  if (file.empty()) {
    Err("vdesq: " + d.Shown(d.dir + name) + ": " + why + ": the programs were not saved\n");
    return false;
  }
  // Read back as Bank Load reads it: the same patches, as many as came.
  std::vector<uint8_t> back;
  collection::FileBank bank;
  bool same = ReadFileBytes(file, collection::ReadLimit(), back, why) && collection::ReadAnyBank(file, back, bank, why);
  if (same && bank.count != image.count) why = std::to_string(bank.count) + " programs read back", same = false;
  for (std::size_t p = 0; same && p < bank.count; ++p)
    if (std::memcmp(bank.patches[p].bytes, patches[p].bytes, formats::patchSize) != 0) {
      why = "program " + std::to_string(p + 1) + " reads back otherwise";
      same = false;
    }
  if (!same) {
    Err("vdesq: " + d.Shown(file) + ": the check failed: " + why + "\n");
    return false;
  }
  std::string what = whole ? "40 programs" : std::to_string(kept) + " of 40 programs, all that came";
  io->out(d.Shown(file) + "  " + what + NameRange(bank.patches.data(), bank.count) + "\n");
  if (!whole) Err("vdesq: " + d.Shown(file) + " holds the " + std::to_string(kept) + " programs that came whole\n");
  return whole;
}

// "1,506".
std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), 1, ',');
  return digits;
}

// The sequencer memory (all sequences) into a sequence file, read back and checked. A dump
// that did not come whole and clean, or disagrees with its count, is kept under a name that
// says so. False when anything failed.
bool BackUpSequences(const Destination& d, const std::string& stem, int& n) {
  progress.Begin("Receiving the " + std::string(kModelNames[config::settings.synthModel]) + "'s sequences...");
  midi::MidiPrepare();
  midi::SendKeyCodes(midi::KeyCodeUse::kSequencer);
  formats::SequenceKind kind = formats::SequenceKindFor(true, config::settings.synthModel);
  midi::SendRequest(kind.requestType);
  commands::SequenceDump dump = commands::ReadSequenceDump(kind.kind, nullptr);
  bool timedOut = midi::MidiTimedOut();
  if (!timedOut) midi::SendKeyCodes(midi::KeyCodeUse::kSequencer);
  std::string failure = TakeReport();
  bool whole = dump.Keep() && dump.end == midi::MidiRead::kEnded;
  bool countHolds = dump.CountHolds(kind.kind);
  progress.End(whole && countHolds ? "done" : "failed");
  if (!whole || !countHolds) {
    if (dump.end == midi::MidiRead::kDataError) failure = std::string(midi::kMidiDataErrorText) + " " + midi::MidiDataErrorCause(0);
    else if (whole) failure = "the data (" + Grouped(dump.data.size()) + " bytes) disagree with the size message's count (" +
                               Grouped(commands::AnnouncedBytes(dump.count)) + ")";
    if (failure.empty()) failure = std::string(midi::kMidiTimeoutText);
    Err("vdesq: sequences: " + failure + "\n");
    if (!dump.Keep()) {
      Err("vdesq: no sequence data came: no sequence file was saved\n");
      return false;
    }
  }
  formats::SequenceFileParts parts;
  parts.kind = kind.kind;
  parts.sizeCount = dump.count;
  parts.data = dump.data;
  std::vector<uint8_t> bytes = formats::BuildSequenceFile(parts);
  bool sure = whole && countHolds;
  std::string name = stem + (sure ? ".vqa" : whole ? "-doubtful.vqa" : "-part.vqa");
  std::string why;
  std::string file = WriteUnderFreeName(d.dir, name, bytes, n, why);
  if (file.empty()) {
    Err("vdesq: " + d.Shown(d.dir + name) + ": " + why + ": the sequences were not saved\n");
    return false;
  }
  // Read back as Sequence Transmit and vdxlat read it: the same count and data.
  std::vector<uint8_t> back;
  formats::SequenceFileParts read;
  bool same = ReadFileBytes(file, kLargestSequenceFile, back, why);
  if (same && !formats::ReadSequenceFile(back, read).ok()) why = "it is no sequence file", same = false;
  if (same && (read.kind != parts.kind || read.sizeCount != parts.sizeCount || read.data != parts.data))
    why = "it reads back otherwise", same = false;
  if (!same) {
    Err("vdesq: " + d.Shown(file) + ": the check failed: " + why + "\n");
    return false;
  }
  std::string what = "all sequences, " + collection::DataAgainstCount(read.kind, read.data.size(), read.sizeCount);
  if (!sure) what += whole ? " (doubtful)" : " (incomplete)";
  io->out(d.Shown(file) + "  " + what + "\n");
  return sure;
}

// Sets the MIDI layer's reports to be taken as text for the command's run, and back.
struct Reports {
  midi::MidiState saved = midi::midiState;
  Reports() {
    reported.clear();
    midi::MidiSetShowMessage(Report);
    midi::MidiSetShowCause(ReportWithCause);
  }
  ~Reports() { midi::midiState = saved; }
};

// "esq1-2027-01-03": the model and today's date.
std::string BackupStem() {
  uint16_t date = static_cast<uint16_t>(dos::GetPackedDateTime() >> 16);
  char text[16];
  std::snprintf(text, sizeof text, "-%04u-%02u-%02u", 1980u + (date >> 9), (date >> 5) & 15u, date & 31u);
  return kModelStems[config::settings.synthModel] + std::string(text);
}

}  // namespace

int BackupCommand(std::span<const std::string> args, const BackupIo& out, const std::string& procRoot) {
  io = &out;
  Arguments a;
  if (!ReadArguments(args, false, a)) return kBackupWrongUse;
  Destination d;
  if (!ChooseDestination(a, d)) return kBackupFailed;
  Reports reports;
  std::string port;
  if (!FindSynthesizer(a, procRoot, port)) return kBackupFailed;
  std::string stem = BackupStem();
  int n = 0;  // the files of one backup share their name's number
  bool ok = BackUpPrograms(d, stem, n, config::settings.synthModel != kEsqM);
  if (config::settings.synthModel == kEsqM) {
    Err("vdesq: the ESQ-M has no sequencer: programs only\n");
  } else if (midi::MidiLinkLost()) {
    Err("vdesq: sequences: not asked for, the connection to the synthesizer being lost\n");
    ok = false;
  } else {
    ok = BackUpSequences(d, stem, n) && ok;
  }
  ClosePort();
  return ok ? kBackupDone : kBackupFailed;
}

namespace {

bool IsSequenceKind(uint8_t kind) {
  return kind == formats::kKindAllSequences || kind == formats::kKindAllSequencesSq80 || kind == formats::kKindOneSequence;
}

int RestoreBank(const std::string& shown, const formats::Patch* patches) {
  std::string model = kModelNames[config::settings.synthModel];
  progress.Begin("Sending the 40 programs of " + shown + "...");
  midi::MidiPrepare();
  library::SendEnd end = library::SendAllPrograms(patches, [](int sent) { progress.Step(sent, kPrograms); }, nullptr);
  std::string failure = TakeReport();
  progress.End(end == library::SendEnd::kSent ? "sent" : "failed");
  if (end != library::SendEnd::kSent) {
    Err("vdesq: the bank did not go out whole: " + (failure.empty() ? std::string(midi::kMidiTimeoutText) : failure) + "\n");
    return kBackupFailed;
  }
  progress.Begin("Reading the programs back...");
  midi::MidiPrepare();
  formats::Patch back[kPrograms];
  library::ProgramsRead read = library::ReadAllPrograms(back, [](int got) { progress.Step(got, kPrograms); });
  bool timedOut = midi::MidiTimedOut();
  failure = TakeReport();
  bool whole = read.received == kPrograms && !read.shortened && !read.dataError && !timedOut;
  progress.End(whole ? "done" : "failed");
  if (!whole) {
    if (read.dataError || read.shortened)
      failure = std::string(midi::kMidiDataErrorText) + " " + midi::MidiDataErrorCause(read.otherChannel);
    Err("vdesq: the bank was sent, not checked: " + (failure.empty() ? std::string(midi::kMidiTimeoutText) : failure) + "\n");
    return kBackupFailed;
  }
  std::string result = library::ProgramsMatchText(patches, back);
  io->out(result + "\n");
  return result.starts_with("All") ? kBackupDone : kBackupFailed;
}

int RestoreSequences(const std::string& shown, const formats::SequenceFileParts& parts) {
  progress.Begin("Sending the sequences of " + shown + "...");
  midi::MidiPrepare();
  commands::SequenceAnswer answer = commands::SendSequenceParts(parts, nullptr);
  bool timedOut = midi::MidiTimedOut();
  std::string failure = TakeReport();
  bool sent = answer == commands::SequenceAnswer::kAccept || answer == commands::SequenceAnswer::kSilence;
  progress.End(timedOut ? "failed" : sent ? "sent" : "refused");
  if (timedOut) {
    Err("vdesq: the sequences did not go out whole: " + (failure.empty() ? std::string(midi::kMidiTimeoutText) : failure) + "\n");
    return kBackupFailed;
  }
  switch (answer) {
    case commands::SequenceAnswer::kAccept: break;
    case commands::SequenceAnswer::kReject: io->out("Not sent: the synthesizer has no room for it.\n"); return kBackupFailed;
    case commands::SequenceAnswer::kNoFreeSequence:
      io->out("Not sent: the synthesizer has no free sequence.\n");
      return kBackupFailed;
    default:
      io->out("Sent, but the synthesizer did not answer the size message: not known whether it took them.\n");
      return kBackupFailed;
  }
  if (parts.kind == formats::kKindOneSequence) {
    io->out("The synthesizer accepted the sequence.\n");
    return kBackupDone;
  }
  // All sequences: read back and compared with what was sent.
  progress.Begin("Reading the sequences back...");
  midi::MidiPrepare();
  formats::SequenceKind kind = parts.kind == formats::kKindAllSequencesSq80 ? formats::kAllSequencesSq80Kind : formats::kAllSequencesKind;
  midi::SendKeyCodes(midi::KeyCodeUse::kSequencer);
  midi::SendRequest(kind.requestType);
  commands::SequenceDump dump = commands::ReadSequenceDump(kind.kind, nullptr);
  failure = TakeReport();
  bool came = dump.Keep() && dump.end == midi::MidiRead::kEnded;
  progress.End(came ? "done" : "failed");
  if (!came) {
    io->out("The synthesizer accepted the sequences; reading them back failed: " +
            (failure.empty() ? std::string(midi::kMidiDataErrorText) : failure) + "\n");
    return kBackupFailed;
  }
  if (dump.count == parts.sizeCount && dump.data == parts.data) {
    io->out("The synthesizer accepted the sequences, and they read back the same.\n");
    return kBackupDone;
  }
  io->out("The synthesizer accepted the sequences, but they read back otherwise.\n");
  return kBackupFailed;
}

}  // namespace

int RestoreCommand(std::span<const std::string> args, const BackupIo& out, const std::string& procRoot) {
  io = &out;
  Arguments a;
  if (!ReadArguments(args, true, a)) return kBackupWrongUse;
  std::string shown = collection::ShownPath(a.target);
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadFileBytes(a.target, std::max(collection::ReadLimit(), kLargestSequenceFile), bytes, why)) {
    Err("vdesq: " + shown + ": " + why + "\n");
    return kBackupFailed;
  }
  // A sequence file, or a bank of any kind Bank Load reads.
  formats::SequenceFileParts parts;
  collection::FileBank bank;
  bool sequences = !bytes.empty() && IsSequenceKind(bytes[0]);
  if (sequences) {
    if (!formats::ReadSequenceFile(bytes, parts).ok() || parts.data.size() > commands::LargestSequenceData(parts.kind)) {
      Err("vdesq: " + shown + ": not a sequence file the synthesizer takes\n");
      return kBackupFailed;
    }
  } else if (!collection::ReadAnyBank(a.target, bytes, bank, why)) {
    Err("vdesq: " + shown + ": " + why + "\n");
    return kBackupFailed;
  } else if (bank.count != formats::kBankPatchCount) {
    Err("vdesq: " + shown + ": " + std::to_string(bank.count) + (bank.count == 1 ? " program" : " programs") +
        ", not a bank of 40: nothing sent\n");
    return kBackupFailed;
  }
  Reports reports;
  std::string port;
  if (!FindSynthesizer(a, procRoot, port)) return kBackupFailed;
  int status = kBackupFailed;
  std::string model = kModelNames[config::settings.synthModel];
  if (sequences && config::settings.synthModel == kEsqM) {
    Err("vdesq: the ESQ-M has no sequencer: nothing sent\n");
  } else {
    std::string memory = sequences ? (parts.kind == formats::kKindOneSequence ? "a sequence" : "the sequencer memory")
                                   : "the 40 programs";
    bool countHolds = !sequences || commands::CountHolds(parts.kind, parts.sizeCount, parts.data.size());
    std::string question = "Replace " + memory + " of the " + model + " on " + toolbox::ShellWord(port) +
                           " with " + shown + (countHolds ? "" : " (its data and count disagree)") + "? [y/N] ";
    bool go = a.yes || (out.ask ? out.ask(question) : countHolds);
    if (!go) {
      Err(countHolds ? "vdesq: nothing sent\n" : "vdesq: " + shown + ": its data and count disagree: nothing sent (--yes sends it)\n");
    } else {
      if (!countHolds && a.yes) Err("vdesq: " + shown + ": its data and count disagree: sent as it is (--yes)\n");
      status = sequences ? RestoreSequences(shown, parts) : RestoreBank(shown, bank.patches.data());
    }
  }
  ClosePort();
  return status;
}

}  // namespace shell
