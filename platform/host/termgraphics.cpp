#include "platform/host/termgraphics.h"

#include <algorithm>

#include "platform/host/cp437.h"
#include "platform/host/kitty.h"
#include "platform/host/sixel.h"

namespace pictureimage {

const uint8_t* Rgb(uint8_t colour) { return termrender::kVgaRgb[colour & 15]; }

}  // namespace pictureimage

namespace termgraphics {
namespace {

constexpr int kCells = host::kColumns * host::kRows;

void AppendCup(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

// The picture's colours with pixel 0 as the background.
std::vector<uint8_t> Colours(const host::Picture& picture) {
  size_t n = static_cast<size_t>(picture.width) * picture.height;
  std::vector<uint8_t> colours(picture.pixels, picture.pixels + n);
  for (uint8_t& c : colours) c = c == 0 ? picture.background : static_cast<uint8_t>(c & 15);
  return colours;
}

void PresentText(Presenter& p, const host::Picture& picture, std::string& out) {
  std::vector<textpicture::Cell> cells(kCells);
  textpicture::Render(picture, p.dots, cells.data());
  bool all = !p.valid || p.cells.size() != cells.size();
  if (all) out += "\x1b[?25l";
  int row = -1, column = -1;  // where the terminal's cursor is, as far as we know
  bool penKnown = false;
  uint8_t fg = 0, bg = 0;
  for (int i = 0; i < kCells; ++i) {
    const textpicture::Cell& cell = cells[static_cast<size_t>(i)];
    if (!all && p.cells[static_cast<size_t>(i)] == cell) continue;
    int r = i / host::kColumns, c = i % host::kColumns;
    if (r != row || c != column) AppendCup(out, r, c);
    if (!penKnown || fg != cell.fg || bg != cell.bg) {
      out += "\x1b[0;";
      termrender::AppendColour(out, cell.fg, false, p.colours);
      out += ';';
      termrender::AppendColour(out, cell.bg, true, p.colours);
      out += 'm';
      fg = cell.fg;
      bg = cell.bg;
      penKnown = true;
    }
    char utf8[4];
    int length = cp437::EncodeUtf8(cell.ch, utf8);
    out.append(utf8, static_cast<size_t>(length));
    row = r;
    column = c + 1;
    if (column >= host::kColumns) row = column = -1;  // waiting to wrap: no longer known
  }
  p.cells = std::move(cells);
}

// The smallest rectangle holding every pixel where `a` and `b` differ; false when none does.
bool Difference(const pictureimage::Image& a, const std::vector<uint8_t>& b, int& x0, int& y0, int& x1, int& y1) {
  x0 = a.width;
  y0 = a.height;
  x1 = y1 = -1;
  for (int y = 0; y < a.height; ++y) {
    const uint8_t* ra = a.pixels.data() + static_cast<size_t>(y) * a.width;
    const uint8_t* rb = b.data() + static_cast<size_t>(y) * a.width;
    if (std::equal(ra, ra + a.width, rb)) continue;
    int first = 0, last = a.width - 1;
    while (ra[first] == rb[first]) ++first;
    while (ra[last] == rb[last]) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  return x1 >= 0;
}

void PresentImage(Presenter& p, const host::Picture& picture, std::string& out) {
  int width = host::kColumns * p.cellWidth, height = host::kRows * p.cellHeight;
  std::vector<uint8_t> colours = Colours(picture);
  pictureimage::Image image = Scale(colours.data(), picture.width, picture.height, width, height);
  bool all = !p.valid || p.frame.size() != image.pixels.size();
  int x0 = 0, y0 = 0, x1 = width - 1, y1 = height - 1;
  if (!all && !Difference(image, p.frame, x0, y0, x1, y1)) return;
  if (p.mode == Mode::kSixel) {
    // Images start at the top left corner (sixel display mode); a part is sent as an image
    // whose rows and columns before it are left empty.
    // Cleared in the picture's background colour: xterm draws no band that starts in the last
    // row of a window that does not scroll, so there the foot of the picture stays as cleared.
    if (all) {
      out += "\x1b[?25l\x1b[?80h\x1b[0;";
      termrender::AppendColour(out, picture.background, true, p.colours);
      out += "m\x1b[2J";
    }
    y0 -= y0 % 6;
    out += "\x1b[H";
    sixel::Encode(image, x0, y0, x1 - x0 + 1, y1 - y0 + 1, out);
  } else {
    int c0 = x0 / p.cellWidth, r0 = y0 / p.cellHeight;
    int c1 = x1 / p.cellWidth, r1 = y1 / p.cellHeight;
    int left = c0 * p.cellWidth, top = r0 * p.cellHeight;
    int w = (c1 + 1) * p.cellWidth - left, h = (r1 + 1) * p.cellHeight - top;
    bool whole = all || static_cast<int>(p.parts.size()) >= kMostParts || (c1 - c0 + 1) * (r1 - r0 + 1) * 2 > kCells;
    if (all) out += "\x1b[?25l";
    if (whole) {
      out += "\x1b[H";
      kitty::Place(image, 0, 0, width, height, kPictureId, 0, out);
      for (const Presenter::Part& part : p.parts) kitty::Delete(part.id, out);
      p.parts.clear();
    } else {
      int id = p.nextId++;
      if (p.nextId > 1000000) p.nextId = 2;
      AppendCup(out, r0, c0);
      kitty::Place(image, left, top, w, h, id, p.nextZ++, out);
      // Parts that the new one covers are no longer seen.
      auto covered = [&](const Presenter::Part& q) {
        return q.column >= c0 && q.row >= r0 && q.column + q.columns <= c1 + 1 && q.row + q.rows <= r1 + 1;
      };
      for (const Presenter::Part& q : p.parts)
        if (covered(q)) kitty::Delete(q.id, out);
      p.parts.erase(std::remove_if(p.parts.begin(), p.parts.end(), covered), p.parts.end());
      p.parts.push_back({id, c0, r0, c1 - c0 + 1, r1 - r0 + 1});
    }
  }
  p.frame = std::move(image.pixels);
}

}  // namespace

std::optional<Mode> ModeNamed(std::string_view name) {
  if (name == "kitty") return Mode::kKitty;
  if (name == "sixel") return Mode::kSixel;
  if (name == "text") return Mode::kText;
  if (name == "blocks") return Mode::kBlocks;
  return std::nullopt;
}

std::string_view NameOf(Mode mode) {
  switch (mode) {
    case Mode::kKitty: return "kitty";
    case Mode::kSixel: return "sixel";
    case Mode::kText: return "text";
    case Mode::kBlocks: return "blocks";
  }
  return "text";
}

Mode ChooseMode(std::optional<Mode> forced, bool kittyAnswered, std::string_view attributes) {
  if (forced) return *forced;
  if (kittyAnswered) return Mode::kKitty;
  // The attributes' parameters after the first (the terminal's class) name its features.
  size_t at = 0;
  bool first = true;
  while (at <= attributes.size()) {
    size_t end = attributes.find(';', at);
    if (end == std::string_view::npos) end = attributes.size();
    if (!first && attributes.substr(at, end - at) == "4") return Mode::kSixel;
    first = false;
    at = end + 1;
  }
  return Mode::kText;
}

void SetCellSize(Presenter& p, int width, int height) {
  if (width <= 0 || height <= 0) return;
  width = std::min(width, 64);
  height = std::min(height, 128);
  if (p.cellWidth == width && p.cellHeight == height) return;
  p.cellWidth = width;
  p.cellHeight = height;
  if (p.mode == Mode::kSixel || p.mode == Mode::kKitty) p.valid = false;
}

bool Changed(const Presenter& p, const host::Picture& picture) {
  return !p.up || !p.valid || p.version != picture.version || p.background != picture.background;
}

void Present(Presenter& p, const host::Picture& picture, std::string& out) {
  if (!Changed(p, picture)) return;
  if (p.mode == Mode::kText) PresentText(p, picture, out);
  else if (p.mode == Mode::kSixel || p.mode == Mode::kKitty) PresentImage(p, picture, out);
  p.up = true;
  p.valid = true;
  p.version = picture.version;
  p.background = picture.background;
}

void Remove(Presenter& p, std::string& out) {
  if (!p.up) return;
  if (p.mode == Mode::kKitty) {
    kitty::Delete(kPictureId, out);
    for (const Presenter::Part& part : p.parts) kitty::Delete(part.id, out);
  } else if (p.mode == Mode::kSixel) {
    out += "\x1b[?80l";
  }
  p.parts.clear();
  p.frame.clear();
  p.cells.clear();
  p.up = false;
  p.valid = false;
}

pictureimage::Image Scale(const uint8_t* colours, int srcWidth, int srcHeight, int width, int height) {
  pictureimage::Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  std::vector<int> column(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) column[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * srcWidth / width);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = colours + static_cast<size_t>(static_cast<int64_t>(y) * srcHeight / height) * srcWidth;
    uint8_t* dst = image.pixels.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) dst[x] = src[column[static_cast<size_t>(x)]];
  }
  return image;
}

}  // namespace termgraphics
