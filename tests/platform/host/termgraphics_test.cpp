// The graphics screen on the terminal: what the presenter writes is decoded here by decoders of
// the tests' own (sixel; the kitty protocol's chunks, base64 and deflate) and compared pixel for
// pixel with the framebuffer, at the framebuffer's own size and at other cell sizes, first
// picture and changed parts; the text rendering's characters, dots and colours; the choice of
// the mode from the terminal's answers.
#include "platform/host/termgraphics.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/host/kitty.h"
#include "platform/host/sixel.h"
#include "platform/host/textpicture.h"
#include "platform/machine/bgi.h"

namespace {

constexpr int kW = bgi::kWidth, kH = bgi::kHeight;
constexpr uint8_t kBackground = 1;

// The VGA colour nearest to an RGB value, and how far it is.
int Nearest(int r, int g, int b, int* distance = nullptr) {
  int best = 0, bestD = 1 << 30;
  for (int c = 0; c < 16; ++c) {
    const uint8_t* v = termrender::kVgaRgb[c];
    int d = (r - v[0]) * (r - v[0]) + (g - v[1]) * (g - v[1]) + (b - v[2]) * (b - v[2]);
    if (d < bestD) best = c, bestD = d;
  }
  if (distance) *distance = bestD;
  return best;
}

// A screen of colour numbers, -1 where nothing was ever drawn.
struct Canvas {
  int width, height;
  std::vector<int> px;
  Canvas(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h, -1) {}
  int& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
};

// A sixel decoder: DCS P1;P2;P3 q, raster attributes, colour definitions (RGB in percent) and
// selections, repeats, carriage return and next line. Images start at the top left corner (the
// presenter sets the display mode that does so); every colour register must come out as
// a VGA colour within a rounding of the percentages. Failures are reported through `ok`.
void DecodeSixels(const std::string& bytes, Canvas& canvas, bool& ok) {
  size_t at = 0;
  while ((at = bytes.find("\x1bP", at)) != std::string::npos) {
    size_t q = bytes.find('q', at);
    size_t end = bytes.find("\x1b\\", at);
    ASSERT_NE(q, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::map<int, int> registers;  // register -> VGA colour
    int colour = 0, x = 0, y = 0;
    size_t i = q + 1;
    auto number = [&]() {
      int n = 0;
      while (i < end && bytes[i] >= '0' && bytes[i] <= '9') n = n * 10 + (bytes[i++] - '0');
      return n;
    };
    while (i < end) {
      char c = bytes[i];
      if (c == '"') {
        ++i;
        for (int k = 0; k < 4; ++k) {
          number();
          if (i < end && bytes[i] == ';') ++i;
        }
      } else if (c == '#') {
        ++i;
        int reg = number();
        if (i < end && bytes[i] == ';') {
          ++i;
          int kind = number();
          int v[3];
          for (int& part : v) {
            ++i;  // ';'
            part = number();
          }
          EXPECT_EQ(kind, 2);
          int d = 0;
          int vga = Nearest(v[0] * 255 / 100, v[1] * 255 / 100, v[2] * 255 / 100, &d);
          if (d > 3 * 3 * 3) ok = false;
          registers[reg] = vga;
        } else {
          colour = reg;
        }
      } else if (c == '!') {
        ++i;
        int n = number();
        char s = bytes[i++];
        for (int k = 0; k < n; ++k, ++x)
          for (int b = 0; b < 6; ++b)
            if ((s - 63) & (1 << b)) {
              if (x >= canvas.width || y + b >= canvas.height || !registers.count(colour)) ok = false;
              else canvas.at(x, y + b) = registers[colour];
            }
      } else if (c == '$') {
        x = 0;
        ++i;
      } else if (c == '-') {
        x = 0;
        y += 6;
        ++i;
      } else if (c >= 63 && c <= 126) {
        for (int b = 0; b < 6; ++b)
          if ((c - 63) & (1 << b)) {
            if (x >= canvas.width || y + b >= canvas.height || !registers.count(colour)) ok = false;
            else canvas.at(x, y + b) = registers[colour];
          }
        ++x;
        ++i;
      } else {
        ok = false;
        ++i;
      }
    }
    at = end + 2;
  }
}

std::string Base64Decode(const std::string& s) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int v = value(c);
    if (v < 0) continue;
    acc = acc << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// The characters the terminal shows: CUP, SGR (24-bit colours), ED 2 clearing in the current
// background, UTF-8 characters; sixel and kitty images and other controls are passed over.
struct TextScreen {
  struct Cell {
    char32_t ch = 0;  // 0: never written
    int fg = -1, bg = -1;
  };
  std::vector<Cell> cells = std::vector<Cell>(80 * 25);
  int row = 0, column = 0, fg = -1, bg = -1;
  bool ok = true;

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (bytes.compare(i, 2, "\x1bP") == 0 || bytes.compare(i, 2, "\x1b_") == 0) {
        i = bytes.find("\x1b\\", i) + 2;
      } else if (bytes.compare(i, 2, "\x1b[") == 0) {
        size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        std::string params = bytes.substr(i + 2, j - i - 2);
        std::vector<int> n;
        for (size_t at = 0; at <= params.size() && !params.empty() && params[0] != '?';) {
          size_t semi = std::min(params.find(';', at), params.size());
          n.push_back(semi > at ? std::stoi(params.substr(at, semi - at)) : 0);
          at = semi + 1;
        }
        if (bytes[j] == 'H') {
          row = n.size() > 0 ? n[0] - 1 : 0;
          column = n.size() > 1 ? n[1] - 1 : 0;
        } else if (bytes[j] == 'J' && params == "2") {
          for (Cell& cell : cells) cell = Cell{U' ', fg, bg};
        } else if (bytes[j] == 'm') {
          for (size_t k = 0; k < n.size(); ++k) {
            if (n[k] == 0) fg = bg = -1;
            else if ((n[k] == 38 || n[k] == 48) && k + 4 < n.size() && n[k + 1] == 2) {
              int d = 0;
              (n[k] == 38 ? fg : bg) = Nearest(n[k + 2], n[k + 3], n[k + 4], &d);
              if (d > 3 * 3 * 3) ok = false;  // within the rounding of the sixels' percentages
              k += 4;
            } else {
              ok = false;  // only the VGA colours, exactly
            }
          }
        }
        i = j + 1;
      } else if (c < 0x20) {
        ok = false;
        ++i;
      } else {
        char32_t ch = c;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) ch = c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) ch = ch << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += 1 + more;
        if (row < 0 || row >= 25 || column >= 80) {
          ok = false;
          continue;
        }
        cells[static_cast<size_t>(row * 80 + column)] = Cell{ch, fg, bg};
        if (++column == 80) column = 0, ++row;
      }
    }
  }
};

