/*
 * Joins program paths, file names, switches and the owner handle into command lines, and the same
 * parts without folder and owner into lines for the batch editor. The builders differ mainly in
 * the order of the parts and in who quotes the names. They return the whole text without checking
 * its length; CommandLineFits is a separate test for the caller. The batch builders end in
 * TrimAsciiBlanks, so an empty last part leaves no trailing blank.
 */
#include "frontend/command_lines.h"

#include <stdio.h>

#include "frontend/selection.h"

const char kZivoPlayExe[] = "ZivoPlay.exe";
const char kKestrPlayExe[] = "KestrPlw.exe";

bool CommandLineFits(const std::string& line) { return line.size() <= kMaxCommandLineChars; }

namespace {

// The folder must already end in a separator, since nothing is put between it and the file name.
std::string Program(const std::string& folder, const std::string& exe) {
  return "\"" + folder + exe + "\"";
}
// The longest result, "/#-2147483648", is 13 characters and fits the 16-byte buffer with its zero.
std::string Owner(int32_t owner) {
  char s[16];
  snprintf(s, sizeof s, "/#%i", (int)owner);
  return s;
}
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string Slashless(const std::string& name) {
  std::string n = name;
  for (char& c : n)
    if (c == '/') c = '\\';
  return n;
}

}  // namespace

std::string WithoutOwnerSwitch(const std::string& command) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < command.size(); i++) {
    char c = command[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '/' && i + 1 < command.size() && command[i + 1] == '#') {
      size_t j = i + 2;
      while (j < command.size() && !IsNameBlank(command[j]) && command[j] != '/') j++;
      while (!out.empty() && IsNameBlank(out.back())) out.pop_back();
      i = j - 1;
      continue;
    }
    out += c;
  }
  return out;
}

// The offset goes inside the quotes so that it stays one argument with the name: "a.exe" with 4096
// gives "a.exe|4096", while offset 0 adds nothing.
std::string PlayerListEntry(const std::string& name, uint32_t offset) {
  if (offset == 0) return " " + Quoted(Slashless(name));
  char tail[16];
  snprintf(tail, sizeof tail, "|%u", (unsigned)offset);
  return " " + Quoted(Slashless(name) + tail);
}

std::string PlayerLine(const std::string& folder, const char* exe,
                       const std::vector<std::string>& names, int32_t owner) {
  std::string list;
  for (const std::string& n : names) list += PlayerListEntry(n, 0);
  return Program(folder, exe) + " " + list + " /! " + Owner(owner) + " ";
}

std::string AdvancedPlayerLine(const std::string& folder, const char* exe,
                               const std::string& names, const std::string& switches,
                               int32_t owner) {
  // A names text that starts with a quote already carries its own, and a second pair around it
  // would break the first name open.
  char q = (!names.empty() && names[0] == '"') ? ' ' : '"';
  return Program(folder, exe) + " " + q + names + q + " " + switches + " " + Owner(owner) + " ";
}

std::string StubListLine(const std::string& folder, const std::string& stub, int32_t owner) {
  return Program(folder, stub) + " /? " + Owner(owner);
}

std::string CompressorLine(const std::string& folder, const char* exe, const std::string& input,
                           const std::string& output, const std::string& switches,
                           const std::string& hint, int32_t owner) {
  std::string names = CommandName(input);
  // Without an output name the switches follow the input directly; CompressorCommand uses this for
  // a batch.
  if (!output.empty()) names += " " + CommandName(output);
  return Program(folder, exe) + " " + names + " " + switches + " " + hint + " " + Owner(owner);
}

std::string MixerLine(const std::string& folder, const char* exe, const std::string& movie,
                      const std::string& sound, const std::string& output,
                      const std::string& switches, int32_t owner) {
  return Program(folder, exe) + " " + Quoted(Slashless(movie)) + " " + Quoted(Slashless(sound)) +
         " " + Quoted(Slashless(output)) + " " + switches + " " + Owner(owner);
}

std::string ConverterLine(const std::string& folder, const std::string& input,
                          const std::string& output, const std::string& switches, int32_t owner) {
  return Program(folder, "ZivoConv.EXE") + " " + Quoted(Slashless(input)) + " " +
         Quoted(Slashless(output)) + " " + switches + " " + Owner(owner);
}

