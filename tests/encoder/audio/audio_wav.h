// A minimal reader of the 16-bit PCM WAV files that sox and espeak-ng write, for the round trips.
#pragma once
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/codec/audio/audio_test_util.h"

struct WavSound {
  uint32_t rate = 0;
  uint32_t channels = 0;
  std::vector<int16_t> samples;  // interleaved
};

// Walks the chunks after the 12-byte RIFF header and returns at the first data chunk that follows
// a format chunk. A data chunk ahead of the format is passed over.
inline bool ReadWav(const std::string& name, WavSound* out) {
  std::vector<uint8_t> f = ReadWholeFile(name);
  if (f.size() < 12 || memcmp(f.data(), "RIFF", 4) || memcmp(f.data() + 8, "WAVE", 4)) return false;
  size_t pos = 12;
  bool haveFormat = false;
  while (f.size() - pos >= 8) {
    uint32_t size;
    memcpy(&size, f.data() + pos + 4, 4);
    const uint8_t* body = f.data() + pos + 8;
    // A size that claims more than the file holds is cut to what is left: 100 claimed with 40
    // there reads 40. This also keeps the copies below inside the buffer.
    if (size > f.size() - pos - 8) size = (uint32_t)(f.size() - pos - 8);
    // The 16 bytes are needed because the bit depth is read from bytes 14 and 15.
    if (!memcmp(f.data() + pos, "fmt ", 4) && size >= 16) {
      uint16_t format, channels, bits;
      memcpy(&format, body, 2);
      memcpy(&channels, body + 2, 2);
      memcpy(&out->rate, body + 4, 4);
      memcpy(&bits, body + 14, 2);
      if ((format != 1 && format != 0xFFFE) || bits != 16) return false;
      out->channels = channels;
      haveFormat = true;
    } else if (!memcmp(f.data() + pos, "data", 4) && haveFormat) {
      out->samples.resize(size / 2);
      memcpy(out->samples.data(), body, out->samples.size() * 2);
      return true;
    }
    pos += 8 + size + (size & 1);
  }
  return false;
}
