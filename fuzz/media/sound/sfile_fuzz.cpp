// Fuzz target of the sound input. The first 8 bytes choose how the rest is opened and read:
//   byte 0: bits 0-1 kind (0 or 1 a WAV, 2 raw PCM, 3 a Zivo movie); bits 2-3 output bits
//           (source, 8, 16, source); bits 4-5 output channels (source, 1, 2, source);
//           bit 6 read again after a reset
//   bytes 1-2: output rate / 4 (0: the source's); byte 3: piece size / 16 + 1 sample frames
//   bytes 4-5: raw format (rate x 8 + flags), byte 6: start ms / 8, byte 7: end ms / 16
// The rest is the file. Nothing may crash, read out of bounds or run without end.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "include/qelutil.h"

namespace {

std::string FileName(const char* ext) {
  return "/tmp/sfile_fuzz_" + std::to_string((long)getpid()) + ext;
}

void Drain(SFileRecord* r, uint32_t piece) {
  std::vector<uint8_t> buf(piece);
  // Every call makes progress or ends the input: a bound far above any input's length.
  for (int calls = 0; calls < 1 << 22; calls++) {
    uint32_t got = SFileGet(r, buf.data(), piece);
    if (got > piece) __builtin_trap();
    if (got == 0) return;
  }
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint32_t kind = data[0] & 3;
  const char* ext = kind == 3 ? ".ziv" : kind == 2 ? ".pcm" : ".wav";
  std::string name = FileName(ext);
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return 0;
  if (size > 8) fwrite(data + 8, 1, size - 8, f);
  fclose(f);
  const int32_t bitsTable[4] = {0, 8, 16, 0}, channelsTable[4] = {0, 1, 2, 0};
  int32_t bits = bitsTable[(data[0] >> 2) & 3], channels = channelsTable[(data[0] >> 4) & 3];
  int32_t rate = (int32_t)(data[1] | data[2] << 8) * 4;
  uint32_t raw = kind == 2 ? (uint32_t)(data[4] | data[5] << 8) : 0;
  int32_t start = data[6] * 8, end = data[7] * 16;
  if (data[6] & 1) start = -start / 8;  // as frames
  uint32_t piece = (data[3] / 16 + 1) * 4 * 37;
  SFileRecord* r = SFileOpen(name.c_str(), rate, bits, channels, start, end, kind == 3 ? data[3] & 3 : 0,
                             raw, data[3], 0, nullptr);
  if (r) {
    Drain(r, piece);
    if (data[0] & 0x40) {
      SFileReset(r);
      Drain(r, piece + 4);
    }
    SFileClose(r);
  }
  remove(name.c_str());
  return 0;
}
