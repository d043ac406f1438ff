// The patch editor on the headless host with queued keys: the grid and its values, moving,
// stepping, typing, running to an end, randomizing, saving or discarding, and the patch heard
// on the virtual ESQ-1.
#include "editor/patcheditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "midi/midi.h"
#include "midi/mpu.h"
#include "platform/machine/mpu401.h"
#include "synth/sim_transport.h"
#include "tests/library/midi_fixture.h"

namespace {

using namespace headless::keys;

class PatchEditor : public banktest::MidiBankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    editor::patchEditor = editor::PatchEditorState{};
    editor::hearEachChange = false;
    bank = Make('A');
    bank->currentPatch = 3;
    bank->saved = 1;
  }
  // The bank's patch 3 made from these parameters and the six name bytes.
  void Load(const formats::PatchParams& p, const char* name = "PNO!1 ") {
    toolbox::Str<6> n;
    n = std::string_view(name, 6);
    formats::PackPatch(p, n, Patch3());
  }
  formats::Patch& Patch3() { return bank->patches[2]; }
  void Key(uint8_t ch) {
    host.After(10);
    host.Key(ch);
    ++typed;
  }
  void Type(std::string_view s) {
    for (char c : s) Key(static_cast<uint8_t>(c));
  }
  void Extended(uint8_t scan) {
    host.After(10);
    host.Extended(scan);
    ++typed;
  }
  // Keys typed from now on count from here.
  void Restart() {
    base = machine::Now();
    typed = 0;
  }
  // Runs while the editor waits for the key after the last one typed so far.
  void Check(std::function<void()> check) {
    machine::PostEvent(base + static_cast<uint64_t>(typed) * 10000 + 5000, std::move(check));
  }
  // Right until parameter n is current, from parameter 1.
  void GoTo(int n) {
    for (int i = 1; i < n; ++i) Extended(kRight);
  }
  // The value field of parameter n as shown.
  std::string Shown(int n) {
    editor::ParamCell c = editor::ParamPlace(n);
    return Text(c.column, c.row, static_cast<int>(formats::FormatParam(editor::patchEditor.params, n).size()));
  }
  // The typed-value prompt's field: the start text rubbed out, then the new text.
  void TypeValue(std::string_view text) {
    Key(' ');
    for (int i = 0; i < 6; ++i) Key(kBackspace);
    Type(text);
    Key(kEnter);
  }
  library::Bank* bank = nullptr;
  int typed = 0;
  uint64_t base = 0;
};

// Values chosen for the display forms of the parameter model, each written out by hand.
struct ShownCase {
  int n;
  int8_t value;
  uint8_t column, row;
  const char* text;
};
constexpr ShownCase kShown[] = {
    {1, -3, 10, 2, " -3"},     // OSC 1 OCT, signed
    {2, 7, 16, 2, " 7"},       // SEMI, two digits
    {3, 31, 21, 2, "31"},      // FINE
    {4, 3, 27, 2, "SQUARE"},   // WAVE
    {5, 6, 36, 2, " KBD "},    // MOD #1
    {6, -63, 46, 2, "-63"},    // DEPTH
    {15, 15, 53, 3, "LFO 1"},  // OSC 2 MOD #2
    {24, 12, 63, 4, "+12"},    // OSC 3 second DEPTH
    {26, 1, 26, 6, " ON"},     // DCA 1 OUTPUT
    {37, 63, 15, 8, "63"},     // DCA 3 LEVEL
    {43, 127, 13, 10, "127"},  // FILTER FREQ
    {51, 15, 29, 12, "15"},    // DCA 4 PAN
    {52, 0, 40, 12, "*OFF*"},  // PAN MODULATOR
    {57, 2, 34, 14, " SQR "},  // LFO 1 WAV
    {76, 9, 56, 16, " 9"},     // LFO 3 L2
    {81, 69, 32, 18, " 5X"},   // ENV 1 LV of 64 or more
    {86, 70, 59, 18, " 6R"},   // ENV 1 T4 of 64 or more
    {116, 5, 59, 21, "  5"},   // ENV 4 T4 below 64
    {125, 1, 64, 23, " ON"},   // MODES CYC
    {132, 60, 62, 25, " 60"},  // SPLIT KEY
};

TEST_F(PatchEditor, EveryValueStandsAtItsCellInItsForm) {
  formats::PatchParams p{};
  for (const ShownCase& c : kShown) p[c.n] = c.value;
  Load(p);
  Check([&] {
    for (const ShownCase& c : kShown) {
      std::string text = c.text;
      EXPECT_EQ(Text(c.column, c.row, static_cast<int>(text.size())), text) << "parameter " << c.n;
      uint8_t attr = c.n == 1 ? ui::colours.highlight : ui::colours.bankText;
      EXPECT_TRUE(AttrRun(c.column, c.row, static_cast<int>(text.size()), attr)) << "parameter " << c.n;
    }
    EXPECT_EQ(Text(70, 1, 6), "PNO01 ");
    EXPECT_EQ(Attr(70, 1), ui::colours.mainText);
  });
  Key('q');
  editor::EditPatch(Patch3());
}