// A kitty graphics decoder: transmissions (in chunks) placed at the cursor of the last CUP,
// deletions by id; the images shown are composed by layer onto the canvas of the cells.
struct KittyScreen {
  struct Image {
    int left = 0, top = 0, width = 0, height = 0, z = 0;
    std::vector<int> colours;
  };
  int cellWidth = 8, cellHeight = 14;
  std::map<int, Image> images;
  int row = 0, column = 0;
  std::vector<int> deleted;
  bool ok = true;

  void Feed(const std::string& bytes) {
    std::string pending, keys;
    for (size_t i = 0; i < bytes.size();) {
      if (bytes.compare(i, 2, "\x1b[") == 0) {
        size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        std::string params = bytes.substr(i + 2, j - i - 2);
        if (bytes[j] == 'H') {
          row = column = 0;
          size_t semi = params.find(';');
          if (!params.empty()) row = std::stoi(params) - 1;
          if (semi != std::string::npos) column = std::stoi(params.substr(semi + 1)) - 1;
        }
        i = j + 1;
      } else if (bytes.compare(i, 3, "\x1b_G") == 0) {
        size_t end = bytes.find("\x1b\\", i);
        std::string body = bytes.substr(i + 3, end - i - 3);
        size_t semi = body.find(';');
        std::string control = body.substr(0, semi);
        std::map<std::string, std::string> kv = Keys(control);
        if (kv["q"] != "2") ok = false;  // replies would come back as input
        if (kv["a"] == "d") {
          int id = std::stoi(kv["i"]);
          deleted.push_back(id);
          images.erase(id);
        } else {
          if (!kv["a"].empty()) keys = control;  // the first chunk carries the keys
          pending += body.substr(semi + 1);
          if (kv["m"] == "0") Finish(keys, pending), pending.clear();
        }
        i = end + 2;
      } else {
        ++i;
      }
    }
  }

