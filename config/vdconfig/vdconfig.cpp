// VDCONFIG: the list of settings, the edits by number and the save on leaving.
#include "config/vdconfig/vdconfig.h"

#include <cstdint>
#include <string>

#include "config/cnffile.h"
#include "config/vdconfig/notices.h"
#include "platform/machine/console.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"

namespace vdconfig {

// The one record the whole program works on: VdconfigMain fills it from the file, the edits change
// it in place, and LeaveConfig writes it back only when its configChanged is set.
VdconfigState vdconfig;

namespace {

// Setting n has its label at index n - 1, in the same order as the cases of SettingValue and
// EditSetting. ShowSetting holds a label to 24 characters, so that the "= " after it lines up and
// the values start at kValueColumn.
constexpr std::string_view kLabels[kSettingCount] = {
    "MIDI Interface",
    "Voxdesk path",
    "Bank file subdirectory",
    "Macro file subdirectory",
    "Sequence subdirectory",
    "Default MIDI Channel",
    "Backup bank in synth",
    "Allow VD to beep",
    "Fast screen writes",
    "Snow suppression?",
    "Synthesizer preference",
    "(*) Interrupt level",
    "(*) I/O address",
};

// The trailing space counts: the answer column is the prompt's length plus 1. These 41 characters
// put the answer at column 42 and leave AnswerRoom 79 - 42 + 1 = 38 characters.
constexpr std::string_view kQuestion = "Which do you wish to change (Q to quit)? ";
constexpr std::string_view kInterfacePrompt = "Which MIDI interface? ";

// Typed answers are held to column 79, so nothing wraps onto the next row or scrolls.
constexpr std::size_t AnswerRoom(std::size_t column) { return 79 - column + 1; }

using ValueText = toolbox::Str<79 - kValueColumn + 1>;  // a value never runs past column 79

config::ConfigSettings& Config() { return vdconfig.config; }

// Leaves the cursor at column 1 of the cleared row, which LeaveConfig relies on for its messages.
void ClearRow(int row) {
  console::GotoXY(1, row);
  console::ClrEol();
}

void Beep() { console::Write("\a"); }

// A typed line without the bytes that would break the file's lines (CR, LF, Ctrl-Z).
std::string ReadEntry(std::size_t maxLength) {
  std::string line = console::ReadLn(maxLength);
  // The bytes go after the line is read, so the result can be shorter than maxLength, or empty
  // even though something was typed.
  std::erase_if(line, [](char c) { return c == '\r' || c == '\n' || c == '\x1A'; });
  return line;
}

std::string_view YesNo(bool yes) { return yes ? "Yes" : "No"; }

// The text for the value column. A number that stands for no known interface or model gives an
// empty text rather than an error, so a strange value from the file shows as a blank.
ValueText SettingValue(int number) {
  const config::ConfigSettings& s = Config();
  switch (number) {
    case 1:
      return s.midiInterface == 0   ? "No MIDI Interface"
             : s.midiInterface == 1 ? "Roland MPU-401 (or compatible)"
                                    : "";
    case 2: return s.programPath.view();
    case 3: return s.bankPath.view();
    case 4: return s.macroPath.view();
    case 5: return s.sequencePath.view();
    case 6: return toolbox::NumberText1(s.midiChannel).view();
    case 7: return YesNo(s.backupBank);
    // Shown the other way round from how it is held: the list asks whether beeping is allowed, the
    // record says whether to be quiet.
    case 8: return YesNo(!s.quiet);
    case 9: return YesNo(s.fastScreenWrites);
    case 10: return YesNo(s.snowSuppression);
    case 11:
      switch (s.synthModel) {
        case 0: return "Ensoniq ESQ-1";
        case 1: return "Ensoniq ESQ-M";
        case 2: return "Ensoniq SQ-80";
        default: return "";
      }
    case 12: return s.irqLevel.view();
    // Drops the first character, the "$" that choice 13 puts before the address, so "$330" shows
    // as 330. The test for empty is needed because substr(1) on an empty view throws.
    case 13: return s.ioAddress.view().substr(s.ioAddress.empty() ? 0 : 1);
    default: return "";
  }
}

// Sign and digits only, too many of them for a 16-bit number.
bool IsOverlongNumber(std::string_view text) {
  // Only the form is checked here, not the size: "5" would pass as well. The answer means "too
  // long" only because EditChannel asks after ParseConfigNumber has refused the text.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  bool hex = !text.empty() && text[0] == '$';
  if (hex) text.remove_prefix(1);
  // A sign or a "$" with nothing after it is no number, so the question is asked again.
  if (text.empty()) return false;
  for (char c : text) {
    bool digit = c >= '0' && c <= '9';
    bool hexLetter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!digit && !(hex && hexLetter)) return false;
  }
  return true;
}

void EditInterface() {
  config::ConfigSettings& s = Config();
  console::GotoXY(1, kQuestionRow);
  console::Write("[0]  No MIDI Interface");
  console::ClrEol();
  console::GotoXY(1, kQuestionRow + 1);
  console::Write("[1]  Roland MPU-401 (or clone)");
  console::ClrEol();
  ClearRow(kQuestionRow + 2);
  console::GotoXY(1, kQuestionRow + 3);
  console::Write(kInterfacePrompt);
  const int answerColumn = int(kInterfacePrompt.size()) + 1;
  // Starting from the present value lets an empty answer leave the setting as it was, even when
  // that is neither 0 nor 1.
  uint8_t chosen = s.midiInterface;
  for (;;) {
    console::GotoXY(answerColumn, kQuestionRow + 3);
    console::ClrEol();
    std::string answer = ReadEntry(AnswerRoom(answerColumn));
    if (answer.empty()) break;
    // Only the first character decides: "1x" chooses 1, while "5" or a leading space asks again.
    if (answer[0] == '0' || answer[0] == '1') {
      chosen = uint8_t(answer[0] - '0');
      break;
    }
  }
  // The comparison has to come before the assignment, or no change would ever be seen.
  if (chosen != s.midiInterface) s.configChanged = true;
  s.midiInterface = chosen;
  for (int row = kQuestionRow; row <= kQuestionRow + 3; ++row) ClearRow(row);
}

// An answer with no number in it is asked again. A channel outside 1 to 16 beeps and becomes
// 1; like every other edit, a channel that ends up different from before counts as a change.
void EditChannel() {
  constexpr std::string_view prompt = "MIDI Channel = ";
  config::ConfigSettings& s = Config();
  int32_t channel = 0;
  for (;;) {
    console::GotoXY(1, kQuestionRow);
    console::Write(prompt);
    console::ClrEol();
    toolbox::Str80 answer(ReadEntry(8));
    toolbox::Trim(answer);
    if (config::ParseConfigNumber(answer, channel)) break;
    if (IsOverlongNumber(answer)) {
      // 0 lies outside 1 to 16, so the check after the loop treats "99999" just as it treats "17":
      // a beep, then channel 1.
      channel = 0;  // a number, far out of range
      break;
    }
  }
  if (channel < 1 || channel > 16) {
    Beep();
    channel = 1;
  }
  // Compared after the correction: typing 17 while the channel is 1 beeps but is no change. The
  // correction also makes the narrowing to uint8_t below lossless.
  if (channel != s.midiChannel) s.configChanged = true;
  s.midiChannel = uint8_t(channel);
}

// Choices 12 and 13: at most 5 characters, taken when they lie between the bounds as text.
bool AskBoundedText(std::string_view prompt, std::string_view low, std::string_view high, config::Str5& entry) {
  console::GotoXY(1, kQuestionRow);
  console::Write(prompt);
  // `entry` is overwritten whatever the outcome, so callers pass a local and use it only when the
  // result is true. Otherwise the setting keeps its old value.
  entry = ReadEntry(5);
  return toolbox::CompareText(entry, low) >= 0 && toolbox::CompareText(entry, high) <= 0;
}

// Typing the value already there is no change, but it does not clear the flag that an earlier edit
// set.
void Take(config::Str5& field, const config::Str5& value) {
  if (!(field == value)) Config().configChanged = true;
  field = value;
}

}  // namespace