TEST_F(PatchEditor, LabelsLinesAndHelpHaveTheirColours) {
  Load(formats::PatchParams{});
  Check([&] {
    EXPECT_EQ(Char(1, 1), 0xDA);
    EXPECT_EQ(Char(1, 2), 0xB3);
    EXPECT_EQ(Attr(1, 2), ui::colours.mainText);
    EXPECT_EQ(Text(3, 2, 5), "OSC 1");
    EXPECT_TRUE(AttrRun(3, 2, 5, ui::colours.activeFrame));
    EXPECT_EQ(Attr(2, 2), ui::colours.mainText);
    EXPECT_EQ(Text(11, 1, 3), "OCT");
    EXPECT_EQ(Attr(11, 1), ui::colours.activeFrame);
    EXPECT_EQ(Char(68, 1), 0xBF);
    EXPECT_EQ(Text(2, 1, 7), std::string(7, '\xC4'));  // no SQ-80 waveform
    EXPECT_EQ(Text(69, 3, 11), " Arrow keys");
    EXPECT_EQ(Attr(70, 3), ui::colours.bankText);
    EXPECT_EQ(Text(69, 24, 8), " [ENTER]");
    EXPECT_EQ(Attr(70, 24), ui::colours.mainText);
    EXPECT_EQ(Text(69, 25, 10), " for menu.");
    EXPECT_EQ(Text(17, 24, 8), "S/L PRG\xC2");
  });
  Key('q');
  editor::EditPatch(Patch3());
}

// Drawn values do not run into each other or over the lines: each one still reads in full,
// with a blank or a line on either side.
TEST_F(PatchEditor, NoValueOverlapsAnother) {
  formats::PatchParams p{};
  for (int n : {4, 12, 20}) p[n] = 33;  // a waveform of six characters
  for (int n : {43, 127, 129, 131, 132}) p[n] = 100;
  for (int n : {6, 8, 14, 16, 22, 24}) p[n] = -50;
  ASSERT_FALSE(editor::DrawEditorScreen(p, toolbox::Str<6>("ABCDEF")));
  editor::patchEditor.params = p;
  for (int n = 1; n <= formats::paramCount; ++n) {
    editor::ParamCell c = editor::ParamPlace(n);
    int width = static_cast<int>(formats::FormatParam(p, n).size());
    EXPECT_EQ(Shown(n), formats::FormatParam(p, n).view()) << "parameter " << n;
    for (int col : {c.column - 1, c.column + width}) {
      uint8_t ch = Char(col, c.row);
      EXPECT_TRUE(ch == ' ' || ch == 0xB3) << "parameter " << n << " column " << col;
    }
  }
}

TEST_F(PatchEditor, ScreenComesBackOnLeaving) {
  toolbox::PutString(5, 5, "UNDERNEATH", 0x1F);
  Load(formats::PatchParams{});
  Key('q');
  editor::EditPatch(Patch3());
  EXPECT_EQ(Text(5, 5, 10), "UNDERNEATH");
  EXPECT_EQ(ui::mouseState.leftKey, 13);
  EXPECT_EQ(ui::mouseState.rightKey, 27);
  EXPECT_EQ(ui::mouseState.bothKey, 0);
}

TEST_F(PatchEditor, MouseButtonsStepAndOpenTheMenuWhileEditing) {
  Load(formats::PatchParams{});
  Check([&] {
    EXPECT_EQ(ui::mouseState.leftKey, '-');
    EXPECT_EQ(ui::mouseState.rightKey, '+');
    EXPECT_EQ(ui::mouseState.bothKey, 13);
  });
  Key('q');
  editor::EditPatch(Patch3());
}

struct MoveCase {
  int from;
  bool extended;
  uint8_t key;
  int to;
};
constexpr MoveCase kMoves[] = {
    {132, true, kRight, 1},   {1, true, kLeft, 132},     {1, true, kShiftTab, 132}, {132, false, kTab, 1},
    {126, true, kDown, 1},    {1, true, kUp, 126},       {17, true, kDown, 25},     {25, true, kUp, 17},
    {77, true, kDown, 87},    {87, true, kUp, 77},       {53, true, kDown, 61},     {113, true, kDown, 123},
    {126, true, kUp, 118},    {127, true, kDown, 3},     {50, false, kTab, 51},     {50, true, kRight, 51},
};