  // The control keys of a command: "a=T,f=24" to {a: T, f: 24}.
  static std::map<std::string, std::string> Keys(const std::string& control) {
    std::map<std::string, std::string> kv;
    for (size_t at = 0; at < control.size();) {
      size_t comma = std::min(control.find(',', at), control.size());
      std::string item = control.substr(at, comma - at);
      size_t eq = item.find('=');
      kv[item.substr(0, eq)] = item.substr(eq + 1);
      at = comma + 1;
    }
    return kv;
  }

  // A PNG as the protocol's f=100 carries it: chunks with their CRCs, a palette of exact VGA
  // colours, 1, 2, 4 or 8 bits a pixel with no filter (what ours writes).
  void Finish(const std::string& control, const std::string& payload) {
    std::map<std::string, std::string> kv = Keys(control);
    Image image;
    image.z = std::stoi(kv["z"]);
    if (image.z >= 0) ok = false;  // under the text
    image.left = column * cellWidth;
    image.top = row * cellHeight;
    if (kv["a"] != "T" || kv["f"] != "100" || kv["C"] != "1") ok = false;
    std::string png = Base64Decode(payload);
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
      ok = false;
      return;
    }
    auto u32 = [&](size_t at) {
      uint32_t v = 0;
      for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(png[at + i]);
      return v;
    };
    int depth = 0;
    std::vector<int> palette;
    std::string idat;
    for (size_t at = 8; at + 12 <= png.size();) {
      uint32_t n = u32(at);
      std::string type = png.substr(at + 4, 4), data = png.substr(at + 8, n);
      if (crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), n + 4) != u32(at + 8 + n)) ok = false;
      if (type == "IHDR") {
        image.width = static_cast<int>(u32(at + 8));
        image.height = static_cast<int>(u32(at + 12));
        depth = data[8];
        if (data[9] != 3 || data[12] != 0) ok = false;
      } else if (type == "PLTE") {
        for (size_t i = 0; i + 2 < data.size(); i += 3) {
          int d = 0;
          palette.push_back(Nearest(static_cast<uint8_t>(data[i]), static_cast<uint8_t>(data[i + 1]),
                                    static_cast<uint8_t>(data[i + 2]), &d));
          if (d != 0) ok = false;  // the VGA colours, exactly
        }
      } else if (type == "IDAT") {
        idat += data;
      }
      at += 12 + n;
    }
    size_t stride = (static_cast<size_t>(image.width) * depth + 7) / 8;
    uLongf size = static_cast<uLongf>((stride + 1) * image.height);
    std::string raw(size, '\0');
    if (depth == 0 || uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                                 static_cast<uLong>(idat.size())) != Z_OK ||
        size != raw.size()) {
      ok = false;
      return;
    }
    for (int y = 0; y < image.height; ++y) {
      const char* line = raw.data() + static_cast<size_t>(y) * (stride + 1);
      if (line[0] != 0) ok = false;
      for (int x = 0; x < image.width; ++x) {
        int bit = x * depth;
        int index = (static_cast<uint8_t>(line[1 + bit / 8]) >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
        if (index >= static_cast<int>(palette.size())) ok = false;
        image.colours.push_back(index < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(index)] : -1);
      }
    }
    images[std::stoi(kv["i"])] = std::move(image);
  }

  Canvas Compose(int width, int height) const {
    Canvas canvas(width, height);
    std::vector<const Image*> order;
    for (const auto& [id, image] : images) order.push_back(&image);
    std::stable_sort(order.begin(), order.end(), [](const Image* a, const Image* b) { return a->z < b->z; });
    for (const Image* image : order)
      for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
          if (image->left + x < width && image->top + y < height)
            canvas.at(image->left + x, image->top + y) = image->colours[static_cast<size_t>(y) * image->width + x];
    return canvas;
  }
};

