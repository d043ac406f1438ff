#pragma once
// VDXLAT: converts one bank or sequence file per run between this system's formats and
// MIDIex, ESQLib and the synthesizer's own sequence files, from the command line or a menu.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "formats/bank_formats.h"
#include "platform/machine/fault.h"
#include "toolbox/str.h"

namespace xlat {

inline constexpr std::string_view kXlatVersion = "1.00a";

// "1" to "9" are conversions 1 to 9, "0" is conversion 10, "Q" means nothing is to be done.
using ConversionCode = char;

struct ConversionSpec {
  ConversionCode code;
  int number;                  // 1 to 10
  std::string_view menuLine;   // a bank conversion's is made from its formats' names
  std::string_view titleLine;  // likewise: TitleLine
  std::string_view inputExt;   // with its "."
  std::string_view outputExt;  // conversion 7 writes ".VQA" beside it
  bool asksOutputName;
};

inline constexpr std::size_t kConversionCount = 10;
extern const ConversionSpec conversionSpecs[kConversionCount];

// The bank formats (formats::BankFormats) a bank conversion reads and writes: those of its
// two extensions. Both nullptr for the sequence conversions.
struct BankConversion {
  const formats::BankFormat* from = nullptr;
  const formats::BankFormat* to = nullptr;
};
BankConversion BankFormatsOf(const ConversionSpec& conversion);
// "Converting MIDIex to Ensoniq/Blank/VD:ESQ": the conversion's heading.
std::string TitleLine(const ConversionSpec& conversion);

// The conversion of a code "0" to "9"; nullptr for any other.
const ConversionSpec* SpecForCode(ConversionCode code);

// The program: the arguments after its name. Returns the exit status. `quiet` (-q) gives the
// plain conventions on a terminal too.
int VdxlatMain(int argc, const char* const* argv, bool quiet = false);

ConversionCode SelectFromCommandLine(const toolbox::Str80& name1, const toolbox::Str80& name2);
ConversionCode ConverterMenu();
void GetConversionNames(const ConversionSpec& conversion, toolbox::Str80& inputName, toolbox::Str80& outputName);
// `merging` gives the form that lists the sequence files joined into a block.
void ListInputFiles(std::string_view heading, std::string_view ext, bool merging = false);
void ConfirmOverwrite(const toolbox::Str80& name);
bool RunConversion(const ConversionSpec& conversion, toolbox::Str80& inputName, toolbox::Str80& outputName);
void ShowHelpScreen();
void WriteTitleBlock();
// The exit hook: a line end, or the report of the fault. Returns the exit status.
int ConverterFatalScreen();

// The exit status tells a script why nothing was converted.
enum XlatStatus : int {
  kXlatDone = 0,           // converted, the help screen, or Q at the menu
  kXlatFault = 1,          // the report of an unrecoverable error
  kXlatUsage = 2,          // a wrong command line
  kXlatNoInput = 3,        // the input file does not exist
  kXlatWrongInput = 4,     // the input file is not in the proper format or of the wrong kind
  kXlatStoppedByUser = 5,  // No to a question (overwrite, continue), or the answers ran out
};

// Ends the run at once (refusals and answers that end the program); the exit hook still runs.
struct ProgramEnd {
  int status;
};
[[noreturn]] void EndProgram(XlatStatus status);

// File names. The extension is everything from the last "." of the name's last component on
// (for a DOS 8.3 name, its only "."); directories in front of the name are not part of it.
std::size_t ExtensionPosition(std::string_view name);  // npos when there is none
bool HasExtension(std::string_view name);
toolbox::Str80 ExtensionOf(std::string_view name);
toolbox::Str80 BaseOf(std::string_view name);                    // without the extension
toolbox::Str80 WithExtension(std::string_view name, std::string_view ext);  // extension replaced
// A name can be opened for reading.
bool FileCanBeOpened(const toolbox::Str80& name);
// A typed answer as the name it stands for: trimmed, upper case, given `ext` when it has none.
toolbox::Str80 CompletedName(std::string_view answer, std::string_view ext);
// The report of a missing file in a prompt loop; the next prompt is written over it.
void ReportMissingFile(const toolbox::Str80& name);

// Converter state, kept together so that one place holds the whole run.
struct ConverterState {
  bool commandLineMode = false;
  // A run whose output is not a terminal, or with -q: no title block, errors on standard error,
  // names as typed.
  bool plain = false;
  toolbox::Str80 heldArgs[2];     // the command line's names, as the program holds them
  std::string typedArgs[2];       // the same as the user typed them
  toolbox::Str80 sequenceName;            // conversion 7's second output
  std::vector<std::string> mayReplace;    // outputs the user let write over a file of their name
  bool faultReported = false;
  RuntimeFault fault{};
};
extern ConverterState converter;

// A name as the messages show it: as held (upper case); in a plain run as the user typed it (a
// command-line name) or as its file is spelled.
std::string ShownName(const toolbox::Str80& name);
// The same as a plain run shows it, whatever the run: for the fault report.
std::string TypedName(const toolbox::Str80& name);
// An error message is written between these: in white after a bell, or in a plain run on
// standard error, on a line of its own.
void BeginError();
void EndError();

// The module words of the fault locations.
inline constexpr uint16_t kModuleNames = 0x0071;
inline constexpr uint16_t kModuleConversions = 0x0073;

}  // namespace xlat
