// File operations by name, and the log appender.
#include <string.h>

#include "util/qelfile_internal.h"

extern "C" int QELAPI QelFileErase(const char* name) { return name ? PlatFileErase(name) : 2; }

extern "C" int QELAPI QelFileRename(const char* newName, const char* oldName) {
  return newName && oldName ? PlatFileRename(newName, oldName) : 2;
}

// Opens the log for appending, creating it when missing; an existing log is never truncated.
extern "C" void QELAPI LogString(const char* name, const char* text) {
  if (!name || !text) return;
  QelFileHandle* f = QelFileOpenMode(1024, name, PlatOpenAlways);
  if (!f) return;
  uint64_t end = LearnSize(f);
  if (end != kSizeUnknown) QelFileSetPos(f, end);
  QelFilePut(f, text, (uint32_t)strlen(text));
  QelFileCloseChecked(f);
}
