#include "media/quicktime/qt_open.h"

#include <string.h>

#include "include/qelutil.h"
#include "media/quicktime/qt_state.h"

bool QtOpenNamedMovie(const char* name, QtMovie* movie) {
  if (!QtStartUp() || !name) return false;
  // The full path in a 256-byte buffer, as the path routines take it; a longer name is refused
  // rather than cut (a cut name could open another file).
  char path[256];
  size_t n = strlen(name);
  if (n >= sizeof path) return false;
  memcpy(path, name, n + 1);
  ExpandFileName(path);
  QtSource source;
  if (!QtOpenFileSource(path, &source)) return false;
  return QtOpenMovie(source, movie);
}

void* QtAllocRecord(uint32_t size) {
  void* r = qelmalloc(size);
  if (r) memset(r, 0, size);
  return r;
}

void QtFreeRecord(void* record, uint32_t size) {
  if (!record) return;
  memset(record, 0, size);
  qelfree(record);
}

bool QtOpenReader(const char* name, uint32_t recordSize, uint32_t partSize, void** record,
                  void** part) {
  *record = QtAllocRecord(recordSize);
  *part = QtAllocRecord(partSize);
  if (*record && *part && QtOpenNamedMovie(name, (QtMovie*)*part)) return true;
  QtFreeRecord(*record, recordSize);
  QtFreeRecord(*part, partSize);
  return false;
}
