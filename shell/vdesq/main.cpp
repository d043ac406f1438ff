// vdesq: the librarian on the user's terminal. The closing banner stays on the normal screen.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collection/command.h"
#include "config/settings.h"
#include "platform/host/alsa_ports.h"
#include "platform/host/jack_client.h"
#include "platform/host/program_flags.h"
#include "platform/host/real_clock.h"
#include "platform/host/system_fonts.h"
#include "platform/host/terminal.h"
#include "platform/machine/fault.h"
#include "platform/machine/host_interface.h"
#include "platform/machine/machine.h"
#include "platform/machine/video.h"
#include "shell/backup.h"
#include "shell/probe.h"
#include "shell/startup.h"
#include "ui/help.h"

namespace {

constexpr const char* kUsage =
    "Usage: vdesq [/C|/F|/M|/1] [/B|/Q] [/S|/I] [/D] [/E:MACRO] [/L:BANK]\n"
    "       vdesq --backup [DIR] [--port PORT]\n"
    "       vdesq --restore FILE [--port PORT] [--yes]\n"
    "       vdesq --find PATTERN [PATH...]\n"
    "       vdesq --duplicates [--same-name] [PATH...]\n"
    "       vdesq --diff A B\n"
    "       vdesq --list FILE...\n"
    "       vdesq --probe [PORT] | --list-midi | --help | --version\n"
    "The Voxdesk: ESQ librarian and patch editor for the Ensoniq ESQ-1, ESQ-M and SQ-80,\n"
    "in a terminal of at least 80 x 25.\n"
    "\n"
    "  /C /F /M /1   colour, full colour, monochrome or one-colour display\n"
    "  /B /Q         beep on errors, or be quiet\n"
    "  /S /I         receive the synthesizer's bank into bank A at start-up, or do not\n"
    "  /D            play macros slowly\n"
    "  /E:MACRO      run the macro MACRO.VDM at start-up\n"
    "  /L:BANK       load the bank file BANK.ESQ (or a .syx dump) at start-up\n"
    "  --backup [DIR] [--port PORT]\n"
    "                find the synthesizer as --probe does, receive its 40 programs and,\n"
    "                where it has a sequencer, all its sequences, save them in DIR (else\n"
    "                the bank directory) as new files named by model and date\n"
    "                (esq1-2027-01-03.esq, esq1-2027-01-03.vqa; never over a file), read\n"
    "                each back and print what it holds; status 0 when all was saved and\n"
    "                checked, 1 when anything failed, 2 for a wrong command line\n"
    "  --restore FILE [--port PORT] [--yes]\n"
    "                send a bank file (.ESQ .SYX .MDX .BNK) or a sequence file (.VQA\n"
    "                .VQS) to the synthesizer, asking first on a terminal unless --yes,\n"
    "                then read a bank back and compare it program by program (for\n"
    "                sequences, the synthesizer's answer); status 0 when restored and\n"
    "                checked, 1 otherwise\n"
    "  --find PATTERN [PATH...]\n"
    "                list every patch whose name matches PATTERN (any case; * any\n"
    "                characters, ? one; a plain word anywhere in the name) in the bank\n"
    "                files (.ESQ .SYX .MDX .BNK) under the PATHs, else in the bank\n"
    "                directory; status 0 when one matched, 1 when none did\n"
    "  --duplicates [--same-name] [PATH...]\n"
    "                list the groups of patches with the same sound under any name (or,\n"
    "                with --same-name, one name on different sounds)\n"
    "  --diff A B    what differs between two patches (FILE:NUMBER, or a .syx of one\n"
    "                program), parameter by parameter, or between two banks, slot by\n"
    "                slot; status 0 when the same, 1 when they differ, 2 for trouble\n"
    "  --list FILE...\n"
    "                what each file holds: a bank's names with their numbers, a sequence\n"
    "                file's kind, model and sizes, a damaged file's reason\n"
    "  --probe [PORT]\n"
    "                ask PORT (else VDESQ_MIDI's, else every raw MIDI port; jack: every\n"
    "                pair of JACK MIDI ports) which synthesizer answers: model, software,\n"
    "                MIDI channel, and what to set when a dump would not work; status 0\n"
    "                when one answered and sent its whole bank intact, 1 otherwise\n"
    "  --list-midi   list the raw MIDI ports of this machine, and the JACK MIDI ports\n"
    "                when a JACK server runs, and exit\n"
    "  --help, -h    this text\n"
    "  --version     the program's version\n"
    "\n"
    "Environment:\n"
    "  VDESQ_MIDI    the MIDI cable: auto (default), hw:1,0, /dev/snd/midiC1D0, /dev/midi1,\n"
    "                jack or jack:PORT (a JACK client, also under PipeWire), unix:/tmp/esq.sock,\n"
    "                sim (the virtual synthesizer) or none\n"
    "  VDESQ         the directory of VDESQ.CNF; without it, the current directory, else\n"
    "                $XDG_CONFIG_HOME/voxdesk (~/.config/voxdesk), where one is made\n"
    "Quit with ENTER, then Q. See vdesq(1).\n";

constexpr host::ProgramFlag kFlags[] = {{"--list-midi"}, {"--probe"}, {"--find", true}, {"--duplicates"}, {"--same-name"}, {"--diff"}, {"--list"},
                                       {"--backup"}, {"--restore"}, {"--port", true}, {"--yes"}};

// The start-up switches may be written with a dash as well: -C, -q, -E:SETUP, -l:mybank.
bool IsStartupSwitch(std::string_view arg) {
  if (arg.size() == 2) return std::string_view("CcFfMm1BbQqSsIiDdEeLl").find(arg[1]) != std::string_view::npos;
  return arg.size() > 2 && arg[2] == ':' && std::string_view("EeLl").find(arg[1]) != std::string_view::npos;
}

}  // namespace

