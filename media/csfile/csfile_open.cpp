// CSFileOpen, CSFileSetOutput, CSFileClose and the switches; the pass accounting that feeds every
// chunk: a lead-in of silence, then the sound, looped or padded, and with repeat the next pass.
#include <string.h>

#include "encoder/audio/audio_encoder.h"
#include "media/csfile/csfile_internal.h"

namespace {

// Masks and thresholds by the tens digit of the level (8-bit, 16-bit).
const uint32_t kMask8[10] = {0xFF, 0xFE, 0xFE, 0xFC, 0xFC, 0xF8, 0xF8, 0xF0, 0xF0, 0xE0};
const uint32_t kMask16[10] = {0xFFFF, 0xFFFC, 0xFFF8, 0xFFF0, 0xFFC0,
                              0xFF80, 0xFF00, 0xFE00, 0xFC00, 0xF800};
const uint32_t kThreshold8[11] = {0, 1, 2, 2, 3, 6, 8, 12, 16, 24, 32};
const uint32_t kThreshold16[11] = {0, 4, 8, 16, 64, 128, 256, 512, 1024, 2048, 3072};

uint64_t RoundUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

void FreeRecord(CSFileRecord* r) {
  if (r->transformCoder) DestroyAudioEncoder((AudioEncoder*)r->transformCoder);
  for (HuffTree*& t : r->trees) HuffClose(t);
  SFileClose(r->input);
  memset(r, 0, sizeof *r);
  qelfree(r);
}

// Starts the next pass: input from its start, the lead-in again.
void NewPass(CSFileRecord* r) {
  SFileReset(r->input);
  r->leadInLeft = r->leadInLength;
  r->passLeft = r->passLength;
}

// Reads the input into buf until n bytes came or it ends; with loop input it starts over, unless
// it gives nothing even then.
uint32_t ReadInput(CSFileRecord* r, uint8_t* buf, uint32_t n) {
  uint32_t got = 0;
  bool freshReset = false;
  while (got < n) {
    uint32_t g = SFileGet(r->input, buf + got, n - got);
    got += g;
    if (g > 0) freshReset = false;
    if (got >= n) break;
    if (g == 0 || r->input->finished) {
      if (!r->loopInput || freshReset) break;
      SFileReset(r->input);
      freshReset = true;
    }
  }
  return got;
}

}  // namespace

uint32_t CSFileReadSound(CSFileRecord* r, uint8_t* buf, uint32_t n) {
  uint32_t got = 0;
  // A repeat needs a pass that holds something, or it would start passes forever.
  const bool repeat = r->repeat && r->passLength > 0;
  while (got < n) {
    if (r->leadInLeft > 0) {
      uint64_t take = n - got < r->leadInLeft ? n - got : r->leadInLeft;
      if (take > r->passLeft) take = r->passLeft;
      r->leadInLeft -= take;
      r->passLeft -= take;
      got += (uint32_t)take;
    }
    if (got < n && r->passLeft > 0) {
      uint64_t want = n - got < r->passLeft ? n - got : r->passLeft;
      uint32_t g = ReadInput(r, buf + got, (uint32_t)want);
      // What the input does not give is silence, as far as the pass goes.
      (void)g;
      r->passLeft -= want;
      got += (uint32_t)want;
    }
    if (got >= n || r->passLeft > 0) break;
    if (!repeat) break;
    NewPass(r);
  }
  return got;
}

extern "C" int32_t QELAPI CSFileCommandline(char* text, int32_t* level, int32_t* p, int32_t* rate,
                                            int32_t* bits, int32_t* channels, int32_t* start,
                                            int32_t* end, int32_t* track, uint32_t* rawFormat,
                                            uint32_t* skip) {
  if (level) *level = GetSwitchNum(text, 'L', 104);
  if (p) *p = GetSwitch(text, 'P');
  return SFileCommandLine(text, rate, bits, channels, start, end, track, rawFormat, skip);
}

extern "C" CSFileRecord* QELAPI CSFileOpen(const char* name, int32_t level, int32_t loopInput,
                                           int32_t repeat, int32_t leadInMs, int32_t lengthMs,
                                           int32_t rate, int32_t bits, int32_t channels,
                                           int32_t start, int32_t end, int32_t track,
                                           uint32_t rawFormat, uint32_t skip,
                                           StatusCallback callback) {
  // A negative level would index before the tables.
  if (level < 0) level = 0;
  if (leadInMs < 0) leadInMs = 0;
  if (lengthMs < 0) lengthMs = 0;
  CSFileRecord* r = (CSFileRecord*)qelmalloc(sizeof(CSFileRecord));
  if (!r) return nullptr;
  memset(r, 0, sizeof *r);
  if (rawFormat) {
    rate = (int32_t)(rawFormat / 8);
    bits = channels = 0;
  }
  r->input = SFileOpen(name, rate, bits, channels, start, end, track, rawFormat, skip, 0, callback);
  if (!r->input) {
    FreeRecord(r);
    return nullptr;
  }
  SFileRecord* in = r->input;
  const uint64_t R = in->outputRate, A = in->outputFrameBytes;
  const bool sixteen = in->outputBits == 16;
  r->raw = rawFormat > 3;
  r->quality = (uint32_t)level % 100;
  r->loopInput = loopInput != 0;
  r->repeat = repeat != 0;
  r->silence = sixteen ? 0 : 0x80808080u;
  if (!r->raw && level / 100 != 0 && sixteen && R >= 16000) {
    r->transformCoder = CreateAudioEncoder((uint32_t)R, in->outputChannels, true);
    if (!r->transformCoder) {
      FreeRecord(r);
      return nullptr;
    }
  } else {
    for (HuffTree*& t : r->trees) {
      t = HuffOpen(1);
      if (!t) {
        FreeRecord(r);
        return nullptr;
      }
    }
  }
  r->leadInLength = r->leadInLeft = RoundUp(A * R * (uint64_t)leadInMs / 1000, A);
  if (lengthMs && !r->raw) {
    r->passLength = RoundUp(A * R * (uint64_t)lengthMs / 1000, A);
  } else {
    uint64_t whole = 0;
    uint64_t per = (uint64_t)in->sourceFrameBytes * in->sourceRate;
    if (per) whole = in->sourceBytes * R * A / per / A * A;
    // The pass is the lead-in and the sound: the lead-in must not cut the sound's end.
    r->passLength = r->leadInLength + whole;
  }
  r->passLeft = r->passLength;
  uint32_t t = r->quality / 10, u = r->quality % 10;
  const uint32_t* T = sixteen ? kThreshold16 : kThreshold8;
  r->mask = sixteen ? kMask16[t] : kMask8[t];
  r->threshold = T[t] + (T[t + 1] - T[t]) * u / 10;
  return r;
}

extern "C" void QELAPI CSFileSetOutput(CSFileRecord* r, QelFileHandle* output) {
  if (!r) return;
  r->output = output;
  for (HuffTree* t : r->trees) HuffSetOutput(t, output);
}

extern "C" void QELAPI CSFileClose(CSFileRecord* r) {
  if (r) FreeRecord(r);
}
