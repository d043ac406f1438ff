/*
 * Plays the synthesizer at the far end of a MIDI cable, one byte at a time. Receive gathers bytes
 * into a message in esq.incoming and hands it to HandleSysex, which looks up a handler by type and
 * model, or to HandleChannel. Handlers change the VirtualEsq they are given, write to its log and
 * queue answers, with the chosen faults worked in, for TakeOutput to hand out. A sequence transfer
 * spans two messages: an accepted size message sets pendingSizeType and pendingCount, and the data
 * message is checked against them. Init must come first, as it fills the programs and sets the
 * channel.
 */
#include "synth/virtual_esq.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "formats/device_inquiry.h"
#include "formats/esq_sysex.h"
#include "formats/patch.h"
#include "synth/demo_bank.h"

namespace synth {
namespace {

// MIDI status bytes.
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kSongSelect = 0xF3;
constexpr uint8_t kRealTimeFirst = 0xF8;
constexpr uint8_t kAllNotesOffController = 123;
// Song numbers 0-19 are songs, 20-79 the sequences 1 to 60.
constexpr int kSongs = 20;
constexpr int kSequences = 60;

// Key codes: the release code is the press code plus this.
constexpr uint8_t kKeyReleaseEsq1 = 0x33;
constexpr uint8_t kKeyReleaseEsqM = 0x10;

// A system-exclusive message that would pass this many bytes is dropped unread (a data message
// of the largest count, with room to spare).
constexpr std::size_t kMaxIncoming = 2 * (kSequencerArea + kMaxSequenceBytes) + 64;

// One bit for each model, so a table row can name any set of them and ModelIn can test it with a
// single mask.
constexpr uint8_t kEsq1Only = 1 << static_cast<int>(Model::kEsq1);
constexpr uint8_t kEsqMOnly = 1 << static_cast<int>(Model::kEsqM);
constexpr uint8_t kSq80Only = 1 << static_cast<int>(Model::kSq80);
constexpr uint8_t kSequencerModels = kEsq1Only | kSq80Only;
constexpr uint8_t kAllModels = kEsq1Only | kEsqMOnly | kSq80Only;

bool ModelIn(const VirtualEsq& esq, uint8_t models) {
  return (models & (1 << static_cast<int>(esq.model))) != 0;
}

std::string Format(const char* fmt, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, args...);
  return text;
}

std::string ProgramName(const uint8_t* bytes) {
  formats::Patch patch;
  std::memcpy(patch.bytes, bytes, kProgramSize);
  return formats::PatchName(patch).str();
}

uint8_t AnswerChannel(const VirtualEsq& esq) {
  return esq.faults.wrongChannel ? static_cast<uint8_t>((esq.channel + 1) & 0x0F) : esq.channel;
}

// Queues one answer with the faults on it.
void QueueAnswer(VirtualEsq& esq, const std::vector<uint8_t>& answer) {
  const Faults& f = esq.faults;
  if (f.silent) return;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    // Positions run over the answer as built, dropped bytes included: drop-every=3 loses the 3rd,
    // 6th and 9th bytes. The count starts again with each answer.
    int n = static_cast<int>(i) + 1;  // counted from 1
    // The pause sits before the byte at index stallAfter, so 0 delays the start of the answer and
    // an index past its end has no effect.
    uint32_t pause = (f.stallAfter >= 0 && static_cast<std::size_t>(f.stallAfter) == i) ? f.stallMs * 1000 : 0;
    if (f.dropEvery > 0 && n % f.dropEvery == 0) continue;
    uint8_t b = answer[i];
    if (f.garbageEvery > 0 && n % f.garbageEvery == 0) b = GarbageByte(b);
    esq.out.push_back({b, pause});
  }
  for (int i = 0; i < f.extraBytes; ++i) esq.out.push_back({NoiseByte(i), 0});
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Throws away whatever the edit buffer held, including a dump just received. A program change must
// set currentProgram before this call.
void SelectPrograms(VirtualEsq& esq) {
  esq.panel = Panel::kPrograms;
  esq.playingEditBuffer = false;
  std::memcpy(esq.editBuffer, esq.programs[esq.currentProgram], kProgramSize);
}

// ---- Sequences ----

struct SequenceKindInfo {
  uint8_t request;   // 0 when the model has no request of its own for the kind
  uint8_t sizeType;
  uint8_t dataType;
  uint8_t models;
  bool all;          // all sequences (the sequencer area first) or one
  const char* name;
};
// One row per transfer ties its request, size and data types together; a new kind also needs its
// rows in kSysexCommands, or HandleSysex will not pass its messages on.
constexpr SequenceKindInfo kSequenceKinds[] = {
    {formats::kAllSequencesRequest, kEsq1AllSequencesSize, kEsq1AllSequencesData, kEsq1Only, true, "all sequences (ESQ-1)"},
    {formats::kAllSequencesRequestSq80, kSq80AllSequencesSize, kSq80AllSequencesData, kSq80Only, true, "all sequences (SQ-80)"},
    {formats::kOneSequenceRequest, kOneSequenceSize, kOneSequenceData, kSequencerModels, false, "one sequence"},
};

const SequenceKindInfo* KindBySize(uint8_t sizeType) {
  for (const auto& k : kSequenceKinds)
    if (k.sizeType == sizeType) return &k;
  return nullptr;
}

std::vector<uint8_t>& SequenceStore(VirtualEsq& esq, const SequenceKindInfo& kind) {
  return kind.all ? esq.sequencerMemory : esq.oneSequence;
}

void AnswerSequences(VirtualEsq& esq, const SequenceKindInfo& kind) {
  const std::vector<uint8_t>& data = SequenceStore(esq, kind);
  // For all sequences the count leaves out the sequencer area, although the data message carries
  // it. countError makes the announced count disagree with the data.
  uint16_t count = static_cast<uint16_t>(SequenceSizeCount(kind.sizeType, data.size()) + esq.faults.countError);
  // Low byte first, the order SequenceSize reads: a count of 291 (0x0123) goes out as 0x23, 0x01.
  const uint8_t countBytes[2] = {static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)};
  std::vector<uint8_t> answer = formats::BuildFrame(AnswerChannel(esq), kind.sizeType, countBytes);
  // Both messages form one answer, so the faults count bytes straight through from the first
  // message into the second.
  Append(answer, formats::BuildFrame(AnswerChannel(esq), kind.dataType, data));
  QueueAnswer(esq, answer);
  esq.log.push_back(Format("%s request: sent size %u and %zu data bytes", kind.name, count, data.size()));
}

