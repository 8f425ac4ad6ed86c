// DecodeAudioBlock over arbitrary packets. The first byte picks the track (rate, channels,
// variant); the rest is the packet, decoded frame by frame the way the player walks a packet.
#include <stddef.h>
#include <stdint.h>

#include "codec/audio/audio_decoder.h"

namespace {
const uint32_t kRates[8] = {8000, 11025, 22050, 32000, 44100, 48000, 0, 65535};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  AudioDecoder* d = CreateAudioDecoder(kRates[pick & 7], (pick >> 3) & 1 ? 2 : 1,
                                       (pick >> 4) & 1 ? kAudioRealFft : kAudioDct);
  if (!d) return 0;
  const uint8_t* p = data + 1;
  const uint8_t* end = data + size;
  int64_t sum = 0;
  for (int frame = 0; frame < 64 && p < end; frame++) {
    AudioBlock b = DecodeAudioBlock(d, p, end);
    if (b.next <= p || b.next > end) __builtin_trap();  // every frame moves on, inside the packet
    for (uint32_t i = 0; i < b.bytes / 2; i++) sum += b.samples[i];
    p = b.next;
  }
  DestroyAudioDecoder(d);
  return sum == 0x7FFFFFFFFFFFll;  // keeps the samples read
}
