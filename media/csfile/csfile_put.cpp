// CSFilePut: one chunk for the next bytes of sound. Raw PCM, or the differences between samples
// coded with four 8-bit trees (low bits dropped where the error stays within the threshold), or
// frames of the transform audio coder. Each chunk starts with its length (filled in at the end)
// and ends on a multiple of 4 bytes.
#include <string.h>

#include <vector>

#include "encoder/audio/audio_encoder.h"
#include "media/csfile/csfile_internal.h"

namespace {

// The most symbols one tree may take before its counts are scaled down: with the counts' total
// at most this (plus one per symbol) no code can pass 30 bits.
const uint64_t kMaxTreeTotal = 1000000;
// The most bytes one chunk takes from the sound (about six minutes of 44.1 kHz stereo 16-bit):
// a frame's share never comes near it, and a larger request would only ask for memory.
const uint32_t kMaxChunkRequest = 0x4000000;

struct Format {
  bool sixteen, stereo;
  uint32_t frameBytes;
};

inline uint32_t Sample(const uint8_t* p, const Format& f, uint32_t channel) {
  if (f.sixteen) return (uint32_t)p[2 * channel] | (uint32_t)p[2 * channel + 1] << 8;
  return p[channel];
}

// The coded difference of one sample against the prediction p (both k-bit), and p moved on.
inline uint32_t Choose(uint32_t* p, uint32_t s, const Format& f, uint32_t mask, uint32_t threshold) {
  const uint32_t wrap = f.sixteen ? 0xFFFF : 0xFF;
  uint32_t d = (s - *p) & wrap;
  uint32_t m = d & mask;
  int32_t error;
  if (f.sixteen) {
    error = (int32_t)(int16_t)(uint16_t)((*p + m) & wrap) - (int32_t)(int16_t)(uint16_t)s;
  } else if (!f.stereo) {
    error = (int32_t)((*p + m) & wrap) - (int32_t)s;
  } else {
    error = (int32_t)(*p + m) - (int32_t)s;  // 8-bit stereo: without wrapping
  }
  if (error < 0) error = -error;
  uint32_t chosen = (uint32_t)error > threshold ? d : m;
  *p = (*p + chosen) & wrap;
  return chosen;
}

// Tree of a channel's byte: mono 8-bit 0; 16-bit mono 0, 1; 8-bit stereo 0, 1; 16-bit stereo
// left 0, 1 and right 2, 3.
inline uint32_t TreeOf(const Format& f, uint32_t channel, uint32_t byte) {
  return f.sixteen ? 2 * channel + byte : channel;
}

// Keeps a tree's counts within kMaxTreeTotal (every used symbol keeps a count).
void LimitCounts(HuffTree* t) {
  uint64_t total = 0;
  for (uint32_t v = 0; v < 256; v++) total += t->codes[v];
  if (total <= kMaxTreeTotal) return;
  for (uint32_t v = 0; v < 256; v++) {
    if (!t->codes[v]) continue;
    uint64_t c = t->codes[v] * kMaxTreeTotal / total;
    t->codes[v] = c ? (uint32_t)c : 1;
  }
}

void PutBits(QelFileHandle* f, uint32_t v, uint32_t n) { QelFilePutBits(f, v, n); }

void DifferenceStream(CSFileRecord* r, const uint8_t* pcm, uint32_t bytes, const Format& f) {
  QelFileHandle* out = r->output;
  const uint32_t frames = bytes / f.frameBytes, channels = f.stereo ? 2 : 1;
  for (HuffTree* t : r->trees) HuffInitStats(t);
  uint32_t predicted[2];
  for (int pass = 0; pass < 2; pass++) {
    for (uint32_t c = 0; c < channels; c++) predicted[c] = Sample(pcm, f, c);
    if (pass == 1) {
      PutBits(out, 1 | (uint32_t)f.stereo << 1 | (uint32_t)f.sixteen << 2, 3);
      uint32_t treeCount = (f.sixteen ? 2 : 1) * channels;
      for (uint32_t k = 0; k < treeCount; k++) {
        LimitCounts(r->trees[k]);
        HuffStartEncode(r->trees[k]);
      }
      // The first sample frame: right before left, high byte before low byte.
      for (uint32_t c = channels; c-- > 0;) {
        uint32_t s = predicted[c];
        if (f.sixteen) PutBits(out, s >> 8, 8);
        PutBits(out, s & 0xFF, 8);
      }
    }
    const uint8_t* p = pcm + f.frameBytes;
    for (uint32_t i = 1; i < frames; i++, p += f.frameBytes) {
      for (uint32_t c = 0; c < channels; c++) {
        uint32_t d = Choose(&predicted[c], Sample(p, f, c), f, r->mask, r->threshold);
        if (pass == 0) {
          HuffAddStat(r->trees[TreeOf(f, c, 0)], d & 0xFF);
          if (f.sixteen) HuffAddStat(r->trees[TreeOf(f, c, 1)], d >> 8);
        } else {
          HuffEncode(r->trees[TreeOf(f, c, 0)], d & 0xFF);
          if (f.sixteen) HuffEncode(r->trees[TreeOf(f, c, 1)], d >> 8);
        }
      }
    }
  }
  QelFileByteAlign(out);
}

// Pads the chunk to a multiple of 4, writes its length (and U) at its start and notes the sizes.
void FinishChunk(CSFileRecord* r, uint64_t start, uint32_t soundBytes, bool writeU) {
  QelFileHandle* out = r->output;
  QelFileByteAlign(out);
  uint64_t end = QelFileGetPos(out);
  while ((end - start) % 4) {
    QelFilePut8(out, 0);
    end++;
  }
  uint32_t length = (uint32_t)(end - start);
  QelFileSetPos(out, start);
  QelFilePut32(out, length);
  if (writeU) QelFilePut32(out, soundBytes);
  QelFileSetPos(out, end);
  r->lastSoundBytes = soundBytes;
  r->lastChunkBytes = length;
  r->totalSoundBytes += soundBytes;
  r->totalChunkBytes += length;
}

// The coded frames are gathered first: a request that finds no sound writes no chunk at all.
void PutTransformChunk(CSFileRecord* r, uint32_t bytes) {
  AudioEncoder* e = (AudioEncoder*)r->transformCoder;
  std::vector<uint8_t> chunk(8, 0), coded(AudioEncoderFrameCapacity(e));
  uint64_t u = 0;
  uint64_t requested = bytes;
  while (requested > 0) {
    uint32_t room = 0;
    int16_t* slot = AudioEncoderPcmSlot(e, &room);
    memset(slot, 0, room);
    uint32_t got = CSFileReadSound(r, (uint8_t*)slot, room);
    // Once the sound has ended only what the coder still holds is coded; a first frame needs
    // samples of its own.
    if (got == 0 && (e->firstFrame || e->pcmGiven <= e->pcmConsumed)) break;
    uint32_t consumed = 0;
    uint32_t n = EncodeAudioBlock(e, got, r->quality, coded.data(), (uint32_t)coded.size(), &consumed);
    if (n == 0 || consumed == 0) break;
    chunk.insert(chunk.end(), coded.begin(), coded.begin() + n);
    u += consumed;
    if (consumed >= requested) break;
    requested -= consumed;
  }
  r->lastSoundBytes = r->lastChunkBytes = 0;
  if (u == 0) return;
  QelFileHandle* out = r->output;
  uint64_t start = QelFileGetPos(out);
  QelFilePut(out, chunk.data(), (uint32_t)chunk.size());
  FinishChunk(r, start, (uint32_t)u, true);
}

}  // namespace

