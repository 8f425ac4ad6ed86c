/* A C caller of qelutil.dll's QuickTime readers, built against the public header only: the
 * calling convention, the export names and the records' layout across the DLL boundary.
 *   qt_c_caller MATERIAL_DIR   (the folder of the qtmux movies and their expected output) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qelutil.h"

static int failures = 0;

/* A failed check only counts and prints, so the run goes on; callers still have to test a pointer
   before using it. */
static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    failures++;
  }
}

/* Returns a malloc'd buffer that the caller frees, or NULL with *size left untouched when the file
   cannot be opened. A short read sets *size to -1, which fails the caller's size check. */
static unsigned char* load(const char* dir, const char* name, long* size) {
  char path[512];
  snprintf(path, sizeof path, "%s\\%s", dir, name);
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  fseek(f, 0, SEEK_SET);
  /* An empty file still gets one byte, because malloc(0) may return NULL and look like a failed
     allocation. */
  unsigned char* b = (unsigned char*)malloc(*size > 0 ? (size_t)*size : 1);
  if (b && fread(b, 1, (size_t)*size, f) != (size_t)*size) *size = -1;
  fclose(f);
  return b;
}

int main(int argc, char** argv) {
  const char* dir = argc > 1 ? argv[1] : "qt_material";
  char name[512];
  long bgraSize = 0, pcmSize = 0;
  unsigned char* bgra = load(dir, "pan_rgb.bgra", &bgraSize);
  unsigned char* pcm = load(dir, "tone_twos.out", &pcmSize);
  check(bgra && bgraSize == 150 * 100 * 4 * 12, "the expected pictures");
  check(pcm && pcmSize == 132300, "the expected sound");
  if (!bgra || !pcm) return 1;

  snprintf(name, sizeof name, "%s\\pan_rgb.mov", dir);
  QtMovieReader* r = QTFileOpen(name, 0, 0);
  check(r != NULL, "QTFileOpen");
  if (r) {
    check(r->width == 150 && r->height == 100 && r->pitch == 600 && r->depth == 32,
          "size, pitch and depth");
    check(r->frames == 12 && r->rateNumerator == 15 && r->rateDenominator == 1, "frames and rate");
    check(r->hasSound == 0 && r->hasAlpha == 0 && r->colourTable == NULL, "no sound, no alpha");
    /* Frames count from 0, so frame 7 starts 7 x 60000 bytes into the expected pictures, each
       being 600 x 100 bytes. */
    QTFileGoto(r, 7);
    check(QTFileGet(r) == 0, "QTFileGet");
    check(memcmp(r->pixels, bgra + 7 * 60000, 60000) == 0, "frame 7 after a goto");
    /* Stored rows are 150 x 3 = 450 bytes padded to 452, unlike the 600-byte rows delivered in
       pixels. */
    check(r->frameValue == 452 * 100, "the sample's bytes");
    QTFileClose(r);
  }

  snprintf(name, sizeof name, "%s\\tone_twos.mov", dir);
  QtSoundReader* s = QTSFileOpen(name, 1);
  check(s != NULL, "QTSFileOpen");
  if (s) {
    unsigned char buf[16384];
    check(s->sampleRate == 22050 && s->bits == 16 && s->channels == 2, "the sound's format");
    check(s->sourceBytes == 132300 && s->duration == 33075 && s->bytesPerFrame == 4,
          "its length");
    check(QTSFileGet(s, buf, sizeof buf) == sizeof buf && memcmp(buf, pcm, sizeof buf) == 0,
          "the first 16 KB");
    /* The goto takes milliseconds and returns a sample frame: 750 x 22050 / 1000 = 16537.5,
       rounded down. It counts from the start, whatever the previous read consumed. */
    check(QTSFileGoto(s, 750) == 16537 && s->samplesLeft == 33075 - 16537, "QTSFileGoto");
    check(QTSFileGet(s, buf, 400) == 400 && memcmp(buf, pcm + 16537 * 4, 400) == 0,
          "sound from the middle");
    QTSFileClose(s);
  }
  QelQTShutdown();
  free(bgra);
  free(pcm);
  if (failures == 0) printf("all checks passed\n");
  return failures != 0;
}
