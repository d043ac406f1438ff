// The envelope editor on the headless host: the curves' points for known values, stepping and
// the limits of the values, moving between read-outs, leaving with and without saving, and the
// text screen as it was afterwards.
#include "editor/envelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/machine/bgi.h"
#include "tests/library/bank_fixture.h"

namespace {

using namespace headless::keys;

class Envelopes : public banktest::BankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    editor::envelopeEditor = editor::EnvelopeEditorState{};
    bgi::ResetForTests();
    bank = Make('A');
    bank->currentPatch = 1;
    bank->saved = 1;
  }
  void TearDown() override {
    bgi::ResetForTests();
    BankTest::TearDown();
  }
  void Load(const formats::PatchParams& p) {
    toolbox::Str<6> n;
    n = std::string_view("PNO!1 ", 6);
    formats::PackPatch(p, n, bank->patches[0]);
  }
  void Key(uint8_t ch) {
    host.After(10);
    host.Key(ch);
  }
  void Extended(uint8_t scan) {
    host.After(10);
    host.Extended(scan);
  }
  library::Bank* bank = nullptr;
};

// Drawing on an open graphics screen with the EGA/VGA layout: graph height 125, width 180, so
// the zero line is y = 62, zero = 63, levelScale = 125/128 and timeScale = 36.
class EnvelopeGraph : public Envelopes {
 protected:
  void SetUp() override {
    Envelopes::SetUp();
    int driver = bgi::kVga, mode = bgi::kVgaMed;
    bgi::InitGraph(driver, mode, "");
    ASSERT_EQ(bgi::GraphResult(), bgi::grOk);
  }
  static constexpr int kX = 100, kY = 50;  // the graph's corner
  uint8_t At(int x, int y) { return bgi::Pixel(kX + x, kY + y); }
};

TEST_F(EnvelopeGraph, FullLevelAtTimeZeroRisesStraightAtTheTimeAxis) {
  editor::envelopeEditor.params[78] = 63;  // L1
  editor::envelopeEditor.params[83] = 0;   // T1
  editor::DrawEnvelope(0, kX, kY);
  // P0 = (20, 63), P1 = (20, round(0) + 1) = (20, 1): three pixels wide around x = 20.
  for (int y = 1; y <= 63; ++y)
    for (int x : {19, 20, 21}) EXPECT_EQ(At(x, y), 15) << x << "," << y;
}

TEST_F(EnvelopeGraph, PointsFollowLevelsAndTimes) {
  formats::PatchParams& p = editor::envelopeEditor.params;
  p[78] = 0, p[79] = 31, p[80] = 31;  // L1 L2 L3
  p[83] = 63, p[84] = 35, p[85] = 0, p[86] = 63;  // T1 T2 T3 T4
  editor::DrawEnvelope(0, kX, kY);
  // P1 = (20 + 36, round(63 x 125/128) + 1) = (56, 63): the attack runs along y = 63.
  // P2 = (56 + trunc(35/63 x 36) = 20, round(32 x 125/128) + 1 = 32) = (76, 32).
  // P3 = (76, round(|31 - 64| x 125/128) + 1 = 33): one level step below L2.
  // P4 = (76 + 0 + 10, 33) = (86, 33).
  EXPECT_EQ(At(40, 63), 15);
  EXPECT_EQ(At(76, 32), 15);
  EXPECT_EQ(At(81, 33), 15);  // the sustain, rows 32 to 34
  EXPECT_EQ(At(81, 34), 15);
  EXPECT_EQ(At(81, 35), 0);
  // From P4 a dotted line goes down to the zero line at x = 86: lit every other pair of rows.
  EXPECT_EQ(At(86, 50) == 15 || At(86, 52) == 15, true);
  // The release reaches the right edge at zero: (180, 63).
  EXPECT_EQ(At(180, 63), 15);
}

TEST_F(EnvelopeGraph, EqualSustainAndDecayLevelsDrawOneStepApart) {
  formats::PatchParams& p = editor::envelopeEditor.params;
  p[78] = 63, p[79] = 0, p[80] = 0;
  p[83] = 0, p[84] = 63, p[85] = 63, p[86] = 63;
  editor::DrawEnvelope(0, kX, kY);
  // P2 = (56, round(63 x 125/128) + 1 = 63); P3 = (92, round(64 x 125/128) + 1 = 64).
  // The decay from P2 to P3 falls by one row over 36 columns: its centre is at row 63 at the
  // start and at row 64 at the end, so row 65 is lit at the end only.
  EXPECT_EQ(At(57, 65), 0);
  EXPECT_EQ(At(91, 65), 15);
}

