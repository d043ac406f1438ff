// VDXLAT, the bank and sequence file converter.
#include <string_view>
#include <vector>

#include "platform/host/program_flags.h"
#include "platform/host/real_clock.h"
#include "xlat/converter.h"

namespace {

constexpr const char* kUsage =
    "Usage: vdxlat                        the menu of all ten conversions\n"
    "       vdxlat INPUT.EXT OUTPUT.EXT   the two extensions choose the conversion\n"
    "       vdxlat INPUT.SEQ              split a sequence block into INPUT.ESQ and INPUT.VQA\n"
    "       vdxlat /H                     the program's own help screen\n"
    "       vdxlat -q ...                 as when the output is not a terminal: no title,\n"
    "                                     errors on standard error, names as typed\n"
    "       vdxlat --help | --version\n"
    "Converts bank and sequence files of the Ensoniq ESQ-1, ESQ-M and SQ-80.\n"
    "\n"
    "From the command line (any pair of two different bank extensions):\n"
    "  .ESQ          Voxdesk bank file\n"
    "  .MDX, .SYX    the all-programs dump as sent over MIDI (MIDIex)\n"
    "  .BNK          ESQLib bank\n"
    "From the menu only: Voxdesk sequences to an Ensoniq All Sequence Block (.SEQ) and\n"
    "Ensoniq Single Sequence Files (.SSQ) to and from Voxdesk single sequences (.VQS).\n"
    "It asks before overwriting a file; answers may come from a pipe. See vdxlat(1).\n";

constexpr host::ProgramFlag kFlags[] = {{"-q"}, {"--quiet"}};

}  // namespace

int main(int argc, char** argv) {
  if (auto status = host::AnswerProgramFlags(argc, argv, {"vdxlat", xlat::kXlatVersion, kUsage, kFlags})) return *status;
  host::UseRealClock();
  // -q is taken out wherever it stands; the names keep their places.
  std::vector<const char*> args;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-q" || arg == "--quiet") quiet = true;
    else args.push_back(argv[i]);
  }
  return xlat::VdxlatMain(static_cast<int>(args.size()), args.data(), quiet);
}