struct Size {
  int width, height;
};

class TermGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    bgi::ResetForTests();
    int driver = bgi::kVga, mode = bgi::kVgaMed;
    bgi::InitGraph(driver, mode, "");
    ASSERT_EQ(bgi::GraphResult(), bgi::grOk);
  }
  void TearDown() override { bgi::ResetForTests(); }

  // Lines and texts in all sixteen colours, across the screen.
  static void DrawScene() {
    for (int c = 0; c < 16; ++c) {
      bgi::SetColor(c);
      bgi::SetLineStyle(c % 2 ? bgi::kSolidLn : bgi::kDashedLn, 0, c % 3 ? bgi::kNormWidth : bgi::kThickWidth);
      bgi::Line(c * 37, 0, 639 - c * 11, 349);
      bgi::Line(0, c * 21 + 3, 639, 349 - c * 19);
      bgi::OutTextXY(c * 40, 100 + c * 13, "Ab" + std::to_string(c));
    }
  }

  // What the image should show at a cell size: the framebuffer scaled by nearest neighbour,
  // pixel 0 and the texts' own pixels in the background colour; in the cells where the texts
  // stand as characters (as the text rendering places them), `inTexts`.
  static Canvas Expected(int cellWidth, int cellHeight, int inTexts = kBackground) {
    int width = 80 * cellWidth, height = 25 * cellHeight;
    auto ink = [](int x, int y) {
      for (const host::PictureText& t : bgi::bgiState.texts)
        if (x >= t.inkLeft && x <= t.inkRight && y >= t.inkTop && y <= t.inkBottom) return true;
      return false;
    };
    std::vector<textpicture::Cell> cells = TextCells();
    // A pixel shows any lit pixel of those it stands for (the first), so that no line is lost.
    auto colour = [&](int sx, int sy) { return bgi::Pixel(sx, sy) == 0 || ink(sx, sy) ? kBackground : bgi::Pixel(sx, sy); };
    Canvas c(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        int x0 = x * kW / width, x1 = std::max(x0 + 1, (x + 1) * kW / width);
        int y0 = y * kH / height, y1 = std::max(y0 + 1, (y + 1) * kH / height);
        int p = colour(x0, y0);
        for (int sy = y0; sy < y1 && p == kBackground; ++sy)
          for (int sx = x0; sx < x1 && p == kBackground; ++sx) p = colour(sx, sy);
        bool text = IsText(cells[static_cast<size_t>(y / cellHeight * 80 + x / cellWidth)].ch);
        c.at(x, y) = text ? inTexts : p;
      }
    return c;
  }

  // The text rendering of the screen, whose texts' characters the image modes write too.
  static std::vector<textpicture::Cell> TextCells() {
    std::vector<textpicture::Cell> cells(80 * 25);
    textpicture::Render(Current(), textpicture::Dots::kBraille, cells.data());
    return cells;
  }
  static bool IsText(char32_t ch) { return ch != U' ' && (ch < 0x2800 || ch > 0x28FF); }

  // Every text of the text rendering stands on the terminal in its cell and colour, on the
  // background; every other cell is blank on the background.
  static void ExpectTexts(const TextScreen& screen) {
    EXPECT_TRUE(screen.ok);
    std::vector<textpicture::Cell> cells = TextCells();
    int texts = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      const TextScreen::Cell& got = screen.cells[i];
      EXPECT_EQ(got.bg, kBackground) << "cell " << i;
      if (IsText(cells[i].ch)) {
        ++texts;
        EXPECT_EQ(got.ch, cells[i].ch) << "cell " << i;
        EXPECT_EQ(got.fg, cells[i].fg) << "cell " << i;
      } else {
        EXPECT_EQ(got.ch, U' ') << "cell " << i;
      }
    }
    EXPECT_GT(texts, 0);
  }

  static void ExpectSame(Canvas& got, Canvas& want, const char* what) {
    ASSERT_EQ(got.width, want.width);
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x)
        if (got.at(x, y) != want.at(x, y) && wrong++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(wrong, 0) << what << ": first at " << firstX << "," << firstY << " got "
                        << (wrong ? got.at(firstX, firstY) : 0) << " want " << (wrong ? want.at(firstX, firstY) : 0);
  }

  static host::Picture Current() { return bgi::CurrentPicture(kBackground); }

  // A fresh screen with the scene drawn, presented in `mode` at a cell size: the bytes.
  std::string FirstPicture(termgraphics::Presenter& p, termgraphics::Mode mode, Size size) {
    SetUp();
    p.mode = mode;
    termgraphics::SetCellSize(p, size.width, size.height);
    DrawScene();
    std::string first;
    termgraphics::Present(p, Current(), first);
    return first;
  }
};


