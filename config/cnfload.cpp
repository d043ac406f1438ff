// Finding, reading and writing VDESQ.CNF on the disk.
#include <string>
#include <string_view>
#include <vector>

#include "config/cnffile.h"
#include "config/configsettings.h"
#include "config/settings.h"
#include "platform/dos/dos.h"
#include "platform/machine/fault.h"
#include "toolbox/dosfile.h"
#include "toolbox/textutil.h"

namespace config {

namespace {

// Where LoadSettings raises its faults.
constexpr uint16_t kSettingsModule = 0x0801;

// The most of VDESQ.CNF that is read: far more than thirteen lines of any use hold.
constexpr std::size_t kMostConfigBytes = 65536;

// Reads the file up to its thirteenth line (or its Ctrl-Z), at most kMostConfigBytes of it. A
// failed close counts as a failed read; a device or FIFO (which may never end) cannot be read
// (`words` says so, else the system's words for a failure).
toolbox::DosResult ReadConfigBytes(toolbox::Str70 name, std::vector<uint8_t>& bytes, std::string& words) {
  uint16_t handle = 0;
  toolbox::DosResult r = toolbox::OpenFile(name, handle, dos::kReadAccess, 0);
  if (r != 0) {
    words = toolbox::ErrorWords(r);
    return r;
  }
  if (toolbox::IsDevice(handle)) {
    toolbox::CloseFile(handle);
    words = "Not a regular file";  // as the DOS layer says it
    return toolbox::ResultOf(dos::kAccessDenied);
  }
  uint8_t chunk[512];
  uint16_t got = 0;
  do {
    r = toolbox::ReadFile(handle, sizeof chunk, chunk, got);
    if (r != 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  } while (got > 0 && bytes.size() < kMostConfigBytes && !ConfigLinesComplete(bytes));
  toolbox::DosResult closed = toolbox::CloseFile(handle);
  if (r != 0 || closed != 0) words = toolbox::ErrorWords(r != 0 ? r : closed);
  return r != 0 ? r : closed;
}

bool useUserConfiguration = false;
bool makeUserConfiguration = true;

// VDESQ= is in the environment, even with nothing after it.
bool VdesqVariableSet() { return toolbox::EnvironmentVariable("VDESQ").has_value(); }

// The configuration of one's own, made with the defaults when it is not there: every
// directory empty, so banks, macros and sequences go to the directory vdesq starts in.
// False when it is neither there nor can be made.
bool MakeUserConfiguration(toolbox::Str70 name) {
  if (toolbox::FileExists(name)) return true;
  std::string path = name.str();
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    toolbox::MakeDirectory(path.substr(0, slash));  // those that exist stay as they are
  return SaveConfigSettings(ConfigSettings{}, name.view()) == 0 && toolbox::FileExists(name);
}

}  // namespace

void UseUserConfiguration(bool use, bool makeWhenMissing) {
  useUserConfiguration = use;
  makeUserConfiguration = makeWhenMissing;
}

toolbox::Str70 UserConfigFileName() {
  toolbox::Str255 value;
  toolbox::GetEnvValue("XDG_CONFIG_HOME=", value);
  std::string dir;
  if (!value.empty() && value[0] == '/') {
    dir = value.str();
  } else {
    toolbox::GetEnvValue("HOME=", value);
    if (value.empty() || value[0] != '/') return {};
    dir = value.str();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir += "/.config";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string name = dir + "/voxdesk/" + std::string(kConfigFileName);
  if (name.size() > toolbox::Str70::capacity()) return {};
  return toolbox::Str70(name);
}

namespace {

// The file the settings were last read from, or looked for (a DOS name with its directory).
std::string settingsFile;

// The name with the drive and directory it was looked for in, for a message.
toolbox::Str255 FullName(const toolbox::Str70& name) {
  std::string_view n = name.view();
  bool rooted = (n.size() >= 2 && n[1] == ':') || (!n.empty() && (n[0] == '\\' || n[0] == '/'));
  if (rooted) return toolbox::Str255(n);
  toolbox::Str255 full = CurrentDirectoryName().view();
  if (full.empty() || full[full.size() - 1] != '\\') full += '\\';
  full += n;
  return full;
}

}  // namespace

toolbox::Str70 CurrentDirectoryName() { return toolbox::Str70(toolbox::CurrentDirectory()); }

std::string SettingsFilePath() {
  std::string name = settingsFile.empty() ? FullName(toolbox::Str70(kConfigFileName)).str() : settingsFile;
  return toolbox::HostPath(name);
}

void LoadSettings() {
  toolbox::Str255 env;
  toolbox::GetEnvValue("VDESQ=", env);
  toolbox::Str70 name = ConfigFileName(toolbox::Str70(env).view());
  if (useUserConfiguration && !toolbox::FileExists(name) && !VdesqVariableSet()) {
    toolbox::Str70 own = UserConfigFileName();
    if (!own.empty() && (makeUserConfiguration ? MakeUserConfiguration(own) : toolbox::FileExists(own))) name = own;
  }
  settingsFile = FullName(name).str();

  Settings s;
  if (toolbox::FileExists(name)) {
    std::vector<uint8_t> bytes;
    std::string words;
    toolbox::DosResult r = ReadConfigBytes(name, bytes, words);
    if (r != 0) RaiseFileFault(toolbox::DosCode(r), kSettingsModule, __LINE__, FullName(name).view(), words);
    s = ReadSettingsFile(bytes);
  } else {
    s = DefaultSettings(CurrentDirectoryName());
  }
  s.displayMode = settings.displayMode;
  s.slowPlayback = settings.slowPlayback;
  settings = s;
}

ConfigSettings LoadConfigSettings() {
  toolbox::Str70 name(kConfigFileName);
  std::vector<uint8_t> bytes;
  std::string words;
  if (!toolbox::FileExists(name) || ReadConfigBytes(name, bytes, words) != 0)
    return DefaultConfigSettings(CurrentDirectoryName());
  return ReadConfigSettings(bytes);
}

toolbox::DosResult SaveConfigSettings(const ConfigSettings& s, std::string_view fileName) {
  return toolbox::WriteWholeFile(fileName, ConfigFileBytes(s));
}

}  // namespace config
