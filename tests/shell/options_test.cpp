// The Options menu's leaves and the settings screen, driven through the menus by keys.
#include "shell/options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include "library/bank_windows.h"
#include "library/banks.h"
#include "platform/host/midi_transport.h"
#include "platform/machine/heap.h"
#include "platform/machine/mpu401.h"
#include "synth/sim_transport.h"
#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

using namespace headless::keys;

class Options : public ShellTest {};

TEST_F(Options, InfoShowsTheInterfaceWithItsIrqAndPort) {
  const struct {
    uint8_t midiInterface;
    std::string line;
  } cases[] = {
      {1, "  MIDI Interface          = Roland MPU-401 (or compatible): IRQ2 ($0330)"},
      {0, "  MIDI Interface          = No MIDI Interface"},
  };
  for (const auto& c : cases) {
    config::settings.midiInterface = c.midiInterface;
    config::settings.irqLevel = 2;
    config::settings.ioAddress = 816;
    Check([&, line = c.line] {
      // Window rows 3 to 25: its first text row is screen row 4.
      EXPECT_EQ(Text(2, 13, static_cast<int>(line.size()) + 1), line + " ");
    });
    Key(' ');
    shell::ShowSettings();
    EXPECT_EQ(host.Pending(), 0u);
    typed = 0;
  }
}

TEST_F(Options, InfoNamesTheCableInUse) {
  synth::RegisterSimTransport(0);
  std::string error;
  midi_transport::Choice sim;
  ASSERT_TRUE(midi_transport::ParseChoice("sim:sq80", sim, error));
  auto cable = midi_transport::Open(sim, error);
  ASSERT_TRUE(cable) << error;
  const struct {
    bool plugged;
    std::string line;
  } cases[] = {
      {false, "  MIDI cable              = none"},
      {true, "  MIDI cable              = virtual SQ-80"},
  };
  for (const auto& c : cases) {
    if (c.plugged) mpu401::Plug(0x330, 2, std::move(cable), 0);
    Check([&, line = c.line] {
      EXPECT_EQ(Text(2, 14, static_cast<int>(line.size()) + 1), line + " ");
      EXPECT_EQ(Text(2, 15, 30), "  Recording a macro?      = No") << "the rows below stay where they were";
    });
    Key(' ');
    shell::ShowSettings();
    EXPECT_EQ(host.Pending(), 0u);
    typed = 0;
  }
  mpu401::Unplug();
}

// A cable named at more length than the row holds (a JACK cable names both its connections).
class LongNamedCable : public midi_transport::Transport {
 public:
  void Connect(midi_transport::ByteSink) override {}
  void Send(uint8_t, uint64_t) override {}
  std::string Describe() const override {
    return "jack:esqqa: vdesq:midi_out to esqqa:midi_in, esqqa:midi_out to vdesq:midi_in";
  }
  uint64_t BytesReceived() const override { return 0; }
};

TEST_F(Options, ALongCableNameIsCutWithinItsRow) {
  mpu401::Plug(0x330, 2, std::make_unique<LongNamedCable>(), 0);
  Check([&] {
    EXPECT_EQ(Text(2, 5, 38), " Voxdesk: ESQ v1.02a Current Settings:") << "nothing scrolled away";
    std::string row = Text(2, 14, 78);
    EXPECT_EQ(row.rfind("  MIDI cable              = jack:esqqa: vdesq:midi_out to esqqa:midi_in", 0), 0u) << row;
    EXPECT_EQ(row.substr(74), "... ") << row;
    EXPECT_EQ(Text(2, 15, 30), "  Recording a macro?      = No") << "the rows below stay where they were";
    EXPECT_EQ(Text(2, 24, 27), " Hit any key to continue...");
  });
  Key(' ');
  shell::ShowSettings();
  mpu401::Unplug();
}

TEST_F(Options, InfoListsEverySetting) {
  config::settings.programPath = "C:\\VOX\\";
  config::settings.bankPath = "C:\\VOX\\BANKS\\";
  config::settings.midiChannel = 7;
  config::settings.synthModel = 9;
  config::settings.displayMode = ui::Monochrome;
  Check([&] {
    EXPECT_EQ(Text(2, 5, 38), " Voxdesk: ESQ v1.02a Current Settings:");
    EXPECT_EQ(Text(2, 7, 35), "  Executable subdirectory = C:\\VOX\\");
    EXPECT_EQ(Text(2, 8, 41), "  Bank subdirectory       = C:\\VOX\\BANKS\\");
    EXPECT_EQ(Text(2, 12, 29), "  MIDI Channel            = 7");
    EXPECT_EQ(Text(2, 15, 30), "  Recording a macro?      = No");
    EXPECT_EQ(Text(2, 17, 30), "  Num of banks in memory  = 0 ") << "no bank right after start-up";
    std::string memory = "  Available memory        = " + std::to_string(heap::MemAvail() / 1024) + "K";
    EXPECT_EQ(Text(2, 18, static_cast<int>(memory.size())), memory);
    EXPECT_EQ(Text(2, 19, 38), "  Display mode            = Monochrome");
    EXPECT_EQ(Text(2, 20, 38), "  Synthesizer             = Unknown: 9");
    EXPECT_EQ(Text(2, 21, 30), "  DESQView Installed?     = No");
    // The configuration file in use: before any was read, VDESQ.CNF where the program runs.
    std::string cnf = (std::filesystem::current_path() / "VDESQ.CNF").string();
    std::string row = Text(2, 22, 78);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row.rfind("  Configuration file      = ", 0), 0u) << row;
    EXPECT_TRUE(cnf.ends_with(row.substr(row.rfind(cnf.size() > 48 ? "..." : "= ") + 3))) << row;
    EXPECT_EQ(Text(2, 24, 27), " Hit any key to continue...");
    EXPECT_EQ(Attr(2, 5), ui::colours.helpText);
    EXPECT_EQ(Attr(1, 3), ui::colours.helpFrame);
    EXPECT_EQ(Char(1, 3), 0xC9);
  });
  Key(' ');
  toolbox::PutString(1, 10, "beneath", 0x07);
  shell::ShowSettings();
  EXPECT_EQ(Text(1, 10, 7), "beneath") << "closing the window restores the screen";
}

