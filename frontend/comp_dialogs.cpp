/*
 * Describes the dialogs of two compressors as tables and turns their controls into command lines
 * or batch lines. FillCompressor puts switches and an output name into the dialog data;
 * BuildCompressor reads them back, leaving the output name in the run and handing the switches to
 * StoreSwitches. CompressorCommand and CompressorBatchLines use that run, so they come after the
 * build. What differs between the compressors comes from their CompressorInfo records, apart from
 * one test on the table in FillCompressor.
 */
#include "frontend/comp_dialogs.h"

#include "frontend/command_lines.h"
#include "frontend/output_name.h"
#include "frontend/selection.h"

namespace {

// "ZIVOCOMP", in build order.
const SwitchRow kZivoRows[] = {
    {kRowDataRate, 'd', {503, 506, 504, 507, 0}, nullptr, 400000, 0},
    {kRowPeak, 'm', {523, 525, 524, 526}, nullptr, 3, 0},
    {kRowFlag, 'o', {502}, nullptr, 0, 0},
    {kRowAudioLevel, 'l', {529, 511}, nullptr, 4, 0},
    {kRowText, 'p', {508}, "8", 0, 0},
    {kRowText, '{', {583}, "", 0, 0},
    {kRowText, '}', {587}, "", 0, 0},
    {kRowText, '[', {593}, "", 0, 0},
    {kRowText, ']', {595}, "", 0, 0},
    {kRowText, ':', {585}, "", 0, 0},
    {kRowNonZero, '~', {599}, nullptr, 0, 0},
    {kRowDeinterlace, ';', {589, 590, 591}, nullptr, 0, 0},
    {kRowText, 'f', {509}, "", 0, 0},
    {kRowText, 'a', {522}, "", 0, 0},
    {kRowText, 'j', {570}, "", 0, 0},
    {kRowText, 'k', {510}, "", 0, 0},
    {kRowZivoScaling, 'z', {572}, nullptr, 0, 0},
    {kRowZivoCombo, 'i', {513, 571}, nullptr, 0, 0},
    {kRowText, 'x', {517}, "", 0, 0},
    {kRowText, 'y', {518}, "", 0, 0},
    {kRowText, 'w', {519}, "", 0, 0},
    {kRowText, 'h', {520}, "", 0, 0},
    {kRowText, '(', {578}, "", 0, 0},
    {kRowText, ')', {580}, "", 0, 0},
    {kRowText, 's', {515}, "", 0, 0},
    {kRowText, 'e', {516}, "", 0, 0},
    {kRowHint, 0, {521}, nullptr, 0, 0},
    {kRowText, 'r', {559}, "", 0, 0},
    {kRowSoundFormat, 'b', {561, 562, 563, 564}, nullptr, 0, 'c'},
};
// The id lists end with 0 and the list of lists with nullptr. No count goes with them, unlike the
// rows, so the end marks must stay. The Kestrix toggles use this same list, since both dialogs
// give their sound formats the same ids.
const int kZivoSoundFormats[] = {561, 562, 563, 564, 0};
const int kZivoLines[] = {589, 590, 0};
const int* const kZivoToggles[] = {kZivoSoundFormats, kZivoLines, nullptr};
// 528, 581 and 540 are the caption controls set below, listed with the input controls so that one
// rule covers both. In the Kestrix table 528 and 540 belong to the 'q' and 't' rows, so the two
// lists cannot be swapped.
const int kZivoAudio[] = {511, 559, 561, 562, 563, 564, 528, 581, 540, 0};
const EnableRule kZivoEnable[] = {{529, kZivoAudio}, {0, nullptr}};
const ControlCaption kZivoCaptions[] = {
    {528, "Compress level (0=perceptually lossless, 4=barely lossy, 99=very lossy):"},
    {581, "Convert to rate (11025, etc):"},
    {540, "Convert to what sound format:"},
    {0, nullptr}};
// The string repeats the letters of the rows in another order ('o' comes first), with the 'c' that
// the sound format row carries as its second letter. The hint row has letter 0 and no place in it.
// A changed row letter has to be changed here too.
const ToolDialogTable kZivoTable = {kZivoRows, sizeof kZivoRows / sizeof kZivoRows[0],
                                    "odmlp{}[]:~;fajkzixywh()serbc", kZivoToggles, kZivoEnable,
                                    kZivoCaptions};

// "KSXCOMP", in build order.
const SwitchRow kKestrRows[] = {
    {kRowDataRate, 'n', {503, 506, 504, 507, 505}, nullptr, 250000, 0},
    {kRowPeak, 'm', {523, 525, 524, 526}, nullptr, 3, 0},
    {kRowFlag, 'o', {502}, nullptr, 0, 0},
    {kRowCodecLevel, 'l', {587, 576, 511}, nullptr, 0, 0},
    {kRowText, 'v', {508}, "8", 0, 0},
    {kRowText, 'f', {509}, "", 0, 0},
    {kRowText, 'a', {522}, "", 0, 0},
    {kRowText, 'j', {570}, "", 0, 0},
    {kRowText, 'k', {510}, "", 0, 0},
    {kRowChoice, 'p', {513, 514}, nullptr, 1, 0},
    {kRowText, 'x', {517}, "", 0, 0},
    {kRowText, 'y', {518}, "", 0, 0},
    {kRowText, 'w', {519}, "", 0, 0},
    {kRowText, 'h', {520}, "", 0, 0},
    {kRowText, '(', {578}, "", 0, 0},
    {kRowText, ')', {580}, "", 0, 0},
    {kRowText, '{', {589}, "", 0, 0},
    {kRowText, '}', {595}, "", 0, 0},
    {kRowText, '[', {596}, "", 0, 0},
    {kRowText, ']', {594}, "", 0, 0},
    {kRowText, ':', {593}, "", 0, 0},
    {kRowNonZero, '~', {699}, nullptr, 0, 0},
    {kRowDeinterlace, ';', {597, 598, 599}, nullptr, 0, 0},
    {kRowText, 's', {515}, "", 0, 0},
    {kRowText, 'e', {516}, "", 0, 0},
    {kRowHint, 0, {521}, nullptr, 0, 0},
    {kRowText, 'r', {559}, "", 0, 0},
    {kRowSoundFormat, 'b', {561, 562, 563, 564}, nullptr, 0, 'c'},
    {kRowText, 'q', {528}, "", 0, 0},
    {kRowText, 'i', {530}, "", 0, 0},
    {kRowText, '$', {532}, "", 0, 0},
    {kRowText, 'u', {534}, "", 0, 0},
    {kRowPalette, '&', {583, 584, 585}, nullptr, 0, 0},
    {kRowChoice, 'd', {536, 537, 538}, nullptr, 0, 0},
    {kRowChoice, 't', {540, 541, 542}, nullptr, 0, 0},
    {kRowKestrScaling, 'z', {544, 545, 546}, nullptr, 0, 0},
};
// These are the ids of the 'p' row; the 'z' row has 544 to 546.
const int kKestrScaling[] = {513, 514, 0};
const int kKestrLines[] = {597, 598, 0};
const int* const kKestrToggles[] = {kZivoSoundFormats, kKestrLines, kKestrScaling, nullptr};
const int kKestrAudio[] = {511, 559, 561, 562, 563, 564, 590, 591, 0};
const EnableRule kKestrEnable[] = {{587, kKestrAudio}, {0, nullptr}};
const ControlCaption kKestrCaptions[] = {
    {590, "Compression level (0=perceptually lossless, 4=barely lossy, 99=very lossy):"},
    {591, "Convert to:  frequency (11025, etc):"},
    {0, nullptr}};
// Letters and ids mean different things in the two tables: 'd' is the data rate there and a choice
// here, and 587 is a text field there and the first control of the 'l' row here.
const ToolDialogTable kKestrTable = {kKestrRows, sizeof kKestrRows / sizeof kKestrRows[0],
                                     "onmlvfajkpxywh(){}[]:~;serbcqi$u&dtz", kKestrToggles,
                                     kKestrEnable, kKestrCaptions};

// A colon counts as well because "D:" plus a name means the current folder of that drive; a
// backslash after it would name the root instead.
bool EndsInSeparator(const std::string& s) {
  return !s.empty() && (s.back() == '\\' || s.back() == ':');
}

}  // namespace