class PatchEditorMoves : public PatchEditor, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PatchEditorMoves, KeysMoveTheHighlightByTheGrid) {
  {
    const MoveCase& m = GetParam();
    Load(formats::PatchParams{});
    // From parameter 1 the shortest way round to the start.
    if (m.from > 66) {
      for (int i = 0; i <= formats::paramCount - m.from; ++i) Extended(kLeft);
    } else {
      GoTo(m.from);
    }
    Check([&] { EXPECT_EQ(editor::patchEditor.current, m.from); });
    if (m.extended)
      Extended(m.key);
    else
      Key(m.key);
    Check([&] {
      EXPECT_EQ(editor::patchEditor.current, m.to);
      editor::ParamCell to = editor::ParamPlace(m.to), from = editor::ParamPlace(m.from);
      EXPECT_EQ(Attr(to.column, to.row), ui::colours.highlight);
      EXPECT_EQ(Attr(from.column, from.row), ui::colours.bankText);
    });
    Key('q');
    editor::EditPatch(Patch3());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PatchEditorMoves, ::testing::ValuesIn(kMoves));

TEST_F(PatchEditor, PlusStepsAndSavingPacksThePatchIntoTheBank) {
  formats::PatchParams p{};
  p[6] = 10;
  Load(p, "PNO!1 ");
  GoTo(6);
  Key('+');
  Check([&] {
    EXPECT_EQ(Shown(6), "+11");
    EXPECT_TRUE(editor::patchEditor.editorModified);
  });
  Key('q');
  Check([&] { EXPECT_EQ(Text(2, 2, 18), "Save edited patch?"); });
  Key('y');
  editor::EditPatch(Patch3());
  formats::PatchParams expected = p;
  expected[6] = 11;
  formats::Patch packed;
  formats::PackPatch(expected, toolbox::Str<6>("PNO!1 "), packed);
  EXPECT_EQ(Patch3(), packed);
  EXPECT_EQ(bank->saved, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Patch3().bytes), 6), "PNO!1 ")
      << "the stored digit characters of the name are kept";
}

// Another editor keeps self-oscillating resonance in bits 7-5 of offset 90 and a mode in bit 7
// of a note byte; the synthesizers set bit 1 of LV bytes. Changing OSC 1 FINE alone and saving
// changes the FINE byte alone.
TEST_F(PatchEditor, SavingAChangeKeepsEveryBitNoParameterHolds) {
  formats::PatchParams p{};
  p[3] = 4;
  p[44] = 10;
  Load(p);
  Patch3().bytes[90] |= 0x20;
  Patch3().bytes[68] |= 0x80;
  Patch3().bytes[13] |= 0x02;
  Patch3().bytes[59] |= 0x03;
  formats::Patch before = Patch3();
  GoTo(3);
  Key('+');
  Key('q');
  Key('y');
  editor::EditPatch(Patch3());
  formats::Patch expect = before;
  expect.bytes[59] = (5 << 3) | 0x03;
  EXPECT_EQ(Patch3(), expect);
  EXPECT_EQ(Patch3().bytes[90], 0x2A);
  EXPECT_EQ(bank->saved, 0);
}

// U undoes one value change at a time, Y redoes it; a run to an end is one step; a new change
// drops what could be redone; the highlight goes to the value that changed back.
TEST_F(PatchEditor, UndoAndRedoStepThroughEachChange) {
  formats::PatchParams p{};
  p[6] = 10;
  p[43] = 50;
  Load(p);
  const formats::Patch before = Patch3();
  GoTo(6);
  Type("+++");
  Check([&] { EXPECT_EQ(Shown(6), "+13"); });
  Key('u');
  Check([&] { EXPECT_EQ(Shown(6), "+12"); });
  Key('u');
  Key('y');
  Check([&] { EXPECT_EQ(Shown(6), "+12"); });
  Extended(kHome);
  Check([&] { EXPECT_EQ(Shown(6), "+63"); });
  Key('u');
  Check([&] { EXPECT_EQ(Shown(6), "+12") << "the run to the end is one step"; });
  GoTo(43 - 6 + 1);  // to parameter 43
  Key('-');
  Check([&] { EXPECT_EQ(Shown(43), " 49"); });
  Extended(kDown);  // away from it
  Key('u');
  Check([&] {
    EXPECT_EQ(editor::patchEditor.current, 43) << "the highlight on the value undone";
    EXPECT_EQ(Shown(43), " 50");
    EXPECT_EQ(Attr(13, 10), ui::colours.highlight);
    EXPECT_TRUE(editor::patchEditor.editorModified) << "parameter 6 is still changed";
  });
  Key('0');  // a new change: nothing to redo now
  Key('y');
  Check([&] { EXPECT_EQ(Shown(43), "  0"); });
  Type("uuu");
  Check([&] {
    EXPECT_EQ(Shown(6), "+10");
    EXPECT_EQ(Shown(43), " 50");
    EXPECT_FALSE(editor::patchEditor.editorModified) << "back to the patch as it opened";
  });
  Key('u');  // nothing more to undo
  Key('q');  // the same as the bank's patch: nothing asked
  editor::EditPatch(Patch3());
  EXPECT_EQ(host.Pending(), 0u);
  EXPECT_EQ(Patch3(), before);
  EXPECT_EQ(bank->saved, 1);
}

