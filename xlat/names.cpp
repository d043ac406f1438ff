// File names: asking for them, checking them, listing what can be converted.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/teletype.h"
#include "toolbox/dosfile.h"
#include "toolbox/textutil.h"
#include "xlat/converter.h"

namespace xlat {

namespace tt = teletype;

namespace {

void Line(std::string_view text = {}) {
  tt::Write(text);
  tt::LineEnd();
}

std::size_t FileNameStart(std::string_view name) {
  std::size_t slash = name.find_last_of("\\/:");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

char UpperKey(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key; }

}  // namespace

std::string TypedName(const toolbox::Str80& name) {
  for (int i = 0; i < 2; ++i)
    if (!name.empty() && name == converter.heldArgs[i]) return converter.typedArgs[i];
  return toolbox::SpelledAsMade(name.view());
}

std::string ShownName(const toolbox::Str80& name) { return converter.plain ? TypedName(name) : name.str(); }

void BeginError() {
  if (converter.plain) {
    tt::ToErrors(true);
    return;
  }
  tt::SetColour(tt::kWhite);
  tt::Bell();
}

void EndError() {
  if (converter.plain) {
    if (tt::WhereX() > 1) tt::LineEnd();
    tt::ToErrors(false);
    return;
  }
  tt::SetColour(tt::kLightGrey);
}

toolbox::Str80 CompletedName(std::string_view answer, std::string_view ext) {
  toolbox::Str80 name(answer);
  toolbox::Trim(name);
  toolbox::UpperCaseName(name);
  if (!name.empty() && !HasExtension(name)) name += ext;
  return name;
}

std::size_t ExtensionPosition(std::string_view name) {
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot < FileNameStart(name)) return std::string_view::npos;
  return dot;
}

bool HasExtension(std::string_view name) { return ExtensionPosition(name) != std::string_view::npos; }

toolbox::Str80 ExtensionOf(std::string_view name) {
  std::size_t dot = ExtensionPosition(name);
  toolbox::Str80 ext = dot == std::string_view::npos ? toolbox::Str80() : toolbox::Str80(name.substr(dot));
  toolbox::UpperCase(ext);  // a name kept as Linux spells it ("mybank.mdx") has its extension in any case
  return ext;
}

toolbox::Str80 BaseOf(std::string_view name) {
  std::size_t dot = ExtensionPosition(name);
  return toolbox::Str80(dot == std::string_view::npos ? name : name.substr(0, dot));
}

toolbox::Str80 WithExtension(std::string_view name, std::string_view ext) {
  toolbox::Str80 result = BaseOf(name);
  result += ext;
  return result;
}

bool FileCanBeOpened(const toolbox::Str80& name) {
  toolbox::Str80 copy = name;
  uint16_t handle = 0;
  if (toolbox::OpenFile(copy, handle, dos::kReadAccess, 0) != 0) return false;
  toolbox::CloseFile(handle);
  return true;
}

void ConfirmOverwrite(const toolbox::Str80& name) {
  tt::LineEnd();
  tt::SetColour(tt::kWhite);
  tt::Bell();
  tt::Write(ShownName(name));
  tt::Write(" already exists.  Overwrite (Y/N)? ");
  char key = UpperKey(tt::ReadKey());
  if (key == 'Y') {
    Line("Yes.");
    tt::SetColour(tt::kLightGrey);
    converter.mayReplace.push_back(std::string(name.view()));
    return;
  }
  tt::Write("No.");
  tt::SetColour(tt::kLightGrey);
  EndProgram(kXlatStoppedByUser);
}

void ListInputFiles(std::string_view heading, std::string_view ext, bool merging) {
  if (!merging) {
    tt::SetColour(tt::kWhite);
    Line(heading);
    tt::SetColour(tt::kLightGrey);
  }
  std::vector<toolbox::Str13> names;
  // A bank format's files are found under each of its extensions (MIDIex also under .SYX).
  std::vector<std::string_view> extensions = {ext};
  if (const formats::BankFormat* format = formats::BankFormatOfName(ext)) {
    for (const formats::BankFormat& other : formats::BankFormats())
      if (other.name == format->name && other.extension != ext) extensions.push_back(other.extension);
  }
  for (std::string_view listed : extensions) {
    std::string mask(1, '*');
    mask += listed;
    uint8_t attributes = dos::kArchive;
    toolbox::Str13 found;
    for (bool next = false; toolbox::FindEntry(mask, attributes, found, next) == 0; next = true) {
      if (!(attributes & (dos::kDirectory | dos::kVolumeLabel))) names.push_back(found);
      attributes = dos::kArchive;
    }
  }

  if (names.empty()) {
    tt::LineEnd();
    tt::SetColour(tt::kWhite);
    tt::Bell();
    tt::Write("No file(s) found that can be converted.  Do you wish to continue (Y/N)? ");
    char key;
    do {
      key = UpperKey(tt::ReadKey());
      if (tt::InputEnded()) key = 'N';
    } while (key != 'Y' && key != 'N');
    if (key == 'N') {
      tt::Write("No.");
      tt::SetColour(tt::kLightGrey);
      EndProgram(kXlatStoppedByUser);
    }
    Line("Yes.");
    tt::SetColour(tt::kLightGrey);
    return;
  }

  // Every name is shown, in order, five to a row.
  std::sort(names.begin(), names.end(),
            [](const toolbox::Str13& a, const toolbox::Str13& b) { return toolbox::CompareText(a, b) < 0; });
  tt::LineEnd();
  Line(merging ? "VD All Sequence Format file(s) available for merging:" : "File(s) available for converting:");
  int column = 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      column += 14;
      if (column > 70) {
        tt::LineEnd();
        column = 1;
      } else {
        tt::Write(std::string(static_cast<std::size_t>(std::max(1, column - tt::WhereX())), ' '));
      }
    }
    tt::Write(names[i]);
  }
  tt::LineEnd();
}

