/* mix_export IN OUT: ZivoMix through zivomake.dll's export, called from C as an outside tool
 * calls it: track 1 dropped, track 2 replaced by a tone, a track of id 9 added, delay 3. Checks
 * the result against the output's size and the marks on the descriptors; exit status 0 when all
 * holds. */
#include <stdio.h>
#include <string.h>

#include "zivomake.h"

static uint32_t QELAPI ReadTone(void* handle, uintptr_t user, void* buffer, uint32_t bytes) {
  uint32_t* phase = (uint32_t*)user;
  int16_t* s = (int16_t*)buffer;
  uint32_t i;
  (void)handle;
  for (i = 0; i < bytes / 2; i++, (*phase)++) s[i] = (int16_t)((*phase % 50) * 400 - 10000);
  return bytes;
}

static int g_errors = 0, g_progress = 0;

static uint32_t QELAPI Report(uint32_t kind, void* handle, const char* text) {
  if (kind == ZIVO_ERROR) {
    fprintf(stderr, "mix_export: %s\n", text);
    g_errors++;
  } else if (((const MixProgress*)handle)->frame == (uint32_t)g_progress) {
    g_progress++;
  }
  return 0;
}

int main(int argc, char** argv) {
  uint32_t phase2 = 0, phase9 = 0;
  ZivoTrackDesc d[3];
  uint32_t result;
  long size = -1;
  FILE* f;
  if (argc != 3) {
    fputs("usage: mix_export IN OUT\n", stderr);
    return 2;
  }
  memset(d, 0, sizeof d);
  d[0].id = 1;
  d[0].rate = 22050;
  d[1].id = 2;
  d[1].rate = 22050;
  d[1].bits = 16;
  d[1].channels = 1;
  d[1].compression = 4;
  d[1].userData = (uintptr_t)&phase2;
  d[1].read = ReadTone;
  d[2] = d[1];
  d[2].id = 9;
  d[2].rate = 11025;
  d[2].channels = 2;
  d[2].userData = (uintptr_t)&phase9;
  result = ZivoMix(argv[1], argv[2], 0, 0, 0, 3, 3, d, Report);
  f = fopen(argv[2], "rb");
  if (f) {
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fclose(f);
  }
  printf("result %u, file %ld bytes, %d frames reported, rates %u %u %u\n", result, size,
         g_progress, d[0].rate, d[1].rate, d[2].rate);
  return result > 0 && (long)result == size && g_errors == 0 && g_progress > 0 && d[0].rate == 0 &&
                 d[1].rate == 0 && d[2].rate == 0
             ? 0
             : 1;
}
