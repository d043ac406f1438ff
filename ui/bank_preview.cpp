#include "ui/bank_preview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/bank_formats.h"
#include "formats/patch.h"
#include "platform/dos/dos.h"
#include "toolbox/dosfile.h"
#include "toolbox/screen.h"
#include "toolbox/window.h"
#include "ui/colours.h"

namespace ui {

namespace {

constexpr uint8_t kLeft = 33, kTop = 3, kRight = 79, kBottom = 24;
constexpr uint8_t kWidth = kRight - kLeft + 1, kHeight = kBottom - kTop + 1;
constexpr uint8_t kInnerWidth = kWidth - 2;
constexpr int kRowsOfNames = 20;

struct PreviewState {
  bool open = false;
  uint8_t under[kWidth * kHeight * 2] = {};
};
PreviewState preview;

void Line(int row, std::string_view text) {
  std::string line(text);
  line.resize(kInnerWidth, ' ');
  toolbox::PutString(kLeft + 1, static_cast<uint8_t>(kTop + row), line, colours.menuNormal);
}

// The file's first bytes, as much as the reader of its kind looks at; false when it cannot be
// read.
bool ReadStart(std::string_view dosName, std::vector<uint8_t>& bytes) {
  toolbox::Str70 name(dosName);
  uint16_t handle = 0;
  if (toolbox::OpenFile(name, handle, dos::kReadAccess, 0)) return false;
  static uint8_t chunk[32768];
  std::size_t limit = formats::BankReadSize();
  bool ok = true;
  // A read that brings less than it asked for has met the end of the file.
  for (uint16_t want = 1, got = 1; got == want && bytes.size() < limit;) {
    want = static_cast<uint16_t>(std::min(sizeof chunk, limit - bytes.size()));
    if (toolbox::ReadFile(handle, want, chunk, got)) {
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  toolbox::CloseFile(handle);
  return ok;
}

}  // namespace

bool IsPreviewedFile(std::string_view fileName) { return formats::BankFormatOfName(fileName) != nullptr; }

void OpenBankPreview() {
  if (preview.open) return;
  toolbox::SaveRect(kLeft, kTop, kWidth, kHeight, preview.under);
  toolbox::DrawFrame(kLeft, kTop, kRight, kBottom, "", colours.menuNormal, 0);
  for (int row = 1; row < kHeight - 1; ++row) Line(row, "");
  preview.open = true;
}

void ShowBankPreview(std::string_view dosName) {
  if (!preview.open) return;
  for (int row = 1; row < kHeight - 1; ++row) Line(row, "");
  if (!IsPreviewedFile(dosName)) {
    Line(1, " Not a bank file.");
    return;
  }
  std::vector<uint8_t> bytes;
  if (!ReadStart(dosName, bytes)) {
    Line(1, " The file cannot be read.");
    return;
  }
  const formats::BankFormat& format = formats::BankFormatOf(dosName, bytes);
  formats::BankImage image;
  formats::ReadResult read = format.read(std::span<const uint8_t>(bytes).first(std::min(bytes.size(), format.readSize)), image);
  if (!read.ok()) {
    Line(1, read.verdict == formats::Verdict::kIsSequence ? " A sequence, not a bank." : " Not in the proper format.");
    return;
  }
  for (std::size_t p = 0; p < image.count && p < 2 * kRowsOfNames; ++p) {
    formats::Patch patch;
    std::memcpy(patch.bytes, image.patches.data() + p * formats::patchSize, formats::patchSize);
    char number[8];
    std::snprintf(number, sizeof number, " %2u ", static_cast<unsigned>(p + 1));
    std::string entry = number;
    entry += formats::PatchName(patch).view();
    uint8_t column = static_cast<uint8_t>(kLeft + 2 + (p >= kRowsOfNames ? kInnerWidth / 2 : 0));
    uint8_t row = static_cast<uint8_t>(kTop + 1 + p % kRowsOfNames);
    toolbox::PutString(column, row, entry, colours.menuNormal);
  }
}

void CloseBankPreview() {
  if (!preview.open) return;
  toolbox::RestoreRect(kLeft, kTop, kWidth, kHeight, preview.under);
  preview.open = false;
}

}  // namespace ui
