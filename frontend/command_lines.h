// Every command line that the front end starts a program with, and every batch line it hands to
// the batch editor.  The program path is always quoted (a tool folder with a blank would let a
// program planted at a prefix of it run instead); names go in through CommandName (forward
// slashes turned into backslashes, quoted when they hold a blank) unless a format quotes them
// itself.  "/#" and the owner window's handle close the line for every program with an owner.
// The builders return whole lines; a caller refuses, with a notice, a line that does not fit.
#ifndef FRONTEND_COMMAND_LINES_H
#define FRONTEND_COMMAND_LINES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// The longest command line a program can be started with (the terminator not counted).
constexpr size_t kMaxCommandLineChars = 32766;
bool CommandLineFits(const std::string& line);

// File names of the programs that the front end starts, as the lines name them.
extern const char kZivoPlayExe[];      // "ZivoPlay.exe"
extern const char kKestrPlayExe[];     // "KestrPlw.exe"

// The command without "/#" and its value (and the blanks before it): what Shift+Run shows.
std::string WithoutOwnerSwitch(const std::string& command);

// Play button: "<player> <list> /! /#owner " where the list is " \"name\"" per name.
std::string PlayerLine(const std::string& folder, const char* exe,
                       const std::vector<std::string>& names, int32_t owner);
// A name list as PlayerLine and the advanced player take it: a blank and the name in quotes per
// name; with an offset (a self-playing program) the quotes hold "name|offset".
std::string PlayerListEntry(const std::string& name, uint32_t offset);
// Advanced player dialogs: "<player> %c%s%c <switches> /#owner " (the quotes become blanks when
// the names text starts with a double quote).
std::string AdvancedPlayerLine(const std::string& folder, const char* exe,
                               const std::string& names, const std::string& switches,
                               int32_t owner);
// Switch listing of a player stub: "<folder><stub> /? /#owner".
std::string StubListLine(const std::string& folder, const std::string& stub, int32_t owner);
// Compressors ("Zivo.EXE", "Kestr.EXE"): "<exe> <in [out]> <switches> <hint> /#owner".
std::string CompressorLine(const std::string& folder, const char* exe, const std::string& input,
                           const std::string& output, const std::string& switches,
                           const std::string& hint, int32_t owner);
// Mixers ("ZivoMix.EXE", "KestrMix.EXE"): movie (with "|offset" for a self-playing program),
// sound and output each in quotes, then the switches.
std::string MixerLine(const std::string& folder, const char* exe, const std::string& movie,
                      const std::string& sound, const std::string& output,
                      const std::string& switches, int32_t owner);
std::string ConverterLine(const std::string& folder, const std::string& input,
                          const std::string& output, const std::string& switches, int32_t owner);
// Self-playing program maker: stub path, output, the player switches in quotes, "/o" or
// nothing, "/#owner " and then the input names.
std::string MakerLine(const std::string& folder, const std::string& stub,
                      const std::string& output, const std::string& playerSwitches,
                      bool overwrite, const std::string& inputs, int32_t owner);
std::string AnalyzerLine(const std::string& folder, const std::string& name, uint32_t offset);
std::string FileInfoLine(const std::string& folder, const std::string& name, int32_t owner);
std::string SystemInfoLine(const std::string& folder, int32_t owner);
std::string BatchEditorDefaultLine(const std::string& folder, int32_t owner);
std::string BatchEditorOpenLine(const std::string& folder, const std::string& selection,
                                int32_t owner);

// Batch lines: the same commands without the folder and the owner, starting with the tool's
// command word, trimmed of ASCII blanks only (a trailing non-ASCII letter of a name is kept).
std::string BatchCdLine(const std::string& path);
// "Zivo"/"Kestr" with the names text (one or more names, already in command form).
std::string BatchCompressorLine(const char* word, const std::string& names,
                                const std::string& switches, const std::string& hint);
std::string BatchCompressorFileLine(const char* word, const std::string& input,
                                    const std::string& output, const std::string& switches,
                                    const std::string& hint);
// "ZivoMix"/"KestrMix": movie, sound and output each in command form, then the switches.
std::string BatchMixerLine(const char* word, const std::string& movie, const std::string& sound,
                           const std::string& output, const std::string& switches);
std::string BatchConverterLine(const std::string& input, const std::string& output,
                               const std::string& switches);
std::string BatchMakerLine(const std::string& stubPath, const std::string& output,
                           const std::string& playerSwitches, bool overwrite,
                           const std::string& inputs);
// Trims bytes 1 to 0x20 at both ends (not 0x80 to 0xFF).
std::string TrimAsciiBlanks(const std::string& text);

#endif
