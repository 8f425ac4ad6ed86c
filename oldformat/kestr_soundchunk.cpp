// Sound of the current frame, per track: plain PCM copied out, Huffman-coded chunks decompressed,
// transform-coded chunks through the movie format's audio decoder (see kestr_transform.h). No
// chunk ever writes past the capacity the caller gives.
#include <string.h>

#include "include/qelutil.h"
#include "oldformat/kestr_internal.h"
#include "oldformat/kestr_sound.h"
#include "oldformat/kestr_transform.h"

namespace {

const KestrTransformCodec* g_codec = nullptr;
uint32_t* g_soundScratch = nullptr;  // shared by every handle; one chunk is decoded at a time

// The track the bits select, or -1.
int TrackOf(uint32_t trackBits) {
  for (int k = 0; k < KestrTrackCount; k++) {
    if (trackBits & (0x2000u << k)) return k;
  }
  return -1;
}

bool IsTransform(uint32_t word) { return (word & (KestrTrackDct | KestrTrackFft)) != 0; }

// The chunk of the selected track in the current frame, with its track word; null when none.
const uint8_t* ChunkOf(const KestrHandle* h, uint32_t trackBits, uint32_t* word, uint32_t* bytes) {
  int k = TrackOf(trackBits);
  if (k < 0 || h->readError || !h->header.trackWords[k] || !h->chunks.sound[k]) return nullptr;
  *word = h->header.trackWords[k];
  *bytes = h->chunks.soundBytes[k];
  return h->chunks.sound[k];
}

// A compressed chunk's decoded size, or 0 for one that holds no sound.
uint32_t DecodedSize(const uint8_t* chunk) {
  uint32_t u = KestrLoad32(chunk + 4);
  return u == 0xFFFFFFFFu ? 0 : u;
}

void* TrackDecoder(KestrHandle* h, int k, uint32_t word) {
  if (!h->trackDecoders[k] && g_codec) {
    h->trackDecoders[k] = g_codec->create(word & KestrTrackRateMask,
                                          (word & KestrTrackStereo) ? 2 : 1,
                                          (word & KestrTrackDct) ? 1 : 0);
    if (h->trackDecoders[k]) h->codec = g_codec;
  }
  return h->trackDecoders[k];
}

// Decodes frame after frame until the decoded size is reached, the data ends or the capacity
// is full.
uint32_t DecodeTransform(KestrHandle* h, void* dec, const uint8_t* chunk, uint32_t bytes,
                         uint8_t* dst, uint32_t capacity) {
  const uint32_t want = DecodedSize(chunk);
  const uint8_t* p = chunk + 8;
  const uint8_t* end = chunk + bytes;
  uint32_t written = 0;
  while (written < want && p < end) {
    const uint8_t* ready = nullptr;
    const uint8_t* next = nullptr;
    int32_t n = h->codec->decode(dec, p, end, &ready, &next);
    if (n < 0 || next <= p || next > end) {
      h->state |= KestrSoundDamaged;
      break;
    }
    uint32_t take = (uint32_t)n;
    if (take > capacity - written) {
      take = capacity - written;
      h->state |= KestrSoundDamaged;
    }
    memcpy(dst + written, ready, take);
    written += take;
    if (written == capacity) break;
    p = next;
  }
  if (written < want && p >= end) h->state |= KestrSoundDamaged;
  return written;
}

}  // namespace

void KestrSetTransformCodec(const KestrTransformCodec* codec) { g_codec = codec; }
const KestrTransformCodec* KestrGetTransformCodec() { return g_codec; }

void KestrFreeTrackDecoders(KestrHandle* h) {
  for (int k = 0; k < KestrTrackCount; k++) {
    if (h->trackDecoders[k] && h->codec) h->codec->destroy(h->trackDecoders[k]);
    h->trackDecoders[k] = nullptr;
  }
}

void KestrFreeSoundScratch() {
  qelfree(g_soundScratch);
  g_soundScratch = nullptr;
}

uint32_t KestrSoundChunkSize(KestrHandle* h, uint32_t trackBits) {
  if (!h) return 0;
  uint32_t word = 0, bytes = 0;
  const uint8_t* chunk = ChunkOf(h, trackBits, &word, &bytes);
  if (!chunk) return 0;
  if (!(word & KestrTrackCompressed)) return bytes - 4;
  uint32_t u = DecodedSize(chunk);
  if (u == 0) return 0;
  if (IsTransform(word)) {
    int k = TrackOf(trackBits);
    void* dec = TrackDecoder(h, k, word);
    if (!dec) return 0;
    uint32_t extra = h->codec->frameBytes(dec);
    return u > 0xFFFFFFFFu - extra ? 0xFFFFFFFFu : u + extra;
  }
  return KestrCompressedSize(chunk + 8, bytes - 8, u);
}

uint32_t KestrSoundChunk(KestrHandle* h, void* dst, uint32_t capacity, uint32_t trackBits) {
  if (!h || !dst) return 0;
  uint32_t word = 0, bytes = 0;
  const uint8_t* chunk = ChunkOf(h, trackBits, &word, &bytes);
  if (!chunk) return 0;
  uint8_t* out = (uint8_t*)dst;
  if (!(word & KestrTrackCompressed)) {
    uint32_t n = bytes - 4;
    if (n > capacity) {
      n = capacity;
      h->state |= KestrSoundDamaged;
    }
    memcpy(out, chunk + 4, n);
    return n;
  }
  uint32_t u = DecodedSize(chunk);
  if (u == 0) return 0;
  if (IsTransform(word)) {
    void* dec = TrackDecoder(h, TrackOf(trackBits), word);
    return dec ? DecodeTransform(h, dec, chunk, bytes, out, capacity) : 0;
  }
  if (!g_soundScratch) {
    g_soundScratch = (uint32_t*)qelmalloc(KestrSoundScratchBytes);
    if (!g_soundScratch) return 0;
  }
  bool damaged = false;
  uint32_t n = KestrDecompressAudio(chunk + 8, bytes - 8, u, g_soundScratch, out, capacity, &damaged);
  if (damaged) h->state |= KestrSoundDamaged;
  return n;
}
