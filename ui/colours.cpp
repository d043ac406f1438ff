#include "ui/colours.h"

#include "platform/machine/console.h"
#include "platform/machine/machine.h"
#include "toolbox/bios.h"

namespace ui {

const DisplayModeEntry displayModes[4] = {
    {"Color", "Color", {0x06, 0x01, 0x0E, 0x4E, 0x70, 0x71, 0x74, 0x4F, 0x00, 0x0A, 0x0F}},
    {"FullColor", "Full color", {0x1F, 0x1B, 0x1E, 0x4E, 0x70, 0x71, 0x74, 0x4F, 0x01, 0x0A, 0x0F}},
    {"Monochrome", "Monochrome", {0x07, 0x07, 0x0F, 0x09, 0x07, 0x07, 0x0F, 0x70, 0x00, 0x07, 0x0F}},
    {"OneColor", "One color", {0x07, 0x07, 0x0F, 0x70, 0x07, 0x07, 0x0F, 0x70, 0x00, 0x07, 0x0F}},
};

ColourScheme colours = displayModes[FullColor - 1].scheme;

void LoadColourScheme(uint8_t mode) {
  if (mode < Color || mode > OneColor) mode = FullColor;
  colours = displayModes[mode - 1].scheme;
  toolbox::SetBorderColour(colours.border);
}

uint8_t DefaultDisplayMode() {
  switch (toolbox::GetVideoMode().mode) {
    case 1:
    case 3: return FullColor;
    case 7: return Monochrome;
    default: return OneColor;
  }
}

void SetColour(uint8_t attr) {
  console::TextColor(static_cast<uint8_t>((attr & 0x0F) | (attr & 0x80)));
  console::TextBackground(static_cast<uint8_t>((attr >> 4) & 0x07));
}

void WriteColoured(std::string_view text) {
  while (!text.empty()) {
    std::size_t at = text.find('\xFF');
    if (at == std::string_view::npos) {
      console::Write(text);
      return;
    }
    console::Write(text.substr(0, at));
    if (at + 1 < text.size()) SetColour(static_cast<uint8_t>(text[at + 1]));
    text.remove_prefix(at + 2 <= text.size() ? at + 2 : text.size());
  }
}

}  // namespace ui
