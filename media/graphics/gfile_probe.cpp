// The probe: each kind tried in a fixed order on the caller's name, a bare name getting each
// kind's default extension in turn. The first kind that takes the file wins.
#include <string.h>

#include "media/graphics/gfile_kinds.h"
#include "media/graphics/gfile_extra.h"
#include "media/graphics/gfile_name.h"

namespace {

enum ProbeRule : uint32_t {
  kPlain = 0,
  kMustExistBare = 1,  // a bare name is tried only when the name with the extension exists
  kCallerName = 2,     // the caller's name as given, no extension added
  kExeOnly = 4,        // only names ending in the extension
  kStillAfterAvi = 8,  // not tried after an AVI stream that nothing decompresses
  kRawStep = 16,       // still tried after a sound file that the sound input refused
};

struct Probe {
  const char* extension;
  uint32_t rule;
  GFileProbeResult (*open)(GFileRecord* r, const char* name);
};

template <int Format>
GFileProbeResult Still(GFileRecord* r, const char* name) {
  return GFileProbeStill(r, name, Format) ? kProbeTaken : kProbeFailed;
}

template <bool (*F)(GFileRecord*, const char*)>
GFileProbeResult Plain(GFileRecord* r, const char* name) {
  return F(r, name) ? kProbeTaken : kProbeFailed;
}

// A file that starts as a WAV is taken by the sound input as blank frames, or else can only be
// raw frames.
GFileProbeResult ProbeWave(GFileRecord* r, const char* name) {
  if (!GFileIsWave(name)) return kProbeFailed;
  return GFileProbeSound(r, name) ? kProbeTaken : kProbeFailedOnlyRaw;
}

const Probe kProbes[] = {
    {".wav", kPlain, ProbeWave},
    {nullptr, kCallerName, Plain<GFileProbeFlic>},
    {".ksx", kPlain, Plain<GFileProbeKestrix>},
    {".ziv", kPlain, Plain<GFileProbeMovie>},
    {".exe", kExeOnly | kCallerName, Plain<GFileProbeProgram>},
    {".rla", kPlain, Plain<GFileProbeRla>},
    {".bmp", kPlain, Still<GFILE_KIND_BMP>},
    {".pcx", kPlain, Still<GFILE_KIND_PCX>},
    {".png", kPlain, Still<GFILE_KIND_PNG>},
    {".tga", kPlain, Still<GFILE_KIND_TGA>},
    {".avi", kMustExistBare, GFileProbeAvi},
    {".tif", kStillAfterAvi, Still<GFILE_KIND_TIF>},
    {".jpg", kStillAfterAvi, Still<GFILE_KIND_JPEG>},
    {".mov", kMustExistBare, Plain<GFileProbeQuickTime>},
    {".gif", kPlain, Still<GFILE_KIND_GIF>},
    {nullptr, kCallerName, Plain<GFileProbeSound>},
    {".raw", kRawStep, Plain<GFileProbeRaw>},
};

}  // namespace

bool GFileProbe(GFileRecord* r, char* probed, size_t probedSize) {
  const char* name = r->name;
  // A name with an extension names one file: it must be there.
  if (GFileExtension(name) && !GFileExists(name)) return false;
  bool bare = GFileExtension(name) == nullptr;
  bool skipStills = false, onlyRaw = false;
  for (const Probe& p : kProbes) {
    if ((p.rule & kStillAfterAvi) && skipStills) continue;
    if (onlyRaw && !(p.rule & kRawStep)) continue;
    if ((p.rule & kExeOnly) && !GFileExtensionIs(name, p.extension)) continue;
    const char* ext = (p.rule & kCallerName) ? nullptr : p.extension;
    if (!GFileWithExtension(probed, probedSize, name, ext)) continue;
    if ((p.rule & kMustExistBare) && bare && !GFileExists(probed)) continue;
    GFileProbeResult result = p.open(r, probed);
    if (result == kProbeTaken) return true;
    if (result == kProbeFailedSkipStills) skipStills = true;
    if (result == kProbeFailedOnlyRaw) onlyRaw = true;
  }
  return false;
}
