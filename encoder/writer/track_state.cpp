// Building a track from its descriptor, and the bound on what its packets can take.
#include "encoder/writer/track_state.h"

#include <stdio.h>
#include <string.h>

#include <mutex>

#include "codec/video/movie_format.h"

namespace {

// The audio encoder groups its buffers through the process-wide grouped allocation, which has no
// lock of its own; two movies opened on two threads must not build their encoders at once.
std::mutex g_encoderBuild;

}  // namespace

uint64_t ScaleBytes(uint64_t a, uint32_t mul, uint32_t div) {
  uint64_t whole = a / div, part = a % div;
  if (mul != 0 && whole > UINT64_MAX / mul) return UINT64_MAX;
  uint64_t high = whole * mul, low = part * mul / div;  // part x mul stays below 2^64
  return high > UINT64_MAX - low ? UINT64_MAX : high + low;
}

uint32_t TrackFormatWord(const ZivoTrackDesc& d) {
  uint32_t format = d.rate;
  if (d.bits == 16) format += Track16Bit;
  if (d.channels == 2) format += TrackStereo;
  format += AudioCompressionIsDct(d.compression) ? (uint32_t)TrackDct : (uint32_t)TrackFft;
  return format;
}

const char* TrackDescProblem(const ZivoTrackDesc& d, uint32_t number, char* text, uint32_t size) {
  if (AudioEncoderAccepts(d.rate, d.channels == 2 ? 2 : 1)) return nullptr;
  snprintf(text, size, "Sound track %u has a sample rate of %u Hz; a Zivo track holds 1 to 65535 Hz.",
           number, d.rate);
  return text;
}

bool InitTrackState(const ZivoTrackDesc& d, ZivoTrackState* s, uint32_t declaredFrames,
                    uint32_t rateNumerator, uint32_t rateDenominator) {
  memset(s, 0, sizeof *s);
  s->id = d.id;
  s->rate = d.rate;
  s->bits = d.bits == 16 ? 16 : 8;
  s->channels = d.channels == 2 ? 2 : 1;
  s->pcmIn = 45;
  s->bytesOut = 10;
  s->format = TrackFormatWord(d);
  s->lead = s->rate * s->channels * 3 / 2;
  s->bytesPerSecond = s->rate * s->channels * 2;
  uint64_t due = ScaleBytes((uint64_t)declaredFrames * s->bytesPerSecond, rateDenominator,
                            rateNumerator);
  s->remaining = due > UINT64_MAX - 3 ? due & ~(uint64_t)3 : (due + 3) & ~(uint64_t)3;
  s->quality = AudioCompressionQuality(d.compression);
  s->userData = d.userData;
  s->read = d.read;
  {
    std::lock_guard<std::mutex> hold(g_encoderBuild);
    s->encoder = CreateAudioEncoder(s->rate, s->channels, AudioCompressionIsDct(d.compression));
  }
  if (!s->encoder) return false;
  s->packedCapacity = AudioEncoderFrameCapacity(s->encoder);
  s->packed = (uint8_t*)qelmalloc(s->packedCapacity);
  if (!s->packed) {
    FreeTrackState(s);
    return false;
  }
  return true;
}

void FreeTrackState(ZivoTrackState* s) {
  if (s->encoder) DestroyAudioEncoder(s->encoder);
  qelfree(s->packed);
  s->encoder = nullptr;
  s->packed = nullptr;
}

uint64_t AudioPacketBound(const ZivoTrackState& s, uint32_t frame, uint32_t rateNumerator,
                          uint32_t rateDenominator) {
  uint64_t due = ScaleBytes((uint64_t)frame * s.bytesPerSecond, rateDenominator, rateNumerator);
  uint64_t limit = due > UINT64_MAX - s.lead ? UINT64_MAX : due + s.lead;
  if (s.consumed >= limit || s.remaining == 0 || !s.encoder) return 4;
  uint64_t wanted = limit - s.consumed;
  if (wanted > s.remaining) wanted = s.remaining;
  // Every coded frame but a track's last takes a whole frame less the overlap.
  uint32_t step = s.encoder->frameBytes - s.encoder->overlapBytes;
  uint64_t frames = wanted / step + 2;
  return 8 + frames * s.packedCapacity;
}