constexpr Size kSizes[] = {{8, 14}, {6, 13}, {10, 20}, {9, 17}};

TEST_F(TermGraphics, SixelsDecodeToTheFramebufferFirstAndAfterAChange) {
  for (Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    termgraphics::Presenter p;
    std::string first = FirstPicture(p, termgraphics::Mode::kSixel, size);
    // Sixel display mode (images at the top left, no scrolling), the cursor hidden, cleared in
    // the image's own background colour; the texts, then the image.
    // (Blue 67 % in the image: 171 in the text's colours too.)
    EXPECT_EQ(first.rfind("\x1b[?25l\x1b[?80h\x1b[0;48;2;0;0;171m\x1b[2J", 0), 0u);
    EXPECT_NE(first.find("#1;2;0;0;67"), std::string::npos);
    EXPECT_LT(first.find("Ab15"), first.find("\x1b[H\x1bP"));
    Canvas screen(80 * size.width, 25 * size.height);
    bool ok = true;
    DecodeSixels(first, screen, ok);
    EXPECT_TRUE(ok);
    // The texts' cells are left to the characters: nothing drawn there.
    Canvas want = Expected(size.width, size.height, -1);
    ExpectSame(screen, want, "first picture");
    TextScreen text;
    text.Feed(first);
    ExpectTexts(text);

    // Nothing changed: nothing sent.
    std::string again;
    termgraphics::Present(p, Current(), again);
    EXPECT_EQ(again, "");

    // A change in one corner, taking texts away: only bands from there are sent, the texts'
    // cells blanked first, and they bring the screen up to date.
    size_t texts = bgi::bgiState.texts.size();
    bgi::SetViewPort(400, 200, 500, 260, true);
    bgi::ClearViewPort();
    bgi::SetColor(14);
    bgi::Line(0, 0, 100, 60);
    bgi::SetViewPort(0, 0, 639, 349, true);
    ASSERT_LT(bgi::bgiState.texts.size(), texts);
    std::string part;
    termgraphics::Present(p, Current(), part);
    EXPECT_LT(part.size() * 3, first.size());
    EXPECT_LT(part.find(' '), part.find("\x1bP"));
    DecodeSixels(part, screen, ok);
    EXPECT_TRUE(ok);
    want = Expected(size.width, size.height, -1);
    ExpectSame(screen, want, "after the change");
    text.Feed(part);
    ExpectTexts(text);
  }
}

