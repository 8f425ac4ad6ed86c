// The still-image kit from the command line, for the outside checks (still_check.py): the
// information, load and save calls with pictures passed as netpbm files.
//   stilltool probe FILE...             every information call on every file
//   stilltool info FMT FILE             one information call
//   stilltool load FMT FILE OUT.pam     load (into an image one column wider), written top-down
//   stilltool alpha FMT FILE OUT.pam    alpha load, written with its alpha
//   stilltool save FMT IN.ppm OUT OPTION [8]   save the picture, as an 8-bit image with [8]
//   stilltool level                     the JPEG quality of WIN.INI
// FMT: bmp pcx png tga tif jpg gif. Exit 0 on success; refusals print "refused CODE", exit 3.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "include/qelutil.h"
#include "media/still/still_image.h"

namespace {

struct Name { const char* text; int format; };
const Name kNames[] = {{"bmp", StillBmp}, {"pcx", StillPcx}, {"png", StillPng}, {"tga", StillTga},
                       {"tif", StillTif}, {"jpg", StillJpeg}, {"gif", StillGif}};

const StillCodec* CodecNamed(const char* s) {
  for (const Name& n : kNames)
    if (strcmp(n.text, s) == 0) return StillCodecOf(n.format);
  return nullptr;
}

int Refused(int r) {
  printf("refused %d\n", r);
  return 3;
}

void PrintInfo(const StillImage& i) {
  printf("%d %d %d %d %d %d %d %d\n", i.width, i.height, i.depth, i.colours, i.alphaBits,
         i.compression, i.samples, i.photometric);
}

int Probe(int argc, char** argv) {
  for (int k = 0; k < argc; k++) {
    printf("%s", argv[k]);
    for (const Name& n : kNames) {
      StillImage info;
      int r = StillCodecOf(n.format)->info(argv[k], &info);
      printf(" %s=%d", n.text, r);
    }
    printf("\n");
  }
  return 0;
}

// The picture (the image's first `w` columns) as a PAM, with alpha when given.
int WritePam(const char* out, const StillImage& img, int w, const StillImage* alpha) {
  FILE* f = fopen(out, "wb");
  if (!f) return 2;
  fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", w, img.height,
          alpha ? 4 : 3, alpha ? "RGB_ALPHA" : "RGB");
  for (int y = 0; y < img.height; y++) {
    const uint8_t* row = img.bits + (size_t)(img.height - 1 - y) * img.rowBytes;
    const uint8_t* a = alpha ? alpha->bits + (size_t)(img.height - 1 - y) * alpha->rowBytes : nullptr;
    for (int x = 0; x < w; x++) {
      const uint8_t* bgr = img.depth == 24 ? row + x * 3 : img.palette + row[x] * 4;
      uint8_t px[4] = {bgr[2], bgr[1], bgr[0], a ? a[x] : (uint8_t)255};
      fwrite(px, 1, alpha ? 4 : 3, f);
    }
  }
  return fclose(f) == 0 ? 0 : 2;
}

// Columns beyond the picture must stay zero.
bool ExtraColumnsZero(const StillImage& img, int w) {
  int used = w * img.depth / 8;
  for (int y = 0; y < img.height; y++) {
    const uint8_t* row = img.bits + (size_t)y * img.rowBytes;
    for (int b = used; b < img.rowBytes; b++)
      if (row[b]) return false;
  }
  return true;
}

int Load(const StillCodec* c, const char* name, const char* out, bool withAlpha) {
  StillImage info;
  int r = c->info(name, &info);
  if (r) return Refused(r);
  if (withAlpha && !c->loadAlpha) return Refused(StillUnsupported);
  StillImage img{}, alpha{};
  // One column wider than the picture, as the graphics input allocates it.
  r = StillImageAlloc(&img, info.width + 1, info.height, info.depth);
  if (r == StillOk) r = StillImageAlloc(&alpha, info.width + 1, info.height, 8);
  if (r == StillOk) r = withAlpha ? c->loadAlpha(name, &img, &alpha) : c->load(name, &img);
  int rc = 0;
  if (r) {
    rc = Refused(r);
  } else if (!ExtraColumnsZero(img, info.width) || (withAlpha && !ExtraColumnsZero(alpha, info.width))) {
    printf("extra column written\n");
    rc = 4;
  } else {
    printf("%d %d %d %d\n", info.width, info.height, img.depth, img.colours);
    rc = WritePam(out, img, info.width, withAlpha ? &alpha : nullptr);
  }
  StillImageFree(&img);
  StillImageFree(&alpha);
  return rc;
}