void ShowSetting(int number) {
  // Keeps both the index into kLabels and the row within bounds: settings 1 to 13 stand on rows 7
  // to 19, just above the note row.
  if (number < 1 || number > kSettingCount) return;
  int row = kFirstListRow + number - 1;
  console::GotoXY(1, row);
  console::Write(toolbox::NumberText2(uint16_t(number)));
  console::Write(". ");
  toolbox::Str<24> label(kLabels[number - 1]);
  toolbox::PadRight(label, 24);
  console::Write(label);
  console::Write("= ");
  console::Write(SettingValue(number));
  // Removes what is left of a longer value shown on this row before.
  console::ClrEol();
}

void ShowBlankNote() {
  const config::ConfigSettings& s = Config();
  bool blank = s.programPath.empty() || s.bankPath.empty() || s.macroPath.empty() || s.sequencePath.empty();
  console::GotoXY(1, kNoteRow);
  if (blank) console::Write("A blank directory is the one VDESQ is started in.");
  // Runs in both cases: after the note it clears the rest of the row, and without a note it wipes
  // the whole row, so an old note disappears once the last directory is filled in.
  console::ClrEol();
}

void EditPath(toolbox::Str70& path, std::string_view prompt) {
  console::GotoXY(1, kQuestionRow);
  console::Write(prompt);
  toolbox::Str70 entry(ReadEntry(70));
  toolbox::Trim(entry);
  ClearRow(kQuestionRow + 1);  // a long answer wraps onto the next row
  // An empty answer, or one of spaces alone, keeps the directory as it is and counts as no change.
  if (entry.empty()) return;
  toolbox::AddBackslash(entry);
  if (entry.back() != '\\' && entry.back() != ':') {
    // 70 characters and no room left for the "\": a directory without it would run into the
    // file names put after it.
    Beep();
    return;
  }
  toolbox::StoredName(entry);
  // Both sides are compared in the form that gets stored, with the ending added and StoredName
  // applied, so typing the same directory without its "\" need not count as a change.
  if (!(entry == path)) Config().configChanged = true;
  path = entry;
}