extern "C" void QELAPI CSFilePut(CSFileRecord* r, uint32_t bytes) {
  if (!r || !r->output) return;
  if (r->transformCoder) {
    r->lastSoundBytes = r->lastChunkBytes = 0;
    if (bytes == 0) return;
    uint32_t frame = r->input->outputFrameBytes;
    if (bytes > kMaxChunkRequest) bytes = kMaxChunkRequest;
    bytes -= bytes % frame;
    if (!r->repeat && bytes > r->passLeft) bytes = (uint32_t)r->passLeft;
    if (bytes) PutTransformChunk(r, bytes);
    return;
  }
  const SFileRecord* in = r->input;
  Format f = {in->outputBits == 16, in->outputChannels == 2, in->outputFrameBytes};
  if (bytes > kMaxChunkRequest) bytes = kMaxChunkRequest;
  bytes -= bytes % f.frameBytes;
  if (!r->repeat && bytes > r->passLeft) bytes = (uint32_t)r->passLeft;
  r->lastSoundBytes = r->lastChunkBytes = 0;
  if (bytes == 0) return;
  uint8_t* pcm = (uint8_t*)qelmalloc(bytes);
  if (!pcm) return;
  memset(pcm, f.sixteen ? 0 : 0x80, bytes);
  uint32_t got = CSFileReadSound(r, pcm, bytes);
  got -= got % f.frameBytes;
  if (got == 0) {
    qelfree(pcm);
    return;
  }
  QelFileHandle* out = r->output;
  uint64_t start = QelFileGetPos(out);
  QelFilePut32(out, 0);
  if (r->raw) {
    QelFilePut(out, pcm, got);
  } else {
    QelFilePut32(out, got);
    DifferenceStream(r, pcm, got, f);
  }
  FinishChunk(r, start, got, false);
  qelfree(pcm);
}