// ---- System-exclusive commands ----

void SingleProgramRequest(VirtualEsq& esq, const formats::FrameParts&) {
  // Sends the edit buffer, not the stored program, so a single dump taken earlier comes back here
  // until a program is selected or a whole bank is loaded.
  QueueAnswer(esq, formats::BuildFrame(AnswerChannel(esq), formats::kSingleProgramDump, esq.editBuffer));
  esq.log.push_back("single program request: sent the edit buffer \"" + ProgramName(esq.editBuffer) + "\"");
}

void AllProgramsRequest(VirtualEsq& esq, const formats::FrameParts&) {
  QueueAnswer(esq, formats::BuildFrame(AnswerChannel(esq), formats::kAllProgramsDump,
                              std::span<const uint8_t>(&esq.programs[0][0], kPrograms * kProgramSize)));
  esq.log.push_back("all programs request: sent the 40 programs");
}

// Program dumps are taken only while a program page is shown.
bool OnProgramPage(VirtualEsq& esq, const char* what) {
  if (esq.panel != Panel::kOther) return true;
  esq.log.push_back(std::string("ignored ") + what + ": no program page shown");
  return false;
}

void SingleProgramDump(VirtualEsq& esq, const formats::FrameParts& parts) {
  if (!OnProgramPage(esq, "single program dump")) return;
  if (parts.data.size() != kProgramSize) {
    esq.log.push_back(Format("refused single program dump of %zu bytes", parts.data.size()));
    return;
  }
  std::memcpy(esq.editBuffer, parts.data.data(), kProgramSize);
  // The stored programs stay as they were; the next SelectPrograms or SetPrograms overwrites this
  // sound.
  esq.playingEditBuffer = true;
  esq.log.push_back("single program dump: \"" + ProgramName(esq.editBuffer) + "\" into the edit buffer");
}

