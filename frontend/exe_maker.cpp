/*
 * Turns a MakerState into dialog values, takes the edited values back, and makes either one
 * command line or a list of batch lines from the result. FillMaker comes first, and BuildMaker
 * then writes the record that MakerCommand and MakerBatchLines read. In batch mode output means a
 * folder, which changes the default shown, the extension rule and the way output names are put
 * together.
 */
#include "frontend/exe_maker.h"

#include "frontend/command_lines.h"
#include "frontend/output_name.h"
#include "frontend/play_fields.h"
#include "frontend/selection.h"

namespace {
const int kExeKind = 13;

std::string WithoutQuotes(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  return out;
}
}  // namespace

void FillMaker(MakerState* m, const std::string& path, ControlState* s) {
  Control(*s, kMakerInputs).text = m->inputs;
  Control(*s, kMakerCompile).text = "Co&mpile";
  if (m->batch) {
    Control(*s, kMakerOutputGroup).text = " &Output directory info: ";
    Control(*s, kMakerOutput).text = path;
    // MakerCommand passes output as a single program name, which a folder cannot be.
    Control(*s, kMakerCompile).enabled = false;
  } else {
    Control(*s, kMakerOutputGroup).text = " &Output file info: ";
    std::string first;
    NextSelectionName(m->inputs.c_str(), &first);
    if (!DefaultOutputName(first, kExeKind)) first.clear();
    Control(*s, kMakerOutput).text = first;
    Control(*s, kMakerCompile).enabled = true;
  }
  Control(*s, kMakerSwitches).text = m->switches;
  Control(*s, kMakerOverwrite).checked = m->overwrite;
  if (m->video) m->target = 0;
  // A target other than 1 or 2 shows as Win32, so exactly one of the three radio buttons is
  // checked.
  Control(*s, kMakerWin32).checked = m->target != 1 && m->target != 2;
  Control(*s, kMakerWin31).checked = m->target == 1;
  Control(*s, kMakerDos).checked = m->target == 2;
  Control(*s, kMakerWin31).enabled = !m->video;
  Control(*s, kMakerDos).enabled = !m->video;
}

MakerBuild BuildMaker(const ControlState& s, MakerState* m) {
  std::string output = TrimAsciiBlanks(TextIn(s, kMakerOutput));
  if (!output.empty() && !m->batch && FindExtension(output) == output.size()) output += ".exe";
  std::string inputs = TextIn(s, kMakerInputs);
  std::string switches = TextIn(s, kMakerSwitches);
  // Tested before m is written, so a refusal leaves the record untouched. Output is measured with
  // its added extension: outside batch mode, a name of kMaxNameChars characters without one is
  // refused.
  if (inputs.size() > kMakerInputChars || switches.size() > kMakerSwitchChars ||
      output.size() > kMaxNameChars)
    return kMakerTooLong;
  m->output = output;
  m->inputs = TrimAsciiBlanks(inputs);
  m->switches = TrimAsciiBlanks(WithoutQuotes(switches));
  m->overwrite = CheckedIn(s, kMakerOverwrite);
  m->target = CheckedIn(s, kMakerWin31) ? 1 : CheckedIn(s, kMakerDos) ? 2 : 0;
  return (m->output.empty() || m->inputs.empty()) ? kMakerEmpty : kMakerBuilt;
}

std::string MakerCommand(const std::string& toolFolder, const MakerState& m, int owner) {
  return MakerLine(toolFolder, PlayerStubName(m.target, m.video), m.output, m.switches,
                   m.overwrite, m.inputs, owner);
}

bool MakerBatchLines(const std::string& toolFolder, const std::string& path,
                     const std::string& names, const MakerState& m,
                     std::vector<std::string>* lines) {
  lines->clear();
  lines->push_back(BatchCdLine(path));
  std::string stub = toolFolder + PlayerStubName(m.target, m.video) + ".exe";
  if (!m.batch) {
    lines->push_back(BatchMakerLine(stub, m.output, m.switches, m.overwrite, m.inputs));
    return true;
  }
  for (const std::string& movie : SelectionNames(names)) {
    // The program goes into the output folder under the movie's own file name.
    std::string out = m.output;
    // The folder C:\out gets a separator and takes a.ziv as C:\out\a.ziv, while a folder ending in
    // a backslash or a bare D: is used as it is.
    if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
    out += movie.substr(FilePartStart(movie));
    // On failure the lines gathered so far remain in the list, so the caller must look at the
    // result before using them.
    if (!DefaultOutputName(out, kExeKind)) return false;
    out = StripBaseFolder(out, path);
    lines->push_back(BatchMakerLine(stub, out, m.switches, m.overwrite, CommandName(movie)));
  }
  return true;
}
