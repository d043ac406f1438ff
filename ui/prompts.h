#pragma once
// Typed input on the two top rows: the line editor, numbers, file names with their default
// directory and extension, and the pick list of files for a wildcard name.
#include <cstdint>
#include <string_view>

#include "config/settings.h"
#include "toolbox/str.h"

namespace ui {

// What a file name is asked for: its prompt (" Bank to save [A]: "), where a name without a
// directory is and what extension a name without one gets.
struct FileNameKind {
  std::string_view noun;                          // "bank": the prompt's first word, capitalized
  std::string_view verb;                          // "save"
  std::string_view extension;                     // "ESQ"; "VQ?" takes either sequence file
  toolbox::Str70 config::Settings::*directory;    // the setting that holds the directory
  bool writes;                                    // names a file to write, else one to read
  bool namesActiveBank;                           // the prompt ends in the active bank: "[A]"

  bool operator==(const FileNameKind&) const = default;
};

inline constexpr FileNameKind kBankToSave{"bank", "save", "ESQ", &config::Settings::bankPath, true, true};
inline constexpr FileNameKind kPatchToSave{"patch", "save", "SYX", &config::Settings::bankPath, true, false};
inline constexpr FileNameKind kBankToLoad{"bank", "load", "ESQ", &config::Settings::bankPath, false, true};
inline constexpr FileNameKind kMacroToExecute{"macro", "execute", "VDM", &config::Settings::macroPath, false, false};
inline constexpr FileNameKind kMacroToRecord{"macro", "record", "VDM", &config::Settings::macroPath, true, false};
inline constexpr FileNameKind kSequenceToTransmit{"sequence", "transmit", "VQ?", &config::Settings::sequencePath, false, false};
inline constexpr FileNameKind kSequenceToReceive{"sequence", "receive", "VQ?", &config::Settings::sequencePath, true, false};

// The answer of ChooseFile when nothing matches the mask.
inline constexpr std::string_view kNoFilesFound = "NoFilesFound";

// Edits `text` in place from the cursor position, at most `maxLength` characters. True when
// ENTER ended the edit (the text then trimmed); false on ESC or an abort (the text as it came).
bool EditLine(toolbox::StrRef text, bool insertMode, uint8_t colour, uint8_t maxLength);
// A number of at most six characters; 0 for an empty field. ESC gives 0, a text that is not a
// number gives `initial`.
int16_t EditNumber(int16_t initial);
// Asks for a file of the kind; `name` in: the starting text of the writing kinds; out: the
// complete upper-case name, or empty when the user cancelled. For the writing kinds, true when
// a file of that name stood there and the user agreed to write over it; after false the name
// was free, and a file another program makes under it before the save is not written over
// without asking again (AskOverwrite).
bool AskFileName(toolbox::StrRef name, const FileNameKind& kind);
// NAME + " " + noun + " exists! Overwrite?"; true when the user says yes.
bool AskOverwrite(std::string_view name, std::string_view noun);
// A file matching the mask, chosen from a scrolling list: the mask's directory followed by the
// name; empty when cancelled; kNoFilesFound when nothing matches.
toolbox::Str70 ChooseFile(std::string_view mask);

}  // namespace ui
