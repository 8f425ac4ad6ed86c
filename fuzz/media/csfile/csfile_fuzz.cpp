// Fuzz target of the compressed-sound writer. The first 12 bytes are the settings:
//   bytes 0-1 level (signed), byte 2 bit 0 loop input, bit 1 repeat, bits 2-3 output bits
//   (source, 8, 16, source), bits 4-5 channels (source, 1, 2, source); byte 3 lead-in ms / 4;
//   byte 4 pass length ms / 4; bytes 5-6 output rate / 4; byte 7 chunks to write;
//   bytes 8-11 the request of each chunk (little-endian, at most 64 KB).
// The rest is a WAV file. Chunks must be whole, a multiple of 4 bytes, and decode within their U.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "include/qelutil.h"
#include "oldformat/kestr_format.h"
#include "oldformat/kestr_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  std::string in = "csfile_fuzz.wav";
  std::string out = "csfile_fuzz.out";
  FILE* f = fopen(in.c_str(), "wb");
  if (!f) return 0;
  if (size > 12) fwrite(data + 12, 1, size - 12, f);
  fclose(f);
  int32_t level = (int16_t)(data[0] | data[1] << 8);
  const int32_t bitsTable[4] = {0, 8, 16, 0}, channelsTable[4] = {0, 1, 2, 0};
  int32_t rate = (int32_t)(data[5] | data[6] << 8) * 4;
  uint32_t request = (data[8] | data[9] << 8 | (uint32_t)data[10] << 16) % 65536;
  CSFileRecord* r = CSFileOpen(in.c_str(), level, data[2] & 1, (data[2] >> 1) & 1, data[3] * 4,
                               data[4] * 4, rate, bitsTable[(data[2] >> 2) & 3],
                               channelsTable[(data[2] >> 4) & 3], 0, 0, 0, 0, 0, nullptr);
  if (r) {
    QelFileHandle* o = QelFileCreate(65536, out.c_str());
    CSFileSetOutput(r, o);
    for (uint32_t k = 0; k < data[7] % 64; k++) {
      CSFilePut(r, request + k * (data[11] % 8));
      if (r->lastChunkBytes % 4) __builtin_trap();
    }
    bool transform = r->transformCoder != nullptr, raw = r->raw != 0;
    CSFileClose(r);
    QelFileClose(o);
    if (!transform && !raw) {
      std::vector<uint8_t> bytes;
      FILE* g = fopen(out.c_str(), "rb");
      for (int c; g && (c = fgetc(g)) != EOF;) bytes.push_back((uint8_t)c);
      if (g) fclose(g);
      std::vector<uint32_t> scratch(KestrSoundScratchWords);
      for (size_t at = 0; at + 8 <= bytes.size();) {
        uint32_t len = KestrLoad32(&bytes[at]);
        if (len < 8 || len % 4 || at + len > bytes.size()) __builtin_trap();
        uint32_t u = KestrLoad32(&bytes[at + 4]);
        std::vector<uint8_t> pcm(u);
        bool damaged = false;
        uint32_t n = KestrDecompressAudio(&bytes[at + 8], len - 8, u, scratch.data(), pcm.data(), u, &damaged);
        if (damaged || n != u) __builtin_trap();
        at += len;
      }
    }
    remove(out.c_str());
  }
  remove(in.c_str());
  return 0;
}
