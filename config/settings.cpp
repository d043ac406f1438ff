#include "config/settings.h"

#include "config/cnffile.h"
#include "toolbox/dosfile.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"

namespace config {

Settings settings;

Settings ReadSettingsFile(std::span<const uint8_t> bytes) {
  ConfigLines lines = SplitConfigLines(bytes);
  toolbox::Str70 text[kConfigLineCount];
  for (int i = 0; i < kConfigLineCount; ++i) text[i] = lines.line[i];

  Settings s;
  int32_t n = 0;
  s.midiInterface = ParseConfigNumber(text[0], n) && n >= 0 && n <= 0xFF ? uint8_t(n) : 1;
  s.programPath = text[1];
  s.bankPath = text[2];
  s.macroPath = text[3];
  s.sequencePath = text[4];
  s.midiChannel = ParseConfigNumber(text[5], n) && n >= 1 && n <= 16 ? uint16_t(n) : 1;
  s.backupBank = text[6] == kBackupBankOn;
  s.quiet = text[7] == kQuietOn;
  s.fastScreenWrites = text[8] == kFastScreenWritesOn;
  s.snowSuppression = text[9] == kSnowSuppressionOn;
  s.synthModel = ParseConfigNumber(text[10], n) && n >= 0 && n <= 0xFF ? uint8_t(n) : 0;
  s.irqLevel = ParseConfigNumber(text[11], n) && n >= 1 && n <= 7 ? int16_t(n) : 2;
  s.ioAddress = ParseConfigNumber(text[12], n) && n >= 0x200 && n <= 0x370 ? int16_t(n) : 0x330;
  return s;
}

Settings DefaultSettings(std::string_view currentDirectory) {
  Settings s;
  toolbox::Str70 dir(currentDirectory);
  toolbox::AddBackslash(dir);
  toolbox::StoredName(dir);
  s.programPath = dir;
  s.bankPath = dir;
  s.macroPath = dir;
  s.sequencePath = dir;
  return s;
}

toolbox::Str70 ConfigFileName(std::string_view envValue) {
  toolbox::Str70 name(envValue);
  toolbox::AddBackslash(name);
  name += kConfigFileName;
  return name;
}

}  // namespace config
