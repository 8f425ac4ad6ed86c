/* The graphics input from C through qelutil.dll, with nothing but the public header: each input
 * named on the command line is opened, its record read by its fields, and two frames taken; the
 * fields and a checksum of each frame are printed for the caller to compare. */
#include <stdio.h>

#include "qelutil.h"

static int32_t QELAPI Status(const char* text, int32_t kind) {
  fprintf(stderr, "[%d] %s\n", (int)kind, text);
  return 0;
}

int main(int argc, char** argv) {
  int i, n;
  if (sizeof(GFileRecord) != 2948) {
    printf("record size %u\n", (unsigned)sizeof(GFileRecord));
    return 1;
  }
  for (i = 1; i < argc; i++) {
    GFileRecord* r = GFileOpen(argv[i], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0,
                               NULL, NULL, Status);
    if (!r) {
      printf("%s: not opened\n", argv[i]);
      return 1;
    }
    printf("kind %u %s %dx%d depth %u frames %u rate %d/%d output %dx%d pitch %d\n",
           (unsigned)r->kind, r->kindName, (int)r->sourceWidth, (int)r->sourceHeight,
           (unsigned)r->depth, (unsigned)r->totalSourceFrames, (int)r->sourceNumerator,
           (int)r->sourceDenominator, (int)r->outputWidth, (int)r->outputHeight,
           (int)r->outputPitch);
    for (n = 0; n < 2; n++) {
      unsigned long sum = 0;
      int x, y;
      if (GFileGet(r, 0, 0, 0, 100, 1.0f, 0) != 1) {
        printf("frame %d not delivered\n", n + 1);
        return 1;
      }
      for (y = 0; y < r->outputHeight; y++)
        for (x = 0; x < r->outputWidth * 4; x++)
          sum = sum * 31 + r->outputBuffer[y * r->outputPitch + x];
      printf("frame %d delivered %u pitch %d sum %08lx\n", n + 1,
             (unsigned)r->outputFramesDelivered, (int)r->outputPitch, sum & 0xFFFFFFFFul);
    }
    GFileClose(r);
  }
  return 0;
}