void EditSetting(int number) {
  config::ConfigSettings& s = Config();
  switch (number) {
    case 1: EditInterface(); break;
    case 2: EditPath(s.programPath, "Voxdesk subdirectory = "); break;
    case 3: EditPath(s.bankPath, "Bank file subdirectory = "); break;
    case 4: EditPath(s.macroPath, "Macro file subdirectory = "); break;
    case 5: EditPath(s.sequencePath, "Sequence subdirectory = "); break;
    case 6: EditChannel(); break;
    case 7: s.backupBank = !s.backupBank; break;
    case 8: s.quiet = !s.quiet; break;
    case 9: s.fastScreenWrites = !s.fastScreenWrites; break;
    case 10: s.snowSuppression = !s.snowSuppression; break;
    // Steps through 0, 1, 2 and back to 0; a value above 2 also goes to 0.
    case 11: s.synthModel = uint8_t(s.synthModel >= 2 ? 0 : s.synthModel + 1); break;
    case 12: {
      config::Str5 entry;
      if (AskBoundedText("Interrupt level = ", "1", "9", entry)) Take(s.irqLevel, entry);
      break;
    }
    case 13: {
      config::Str5 entry;
      if (AskBoundedText("I/O address = ", "200", "370", entry)) {
        // The address is typed without the "$" but kept with it: "330" becomes "$330", and
        // SettingValue takes the "$" off again.
        config::Str5 port("$");
        port += entry.view();  // cut to 5 characters
        Take(s.ioAddress, port);
      }
      break;
    }
    default: break;
  }
  // Switching always counts, even back to where it was.
  if (number >= 7 && number <= 11) s.configChanged = true;
}

