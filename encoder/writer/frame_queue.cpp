// Budgets are worked out in 64 bits: a caller may give targets up to 2^32 - 1 per frame (an
// "unlimited" frame), and 64 of them must neither wrap the window's sum nor the carry.
#include "encoder/writer/frame_queue.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "encoder/writer/movie_writer.h"
#include "encoder/video/band_histogram.h"
#include "encoder/video/block_ops.h"
#include "encoder/video/plane_model.h"
#include "encoder/video/worker_stage.h"
#include "include/qelutil.h"

namespace {

enum WriteOutcome { FrameWritten, FrameStopped, FrameFailed };

const uint32_t kChangeThreshold = 2;

uint32_t Saturate32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)v; }

size_t PlaneBytes(const ZivoMakeRecord* r, uint32_t p) {
  return (size_t)EncoderPlaneWidth(r->geometry, p) * EncoderPlaneHeight(r->geometry, p);
}

// The bytes of plane[from, to) that count toward the complexity, added to histogram: every one
// (previous null) or those that changed by more than threshold; returns how many.
uint32_t CountComplexity(const uint8_t* plane, const uint8_t* previous, size_t from, size_t to,
                         uint32_t threshold, uint32_t histogram[256]) {
  if (previous)
    return Dsp().countChanged(plane + from, previous + from, to - from, threshold, histogram);
  // Four bytes a step into four histograms of their own: a flat picture's bytes, one after
  // another into one count, would each wait for the one before.
  uint32_t counts[4][256] = {};
  size_t i = from;
  for (; i + 4 <= to; i += 4) {
    counts[0][plane[i]]++;
    counts[1][plane[i + 1]]++;
    counts[2][plane[i + 2]]++;
    counts[3][plane[i + 3]]++;
  }
  for (; i < to; i++) counts[0][plane[i]]++;
  for (uint32_t v = 0; v < 256; v++) histogram[v] += counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
  return (uint32_t)(to - from);
}

// The planes are counted in stretches side by side, then each plane's stretches added up.
const uint32_t kComplexityBands = 8;

struct ComplexityStage {
  const uint8_t* plane[kEncoderPlanes];
  const uint8_t* previous[kEncoderPlanes];  // null on a keyframe
  size_t bytes[kEncoderPlanes];
  BandHistogram band[kEncoderPlanes * kComplexityBands];
};

void ComplexityWorker(const void* params, uint32_t k) {
  const ComplexityStage& s = *(const ComplexityStage*)params;
  uint32_t i = k / kComplexityBands, b = k % kComplexityBands;
  BandHistogram& band = const_cast<BandHistogram&>(s.band[k]);
  memset(band.histogram, 0, sizeof band.histogram);
  band.counted = CountComplexity(s.plane[i], s.previous[i], s.bytes[i] * b / kComplexityBands,
                               s.bytes[i] * (b + 1) / kComplexityBands, kChangeThreshold,
                               band.histogram);
}

// How hard the frame in the slot looks: the entropy of its planes (half as much again for a
// keyframe, which cannot lean on its predecessor), or of what changed since the frame before.
uint32_t SlotComplexity(const ZivoMakeRecord* r, uint32_t slot) {
  const FrameQueue& q = r->queue;
  const uint8_t* const* planes = q.planes[slot].plane;
  const uint8_t* const* previous = slot == 0 ? r->video.previousSource : q.planes[slot - 1].plane;
  ComplexityStage* s = (ComplexityStage*)qelmalloc(sizeof(ComplexityStage));
  uint64_t sum = 0;
  uint32_t count = 0;
  for (uint32_t p = 0; p < kEncoderPlanes; p++) {
    if (!EncoderPlanePresent(r->movieFlags, p)) continue;
    size_t bytes = PlaneBytes(r, p);
    if (!s) {  // counted here, in one stretch
      sum += q.keyframe[slot]
                 ? PlaneEntropy(planes[p], bytes)
                 : ChangedPixelEntropy(planes[p], bytes, previous[p], kChangeThreshold);
      continue;
    }
    s->plane[count] = planes[p];
    s->previous[count] = q.keyframe[slot] ? nullptr : previous[p];
    s->bytes[count++] = bytes;
  }
  if (s) {
    RunStage(ComplexityWorker, s, count * kComplexityBands);
    for (uint32_t i = 0; i < count; i++) {
      uint32_t histogram[256];
      uint32_t total =
          AddBandHistograms(s->band + i * kComplexityBands, kComplexityBands, histogram);
      sum += total ? EntropyBytes(histogram, total) : 0;
    }
    qelfree(s);
  }
  if (q.keyframe[slot]) sum = sum * 3 / 2;
  return Saturate32(sum);
}

