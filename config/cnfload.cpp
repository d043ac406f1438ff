// Finding, reading and writing VDESQ.CNF on the disk.
#include <vector>

#include "config/cnffile.h"
#include "config/configsettings.h"
#include "config/settings.h"
#include "platform/dos/dos.h"
#include "platform/machine/fault.h"
#include "toolbox/dosfile.h"
#include "toolbox/textutil.h"

namespace {

// Where LoadSettings raises its faults.
constexpr uint16_t kSettingsModule = 0x0801;

// Reads the file up to its thirteenth line (or its Ctrl-Z). A failed close counts as a
// failed read.
DosResult ReadConfigBytes(Str70 name, std::vector<uint8_t>& bytes) {
  uint16_t handle = 0;
  DosResult r = OpenFile(name, handle, dos::kReadAccess, 0);
  if (r != 0) return r;
  uint8_t chunk[512];
  uint16_t got = 0;
  do {
    r = ReadFile(handle, sizeof chunk, chunk, got);
    if (r != 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  } while (got > 0 && !ConfigLinesComplete(bytes));
  DosResult closed = CloseFile(handle);
  return r != 0 ? r : closed;
}

}  // namespace

Str70 CurrentDirectoryName() {
  uint8_t drive = dos::GetCurrentDrive();
  char reported[256] = {};
  if (dos::GetCurrentDirectory(0, reported) != dos::kOk) reported[0] = '\0';
  reported[sizeof reported - 1] = '\0';
  Str70 name;
  name += char('A' + drive);
  name += ":\\";
  name += std::string_view(reported);
  return name;
}

void LoadSettings() {
  Str255 env;
  GetEnvValue("VDESQ=", env);
  Str70 name = ConfigFileName(Str70(env).view());

  Settings s;
  if (FileExists(name)) {
    std::vector<uint8_t> bytes;
    DosResult r = ReadConfigBytes(name, bytes);
    if (r != 0) RaiseFault(uint16_t(r - 256), kSettingsModule, __LINE__);
    s = ReadSettingsFile(bytes);
  } else {
    s = DefaultSettings(CurrentDirectoryName());
  }
  s.displayMode = settings.displayMode;
  s.slowPlayback = settings.slowPlayback;
  settings = s;
}

ConfigSettings LoadConfigSettings() {
  Str70 name(kConfigFileName);
  std::vector<uint8_t> bytes;
  if (!FileExists(name) || ReadConfigBytes(name, bytes) != 0)
    return DefaultConfigSettings(CurrentDirectoryName());
  return ReadConfigSettings(bytes);
}

dos::Error SaveConfigSettings(const ConfigSettings& s) {
  std::vector<uint8_t> bytes = ConfigFileBytes(s);
  Str70 name(kConfigFileName);
  uint16_t handle = 0;
  dos::Error err = dos::CreateReplacement(name.c_str(), 0, handle);
  if (err != dos::kOk) return err;
  uint16_t done = 0;
  err = dos::Write(handle, bytes.data(), uint16_t(bytes.size()), done);
  if (err == dos::kOk && done != bytes.size()) err = dos::kWriteFault;
  dos::Error closed = dos::Close(handle);
  return err != dos::kOk ? err : closed;
}