// The input names come last, so their number is open. The folder and ".exe" are added to the stub
// here, whereas BatchMakerLine takes the stub's path as given.
std::string MakerLine(const std::string& folder, const std::string& stub,
                      const std::string& output, const std::string& playerSwitches,
                      bool overwrite, const std::string& inputs, int32_t owner) {
  return Program(folder, "QEL2EXE.EXE") + " " + Quoted(folder + stub + ".exe") + " " +
         Quoted(Slashless(output)) + " " + Quoted(playerSwitches) + " " + (overwrite ? "/o" : "") +
         " " + Owner(owner) + " " + inputs;
}

// Zero is written out as well: "a.ziv" with offset 0 becomes "a.ziv|0", where PlayerListEntry
// would leave the offset away.
std::string AnalyzerLine(const std::string& folder, const std::string& name, uint32_t offset) {
  char tail[16];
  snprintf(tail, sizeof tail, "|%u", (unsigned)offset);
  return Program(folder, "QelAna.EXE") + " " + Quoted(Slashless(name) + tail);
}

std::string FileInfoLine(const std::string& folder, const std::string& name, int32_t owner) {
  return Program(folder, "QelInfo.EXE") + " " + Owner(owner) + " " + Quoted(Slashless(name));
}

std::string SystemInfoLine(const std::string& folder, int32_t owner) {
  return Program(folder, "QelSIw.EXE") + " " + Owner(owner);
}

std::string BatchEditorDefaultLine(const std::string& folder, int32_t owner) {
  return Program(folder, "QelBatch.EXE") + " " + Quoted(folder + "Default.qlst") + " " +
         Owner(owner) + " /D";
}

std::string BatchEditorOpenLine(const std::string& folder, const std::string& selection,
                                int32_t owner) {
  return Program(folder, "QelBatch.EXE") + " " + Quoted(Slashless(selection)) + " " + Owner(owner);
}

// The lower bound of 1 matters where char is signed: byte 0xE9 is then negative and would pass the
// upper test alone. A text of blanks only ends with a equal to b and gives an empty string.
std::string TrimAsciiBlanks(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && text[a] >= 1 && text[a] <= 0x20) a++;
  while (b > a && text[b - 1] >= 1 && text[b - 1] <= 0x20) b--;
  return text.substr(a, b - a);
}

// The path is not quoted even when it holds a blank: "D:/my clips" becomes "cd D:\my clips".
std::string BatchCdLine(const std::string& path) { return TrimAsciiBlanks("cd " + Slashless(path)); }

// names is inserted as it is, so it must already be in command form; BatchCompressorFileLine is
// the variant that runs its names through CommandName.
std::string BatchCompressorLine(const char* word, const std::string& names,
                                const std::string& switches, const std::string& hint) {
  return TrimAsciiBlanks(std::string(word) + " " + names + " " + switches + " " + hint);
}

std::string BatchCompressorFileLine(const char* word, const std::string& input,
                                    const std::string& output, const std::string& switches,
                                    const std::string& hint) {
  return TrimAsciiBlanks(std::string(word) + " " + CommandName(input) + " " + CommandName(output) +
                         " " + switches + " " + hint);
}

std::string BatchMixerLine(const char* word, const std::string& movie, const std::string& sound,
                           const std::string& output, const std::string& switches) {
  return TrimAsciiBlanks(std::string(word) + " " + CommandName(movie) + " " + CommandName(sound) +
                         " " + CommandName(output) + " " + switches);
}

std::string BatchConverterLine(const std::string& input, const std::string& output,
                               const std::string& switches) {
  return TrimAsciiBlanks("ZivoConv " + CommandName(input) + " " + CommandName(output) + " " +
                         switches);
}

// "/o " brings its own blank, so leaving it out does not leave a double blank before the inputs.
std::string BatchMakerLine(const std::string& stubPath, const std::string& output,
                           const std::string& playerSwitches, bool overwrite,
                           const std::string& inputs) {
  return TrimAsciiBlanks("Qel2Exe " + CommandName(stubPath) + " " + CommandName(output) + " " +
                         Quoted(playerSwitches) + " " + (overwrite ? "/o " : "") + inputs);
}
