#include "media/avi/avi_library.h"

#include <windows.h>
#include <vfw.h>
#include <string.h>

#include "platform/plat.h"

void AviLibraryStart() {
  // A function-local static: the first caller runs the start, any caller beside it waits for it.
  static const bool started = (AVIFileInit(), true);
  (void)started;
}

bool IsAviForm(const char* name) {
  PlatFile f = PlatFileOpen(name, PlatOpenRead);
  if (f == PLAT_NO_FILE) return false;
  uint8_t head[12];
  uint32_t done = 0;
  bool ok = PlatFileRead(f, head, 12, &done) && done == 12 && memcmp(head, "RIFF", 4) == 0 &&
            memcmp(head + 8, "AVI ", 4) == 0;
  PlatFileClose(f);
  return ok;
}
