// Keyboard macros: the bytes a recording writes, how playback decodes them, nesting, the
// abort question, errors during playback, slow playback and the function-key names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/testsupport.h"
#include "tests/ui/ui_fixture.h"
#include "ui/macros.h"

namespace uitest {
namespace {

using namespace headless::keys;
using Bytes = std::vector<uint8_t>;

struct Event {
  uint8_t ch;
  uint16_t scan;
  bool abort;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{ch " << int(e.ch) << ", scan " << e.scan << (e.abort ? ", abort}" : "}");
}

Bytes AsBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

class MacroTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    dos::ResetForTests();
  }
  void TearDown() override {
    ui::CloseAllMacroLevels();
    dos::ResetForTests();
    ScreenTest::TearDown();
  }
  Event Next(uint16_t cursor = ui::kCursorHidden) {
    ui::abortRequested = false;
    uint16_t scan = cursor;
    uint8_t ch = 0;
    ui::GetKey(scan, ch);
    return Event{ch, scan, ui::abortRequested};
  }
  void Play(const std::string& name) {
    ui::pendingMacro.pending = true;
    ui::pendingMacro.name = name;
    ui::ExecuteMacro();
  }
  // Starts a recording into `name` through the Record prompt.
  void StartRecording(std::string_view name) {
    host.Type(name);
    host.Key(kEnter);
    ui::RecordMacro();
    ASSERT_TRUE(ui::macroState.recording);
  }
  // Runs while the program waits for a key from the keyboard.
  void WhenWaiting(std::function<void()> check) { machine::PostEvent(1000, std::move(check)); }

  testsupport::TempDir dir;
};

TEST_F(MacroTest, RecordingWritesCharactersAndCursorKeysAndCtrlREndsIt) {
  StartRecording("demo");
  EXPECT_EQ(ui::macroState.level, 1);
  host.Key('B');
  host.Extended(kRight);
  host.Key(kEnter);
  host.Key(kEsc);
  host.Key(18);
  for (int i = 0; i < 4; ++i) Next();
  EXPECT_TRUE(ui::macroState.recording);
  EXPECT_EQ(Next(), (Event{18, 0, false})) << "Ctrl-R is still handed on";
  EXPECT_FALSE(ui::macroState.recording);
  EXPECT_EQ(ui::macroState.level, 0);
  EXPECT_EQ(dir.Read("demo.vdm"), (Bytes{66, 251, 4, 13, 27}));
}

// Another program makes a file under the recording's name, free when it was typed: Ctrl-R asks
// before writing over it; no keeps that file and drops the recording.
TEST_F(MacroTest, AFileMadeUnderTheNameWhileRecordingIsWrittenOverOnlyWhenTheUserSaysSo) {
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    std::filesystem::remove(dir.path() / "rec.vdm");
    StartRecording("rec");
    std::string topRows = ScreenTest::Text(1, 1, 80) + ScreenTest::Text(1, 2, 80);
    dir.Write("rec.vdm", AsBytes("another program's"));
    host.Key('a');
    host.Key(18);
    host.After(50);
    host.Type(answer);
    EXPECT_EQ(Next(), (Event{'a', 0, false}));
    std::string asked;
    WhenWaiting([&] { asked = ScreenTest::Text(2, 2, 32); });
    EXPECT_EQ(Next(), (Event{18, 0, false}));
    EXPECT_EQ(asked, "REC.VDM macro exists! Overwrite?");
    EXPECT_EQ(ScreenTest::Text(1, 1, 80) + ScreenTest::Text(1, 2, 80), topRows) << "the question's rows are given back";
    EXPECT_EQ(host.Pending(), 0u);
    EXPECT_FALSE(ui::macroState.recording);
    EXPECT_EQ(ui::macroState.level, 0);
    EXPECT_EQ(dir.Read("rec.vdm"), *answer == 'y' ? Bytes{'a'} : AsBytes("another program's"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"rec.vdm"});
  }
}

