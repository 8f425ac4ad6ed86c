// The frame, flush and close exports, and the thread count.
#include "encoder/writer/bgra_convert.h"
#include "encoder/writer/frame_queue.h"
#include "encoder/writer/movie_writer.h"
#include "encoder/video/worker_stage.h"
#include "encoder/writer/zivomake_record.h"
#include "util/qelfile_internal.h"

extern "C" void QELAPI ZivoMakePutVideo(ZivoMakeHandle* handle, uint32_t target, uint32_t maximum,
                                        uint32_t keyframe, const void* pixels) {
  if (!handle || !pixels) return;
  ZivoMakeRecord* r = MakeRecord(handle);
  FrameQueue& q = r->queue;
  if (r->pub.error || MakeCancelled(r) || q.count >= r->lookahead ||
      (uint64_t)r->pub.framesWritten + q.count >= r->pub.declaredFrames)
    return;
  // Only the planes the movie has: a slot may hold a buffer of a plane it lacks, swapped in
  // from the previous source, which nothing reads.
  uint8_t* slot[kEncoderPlanes];
  for (uint32_t p = 0; p < kEncoderPlanes; p++)
    slot[p] = EncoderPlanePresent(r->movieFlags, p) ? q.planes[q.count].plane[p] : nullptr;
  ConvertBgraToYuva(slot[PlaneAlpha], slot[PlaneY], slot[PlaneCr], slot[PlaneCb],
                    (const uint8_t*)pixels, r->pitch, r->geometry);
  QueueFrame(r, keyframe, target, maximum);
}

extern "C" uint32_t QELAPI ZivoMakeFlush(ZivoMakeHandle* handle) {
  if (!handle) return 0;
  return RewriteHeader(MakeRecord(handle), true, false) ? 1 : 0;
}

extern "C" uint64_t QELAPI ZivoMakeClose(ZivoMakeHandle* handle, uint32_t abort) {
  if (!handle) return 0;
  ZivoMakeRecord* r = MakeRecord(handle);
  if (!r->pub.error && !abort) {
    if (!MakeCancelled(r) && r->queue.count > 0) CompressQueuedFrames(r, true);
    // The last rewrite must happen, however long a flush on another thread holds the file.
    if (!r->pub.error) RewriteHeader(r, true, true);
    // A movie of no frames is no movie (the decoder refuses it): it must not replace the output.
    if (!r->pub.error && r->pub.framesWritten == 0) ReportMakeError(r, kNoFramesText);
  }
  for (uint32_t t = 0; t < r->trackCount; t++) FreeTrackState(&r->tracks[t]);

  uint64_t size;
  {
    std::lock_guard<std::recursive_mutex> hold(r->fileLock);
    size = QelFileSize(r->file);
    bool written = QelFileCloseChecked(r->file);
    r->file = nullptr;
    if (!written && !r->pub.error && !abort) ReportMakeError(r, kMovieWriteErrorText);
    if (r->pub.error || abort) {
      QelFileErase(r->pub.tempName);
    } else {
      MoveMovieOntoOutput(r->pub.outputName, r->pub.tempName, r->callback, &r->pub);
    }
  }
  bool failed = r->pub.error != 0;
  DestroyMakeRecord(r);
  return failed ? 0 : size;
}

extern "C" uint32_t QELAPI ZivoMakeSetMaxCPUs(uint32_t count) {
  TakeSystemThreadCount();
  uint32_t current = EncoderThreadCount();
  if (count >= 1 && count <= 32) SetEncoderThreadCount(count);
  return current;
}
