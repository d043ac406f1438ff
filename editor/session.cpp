#include "editor/session.h"

#include "library/banks.h"
#include "platform/machine/console.h"
#include "platform/machine/machine.h"
#include "ui/macros.h"

namespace editor {

bool hearEachChange = false;

namespace {

void Heard(EditSession& s, const formats::PatchParams& now) {
  s.pending = false;
  if (s.send) s.send(Packed(s, now));
  s.lastHeard = machine::Now();
  s.heardOnce = true;
}

}  // namespace

void StartSession(EditSession& s, const formats::PatchParams& params, const toolbox::Str<6>& storedName,
                  void (*send)(const formats::Patch&)) {
  s = EditSession{};
  s.original = params;
  s.storedName = storedName;
  s.send = send;
}

void Changed(EditSession& s, const formats::PatchParams& before, const formats::PatchParams& now) {
  if (before == now) return;
  if (s.undo.size() >= kUndoSteps) s.undo.erase(s.undo.begin());
  s.undo.push_back(before);
  s.redo.clear();
  s.pending = true;
}

namespace {

// The last state of `from` becomes `now`, `now` the last of `to`.
bool StepBack(EditSession& s, std::vector<formats::PatchParams>& from, std::vector<formats::PatchParams>& to,
              formats::PatchParams& now) {
  if (from.empty()) return false;
  to.push_back(now);
  now = from.back();
  from.pop_back();
  s.pending = true;
  return true;
}

}  // namespace

bool Undo(EditSession& s, formats::PatchParams& now) { return StepBack(s, s.undo, s.redo, now); }

bool Redo(EditSession& s, formats::PatchParams& now) { return StepBack(s, s.redo, s.undo, now); }

void ToggleCompare(EditSession& s, formats::PatchParams& now) {
  if (StopComparing(s, now)) return;
  s.edited = now;
  now = s.original;
  s.comparing = true;
  s.pending = true;
}

bool StopComparing(EditSession& s, formats::PatchParams& now) {
  if (!s.comparing) return false;
  now = s.edited;
  s.comparing = false;
  s.pending = true;
  return true;
}

int FirstDifference(const formats::PatchParams& a, const formats::PatchParams& b) {
  for (int n = 1; n <= formats::paramCount; ++n)
    if (a[n] != b[n]) return n;
  return 0;
}

formats::Patch Packed(const EditSession& s, const formats::PatchParams& now) {
  formats::Patch p;
  formats::PackPatch(now, s.storedName, p);
  return p;
}

void KeepEditForRescue(EditSession& s, formats::PatchParams& now, formats::Patch& patch) {
  StopComparing(s, now);
  if (now == s.original) return;
  patch = Packed(s, now);
  if (library::Bank* bank = library::BankAt(library::banks.activeBank)) bank->saved = 0;
}

void HearBeforeKey(EditSession& s, const formats::PatchParams& now) {
  if (!s.pending || !hearEachChange) return;
  uint64_t due = s.heardOnce ? s.lastHeard + kHearIntervalUs : 0;
  while (machine::Now() < due && !console::KeyPressed() && !ui::macroState.playing && !machine::HostHungUp())
    machine::Halt(due);
  if (machine::Now() >= due) Heard(s, now);
}

void HearLast(EditSession& s, const formats::PatchParams& now) {
  if (s.pending && hearEachChange) Heard(s, now);
}

void ToggleHearing(EditSession& s) {
  hearEachChange = !hearEachChange;
  s.pending = hearEachChange;
}

}  // namespace editor
