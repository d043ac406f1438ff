// The Patch menu's commands on the headless host: the selector, Copy across banks, Kill, Name,
// and Receive and Transmit against the virtual ESQ-1.
#include "commands/patch_menu.h"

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

namespace banktest {
namespace {

using namespace headless::keys;

// Keys and checks are queued before the command is called, because the command returns only when
// it has its answers; they then fall due on the virtual clock while it runs.
class PatchCommands : public MidiBankTest {
 protected:
  // Keys one every 10 ms; a check runs 5 ms after the last key typed so far.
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
  // The event must fall between two keys: with 13 keys typed it is due at 135 ms, after the 13th
  // at 130 and before the 14th at 140. A reference captured by the check must outlive the command.
  void Check(std::function<void()> check) {
    machine::PostEvent(static_cast<uint64_t>(typed) * 10000 + 5000, std::move(check));
  }
  // Trailing blanks are cut so that a message can be compared without its padding; a blank row
  // gives an empty string.
  std::string Row(int row) {
    std::string s = Text(2, row, 78);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Never reset, so Check is on time only for keys queued before the test's first command runs.
  int typed = 0;
};

// Patch numbers count from 1 and array indexes from 0. TAB moves to bank B, whose selection starts
// at 1, and eleven Downs reach 12, which is patches[11].
TEST_F(PatchCommands, CopyGoesToTheBankThatTabReaches) {
  library::Bank* a = Make('A');
  library::Bank* b = Make('B');
  Name(a, 7, "PIANO1");
  library::SwitchActiveWindow('B', 'A');
  library::banks.activeBank = 'A';
  a->currentPatch = 7;
  std::string question;
  Key(kTab);
  for (int i = 0; i < 11; ++i) Extended(kDown);
  Key(kEnter);
  Check([&] { question = Row(2); });
  Key('y');
  commands::PatchCopy();
  EXPECT_EQ(question, "Copy patch [A7] to [B12]?");
  EXPECT_EQ(b->patches[11], a->patches[6]);
  EXPECT_EQ(b->saved, 0);
  EXPECT_EQ(a->saved, 1);
  EXPECT_EQ(library::banks.activeBank, 'B');
  EXPECT_EQ(std::string(formats::PatchName(b->patches[10]).view()), "      ") << "only patch 12 changed";
}

// The first ENTER takes the source itself as destination; the second answers the message, which
// the check reads between them at 15 ms.
TEST_F(PatchCommands, CopyOntoItselfIsRefused) {
  library::Bank* a = Make('A');
  a->currentPatch = 7;
  formats::Patch before = a->patches[6];
  std::string shown;
  Key(kEnter);
  Check([&] { shown = Row(1); });
  Key(kEnter);
  commands::PatchCopy();
  EXPECT_EQ(shown, "Source and destination patches are the same.");
  EXPECT_EQ(a->saved, 1);
  EXPECT_EQ(a->patches[6], before);
}

// The 40 patches wrap at both ends, and Right moves by 20, from 5 to 25. With one bank, TAB has
// nowhere to go.
TEST_F(PatchCommands, TheSelectorWrapsIgnoresPgDnAndKeepsASingleBank) {
  library::Bank* a = Make('A');
  const struct {
    uint8_t scan;  // 0: TAB
    uint8_t from, to;
  } cases[] = {{kUp, 1, 40}, {kDown, 40, 1}, {kPgDn, 5, 5}, {0, 5, 5}, {kRight, 5, 25}};
  for (const auto& c : cases) {
    a->currentPatch = c.from;
    if (c.scan)
      Extended(c.scan);
    else
      Key(kTab);
    Key(kEnter);
    EXPECT_EQ(commands::SelectPatch(), kEnter);
    EXPECT_EQ(a->currentPatch, c.to) << int(c.scan);
    EXPECT_EQ(library::banks.activeBank, 'A');
  }
  Key(kEsc);
  EXPECT_EQ(commands::SelectPatch(), kEsc);
  // Abandoning returns 0, which callers can tell from the kEsc of a plain ESC.
  host.CtrlEsc();
  EXPECT_EQ(commands::SelectPatch(), 0);
}

TEST_F(PatchCommands, NameTypedInLowerCaseIsStoredInUpperCase) {
  library::Bank* a = Make('A');
  a->currentPatch = 3;
  Type("piano\r");
  commands::PatchName();
  // Five letters fill a six-character name, so the last place holds a space.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->patches[2].bytes), 6), "PIANO ");
  EXPECT_EQ(a->saved, 0);
  // ESC keeps the name.
  Key(kEsc);
  // The rename cleared the flag; it is set again so that a change made by ESC would show.
  a->saved = 1;
  commands::PatchName();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->patches[2].bytes), 6), "PIANO ");
  EXPECT_EQ(a->saved, 1);
}