// a x b / c for the running ratio of coded to PCM bytes; values past 32 bits (only after
// gigabytes of sound) are scaled down together first, which keeps the ratio.
uint64_t SoundShare(uint64_t pcm, uint64_t bytesOut, uint64_t pcmIn) {
  while (bytesOut > 0xFFFFFFFFu || pcmIn > 0xFFFFFFFFu) {
    bytesOut >>= 1;
    pcmIn >>= 1;
  }
  if (pcmIn == 0) return 0;
  return ScaleBytes(pcm, (uint32_t)bytesOut, (uint32_t)pcmIn);
}

// The sound the frames from h on will carry, estimated from each track's ratio so far.
uint64_t SoundEstimate(const ZivoMakeRecord* r, uint32_t framesAhead) {
  uint64_t sum = 0;
  for (uint32_t t = 0; t < r->trackCount; t++) {
    const ZivoTrackState& s = r->tracks[t];
    uint64_t due = ScaleBytes((uint64_t)framesAhead * s.bytesPerSecond, r->rateDenominator,
                              r->rateNumerator);
    uint64_t pcm = std::min(s.remaining, due);
    sum += std::min(SoundShare(pcm, s.bytesOut, s.pcmIn), (uint64_t)1 << 48);
  }
  return sum;
}

// The least budget that pays for every block's type symbol, from the models' current prices.
uint64_t ModelFloor(const ZivoMakeRecord* r) {
  const VideoGeometry& g = r->geometry;
  uint64_t luma = (uint64_t)g.codedWidth * g.codedHeight;
  uint64_t chroma = (uint64_t)g.chromaWidth * g.chromaHeight;
  uint64_t yn = (luma >> 8) + (luma >> 6), cn = (chroma >> 8) + (chroma >> 6);
  const PlaneModel* m = r->video.model;
  uint64_t bits = (uint64_t)m[PlaneY].TypeCost * yn;
  if (!(r->movieFlags & FileGrey)) bits += ((uint64_t)m[PlaneCr].TypeCost + m[PlaneCb].TypeCost) * cn;
  if (r->movieFlags & FileAlpha) bits += (uint64_t)m[PlaneAlpha].TypeCost * yn;
  return bits * 2 / 2048;
}