TEST_F(TermGraphics, KittyImagesDecodeToTheFramebufferFirstAndAfterChanges) {
  for (Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    termgraphics::Presenter p;
    std::string first = FirstPicture(p, termgraphics::Mode::kKitty, size);
    KittyScreen k;
    k.cellWidth = size.width;
    k.cellHeight = size.height;
    k.Feed(first);
    EXPECT_TRUE(k.ok);
    ASSERT_EQ(k.images.count(termgraphics::kPictureId), 1u);
    EXPECT_EQ(k.images[termgraphics::kPictureId].width, 80 * size.width);
    EXPECT_EQ(k.images[termgraphics::kPictureId].height, 25 * size.height);
    Canvas screen = k.Compose(80 * size.width, 25 * size.height);
    Canvas want = Expected(size.width, size.height);
    ExpectSame(screen, want, "first picture");
    TextScreen text;
    text.Feed(first);
    ExpectTexts(text);

    std::string again;
    termgraphics::Present(p, Current(), again);
    EXPECT_EQ(again, "");

    // Changes here and there: each a part over the picture, covered parts deleted.
    for (int step = 0; step < 30; ++step) {
      int x = (step * 97) % 560, y = (step * 53) % 300;
      bgi::SetViewPort(x, y, x + 60, y + 40, true);
      bgi::ClearViewPort();
      bgi::SetColor(step % 16);
      bgi::Line(0, 40, 60, step % 40);
      bgi::SetViewPort(0, 0, 639, 349, true);
      std::string part;
      termgraphics::Present(p, Current(), part);
      bool whole = part.find(",i=1,") != std::string::npos;  // after the most parts
      if (!whole) {
        EXPECT_LT(part.size() * 3, first.size());
      }
      k.Feed(part);
      EXPECT_TRUE(k.ok);
      screen = k.Compose(80 * size.width, 25 * size.height);
      want = Expected(size.width, size.height);
      ExpectSame(screen, want, ("change " + std::to_string(step)).c_str());
      text.Feed(part);
      ExpectTexts(text);
      EXPECT_LE(k.images.size(), static_cast<size_t>(termgraphics::kMostParts + 1));
    }

    // Leaving deletes every image.
    std::string gone;
    termgraphics::Remove(p, gone);
    k.Feed(gone);
    EXPECT_TRUE(k.images.empty());
    EXPECT_NE(gone.find("\x1b_Ga=d,d=I,q=2,i=1\x1b\\"), std::string::npos);
  }
}

TEST_F(TermGraphics, ANewCellSizeSendsTheWholePictureAgain) {
  termgraphics::Presenter p;
  p.mode = termgraphics::Mode::kSixel;
  termgraphics::SetCellSize(p, 8, 14);
  DrawScene();
  std::string first;
  termgraphics::Present(p, Current(), first);
  termgraphics::SetCellSize(p, 8, 14);
  EXPECT_FALSE(termgraphics::Changed(p, Current()));
  termgraphics::SetCellSize(p, 7, 15);
  EXPECT_TRUE(termgraphics::Changed(p, Current()));
  std::string second;
  termgraphics::Present(p, Current(), second);
  Canvas screen(80 * 7, 25 * 15);
  bool ok = true;
  DecodeSixels(second, screen, ok);
  EXPECT_TRUE(ok);
  Canvas want = Expected(7, 15, -1);
  ExpectSame(screen, want, "at the new size");
}

