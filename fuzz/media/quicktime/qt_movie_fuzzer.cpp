// The movie library on arbitrary bytes: both readers open the image from memory and read what
// they offer, pictures (all of a short movie, a goto to the middle) and sound (the first blocks,
// a goto to the middle).
#include <stddef.h>
#include <stdint.h>

#include "media/quicktime/qt_open.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QtMovieReader* r = QtMovieReaderOpen(QtMemorySource(data, size));
  if (r) {
    uint32_t n = r->frames < 40 ? r->frames + 1 : 40;
    for (uint32_t i = 0; i < n; i++) QTFileGet(r);
    QTFileGoto(r, r->frames / 2);
    QTFileGet(r);
    QTFileGoto(r, 0xFFFFFFFFu);
    QTFileGet(r);
    QTFileClose(r);
  }
  QtSoundReader* s = QtSoundReaderOpen(QtMemorySource(data, size), 1);
  if (s) {
    static uint8_t buf[16384];
    for (int i = 0; i < 8; i++) QTSFileGet(s, buf, sizeof buf);
    QTSFileGoto(s, (int32_t)((uint64_t)s->duration * 500 / (s->sampleRate ? s->sampleRate : 1)));
    QTSFileGet(s, buf, 1000);
    QTSFileGet(s, buf, 7);
    QTSFileClose(s);
  }
  return 0;
}