void AllProgramsDump(VirtualEsq& esq, const formats::FrameParts& parts) {
  if (!OnProgramPage(esq, "all programs dump")) return;
  // SetPrograms would accept a short bank and replace only part of the programs, so the exact size
  // is demanded here.
  if (parts.data.size() != kPrograms * kProgramSize) {
    esq.log.push_back(Format("refused all programs dump of %zu bytes", parts.data.size()));
    return;
  }
  SetPrograms(esq, parts.data);
  esq.log.push_back("all programs dump: 40 programs, the first \"" + ProgramName(esq.programs[0]) + "\"");
}

void SequenceRequest(VirtualEsq& esq, const formats::FrameParts& parts) {
  for (const auto& kind : kSequenceKinds)
    if (kind.request == parts.type && ModelIn(esq, kind.models)) return AnswerSequences(esq, kind);
}

void SequenceSize(VirtualEsq& esq, const formats::FrameParts& parts) {
  const SequenceKindInfo* kind = KindBySize(parts.type);
  if (!kind || !ModelIn(esq, kind->models)) return;
  if (parts.data.size() != 2) {
    esq.log.push_back(Format("refused %s size message of %zu nybbles", kind->name, 2 * parts.data.size()));
    return;
  }
  uint16_t count = static_cast<uint16_t>(parts.data[0] | (parts.data[1] << 8));
  const char* answer = "accepted";
  uint8_t type = formats::kSequenceAccept;
  // This fault touches single-sequence transfers only, and wins there when both faults are set;
  // all-sequences transfers then get the rejection.
  if (esq.faults.noFreeSequence && !kind->all) {
    answer = "no free sequence";
    type = kSequenceNoFree;
  } else if (esq.faults.rejectSequences) {
    answer = "rejected";
    type = formats::kSequenceReject;
  } else {
    // Only acceptance announces data. HandleSysex has already cleared any earlier announcement, so
    // after a refusal the data message is refused too.
    esq.pendingSizeType = parts.type;
    esq.pendingCount = count;
  }
  QueueAnswer(esq, formats::BuildFrame(AnswerChannel(esq), type, {}));
  esq.log.push_back(Format("%s size message: count %u, %s", kind->name, count, answer));
}

// No answer is queued for a data message, whether it is stored or refused; the outcome shows only
// in the log.
void SequenceData(VirtualEsq& esq, const formats::FrameParts& parts) {
  const SequenceKindInfo* kind = nullptr;
  for (const auto& k : kSequenceKinds)
    if (k.dataType == parts.type && ModelIn(esq, k.models)) kind = &k;
  if (!kind) return;
  // An announced count of 100 means 100 bytes for one sequence, but kSequencerArea + 100 for all
  // sequences, since the count leaves the area out.
  std::size_t expected = esq.pendingCount + (kind->all ? kSequencerArea : 0);
  if (esq.pendingSizeType != kind->sizeType) {
    esq.log.push_back(Format("refused %s data message without its size message", kind->name));
  } else if (parts.data.size() != expected) {
    esq.log.push_back(Format("refused %s data message of %zu bytes, %zu announced", kind->name,
                             parts.data.size(), expected));
  } else {
    SequenceStore(esq, *kind) = parts.data;
    esq.log.push_back(Format("%s data message: %zu bytes into the sequencer memory", kind->name, parts.data.size()));
  }
}

struct KeyAction {
  uint8_t models;
  uint8_t code;
  void (*act)(VirtualEsq&);
  const char* what;
};
void ShowSequencer(VirtualEsq& esq) { esq.panel = Panel::kSequencer; }
constexpr KeyAction kKeyActions[] = {
    {kEsq1Only | kSq80Only, 38, SelectPrograms, "internal programs"},
    {kEsqMOnly, 13, SelectPrograms, "internal programs"},
    {kEsq1Only | kSq80Only, 41, ShowSequencer, "sequencer"},
};