TEST_F(EnvelopeGraph, LabelsAndAxes) {
  editor::DrawEnvelope(1, kX, kY);
  // The zero line dashed in the axis colour, at y = 62 from x = 20: a gap within 8 pixels.
  int lit = 0;
  for (int x = 120; x < 136; ++x) lit += At(x, 62) == 11;
  EXPECT_GT(lit, 0);
  EXPECT_LT(lit, 16);
  // "ENV2" in the title colour to the right of the graph, centred on y = 2.
  lit = 0;
  for (int x = 182; x < 214; ++x)
    for (int y = 0; y < 7; ++y) lit += At(x, y) == 10;
  EXPECT_GT(lit, 0);
}

struct ReadoutCase {
  int k;
  int8_t value;
  const char* text;
};
constexpr ReadoutCase kReadouts[] = {
    {1, 63, "L1=+63"}, {2, -63, "L2=-63"}, {3, 0, "L3= +0"}, {4, 5, "T1=  5"},
    {7, 70, "T4= 6R"}, {7, 63, "T4= 63"}, {7, 127, "T4=63R"},
};

TEST(EnvelopeReadouts, ShowTheValuesInThreeCharacters) {
  for (const ReadoutCase& c : kReadouts) {
    formats::PatchParams p{};
    p[editor::EnvelopeParam(2, c.k)] = c.value;
    EXPECT_EQ(editor::ReadoutValue(p, 2, c.k).view(), c.text) << c.k << " " << int{c.value};
  }
  EXPECT_EQ(editor::EnvelopeParam(0, 1), 78);
  EXPECT_EQ(editor::EnvelopeParam(0, 4), 83);
  EXPECT_EQ(editor::EnvelopeParam(3, 7), 116);
}

// Keys typed into the editor, then Q, and the value of one parameter afterwards.
struct KeyCase {
  const char* what;
  int param;
  int8_t start;
  std::vector<int> keys;  // characters, or 1000 + a scan code
  int8_t after;
  bool changed;
};
const KeyCase kKeys[] = {
    {"+ on a level of 63", 78, 63, {'+'}, 63, false},
    {"- on a level of -63", 78, -63, {'-'}, -63, false},
    {"- on a time of 0", 83, 0, {1000 + kDown, 1000 + kDown, 1000 + kDown, '-'}, 0, false},
    {"+ on a time of 63", 83, 63, {1000 + kDown, 1000 + kDown, 1000 + kDown, '+'}, 63, false},
    {"+ on a T4 of 70", 116, 70, {1000 + kUp, '+'}, 70, false},
    {"- on a T4 of 70", 116, 70, {1000 + kUp, '-'}, 69, true},
    {"Home on a T4 of 70", 116, 70, {1000 + kUp, 1000 + kHome}, 63, true},
    {"End on a level", 78, 20, {1000 + kEnd}, -63, true},
    {"End on a time", 84, 20, {kTab, kTab, kTab, kTab, 1000 + kEnd}, 0, true},
    {"0 on a level", 78, 20, {'0'}, 0, true},
    {"+ on a level", 78, 20, {'+', '+'}, 22, true},
    {"Left on envelope 2 to envelope 4", 108, 5, {1000 + kDown, 1000 + kDown, 1000 + kDown, 1000 + kDown,
                                                  1000 + kDown, 1000 + kDown, 1000 + kDown, 1000 + kLeft, '+'},
     6, true},
    {"Down on T4 of envelope 4 to L1 of envelope 1", 78, 5, {1000 + kUp, 1000 + kDown, '-'}, 4, true},
    {"Shift-Tab back from L1 of envelope 1", 116, 5, {1000 + kShiftTab, '+'}, 6, true},
    // U undoes one change, Y redoes it; undone back to the start there is no change.
    {"+ + U", 78, 20, {'+', '+', 'u'}, 21, true},
    {"+ U", 78, 20, {'+', 'u'}, 20, false},
    {"+ U Y", 78, 20, {'+', 'u', 'y'}, 21, true},
    {"Home U: the run to the top is one step", 78, 20, {1000 + kHome, 'u'}, 20, false},
    {"U goes back to the read-out undone", 78, 20, {'+', 1000 + kDown, 1000 + kDown, 'u', '+'}, 21, true},
    {"a new change drops the redo", 78, 20, {'+', 'u', '-', 'y'}, 19, true},
    {"U with nothing done", 78, 20, {'u', 'y'}, 20, false},
    // C shows the original; a key that changes a value brings the edit back, changing nothing.
    {"+ C +", 78, 20, {'+', 'c', '+'}, 21, true},
    {"+ C Q keeps the edit", 78, 20, {'+', 'c'}, 21, true},
    {"+ C C +", 78, 20, {'+', 'c', 'c', '+'}, 22, true},
};