void ReportMissingFile(const toolbox::Str80& name) {
  tt::LineEnd();
  tt::LineEnd();
  BeginError();
  tt::Write(ShownName(name));
  tt::Write(" does not exist.  Press any key to enter another filename.");
  tt::ReadKey();
  EndError();
  tt::CarriageReturn();
  tt::ClearToEndOfLine();
}

void GetConversionNames(const ConversionSpec& conversion, toolbox::Str80& inputName, toolbox::Str80& outputName) {
  if (converter.commandLineMode) {
    tt::SetColour(tt::kWhite);
    Line(TitleLine(conversion));
    tt::SetColour(tt::kLightGrey);
  } else {
    ListInputFiles(TitleLine(conversion), conversion.inputExt);
  }

  if (inputName.empty()) {
    tt::LineEnd();
    for (;;) {
      tt::CarriageReturn();
      tt::Write("What is the name of the input file  [");
      tt::Write(conversion.inputExt);
      tt::Write("]? ");
      tt::ClearToEndOfLine();
      int x = tt::WhereX(), y = tt::WhereY();
      std::string answer;
      if (!tt::ReadLine(answer, toolbox::Str80::capacity())) EndProgram(kXlatStoppedByUser);  // no more answers
      inputName = CompletedName(answer, conversion.inputExt);
      tt::GoToXY(x, y);
      tt::Write(ShownName(inputName));
      tt::ClearToEndOfLine();
      if (!inputName.empty() && FileCanBeOpened(inputName)) break;
      ReportMissingFile(inputName);
      if (tt::InputEnded()) EndProgram(kXlatStoppedByUser);
    }
  } else if (!FileCanBeOpened(inputName)) {
    tt::LineEnd();
    BeginError();
    tt::Write(ShownName(inputName));
    tt::Write(" does not exist.");
    EndError();
    EndProgram(kXlatNoInput);
  }

  if (conversion.code == '7') {
    if (outputName.empty()) outputName = WithExtension(inputName, ".ESQ");
    converter.sequenceName = WithExtension(outputName, ".VQA");
    if (FileCanBeOpened(outputName)) ConfirmOverwrite(outputName);
    if (FileCanBeOpened(converter.sequenceName)) ConfirmOverwrite(converter.sequenceName);
    return;
  }
  if (!outputName.empty()) {
    if (FileCanBeOpened(outputName)) ConfirmOverwrite(outputName);
    return;
  }

  toolbox::Str80 byDefault = BaseOf(inputName);
  byDefault += conversion.outputExt;
  tt::LineEnd();
  tt::Write("What is the name of the output file [");
  tt::Write(ShownName(byDefault));
  tt::Write("]? ");
  tt::ClearToEndOfLine();
  int x = tt::WhereX(), y = tt::WhereY();
  std::string answer;
  tt::ReadLine(answer, toolbox::Str80::capacity());  // no more answers: the name offered
  outputName = CompletedName(answer, conversion.outputExt);
  if (outputName.empty()) outputName = byDefault;
  tt::GoToXY(x, y);
  tt::Write(ShownName(outputName));
  tt::ClearToEndOfLine();
  tt::LineEnd();
  if (FileCanBeOpened(outputName)) ConfirmOverwrite(outputName);
}

}  // namespace xlat