// In a window of just 25 rows xterm draws only the first band of sixels that starts in the last
// row: the picture's last row goes into those six pixel rows, its lines all kept, and nothing is
// drawn below them.
TEST_F(TermGraphics, TheLastRowFitsTheBandATerminalDrawsThere) {
  for (Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    SetUp();
    termgraphics::Presenter p;
    p.mode = termgraphics::Mode::kSixel;
    p.shortLastRow = true;
    termgraphics::SetCellSize(p, size.width, size.height);
    bgi::SetColor(15);
    bgi::SetLineStyle(bgi::kSolidLn, 0, bgi::kNormWidth);
    bgi::Line(0, 335, 639, 335);  // the row above: as it is
    bgi::SetColor(14);
    bgi::Line(0, 337, 99, 337);   // the last row's lines, each one pixel high
    bgi::SetColor(12);
    bgi::Line(100, 345, 199, 345);
    bgi::SetColor(10);
    bgi::Line(200, 349, 299, 349);
    std::string first;
    termgraphics::Present(p, Current(), first);
    Canvas screen(80 * size.width, 25 * size.height);
    bool ok = true;
    DecodeSixels(first, screen, ok);
    EXPECT_TRUE(ok);
    int top = 24 * size.height;
    auto shown = [&](int x0, int colour) {
      for (int y = top; y < top + termgraphics::kShortLastRow; ++y)
        if (screen.at(x0 * size.width / 8, y) == colour) return true;
      return false;
    };
    EXPECT_TRUE(shown(40, 14));
    EXPECT_TRUE(shown(1200 / 8, 12));
    EXPECT_TRUE(shown(2000 / 8, 10));
    bool above = false;
    for (int y = top - size.height; y < top; ++y) above = above || screen.at(10, y) == 15;
    EXPECT_TRUE(above);
    for (int y = top + termgraphics::kShortLastRow; y < 25 * size.height; ++y)
      for (int x = 0; x < 80 * size.width; ++x) ASSERT_EQ(screen.at(x, y), -1) << x << "," << y;
  }
}

// A text's characters stand in the cell of its box's middle row where it starts, in its
// colour; lines become braille dots in their colour; the background colour behind everything.
TEST_F(TermGraphics, TextRenderingShowsTextsAsCharactersAndLinesAsDots) {
  bgi::SetColor(14);
  bgi::OutTextXY(80, 70, "L1=+63\x11");  // cells 10-16 of row 5 (70..77 lies in 70..83)
  bgi::SetColor(15);
  bgi::SetLineStyle(bgi::kSolidLn, 0, bgi::kNormWidth);
  bgi::Line(0, 0, 7, 0);   // the top dots of cell (0, 0): the first row of dots
  bgi::SetColor(12);
  bgi::Line(4, 14, 4, 27);  // the right column of cell (0, 1), all four dots
  bgi::SetColor(10);
  bgi::Line(80, 72, 200, 72);  // under the text: hidden by it
  std::vector<textpicture::Cell> cells(80 * 25);
  textpicture::Render(Current(), textpicture::Dots::kBraille, cells.data());
  auto text = [&](int row, int col, int n) {
    std::u32string s;
    for (int i = 0; i < n; ++i) s += cells[static_cast<size_t>(row * 80 + col + i)].ch;
    return s;
  };
  EXPECT_EQ(text(5, 10, 7), U"L1=+63\u25C4");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(cells[static_cast<size_t>(5 * 80 + 10 + i)].fg, 14);
  EXPECT_EQ(cells[0].ch, U'\u2809');  // dots 1 and 4
  EXPECT_EQ(cells[0].fg, 15);
  EXPECT_EQ(cells[80].ch, U'\u28B8');  // dots 4, 5, 6 and 8
  EXPECT_EQ(cells[80].fg, 12);
  EXPECT_EQ(cells[80].bg, kBackground);
  // The line goes on past the text as dots, in its colour.
  EXPECT_EQ(cells[static_cast<size_t>(5 * 80 + 20)].ch, U'\u2809');  // y 72: the first row of dots
  EXPECT_EQ(cells[static_cast<size_t>(5 * 80 + 20)].fg, 10);
  EXPECT_EQ(cells[static_cast<size_t>(10 * 80 + 40)].ch, U' ');
  EXPECT_EQ(cells[static_cast<size_t>(10 * 80 + 40)].bg, kBackground);

  // Half blocks where the font has no braille.
  textpicture::Render(Current(), textpicture::Dots::kHalves, cells.data());
  EXPECT_EQ(cells[0].ch, U'\u2580');
  EXPECT_EQ(cells[80].ch, U'\u2588');
  EXPECT_EQ(text(5, 10, 7), U"L1=+63\u25C4");
}

