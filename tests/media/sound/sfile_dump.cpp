// sfile_dump: a sound input delivered through SFileGet in pieces of a given size, written raw;
// a test driver of the sound input (the Win32 build runs it under Wine).
//   sfile_dump NAME RATE BITS CHANNELS START END TRACK RAWFORMAT SKIP PIECE OUT.raw [reset]
// With "reset" the input is read to its end, reset and read again, and the program fails (exit 3)
// when the second pass differs from the first. Prints the record's formats and counts.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "include/qelutil.h"

namespace {

int32_t QELAPI Report(const char* text, int32_t kind) {
  if (kind == 2) fprintf(stderr, "report: %s\n", text);
  return 0;
}

std::vector<uint8_t> ReadAll(SFileRecord* r, uint32_t piece) {
  std::vector<uint8_t> all, buf(piece ? piece : 1);
  for (uint64_t calls = 0;; calls++) {
    uint32_t got = SFileGet(r, buf.data(), piece);
    if (got > piece || got % r->outputFrameBytes) {
      fprintf(stderr, "sfile_dump: a piece of %u bytes\n", got);
      exit(4);
    }
    all.insert(all.end(), buf.begin(), buf.begin() + got);
    if (got == 0 || r->finished) break;
    if (calls > 100000000) exit(5);
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 12) {
    fputs("usage: sfile_dump NAME RATE BITS CHANNELS START END TRACK RAW SKIP PIECE OUT [reset]\n",
          stderr);
    return 2;
  }
  int32_t v[9];
  for (int i = 0; i < 9; i++) v[i] = (int32_t)strtoll(argv[2 + i], nullptr, 10);
  uint64_t skip = strtoull(argv[9], nullptr, 10);
  SFileRecord* r = SFileOpen(argv[1], v[0], v[1], v[2], v[3], v[4], v[5], (uint32_t)v[6],
                             (uint32_t)skip, (uint32_t)(skip >> 32), Report);
  if (!r) return 1;
  std::vector<uint8_t> first = ReadAll(r, (uint32_t)v[8]);
  int status = 0;
  if (argc > 12 && strcmp(argv[12], "reset") == 0) {
    SFileReset(r);
    std::vector<uint8_t> second = ReadAll(r, (uint32_t)v[8]);
    if (second != first) {
      fprintf(stderr, "sfile_dump: %zu bytes after the reset, %zu before\n", second.size(),
              first.size());
      status = 3;
    }
  }
  printf("kind=%u name=%s source=%u/%u/%u output=%u/%u/%u bytes=%zu sourcebytes=%llu\n",
         r->sourceKind, r->kindName, r->sourceRate, r->sourceBits, r->sourceChannels,
         r->outputRate, r->outputBits, r->outputChannels, first.size(),
         (unsigned long long)r->sourceBytes);
  SFileClose(r);
  FILE* f = fopen(argv[11], "wb");
  if (!f || fwrite(first.data(), 1, first.size(), f) != first.size() || fclose(f) != 0) return 1;
  return status;
}
