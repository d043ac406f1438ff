#pragma once
// VDCONFIG: shows the thirteen settings of VDESQ.CNF in the current directory as a numbered
// list, changes them one at a time by number and, on leaving, offers to write the file back.
#include <string_view>

#include "config/configsettings.h"
#include "platform/dos/dos.h"
#include "toolbox/str.h"

namespace vdconfig {

inline constexpr std::string_view kVdconfigVersion = "1.02a";
inline constexpr int kSettingCount = 13;

// Screen rows of the program.
inline constexpr int kTitleRow = 2;
inline constexpr int kFirstListRow = 7;  // setting n stands on row 6 + n
inline constexpr int kNoteRow = 20;  // under the list: what a blank directory means
inline constexpr int kQuestionRow = 21;
inline constexpr int kConsultRow = 23;
inline constexpr int kValueColumn = 31;

struct VdconfigState {
  config::ConfigSettings config;  // the settings on screen; config.configChanged as they differ from the file
};
extern VdconfigState vdconfig;

// The program on the machine's current host. Returns the exit status (always 0).
int VdconfigMain();

// Rewrites line n (1 to 13) of the list from the current values.
void ShowSetting(int number);
// Under the list, while one of the directories (2 to 5) is blank, what a blank one means;
// otherwise nothing.
void ShowBlankNote();
// The edit of a directory (choices 2 to 5): asks for it after `prompt` on the question row.
void EditPath(toolbox::Str70& path, std::string_view prompt);
// The edit of choice n (1 to 13), without rewriting its line.
void EditSetting(int number);
// Asks which setting to change until the answer is Q or a number from 0 to 13; Q gives 0.
int AskChoice();
// Leaving: the save question, the save and its report.
void LeaveConfig();

// The report of a save's outcome, without the bell that comes before every failure.
std::string_view SaveMessage(dos::Error error);

}  // namespace vdconfig