// The frame's packet: the sound of every track, then alpha and Y with their length words, then
// the chroma planes. Under the file lock, so a flush sees either none or all of it.
WriteOutcome WriteFramePacket(ZivoMakeRecord* r, const FramePlaneResult& planes, bool keyframe,
                              uint64_t* cost) {
  const char* failure = nullptr;
  bool full = false;
  char text[160];
  {
    std::lock_guard<std::recursive_mutex> hold(r->fileLock);
    QelFileHandle* f = r->file;
    uint32_t frame = r->pub.framesWritten;
    uint64_t start = QelFileGetPos(f);
    uint64_t bound = start + 8 + (uint64_t)planes.bytes[PlaneY] + planes.bytes[PlaneAlpha] +
                     planes.bytes[PlaneCr] + planes.bytes[PlaneCb];
    for (uint32_t t = 0; t < r->trackCount; t++)
      bound += AudioPacketBound(r->tracks[t], frame, r->rateNumerator, r->rateDenominator);
    if (bound > r->fileLimit) {
      // The index cannot point past 4 GB: the movie ends with the frames it has.
      full = true;
      r->video.cancel.store(1);
      snprintf(text, sizeof text,
               "The Zivo file has reached the largest size the format can hold, so it ends after "
               "frame %u.",
               frame);
      failure = text;
    } else {
      bool coded = true;
      for (uint32_t t = 0; t < r->trackCount; t++)
        coded &= WriteAudioPacket(f, &r->tracks[t], frame, r->rateNumerator, &r->pub,
                                  r->rateDenominator);
      uint64_t afterSound = QelFileGetPos(f);
      if (r->movieFlags & FileAlpha) {
        QelFilePut32(f, planes.bytes[PlaneAlpha] + 4);
        QelFilePutNB(f, r->video.output[PlaneAlpha], planes.bytes[PlaneAlpha]);
      }
      QelFilePut32(f, planes.bytes[PlaneY] + 4);
      QelFilePutNB(f, r->video.output[PlaneY], planes.bytes[PlaneY]);
      if (!(r->movieFlags & FileGrey)) {
        QelFilePutNB(f, r->video.output[PlaneCr], planes.bytes[PlaneCr]);
        QelFilePutNB(f, r->video.output[PlaneCb], planes.bytes[PlaneCb]);
      }
      uint64_t end = QelFileGetPos(f);
      if (end - start > r->largestFrame) r->largestFrame = (uint32_t)(end - start);
      // The first frame's sound lead is not the picture's to pay for.
      *cost = frame == 0 ? end - afterSound : end - start;
      r->pub.fileBytes = (uint32_t)QelFileSize(f);
      if (!coded) {
        failure = "Out of memory!";
      } else if (f->writeError) {
        failure = kMovieWriteErrorText;
      } else {
        // The start entry (the previous frame's end) gets this frame's keyframe bit only now, so
        // that the index never marks a frame that is not yet in the file.
        r->index[frame] = (uint32_t)start | (keyframe ? 1u : 0u);
        r->index[frame + 1] = (uint32_t)end;
        r->pub.framesWritten = frame + 1;
      }
    }
  }
  if (!failure) return FrameWritten;
  // A movie that ends there keeps its frames; one without any frame is no movie.
  if (full && r->pub.framesWritten > 0) {
    if (r->callback) r->callback(ZIVO_ERROR, &r->pub, failure);
    return FrameStopped;
  }
  ReportMakeError(r, failure);
  return FrameFailed;
}

// After n frames left the queue: the last of them becomes the previous source of the complexity
// estimate, and the lists move down, the freed plane buffers going to the end.
void MoveQueue(ZivoMakeRecord* r, uint32_t n) {
  FrameQueue& q = r->queue;
  for (uint32_t p = 0; p < kEncoderPlanes; p++)
    std::swap(r->video.previousSource[p], q.planes[n - 1].plane[p]);
  uint32_t slots = r->lookahead;
  std::rotate(q.target, q.target + n, q.target + slots);
  std::rotate(q.maximum, q.maximum + n, q.maximum + slots);
  std::rotate(q.keyframe, q.keyframe + n, q.keyframe + slots);
  std::rotate(q.complexity, q.complexity + n, q.complexity + slots);
  std::rotate(q.planes, q.planes + n, q.planes + slots);
  q.count -= n;
}

}  // namespace

uint32_t PlaneEntropy(const uint8_t* plane, size_t bytes) {
  uint32_t histogram[256] = {};
  uint32_t total = CountComplexity(plane, nullptr, 0, bytes, 0, histogram);
  return EntropyBytes(histogram, total);
}

