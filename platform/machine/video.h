#pragma once
// The display adapter: video memory, the BIOS video services (INT 10h), the video bytes of the
// BIOS data area, the CRT status register and the DESQview shadow buffer.
//
// Video memory is memory of ours. A far address in segment 0xB800 (colour, four 4096-byte
// pages) or 0xB000 (monochrome, one page) becomes a pointer into those buffers; code that asked
// "does this segment lie in B800-B8FF" asks InColourBuffer instead.
#include <cstddef>
#include <cstdint>

#include "platform/machine/host_interface.h"
#include "platform/machine/machine.h"

namespace video {

inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint16_t kShadowSegment = 0x8F00;  // where DESQview keeps our window's buffer
inline constexpr std::size_t kPageBytes = 4096;
inline constexpr int kColourPages = 4;
inline constexpr std::size_t kColourBytes = kPageBytes * kColourPages;

// CRT status register bits.
inline constexpr uint8_t kRetrace = 0x01;          // display disabled: any retrace
inline constexpr uint8_t kVerticalRetrace = 0x08;

enum class Adapter : uint8_t { kVga, kCga, kMonochrome };

// Powers the display on as the given adapter: its start-up mode (3, or 7 for monochrome), page
// 0, cleared memory, DESQview absent.
void SetAdapter(Adapter adapter);
Adapter GetAdapter();
// DESQview running (tests): the installation check answers and service FEh gives the shadow
// buffer, which is then what the display shows; BIOS output lands there too.
void SetDesqview(bool present);
bool DesqviewPresent();

uint8_t* ColourBuffer();  // kColourBytes
uint8_t* MonoBuffer();    // kPageBytes
uint8_t* ShadowBuffer();  // kPageBytes
// The memory at segment:offset for the video segments above; null elsewhere or past the end.
uint8_t* FarPointer(uint16_t segment, uint16_t offset);
// The cell array at segment:0.
inline uint8_t* SegmentPointer(uint16_t segment) { return FarPointer(segment, 0); }
bool InColourBuffer(const void* p);
// The page the user sees: the shadow buffer under DESQview, else the active page.
uint8_t* DisplayedPage();

// INT 10h. Services: 00h set mode, 01h cursor shape, 02h/03h cursor position, 05h page,
// 06h/07h scroll, 08h read cell, 09h/0Ah write cell, 0Bh border, 0Eh teletype, 0Fh get mode,
// 11h/30h font information, 12h/BL=10h EGA information, FEh DESQview shadow buffer.
void Int10(machine::Registers& r);
// INT 21h function 2Bh (set date) as DESQview's installation check uses it: AL 01h,
// CX 'DE', DX 'SQ'. AL comes back 0xFF when DESQview is absent.
void MultitaskerCheck(machine::Registers& r);

// The CRT status register at 0x3DA (colour) or 0x3BA (monochrome). Its retrace bits change on
// every read, so a wait for the retrace ends at once. Reads are counted.
uint32_t StatusReads();
void ResetStatusReads();
// A test may answer the reads itself (null: the toggling register).
using StatusHook = uint8_t (*)(void* context);
void SetStatusHook(StatusHook hook, void* context);

// Bells rung through the teletype.
int BellCount();

// What the display shows now.
void Snapshot(host::Screen& out);
// True when the display still shows `screen` (a snapshot): cells, cursor and border.
bool Shows(const host::Screen& screen);

// VGA, power-on state, no hook, counters 0.
void ResetForTests();

}  // namespace video
