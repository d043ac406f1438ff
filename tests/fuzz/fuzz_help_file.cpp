// The help file reader over an arbitrary file: the start-up check finds "HELPAVAIL " exactly
// where line 1 (cut at 255 characters) holds it, and showing a topic pages through any text
// without reading out of bounds or running on.
#include <cstdint>
#include <fstream>
#include <string>

#include "config/settings.h"
#include "platform/dos/dos.h"
#include "platform/host/headless.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/help.h"
#include "ui/keys.h"

static void Check(bool ok) {
  if (!ok) __builtin_trap();
}

namespace {

const fuzzsupport::FuzzFile& TheHelpFile() {
  static fuzzsupport::FuzzFile file = fuzzsupport::MakeFuzzFile("help", "VDESQ.HLP");
  return file;
}

// Line 1 as the reader sees it: up to LF or Ctrl-Z, without CRs, cut at 255 characters.
std::string FirstLine(const uint8_t* data, size_t size) {
  std::string line;
  for (size_t i = 0; i < size && data[i] != '\n' && data[i] != 26; ++i)
    if (data[i] != '\r' && line.size() < 255) line += static_cast<char>(data[i]);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzsupport::FuzzFile& file = TheHelpFile();
  {
    std::ofstream out(file.host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The machine is powered on once; each run has a host of its own (its keys) and a fresh
  // keyboard and DOS.
  static bool poweredOn = (machine::ResetForTests(), true);
  (void)poweredOn;
  fuzzsupport::UnseenHost host;
  keyboard::ResetForTests();
  dos::ResetForTests();
  machine::SetHost(&host);
  config::settings = config::Settings{};
  ui::abortRequested = false;

  ui::HelpStatus status = ui::CheckHelpFile(file.dos, "1.02a");
  bool marked = FirstLine(data, size).find("HELPAVAIL ") != std::string::npos;
  Check((status == ui::HelpStatus::Missing) == !marked);

  // The topic of the letter the first byte picks: its first page, then ESC at the page prompt
  // (the search and the line reader still go through the whole file up to the topic).
  host.Key(27);
  char letter = "BDFHIMOPSQ"[size > 0 ? data[0] % 10 : 0];
  ui::ShowHelpTopic(file.dos, letter);
  machine::SetHost(nullptr);
  return 0;
}