uint32_t ChangedPixelEntropy(const uint8_t* plane, size_t bytes, const uint8_t* previous,
                             uint32_t threshold) {
  uint32_t histogram[256] = {};
  uint32_t total = CountComplexity(plane, previous, 0, bytes, threshold, histogram);
  return total ? EntropyBytes(histogram, total) : 0;
}

void QueueFrame(ZivoMakeRecord* r, uint32_t keyframe, uint32_t target, uint32_t maximum) {
  FrameQueue& q = r->queue;
  uint32_t slot = q.count;
  q.target[slot] = target;
  q.maximum[slot] = maximum;
  bool asked = keyframe != 0, forced = false;
  if (r->keyInterval != 0) forced = --r->keyCountdown <= 0;
  if (asked || forced) r->keyCountdown = r->keyInterval;
  // The movie's first frame is always a keyframe: nothing before it holds a picture, and a player
  // that loops starts over from it with the last frame still in its buffers.
  bool first = r->pub.framesWritten == 0 && slot == 0;
  q.keyframe[slot] = asked || forced || first ? 1 : 0;
  q.complexity[slot] = SlotComplexity(r, slot);
  q.count++;
  bool last = (uint64_t)r->pub.framesWritten + q.count >= r->pub.declaredFrames;
  if (q.count >= r->lookahead || last) CompressQueuedFrames(r, last);
}

void CompressQueuedFrames(ZivoMakeRecord* r, bool all) {
  FrameQueue& q = r->queue;
  if (q.count == 0) return;
  const uint32_t n = all ? q.count : 1;
  uint64_t targets = 0, remainingComplexity = 0;
  for (uint32_t i = 0; i < q.count; i++) {
    targets += q.target[i];
    remainingComplexity += q.complexity[i];
  }
  int64_t window = q.carry + (int64_t)targets;
  uint32_t done = 0;
  for (uint32_t h = 0; h < n; h++) {
    r->pub.progressFrame = r->pub.framesWritten;
    ReportMakeProgress(r, "Compressing");

    uint64_t sound = SoundEstimate(r, q.count - h);
    uint64_t budget = window > 0 && (uint64_t)window > sound ? (uint64_t)window - sound : 0;
    budget = std::min<uint64_t>(budget, 0xFFFFFFFFu);
    budget = remainingComplexity ? budget * q.complexity[h] / remainingComplexity
                                 : budget / q.count;
    for (uint32_t p = 0; p < kEncoderPlanes; p++) UpdatePlaneModel(&r->video.model[p]);
    budget = std::max<uint64_t>(budget, q.target[h] / 10);
    budget = std::max<uint64_t>(budget, ModelFloor(r));
    budget = std::min<uint64_t>(budget, q.maximum[h]);

    const uint8_t* const* planes = q.planes[h].plane;
    FramePlanes source = {{planes[0], planes[1], planes[2], planes[3]}};
    FramePlaneResult result;
    if (!r->compressPlanes(&r->video, source, (uint32_t)budget, q.keyframe[h] != 0,
                           q.complexity[h], &result)) {
      ReportMakeError(r, "Out of memory!");
      if (done > 0) MoveQueue(r, done);
      return;
    }
    uint64_t cost = 0;
    WriteOutcome outcome = WriteFramePacket(r, result, q.keyframe[h] != 0, &cost);
    if (outcome != FrameWritten) {
      // A frame that failed or did not fit is not the previous source of anything.
      if (done > 0) MoveQueue(r, done);
      return;
    }
    window -= (int64_t)cost;
    q.carry += (int64_t)q.target[h] - (int64_t)cost;
    remainingComplexity -= q.complexity[h];
    done++;
    if (r->observer) r->observer(r->observerContext, &r->video, r->pub.framesWritten - 1);
    if (MakeCancelled(r)) break;
  }
  MoveQueue(r, done);
  if (q.carry > (int64_t)targets) q.carry = (int64_t)targets;
  if (q.carry < -(int64_t)targets) q.carry = -(int64_t)targets;
  PeriodicRewrite(r);
}
