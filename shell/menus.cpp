#include "shell/menus.h"

#include <iterator>
#include <string_view>

#include "commands/bank_menu.h"
#include "commands/patch_menu.h"
#include "commands/sequence_menu.h"
#include "config/settings.h"
#include "library/banks.h"
#include "shell/dirlist.h"
#include "shell/dosshell.h"
#include "shell/midioptions.h"
#include "shell/options.h"
#include "shell/startup.h"
#include "toolbox/textutil.h"
#include "ui/colours.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/macros.h"

namespace shell {

namespace {

constexpr uint8_t kWidth = 78;
constexpr uint8_t kSynthEsqM = 1;

bool quitChosen = false;


// A menu shown until ESC (or abortRequested, when it counts), each choice's action run.
void MenuLoop(const MenuDef& menu, uint16_t selection, bool endOnAbort) {
  for (;;) {
    if (RunMenu(menu, selection) == 0) return;
    if (void (*action)() = menu.rows[selection - 1].action) action();
    if (endOnAbort && ui::abortRequested) return;
  }
}

// Bank commands that need the active bank to exist.
template <void (*Command)()>
void WithBank() {
  if (!library::BankAt(library::banks.activeBank)) {
    ui::ShowError("Bank does not exist.  Create with [Bank][New] command.");
    return;
  }
  Command();
}

void Quit() { quitChosen = QuitSequence(); }

constexpr ui::MenuItem kMainRows[] = {
    {"Bank", "[Main] Edit, copy, print, sort, or erase bank", BankMenu},
    {"DOS", "[Main] Temporarily exit to DOS", DosShell},
    {"Files", "[Main] Directory of files on disk", DirectoryCommand},
    {"Help", "[Main] On-line help", ui::HelpCommand},
    {"Info", "[Main] Information on current settings", ShowSettings},
    {"Macro", "[Main] Execute or record a macro", MacroMenu},
    {"Options", "[Main] Change Voxdesk: ESQ options", OptionsMenu},
    {"Patch", "[Main] Edit, copy, erase, or print patch", PatchMenu},
    {"Sequence", "[Main] Transmit or receive sequences", SequenceMenu},
    {"Quit", "[Main] Leave Voxdesk: ESQ", Quit}};

// The Bank menu is too long for one bar, so the bar turns the page (ui::MenuPageFirst): the
// items that fit in the bar's width make a page, the next begins another. The rows are laid
// out for the cut to fall between MORE and its way back, which only turn the page: page one
// ends in "MORE══►" (74 columns), page two begins with "◄══MORE". Its bar is a column narrower
// than the other menus' (it and its help line end at column 78).
constexpr uint8_t kBankMenuWidth = 77;
constexpr uint16_t kBankSecondPage = 12;  // "◄══MORE"
constexpr ui::MenuItem kBankRows[] = {
    {"Copy", "[Bank] Copy bank to another bank", WithBank<commands::BankCopy>},
    {"Destroy", "[Bank] Destroy bank (kill all patches)", WithBank<commands::BankDestroy>},
    {"Edit", "[Bank] Edit active bank", WithBank<commands::BankEdit>},
    {"Files", "[Bank] List of banks in bank subdirectory",
     [] { ListDirectory(config::settings.bankPath + "*.ESQ"); }},
    {"Jump", "[Bank] Jump to another bank", WithBank<commands::BankJump>},
    {"Kill", "[Bank] Kill bank (remove from memory)", WithBank<commands::BankKill>},
    {"Load", "[Bank] Load bank from disk", WithBank<commands::BankLoad>},
    {"New", "[Bank] Create new bank", commands::BankNew},
    {"Order", "[Bank] Sort patch names in bank", WithBank<commands::BankOrder>},
    {"Print", "[Bank] Print active bank information to printer", WithBank<commands::BankPrint>},
    {"MORE\xCD\xCD\x10", "[Bank] Hit [RIGHT ARROW] to see more selections"},
    {"\x11\xCD\xCDMORE", "[Bank] Hit [LEFT ARROW] to see more selections"},
    {"Receive", "[Bank] Receive bank from synthesizer", commands::BankReceive},
    {"Save", "[Bank] Save bank to disk", WithBank<commands::BankSave>},
    {"Transmit", "[Bank] Transmit active bank to synthesizer", WithBank<commands::BankTransmit>}};
static_assert(ui::MenuPageFirst(kBankRows, kBankMenuWidth, kBankSecondPage - 1) == 1 &&
                  ui::MenuPageFirst(kBankRows, kBankMenuWidth, kBankSecondPage) == kBankSecondPage &&
                  ui::MenuPageFirst(kBankRows, kBankMenuWidth, std::size(kBankRows)) == kBankSecondPage,
              "the Bank menu turns its page between MORE and its way back");

constexpr ui::MenuItem kPatchRows[] = {
    {"Audition", "[Patch] Audition patch", [] { commands::OnChosenPatch(" Select patch to audition...", commands::PatchAudition); }},
    {"Copy", "[Patch] Copy patch", [] { commands::OnChosenPatch(" Choose source patch...", commands::PatchCopy); }},
    {"Edit", "[Patch] Edit patch", [] { commands::OnChosenPatch(" Select patch to edit...", commands::PatchEdit); }},
    {"Graphic", "[Patch] Graphically edit envelopes", [] { commands::OnChosenPatch(" Select patch to graph...", commands::PatchGraphic); }},
    {"Kill", "[Patch] Kill patch", [] { commands::OnChosenPatch(" Choose patch to kill...", commands::PatchKill); }},
    {"Listen", "[Patch] Listen to patch", [] { commands::OnChosenPatch("", commands::PatchListen); }},
    {"Name", "[Patch] Change name of patch", [] { commands::OnChosenPatch(" Choose patch to name...", commands::PatchName); }},
    {"Print", "[Patch] Print patch", [] { commands::OnChosenPatch(" Select patch to print...", commands::PatchPrint); }},
    {"Receive", "[Patch] Receive a patch",
     [] { commands::OnChosenPatch(" Select destination patch...", commands::PatchReceive, "Bank does not exist."); }},
    {"Save", "[Patch] Save patch as a single-program .syx file",
     [] { commands::OnChosenPatch(" Select patch to save...", commands::PatchSave); }},
    {"Transmit", "[Patch] Transmit patch", [] { commands::OnChosenPatch(" Select patch to transmit...", commands::PatchTransmit); }}};

constexpr ui::MenuItem kSequenceReceiveRows[] = {
    {"All", "[Sequence][Receive] All sequences", [] { commands::SequenceReceiveCommand(true); }},
    {"One", "[Sequence][Receive] One sequences", [] { commands::SequenceReceiveCommand(false); }}};
constexpr MenuDef sequenceReceiveMenu{kSequenceReceiveRows, kWidth};

// One choice, then back to the Sequence menu.
void SequenceReceive() {
  uint16_t selection = 1;
  if (RunMenu(sequenceReceiveMenu, selection) != 0) kSequenceReceiveRows[selection - 1].action();
}

constexpr ui::MenuItem kSequenceRows[] = {
    {"Receive", "[Sequence] Receive one or more sequences", SequenceReceive},
    {"Transmit", "[Sequence] Transmit one or more sequences", commands::SequenceTransmitCommand},
    {"Files", "[Sequence] List of sequences in sequence subdirectory",
     [] { ListDirectory(config::settings.sequencePath + "*.VQ?"); }}};

constexpr ui::MenuItem kMacroRows[] = {
    {"Execute", "[Macro] Execute a macro", ui::ExecuteMacro},
    {"Record", "[Macro] Record a macro", ui::RecordMacro},
    {"Files", "[Macro] Listing of macros in macro subdirectory",
     [] { ListDirectory(config::settings.macroPath + "*.VDM"); }}};

constexpr ui::MenuItem kColorRows[] = {
    {"Color", "[Options][Color] Color mode (black background)", [] { ChooseDisplayMode(1); }},
    {"FullColor", "[Options][Color] Full color mode (need color monitor)", [] { ChooseDisplayMode(2); }},
    {"Monochrome", "[Options][Color] Use on Hercules and EGA monochrome systems", [] { ChooseDisplayMode(3); }},
    {"OneColor", "[Options][Color] For use with one-color systems", [] { ChooseDisplayMode(4); }}};
constexpr MenuDef colorMenu{kColorRows, kWidth};

constexpr ui::MenuItem kDirectoriesRows[] = {
    {"Bank", "[Options][Directory] Subdirectory for banks", [] { EditDirectory('B'); }},
    {"Executables", "[Options][Directory] Subdirectory for the main files", [] { EditDirectory('E'); }},
    {"Macro", "[Options][Directory] Subdirectory for macros", [] { EditDirectory('M'); }},
    {"Sequence", "[Options][Directory] Subdirectory for sequences", [] { EditDirectory('S'); }}};
constexpr MenuDef directoriesMenu{kDirectoriesRows, kWidth};

constexpr ui::MenuItem kSynthRows[] = {
    {"ESQ-1", "[Options][Synthesizer] ESQ-1 synthesizer", [] { ChooseSynthesizer(1); }},
    {"ESQ-M", "[Options][Synthesizer] ESQ-M synthesizer", [] { ChooseSynthesizer(2); }},
    {"SQ-80", "[Options][Synthesizer] SQ-80 synthesizer", [] { ChooseSynthesizer(3); }}};
constexpr MenuDef synthesizerMenu{kSynthRows, kWidth};

// seQuence and Song share their first letter: S chooses seQuence, ENTER on Song chooses Song.
constexpr ui::MenuItem kMidiRows[] = {
    {"AllNotesOff", "[Options][MIDI] Send an All Notes Off", MidiAllNotesOff},
    {"Channel", "[Options][MIDI] Change MIDI channel", ChangeMidiChannel},
    {"Program", "[Options][MIDI] Change MIDI program", MidiProgram},
    {"seQuence", "[Options][MIDI] Select sequence", MidiSequence},
    {"Song", "[Options][MIDI] Select song", MidiSong}};

constexpr ui::MenuItem kOptionsRows[] = {
    {"Color", "[Options] Change Voxdesk colors", [] { MenuLoop(colorMenu, 1, false); }},
    {"Directories", "[Options] Change Voxdesk subdirectories", [] { MenuLoop(directoriesMenu, 1, false); }},
    {"MIDI", "[Options] Change MIDI program, sequence, or song", MidiMenu},
    {"Synthesizer", "[Options] Synthesizer preference",
     [] { MenuLoop(synthesizerMenu, static_cast<uint16_t>(config::settings.synthModel + 1), false); }}};

constexpr MenuDef bankMenu{kBankRows, kBankMenuWidth};
constexpr MenuDef patchMenu{kPatchRows, kWidth};
constexpr MenuDef sequenceMenu{kSequenceRows, kWidth};
constexpr MenuDef macroMenu{kMacroRows, kWidth};
constexpr MenuDef midiMenu{kMidiRows, kWidth};
constexpr MenuDef optionsMenu{kOptionsRows, kWidth};

}  // namespace

const MenuDef mainMenu{kMainRows, kWidth};

uint8_t RunMenu(const MenuDef& menu, uint16_t& selection) {
  return ui::MenuBar(selection, menu.rows, ui::ProgramMenuLook(menu.width));
}

bool RunMainCommand(uint8_t key) {
  for (const ui::MenuItem& row : kMainRows) {
    if (!row.text.empty() && toolbox::UpperChar(static_cast<uint8_t>(row.text[0])) == key) {
      row.action();
      return true;
    }
  }
  return false;
}

bool QuitChosen() {
  bool chosen = quitChosen;
  quitChosen = false;
  return chosen;
}

void BankMenu() { MenuLoop(bankMenu, 1, true); }
void PatchMenu() { MenuLoop(patchMenu, 1, true); }

void SequenceMenu() {
  if (config::settings.synthModel == kSynthEsqM) {
    ui::ShowError("Sequence librarian not available for ESQ-M.");
    return;
  }
  MenuLoop(sequenceMenu, 1, true);
}

// Files lists and comes back to the menu; Execute and Record end it.
void MacroMenu() {
  uint16_t selection = 1;
  for (;;) {
    if (RunMenu(macroMenu, selection) == 0) return;
    kMacroRows[selection - 1].action();
    if (selection != 3 || ui::abortRequested) return;
  }
}

void MidiMenu() { MenuLoop(midiMenu, 1, true); }
void OptionsMenu() { MenuLoop(optionsMenu, 1, true); }

}  // namespace shell
