// Reports through the caller's callback, and the hooks tests use.
#include "encoder/writer/zivomake_record.h"

#include <string.h>

// Reports go out through the caller's one callback. Every error sets pub.error, which stops
// further frames, while a nonzero answer to a progress report sets the flag MakeCancelled reads.
void ReportMakeError(ZivoMakeRecord* r, const char* text) {
  r->pub.error = 1;
  if (r->errorReported) return;
  r->errorReported = 1;
  if (r->callback) r->callback(ZIVO_ERROR, &r->pub, text);
}

void ReportMakeProgress(ZivoMakeRecord* r, const char* text) {
  if (r->callback && r->callback(ZIVO_PROGRESS, &r->pub, text) != 0) r->video.cancel.store(1);
}

void ZivoMakeObserveFrames(ZivoMakeHandle* h, MakeFrameObserver observer, void* context) {
  ZivoMakeRecord* r = MakeRecord(h);
  r->observer = observer;
  r->observerContext = context;
}

void ZivoMakeSetFileLimit(ZivoMakeHandle* h, uint64_t limit) { MakeRecord(h)->fileLimit = limit; }

void ZivoMakeUsePlaneCompressor(ZivoMakeHandle* h, MakePlaneCompressor compress) {
  MakeRecord(h)->compressPlanes = compress;
}

void DestroyMakeRecord(ZivoMakeRecord* r) {
  for (uint32_t t = 0; t < r->trackCount; t++) FreeTrackState(&r->tracks[t]);
  r->trackCount = 0;
  VideoEncoderStateRelease(&r->video);
  // The record was built by placement new, so its destructor must be called by hand, after the
  // tracks and video state that lie in the same block are released.
  r->~ZivoMakeRecord();
  memset((void*)r, 0, sizeof *r);
  qelfree(r);
}
