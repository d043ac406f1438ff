#pragma once
// What both editors keep beside the values they edit: the steps to undo and redo, the patch as
// it was when the editor opened (to compare the edit with), and the patch heard on the
// synthesizer after each change.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/params.h"
#include "formats/patch.h"
#include "toolbox/str.h"

namespace editor {

// For the run: each change in the editors goes to the synthesizer's edit buffer (the editors'
// H key). Off at start unless VDESQ_HEAR asks for it.
extern bool hearEachChange;

// At most one dump this often while changes come; the last state always goes.
inline constexpr uint64_t kHearIntervalUs = 100000;
// The steps kept for undo; the oldest go first.
inline constexpr std::size_t kUndoSteps = 1000;

struct EditSession {
  formats::PatchParams original;  // as the editor opened
  formats::PatchParams edited;    // kept aside while the original is shown
  bool comparing = false;
  std::vector<formats::PatchParams> undo, redo;
  toolbox::Str<6> storedName;  // the six name bytes the patch is packed with
  // Hearing: a state not yet sent, and when the last dump went.
  bool pending = false;
  bool heardOnce = false;
  uint64_t lastHeard = 0;
  void (*send)(const formats::Patch&) = nullptr;
};

void StartSession(EditSession& s, const formats::PatchParams& params, const toolbox::Str<6>& storedName,
                  void (*send)(const formats::Patch&));
// One key's change, from `before` to `now`: a step to undo (when anything changed), the redo
// steps dropped, the new state to be heard.
void Changed(EditSession& s, const formats::PatchParams& before, const formats::PatchParams& now);
// The step before (Undo) or after (Redo) `now`; false when there is none.
bool Undo(EditSession& s, formats::PatchParams& now);
bool Redo(EditSession& s, formats::PatchParams& now);
// Between the patch as edited and as it opened; `now` is what is shown.
void ToggleCompare(EditSession& s, formats::PatchParams& now);
// Back to the patch as edited when the original is shown; true when it was.
bool StopComparing(EditSession& s, formats::PatchParams& now);
// The first parameter (1 to 132) whose value differs between the two, or 0.
int FirstDifference(const formats::PatchParams& a, const formats::PatchParams& b);
// The packed patch of `now`.
formats::Patch Packed(const EditSession& s, const formats::PatchParams& now);

// When the terminal is gone (a hang-up, a request to end) in an editor: the patch as edited,
// also while the original is shown, is packed into `patch` and its bank counted as changed, so
// that the bank's rescue file holds the edit; a patch as it opened stays as it is.
void KeepEditForRescue(EditSession& s, formats::PatchParams& now, formats::Patch& patch);

// Before a key is read: when a state waits to be heard, it is sent once a tenth of a second has
// passed since the last dump; until then the wait ends early for a key, which is read first.
void HearBeforeKey(EditSession& s, const formats::PatchParams& now);
// On leaving: a state that waits is sent at once.
void HearLast(EditSession& s, const formats::PatchParams& now);
// The setting switched; switched on, the state shown is heard.
void ToggleHearing(EditSession& s);

}  // namespace editor
