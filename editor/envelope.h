#pragma once
// The envelope editor: the four envelopes of one patch drawn as line graphs on the graphics
// screen, their three levels and four times stepped, zeroed, randomized or run to an end while
// the curves follow; the patch heard as it stands; on leaving, kept or thrown away.
#include <cstdint>

#include "editor/session.h"
#include "formats/params.h"
#include "formats/patch.h"
#include "toolbox/random.h"
#include "toolbox/str.h"

namespace editor {

// What depends on the graphics adapter (the EGA/VGA values unless another adapter is found).
struct EnvLayout {
  int mode = 1;
  int graphWidth = 180;
  int graphHeight = 125;
  int lineHeight = 14;  // of the read-outs
  int smallSize = 5;    // of the scale labels
  int titleSize = 4;
  int aboveTitle = 0;
  int belowHelp = 5;
  int nameOffset = 11;
  int sustainOffset = 1;
  int titleColour = 10;
  int helpColour = 14;
  int axisColour = 11;
  int curveColour = 15;
  int selectedColour = 12;
  double levelScale = 125 / 128.0;
  int timeScale = 36;
};

struct EnvelopeEditorState {
  EnvLayout layout;
  bool wide = false;  // a 200-pixel graph once, for the rest of the run
  formats::PatchParams params;
  toolbox::Str<6> name;        // as shown (PatchName)
  toolbox::Str<6> storedName;  // the six name bytes as the patch holds them
  int envelope = 0;   // the current read-out: envelope 0 to 3, k 1 to 7
  int readout = 1;
  bool changed = false;
  bool graphicsOpen = false;
  toolbox::RandomGenerator random;
  int graphX[4] = {};
  int graphY[4] = {};
  EditSession session;  // undo and redo, the patch as it opened, the changes heard
};
extern EnvelopeEditorState envelopeEditor;

inline constexpr std::size_t kEnvelopeScreenBytes = 4000;

// The command, on a patch of the active bank.
void EditEnvelopes(formats::Patch& patch);
// Graphics set up, the screen drawn and the keys run until Q; true when a value was changed.
bool EnvelopeScreen(formats::PatchParams& params, const toolbox::Str<6>& name);
// Envelope e's graph with its top-left corner at (x, y).
void DrawEnvelope(int e, int x, int y);
// Read-out k (1 to 7) of envelope e, whose graph is at (x, y), in the colour set by the caller.
void DrawReadout(int e, int k, int x, int y, bool selected);
// The parameter of read-out k of envelope e.
int EnvelopeParam(int e, int k);
// The read-out's text: label, "=", the value in three characters.
toolbox::Str<6> ReadoutValue(const formats::PatchParams& params, int e, int k);

}  // namespace editor