void Press(VirtualEsq& esq, uint8_t code, bool released) {
  const char* what = nullptr;
  // With the page held, keys are logged without a name and do nothing, so the panel stays where it
  // is.
  for (const auto& k : kKeyActions)
    if (k.code == code && ModelIn(esq, k.models) && !esq.pageHeld) {
      k.act(esq);
      what = k.what;
    }
  std::string line = Format("key %u", code);
  if (what) line += Format(" (%s)", what);
  if (!released) line += " without its release";
  esq.log.push_back(line);
}

// The key stream: press codes, each followed by its release code.
void KeyCode(VirtualEsq& esq, std::span<const uint8_t> codes) {
  // Codes below the offset are presses. On the ESQ-1, key 38 is pressed as 38 and released as 38 +
  // 51 = 89; on the ESQ-M, key 13 is released as 13 + 16 = 29.
  uint8_t release = esq.model == Model::kEsqM ? kKeyReleaseEsqM : kKeyReleaseEsq1;
  int held = -1;
  for (uint8_t c : codes) {
    if (c < release) {
      // A new press before the release still carries out the key held so far, and the log says the
      // release was absent.
      if (held >= 0) Press(esq, static_cast<uint8_t>(held), false);
      held = c;
    } else if (held >= 0 && c - release == held) {
      Press(esq, static_cast<uint8_t>(held), true);
      held = -1;
    } else {
      esq.log.push_back(Format("key release %u without its press", c - release));
    }
  }
  // A press does not carry over to the next message, so one left at the end is carried out now.
  if (held >= 0) Press(esq, static_cast<uint8_t>(held), false);
}

struct SysexCommand {
  uint8_t type;
  uint8_t models;
  void (*handle)(VirtualEsq&, const formats::FrameParts&);
};
constexpr SysexCommand kSysexCommands[] = {
    {formats::kSingleProgramDump, kAllModels, SingleProgramDump},
    {formats::kAllProgramsDump, kAllModels, AllProgramsDump},
    {formats::kSingleProgramRequest, kAllModels, SingleProgramRequest},
    {formats::kAllProgramsRequest, kAllModels, AllProgramsRequest},
    {formats::kAllSequencesRequest, kEsq1Only, SequenceRequest},
    {formats::kAllSequencesRequestSq80, kSq80Only, SequenceRequest},
    {formats::kOneSequenceRequest, kSequencerModels, SequenceRequest},
    {kEsq1AllSequencesSize, kEsq1Only, SequenceSize},
    {kSq80AllSequencesSize, kSq80Only, SequenceSize},
    {kOneSequenceSize, kSequencerModels, SequenceSize},
    {kEsq1AllSequencesData, kEsq1Only, SequenceData},
    {kSq80AllSequencesData, kSq80Only, SequenceData},
    {kOneSequenceData, kSequencerModels, SequenceData},
};

bool IsSequenceData(uint8_t type) {
  return type == kEsq1AllSequencesData || type == kSq80AllSequencesData || type == kOneSequenceData;
}

// Indexed by the value of Model, so the order must match that enumeration.
constexpr uint8_t kMembers[] = {formats::kMemberEsq1, formats::kMemberEsqM, formats::kMemberSq80};

void DeviceInquiry(VirtualEsq& esq) {
  if (!AnswersInquiry(esq)) {
    esq.log.push_back("device inquiry: not answered before software 3.0");
    return;
  }
  formats::InquiryAnswer a;
  a.channel = AnswerChannel(esq);
  a.member = kMembers[static_cast<int>(esq.model)];
  // Software is kept in hundredths: 350 gives major 3 and minor 50.
  a.major = static_cast<uint8_t>(esq.software / 100);
  a.minor = static_cast<uint8_t>(esq.software % 100);
  QueueAnswer(esq, formats::BuildInquiryAnswer(a, esq.inquiryMajorFirst ? formats::VersionOrder::kMajorFirst
                                                                          : formats::VersionOrder::kMinorFirst));
  esq.log.push_back(Format("device inquiry: answered as an %s, software %s", formats::MemberName(a.member),
                           formats::VersionText(a.major, a.minor).c_str()));
}

