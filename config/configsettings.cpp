#include "config/configsettings.h"

#include <string>

#include "config/cnffile.h"
#include "toolbox/dosfile.h"
#include "toolbox/textfmt.h"
#include "toolbox/textutil.h"

namespace config {

ConfigSettings ReadConfigSettings(std::span<const uint8_t> bytes) {
  ConfigLines lines = SplitConfigLines(bytes);
  toolbox::Str255 text[kConfigLineCount];
  for (int i = 0; i < kConfigLineCount; ++i) text[i] = lines.line[i];

  ConfigSettings s;
  int32_t n = 0;
  s.midiInterface = ParseConfigNumber(text[0], n) && n >= 0 && n <= 0xFF ? uint8_t(n) : 1;
  s.programPath = lines.line[1];
  s.bankPath = lines.line[2];
  s.macroPath = lines.line[3];
  s.sequencePath = lines.line[4];
  s.midiChannel = ParseConfigNumber(text[5], n) && n >= 0 && n <= 0xFF ? uint8_t(n) : 1;
  s.backupBank = text[6] == kBackupBankOn;
  s.quiet = text[7] == kQuietOn;
  s.fastScreenWrites = text[8] == kFastScreenWritesOn;
  s.snowSuppression = text[9] == kSnowSuppressionOn;
  s.synthModel = ParseConfigNumber(text[10], n) && n >= 0 && n <= 0xFF ? uint8_t(n) : 0;
  s.irqLevel = lines.line[11];
  s.ioAddress = lines.line[12];
  s.configChanged = false;
  return s;
}

ConfigSettings DefaultConfigSettings(std::string_view currentDirectory) {
  ConfigSettings s;
  toolbox::Str70 dir(currentDirectory);
  toolbox::AddBackslash(dir);
  toolbox::StoredName(dir);
  s.programPath = dir;
  s.bankPath = dir;
  s.macroPath = dir;
  s.sequencePath = dir;
  s.configChanged = true;
  return s;
}

std::vector<uint8_t> ConfigFileBytes(const ConfigSettings& s) {
  std::vector<uint8_t> out;
  auto line = [&out](std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0x0D);
    out.push_back(0x0A);
  };
  line(std::to_string(s.midiInterface));
  line(s.programPath);
  line(s.bankPath);
  line(s.macroPath);
  line(s.sequencePath);
  line(std::to_string(s.midiChannel));
  line(s.backupBank ? kBackupBankOn : kBackupBankOff);
  line(s.quiet ? kQuietOn : kQuietOff);
  line(s.fastScreenWrites ? kFastScreenWritesOn : kFastScreenWritesOff);
  line(s.snowSuppression ? kSnowSuppressionOn : kSnowSuppressionOff);
  line(std::to_string(s.synthModel));
  line(s.irqLevel);
  line(s.ioAddress);
  return out;
}

}  // namespace config