// The next number of a netpbm header, past blanks and comments.
bool HeaderNumber(FILE* f, int* v) {
  int ch = fgetc(f);
  for (;;) {
    while (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') ch = fgetc(f);
    if (ch != '#') break;
    while (ch != '\n' && ch != EOF) ch = fgetc(f);
  }
  if (ch < '0' || ch > '9') return false;
  *v = 0;
  while (ch >= '0' && ch <= '9') {
    *v = *v * 10 + (ch - '0');
    ch = fgetc(f);
  }
  return ch != EOF;  // the one blank after the last number is taken
}

// A binary PPM (P6, maxval 255).
uint8_t* ReadPpm(const char* name, int* w, int* h) {
  FILE* f = fopen(name, "rb");
  if (!f) return nullptr;
  int maxval = 0;
  if (fgetc(f) != 'P' || fgetc(f) != '6' || !HeaderNumber(f, w) || !HeaderNumber(f, h) ||
      !HeaderNumber(f, &maxval) || maxval != 255 || *w < 1 || *h < 1) {
    fclose(f);
    return nullptr;
  }
  size_t n = (size_t)*w * *h * 3;
  uint8_t* px = (uint8_t*)malloc(n);
  if (px && fread(px, 1, n, f) != n) {
    free(px);
    px = nullptr;
  }
  fclose(f);
  return px;
}

int Save(const StillCodec* c, const char* in, const char* out, int option, bool eight) {
  int w = 0, h = 0;
  uint8_t* px = ReadPpm(in, &w, &h);
  if (!px) return 2;
  StillImage img;
  int r = StillImageAlloc(&img, w, h, eight ? 8 : 24);
  if (r) {
    free(px);
    return Refused(r);
  }
  int colours = 0;
  for (int y = 0; y < h; y++) {
    uint8_t* row = img.bits + (size_t)(h - 1 - y) * img.rowBytes;
    for (int x = 0; x < w; x++) {
      const uint8_t* p = px + ((size_t)y * w + x) * 3;
      if (!eight) {
        row[x * 3] = p[2], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[0];
        continue;
      }
      // Palette entries in the order the colours first appear.
      int i = 0;
      while (i < colours && !(img.palette[i * 4] == p[2] && img.palette[i * 4 + 1] == p[1] &&
                              img.palette[i * 4 + 2] == p[0]))
        i++;
      if (i == colours) {
        if (colours == 256) {
          printf("more than 256 colours\n");
          free(px);
          StillImageFree(&img);
          return 2;
        }
        img.palette[i * 4] = p[2], img.palette[i * 4 + 1] = p[1], img.palette[i * 4 + 2] = p[0];
        colours++;
      }
      row[x] = (uint8_t)i;
    }
  }
  free(px);
  img.colours = eight ? 256 : 0;
  img.type = 0;
  r = c->save(out, &img, option);
  StillImageFree(&img);
  if (r) return Refused(r);
  printf("saved\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (QelVICInit() != 1) return 2;
  if (argc >= 2 && strcmp(argv[1], "probe") == 0) return Probe(argc - 2, argv + 2);
  if (argc == 2 && strcmp(argv[1], "level") == 0) {
    printf("%d\n", StillJpegLevel());
    return 0;
  }
  if (argc < 4) return 2;
  const StillCodec* c = CodecNamed(argv[2]);
  if (!c) return 2;
  if (strcmp(argv[1], "info") == 0) {
    StillImage info;
    int r = c->info(argv[3], &info);
    if (r) return Refused(r);
    PrintInfo(info);
    return 0;
  }
  if (argc >= 5 && strcmp(argv[1], "load") == 0) return Load(c, argv[3], argv[4], false);
  if (argc >= 5 && strcmp(argv[1], "alpha") == 0) return Load(c, argv[3], argv[4], true);
  if (argc >= 6 && strcmp(argv[1], "save") == 0)
    return Save(c, argv[3], argv[4], atoi(argv[5]), argc >= 7 && strcmp(argv[6], "8") == 0);
  return 2;
}