TEST_F(MacroTest, RecordKeyTable) {
  struct Row {
    const char* what;
    std::function<void(headless::HeadlessHost&)> type;
    Bytes bytes;
  };
  const Row rows[] = {
      {"Up", [](auto& h) { h.Extended(kUp); }, {251, 1}},
      {"Down", [](auto& h) { h.Extended(kDown); }, {251, 2}},
      {"Left", [](auto& h) { h.Extended(kLeft); }, {251, 3}},
      {"Right", [](auto& h) { h.Extended(kRight); }, {251, 4}},
      {"Home", [](auto& h) { h.Extended(kHome); }, {251, 5}},
      {"End", [](auto& h) { h.Extended(kEnd); }, {251, 6}},
      {"PgUp is not written", [](auto& h) { h.Extended(kPgUp); }, {}},
      {"Del is not written", [](auto& h) { h.Extended(kDel); }, {}},
      {"F1 is not written", [](auto& h) { h.Extended(kF1); }, {}},
      {"Shift-TAB is not written", [](auto& h) { h.Extended(kShiftTab); }, {}},
      {"TAB", [](auto& h) { h.Key(kTab); }, {9}},
      {"Ctrl-E", [](auto& h) { h.Key(5); }, {5}},
      {"byte 251 typed", [](auto& h) { h.Key(251); }, {251}},
      {"Ctrl-ESC: its character 0, then the abort code", [](auto& h) { h.CtrlEsc(); }, {0, 251, 8}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove("t.vdm");
    StartRecording("t");
    row.type(host);
    Next();
    ui::CloseAllMacroLevels();
    EXPECT_EQ(dir.Read("t.vdm"), row.bytes);
  }
}

TEST_F(MacroTest, PlaybackDecodesEveryCode) {
  dir.Write("ALL.VDM", Bytes{'a', 251, 1, 251, 2, 251, 3, 251, 4, 251, 5, 251, 6, 251, 7, 251, 8,
                             251, 9, 251, 0, 251, 251, 13, 27, 0, 'z'});
  Play("ALL.VDM");
  EXPECT_TRUE(ui::macroState.playing);
  const Event expected[] = {{'a', 0, false},  {0, 72, false}, {0, 80, false}, {0, 75, false},
                            {0, 77, false},   {0, 71, false}, {0, 79, false}, {9, 15, false},
                            {0, 0, true},     {0, 0, false},  {0, 0, false},  {0, 0, false},
                            {13, 0, false},   {27, 0, false}, {0, 0, false},  {'z', 0, false}};
  for (const Event& e : expected) EXPECT_EQ(Next(), e);
  EXPECT_EQ(ui::macroState.level, 0) << "closed with its last key";
  EXPECT_FALSE(ui::macroState.playing);
  host.Key('k');
  EXPECT_EQ(Next(), (Event{'k', 0, false})) << "then the keyboard again";
}

TEST_F(MacroTest, PlaybackEndsAtTheTextEndMarkOrATruncatedCode) {
  struct Row {
    const char* what;
    Bytes file;
    std::vector<Event> keys;
  };
  const Row rows[] = {
      {"end mark", {'A', 'B', 26, 'C'}, {{'A', 0, false}, {'B', 0, false}}},
      {"251 at the end", {'A', 251}, {{'A', 0, false}, {0, 0, false}}},
      {"251 before the end mark", {251, 26, 'X'}, {{0, 0, false}}},
      {"one byte", {'Q'}, {{'Q', 0, false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir.Write("M.VDM", row.file);
    Play("M.VDM");
    for (const Event& e : row.keys) {
      EXPECT_EQ(ui::macroState.level, 1);
      EXPECT_EQ(Next(), e);
    }
    EXPECT_EQ(ui::macroState.level, 0);
  }
}

TEST_F(MacroTest, EmptyFileOrOneStartingWithTheEndMarkClosesAtOnce) {
  for (const Bytes& file : {Bytes{}, Bytes{26, 'A'}}) {
    dir.Write("E.VDM", file);
    Play("E.VDM");
    EXPECT_EQ(ui::macroState.level, 0);
    EXPECT_FALSE(ui::macroState.playing);
  }
}

TEST_F(MacroTest, NestedMacrosPlayInnermostFirstAndStatusShowsTheLevel) {
  dir.Write("OUTER.VDM", AsBytes("12"));
  dir.Write("INNER.VDM", AsBytes("ab"));
  Play("OUTER.VDM");
  EXPECT_EQ(Next().ch, '1');
  Play("INNER.VDM");
  EXPECT_EQ(ui::macroState.level, 2);
  ui::DrawStatusLines();
  EXPECT_EQ(ScreenTest::Text(1, 2, 5), "  2 \xB1");
  EXPECT_EQ(Next().ch, 'a');
  EXPECT_EQ(Next().ch, 'b');
  EXPECT_EQ(ui::macroState.level, 1);
  EXPECT_TRUE(ui::macroState.playing);
  EXPECT_EQ(Next().ch, '2');
  EXPECT_EQ(ui::macroState.level, 0);
}

TEST_F(MacroTest, ErrorDuringPlaybackEndsOnlyTheInnermostLevel) {
  dir.Write("OUTER.VDM", AsBytes("kz"));
  dir.Write("INNER.VDM", AsBytes("abc"));
  Play("OUTER.VDM");
  Play("INNER.VDM");
  EXPECT_EQ(Next().ch, 'a');
  ui::pendingMacro.pending = true;
  ui::pendingMacro.name = "OTHER.VDM";
  ui::ShowError("Bank does not exist.");
  EXPECT_EQ(ui::macroState.level, 1) << "only the inner macro closed";
  EXPECT_TRUE(ui::macroState.playing);
  EXPECT_FALSE(ui::pendingMacro.pending);
  EXPECT_TRUE(ui::pendingMacro.name.empty());
  EXPECT_EQ(Next().ch, 'z') << "the wait took 'k' from the outer macro";
  EXPECT_EQ(ui::macroState.level, 0);
}

TEST_F(MacroTest, ErrorDuringPlaybackSaysMacroAborted) {
  dir.Write("ONE.VDM", AsBytes("ab"));
  Play("ONE.VDM");
  EXPECT_EQ(Next().ch, 'a');
  WhenWaiting([&] {
    EXPECT_EQ(ScreenTest::Text(1, 1, 37), " Bank does not exist. Macro aborted. ");
    EXPECT_EQ(Attr(2, 1), ui::colours.error);
    EXPECT_EQ(ScreenTest::Text(1, 2, 27), " Hit any key to continue...");
  });
  host.After(5);
  host.Key('x');
  ui::ShowError("Bank does not exist.");
  EXPECT_EQ(ui::macroState.level, 0);
  EXPECT_EQ(host.Pending(), 0u) << "the key came from the keyboard";
}

TEST_F(MacroTest, ErrorWhileOnlyRecordingLeavesTheRecordingOpen) {
  StartRecording("r");
  host.Key(' ');
  ui::ShowError("Bank does not exist.");
  EXPECT_TRUE(ui::macroState.recording);
  EXPECT_EQ(ui::macroState.level, 1);
  ui::CloseAllMacroLevels();
  EXPECT_EQ(dir.Read("r.vdm"), AsBytes(" ")) << "the key that answered the error is recorded";
}

TEST_F(MacroTest, EscDuringPlaybackAsksAndOnlyYEndsTheInnermostMacro) {
  struct Row {
    const char* what;
    std::string answer;  // typed after ESC
    uint16_t levelAfter;
  };
  const Row rows[] = {{"N goes on", "xn", 2}, {"n goes on", "n", 2}, {"Y ends the inner", "Y", 1}, {"y", "qy", 1}};
  config::settings.slowPlayback = true;  // keys typed during playback arrive in its pauses
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir.Write("OUTER.VDM", AsBytes("12"));
    dir.Write("INNER.VDM", AsBytes("ab"));
    Play("OUTER.VDM");
    Play("INNER.VDM");
    host.After(50);  // during the pause before the first key
    host.Key(kEsc);
    for (char c : row.answer) host.Key(static_cast<uint8_t>(c));
    EXPECT_EQ(Next().ch, 'a') << "the key read before the question is returned";
    EXPECT_EQ(ui::macroState.level, row.levelAfter);
    EXPECT_EQ(host.Pending(), 0u);
    EXPECT_EQ(ScreenTest::Text(1, 1, 15), " MIDI Channel: ") << "status lines redrawn";
    ui::CloseAllMacroLevels();
  }
}

TEST_F(MacroTest, AbortQuestionUsesTheErrorColourAndTheNormalCursor) {
  config::settings.slowPlayback = true;
  dir.Write("M.VDM", AsBytes("ab"));
  Play("M.VDM");
  host.After(50);  // in the pause before the first key
  host.Key(kEsc);
  bool asked = false;
  machine::PostEvent(150000, [&] {  // the question waits for its answer
    asked = true;
    EXPECT_EQ(ScreenTest::Text(1, 1, 21), " Abort macro [Y/N]?  ");
    EXPECT_EQ(Attr(1, 1), ui::colours.error);
    EXPECT_EQ(Attr(1, 2), ui::colours.error);
    EXPECT_FALSE(host.CursorHidden());
  });
  host.After(200);
  host.Key('n');
  EXPECT_EQ(Next().ch, 'a');
  EXPECT_TRUE(asked);
  EXPECT_TRUE(host.CursorHidden());
}

TEST_F(MacroTest, OtherKeysDuringPlaybackAreThrownAway) {
  config::settings.slowPlayback = true;
  dir.Write("M.VDM", AsBytes("ab"));
  Play("M.VDM");
  host.After(50);
  host.Key('z');
  host.After(100);
  host.Extended(kF1);
  EXPECT_EQ(Next().ch, 'a');
  EXPECT_EQ(Next().ch, 'b');
  EXPECT_EQ(host.Pending(), 0u);
  EXPECT_EQ(ui::macroState.level, 0);
}

TEST_F(MacroTest, SlowPlaybackWaitsOneHundredMillisecondsBeforeEachKey) {
  dir.Write("M.VDM", Bytes{'a', 251, 4, 'c'});
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow);
    config::settings.slowPlayback = slow;
    Play("M.VDM");
    for (int i = 0; i < 3; ++i) {
      uint64_t before = machine::Now();
      Next();
      EXPECT_EQ(machine::Now() - before, slow ? 100000u : 0u) << "key " << i;
    }
  }
}

TEST_F(MacroTest, ElevenLevelsCloseEverythingIncludingTheRecording) {
  dir.Write("M.VDM", AsBytes("abc"));
  StartRecording("rec");
  for (int i = 0; i < 9; ++i) Play("M.VDM");
  EXPECT_EQ(ui::macroState.level, 10);
  EXPECT_TRUE(ui::macroState.recording && ui::macroState.playing);
  WhenWaiting([&] {
    EXPECT_EQ(ScreenTest::Text(1, 1, 44), " Macros nested too deep. All macros closed. ");
    EXPECT_EQ(ui::macroState.level, 0);
  });
  host.After(5);
  host.Key('x');
  Play("M.VDM");
  EXPECT_EQ(ui::macroState.level, 0);
  EXPECT_FALSE(ui::macroState.recording || ui::macroState.playing);
  EXPECT_EQ(host.Pending(), 0u);
  EXPECT_EQ(dir.Read("rec.vdm"), Bytes{}) << "keys of played macros are not recorded";
}

TEST_F(MacroTest, PlayingInsideARecordingReturnsToPlainRecording) {
  dir.Write("M.VDM", AsBytes("ab"));
  StartRecording("rec");
  ui::DrawStatusLines();
  EXPECT_EQ(ScreenTest::Text(1, 2, 5), " REC ");
  EXPECT_EQ(Attr(1, 2), ui::colours.statusHighlight);
  Play("M.VDM");
  EXPECT_EQ(Next().ch, 'a');
  EXPECT_EQ(Next().ch, 'b');
  EXPECT_EQ(ui::macroState.level, 1);
  EXPECT_TRUE(ui::macroState.recording);
  EXPECT_FALSE(ui::macroState.playing);
  host.Key('c');
  EXPECT_EQ(Next().ch, 'c');
  ui::CloseAllMacroLevels();
  EXPECT_EQ(dir.Read("rec.vdm"), AsBytes("c"));
}

TEST_F(MacroTest, FunctionKeyNames) {
  struct Row {
    uint16_t scan;
    const char* name;  // nullptr: not a function key
  };
  const Row rows[] = {{59, "F1"},        {68, "F10"},       {84, "SHFT-F1"},   {93, "SHFT-F10"},
                      {94, "CTRL-F1"},   {103, "CTRL-F10"}, {104, "ALT-F1"},   {108, "ALT-F5"},
                      {113, "ALT-F10"},  {133, "F11"},      {134, "F12"},      {135, "SHFT-F11"},
                      {136, "SHFT-F12"}, {137, "CTRL-F11"}, {138, "CTRL-F12"}, {139, "ALT-F11"},
                      {140, "ALT-F12"},  {58, nullptr},     {69, nullptr},     {83, nullptr},
                      {114, nullptr},    {132, nullptr},    {141, nullptr},    {0, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scan);
    toolbox::Str70 name;
    EXPECT_EQ(ui::FunctionKeyMacroName(row.scan, name), row.name != nullptr);
    if (row.name) {
      EXPECT_EQ(name.str(), row.name);
    }
  }
}

TEST_F(MacroTest, MissingFunctionKeyMacroIsReportedWithItsFullName) {
  config::settings.macroPath = "MAC\\";
  WhenWaiting([&] { EXPECT_EQ(ScreenTest::Text(1, 1, 37), " MAC\\ALT-F5.VDM macro does not exist."); });
  host.After(5);
  host.Key('x');
  ui::FunctionKeyMacro(108);
  EXPECT_FALSE(ui::pendingMacro.pending);
  ui::FunctionKeyMacro(200);  // not a function key: nothing at all
  EXPECT_EQ(host.Pending(), 0u);
}

TEST_F(MacroTest, FunctionKeyWhileRecordingWritesTheExecuteKeystrokes) {
  std::filesystem::create_directory("MAC");
  dir.Write("MAC/F3.VDM", AsBytes("xy"));
  config::settings.macroPath = "MAC\\";
  StartRecording("rec");  // into MAC\REC.VDM
  host.Extended(61);
  EXPECT_EQ(Next().scan, 61);
  ui::FunctionKeyMacro(61);
  EXPECT_TRUE(ui::pendingMacro.pending);
  EXPECT_EQ(ui::pendingMacro.name.str(), "MAC\\F3.VDM");
  ui::ExecuteMacro();
  EXPECT_EQ(ui::macroState.level, 2);
  EXPECT_EQ(Next().ch, 'x');
  EXPECT_EQ(Next().ch, 'y');
  ui::CloseAllMacroLevels();
  Bytes expected = {5};
  for (char c : std::string("MAC\\F3.VDM")) expected.push_back(static_cast<uint8_t>(c));
  expected.push_back(13);
  EXPECT_EQ(dir.Read("MAC/rec.vdm"), expected);
}

TEST_F(MacroTest, FunctionKeyDuringPlaybackDoesNothing) {
  dir.Write("F1.VDM", AsBytes("a"));
  dir.Write("M.VDM", AsBytes("ab"));
  Play("M.VDM");
  ui::FunctionKeyMacro(59);
  EXPECT_FALSE(ui::pendingMacro.pending);
}

TEST_F(MacroTest, FilesThatCannotBeOpenedOrDoNotExist) {
  struct Row {
    const char* what;
    const char* typed;  // the answer to the prompt
    std::function<void()> run;
    const char* message;
  };
  std::filesystem::create_directory("DIR.VDM");
  const Row rows[] = {
      {"record into a missing directory", "nodir\\x\r", [&] { ui::RecordMacro(); },
       " Error opening macro NODIR\\X.VDM."},
      {"execute a missing file", "", [&] { Play("GONE.VDM"); }, " GONE.VDM macro does not exist."},
      {"execute a directory", "", [&] { Play("DIR.VDM"); }, " Error opening macro DIR.VDM."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    host.Type(row.typed);
    std::string seen;
    WhenWaiting([&] { seen = ScreenTest::Text(1, 1, 45); });
    host.After(5);
    host.Key('x');
    row.run();
    EXPECT_EQ(seen.substr(0, std::string(row.message).size()), row.message);
    EXPECT_EQ(ui::macroState.level, 0);
    EXPECT_FALSE(ui::macroState.recording || ui::macroState.playing);
    EXPECT_EQ(host.Pending(), 0u);
  }
}

TEST_F(MacroTest, RecordIsRefusedWhilePlaying) {
  dir.Write("M.VDM", AsBytes("ab"));
  Play("M.VDM");
  ui::RecordMacro();
  EXPECT_FALSE(ui::macroState.recording);
  EXPECT_EQ(ui::macroState.level, 1);
}

}  // namespace
}  // namespace uitest
