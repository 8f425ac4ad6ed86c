/*
 * Implements both audio mixers with one set of functions, each driven by a MixerInfo record that
 * holds what differs between them. A selection first chooses the mixer and is then split into
 * movie and sound. FillMixer puts these and the stored switches into the dialog's controls, and
 * BuildMixer reads the controls back into the run and builds the switch text. The finished run
 * becomes either a command line or a pair of batch lines. File probing and the user's question
 * come in as callbacks, so this code opens no window itself.
 */
#include "frontend/mix_dialogs.h"

#include "frontend/command_lines.h"
#include "frontend/output_name.h"
#include "frontend/selection.h"

namespace {

// Both mixers' rows in build order; they differ in the level row only.
#define QEL_MIX_ROWS(level)                                              \
  {kRowFlag, 'o', {504}, nullptr, 0, 0},                                 \
  {kRowFlag, 'p', {509}, nullptr, 0, 0},                                 \
  level,                                                                 \
  {kRowText, 't', {506}, "", 0, 0},                                      \
  {kRowText, 'f', {508}, "", 0, 0},                                      \
  {kRowText, 'n', {507}, "", 0, 0},                                      \
  {kRowText, 'r', {514}, "", 0, 0},                                      \
  {kRowMixFormat, 'b', {516, 517, 518, 519}, nullptr, 0, 'c'},           \
  {kRowText, 'd', {520}, "", 0, 0},                                      \
  {kRowText, 's', {511}, "", 0, 0},                                      \
  {kRowText, 'e', {512}, "", 0, 0},                                      \
  {kRowText, 'i', {510}, "", 0, 0},                                      \
  {kRowText, 'k', {513}, "", 0, 0},                                      \
  {kRowChoice, 'y', {522, 523, 524, 525, 526}, nullptr, 1, 0}

// The SwitchRow parentheses are needed: the preprocessor splits macro arguments at commas inside
// braces, but not inside parentheses.
const SwitchRow kZivoMixRows[] = {QEL_MIX_ROWS(SwitchRow({kRowText, 'l', {505}, "4", 0, 0}))};
const SwitchRow kKestrMixRows[] = {
    QEL_MIX_ROWS(SwitchRow({kRowCodecLevel, 'l', {0, 576, 505}, nullptr, 0, 0}))};
#undef QEL_MIX_ROWS

// Control numbers of one group, ended by 0; the list of groups below ends with a null pointer.
const int kConversions[] = {516, 517, 518, 519, 0};
const int kInputFormats[] = {522, 523, 524, 525, 526, 0};
const int* const kMixToggles[] = {kConversions, kInputFormats, nullptr};
// Names the letter of each row in the macro, plus the c that the b row carries as its second
// letter. Both mixers share it, which works because their level rows both use l.
const char kMixFillOrder[] = "olpfntrbcdyisek";
// The row count is computed from the array, so it follows when a row is added.
const ToolDialogTable kZivoMixTable = {kZivoMixRows, sizeof kZivoMixRows / sizeof kZivoMixRows[0],
                                       kMixFillOrder, kMixToggles, nullptr, nullptr};
const ToolDialogTable kKestrMixTable = {kKestrMixRows,
                                        sizeof kKestrMixRows / sizeof kKestrMixRows[0],
                                        kMixFillOrder, kMixToggles, nullptr, nullptr};

}  // namespace

const char kMixerQuestion[] = "Do you want to use the Zivo mixer (hit No for the Kestrix Mixer)?";

// Filled by position. A new member of MixerInfo needs its value at the same place in both records,
// and two neighbouring texts in the wrong order would still compile.
const MixerInfo kZivoMixer = {
    "ZIVOMIX", kZivoMixSwitches, "", "Zivo Audio Mixer - %s ...", kKindZivo,
    "You have selected too many files - highlight just a Zivo file and/or a sound file.",
    "You didn't select a Zivo or Kestrix file to mix.",
    "No input sound filename and/or output Zivo filename chosen.", 0, ".ziv", "ZivoMix.EXE",
    "Zivo Mixer", "ZivoMix", "maz", "Choose the output Zivo filename...", &kZivoMixTable};
const MixerInfo kKestrMixer = {
    "KESTRMIX", kKestrMixSwitches, "/l104", "Kestrix Audio Mixer - %s ...", kKindKestrix,
    "You have selected too many files - highlight just a Kestrix file and/or a sound file.",
    "You didn't select a Kestrix file to mix from.",
    "No input sound filename and/or output Kestrix filename chosen.", 1, ".ksx", "KestrMix.EXE",
    "Kestrix Mixer", "KestrMix", "mak", "Choose the output Kestrix filename...", &kKestrMixTable};