TEST_F(Envelopes, KeysChangeTheValuesWithinTheirRanges) {
  for (const KeyCase& c : kKeys) {
    formats::PatchParams p{};
    p[c.param] = c.start;
    editor::envelopeEditor = editor::EnvelopeEditorState{};
    for (int k : c.keys) {
      if (k >= 1000) Extended(static_cast<uint8_t>(k - 1000));
      else Key(static_cast<uint8_t>(k));
    }
    Key('q');
    bool changed = editor::EnvelopeScreen(p, toolbox::Str<6>("PNO!1 "));
    bgi::CloseGraph();
    EXPECT_EQ(p[c.param], c.after) << c.what;
    EXPECT_EQ(changed, c.changed) << c.what;
    EXPECT_EQ(host.Pending(), 0u) << c.what;
  }
}

// Shown as blocks of the text screen (a host without pictures), the first picture works out
// every row of cells; a one-level step on L1 of envelope 1 only rows of that envelope, and the
// cells the host gets are those of the whole picture worked out afresh.
TEST_F(Envelopes, BlocksWorkOutOnlyTheRowsAStepChanged) {
  struct RowsHost : headless::HeadlessHost {
    std::vector<uint32_t> pending;  // the rows each present is to work out again
    host::Screen last{};
    bool PresentPicture(const host::Picture&, bool) override {
      if (uint32_t rows = bgi::bgiState.changedRows & ((1u << 25) - 1)) pending.push_back(rows);
      return false;
    }
    void Present(const host::Screen& screen, bool force) override {
      last = screen;
      HeadlessHost::Present(screen, force);
    }
  } blocks;
  machine::SetHost(&blocks);
  formats::PatchParams p{};
  p[78] = 10;
  blocks.After(10);
  blocks.Key('+');
  blocks.After(10);
  blocks.Key('q');
  editor::EnvelopeScreen(p, toolbox::Str<6>("PNO!1 "));
  host::Screen shown = blocks.last;
  bgi::CloseGraph();
  machine::SetHost(&host);
  ASSERT_EQ(p[78], 11);
  ASSERT_GE(blocks.pending.size(), 2u);
  EXPECT_EQ(blocks.pending[0], (1u << 25) - 1);
  uint32_t step = 0;
  for (size_t i = 1; i < blocks.pending.size(); ++i) step |= blocks.pending[i];
  const editor::EnvLayout& l = editor::envelopeEditor.layout;
  int top = editor::envelopeEditor.graphY[0] / 14, bottom = (editor::envelopeEditor.graphY[0] + l.graphHeight + 1) / 14;
  uint32_t envelope1 = 0;
  for (int r = top; r <= bottom; ++r) envelope1 |= 1u << r;
  EXPECT_NE(step, 0u);
  EXPECT_EQ(step & ~envelope1, 0u) << std::hex << step << " beyond " << envelope1;
  host::Screen fresh{};
  bgi::bgiState.changedRows = ~0u;
  bgi::PictureCells(fresh.cells, shown.border);
  EXPECT_EQ(std::memcmp(fresh.cells, shown.cells, sizeof fresh.cells), 0);
}

// The name line says when the patch shown is the original, and when each change is heard.
TEST_F(Envelopes, TheNameLineSaysWhatIsShown) {
  formats::PatchParams p{};
  p[78] = 10;
  editor::hearEachChange = false;
  auto nameLine = [] {
    for (const host::PictureText& t : bgi::bgiState.texts)
      if (t.text.find("Patch: ") != std::string::npos) return t.text;
    return std::string();
  };
  std::vector<std::string> lines;
  std::vector<int> levels;
  uint64_t start = machine::Now();
  int typed = 0;
  for (char k : std::string("+ch")) {
    Key(static_cast<uint8_t>(k));
    machine::PostEvent(start + 10000 * static_cast<uint64_t>(++typed) + 5000, [&] {
      lines.push_back(nameLine());
      levels.push_back(editor::envelopeEditor.params[78]);
    });
  }
  Key('h');
  Key('c');
  Key('q');
  editor::EnvelopeScreen(p, toolbox::Str<6>("PNO!1 "));
  bgi::CloseGraph();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "\x10 Patch: PNO!1 \x11");
  EXPECT_EQ(levels[0], 11);
  EXPECT_EQ(lines[1], "\x10 Original Patch: PNO!1 \x11");
  EXPECT_EQ(levels[1], 10);
  EXPECT_EQ(lines[2], "\x10 Original Patch: PNO!1 \x11  Hearing each change");
  EXPECT_FALSE(editor::hearEachChange);
  EXPECT_EQ(p[78], 11);
}

