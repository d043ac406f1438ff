// Any 102 bytes (a shorter input padded with 0): packing what was unpacked gives the patch back, every bit,
// unpacking that gives the same parameters, and no parameter's text outgrows its six places.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/params.h"

namespace {

// The bits no parameter holds.
formats::Patch UnheldBits() {
  formats::Patch u;
  u.bytes[90] |= 0xE0;
  u.bytes[95] |= 0x40;
  for (int o : {61, 62, 71, 72, 81, 82, 66, 67, 76, 77, 86, 87, 88, 94, 64, 74, 84}) u.bytes[o] |= 0x01;
  for (int e = 0; e < 4; ++e) {
    int b = 6 + 10 * e;
    for (int o : {b, b + 1, b + 2}) u.bytes[o] |= 0x01;
    u.bytes[b + 7] |= 0x02;
    for (int o : {b + 3, b + 4, b + 5, b + 8, b + 9}) u.bytes[o] |= 0xC0;
    u.bytes[b + 6] |= 0x40;
  }
  for (int o : {58, 68, 78}) u.bytes[o] |= 0x80;
  for (int o : {59, 69, 79}) u.bytes[o] |= 0x07;
  return u;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckTexts(const formats::PatchParams& v) {
  for (int n = 1; n <= formats::paramCount; ++n) {
    toolbox::Str<6> text = formats::FormatParam(v, n);
    Check(text.size() >= 2 && text.size() <= toolbox::Str<6>::capacity());
    (void)formats::ParamValid(v, n);
  }
  (void)formats::IsSq80Patch(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Shorter inputs are the start of a patch whose other bytes are 0.
  static const formats::Patch unheld = UnheldBits();
  formats::Patch p;
  if (size > formats::patchSize) size = formats::patchSize;
  if (size > 0) std::memcpy(p.bytes, data, size);

  formats::PatchParams v = formats::UnpackPatch(p);
  formats::Patch back;
  formats::PackPatch(v, toolbox::Str<6>(std::string_view(reinterpret_cast<const char*>(p.bytes), formats::patchNameSize)), back);
  for (std::size_t i = 0; i < formats::patchSize; ++i) Check(back.bytes[i] == p.bytes[i]);
  Check(formats::UnpackPatch(back) == v);
  CheckTexts(v);

  // The editors may hold any value in an entry, not only what unpacking gives.
  formats::PatchParams raw;
  for (int n = 1; n <= formats::paramEntries; ++n) raw[n] = static_cast<int8_t>(p.bytes[(n - 1) % formats::patchSize] ^ (n > 102 ? 0x80 : 0));
  CheckTexts(raw);
  formats::Patch packed;
  formats::PackPatch(raw, toolbox::Str<6>("ABCDEF"), packed);
  for (std::size_t i = 0; i < formats::patchSize; ++i) Check((packed.bytes[i] & unheld.bytes[i]) == 0);
  return 0;
}