void HandleSysex(VirtualEsq& esq) {
  const std::vector<uint8_t>& m = esq.incoming;
  // Tested before the SysEx switch, so an inquiry is answered even with SysEx off.
  if (formats::IsDeviceInquiry(m, esq.channel)) return DeviceInquiry(esq);
  // The length must cover the header and the end byte before the type and channel are read or the
  // key codes cut out below.
  if (m.size() < formats::kFrameHeaderSize + 1 || m[1] != formats::kEnsoniqId || m[2] != formats::kEsqFamily) return;
  if (m[formats::kFrameChannelOffset] != esq.channel) return;
  uint8_t type = m[formats::kFrameTypeOffset];
  if (!esq.sysexOn) {
    esq.log.push_back(Format("ignored message type 0x%02X: SysEx is off", type));
    return;
  }
  uint8_t keyType = esq.model == Model::kEsqM ? formats::kKeyCodeEsqM : formats::kKeyCode;
  // A data message is awaited only as the very next message after its size message.
  if (esq.pendingSizeType != 0 && !IsSequenceData(type)) {
    // Only the announcement is dropped; the message that came instead is still handled below.
    esq.pendingSizeType = 0;
    esq.log.push_back("refused the announced sequence data: another message came first");
  }
  if (type == keyType) {
    // Key codes are passed on as the raw bytes between the header and the end byte; they do not go
    // through ReadFrame, which wants nybble pairs.
    KeyCode(esq, std::span(m).subspan(formats::kFrameHeaderSize, m.size() - formats::kFrameHeaderSize - 1));
    return;
  }
  const SysexCommand* command = nullptr;
  for (const auto& c : kSysexCommands)
    if (c.type == type && ModelIn(esq, c.models)) command = &c;
  if (!command) return;
  formats::FrameParts parts;
  if (!formats::ReadFrame(m, parts).ok()) {
    esq.pendingSizeType = 0;
    esq.log.push_back(Format("refused message type 0x%02X: its data are not nybble pairs", type));
    return;
  }
  command->handle(esq, parts);
  // Taken or refused, a data message uses up its announcement, so a second one needs a new size
  // message.
  if (IsSequenceData(type)) esq.pendingSizeType = 0;
}

// ---- Channel messages ----

int DataBytesFor(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    case 0xF0: return status == kSongSelect || status == 0xF1 ? 1 : status == 0xF2 ? 2 : 0;
    default: return 2;
  }
}

void HandleChannel(VirtualEsq& esq) {
  const std::vector<uint8_t>& m = esq.incoming;
  uint8_t status = m[0];
  // Song select carries no channel, so it has to be handled before the channel test below.
  if (status == kSongSelect) {
    int s = m[1];
    if (s < kSongs) {
      esq.selectedSong = s;
      esq.log.push_back(Format("song select: song %d", s + 1));
    } else if (s < kSongs + kSequences) {
      // Number 20 is sequence 1, kept as 0, and 79 is sequence 60, kept as 59; 80 and above are
      // refused.
      esq.selectedSequence = s - kSongs;
      esq.log.push_back(Format("song select: sequence %d", s - kSongs + 1));
    } else {
      esq.log.push_back(Format("refused song select %d", s));
    }
    return;
  }
  if (status >= 0xF0 || (status & 0x0F) != esq.channel) return;
  switch (status & 0xF0) {
    case kNoteOn:
      // In MIDI a note on with velocity 0 means note off, hence the fall through.
      if (m[2] != 0) {
        ++esq.notesOn;
        esq.log.push_back(Format("note on %u velocity %u", m[1], m[2]));
        return;
      }
      [[fallthrough]];
    case kNoteOff:
      if (esq.notesOn > 0) --esq.notesOn;
      esq.log.push_back(Format("note off %u velocity %u", m[1], m[2]));
      return;
    case kControlChange:
      if (m[1] == kAllNotesOffController) {
        esq.notesOn = 0;
        esq.log.push_back("all notes off");
      } else {
        esq.log.push_back(Format("control change %u value %u", m[1], m[2]));
      }
      return;
    case kProgramChange:
      if (m[1] < kPrograms) {
        esq.currentProgram = m[1];
        SelectPrograms(esq);
        esq.log.push_back(Format("program change: program %u \"%s\"", m[1] + 1u,
                                 ProgramName(esq.programs[m[1]]).c_str()));
      } else {
        esq.log.push_back(Format("refused program change to program %u: no cartridge", m[1] + 1u));
      }
      return;
    default:
      return;  // pressure and pitch bend: nothing the librarian needs
  }
}

