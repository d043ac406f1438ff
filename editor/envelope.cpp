/*
 * Edits the four envelopes of one patch on a graphics screen: four graphs, each with seven
 * read-outs, changed by single keys. EditEnvelopes saves the text screen, unpacks the patch and
 * runs EnvelopeScreen, which picks a layout for the display, draws everything and hands over to
 * the key loop. The work is done on a copy in envelopeEditor, which the drawing functions read, so
 * the layout and the values must be in place before they are called. Leaving with Q hands the copy
 * back, and the patch is packed again only after a yes to the save question. If the terminal goes
 * away in between, the edit is kept for rescue and the exception travels on.
 */
#include "editor/envelope.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "library/banks.h"
#include "library/transfers.h"
#include "platform/machine/bgi.h"
#include "platform/machine/heap.h"
#include "platform/machine/machine.h"
#include "toolbox/bios.h"
#include "toolbox/screen.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"

namespace editor {

EnvelopeEditorState envelopeEditor;

namespace {

// Codes 10h and 11h are the right- and left-pointing triangles of the PC character set. The pair
// encloses the patch name, and the left one alone marks the selected read-out.
constexpr char kMarkRight = '\x10';
constexpr char kMarkLeft = '\x11';
// Indexed by read-out number, 1 to 7, with entry 0 only filling the place. Row 4 is skipped, which
// leaves a gap between the levels L1 to L3 and the times T1 to T4.
constexpr int kReadoutRow[8] = {0, 1, 2, 3, 5, 6, 7, 8};
constexpr const char* kLabels[8] = {"", "L1", "L2", "L3", "T1", "T2", "T3", "T4"};

bool IsLevel(int k) { return k <= 3; }

// Starts from the defaults of EnvLayout, which suit EGA and VGA, and changes only what another
// display needs. The result goes into the shared state in one assignment at the end.
void FillLayout(int driver) {
  EnvelopeEditorState& s = envelopeEditor;
  EnvLayout l;  // EGA and VGA
  auto small = [&](int mode) {
    l.mode = mode;
    l.graphHeight = 71;
    l.lineHeight = 8;
    l.smallSize = 4;
    l.titleSize = 1;
    l.belowHelp = 0;
    l.nameOffset = 4;
  };
  switch (driver) {
    case bgi::kEga:
    case bgi::kVga: break;
    case bgi::kCga:
    case bgi::kAtt400:
      small(4);
      // Comes after small(), which sets the common values of the low displays; here only the
      // differences are added.
      l.sustainOffset = 0;
      l.titleColour = l.helpColour = l.axisColour = l.curveColour = l.selectedColour = 1;
      break;
    case bgi::kMcga:
    case bgi::kEga64: small(driver == bgi::kMcga ? 4 : 0); break;
    case bgi::kHercMono:
    case bgi::kPc3270:
    case bgi::kEgaMono:
      l.mode = driver == bgi::kEgaMono ? 3 : 0;
      l.graphWidth = driver == bgi::kEgaMono ? 180 : 200;
      l.graphHeight = 128;
      l.lineHeight = 13;
      l.titleSize = 1;
      l.aboveTitle = 5;
      l.belowHelp = 10;
      l.nameOffset = 10;
      l.titleColour = l.helpColour = l.axisColour = l.curveColour = 1;
      l.selectedColour = 3;
      break;
    default:
      small(0);
      l.nameOffset = 0;
      l.titleColour = l.helpColour = l.axisColour = l.curveColour = l.selectedColour = 1;
      break;
  }
  // Once a display has asked for 200, s.wide holds that width for later calls as well, whatever
  // their driver. Both scales below depend on the width and height, so they are worked out last.
  if (l.graphWidth == 200) s.wide = true;
  if (s.wide) l.graphWidth = 200;
  l.levelScale = l.graphHeight / 128.0;
  // A fifth of the width for a time of 63: 40 pixels at width 200. DrawEnvelope begins at 20 and
  // has four stretches of at most 40 and 10 more, so its last bend comes at 190 at most, inside
  // the graph.
  l.timeScale = static_cast<int>(std::lround(l.graphWidth / 5.0));
  s.layout = l;
}

std::string DisplayName(const toolbox::Str<6>& name) {
  std::string n(name.view());
  std::size_t first = n.find_first_not_of(' ');
  // A name of spaces alone would leave nothing between the two marks.
  if (first == std::string::npos) return "<no name>";
  std::size_t last = n.find_last_not_of(' ');
  return n.substr(first, last - first + 1);
}

// The line under the help, between the graphs; `taller` one pixel more for the messages.
void NameLine(const std::string& text, bool taller) {
  const EnvLayout& l = envelopeEditor.layout;
  bgi::SetTextStyle(bgi::kDefaultFont, bgi::kHorizDir, 1);
  int h = bgi::TextHeight(std::string(1, kMarkLeft));
  int centre = (bgi::GetMaxY() + 1) / 2;
  // Drawing is relative to this viewport, which begins at column 0, so the screen's middle is also
  // the text's middle. Clearing it removes the previous line; an empty text just blanks it.
  bgi::SetViewPort(0, l.nameOffset + centre - h + 15, bgi::GetMaxX(), centre + 17 + l.nameOffset + (taller ? 1 : 0), true);
  bgi::ClearViewPort();
  bgi::SetColor(l.titleColour);
  bgi::SetTextJustify(bgi::kCenterText, bgi::kCenterText);
  bgi::OutTextXY((bgi::GetMaxX() + 1) / 2, h, text);
}

// The name line says whether the patch shown is the one the editor opened with, and whether
// each change is heard.
void ShowName() {
  const EnvelopeEditorState& s = envelopeEditor;
  NameLine(std::string(1, kMarkRight) + (s.session.comparing ? " Original Patch: " : " Patch: ") + DisplayName(s.name) +
               " " + kMarkLeft + (hearEachChange ? "  Hearing each change" : ""),
           false);
}

void Hear(const char* message, const char* after, void (*send)(const formats::Patch&)) {
  EnvelopeEditorState& s = envelopeEditor;
  NameLine(std::string(1, kMarkRight) + message + DisplayName(s.name) + " " + kMarkLeft + after, true);
  formats::Patch scratch;
  // Packs the values being edited into a scratch patch, so they can be heard without touching the
  // patch in the bank. The name used is storedName, not the one for display.
  formats::PackPatch(s.params, s.storedName, scratch);
  send(scratch);
  // Blanks the taller area first: ShowName clears one pixel row less and would leave the bottom
  // row of the message area standing.
  NameLine("", true);
  ShowName();
}

void DrawCurrent(bool selected) {
  EnvelopeEditorState& s = envelopeEditor;
  // DrawReadout draws in whatever colour is current, so the colour has to be set before the call.
  bgi::SetColor(selected ? s.layout.selectedColour : s.layout.helpColour);
  DrawReadout(s.envelope, s.readout, s.graphX[s.envelope], s.graphY[s.envelope], selected);
}

// Only the curve of the current envelope; its read-out is brought up to date by DrawCurrent when
// the key loop comes round.
void Redraw() {
  EnvelopeEditorState& s = envelopeEditor;
  DrawEnvelope(s.envelope, s.graphX[s.envelope], s.graphY[s.envelope]);
}

// Every graph and read-out again, after the values changed all at once.
void RedrawAll() {
  EnvelopeEditorState& s = envelopeEditor;
  for (int e = 0; e < 4; ++e) {
    DrawEnvelope(e, s.graphX[e], s.graphY[e]);
    bgi::SetColor(s.layout.helpColour);
    for (int k = 1; k <= 7; ++k) DrawReadout(e, k, s.graphX[e], s.graphY[e], false);
  }
  ShowName();
}

// Undo and redo: the current read-out goes to the first value that changed.
void Stepped(const formats::PatchParams& before) {
  EnvelopeEditorState& s = envelopeEditor;
  for (int e = 0; e < 4; ++e)
    for (int k = 1; k <= 7; ++k)
      if (before[EnvelopeParam(e, k)] != s.params[EnvelopeParam(e, k)]) {
        s.envelope = e;
        s.readout = k;
        // Ends the outer loop too, so the first difference found is the one selected.
        e = 4;
        break;
      }
  // Worked out afresh by comparison, so undoing all the way back to the original clears it and no
  // save question follows.
  s.changed = !(s.params == s.session.original);
  RedrawAll();
}

void KeyLoop() {
  EnvelopeEditorState& s = envelopeEditor;
  s.envelope = 0;
  s.readout = 1;
  for (;;) {
    DrawCurrent(true);
    uint16_t scan = 0;
    uint8_t ch = 0;
    // Waits for a key that means something here; others are dropped without any redrawing.
    for (;;) {
      HearBeforeKey(s.session, s.params);
      ui::abortRequested = false;
      // scan carries a value into GetKey and brings the key's scan code back, so it must be set
      // again before each call.
      scan = ui::kCursorHidden;
      ui::GetKey(scan, ch);
      if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
      // Tab is turned into cursor down, so both move to the next read-out through the same case.
      if (ch == ui::kTab) {
        ch = 0;
        scan = ui::kScanDown;
      }
      if (ch != 0) {
        if (std::string_view("ALTRQ0-+UYCH").find(static_cast<char>(ch)) != std::string_view::npos) break;
      } else if (scan == ui::kScanShiftTab || scan == ui::kScanHome || scan == ui::kScanUp || scan == ui::kScanLeft ||
                 scan == ui::kScanRight || scan == ui::kScanEnd || scan == ui::kScanDown) {
        break;
      }
    }
    // Taken before the key acts: Changed needs the old values for its step, and Stepped uses them
    // to find what moved.
    const formats::PatchParams before = s.params;
    // The keys that change a value or step through the changes bring the edit back first
    // while the original is shown.
    bool edits = ch != 0 ? std::string_view("0-+R").find(static_cast<char>(ch)) != std::string_view::npos
                         : scan == ui::kScanHome || scan == ui::kScanEnd;
    if (s.session.comparing && (edits || ch == 'U' || ch == 'Y' || ch == 'Q')) {
      StopComparing(s.session, s.params);
      RedrawAll();
      // The first such key only brings the edit back and changes nothing itself; a second press
      // does the work. Q goes on and leaves, so what is handed back is the edit and not the
      // original.
      if (ch != 'Q') continue;
    }
    int n = EnvelopeParam(s.envelope, s.readout);
    // A reference into the shared values: each assignment to v below is at once what Redraw draws
    // and what Hear sends.
    int8_t& v = s.params[n];
    bool level = IsLevel(s.readout);
    if (ch != 0) {
      switch (ch) {
        case '+':
          // The key stops at 63 for levels and times alike. A T4 of 64 or more, shown with an R,
          // is therefore left alone by [+], while [-] takes it down through 64 to 63.
          if (v < 63) {
            ++v;
            Redraw();
            s.changed = true;
          }
          break;
        case '-':
          if (v > (level ? -63 : 0)) {
            --v;
            Redraw();
            s.changed = true;
          }
          break;
        case '0':
          v = 0;
          Redraw();
          s.changed = true;
          break;
        case 'R':
          s.random.Reseed();
          if (level) {
            int r;
            // If Next(127) gives 126, r is 64, one above the highest level, so the draw is
            // repeated.
            do r = s.random.Next(127) - 62;
            while (r > 63);
            v = static_cast<int8_t>(r);
          } else {
            v = static_cast<int8_t>(s.random.Next(63) + 1);
          }
          Redraw();
          s.changed = true;
          break;
        case 'A': Hear(" Auditioning Patch: ", "", library::AuditionPatch); break;
        case 'L': Hear(" Listening to Patch: ", "   Press any key to return...", library::ListenPatch); break;
        case 'T': Hear(" Transmitting Patch: ", "", library::SendPatch); break;
        case 'Q':
          HearLast(s.session, s.params);
          return;
        case 'U':
          // The redraw and the move of the selection happen only when there was a step to take
          // back.
          if (Undo(s.session, s.params)) Stepped(before);
          break;
        case 'Y':
          if (Redo(s.session, s.params)) Stepped(before);
          break;
        case 'C':
          ToggleCompare(s.session, s.params);
          RedrawAll();
          break;
        case 'H':
          ToggleHearing(s.session);
          ShowName();
          break;
        default: break;
      }
      // Undo, redo and compare are not in `edits`, so moving through the changes does not record a
      // new one.
      if (edits) Changed(s.session, before, s.params);
      continue;
    }
    // Takes the mark off the present read-out before the selection moves; the top of the loop
    // marks the new one.
    DrawCurrent(false);
    switch (scan) {
      case ui::kScanHome:
        v = 63;
        Redraw();
        s.changed = true;
        break;
      case ui::kScanEnd:
        v = static_cast<int8_t>(level ? -63 : 0);
        Redraw();
        s.changed = true;
        break;
      case ui::kScanUp:
      case ui::kScanShiftTab:
        if (s.readout == 1) {
          s.readout = 7;
          // Adding 3 modulo 4 is one step back without going negative: from L1 of envelope 0 the
          // selection goes to T4 of envelope 3.
          s.envelope = (s.envelope + 3) % 4;
        } else {
          --s.readout;
        }
        break;
      case ui::kScanDown:
        if (s.readout == 7) {
          s.readout = 1;
          s.envelope = (s.envelope + 1) % 4;
        } else {
          ++s.readout;
        }
        break;
      case ui::kScanLeft:
      // Flips between the two columns on the screen, 0 with 2 and 1 with 3, keeping the same
      // read-out. With two columns, left and right come to the same thing.
      case ui::kScanRight: s.envelope ^= 2; break;
      default: break;
    }
    if (edits) Changed(s.session, before, s.params);
  }
}

}  // namespace

// Maps envelope e (0 to 3) and read-out k (1 to 7) to the index in PatchParams. For e = 0 the
// levels are 78 to 80 and the times 83 to 86, so 81 and 82 are passed over; each further envelope
// is 10 higher, up to 116 for e = 3, k = 7.
int EnvelopeParam(int e, int k) { return (k <= 3 ? 77 + k : 79 + k) + 10 * e; }

toolbox::Str<6> ReadoutValue(const formats::PatchParams& params, int e, int k) {
  int v = params[EnvelopeParam(e, k)];
  char text[8];
  if (IsLevel(k)) {
    toolbox::Str<6> f = formats::FormatParam(params, EnvelopeParam(e, k));
    // Pads to three characters and cuts at three, so that label, "=" and value together fill the
    // six characters of the result.
    std::snprintf(text, sizeof text, "%3.3s", std::string(f.view()).c_str());
  } else if (k == 7 && v >= 64) {
    // From 64 up, T4 is shown as the rest above 64 with an R: 70 gives " 6R".
    std::snprintf(text, sizeof text, "%2dR", v - 64);
  } else {
    std::snprintf(text, sizeof text, " %2d", v);
  }
  toolbox::Str<6> out;
  out = kLabels[k];
  out += "=";
  out += std::string_view(text);
  return out;
}

void DrawEnvelope(int e, int x, int y) {
  const EnvLayout& l = envelopeEditor.layout;
  const formats::PatchParams& p = envelopeEditor.params;
  int gw = l.graphWidth, gh = l.graphHeight;
  // Clipping is off because the "ENV" label is drawn at gw + 2, just outside the viewport.
  bgi::SetViewPort(x, y, x + gw + 1, y + gh + 1, false);
  bgi::ClearViewPort();
  bgi::SetColor(l.titleColour);
  bgi::SetTextStyle(bgi::kDefaultFont, bgi::kHorizDir, 1);
  bgi::SetTextJustify(bgi::kLeftText, bgi::kCenterText);
  bgi::OutTextXY(gw + 2, 2, "ENV" + std::to_string(e + 1));
  bgi::SetColor(l.helpColour);
  bgi::SetTextStyle(bgi::kSmallFont, bgi::kHorizDir, l.smallSize);
  bgi::OutTextXY(22, 4, "+63");
  bgi::SetTextJustify(bgi::kLeftText, bgi::kBottomText);
  bgi::OutTextXY(22, gh, "-63");
  bgi::SetColor(l.axisColour);
  bgi::SetLineStyle(bgi::kDashedLn, 0, bgi::kNormWidth);
  bgi::Line(20, gh / 2, gw, gh / 2);
  bgi::Line(20, 1, 20, gh);

  // The same index as EnvelopeParam(e, 1); the times start at base + 5. A change to that mapping
  // has to be made here too.
  int base = 78 + 10 * e;
  int l1 = p[base], l2 = p[base + 1], l3 = p[base + 2];
  int t1 = p[base + 5], t2 = p[base + 6], t3 = p[base + 7], t4 = p[base + 8];
  int ts = l.timeScale;
  // Takes the distance below +63. At height 71, level 63 gives row 1, level 0 gives 35 + 1 = 36,
  // the same as `zero`, and -63 gives 71.
  auto levelY = [&](int units) { return static_cast<int>(std::lround(units * l.levelScale)) + 1; };
  int zero = gh / 2 + 1;
  int px[6], py[6];
  px[0] = 20, py[0] = zero;
  px[1] = 20 + t1 * ts / 63, py[1] = levelY(63 - l1);
  px[2] = px[1] + t2 * ts / 63, py[2] = levelY(63 - l2);
  // For levels up to 63 this is 63 - l3 plus the offset, so a positive sustainOffset draws the
  // sustain level that much lower.
  px[3] = px[2] + t3 * ts / 63, py[3] = levelY(std::abs(l3 - 63 - l.sustainOffset));
  // The flat stretch shrinks as T4 grows towards 63: at time scale 40 it is 50 pixels for T4 = 0
  // and 10 for T4 = 63. The fall to the right edge gets the remaining width, so a longer T4 looks
  // longer.
  px[4] = px[3] + std::abs(t4 - 63) * ts / 63 + 10, py[4] = py[3];
  px[5] = gw, py[5] = zero;
  bgi::SetColor(l.curveColour);
  for (int i = 0; i < 5; ++i) {
    // The style is set again for every segment, because the dotted line dropped to the axis from
    // the segment's end has just changed it.
    bgi::SetLineStyle(bgi::kSolidLn, 0, bgi::kThickWidth);
    bgi::Line(px[i], py[i], px[i + 1], py[i + 1]);
    bgi::SetLineStyle(bgi::kDottedLn, 0, bgi::kNormWidth);
    bgi::Line(px[i + 1], py[i + 1], px[i + 1], gh / 2);
  }
}

void DrawReadout(int e, int k, int x, int y, bool selected) {
  const EnvLayout& l = envelopeEditor.layout;
  int top = y + kReadoutRow[k] * l.lineHeight;
  // 56 pixels wide and 8 high: room for the six characters of the value and one for the mark in
  // the 8 x 8 default font. The colour is the caller's to set.
  bgi::SetViewPort(x + l.graphWidth + 10, top, x + l.graphWidth + 65, top + 7, true);
  bgi::ClearViewPort();
  bgi::SetTextStyle(bgi::kDefaultFont, bgi::kHorizDir, 1);
  bgi::SetTextJustify(bgi::kLeftText, bgi::kTopText);
  std::string text(ReadoutValue(envelopeEditor.params, e, k).view());
  text += selected ? kMarkLeft : ' ';
  bgi::OutTextXY(0, 0, text);
}

// Returns whether the values ended up changed. `params` is written only on the normal way out; if
// graphics cannot start it stays as it was and the result is false. The caller must have set
// storedName, which StartSession receives.
bool EnvelopeScreen(formats::PatchParams& params, const toolbox::Str<6>& name) {
  EnvelopeEditorState& s = envelopeEditor;
  s.params = params;
  s.name = name;
  s.changed = false;
  StartSession(s.session, params, s.storedName, library::SendPatch);
  int driver = bgi::kDetect, mode = 0;
  bgi::DetectGraph(driver, mode);
  if (bgi::GraphResult() != bgi::grOk || driver < 0) {
    ui::ShowError("Unable to initialize graphics mode #1.");
    return false;
  }
  FillLayout(driver);
  mode = s.layout.mode;
  bgi::InitGraph(driver, mode, config::settings.programPath.view());
  if (bgi::GraphResult() != bgi::grOk) {
    ui::ShowError("Unable to initialize graphics mode #2.");
    return false;
  }
  // Set only once the mode is really open. It tells EditEnvelopes, and KeepingTheEdit when the
  // terminal goes, that there is a graphics screen to close.
  s.graphicsOpen = true;
  const EnvLayout& l = s.layout;
  if (driver == bgi::kEga || driver == bgi::kEga64 || driver == bgi::kVga) toolbox::SetBorderColour(1);
  int maxX = bgi::GetMaxX(), maxY = bgi::GetMaxY();
  bgi::SetTextJustify(bgi::kCenterText, bgi::kCenterText);
  bgi::SetTextStyle(bgi::kGothicFont, bgi::kHorizDir, l.titleSize);
  bgi::SetColor(l.titleColour);
  const std::string title = "Voxdesk: ESQ Envelope Editor";
  bgi::OutTextXY((maxX + 1) / 2, 8, title);
  // The height has to be measured while the Gothic title font is still selected, before the switch
  // to the default font below.
  int top = l.aboveTitle + bgi::TextHeight(title) + 5;
  bgi::SetTextStyle(bgi::kDefaultFont, bgi::kHorizDir, 1);
  bgi::SetColor(l.helpColour);
  int line = bgi::TextHeight("[");
  bgi::OutTextXY((maxX + 1) / 2, top, "[+] and [-] change, [Arrow Keys] to change fields, [0] to zero, [A]udition,");
  bgi::OutTextXY((maxX + 1) / 2, top + line, "[Home] & [End] to scale, [L]isten, [R]andomize, [T]ransmit, [Q] to quit.");
  top += 2 * line + l.belowHelp;
  ShowName();
  int lower = maxY - l.graphHeight - 5;
  // Envelopes 0 and 1 stand one above the other on the left, 2 and 3 on the right; the left and
  // right keys in KeyLoop depend on this arrangement.
  const int xs[4] = {20, 20, 2 * l.graphWidth, 2 * l.graphWidth};
  const int ys[4] = {top, lower, top, lower};
  for (int e = 0; e < 4; ++e) {
    s.graphX[e] = xs[e];
    s.graphY[e] = ys[e];
    DrawEnvelope(e, xs[e], ys[e]);
    bgi::SetColor(l.helpColour);
    for (int k = 1; k <= 7; ++k) DrawReadout(e, k, xs[e], ys[e], false);
  }
  KeyLoop();
  params = s.params;
  return s.changed;
}

namespace {

// Runs a step of the command; when the terminal goes meanwhile (in the editor or at the
// question after it) nobody is left to ask about the edit: it goes into the bank, which the way
// out rescues, and the text screen comes back for the closing banner.
template <typename Step>
auto KeepingTheEdit(formats::Patch& patch, uint8_t* screen, Step step) {
  try {
    return step();
  } catch (const ui::HostGone&) {
    EnvelopeEditorState& s = envelopeEditor;
    if (s.graphicsOpen) {
      bgi::CloseGraph();
      s.graphicsOpen = false;
    }
    // Uses s.params because the exception left EnvelopeScreen before the values were copied back
    // to its caller.
    KeepEditForRescue(s.session, s.params, patch);
    heap::FreeMem(screen);  // the saved text screen's block (none at the question)
    throw;
  }
}

}  // namespace

void EditEnvelopes(formats::Patch& patch) {
  EnvelopeEditorState& s = envelopeEditor;
  if (heap::MaxAvail() < kEnvelopeScreenBytes) {
    ui::ShowError("Out of memory.");
    return;
  }
  auto* screen = static_cast<uint8_t*>(heap::GetMem(kEnvelopeScreenBytes));
  if (!screen) {
    ui::ShowError("Out of memory.");
    return;
  }
  // While the editor runs, the mouse buttons stand for its own keys; they get Enter and Esc back
  // once the text screen has returned.
  ui::mouseState.leftKey = '-';
  ui::mouseState.rightKey = '+';
  ui::mouseState.bothKey = 'Q';
  // Has to happen before graphics mode is entered, since that replaces the text on the screen.
  toolbox::SaveRect(1, 1, 80, 25, screen);
  formats::PatchParams params = formats::UnpackPatch(patch);
  s.storedName.clear();
  // Takes the name bytes exactly as the patch holds them, so packing later puts the same name
  // back; the name for display comes from PatchName.
  for (std::size_t i = 0; i < formats::patchNameSize; ++i) s.storedName += static_cast<char>(patch.bytes[i]);
  s.graphicsOpen = false;
  bool changed = KeepingTheEdit(patch, screen, [&] { return EnvelopeScreen(params, formats::PatchName(patch)); });
  if (s.graphicsOpen) {
    bgi::CloseGraph();
    s.graphicsOpen = false;
    if (bgi::GraphResult() != bgi::grOk) ui::ShowError("Problem with CLOSEGRAPH!");
  }
  // Comes after CloseGraph, when the display is in text mode again.
  toolbox::RestoreRect(1, 1, 80, 25, screen);
  heap::FreeMem(screen);
  ui::LoadColourScheme(config::settings.displayMode);
  toolbox::SetCursorShape(toolbox::screenState.cursorHidden);
  ui::mouseState.leftKey = ui::kEnter;
  ui::mouseState.rightKey = ui::kEsc;
  ui::mouseState.bothKey = 0;
  // Also the way out when graphics could not be started: the patch has not been touched.
  if (!changed) return;
  // Two rows of 80 cells, each a character and an attribute byte: 320 bytes, enough for what the
  // question covers.
  uint8_t top[2 * 80 * 2];
  toolbox::SaveRect(1, 1, 80, 2, top);
  // Passes no block because `screen` was freed above and must not be freed a second time if the
  // terminal goes during the question.
  uint8_t answer = KeepingTheEdit(patch, nullptr, [] { return ui::AskYesNo("Save edited patch (envelopes)?"); });
  toolbox::RestoreRect(1, 1, 80, 2, top);
  if (answer == 'Y') {
    formats::PackPatch(params, s.storedName, patch);
    // The patch in memory now differs from the bank's file, so the active bank, if there is one,
    // no longer counts as saved.
    if (library::Bank* bank = library::BankAt(library::banks.activeBank)) bank->saved = 0;
  }
}

}  // namespace editor