TEST_F(Options, TheColorSubmenuRebuildsTheScreenInTheNewScheme) {
  ASSERT_TRUE(library::CreateBank('A'));
  library::banks.activeBank = 'A';
  library::ShowBank('A');
  ASSERT_EQ(Attr(1, 3), ui::displayModes[ui::FullColor - 1].scheme.activeFrame);
  Type("cm");  // Options Color, then Monochrome
  Check([&] {
    EXPECT_EQ(config::settings.displayMode, ui::Monochrome);
    EXPECT_EQ(ui::colours.highlight, 0x09);
    EXPECT_EQ(Attr(1, 3), 0x0F) << "the bank window redrawn in the monochrome colours";
    // Every cell below the menu, the gaps between the windows too, in a colour of the scheme.
    const ui::ColourScheme& mono = ui::displayModes[ui::Monochrome - 1].scheme;
    const uint8_t* roles = &mono.bankText;
    int outside = 0;
    std::string first;
    for (int row = 3; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        if (std::find(roles, roles + sizeof mono, Attr(column, row)) == roles + sizeof mono && !outside++)
          first = "column " + std::to_string(column) + " row " + std::to_string(row);
    EXPECT_EQ(outside, 0) << "the first at " << first;
    EXPECT_EQ(Text(2, 1, 5), "Color") << "the submenu stays open";
  });
  Key(kEsc);
  Key(kEsc);
  shell::OptionsMenu();
  EXPECT_EQ(host.Pending(), 0u);
}

TEST_F(Options, DirectoriesGetABackslashOnEnterAndStayOnEsc) {
  config::settings.bankPath = "C:\\OLD\\";
  Type("db");
  Check([&] {
    EXPECT_EQ(Text(1, 1, 28), " Bank subdirectory: C:\\OLD\\ ");
    EXPECT_EQ(Attr(21, 1), ui::colours.menuNormal);
  });
  Type("C:\\BANKS\r");
  Type("b");
  Type("X:\\NEW");
  Key(kEsc);  // ESC at the prompt keeps the directory
  Type("e  \r");  // blanks only: the executables directory becomes empty
  Key(kEsc);
  Key(kEsc);
  config::settings.programPath = "C:\\VOX\\";
  shell::OptionsMenu();
  EXPECT_EQ(config::settings.bankPath.str(), "C:\\BANKS\\");
  EXPECT_EQ(config::settings.programPath.str(), "");
}

// A directory typed under the short name a listing shows is kept under its full name.
TEST_F(Options, DirectoriesAreKeptUnderTheirFullNames) {
  std::filesystem::create_directories(dir.path() / "ESQ-Banks");
  Type("db");
  Type("esq-~evx\r");
  Key(kEsc);
  Key(kEsc);
  shell::OptionsMenu();
  EXPECT_EQ(config::settings.bankPath.str(), "ESQ-Banks\\");
}

TEST_F(Options, TheChannelAcceptsOneToSixteen) {
  const struct {
    const char* typed;
    uint16_t channel;
  } cases[] = {{"16\r", 16}, {"17\r", 5}, {"0\r", 5}, {"abc\r", 5}, {"1\r", 1}};
  for (const auto& c : cases) {
    config::settings.midiChannel = 5;
    typed = 0;
    Type("mc");
    Type(c.typed);
    Key(kEsc);
    Key(kEsc);
    shell::OptionsMenu();
    EXPECT_EQ(config::settings.midiChannel, c.channel) << c.typed;
  }
}

TEST_F(Options, TheSynthesizerIsConfirmedOnTheTopRows) {
  config::settings.synthModel = 1;
  Type("s");
  Check([&] { EXPECT_TRUE(AttrRun(9, 1, 5, ui::colours.highlight)) << "opens on the current model, ESQ-M"; });
  Type("s");
  Check([&] {
    EXPECT_EQ(Text(1, 1, 29), " SQ-80 synthesizer selected. ");
    EXPECT_EQ(Text(1, 2, 29), " Press any key to continue...");
    EXPECT_EQ(Attr(1, 1), ui::colours.menuNormal);
  });
  Key(' ');
  Key(kEsc);
  Key(kEsc);
  shell::OptionsMenu();
  EXPECT_EQ(config::settings.synthModel, 2);
}

}  // namespace
}  // namespace shelltest