// A selection without Kestrix movies, even an empty one or a lone sound file, goes to the Zivo
// mixer. Kestrix movies alone give false without a question, because the && stops before askZivo
// is called.
bool ChooseMixerOf(const std::vector<FileKind>& kinds, const std::function<bool()>& askZivo) {
  bool video = false, older = false;
  for (FileKind k : kinds) {
    video = video || k == kKindZivo;
    older = older || k == kKindKestrix;
  }
  if (!older) return true;
  return video && askZivo();
}

// The first name wins if both are movies of the mixer's kind; the second then serves as the sound.
// For the Zivo mixer, a.wav and b.ziv are swapped, so b.ziv becomes the movie. With no name or too
// many, the outputs are not touched.
MixPick PickMixNames(const MixerInfo& m, const std::vector<std::string>& names,
                     const std::function<FileKind(const std::string&)>& kindOf,
                     std::string* movie, std::string* sound) {
  if (names.empty() || names[0].empty()) return kMixNoName;
  if (names.size() > 2) return kMixTooMany;
  *movie = names[0];
  *sound = names.size() > 1 ? names[1] : std::string();
  if (kindOf(*movie) == m.movieKind) return kMixPicked;
  // The second name is probed only when the first is not a fitting movie.
  if (sound->empty() || kindOf(*sound) != m.movieKind) return kMixNoMovie;
  movie->swap(*sound);
  return kMixPicked;
}

std::string MixerCaption(const MixerInfo& m, const std::string& movie) {
  return DialogCaption(m.caption, movie);
}

void FillMixer(const MixerInfo& m, const MixerRun& run, const std::string& switches,
               ToolDialogData* d) {
  FillSwitches(*m.table, switches, d);
  Control(d->controls, kMixSoundField).text = run.sound;
  std::string output = run.movie;
  // If no default can be made from the movie's name the field stays empty, and BuildMixer then
  // reports the output name as missing.
  if (!DefaultOutputName(output, m.outputKind)) output.clear();
  Control(d->controls, kMixOutputField).text = output;
}

// Stores the trimmed names in the run whatever the outcome, so a caller has to check the result
// before using them.
BuildOutcome BuildMixer(const MixerInfo& m, MixerRun* run, ToolDialogData* d, std::string* stored) {
  std::string output = TrimAsciiBlanks(Control(d->controls, kMixOutputField).text);
  // FindExtension returns the text's length when there is no extension. With the Zivo mixer, out
  // becomes out.ziv, while out.avi stays as typed.
  if (!output.empty() && FindExtension(output) == output.size()) output += m.extension;
  std::string sound = TrimAsciiBlanks(Control(d->controls, kMixSoundField).text);
  run->output = output;
  run->sound = sound;
  std::string built;
  bool fits = BuildSwitches(*m.table, d, &built);
  BuildOutcome r = StoreSwitches(built, fits, !output.empty() && !sound.empty(), stored);
  // Only a successful outcome is replaced, so a missing name or a switch problem is reported
  // first. The length checked includes any extension added above.
  if (r == kBuildDone && (output.size() > kMaxNameChars || sound.size() > kMaxNameChars))
    return kBuildNameTooLong;
  return r;
}

// An offset of 0 means a plain movie file and adds nothing; demo.exe with offset 4096 gives
// demo.exe|4096.
std::string MixerMovieArgument(const std::string& movie, uint32_t offset) {
  return offset ? movie + "|" + std::to_string(offset) : movie;
}

std::string MixerCommand(const MixerInfo& m, const std::string& toolFolder, const MixerRun& run,
                         const std::string& movieArgument, const std::string& switches,
                         int32_t owner) {
  // The movie comes from movieArgument and not from run.movie, which lacks the offset of a
  // self-playing program.
  return MixerLine(toolFolder, m.exe, movieArgument, run.sound, run.output, switches, owner);
}

std::vector<std::string> MixerBatchLines(const MixerInfo& m, const MixerRun& run,
                                         const std::string& movieArgument,
                                         const std::string& switches) {
  // The order matters: the folder change has to run first for relative names in the mixer line to
  // be found.
  return {BatchCdLine(run.path),
          BatchMixerLine(m.batchWord, movieArgument, run.sound, run.output, switches)};
}