// Two texts whose boxes fall in one row of cells (the envelope editor's help lines) take two
// rows; a text written again over itself, or a view port cleared over it, is forgotten.
TEST_F(TermGraphics, TextsKeepTheirOwnRows) {
  bgi::SetColor(14);
  bgi::OutTextXY(16, 29, "first line");
  bgi::OutTextXY(16, 37, "second line");
  bgi::SetColor(12);
  bgi::OutTextXY(320, 200, "L1= 10");
  bgi::OutTextXY(320, 200, "L1= 11");
  bgi::SetViewPort(0, 300, 639, 349, true);
  bgi::OutTextXY(8, 10, "gone");
  bgi::ClearViewPort();
  bgi::SetViewPort(0, 0, 639, 349, true);
  ASSERT_EQ(bgi::bgiState.texts.size(), 3u);
  std::vector<textpicture::Cell> cells(80 * 25);
  textpicture::Render(Current(), textpicture::Dots::kBraille, cells.data());
  auto text = [&](int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(cells[static_cast<size_t>(row * 80 + col + i)].ch);
    return s;
  };
  EXPECT_EQ(text(2, 2, 10), "first line");
  EXPECT_EQ(text(3, 2, 11), "second line");
  EXPECT_EQ(text(14, 40, 6), "L1= 11");
  EXPECT_EQ(cells[static_cast<size_t>(14 * 80 + 40)].fg, 12);
}

TEST_F(TermGraphics, TextModeSendsOnlyChangedCells) {
  termgraphics::Presenter p;
  p.mode = termgraphics::Mode::kText;
  p.colours = termrender::Colours::kDirect;
  bgi::SetColor(14);
  bgi::OutTextXY(80, 70, "T1= 20");
  std::string first;
  termgraphics::Present(p, Current(), first);
  EXPECT_EQ(first.rfind("\x1b[?25l\x1b[1;1H", 0), 0u);
  EXPECT_NE(first.find("\x1b[0;38;2;255;255;85;48;2;0;0;170mT1= 20"), std::string::npos);
  std::string none;
  termgraphics::Present(p, Current(), none);
  EXPECT_EQ(none, "");
  bgi::SetViewPort(80, 70, 135, 77, true);
  bgi::ClearViewPort();
  bgi::OutTextXY(0, 0, "T1= 21");
  std::string step;
  termgraphics::Present(p, Current(), step);
  EXPECT_EQ(step, "\x1b[6;16H\x1b[0;38;2;255;255;85;48;2;0;0;170m1");
}

TEST(TermGraphicsMode, ChosenFromTheAnswersUnlessForced) {
  using termgraphics::Mode;
  struct Case {
    const char* forced;
    bool kitty;
    const char* attributes;
    Mode mode;
  };
  for (const Case& c : {Case{"", false, "63;1;2;4;6;9;15;16;22;28", Mode::kSixel},
                        Case{"", false, "62;4", Mode::kSixel},
                        Case{"", false, "4;1", Mode::kText},  // 4 as the class is no sixel
                        Case{"", false, "62;14;22", Mode::kText},
                        Case{"", false, "1;2", Mode::kText},
                        Case{"", false, "", Mode::kText},
                        Case{"", true, "62;22", Mode::kKitty},
                        Case{"", true, "62;4;22", Mode::kKitty},
                        Case{"sixel", false, "1;2", Mode::kSixel},
                        Case{"kitty", false, "", Mode::kKitty},
                        Case{"text", true, "62;4", Mode::kText},
                        Case{"blocks", true, "62;4", Mode::kBlocks},
                        Case{"bogus", false, "62;4", Mode::kSixel}}) {
    EXPECT_EQ(termgraphics::ChooseMode(termgraphics::ModeNamed(c.forced), c.kitty, c.attributes), c.mode)
        << c.forced << " " << c.kitty << " " << c.attributes;
  }
  for (Mode m : {Mode::kKitty, Mode::kSixel, Mode::kText, Mode::kBlocks})
    EXPECT_EQ(termgraphics::ModeNamed(termgraphics::NameOf(m)), m);
}

}  // namespace
