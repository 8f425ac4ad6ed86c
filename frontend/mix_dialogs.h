// The two mixer dialogs ("ZIVOMIX" for video movies, "KESTRMIX" for older-format movies) as one
// family: which mixer a selection goes to, the movie and sound taken from it in either order,
// the switch tables, and the lines a run starts or queues.  Portable; the dialogs themselves are
// in mix_dialogs_win.cpp.
#ifndef FRONTEND_MIX_DIALOGS_H
#define FRONTEND_MIX_DIALOGS_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/file_kind.h"
#include "frontend/settings.h"
#include "frontend/tool_dialog.h"

enum { kMixSoundField = 500, kMixSoundBrowse = 501, kMixOutputField = 502, kMixOutputBrowse = 503 };

struct MixerInfo {
  const char* templateName;
  SwitchSlot slot;
  const char* defaultSwitches;
  const char* caption;          // with the movie
  FileKind movieKind;
  const char* tooManyNotice;
  const char* noMovieNotice;
  const char* noNameNotice;     // the dialog's, for an empty sound or output name
  int outputKind;
  const char* extension;
  const char* exe;
  const char* label;
  const char* batchWord;
  const char* helpCode;
  const char* saveTitle;
  const ToolDialogTable* table;
};
extern const MixerInfo kZivoMixer;
extern const MixerInfo kKestrMixer;
extern const char kMixerQuestion[];   // "Do you want to use the Zivo mixer ...?"

// True for the video mixer.  kinds: what every selected name probes as; ask is the question,
// true for Yes, put only when the selection holds movies of both kinds.
bool ChooseMixerOf(const std::vector<FileKind>& kinds, const std::function<bool()>& askZivo);

enum MixPick { kMixPicked, kMixNoName, kMixTooMany, kMixNoMovie };
// The movie and the sound from the selection's names: the first and the second, swapped when
// only the second is a movie of the mixer's kind.
MixPick PickMixNames(const MixerInfo& m, const std::vector<std::string>& names,
                     const std::function<FileKind(const std::string&)>& kindOf,
                     std::string* movie, std::string* sound);

struct MixerRun {
  std::string movie, sound, output;   // the three names of the run (each at most 255)
  std::string path;
};
std::string MixerCaption(const MixerInfo& m, const std::string& movie);
void FillMixer(const MixerInfo& m, const MixerRun& run, const std::string& switches,
               ToolDialogData* d);
// kBuildNoName when the output or the sound name is empty.
BuildOutcome BuildMixer(const MixerInfo& m, MixerRun* run, ToolDialogData* d, std::string* stored);

// The movie as the mixer takes it: a self-playing program's name, a bar and the movie offset.
std::string MixerMovieArgument(const std::string& movie, uint32_t offset);
std::string MixerCommand(const MixerInfo& m, const std::string& toolFolder, const MixerRun& run,
                         const std::string& movieArgument, const std::string& switches,
                         int32_t owner);
std::vector<std::string> MixerBatchLines(const MixerInfo& m, const MixerRun& run,
                                         const std::string& movieArgument,
                                         const std::string& switches);

#endif