void AbandonSysex(VirtualEsq& esq) {
  // Logged only once enough bytes are in to see that the message was meant for this channel; a
  // shorter or foreign one goes silently.
  if (esq.inSysex && esq.incoming.size() > formats::kFrameChannelOffset && esq.incoming[formats::kFrameChannelOffset] == esq.channel)
    esq.log.push_back(Format("refused a system-exclusive message cut off after %zu bytes", esq.incoming.size()));
  esq.inSysex = false;
  esq.incoming.clear();
}

}  // namespace

uint16_t SequenceSizeCount(uint8_t sizeType, std::size_t dataSize) {
  const SequenceKindInfo* kind = KindBySize(sizeType);
  std::size_t area = kind && kind->all ? kSequencerArea : 0;
  // Data no longer than the area give 0; subtracting first would wrap round, as sizes are
  // unsigned. Memory fresh from Init, which is just the area, therefore counts 0.
  return static_cast<uint16_t>(dataSize > area ? std::min(dataSize - area, kMaxSequenceBytes) : 0);
}

void SetPrograms(VirtualEsq& esq, std::span<const uint8_t> bank) {
  std::size_t n = std::min<std::size_t>(bank.size(), kPrograms * kProgramSize);
  std::memcpy(&esq.programs[0][0], bank.data(), n);
  std::memcpy(esq.editBuffer, esq.programs[esq.currentProgram], kProgramSize);
  esq.playingEditBuffer = false;
}

uint16_t DefaultSoftware(Model model) { return model == Model::kSq80 ? 180 : 350; }

bool AnswersInquiry(const VirtualEsq& esq) { return esq.model != Model::kEsq1 || esq.software >= 300; }

void Init(VirtualEsq& esq, const Setup& setup, uint8_t channel) {
  // The plain Init resets everything, so it comes first and the options are laid over it. A
  // negative channel means none was chosen.
  Init(esq, setup.model, setup.channel >= 0 ? static_cast<uint8_t>(setup.channel) : channel);
  // Zero stands for not given and keeps the model's default; ParseSoftware never yields less than
  // 100.
  if (setup.software) esq.software = setup.software;
  esq.sysexOn = setup.sysexOn;
  esq.faults = setup.faults;
  esq.inquiryMajorFirst = setup.inquiryMajorFirst;
  if (setup.otherPage) esq.panel = Panel::kOther;
  esq.pageHeld = setup.pageHeld;
}

bool ParseModel(std::string_view text, Model& model) {
  static constexpr std::pair<std::string_view, Model> kNames[] = {
      {"esq1", Model::kEsq1}, {"esqm", Model::kEsqM}, {"sq80", Model::kSq80}};
  for (const auto& [name, m] : kNames)
    if (text == name) {
      model = m;
      return true;
    }
  return false;
}

