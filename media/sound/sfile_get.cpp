// SFileGet: source samples taken from the read buffer and turned into the delivered rate, bits and
// channels. Sample values are signed 16-bit inside: an 8-bit byte b is (b - 128) x 256, and an
// 8-bit output is value / 256 - 128 stored as a byte. Down-sampling averages the source frames
// that fall on one output frame; up-sampling steps linearly (in 1/1024) from one source frame to
// the next. The buffer is refilled in blocks; samples are taken in one loop per request.
#include <stdio.h>
#include <string.h>

#include "media/sound/sfile_internal.h"

namespace {

enum Mode { Equal, Down, Up };

struct Cursor {
  SFileRecord* r;
  const uint8_t* p;
  const uint8_t* end;
  uint64_t read;
  uint32_t frameBytes;
  bool sixteen, stereo;
};

void Sync(Cursor* c) { c->r->readPos = (uint32_t)(c->p - c->r->readBuffer); }

// One source sample frame into *l and *r (r = l for mono); false when the source has none left.
inline bool ReadSample(Cursor* c, int32_t* l, int32_t* rt) {
  if ((uint32_t)(c->end - c->p) < c->frameBytes) {
    Sync(c);
    if (!SFileRefill(c->r)) {
      c->r->finished = 1;
      c->p = c->end = c->r->readBuffer + c->r->readEnd;
      return false;
    }
    c->p = c->r->readBuffer;
    c->end = c->p + c->r->readEnd;
  }
  const uint8_t* p = c->p;
  if (c->sixteen) {
    *l = (int16_t)(uint16_t)(p[0] | p[1] << 8);
    *rt = c->stereo ? (int16_t)(uint16_t)(p[2] | p[3] << 8) : *l;
  } else {
    *l = ((int32_t)p[0] - 128) * 256;
    *rt = c->stereo ? ((int32_t)p[1] - 128) * 256 : *l;
  }
  c->p += c->frameBytes;
  c->read++;
  if ((uint32_t)(c->end - c->p) < c->frameBytes && c->r->bytesLeft == 0) c->r->finished = 1;
  return true;
}

template <Mode mode>
uint8_t* Convert(SFileRecord* r, SFileExtra* x, Cursor* c, uint8_t* out, uint8_t* outEnd) {
  const uint64_t outRate = r->outputRate, srcRate = r->sourceRate;
  const bool outSixteen = r->outputBits == 16;
  const bool monoOut = r->outputChannels == 1;
  const uint32_t outBytes = r->outputFrameBytes;
  uint64_t made = x->samplesMade;
  while (!r->finished && out < outEnd) {
    int32_t l, rt;
    if (mode == Equal) {
      if (!ReadSample(c, &l, &rt)) break;
    } else if (mode == Down) {
      int64_t sumL = 0, sumR = 0;
      int32_t count = 0;
      do {
        int32_t a, b;
        if (!ReadSample(c, &a, &b)) break;
        sumL += a;
        sumR += b;
        count++;
      } while (!r->finished && outRate * c->read / srcRate <= made);
      if (count == 0) break;
      l = (int32_t)(sumL / count);
      rt = (int32_t)(sumR / count);
    } else {
      uint64_t target = outRate * c->read / srcRate;
      if (made < target) {
        r->interpLeft += r->stepLeft;
        r->interpRight += r->stepRight;
        l = r->interpLeft / 1024;
        rt = r->interpRight / 1024;
      } else {
        l = r->nextLeft;
        rt = r->nextRight;
        r->interpLeft = l * 1024;
        r->interpRight = rt * 1024;
        int32_t a, b;
        if (ReadSample(c, &a, &b)) {
          target = outRate * c->read / srcRate;
          int64_t span = (int64_t)(target - made);
          r->stepLeft = span ? (int32_t)((int64_t)(a - l) * 1024 / span) : 0;
          r->stepRight = span ? (int32_t)((int64_t)(b - rt) * 1024 / span) : 0;
          r->nextLeft = a;
          r->nextRight = b;
        }
      }
    }
    if (monoOut) l = (l + rt) / 2;
    if (outSixteen) {
      out[0] = (uint8_t)l;
      out[1] = (uint8_t)(l >> 8);
      if (!monoOut) {
        out[2] = (uint8_t)rt;
        out[3] = (uint8_t)(rt >> 8);
      }
    } else {
      out[0] = (uint8_t)(l / 256 - 128);
      if (!monoOut) out[1] = (uint8_t)(rt / 256 - 128);
    }
    out += outBytes;
    made++;
  }
  x->samplesMade = made;
  return out;
}

}  // namespace

extern "C" uint32_t QELAPI SFileGet(SFileRecord* r, void* buffer, uint32_t bytes) {
  if (!r || !buffer) return 0;
  SFileExtra* x = SFileExtraOf(r);
  if (r->callback) {
    uint64_t done = r->sourceBytes - r->bytesLeft;
    int percent = r->sourceBytes ? (int)(done * 100 / r->sourceBytes) : 100;
    char text[64];
    snprintf(text, sizeof text, "Processing sound data (%i%%)...", percent);
    r->callback(text, r->readBuffer ? 0 : 1);
  }
  if (r->outputFrameBytes == 0) return 0;
  bytes -= bytes % r->outputFrameBytes;
  Cursor c;
  c.r = r;
  c.frameBytes = r->sourceFrameBytes;
  c.sixteen = r->sourceBits == 16;
  c.stereo = r->sourceChannels == 2;
  c.read = x->samplesRead;
  c.p = r->readBuffer ? r->readBuffer + r->readPos : nullptr;
  c.end = r->readBuffer ? r->readBuffer + r->readEnd : nullptr;
  if (!x->started) {
    x->started = true;
    if (r->sourceRate < r->outputRate && !r->finished) {
      int32_t l, rt;
      uint64_t before = c.read;
      if (ReadSample(&c, &l, &rt)) {
        r->nextLeft = l;
        r->nextRight = rt;
      }
      c.read = before;  // this one is not counted as read
    }
  }
  uint8_t* out = (uint8_t*)buffer;
  uint8_t* outEnd = out + bytes;
  if (r->sourceRate == r->outputRate) {
    out = Convert<Equal>(r, x, &c, out, outEnd);
  } else if (r->outputRate < r->sourceRate) {
    out = Convert<Down>(r, x, &c, out, outEnd);
  } else {
    out = Convert<Up>(r, x, &c, out, outEnd);
  }
  if (r->readBuffer) Sync(&c);
  x->samplesRead = c.read;
  r->sourceSamples = (uint32_t)c.read;
  r->outputSamples = (uint32_t)x->samplesMade;
  return (uint32_t)(out - (uint8_t*)buffer);
}
