// The mixer dialogs "ZIVOMIX" and "KESTRMIX", the choice between them and their runs, over the
// shared procedure.
#include <windows.h>

#include "frontend/batch_link.h"
#include "frontend/choosers.h"
#include "frontend/front_state.h"
#include "frontend/help.h"
#include "frontend/launch.h"
#include "frontend/mix_dialogs.h"
#include "frontend/selection.h"
#include "frontend/tool_dialog_win.h"
#include "frontend/tool_dialogs.h"

namespace {

struct MixSession {
  const MixerInfo* info;
  MixerRun run;
};

// The cast holds only because RunMixer stores a MixSession in context before the shared procedure
// can call one of these callbacks.
MixSession* Of(ToolDialogSession* s) { return (MixSession*)s->context; }
std::string& Switches(const MixerInfo* m) { return Front().settings.switches[m->slot]; }

// Everything shown is derived again from the session and the stored switches, so a changed movie
// name also reaches the caption.
void Fill(ToolDialogSession* s) {
  MixSession* m = Of(s);
  FillMixer(*m->info, m->run, Switches(m->info), &s->data);
  s->caption = MixerCaption(*m->info, m->run.movie);
}

// BuildMixer gets pointers to the run and to the stored switches themselves, not to copies, so
// what it puts there is what RunMixer reads once the dialog has ended.
BuildOutcome Build(ToolDialogSession* s) {
  MixSession* m = Of(s);
  return BuildMixer(*m->info, &m->run, &s->data, &Switches(m->info));
}

void Defaults(ToolDialogSession* s) { Switches(Of(s)->info) = Of(s)->info->defaultSwitches; }

// Returns true for the two browse buttons it handles itself and false for every other id, which
// tells the shared procedure that the command was not taken here.
bool Command(ToolDialogSession* s, int id) {
  MixSession* m = Of(s);
  if (id == kMixSoundBrowse) {
    ChooseMixSound(s->dialog);
    return true;
  }
  if (id == kMixOutputBrowse) {
    std::string name = FieldText(s, kMixOutputField);
    // An empty extension still leaves the dot: "C:\a\clip.avi" becomes "C:\a\clip.", and a name
    // without an extension gains a dot.
    ReplaceExtension(name, "");
    if (ChooseSaveFile(&name, m->info->outputKind, m->info->saveTitle, s->dialog)) {
      // The field is written only after a confirmed choice, so cancelling the chooser leaves the
      // old output name.
      FieldText(s, kMixOutputField) = name;
      ShowToolDialog(s);
    }
    return true;
  }
  return false;
}

void RunMixer(const MixerInfo& info, HWND owner, const std::string& selection) {
  MixSession m;
  m.info = &info;
  m.run.path = Front().settings.path;
  std::string movie, sound;
  auto kindOf = [](const std::string& name) { return ProbeAndReport(name, true).kind; };
  // Only kMixPicked goes on with movie and sound filled in; the other three outcomes end with a
  // notice before the dialog opens.
  switch (PickMixNames(info, SelectionNames(selection), kindOf, &movie, &sound)) {
    case kMixPicked: break;
    case kMixNoName: DialogNotice(owner, kNoFileNotice); return;
    case kMixTooMany: DialogNotice(owner, info.tooManyNotice); return;
    case kMixNoMovie: DialogNotice(owner, info.noMovieNotice); return;
  }
  // This can rewrite the names through the pointers, so it must come before the length check
  // below.
  AskTreatAsSequence(&movie);
  if (!sound.empty()) AskTreatAsSequence(&sound);
  if (movie.size() > kMaxNameChars || sound.size() > kMaxNameChars) {
    DialogNotice(owner, kNameTooLongNotice);
    return;
  }
  m.run.movie = movie;
  m.run.sound = sound;

  ToolDialogSession s;
  s.templateName = info.templateName;
  s.table = info.table;
  s.noNameNotice = info.noNameNotice;
  s.helpCode = info.helpCode;
  // The mixer is recognised by address, so info must be kKestrMixer itself; a copy of it would get
  // the Zivo FAQ.
  s.faq = &info == &kKestrMixer ? OpenKestrFaq : OpenZivoFaq;
  // The session points at a local, which holds because RunToolDialog returns before m goes out of
  // scope.
  s.context = &m;
  s.fill = Fill;
  s.build = Build;
  s.defaults = Defaults;
  s.command = Command;
  int end = RunToolDialog(&s, owner);
  if (end != IDOK && end != kIdToolBatch) return;

  // The movie is probed again here, on the name the run holds after the dialog, and the argument
  // gets its own length check because it need not equal the name.
  std::string movieArgument =
      MixerMovieArgument(m.run.movie, ProbeFileKind(m.run.movie, true).program.offset);
  if (movieArgument.size() > kMaxNameChars) {
    DialogNotice(owner, kNameTooLongNotice);
    return;
  }
  const std::string& switches = Switches(&info);
  if (end == IDOK) {
    // This changes the current directory for the whole process and nothing here sets it back; an
    // empty path leaves it alone.
    if (!m.run.path.empty()) SetCurrentDirectoryA(m.run.path.c_str());
    LaunchTool(MixerCommand(info, Front().toolFolder, m.run, movieArgument, switches,
                            OwnerValue(owner)),
               info.label);
    return;
  }
  SendBatchJob(MixerBatchLines(info, m.run, movieArgument, switches));
}

}  // namespace

// Works on the control's text, not on the session's data. A cancelled chooser or a name over 255
// characters leaves the control as it was.
void ChooseMixSound(HWND dialog) {
  char text[kNameBufferSize] = "";
  GetDlgItemTextA(dialog, kMixSoundField, text, sizeof text);
  std::string name = text;
  if (ChooseOpenFiles(3, &name, "Choose the input sound filename...", dialog)) {
    if (name.size() > kMaxNameChars) DialogNotice(dialog, kNameTooLongNotice);
    else SetDlgItemTextA(dialog, kMixSoundField, name.c_str());
  }
}

// True means the Zivo mixer. The question is handed over as a callback, so the message box appears
// only if ChooseMixerOf calls it, and Yes stands for Zivo.
bool ChooseMixer(const std::string& selection) {
  std::vector<FileKind> kinds;
  for (const std::string& name : SelectionNames(selection))
    kinds.push_back(ProbeFileKind(name, true).kind);
  return ChooseMixerOf(kinds, [] {
    return MessageBoxA(Front().frame, kMixerQuestion, "Zivo or Kestrix Mixer",
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
  });
}

void RunZivoMixDialog(HWND owner, const std::string& selection) {
  RunMixer(kZivoMixer, owner, selection);
}

void RunKestrMixDialog(HWND owner, const std::string& selection) {
  RunMixer(kKestrMixer, owner, selection);
}

void RunMixerChoice(HWND owner) {
  std::string selection;
  if (!ReadSelection(&selection)) return;
  if (ChooseMixer(selection)) RunZivoMixDialog(owner, selection);
  else RunKestrMixDialog(owner, selection);
}