bool ParseSoftware(std::string_view text, uint16_t& software) {
  std::size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Accepts one digit from 1 to 9, alone or with a dot and one or two digits: "3" and "3.50" pass,
  // "3.", "0.9" and "12" do not.
  if (whole.size() != 1 || !digits(whole) || whole[0] == '0' || fraction.size() > 2 || !digits(fraction) ||
      (dot != std::string_view::npos && fraction.empty()))
    return false;
  int hundredths = 0;
  // A lacking second digit counts as zero: "3.5" gives 5, then 50, so 350, while "3.05" gives 305.
  for (std::size_t i = 0; i < 2; ++i) hundredths = 10 * hundredths + (i < fraction.size() ? fraction[i] - '0' : 0);
  software = static_cast<uint16_t>(100 * (whole[0] - '0') + hundredths);
  return true;
}

bool ParsePage(std::string_view text, bool& otherPage, bool& held) {
  if (text != "programs" && text != "other" && text != "held") return false;
  otherPage = text != "programs";
  // A held page is also another page; it differs in that Press ignores the keys that would leave
  // it.
  held = text == "held";
  return true;
}

bool ParseInquiryOrder(std::string_view text, bool& majorFirst) {
  if (text != "minor-first" && text != "major-first") return false;
  majorFirst = text == "major-first";
  return true;
}

void Init(VirtualEsq& esq, Model model, uint8_t channel) {
  esq = VirtualEsq{};
  esq.model = model;
  esq.channel = static_cast<uint8_t>(channel & 0x0F);
  esq.software = DefaultSoftware(model);
  MakeDemoBank(esq.programs);
  std::memcpy(esq.editBuffer, esq.programs[0], kProgramSize);
  // The memory holds only the zeroed sequencer area, so there are no sequences yet.
  esq.sequencerMemory.assign(kSequencerArea, 0);
}

void Receive(VirtualEsq& esq, uint8_t byte) {
  if (byte >= kRealTimeFirst) return;  // clock and active sensing may come between any bytes
  if (byte == formats::kSysexStart) {
    AbandonSysex(esq);
    // Data bytes after the message must not be taken for a channel message left from before it.
    esq.runningStatus = 0;
    esq.inSysex = true;
    esq.incoming.assign(1, byte);
    return;
  }
  if (byte == formats::kSysexEnd) {
    if (esq.inSysex) {
      esq.incoming.push_back(byte);
      HandleSysex(esq);
    }
    esq.inSysex = false;
    esq.incoming.clear();
    return;
  }
  if (byte & 0x80) {
    AbandonSysex(esq);
    // Channel statuses are remembered for running status; system messages from 0xF0 cancel it.
    esq.runningStatus = byte < 0xF0 ? byte : 0;
    esq.incoming.assign(1, byte);
    if (DataBytesFor(byte) == 0) esq.incoming.clear();
    return;
  }
  if (esq.inSysex) {
    if (esq.incoming.size() < kMaxIncoming) {
      esq.incoming.push_back(byte);
    } else {
      esq.log.push_back("refused a system-exclusive message longer than any dump");
      // The rest of the overlong message is then ignored as stray data, because its start byte
      // cleared the running status.
      esq.inSysex = false;
      esq.incoming.clear();
    }
    return;
  }
  if (esq.incoming.empty()) {
    if (esq.runningStatus == 0) return;  // a stray data byte
    // Running status: after 0x90 60 100, the bytes 62 100 alone form a second note on, with 0x90
    // put back in front.
    esq.incoming.assign(1, esq.runningStatus);
  }
  esq.incoming.push_back(byte);
  if (static_cast<int>(esq.incoming.size()) == 1 + DataBytesFor(esq.incoming[0])) {
    HandleChannel(esq);
    esq.incoming.clear();
  }
}

void Unplug(VirtualEsq& esq) {
  // Only what belongs to the connection goes; programs, sequences, panel, faults and log stay as
  // they are.
  esq.out.clear();
  esq.incoming.clear();
  esq.inSysex = false;
  esq.runningStatus = 0;
  esq.pendingSizeType = 0;
}

bool TakeOutput(VirtualEsq& esq, OutByte& byte) {
  if (esq.out.empty()) return false;
  byte = esq.out.front();
  esq.out.pop_front();
  return true;
}

}  // namespace synth