TEST_F(PatchCommands, KillErasesThePatchAfterTheQuestion) {
  library::Bank* a = Make('A');
  Name(a, 3, "ORGAN1");
  a->currentPatch = 3;
  std::string question;
  // No key is queued yet, so this runs at 5 ms, before the "n" at 10 ms.
  Check([&] { question = Row(2); });
  Key('n');
  commands::PatchKill();
  EXPECT_EQ(question, "Erase patch [A3]?");
  EXPECT_EQ(a->saved, 1);
  Key('y');
  commands::PatchKill();
  EXPECT_EQ(a->patches[2], formats::Patch{});
  EXPECT_EQ(a->saved, 0);
}

// At namespace scope because the command is passed as a plain function pointer, and a lambda that
// captures does not convert to one.
bool commandRan = false;

TEST_F(PatchCommands, WithoutABankNothingRuns) {
  std::vector<std::string> shown;
  commandRan = false;
  const char* const missings[] = {"Bank does not exist.", nullptr};  // nullptr: the default
  for (const char* missing : missings) {
    // The delays are written out because the running count behind Check would make it late in the
    // second round.
    machine::PostEvent(15000, [&] { shown.push_back(Row(1)); });
    host.After(20);
    host.Key(kEnter);
    void (*command)() = [] { commandRan = true; };
    if (missing) commands::OnChosenPatch(" Select destination patch...", command, missing);
    else commands::OnChosenPatch(" Select destination patch...", command);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Bank does not exist.", "Patch does not exist."}));
  EXPECT_FALSE(commandRan);
}

TEST_F(PatchCommands, ReceiveTakesTheEditBufferAndATimeOutChangesNothing) {
  synth::VirtualEsq& esq = PlugSynth();
  library::Bank* a = Make('A');
  a->currentPatch = 2;
  // Differing bytes make a shifted or partial copy fail the comparison.
  for (std::size_t i = 0; i < formats::patchSize; ++i) esq.editBuffer[i] = static_cast<uint8_t>(i * 3);
  commands::PatchReceive();
  EXPECT_EQ(std::memcmp(a->patches[1].bytes, esq.editBuffer, formats::patchSize), 0);
  EXPECT_EQ(a->saved, 0);

  // Set again after the good receive cleared it, so that the time-out can be seen to leave it
  // alone.
  a->saved = 1;
  formats::Patch before = a->patches[1];
  esq.faults.silent = true;
  std::string shown;
  // The report comes after the 180-tick wait (and the 1/3 s of MidiPrepare).
  machine::PostEvent(10500000, [&] { shown = Row(1); });
  // 180 ticks at about 18.2 a second are 9.9 s, and MidiPrepare brings that to 10.2 s. The row is
  // read at 10.5 s, and ENTER at 10.6 s answers the message.
  host.After(10600);
  host.Key(kEnter);
  commands::PatchReceive();
  EXPECT_EQ(shown, "MIDI Timeout.");
  EXPECT_EQ(a->patches[1], before);
  EXPECT_EQ(a->saved, 1);
}

TEST_F(PatchCommands, TransmitSendsThePatchToTheEditBuffer) {
  synth::VirtualEsq& esq = PlugSynth();
  library::Bank* a = Make('A');
  Name(a, 5, "BRASS1");
  a->currentPatch = 5;
  commands::PatchTransmit();
  // Lets bytes still on the wire reach the synthesizer before its buffer is compared.
  machine::AdvanceClock(200000);
  EXPECT_EQ(std::memcmp(esq.editBuffer, a->patches[4].bytes, formats::patchSize), 0);
  EXPECT_EQ(a->saved, 1);
}

}  // namespace
}  // namespace banktest
