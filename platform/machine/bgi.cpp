#include "platform/machine/bgi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/machine/host_interface.h"
#include "platform/machine/machine.h"

namespace bgi {

BgiState bgiState;

namespace {

// Heights in pixels of the stroked fonts' capitals at size 4, the library's normal size.
constexpr int kGothicHeight = 28;
constexpr int kSmallHeight = 6;
constexpr int kCellHeight = kHeight / host::kRows;  // pixel rows of a row of PictureCells

uint16_t PatternOf(int style) {
  switch (style) {
    case kDottedLn: return 0xCCCC;
    case kCenterLn: return 0xFC38;
    case kDashedLn: return 0xF8F8;
    default: return 0xFFFF;
  }
}

// The picture in place of the text screen, for as long as graphics is open.
class PictureHost final : public host::Host {
 public:
  host::Host* inner = nullptr;
  void Present(const host::Screen& screen, bool force) override {
    if (inner->PresentPicture(CurrentPicture(screen.border), force)) return;
    static host::Screen picture;
    picture = screen;
    PictureCells(picture.cells, screen.border);
    picture.blink = false;
    picture.monochrome = false;
    picture.cursorStart = static_cast<uint8_t>(picture.cursorStart | 0x20);
    inner->Present(picture, force);
  }
  int PresentWaitMs() const override { return inner->PresentWaitMs(); }
  bool ShowsMoreThanTheScreen() const override { return true; }
  int InputDescriptor() const override { return inner->InputDescriptor(); }
  bool InputWaiting() override { return inner->InputWaiting(); }
  int InputTimeoutMs() const override { return inner->InputTimeoutMs(); }
  void ReadInput(std::vector<host::Input>& out) override { inner->ReadInput(out); }
  void Bell() override { inner->Bell(); }
  void Suspend() override { inner->Suspend(); }
  void Resume() override { inner->Resume(); }
  void Finish(const host::Screen& screen) override { inner->Finish(screen); }
};
PictureHost pictureHost;

void Plot(int x, int y, int colour) {
  BgiState& s = bgiState;
  int ax = x + s.vx1, ay = y + s.vy1;
  if (s.clip && (ax < s.vx1 || ax > s.vx2 || ay < s.vy1 || ay > s.vy2)) return;
  if (ax < 0 || ay < 0 || ax >= kWidth || ay >= kHeight) return;
  uint8_t& p = s.pixels[ay * kWidth + ax];
  if (p == (colour & 15)) return;
  p = static_cast<uint8_t>(colour & 15);
  s.changedRows |= 1u << (ay / kCellHeight);
  ++s.version;
}

// Forgets the texts whose box meets the rectangle (screen coordinates, inclusive); the strokes
// of a stroked font that reach outside its box (descenders) do not count.
void ForgetTexts(int x1, int y1, int x2, int y2) {
  auto& texts = bgiState.texts;
  auto meets = [&](const host::PictureText& t) {
    return t.x <= x2 && t.x + t.width - 1 >= x1 && t.y <= y2 && t.y + t.height - 1 >= y1;
  };
  auto end = std::remove_if(texts.begin(), texts.end(), meets);
  if (end == texts.end()) return;
  texts.erase(end, texts.end());
  ++bgiState.version;
}

// A text written with its box at (x, y) (view-port coordinates), its strokes reaching from
// (inkLeft, inkTop) to (inkRight, inkBottom).
void RecordText(int x, int y, int width, int height, int inkLeft, int inkTop, int inkRight, int inkBottom,
                std::string_view text) {
  BgiState& s = bgiState;
  host::PictureText t;
  t.x = x + s.vx1;
  t.y = y + s.vy1;
  t.width = std::max(1, width);
  t.height = std::max(1, height);
  t.inkLeft = std::min(t.x, inkLeft + s.vx1);
  t.inkTop = std::min(t.y, inkTop + s.vy1);
  t.inkRight = std::max(t.x + t.width - 1, inkRight + s.vx1);
  t.inkBottom = std::max(t.y + t.height - 1, inkBottom + s.vy1);
  t.colour = static_cast<uint8_t>(s.colour);
  t.text.assign(text);
  if (t.text.empty()) return;
  ForgetTexts(t.x, t.y, t.x + t.width - 1, t.y + t.height - 1);
  s.texts.push_back(std::move(t));
  ++s.version;
}

void ThinLine(int x1, int y1, int x2, int y2, uint16_t pattern) {
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (int step = 0;; ++step) {
    if (pattern & (0x8000 >> (step & 15))) Plot(x1, y1, bgiState.colour);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

const StrokeFont* StrokedFont() {
  BgiState& s = bgiState;
  if (s.font == kGothicFont && s.gothic.loaded) return &s.gothic;
  if (s.font == kSmallFont && s.small.loaded) return &s.small;
  return nullptr;
}

// Pixels per font unit of the stroked font in force.
double StrokeScale(const StrokeFont& f) {
  int native = bgiState.font == kGothicFont ? kGothicHeight : kSmallHeight;
  int units = std::max(1, f.baseline - f.top);
  return native * bgiState.size / 4.0 / units;
}

// The magnification of the default font: its own size, or for a stroked font that could not
// be read, the nearest size to that font's height.
int DefaultMagnification() {
  BgiState& s = bgiState;
  if (s.font == kDefaultFont) return std::max(1, s.size);
  int native = s.font == kGothicFont ? kGothicHeight : kSmallHeight;
  return std::max(1, native * s.size / 4 / 12);
}

void LoadFont(std::string_view file, StrokeFont& font) {
  std::optional<std::string> text = bgiState.readFont(file);
  if (text) ParseJhf(*text, font);
}

void LoadFonts() {
  BgiState& s = bgiState;
  if (s.fontsTried || !s.readFont) return;
  s.fontsTried = true;
  LoadFont("gothiceng.jhf", s.gothic);
  LoadFont("futural.jhf", s.small);
}

}  // namespace

bool ParseJhf(std::string_view text, StrokeFont& font) {
  font = StrokeFont{};
  std::size_t pos = 0;
  auto next = [&](char& c) {
    while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    if (pos >= text.size()) return false;
    c = text[pos++];
    return true;
  };
  int count = 0;
  while (count < 95) {
    while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    if (pos >= text.size()) break;
    char header[8];
    for (char& c : header)
      if (!next(c)) return false;
    int pairs = 0;
    bool digits = false;
    for (int i = 5; i < 8; ++i) {
      if (header[i] == ' ') continue;
      if (header[i] < '0' || header[i] > '9') return false;
      pairs = pairs * 10 + (header[i] - '0');
      digits = true;
    }
    if (!digits || pairs < 1) return false;
    StrokeGlyph& g = font.glyph[count];
    std::vector<std::pair<int, int>> stroke;
    for (int i = 0; i < pairs; ++i) {
      char a, b;
      if (!next(a) || !next(b)) return false;
      if (a < ' ' || a > '~' || b < ' ' || b > '~') return false;
      if (i == 0) {
        g.left = a - 'R';
        g.right = b - 'R';
      } else if (a == ' ' && b == 'R') {
        if (!stroke.empty()) g.strokes.push_back(stroke);
        stroke.clear();
      } else {
        stroke.emplace_back(a - 'R', b - 'R');
      }
    }
    if (!stroke.empty()) g.strokes.push_back(stroke);
    ++count;
  }
  if (count < 95) return false;
  // The capitals give the height: the highest point of any, the foot of the H.
  bool any = false;
  for (int c = 'A'; c <= 'Z'; ++c)
    for (const auto& st : font.glyph[c - 32].strokes)
      for (auto [x, y] : st) {
        if (!any || y < font.top) font.top = y;
        any = true;
      }
  for (const auto& st : font.glyph['H' - 32].strokes)
    for (auto [x, y] : st) font.baseline = std::max(font.baseline, y);
  if (!any || font.baseline <= font.top) return false;
  font.loaded = true;
  return true;
}

void DetectGraph(int& driver, int& mode) {
  driver = bgiState.detected;
  if (driver <= 0) {
    driver = grNotDetected;
    bgiState.result = grNotDetected;
    return;
  }
  mode = driver == kEga || driver == kVga ? 1 : 0;
}

void InitGraph(int& driver, int& mode, std::string_view) {
  BgiState& s = bgiState;
  if (driver == kDetect) DetectGraph(driver, mode);
  if (driver < 0) {
    s.result = grNotDetected;
    return;
  }
  // Only the 640 x 350 sixteen-colour mode is here.
  if (s.failInit || !((driver == kEga && mode == kEgaHi) || (driver == kVga && mode == kVgaMed))) {
    s.result = grInvalidMode;
    driver = grInvalidMode;
    return;
  }
  LoadFonts();
  std::fill(std::begin(s.pixels), std::end(s.pixels), 0);
  s.texts.clear();
  s.changedRows = ~0u;
  ++s.version;
  s.vx1 = s.vy1 = 0;
  s.vx2 = kWidth - 1;
  s.vy2 = kHeight - 1;
  s.clip = true;
  s.colour = 15;
  s.lineStyle = kSolidLn;
  s.thickness = kNormWidth;
  s.font = kDefaultFont;
  s.size = 1;
  s.horiz = kLeftText;
  s.vert = kTopText;
  if (!s.open) {
    pictureHost.inner = machine::GetHost();
    if (pictureHost.inner) machine::ChangeHostView(&pictureHost);
  }
  s.open = true;
  s.result = grOk;
  machine::PresentWhenDrawn();
}

int GraphResult() {
  int r = bgiState.result;
  bgiState.result = grOk;
  return r;
}

void CloseGraph() {
  BgiState& s = bgiState;
  if (!s.open) {
    s.result = grNoInitGraph;
    return;
  }
  s.open = false;
  if (machine::GetHost() == &pictureHost) machine::ChangeHostView(pictureHost.inner);
  pictureHost.inner = nullptr;
  machine::PresentWhenDrawn();
}

int GetMaxX() { return kWidth - 1; }
int GetMaxY() { return kHeight - 1; }

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  BgiState& s = bgiState;
  if (x1 < 0 || y1 < 0 || x2 >= kWidth || y2 >= kHeight || x1 > x2 || y1 > y2) {
    s.result = grError;
    return;
  }
  s.vx1 = x1;
  s.vy1 = y1;
  s.vx2 = x2;
  s.vy2 = y2;
  s.clip = clip;
}

void ClearViewPort() {
  BgiState& s = bgiState;
  for (int y = s.vy1; y <= s.vy2; ++y) {
    uint8_t* row = s.pixels + y * kWidth;
    if (std::all_of(row + s.vx1, row + s.vx2 + 1, [](uint8_t p) { return p == 0; })) continue;
    std::fill(row + s.vx1, row + s.vx2 + 1, 0);
    s.changedRows |= 1u << (y / kCellHeight);
  }
  ForgetTexts(s.vx1, s.vy1, s.vx2, s.vy2);
  ++s.version;
}

void SetColor(int colour) { bgiState.colour = colour & 15; }

void SetLineStyle(int style, unsigned, int thickness) {
  bgiState.lineStyle = style;
  bgiState.thickness = thickness == kThickWidth ? kThickWidth : kNormWidth;
}

void SetTextStyle(int font, int, int size) {
  bgiState.font = font;
  bgiState.size = std::clamp(size, 1, 10);
}

void SetTextJustify(int horiz, int vert) {
  bgiState.horiz = horiz;
  bgiState.vert = vert;
}

int TextHeight(std::string_view) {
  if (const StrokeFont* f = StrokedFont()) return static_cast<int>(std::lround((f->baseline - f->top) * StrokeScale(*f)));
  return 8 * DefaultMagnification();
}

int TextWidth(std::string_view text) {
  if (const StrokeFont* f = StrokedFont()) {
    int units = 0;
    for (char c : text) {
      auto u = static_cast<uint8_t>(c);
      if (u >= 32 && u < 127) units += f->glyph[u - 32].right - f->glyph[u - 32].left;
    }
    return static_cast<int>(std::lround(units * StrokeScale(*f)));
  }
  return 8 * DefaultMagnification() * static_cast<int>(text.size());
}

void Line(int x1, int y1, int x2, int y2) {
  uint16_t pattern = PatternOf(bgiState.lineStyle);
  if (bgiState.thickness != kThickWidth) {
    ThinLine(x1, y1, x2, y2, pattern);
    return;
  }
  bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  for (int d = -1; d <= 1; ++d) {
    if (steep)
      ThinLine(x1 + d, y1, x2 + d, y2, pattern);
    else
      ThinLine(x1, y1 + d, x2, y2 + d, pattern);
  }
}

void PutPixel(int x, int y, int colour) { Plot(x, y, colour); }

void OutTextXY(int x, int y, std::string_view text) {
  BgiState& s = bgiState;
  int w = TextWidth(text), h = TextHeight(text);
  if (s.horiz == kCenterText) x -= w / 2;
  else if (s.horiz == kRightText) x -= w;
  if (const StrokeFont* f = StrokedFont()) {
    double k = StrokeScale(*f);
    // y of the capitals' top.
    if (s.vert == kCenterText) y -= h / 2;
    else if (s.vert == kBottomText) y -= h;
    // Each stroke's corners, first to find where the strokes reach, then to draw them.
    auto strokes = [&](auto&& segment) {
      double pen = x;
      for (char c : text) {
        auto u = static_cast<uint8_t>(c);
        if (u < 32 || u >= 127) continue;
        const StrokeGlyph& g = f->glyph[u - 32];
        for (const auto& st : g.strokes) {
          auto px = [&](int fx) { return static_cast<int>(std::lround(pen + (fx - g.left) * k)); };
          auto py = [&](int fy) { return static_cast<int>(std::lround(y + (fy - f->top) * k)); };
          for (std::size_t i = 0; i < st.size(); ++i) {
            std::size_t j = i + 1 < st.size() ? i + 1 : i;
            segment(px(st[i].first), py(st[i].second), px(st[j].first), py(st[j].second));
          }
        }
        pen += (g.right - g.left) * k;
      }
    };
    int left = x, top = y, right = x + w - 1, bottom = y + h - 1;
    strokes([&](int x1, int y1, int x2, int y2) {
      left = std::min({left, x1, x2});
      right = std::max({right, x1, x2});
      top = std::min({top, y1, y2});
      bottom = std::max({bottom, y1, y2});
    });
    RecordText(x, y, w, h, left, top, right, bottom, text);
    strokes([](int x1, int y1, int x2, int y2) { ThinLine(x1, y1, x2, y2, 0xFFFF); });
    return;
  }
  int m = DefaultMagnification();
  if (s.vert == kCenterText) y -= h / 2;
  else if (s.vert == kBottomText) y -= h;
  RecordText(x, y, w, h, x, y, x + w - 1, y + h - 1, text);
  for (char c : text) {
    const uint8_t* rows = DefaultGlyph(static_cast<uint8_t>(c));
    for (int r = 0; r < 8; ++r)
      for (int col = 0; col < 8; ++col)
        if (rows[r] & (0x80 >> col))
          for (int dy = 0; dy < m; ++dy)
            for (int dx = 0; dx < m; ++dx) Plot(x + col * m + dx, y + r * m + dy, s.colour);
    x += 8 * m;
  }
}

uint8_t Pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return bgiState.pixels[y * kWidth + x];
}

uint32_t PictureCells(uint16_t* cells, uint8_t background) {
  BgiState& s = bgiState;
  if (s.cellsBackground != (background & 15)) s.changedRows = ~0u;
  s.cellsBackground = background & 15;
  uint32_t rows = s.changedRows & ((1u << host::kRows) - 1);
  s.changedRows = 0;
  constexpr int kBlockW = kWidth / host::kColumns;      // 8
  constexpr int kBlockH = kHeight / (host::kRows * 2);  // 7
  auto blockColour = [&](int bx, int by) {
    int count[16] = {};
    for (int y = by * kBlockH; y < (by + 1) * kBlockH; ++y)
      for (int x = bx * kBlockW; x < (bx + 1) * kBlockW; ++x) ++count[bgiState.pixels[y * kWidth + x]];
    int best = 0;
    for (int c = 1; c < 16; ++c)
      if (count[c] > 0 && (best == 0 || count[c] > count[best])) best = c;
    return best == 0 ? static_cast<int>(background & 15) : best;
  };
  for (int row = 0; row < host::kRows; ++row) {
    if (!(rows & (1u << row))) continue;
    for (int col = 0; col < host::kColumns; ++col) {
      int top = blockColour(col, 2 * row), bottom = blockColour(col, 2 * row + 1);
      uint16_t ch = top == bottom ? 0xDB : 0xDF;  // full block, upper half block
      s.cells[row * host::kColumns + col] = static_cast<uint16_t>(((bottom << 4 | top) << 8) | ch);
    }
  }
  std::copy(std::begin(s.cells), std::end(s.cells), cells);
  return rows;
}

host::Picture CurrentPicture(uint8_t background) {
  host::Picture p;
  p.pixels = bgiState.pixels;
  p.width = kWidth;
  p.height = kHeight;
  p.background = static_cast<uint8_t>(background & 15);
  p.texts = &bgiState.texts;
  p.version = bgiState.version;
  return p;
}

void ResetForTests() {
  if (bgiState.open && machine::GetHost() == &pictureHost) machine::SetHost(pictureHost.inner);
  pictureHost.inner = nullptr;
  bgiState.open = false;
  bgiState.result = grOk;
  std::fill(std::begin(bgiState.pixels), std::end(bgiState.pixels), 0);
  bgiState.texts.clear();
  bgiState.changedRows = ~0u;
  ++bgiState.version;
  bgiState.detected = kVga;
  bgiState.failInit = false;
  bgiState.readFont = nullptr;
  bgiState.gothic = StrokeFont{};
  bgiState.small = StrokeFont{};
  bgiState.fontsTried = false;
}

}  // namespace bgi