int main(int argc, char** argv) {
  const host::ProgramAbout about{"vdesq", ui::kVdesqVersion, kUsage, kFlags, IsStartupSwitch};
  if (auto status = host::AnswerProgramFlags(argc, argv, about)) return *status;
  if (argc >= 2 && collection::IsCollectionCommand(argv[1])) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = collection::RunCollectionCommand(
        args, [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); },
        [](std::string_view text) {
          std::fflush(stdout);  // what was found before the word about a file goes first
          std::fwrite(text.data(), 1, text.size(), stderr);
        });
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : 2;
  }
  if (argc >= 2 && std::string_view(argv[1]) == "--list-midi") {
    std::string listing = midi_transport::RawMidiPortListing(midi_transport::ListRawMidiPorts());
    std::vector<midi_transport::JackMidiPortInfo> jack;
    std::string noJack;
    if (midi_transport::ListJackMidiPorts(jack, noJack)) listing += midi_transport::JackMidiPortListing(jack);
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc >= 2 && std::string_view(argv[1]) == "--probe") {
    if (argc > 3) {
      std::fputs(host::UsageLine(about, "--probe takes one port at most").c_str(), stderr);
      return 2;
    }
    host::UseRealClock();
    config::UseUserConfiguration(true);
    config::LoadSettings();
    shell::ProbeOutput out{[](std::string_view text) {
                      std::fwrite(text.data(), 1, text.size(), stdout);
                      std::fflush(stdout);
                    },
                    [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }};
    int status = shell::ProbeMidiPorts(argc == 3 ? argv[2] : nullptr, out);
    // What was found is told only when it could be written.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : 1;
  }
  if (argc >= 2 && (std::string_view(argv[1]) == "--backup" || std::string_view(argv[1]) == "--restore")) {
    host::UseRealClock();
    config::UseUserConfiguration(true, false);
    try {
      config::LoadSettings();
    } catch (const RuntimeFault& fault) {
      std::fputs(("vdesq: " + (fault.detail.empty() ? "the configuration cannot be read" : fault.detail) + "\n").c_str(), stderr);
      return 1;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    bool terminal = host::AskingOnTerminal();
    shell::BackupIo io{[](std::string_view text) {
                         std::fwrite(text.data(), 1, text.size(), stdout);
                         std::fflush(stdout);
                       },
                       [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }, terminal,
                       terminal ? host::AskOnTerminal : nullptr};
    int status = std::string_view(argv[1]) == "--backup" ? shell::BackupCommand(args, io) : shell::RestoreCommand(args, io);
    // What was saved is told only when it could be written.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : 1;
  }
  std::unique_ptr<host::Host> terminalHost = terminal::Open();
  if (!terminalHost) {
    std::fputs("vdesq: needs a terminal to run in\n", stderr);
    return 1;
  }
  host::UseRealClock();
  host::UseSystemFonts();
  config::UseUserConfiguration(true);
  machine::SetHost(terminalHost.get());
  int status = shell::VdesqMain(argc - 1, argv + 1);
  static host::Screen final;
  video::Snapshot(final);
  terminalHost->Finish(final);
  machine::SetHost(nullptr);
  return status;
}
