#pragma once
// The graphics screen on the user's terminal, while graphics is open: an image (the kitty
// graphics protocol, or sixels) scaled to fill the cells of the 80 x 25 text screen, or where
// the terminal has no images the text rendering of textpicture.h. After a change only the part
// of the picture that changed is sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/pictureimage.h"
#include "platform/host/termrender.h"
#include "platform/host/textpicture.h"
#include "platform/machine/host_interface.h"

namespace termgraphics {

// kBlocks: the picture as half blocks through the ordinary text screen (the caller's own way).
enum class Mode : uint8_t { kBlocks, kText, kSixel, kKitty };

// VDESQ_GRAPHICS: "kitty", "sixel", "text" or "blocks"; nothing for anything else.
std::optional<Mode> ModeNamed(std::string_view name);
std::string_view NameOf(Mode mode);

// The mode for a terminal from its answers: the kitty graphics query answered, the primary
// device attributes' parameters (e.g. "62;4;22", 4 meaning sixels), `forced` first.
Mode ChooseMode(std::optional<Mode> forced, bool kittyAnswered, std::string_view attributes);

// What the terminal shows of the picture.
struct Presenter {
  Mode mode = Mode::kText;
  textpicture::Dots dots = textpicture::Dots::kBraille;
  termrender::Colours colours = termrender::Colours::k16;
  int cellWidth = 8;  // the terminal's cell in pixels
  int cellHeight = 14;
  bool up = false;     // a picture is on the terminal
  bool valid = false;  // false: the next present sends all of it
  uint64_t version = 0;
  uint8_t background = 0;
  std::vector<uint8_t> frame;              // kImage modes: the colours last sent, 640 x 350
  std::vector<textpicture::Cell> cells;    // kText: the cells last sent
  struct Part {
    int id;
    int column, row, columns, rows;  // cells covered
  };
  std::vector<Part> parts;  // kKitty: images over the first, newest last
  int nextId = 2;
  int nextZ = 1;
};

// Image ids of ours: 1 the whole picture, 2 and up its changed parts.
inline constexpr int kPictureId = 1;
inline constexpr int kMostParts = 24;  // then the whole picture is sent again

// The terminal's cell size is (now) known; a different one redraws everything.
void SetCellSize(Presenter& p, int width, int height);

// True when `picture` differs from what was last sent (as far as its version tells).
bool Changed(const Presenter& p, const host::Picture& picture);

// Appends what brings the terminal to show `picture` (nothing when nothing changed).
void Present(Presenter& p, const host::Picture& picture, std::string& out);

// Appends what takes the picture away (kitty: deletes the images); the caller repaints the
// text screen afterwards.
void Remove(Presenter& p, std::string& out);

// The picture (640 x 350 colours, pixel 0 as `background`) scaled to `width` x `height` pixels,
// nearest neighbour.
pictureimage::Image Scale(const uint8_t* colours, int srcWidth, int srcHeight, int width, int height);

}  // namespace termgraphics
