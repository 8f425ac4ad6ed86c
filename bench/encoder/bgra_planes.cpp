// The planes the encoder makes of raw 32-bit frames, as 4:2:0 YUV4MPEG2, so that another codec
// can be given exactly what ours compresses.
//   bench_bgra_planes WxH NUM/DEN IN.bgra OUT.y4m
// IN.bgra holds W x H pixels a frame of bytes blue, green, red, alpha, row 0 at the top; each
// frame goes through the encoder's conversion and its Y, Cb and Cr planes are written cropped to
// the picture.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "codec/video/movie_format.h"
#include "encoder/writer/bgra_convert.h"

namespace {

int Fail(const char* text) {
  fprintf(stderr, "bench_bgra_planes: %s\n", text);
  return 1;
}

bool PutRows(FILE* out, const uint8_t* plane, uint32_t stride, uint32_t width, uint32_t rows) {
  for (uint32_t y = 0; y < rows; y++)
    if (fwrite(plane + (size_t)y * stride, 1, width, out) != width) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned width = 0, height = 0, num = 0, den = 0;
  if (argc != 5 || sscanf(argv[1], "%ux%u", &width, &height) != 2 ||
      sscanf(argv[2], "%u/%u", &num, &den) != 2 || num == 0 || den == 0) {
    fputs("usage: bench_bgra_planes WxH NUM/DEN IN.bgra OUT.y4m\n", stderr);
    return 2;
  }
  VideoGeometry g;
  if (!VideoGeometryFor(width, height, &g)) return Fail("The size is out of range.");
  FILE* in = fopen(argv[3], "rb");
  if (!in) return Fail("Can't open the input.");
  FILE* out = fopen(argv[4], "wb");
  if (!out) return Fail("Can't create the output.");
  std::vector<uint8_t> pixels((size_t)4 * width * height);
  std::vector<uint8_t> y((size_t)g.codedWidth * g.codedHeight);
  std::vector<uint8_t> cr((size_t)g.chromaWidth * g.chromaHeight), cb(cr.size());
  uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  fprintf(out, "YUV4MPEG2 W%u H%u F%u:%u Ip A1:1 C420jpeg\n", width, height, num, den);
  uint32_t frames = 0;
  bool ok = true;
  size_t got = 0;
  while (ok && (got = fread(pixels.data(), 1, pixels.size(), in)) == pixels.size()) {
    ConvertBgraToYuva(nullptr, y.data(), cr.data(), cb.data(), pixels.data(), (int32_t)(4 * width),
                      g);
    ok = fputs("FRAME\n", out) >= 0 && PutRows(out, y.data(), g.codedWidth, width, height) &&
         PutRows(out, cb.data(), g.chromaWidth, cw, ch) &&
         PutRows(out, cr.data(), g.chromaWidth, cw, ch);
    frames++;
    got = 0;
  }
  bool partial = got != 0 || ferror(in);
  fclose(in);
  if (fclose(out) != 0) ok = false;
  if (!ok) return Fail("Error writing the output.");
  if (partial || frames == 0) return Fail("The input does not hold whole frames of that size.");
  return 0;
}