// The choice that comes back is valid for EditSetting as it stands. A typed 0 means the same as Q,
// because VdconfigMain leaves on 0.
int AskChoice() {
  const int answerColumn = int(kQuestion.size()) + 1;
  for (;;) {
    console::GotoXY(1, kQuestionRow);
    console::Write(kQuestion);
    console::GotoXY(answerColumn, kQuestionRow);
    // Wipes a refused answer, so that "14" is gone when the question is asked again.
    console::ClrEol();
    toolbox::Str80 answer(ReadEntry(AnswerRoom(answerColumn)));
    toolbox::Trim(answer);
    if (answer == "Q" || answer == "q") return 0;
    int32_t choice = 0;
    if (config::ParseConfigNumber(answer, choice) && choice >= 0 && choice <= kSettingCount) return int(choice);
  }
}

std::string_view SaveMessage(dos::Error error) {
  switch (error) {
    case dos::kOk: return "Saved.";
    case dos::kFileNotFound:
    case dos::kPathNotFound: return "Path not found.";
    case dos::kTooManyOpenFiles: return "Too many open files.";
    case dos::kAccessDenied: return "File access denied.";
    case dos::kWriteProtected: return "Disk write-protected.";
    default: return "Error saving configuration.";
  }
}

void LeaveConfig() {
  ClearRow(kConsultRow);
  // The question row is cleared last because that leaves the cursor there, where the messages
  // below are written.
  ClearRow(kQuestionRow);
  if (!Config().configChanged) {
    console::WriteLn("Configuration not changed.");
    return;
  }
  toolbox::Str70 name(config::kConfigFileName);
  // Tells the user that a Y will create the file instead of replacing one.
  if (!toolbox::FileExists(name)) console::Write("New configuration: ");
  console::Write("Save changes [Y/N]? ");
  uint8_t key = 0;
  do {
    key = console::ReadKey();
    if (key == 0) {
      console::ReadKey();  // an extended key's scan code is no answer
      // In a do-while, `continue` goes to the condition; key is still 0, neither Y nor N, so
      // another key is read.
      continue;
    }
    if (key >= 'a' && key <= 'z') key = uint8_t(key - 'a' + 'A');
  } while (key != 'Y' && key != 'N');
  if (key == 'N') {
    console::WriteLn("Aborted.");
    return;
  }
  toolbox::DosResult result = config::SaveConfigSettings(Config());
  if (result != 0) Beep();
  console::WriteLn(SaveMessage(toolbox::DosCode(result)));
}

int VdconfigMain() {
  toolbox::StartScreen();
  console::TextColor(7);
  console::ClrScr();
  console::WriteLn();
  console::WriteLn(toolbox::Str80("Voxdesk Configuration Program v") + kVdconfigVersion);
  for (const char* notice : kVdconfigNotices) console::WriteLn(toolbox::Str<79>(notice));  // rows 3 to 5

  vdconfig.config = config::LoadConfigSettings();
  // Which file this is: the VDESQ.CNF of the folder it runs in (row 6, above the settings).
  toolbox::Str70 file(config::kConfigFileName);
  std::string here = toolbox::CurrentDirectory();
  // A root directory already ends in "\" ("C:\"), and a second one would spoil the name.
  if (here.empty() || here.back() != '\\') here += '\\';
  std::string editing = (toolbox::FileExists(file) ? "Editing " : "Making ") + toolbox::HostPath(here + file.str());
  // Keeps the line within column 79: 8 + 3 + 68 = 79. The end of the path is kept because it names
  // the folder and the file.
  if (editing.size() > 79) editing = editing.substr(0, 8) + "..." + editing.substr(editing.size() - 68);
  console::GotoXY(1, 6);
  console::Write(editing);
  for (int n = 1; n <= kSettingCount; ++n) ShowSetting(n);
  ShowBlankNote();
  console::GotoXY(1, kConsultRow);
  console::Write("(*) Consult your VD and MIDI interface manuals");

  for (;;) {
    int choice = AskChoice();
    // EditSetting writes its prompt on this same row, and LeaveConfig starts from it too.
    ClearRow(kQuestionRow);
    if (choice == 0) break;
    EditSetting(choice);
    // EditSetting changes only the record, so the line is written again here, and the note after
    // it, since a directory may just have been filled in.
    ShowSetting(choice);
    ShowBlankNote();
  }
  LeaveConfig();
  // The status is 0 even when the save failed; LeaveConfig has already shown that on the screen.
  return 0;
}

}  // namespace vdconfig
