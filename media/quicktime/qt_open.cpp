#include "media/quicktime/qt_open.h"

#include <string.h>

#include "media/quicktime/qt_state.h"

namespace {

void* AllocRecord(uint32_t size) {
  void* r = qelmalloc(size);
  if (r) memset(r, 0, size);
  return r;
}

}  // namespace

bool QtNamedSource(const char* name, QtSource* source) {
  if (!QtStartUp() || !name) return false;
  // The full path in a 256-byte buffer, as the path routines take it; a longer name is refused
  // rather than cut (a cut name could open another file).
  char path[256];
  size_t n = strlen(name);
  if (n >= sizeof path) return false;
  memcpy(path, name, n + 1);
  ExpandFileName(path);
  return QtOpenFileSource(path, source);
}

bool QtOpenReader(QtSource source, uint32_t recordSize, uint32_t partSize, void** record,
                  void** part) {
  *record = AllocRecord(recordSize);
  *part = AllocRecord(partSize);
  if (*record && *part) {
    if (QtOpenMovie(source, (QtMovie*)*part)) return true;  // closes the source when it fails
  } else if (source.close) {
    source.close(source.context);
  }
  QtFreeRecord(*record, recordSize);
  QtFreeRecord(*part, partSize);
  return false;
}

void QtFreeRecord(void* record, uint32_t size) {
  if (!record) return;
  memset(record, 0, size);
  qelfree(record);
}
