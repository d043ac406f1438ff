#pragma once
// The patch editor: all 132 parameters of one patch on one text screen laid out like the
// synthesizer's pages, a highlight moved from parameter to parameter, values stepped, typed,
// zeroed, randomized or run to an end of their range; the patch heard as it stands; on leaving,
// saved into the bank or thrown away.
#include <cstdint>

#include "editor/session.h"
#include "formats/params.h"
#include "formats/patch.h"
#include "toolbox/random.h"
#include "toolbox/str.h"

namespace editor {

inline constexpr std::size_t kEditorScreenBytes = 4000;  // 80 x 25 cells

struct PatchEditorState {
  uint8_t* screenCopy = nullptr;  // the screen as it was on entry
  formats::Patch entryCopy;                // the patch as it was on entry
  toolbox::Str<6> name;                    // as shown (PatchName)
  toolbox::Str<6> storedName;              // the six name bytes as the patch holds them
  formats::PatchParams params;
  int current = 1;  // the parameter under the highlight, 1 to 132
  bool editorModified = false;
  toolbox::RandomGenerator random;
  EditSession session;  // undo and redo, the patch as it opened, the changes heard
};
extern PatchEditorState patchEditor;

// The whole editor on the patch; returns when the user leaves. On a confirmed save the patch
// is replaced and the active bank's saved flag cleared.
void EditPatch(formats::Patch& patch);
// Clears the screen and draws the layout and the values; a value out of its range is shown as
// its number, the first such reported as "Error in parameter #n." (then true).
bool DrawEditorScreen(const formats::PatchParams& params, const toolbox::Str<6>& name);

// Where parameter n (1 to 132) shows its value's first character.
struct ParamCell {
  uint8_t column, row;
};
ParamCell ParamPlace(int n);
// The parameter the Up and Down keys reach from parameter n.
int ParamAbove(int n);
int ParamBelow(int n);
// Whether parameter n takes a typed value ([SPACE]).
bool ParamTypable(int n);

}  // namespace editor
