// The program run, the command line, the menu, the help screen and the exit hook.
#include <span>
#include <string>

#include "platform/host/teletype.h"
#include "toolbox/dosfile.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"
#include "xlat/converter.h"
#include "xlat/notices.h"

namespace xlat {

namespace tt = teletype;

const ConversionSpec conversionSpecs[kConversionCount] = {
    // The bank conversions: their lines are made from the names of their formats.
    {'1', 1, "", "", ".MDX", ".ESQ", true},
    {'2', 2, "", "", ".BNK", ".ESQ", true},
    {'3', 3, "", "", ".ESQ", ".MDX", true},
    {'4', 4, "", "", ".ESQ", ".BNK", true},
    {'5', 5, "", "", ".MDX", ".BNK", true},
    {'6', 6, "", "", ".BNK", ".MDX", true},
    {'7', 7, "7.  Ensoniq All Sequence Block   -->  VD All Sequence Format",
     "Converting Ensoniq All Sequence Block to VD All Sequence Format", ".SEQ", ".ESQ", false},
    {'8', 8, "8.  VD All Sequence Format       -->  Ensoniq All Sequence Block",
     "Converting VD All Sequence Format to Ensoniq All Sequence Block", ".ESQ", ".SEQ", true},
    {'9', 9, "9.  Ensoniq Single Sequence File -->  VD Single Sequence",
     "Converting Ensoniq Single Sequence File to VD Single Sequence File", ".SSQ", ".VQS", true},
    {'0', 10, "10. VD Single Sequence           -->  Ensoniq Single Sequence File",
     "Converting VD Single Sequence File to Ensoniq Single Sequence File", ".VQS", ".SSQ", true},
};

ConverterState converter;

namespace {

constexpr std::string_view kUsage = "Usage: VDXLAT <filename1.ext> <filename2.ext>";

void Line(std::string_view text = {}) {
  tt::Write(text);
  tt::LineEnd();
}

// The usage lines; in a plain run on standard error, after a line that says what was wrong
// with the command line (`what`, when there is something to say).
void WriteUsage(std::string_view what = {}) {
  BeginError();
  if (converter.plain && !what.empty()) Line("vdxlat: " + std::string(what));
  Line(kUsage);
  Line("Help : VDXLAT /H");
  EndError();
}

// What was wrong with a name on the command line, in a plain run's words.
std::string WrongName(int argument, std::string_view why) {
  return converter.typedArgs[argument] + ": " + std::string(why);
}

// The extensions of the command line, for the words of a wrong one.
std::string CommandLineExtensions() {
  std::string list;
  std::span<const formats::BankFormat> formats = formats::BankFormats();
  for (std::size_t i = 0; i < formats.size(); ++i)
    list += (i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + std::string(formats[i].extension);
  return list + "; or one .SEQ";
}

// "1.  MIDIex" and the arrow right-aligned so that "-->" stands in columns 34 to 36, the
// target from column 39.
std::string BankMenuLine(int number, const BankConversion& bank) {
  std::string line = std::to_string(number) + ".  ";
  line += bank.from->name;
  line.resize(33, ' ');
  line += "-->  ";
  line += bank.to->name;
  return line;
}

}  // namespace

BankConversion BankFormatsOf(const ConversionSpec& conversion) {
  BankConversion bank{formats::BankFormatOfName(conversion.inputExt), formats::BankFormatOfName(conversion.outputExt)};
  if (!bank.from || !bank.to) return {};
  return bank;
}

std::string TitleLine(const ConversionSpec& conversion) {
  BankConversion bank = BankFormatsOf(conversion);
  if (!bank.from) return std::string(conversion.titleLine);
  return "Converting " + std::string(bank.from->name) + " to " + std::string(bank.to->name);
}

const ConversionSpec* SpecForCode(ConversionCode code) {
  for (const ConversionSpec& conversion : conversionSpecs)
    if (conversion.code == code) return &conversion;
  return nullptr;
}

void EndProgram(XlatStatus status) { throw ProgramEnd{status}; }

void WriteTitleBlock() {
  if (converter.plain) return;  // a script's output holds what was done, no banner
  tt::Write("VDXLAT");
  Line(std::string(" v") + std::string(kXlatVersion));
  for (const char* notice : kTitleNotices) Line(notice);
  Line();
}

ConversionCode SelectFromCommandLine(const toolbox::Str80& name1, const toolbox::Str80& name2) {
  bool wrong = false;
  std::string what;
  toolbox::Str80 ext1 = ExtensionOf(name1);
  toolbox::Str80 ext2 = ExtensionOf(name2);
  // Two extensions of one format (.MDX and .SYX) are the same kind of file.
  const formats::BankFormat* format1 = formats::BankFormatOfName(name1);
  const formats::BankFormat* format2 = formats::BankFormatOfName(name2);
  if (!HasExtension(name1)) {
    wrong = true;
    what = WrongName(0, "a name without an extension");
  } else if (ext1 == ".SEQ") {
    return '7';
  } else if (!HasExtension(name2)) {
    wrong = true;
    what = name2.empty() ? "the output file is not named" : WrongName(1, "a name without an extension");
  } else if (ext1 == ext2 || (format1 && format2 && format1->name == format2->name)) {
    BeginError();
    Line("ERROR: File extensions are the same.");
    EndError();
    if (!converter.plain) Line();
    wrong = true;
  } else if (!format1 || !format2) {
    wrong = true;
    what = WrongName(format1 ? 1 : 0, "not an extension vdxlat converts (" + CommandLineExtensions() + ")");
  } else {
    for (const ConversionSpec& conversion : conversionSpecs) {
      BankConversion bank = BankFormatsOf(conversion);
      if (bank.from && bank.from->name == format1->name && bank.to->name == format2->name) return conversion.code;
    }
    wrong = true;
  }
  if (wrong) WriteUsage(what);
  return 'Q';
}

ConversionCode ConverterMenu() {
  tt::ClearScreen();
  WriteTitleBlock();
  // The rows below the title block (row 6 on, or from the top without one).
  const int top = tt::WhereY();
  // The bank conversions, an empty line, then the sequence conversions.
  bool banks = true;
  for (const ConversionSpec& conversion : conversionSpecs) {
    BankConversion bank = BankFormatsOf(conversion);
    if (banks && !bank.from) Line();
    banks = bank.from != nullptr;
    Line(banks ? BankMenuLine(conversion.number, bank) : std::string(conversion.menuLine));
  }

  ConversionCode code = 0;
  while (code == 0) {
    tt::GoToXY(1, top + 12);
    tt::Write("Which conversion do you wish to do [1 - 10, Q]? ");
    tt::ClearToEndOfLine();
    std::string typed;
    if (!tt::ReadLine(typed, 4)) {
      code = 'Q';  // no more answers: nothing to do
      break;
    }
    toolbox::Str<4> answer(typed);
    toolbox::UpperCase(answer);
    if (!answer.empty() && answer[0] == 'Q') {
      code = 'Q';
      break;
    }
    // A number from 1 to 10, written in digits only.
    int value = 0;
    bool digits = !answer.empty();
    for (char c : answer.view()) {
      if (c < '0' || c > '9') digits = false;
      else value = value * 10 + (c - '0');
    }
    if (digits && value >= 1 && value <= 10) code = value == 10 ? '0' : static_cast<char>('0' + value);
  }

  for (int row = top + 13; row >= top; --row) {
    tt::GoToXY(1, row);
    tt::ClearToEndOfLine();
  }
  if (code == 'Q') tt::Write("Quitting...");
  return code;
}

void ShowHelpScreen() {
  tt::ClearScreen();
  WriteTitleBlock();
  Line(kUsage);
  Line();
  Line("VDXLAT can work either straight from DOS or by menu usage.  If there are");
  Line("any parameters, or characters, after the program name, then VDXLAT will");
  Line("skip the menu process and just look at the parameters.  There are three");
  Line("important things to know about the parameters:");
  Line();
  Line("     1.  If there are more or less than two parameters on the ");
  Line("         command line, VDXLAT will terminate immediately.");
  Line();
  Line("     2.  Each of the two parameters must be a filename.  Each filename must");
  Line("         have a file extension at the end of it or VDXLAT will terminate.");
  tt::SetColour(tt::kWhite);
  tt::Write("         Note:");
  tt::SetColour(tt::kLightGrey);
  Line("  The only legal file extensions are:  MDX, SYX, ESQ, or BNK.");
  Line("                If neither extensions exist, then VDXLAT will terminate.");
  Line();
  Line("     3.  The file extensions determine what type of conversion is to be done.");
  Line("         Ex:  VDXLAT MIDIEX.MDX MIDIEX.ESQ  -->  This command will");
  Line("              convert file MIDIEX.MDX from MIDIEX to Ensoniq/Blank/VD:ESQ.");
}

int ConverterFatalScreen() {
  tt::LineEnd();
  if (!converter.faultReported) return 0;
  if (converter.plain) tt::ToErrors(true);
  else tt::LineEnd();
  Line("An unrecoverable error has occured. Please write");
  Line("down the following error information and send it");
  Line("to Korvane.  Thank you for your help!");
  Line();
  for (const char* contact : kContactLines) Line(contact);
  Line();
  Line("Error Code: " + std::to_string(converter.fault.code));
  Line("Error Addr: " + std::string(toolbox::HexWord(converter.fault.module).view()) + ":" +
       std::string(toolbox::HexWord(converter.fault.line).view()));
  if (!converter.fault.detail.empty()) Line(converter.fault.detail);
  tt::ToErrors(false);
  converter.faultReported = false;
  return 1;
}

namespace {

XlatStatus ProgramRun(int argc, const char* const* argv) {
  tt::SetColour(tt::kLightGrey);
  toolbox::Str80 inputName, outputName;
  ConversionCode code;
  if (argc == 0) {
    converter.commandLineMode = false;
    code = ConverterMenu();
  } else {
    converter.commandLineMode = true;
    std::string_view arg1 = argv[0];
    std::string_view arg2 = argc > 1 ? argv[1] : "";
    inputName = arg1;
    outputName = arg2;
    toolbox::UpperCaseName(inputName);
    toolbox::UpperCaseName(outputName);
    converter.heldArgs[0] = inputName;
    converter.heldArgs[1] = outputName;
    converter.typedArgs[0] = arg1;
    converter.typedArgs[1] = arg2;
    if (inputName == "/H" || inputName == "?") {
      ShowHelpScreen();
      return kXlatDone;
    }
    if (!converter.plain) Line();
    WriteTitleBlock();
    // A name that does not fit is never cut into the name of some other file.
    if (arg1.size() > toolbox::Str80::capacity() || arg2.size() > toolbox::Str80::capacity()) {
      WriteUsage(WrongName(arg1.size() > toolbox::Str80::capacity() ? 0 : 1, "longer than 80 characters"));
      code = 'Q';
    } else {
      code = SelectFromCommandLine(inputName, outputName);
    }
  }
  const ConversionSpec* conversion = SpecForCode(code);
  if (!conversion) return converter.commandLineMode ? kXlatUsage : kXlatDone;
  if (!RunConversion(*conversion, inputName, outputName)) return kXlatWrongInput;
  tt::Write("Done.");
  return kXlatDone;
}

}  // namespace

int VdxlatMain(int argc, const char* const* argv, bool quiet) {
  tt::Start();
  converter = ConverterState{};
  converter.plain = quiet || !tt::OutputIsTerminal();
  int status = kXlatDone;
  try {
    status = ProgramRun(argc, argv);
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const RuntimeFault& fault) {
    converter.faultReported = true;
    converter.fault = fault;
  }
  if (ConverterFatalScreen() != 0) status = kXlatFault;
  tt::Finish();
  return status;
}

}  // namespace xlat