TEST_F(Envelopes, QuitWithoutChangeAsksNothingAndKeepsEveryByte) {
  formats::PatchParams p{};
  p[78] = 10;
  Load(p);
  bank->patches[0].bytes[101] |= 0x80;  // a bit no parameter holds
  formats::Patch before = bank->patches[0];
  toolbox::PutString(5, 5, "UNDERNEATH", 0x1F);
  uint8_t screenBefore[4000];
  toolbox::SaveRect(1, 1, 80, 25, screenBefore);
  Key('q');
  editor::EditEnvelopes(bank->patches[0]);
  EXPECT_EQ(std::memcmp(&before, &bank->patches[0], sizeof before), 0);
  EXPECT_EQ(bank->saved, 1);
  EXPECT_EQ(host.Pending(), 0u);
  uint8_t screenAfter[4000];
  toolbox::SaveRect(1, 1, 80, 25, screenAfter);
  EXPECT_EQ(std::memcmp(screenBefore, screenAfter, sizeof screenAfter), 0) << "the text screen as it was";
  EXPECT_FALSE(bgi::bgiState.open);
  EXPECT_EQ(machine::GetHost(), &host);
  EXPECT_EQ(ui::mouseState.leftKey, 13);
  EXPECT_EQ(ui::mouseState.rightKey, 27);
  EXPECT_EQ(ui::mouseState.bothKey, 0);
}

TEST_F(Envelopes, NoAfterAChangeKeepsEveryByte) {
  formats::PatchParams p{};
  Load(p);
  bank->patches[0].bytes[101] |= 0x80;
  formats::Patch before = bank->patches[0];
  Key('+');
  Key('q');
  Key('n');  // the question's N
  editor::EditEnvelopes(bank->patches[0]);
  EXPECT_EQ(std::memcmp(&before, &bank->patches[0], sizeof before), 0);
  EXPECT_EQ(bank->saved, 1);
  EXPECT_EQ(host.Pending(), 0u);
}

TEST_F(Envelopes, YesStoresTheChangeKeepingTheNameBytes) {
  formats::PatchParams p{};
  p[78] = 10;
  Load(p);
  formats::Patch before = bank->patches[0];
  Key('+');
  Key('q');
  Key('y');
  editor::EditEnvelopes(bank->patches[0]);
  EXPECT_EQ(formats::UnpackPatch(bank->patches[0])[78], 11);
  EXPECT_EQ(bank->saved, 0);
  EXPECT_EQ(std::memcmp(before.bytes, bank->patches[0].bytes, 6), 0) << "the patch's own name bytes";
}

TEST_F(Envelopes, YesChangesTheChangedLevelAlone) {
  formats::PatchParams p{};
  p[78] = 10;
  Load(p);
  bank->patches[0].bytes[13] |= 0x02;  // bit 1 of ENV 1's LV byte, which no parameter holds
  bank->patches[0].bytes[90] |= 0xE0;
  bank->patches[0].bytes[58] |= 0x80;
  formats::Patch before = bank->patches[0];
  Key('+');
  Key('q');
  Key('y');
  editor::EditEnvelopes(bank->patches[0]);
  formats::Patch expect = before;
  expect.bytes[6] = 11 << 1;
  EXPECT_EQ(bank->patches[0], expect);
}

TEST_F(Envelopes, FailuresAtSetUpLeaveThePatch) {
  struct Case {
    int detected;
    bool failInit;
    const char* message;
  };
  for (Case c : {Case{0, false, "Unable to initialize graphics mode #1."},
                 Case{bgi::kVga, true, "Unable to initialize graphics mode #2."}}) {
    bgi::ResetForTests();
    bgi::bgiState.detected = c.detected;
    bgi::bgiState.failInit = c.failInit;
    Load(formats::PatchParams{});
    formats::Patch before = bank->patches[0];
    Key(' ');  // the error's key
    editor::EditEnvelopes(bank->patches[0]);
    EXPECT_EQ(std::memcmp(&before, &bank->patches[0], sizeof before), 0) << c.message;
    EXPECT_FALSE(bgi::bgiState.open);
    EXPECT_EQ(host.Pending(), 0u) << c.message;
  }
}

TEST_F(Envelopes, OutOfMemoryDoesNothingElse) {
  heap::SetLimit(100);
  Load(formats::PatchParams{});
  Key(' ');
  editor::EditEnvelopes(bank->patches[0]);
  EXPECT_FALSE(bgi::bgiState.open);
  EXPECT_EQ(host.Pending(), 0u);
}

}  // namespace