const char* const kZivoScalingItems[6] = {
    "No scaling", "2x height doubled", "2x height interlaced", "2x width doubled",
    "2x width & height doubled", "2x width & height interlaced"};

// The values are matched to members by position, so both records have to keep the struct's order.
const CompressorInfo kZivoCompressor = {
    "ZIVOCOMP", kZivoCompSwitches, "", "Zivo Compressor - %s ...", 0, ".ziv", "Zivo.EXE",
    "Zivo Compressor", "Zivo", "&Zivo", "cwz", "Choose the output Zivo filename...", &kZivoTable};
const CompressorInfo kKestrCompressor = {
    "KSXCOMP", kKestrCompSwitches, "/l104", "Kestrix Compressor - %s ...", 1, ".ksx",
    "Kestr.EXE", "Kestrix Compressor", "Kestr", "&Kestr", "cwk",
    "Choose the output Kestrix filename...", &kKestrTable};

std::string CompressorCaption(const CompressorInfo& c, const std::string& names) {
  return DialogCaption(c.caption, names);
}

// FillSwitches runs first, so what is set below has the last word. In a batch the output field
// shows the folder run.path and control 1 is disabled; otherwise it shows a name derived from the
// input, or nothing when none can be made.
void FillCompressor(const CompressorInfo& c, const CompressorRun& run, const std::string& switches,
                    ToolDialogData* d) {
  FillSwitches(*c.table, switches, d);
  std::string output = run.path;
  if (!run.batch) {
    output = run.input;
    if (!DefaultOutputName(output, c.outputKind)) output.clear();
  }
  Control(d->controls, kCompOutputField).text = output;
  Control(d->controls, kCompOutputBox).text =
      run.batch ? " &Output directory info: " : " &Output file info: ";
  Control(d->controls, 1).text = c.runCaption;
  Control(d->controls, 1).enabled = !run.batch;
  // No row fills or builds the ring-frame box (its switch is the outside compressor's): a box
  // that did nothing when ticked is shown disabled instead.
  if (c.table == &kKestrTable) Control(d->controls, kCompRingFrame).enabled = false;
}