TEST_F(PatchEditor, UndoneChangesAreNotSavedAndTheQuestionComesWhileOneIsLeft) {
  formats::PatchParams p{};
  p[6] = 10;
  Load(p);
  GoTo(6);
  Type("++u");
  Key('q');
  Check([&] { EXPECT_EQ(Text(2, 2, 18), "Save edited patch?"); });
  Key('y');
  editor::EditPatch(Patch3());
  EXPECT_EQ(formats::UnpackPatch(Patch3())[6], 11);
  EXPECT_EQ(bank->saved, 0);
}

// C switches between the patch as edited and as it opened, the screen saying which is shown;
// a key that changes a value brings the edit back and changes nothing.
TEST_F(PatchEditor, CompareShowsTheOriginalAndBack) {
  formats::PatchParams p{};
  p[6] = 10;
  Load(p);
  GoTo(6);
  Key('+');
  Check([&] {
    EXPECT_EQ(Shown(6), "+11");
    EXPECT_EQ(Text(69, 2, 11), std::string(11, ' '));
  });
  Key('c');
  Check([&] {
    EXPECT_EQ(Shown(6), "+10");
    EXPECT_EQ(Text(69, 2, 11), " ORIGINAL  ");
    EXPECT_EQ(Attr(70, 2), ui::colours.error);
  });
  Key('c');
  Check([&] {
    EXPECT_EQ(Shown(6), "+11");
    EXPECT_EQ(Text(69, 2, 11), std::string(11, ' '));
  });
  Key('c');
  Key('+');
  Check([&] {
    EXPECT_EQ(Shown(6), "+11") << "the edit is back, unchanged";
    EXPECT_FALSE(editor::patchEditor.session.comparing);
  });
  Key('c');
  Key('q');  // the question is about the patch as edited
  Key('y');
  editor::EditPatch(Patch3());
  EXPECT_EQ(formats::UnpackPatch(Patch3())[6], 11);
}

// With each change heard, a burst of + keys sends far fewer dumps than keys, none closer than a
// tenth of a second, and the edit buffer ends with the last state; compare sends the original.
TEST_F(PatchEditor, EachChangeIsHeardCoalesced) {
  synth::VirtualEsq& esq = PlugSynth();
  formats::PatchParams p{};
  p[43] = 10;
  Load(p);
  for (int i = 1; i < 43; ++i) Extended(kRight);
  Key('h');
  Check([&] { EXPECT_EQ(Text(69, 2, 11), " HEARING   "); });
  for (int i = 0; i < 30; ++i) Key('+');
  host.After(1000);
  host.Key('c');  // the original, heard
  host.After(1000);
  host.Key('h');
  host.After(10);
  host.Key('q');
  host.After(10);
  host.Key('n');
  // Each dump as the synthesizer takes it: when, and the FILTER FREQ its edit buffer then holds.
  std::vector<uint64_t> times;
  std::vector<int> values;
  std::size_t seen = 0;
  std::function<void()> watch = [&] {
    for (; seen < esq.log.size(); ++seen) {
      if (esq.log[seen].rfind("single program dump", 0) != 0) continue;
      times.push_back(machine::Now());
      values.push_back(formats::UnpackPatch(*reinterpret_cast<const formats::Patch*>(esq.editBuffer))[43]);
    }
    if (machine::Now() < base + 10000000) machine::PostEvent(machine::Now() + 1000, watch);
  };
  machine::PostEvent(base + 1, watch);
  editor::EditPatch(Patch3());
  machine::AdvanceClock(2000000);
  ASSERT_GE(values.size(), 3u);
  EXPECT_LE(values.size(), 10u) << "31 changes heard";
  EXPECT_EQ(values.front(), 10) << "switched on: the patch as it stands";
  EXPECT_EQ(values[values.size() - 2], 40) << "the last state of the burst";
  EXPECT_EQ(values.back(), 10) << "the original, compared";
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 100000u) << i;
  EXPECT_FALSE(editor::hearEachChange);
  EXPECT_EQ(formats::UnpackPatch(Patch3())[43], 10);
}

