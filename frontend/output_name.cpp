/*
 * Proposes an output name for an input name and a chosen output kind, and supplies the filter text
 * for the save dialog. Both name functions build the result in a copy and assign it only when it
 * fits, so a false return leaves the caller's name intact.
 */
#include "frontend/output_name.h"

#include "frontend/selection.h"

// Indexed directly by the kind number without a range check, so the order of the rows must follow
// the kind values.
const OutputKindInfo kOutputKindTable[kOutputKinds] = {
    {"ziv", "Zivo Video files (*.ziv)", "*.ziv"},
    {"ksx", "Kestrix Video files (*.ksx)", "*.ksx"},
    {"lst", "List files (*.lst)", "*.lst;*.list"},
    {"avi", "AVI files (*.avi)", "*.avi"},
    {"wav", "WAV files (*.wav)", "*.wav"},
    {"flc", "FLC files (*.flc)", "*.flc"},
    {"bmp", "BMP files (*.bmp)", "*.bmp"},
    {"gif", "GIF files (*.gif)", "*.gif"},
    {"jpg", "JPG files (*.jpg)", "*.jpg"},
    {"tga", "TGA files (*.tga)", "*.tga"},
    {"tif", "TIFF files (*.tif*)", "*.tif;*.tiff"},
    {"pcx", "PCX files (*.pcx)", "*.pcx"},
    {"png", "PNG files (*.png)", "*.png"},
    {"exe", "EXE files (*.exe)", "*.exe"},
};

std::string SaveFilter(int kind) {
  const OutputKindInfo& k = kOutputKindTable[kind];
  std::string f;
  for (const char* part : {k.description, k.patterns, "All files (*.*)", "*.*"}) {
    f += part;
    // Appended as a character because a zero inside a string literal would end it. The result
    // holds embedded zeros, so copy it by size, not as a C string.
    f += '\0';
  }
  f += '\0';
  return f;
}

namespace {
std::string WithNewPrefix(const std::string& name) {
  size_t at = FilePartStart(name);
  return name.substr(0, at) + "New_" + name.substr(at);
}
bool Fits(const std::string& s) { return s.size() <= kMaxNameChars; }
}  // namespace

bool DefaultOutputName(std::string& name, int kind) {
  std::string out = name;
  ReplaceExtension(out, kOutputKindTable[kind].extension);
  std::string plain;
  for (char c : out)
    if (c != '?') plain += c;
  // With kind "avi", "C:\a\clip.avi" would map to itself and overwrite the input, so it becomes
  // "C:\a\New_clip.avi". A name with "?" never gets here, since dropping the mark makes it shorter
  // or changes it.
  if (SameTextNoCase(plain, name)) plain = WithNewPrefix(name);
  if (!Fits(plain)) return false;
  name = plain;
  return true;
}

// Unlike DefaultOutputName, this keeps "?" in the name.
bool SaveChooserName(std::string& name, int kind) {
  std::string out = name;
  ReplaceExtension(out, kOutputKindTable[kind].extension);
  if (SameTextNoCase(out, name)) out = WithNewPrefix(name);
  if (!Fits(out)) return false;
  name = out;
  return true;
}
