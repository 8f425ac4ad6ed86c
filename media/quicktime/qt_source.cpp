// The two byte sources of the movie library: a file through the buffered file of the utility
// core, and a memory image.
#include <string.h>

#include "include/qelutil.h"
#include "media/quicktime/qt_movie.h"

namespace {

bool FileRead(void* context, uint64_t offset, void* dst, uint32_t count) {
  QelFileHandle* f = (QelFileHandle*)context;
  QelFileSetPos(f, offset);  // returns the position before the move
  return QelFileGet(f, dst, count) == count;
}

void FileClose(void* context) { QelFileClose((QelFileHandle*)context); }

struct MemoryImage {
  const uint8_t* data;
  uint64_t size;
};

bool MemoryRead(void* context, uint64_t offset, void* dst, uint32_t count) {
  const MemoryImage* m = (const MemoryImage*)context;
  if (offset > m->size || count > m->size - offset) return false;
  memcpy(dst, m->data + offset, count);
  return true;
}

void MemoryClose(void* context) { qelfree(context); }

}  // namespace

bool QtOpenFileSource(const char* name, QtSource* out) {
  // Unbuffered: samples are read whole into the reader's own buffers.
  QelFileHandle* f = QelFileOpen(0, name, QELFILE_READ);
  if (!f) return false;
  *out = QtSource{f, QelFileSize(f), FileRead, FileClose};
  return true;
}

QtSource QtMemorySource(const uint8_t* data, uint64_t size) {
  MemoryImage* m = (MemoryImage*)qelmalloc(sizeof(MemoryImage));
  if (!m) return QtSource{nullptr, 0, nullptr, nullptr};
  m->data = data;
  m->size = size;
  return QtSource{m, size, MemoryRead, MemoryClose};
}