// The coalescing alone, with a dump that takes no time: keys ten milliseconds apart, at most
// one dump a tenth of a second, and the last state sent once the keys stop.
std::vector<std::pair<uint64_t, int>> heard;
TEST_F(PatchEditor, HearingSendsAtMostOneDumpATenthOfASecondAndTheLast) {
  heard.clear();
  editor::EditSession s;
  formats::PatchParams v{};
  editor::StartSession(s, v, toolbox::Str<6>("ABCDEF"),
                       [](const formats::Patch& p) { heard.push_back({machine::Now(), formats::UnpackPatch(p)[43]}); });
  editor::hearEachChange = true;
  for (int i = 0; i < 30; ++i) Key('+');
  for (int i = 0; i < 30; ++i) {
    editor::HearBeforeKey(s, v);
    uint16_t scan = 0;
    uint8_t ch = 0;
    ui::GetKey(scan, ch);
    formats::PatchParams before = v;
    ++v[43];
    editor::Changed(s, before, v);
  }
  editor::HearBeforeKey(s, v);  // no key comes: the wait ends a tenth after the last dump
  editor::HearBeforeKey(s, v);  // nothing waits: nothing sent
  editor::hearEachChange = false;
  ASSERT_GE(heard.size(), 3u);
  EXPECT_LE(heard.size(), 5u) << "30 changes in 300 ms";
  for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_GE(heard[i].first - heard[i - 1].first, editor::kHearIntervalUs) << i;
  EXPECT_EQ(heard.back().second, 30);
  EXPECT_EQ(heard.front().second, 1);
  // Off, nothing is heard; a state left waiting is sent on leaving only while it is on.
  formats::PatchParams before = v;
  ++v[43];
  editor::Changed(s, before, v);
  editor::HearLast(s, v);
  EXPECT_EQ(heard.back().second, 30);
  editor::hearEachChange = true;
  editor::HearLast(s, v);
  editor::hearEachChange = false;
  EXPECT_EQ(heard.back().second, 31);
}

TEST_F(PatchEditor, AnsweringNoKeepsTheBanksPatch) {
  formats::PatchParams p{};
  p[43] = 50;
  Load(p);
  formats::Patch before = Patch3();
  GoTo(43);
  Key('-');
  Key('0');
  Key('q');
  Key('n');
  editor::EditPatch(Patch3());
  EXPECT_EQ(Patch3(), before);
  EXPECT_EQ(bank->saved, 1);
}

TEST_F(PatchEditor, EscapeAtTheQuestionStaysWithTheChanges) {
  Load(formats::PatchParams{});
  Key('+');
  Key('q');
  Key(kEsc);
  Check([&] {
    EXPECT_EQ(editor::patchEditor.params[1], 1);
    EXPECT_EQ(Shown(1), " +1");
  });
  Key('q');
  Key('y');
  editor::EditPatch(Patch3());
  EXPECT_EQ(formats::UnpackPatch(Patch3())[1], 1);
}

TEST_F(PatchEditor, QuittingUnchangedAsksNothing) {
  Load(formats::PatchParams{});
  formats::Patch before = Patch3();
  Extended(kRight);
  Key('q');
  Key('y');  // would answer a question; it stays unread
  editor::EditPatch(Patch3());
  EXPECT_EQ(host.Pending(), 1u);
  EXPECT_EQ(Patch3(), before);
  EXPECT_EQ(bank->saved, 1);
}

TEST_F(PatchEditor, ZeroCountsAsAChangeEvenOnZero) {
  Load(formats::PatchParams{});
  Key('0');
  Check([&] { EXPECT_TRUE(editor::patchEditor.editorModified); });
  Key('q');
  Key('n');
  editor::EditPatch(Patch3());
}

// Octave 5 and semitone 0 is note 96, the highest.
TEST_F(PatchEditor, AStepPastTheHighestNoteIsRefusedSilently) {
  formats::PatchParams p{};
  p[1] = 5;
  Load(p);
  int bells = video::BellCount();
  Extended(kRight);
  Key('+');
  Check([&] {
    EXPECT_EQ(editor::patchEditor.params[2], 0);
    EXPECT_FALSE(editor::patchEditor.editorModified);
    EXPECT_EQ(video::BellCount(), bells);
  });
  Extended(kLeft);
  Key('+');
  Check([&] { EXPECT_EQ(editor::patchEditor.params[1], 5); });
  Key('q');
  editor::EditPatch(Patch3());
}

TEST_F(PatchEditor, ATypedValueBreakingTheNoteBeepsAndIsNotKept) {
  formats::PatchParams p{};
  p[1] = 5;
  Load(p);
  int bells = video::BellCount();
  Extended(kRight);
  TypeValue("1");
  Check([&] {
    EXPECT_EQ(editor::patchEditor.params[2], 0);
    EXPECT_EQ(Shown(2), " 0");
    EXPECT_FALSE(editor::patchEditor.editorModified);
    EXPECT_EQ(video::BellCount(), bells + 1);
  });
  Key('q');
  editor::EditPatch(Patch3());
}

