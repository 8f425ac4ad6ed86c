// Until the media layer's crash guard joins the build the guarded calls are plain calls; the
// crash reports are already in their final form.
#include "media/graphics/gfile_guard.h"

namespace {

// Indexed by GFileGuardPlace, so the order must follow the enum. Skipping and reading share a text
// but have separate entries, and so separate flags.
const char* const kWarnings[kGFileGuardPlaces] = {
    "Crashed while reading this Kestrix file (possibly corrupted)!!\n\nThe Qelsuite will attempt "
    "to work around the crash.",
    "Crashed while reading this Kestrix file (possibly corrupted)!!\n\nThe Qelsuite will attempt "
    "to work around the crash.",
    "Crashed while reading this Zivo file (possibly corrupted)!!\n\nThe Qelsuite will attempt to "
    "work around the crash.",
    "Crashed while reading this Zivo file (possibly corrupted)!!\n\nThe Qelsuite will attempt to "
    "work around the crash.",
    "Crashed while reading this RLA file (possibly corrupted)!!\n\nThe Qelsuite will attempt to "
    "work around the crash.",
    "Windows crashed while reading this AVI file (possibly corrupted)!!\n\nThe Qelsuite will "
    "attempt to work around the crash.",
    "QuickTime crashed while reading this file (possibly corrupted)!!\n\nThe Qelsuite will "
    "attempt to work around the crash.",
    "Crashed while reading this file (possibly corrupted)!!\n\nThe Qelsuite will attempt to work "
    "around the crash.",
};

// Kept for the process and not for each record: a second damaged file of the same kind does not
// repeat the long warning.
bool g_warned[kGFileGuardPlaces];

}  // namespace

// This body returns 1 whenever it returns at all, so callers do not reach their branch for 0.
int GFileGuardedCall(void (*fn)(void*), void* context) {
  fn(context);
  return 1;
}

void GFileReportCrash(GFileGuardPlace place, StatusCallback callback) {
  if (!g_warned[place]) {
    // Set before the callback is tested, so a crash reported without a callback still uses up the
    // warning.
    g_warned[place] = true;
    if (callback) callback(kWarnings[place], 4);
  }
  // Unlike the warning, this message is sent again for later crashes at the same place.
  if (place != kGFileGuardKestrixRead && callback) callback("Crash while reading input file...", 0);
}