BuildOutcome BuildCompressor(const CompressorInfo& c, CompressorRun* run, ToolDialogData* d,
                             std::string* stored) {
  std::string output = TrimAsciiBlanks(Control(d->controls, kCompOutputField).text);
  bool named = !output.empty();
  // FindExtension returning the length means there is no extension: "clip" becomes "clip.ziv" for
  // Zivo, while "clip.avi" stays. In a batch the text is a folder and gets none.
  if (named && !run->batch && FindExtension(output) == output.size()) output += c.extension;
  run->output = output;
  std::string built;
  bool fits = BuildSwitches(*c.table, d, &built);
  BuildOutcome r = StoreSwitches(built, fits, named, stored);
  // The length is tested with the added extension, and a failure from StoreSwitches is reported in
  // preference to a long name.
  return (r == kBuildDone && output.size() > kMaxNameChars) ? kBuildNameTooLong : r;
}

// An empty path gives no switch at all; "C:\h.txt" gives /@"*C:\h.txt".
std::string HintSwitch(const std::string& hintPath) {
  return hintPath.empty() ? std::string() : "/@\"*" + hintPath + "\"";
}

std::string CompressorCommand(const CompressorInfo& c, const std::string& toolFolder,
                              const CompressorRun& run, const std::string& switches,
                              const std::string& hintSwitch, int32_t owner) {
  return CompressorLine(toolFolder, c.exe, run.input, run.batch ? std::string() : run.output,
                        switches, hintSwitch, owner);
}

// The cd line comes first, then one line for a single run or one per name in a batch, so three
// names give four lines. names is not read outside a batch.
std::vector<std::string> CompressorBatchLines(const CompressorInfo& c, const CompressorRun& run,
                                              const std::vector<std::string>& names,
                                              const std::string& switches,
                                              const std::string& hintSwitch) {
  std::vector<std::string> lines{BatchCdLine(run.path)};
  if (!run.batch) {
    std::string text = CommandName(run.input) + " " + CommandName(run.output);
    lines.push_back(BatchCompressorLine(c.batchWord, text, switches, hintSwitch));
    return lines;
  }
  for (const std::string& name : names) {
    // The name's file part: a selected name with a folder of its own would otherwise make a
    // path inside the output folder that cannot exist ("D:\out\C:\in\a.avi").
    std::string output = run.output;
    if (!EndsInSeparator(output)) output += '\\';
    output += name.substr(FilePartStart(name));
    // One name without a usable output gives an empty list, not a partial job; SendBatchJob sends
    // nothing for an empty list.
    if (!DefaultOutputName(output, c.outputKind)) return {};
    // The output can lose the folder run.path because the cd line at the front makes the editor
    // work there.
    output = StripBaseFolder(output, run.path);
    lines.push_back(BatchCompressorFileLine(c.batchWord, name, output, switches, hintSwitch));
  }
  return lines;
}