struct TypedCase {
  int n;
  int8_t start;
  const char* text;
  int8_t stored;  // the start value when refused
  bool beeps;
};
constexpr TypedCase kTyped[] = {
    {81, 0, "5X", 69, false},   // LV with the suffix
    {81, 0, "5x", 69, false},
    {81, 0, "70", 70, false},
    {86, 0, "6R", 70, false},   // T4
    {86, 0, "6X", 0, false},    // not the suffix of a T4: no number
    {6, 0, "64", 0, true},      // beyond a depth
    {6, 0, "-63", -63, false},
    {43, 10, "300", 10, true},  // beyond FILTER FREQ, not wrapped round into range
    {43, 10, "12a", 10, false}, // no number
    {132, 0, "96", 96, false},
};

class PatchEditorTyped : public PatchEditor, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(PatchEditorTyped, TypedValues) {
  {
    const TypedCase& c = GetParam();
    formats::PatchParams p{};
    p[c.n] = c.start;
    Load(p);
    int bells = video::BellCount();
    if (c.n > 66) {
      for (int i = 0; i <= formats::paramCount - c.n; ++i) Extended(kLeft);
    } else {
      GoTo(c.n);
    }
    TypeValue(c.text);
    Check([&] {
      EXPECT_EQ(editor::patchEditor.params[c.n], c.stored);
      EXPECT_EQ(Shown(c.n), formats::FormatParam(editor::patchEditor.params, c.n).view());
      EXPECT_EQ(video::BellCount() - bells, c.beeps ? 1 : 0);
    });
    Key('q');
    Key('n');
    editor::EditPatch(Patch3());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PatchEditorTyped, ::testing::ValuesIn(kTyped));

TEST_F(PatchEditor, TypedLevelShowsItsSuffix) {
  Load(formats::PatchParams{});
  for (int i = 0; i <= formats::paramCount - 81; ++i) Extended(kLeft);
  TypeValue("5X");
  Check([&] { EXPECT_EQ(Text(32, 18, 3), " 5X"); });
  Key(' ');
  Check([&] { EXPECT_EQ(Text(19, 1, 2), "5X") << "the start text of the next edit"; });
  Key(kEsc);
  Key('q');
  Key('n');
  editor::EditPatch(Patch3());
}

TEST_F(PatchEditor, TypingIsOnlyForNumericParameters) {
  Load(formats::PatchParams{});
  GoTo(4);  // a waveform
  Key(' ');
  Check([&] { EXPECT_NE(Text(1, 1, 18), " Enter new value: "); });
  Key('q');
  editor::EditPatch(Patch3());
  EXPECT_FALSE(editor::ParamTypable(4));
  EXPECT_TRUE(editor::ParamTypable(3));
  EXPECT_TRUE(editor::ParamTypable(100));
  EXPECT_FALSE(editor::ParamTypable(120));
}

TEST_F(PatchEditor, HomeRunsADepthUpToItsEnd) {
  formats::PatchParams p{};
  p[6] = -20;
  Load(p);
  GoTo(6);
  Extended(kHome);
  Check([&] {
    EXPECT_EQ(editor::patchEditor.params[6], 63);
    EXPECT_EQ(Shown(6), "+63");
  });
  Key('q');
  Key('n');
  editor::EditPatch(Patch3());
}

TEST_F(PatchEditor, HomeAtTheEndChangesNothing) {
  formats::PatchParams p{};
  p[6] = 63;
  Load(p);
  GoTo(6);
  Extended(kHome);
  Check([&] {
    EXPECT_EQ(editor::patchEditor.params[6], 63);
    EXPECT_FALSE(editor::patchEditor.editorModified);
  });
  Key('q');
  editor::EditPatch(Patch3());
}

// At semitone 5 the octaves reach from -3 (note 5) to 4 (note 89); octave 5 would be note 101.
TEST_F(PatchEditor, OctavesRunAsFarAsTheNoteAllows) {
  formats::PatchParams p{};
  p[2] = 5;
  Load(p);
  Extended(kHome);
  Check([&] { EXPECT_EQ(editor::patchEditor.params[1], 4); });
  Extended(kEnd);
  Check([&] { EXPECT_EQ(editor::patchEditor.params[1], -3); });
  Key('q');
  Key('n');
  editor::EditPatch(Patch3());
}

TEST_F(PatchEditor, RandomValuesAreValidAndWithinTheirSpan) {
  Load(formats::PatchParams{});
  for (int n = 1; n <= formats::paramCount; ++n) {
    Key('r');
    Check([&, n] {
      int v = editor::patchEditor.params[n];
      EXPECT_TRUE(formats::ParamValid(editor::patchEditor.params, n)) << "parameter " << n;
      EXPECT_GE(v, -62) << "parameter " << n;
      EXPECT_LE(v, 64) << "parameter " << n;
    });
    Key(kTab);
  }
  Key('q');
  Key('y');
  editor::EditPatch(Patch3());
  formats::PatchParams saved = formats::UnpackPatch(Patch3());
  for (int n = 1; n <= formats::paramCount; ++n) EXPECT_TRUE(formats::ParamValid(saved, n)) << "parameter " << n;
}

TEST_F(PatchEditor, RandomizeFromTheMenu) {
  Load(formats::PatchParams{});
  GoTo(26);  // DCA 1 OUTPUT: on or off
  Key(kEnter);
  Check([&] { EXPECT_NE(host.Row(2).find("[Patch][Edit] Audition patch in patch editor"), std::string::npos); });
  Key('r');
  Check([&] {
    int v = editor::patchEditor.params[26];
    EXPECT_TRUE(v == 0 || v == 1);
    EXPECT_TRUE(editor::patchEditor.editorModified);
    EXPECT_EQ(Char(1, 2), 0xB3) << "the prompt box closed again";
  });
  Key('q');
  Key('n');
  editor::EditPatch(Patch3());
}

TEST_F(PatchEditor, AnSq80WaveformShowsInTheBorder) {
  formats::PatchParams p{};
  p[4] = 31;
  Load(p);
  GoTo(4);
  Check([&] { EXPECT_EQ(Text(2, 1, 7), std::string(7, '\xC4')); });
  Key('+');
  Check([&] {
    EXPECT_EQ(Text(2, 1, 7), " SQ-80 ");
    EXPECT_EQ(Attr(3, 1), ui::colours.error);
  });
  Key('q');
  Key('n');
  editor::EditPatch(Patch3());
}

// Real patches hold values beyond the editor's ranges (a hidden waveform, an octave of +6): the
// first is reported, the editor opens all the same, each such value shows as its number and is
// kept until changed, and a change steps into the range.
struct OutOfRangeCase {
  const char* what;
  int offset;
  uint8_t byte;
  const char* error;
  int n;
  const char* shown;
  uint8_t key;  // a character, or with extended an extended key's scan code
  bool extended;
  int after;  // the value after the key (as the patch stores it)
  const char* afterText;
};
constexpr OutOfRangeCase kOutOfRange[] = {
    {"hidden waveform 80, -", 63, 80, "Error in parameter #4.", 4, "    80", '-', false, 74, "DRUMS5"},
    {"waveform 200, +", 63, 200, "Error in parameter #4.", 4, "   200", '+', false, 74, "DRUMS5"},
    {"waveform 80, End runs on down", 63, 80, "Error in parameter #4.", 4, "    80", kEnd, true, 0, " SAW  "},
    {"octave +6, -", 58, 108, "Error in parameter #1.", 1, " +6", '-', false, 5, " +5"},
    {"octave +6, +", 58, 108, "Error in parameter #1.", 1, " +6", '+', false, 5, " +5"},
    {"octave +6: no semitone fits, + does nothing", 58, 108, "Error in parameter #1.", 2, " 0", '+', false, 0, " 0"},
    {"octave +6: nor does R", 58, 108, "Error in parameter #1.", 2, " 0", 'r', false, 0, " 0"},
    {"OSC 3 note 97, -", 78, 97, "Error in parameter #17.", 17, " +5", '-', false, 4, " +4"},
    {"depth -64, +", 61, 0x80, "Error in parameter #6.", 6, "-64", '+', false, -63, "-63"},
    {"filter depth -64, Home runs on up", 92, 0x40, "Error in parameter #47.", 47, "-64", kHome, true, 63, "+63"},
};

class PatchEditorOutOfRange : public PatchEditor, public ::testing::WithParamInterface<OutOfRangeCase> {
 protected:
  void SetUp() override {
    PatchEditor::SetUp();
    const OutOfRangeCase& c = GetParam();
    Load(formats::PatchParams{});
    Patch3().bytes[c.offset] = c.byte;
    Patch3().bytes[90] |= 0xA0;  // bits of another editor beside it
    before = Patch3();
    toolbox::PutString(5, 5, "UNDERNEATH", 0x1F);
    Check([&] {
      EXPECT_EQ(Text(2, 1, static_cast<int>(std::strlen(GetParam().error))), GetParam().error);
      EXPECT_EQ(Text(10, 3, 3), " +0") << "the screen drawn whole";
      EXPECT_EQ(Text(62, 25, 3), "  0");
    });
    Key(' ');
    Check([&] {
      EXPECT_EQ(Text(11, 1, 3), "OCT") << "rows 1 and 2 back after the report";
      EXPECT_EQ(Text(3, 2, 5), "OSC 1");
    });
    GoTo(c.n);
  }
  formats::Patch before;
};

TEST_P(PatchEditorOutOfRange, ReportedThenShownAsItsNumberAndKeptUntilChanged) {
  const OutOfRangeCase& c = GetParam();
  Check([&] {
    EXPECT_EQ(Shown(c.n), c.shown) << c.what;
    EXPECT_FALSE(editor::patchEditor.editorModified);
  });
  Key('q');
  editor::EditPatch(Patch3());
  EXPECT_EQ(host.Pending(), 0u);
  EXPECT_EQ(Patch3(), before) << c.what;
  EXPECT_EQ(Text(5, 5, 10), "UNDERNEATH");
}

TEST_P(PatchEditorOutOfRange, AChangeStepsIntoTheRangeAndChangesNothingElse) {
  const OutOfRangeCase& c = GetParam();
  if (c.extended) Extended(c.key);
  else Key(c.key);
  bool changes = formats::ParamNumber(formats::UnpackPatch(before), c.n) != c.after;
  Check([&] {
    EXPECT_EQ(formats::ParamNumber(editor::patchEditor.params, c.n), c.after) << c.what;
    EXPECT_EQ(Shown(c.n), c.afterText) << c.what;
    EXPECT_EQ(editor::patchEditor.editorModified, changes) << c.what;
  });
  Key('q');
  if (changes) Key('y');
  editor::EditPatch(Patch3());
  EXPECT_EQ(host.Pending(), 0u);
  formats::PatchParams expect = formats::UnpackPatch(before);
  expect[c.n] = static_cast<int8_t>(c.after);
  formats::Patch packed;
  formats::PackPatch(expect, toolbox::Str<6>("PNO!1 "), packed);
  EXPECT_EQ(Patch3(), packed) << c.what;
  for (std::size_t i = 0; i < formats::patchSize; ++i) {
    if (static_cast<int>(i) == c.offset) continue;
    EXPECT_EQ(Patch3().bytes[i], before.bytes[i]) << c.what << " offset " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PatchEditorOutOfRange, ::testing::ValuesIn(kOutOfRange));

TEST_F(PatchEditor, NoMemoryNoEditor) {
  Load(formats::PatchParams{});
  heap::SetLimit(heap::kDefaultLimit - heap::MemAvail() + 3000);
  Check([&] { EXPECT_EQ(Text(2, 1, 14), "Out of memory."); });
  Key(' ');
  Key('q');
  editor::EditPatch(Patch3());
  heap::ResetForTests();
  EXPECT_EQ(host.Pending(), 1u);
}

TEST_F(PatchEditor, TransmitSendsTheEditedPatchAndLeavesTheBank) {
  synth::VirtualEsq& esq = PlugSynth();
  formats::PatchParams p{};
  p[6] = 5;
  Load(p);
  formats::Patch before = Patch3();
  GoTo(6);
  Key('+');
  Key('t');
  Key('q');
  Key('n');
  editor::EditPatch(Patch3());
  machine::AdvanceClock(200000);
  formats::PatchParams edited = p;
  edited[6] = 6;
  formats::Patch packed;
  formats::PackPatch(edited, toolbox::Str<6>("PNO!1 "), packed);
  EXPECT_EQ(std::memcmp(esq.editBuffer, packed.bytes, formats::patchSize), 0);
  EXPECT_EQ(Patch3(), before);
  EXPECT_EQ(bank->saved, 1);
}

TEST_F(PatchEditor, AuditionPlaysTheEditedPatchAndLeavesTheBank) {
  synth::VirtualEsq& esq = PlugSynth();
  formats::PatchParams p{};
  p[43] = 40;
  Load(p);
  formats::Patch before = Patch3();
  for (int i = 1; i < 43; ++i) Extended(kRight);
  Key('-');
  Key('a');
  formats::PatchParams edited = p;
  edited[43] = 39;
  formats::Patch packed;
  formats::PackPatch(edited, toolbox::Str<6>("PNO!1 "), packed);
  // A second into the scale the edit buffer holds what was sent; afterwards the synthesizer
  // goes back to its own program.
  bool heard = false;
  machine::PostEvent(base + static_cast<uint64_t>(typed) * 10000 + 1000000, [&] {
    heard = std::memcmp(esq.editBuffer, packed.bytes, formats::patchSize) == 0 && esq.playingEditBuffer;
  });
  Key('q');
  Key('n');
  editor::EditPatch(Patch3());
  machine::AdvanceClock(200000);
  EXPECT_TRUE(heard);
  EXPECT_EQ(Patch3(), before);
  EXPECT_EQ(bank->saved, 1);
}

}  // namespace
