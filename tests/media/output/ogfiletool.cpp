// A frame source for the output writer's checks: frames from a raw file (and sound from a raw
// PCM file) written through the OGFile calls, the way a converting tool writes them.
//
// usage: ogfiletool OUTPUT FRAMES [--sound PCM RATE BITS CHANNELS] [--codec FOURCC|cancel]
//                   [--rate NUM DEN] [--count N] [--flags F]
// FRAMES: five little-endian 32-bit numbers (width, height, frames, bits 8 or 32, pitch in
// pixels), then each frame's rows from the top, an 8-bit frame followed by its 768-byte palette.
// Prints "written SIZE" and each status text as "status KIND TEXT"; exit 1 when the output failed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "include/qelutil.h"
#include "media/output/output_internal.h"

namespace {

uint32_t gCodec = 0;
int32_t QELAPI Say(const char* text, int32_t kind) {
  printf("status %d %s\n", (int)kind, text);
  return 0;
}
void Choose(OutputCodecChoice* c) {
  if (gCodec == 0xFFFFFFFFu) c->cancel = 1;
  else c->handler = gCodec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: ogfiletool OUTPUT FRAMES [options]\n");
    return 2;
  }
  const char* soundName = nullptr;
  int32_t sampleRate = 0, bits = 0, channels = 0, num = 30, den = 1, count = -1;
  uint32_t flags = 2;
  for (int i = 3; i < argc; i++) {
    if (!strcmp(argv[i], "--sound") && i + 4 < argc) {
      soundName = argv[i + 1];
      sampleRate = atoi(argv[i + 2]);
      bits = atoi(argv[i + 3]);
      channels = atoi(argv[i + 4]);
      i += 4;
    } else if (!strcmp(argv[i], "--codec") && i + 1 < argc) {
      const char* c = argv[++i];
      gCodec = !strcmp(c, "cancel") ? 0xFFFFFFFFu
                                    : (uint32_t)c[0] | (uint32_t)c[1] << 8 | (uint32_t)c[2] << 16 |
                                          (uint32_t)c[3] << 24;
      OutputSetCodecChooser(Choose);
    } else if (!strcmp(argv[i], "--rate") && i + 2 < argc) {
      num = atoi(argv[i + 1]);
      den = atoi(argv[i + 2]);
      i += 2;
    } else if (!strcmp(argv[i], "--count") && i + 1 < argc) {
      count = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--flags") && i + 1 < argc) {
      flags = (uint32_t)strtoul(argv[++i], nullptr, 0);
    } else {
      fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  FILE* in = fopen(argv[2], "rb");
  int32_t head[5];
  if (!in || fread(head, 4, 5, in) != 5) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  int32_t w = head[0], h = head[1], frames = head[2], depth = head[3], pitch = head[4];
  size_t frameBytes = (size_t)pitch * h * (depth / 8);
  std::vector<uint8_t> frame(frameBytes + 16), palette(768);
  std::vector<uint8_t> sound;
  if (soundName) {
    FILE* s = fopen(soundName, "rb");
    if (!s) return 2;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, s)) > 0) sound.insert(sound.end(), buf, buf + n);
    fclose(s);
  }
  OGFileRecord* r = OGFileCreate(nullptr, argv[1], count >= 0 ? count : frames, num, den, w, h, pitch,
                                 Say, flags, depth == 8 ? 1 : 0);
  if (!r) return 1;
  printf("quality %d\n", (int)r->jpegQuality);
  size_t soundAt = 0;
  for (int32_t f = 0; f < frames; f++) {
    if (fread(frame.data(), 1, frameBytes, in) != frameBytes ||
        (depth == 8 && fread(palette.data(), 1, 768, in) != 768)) {
      fprintf(stderr, "short frames file\n");
      return 2;
    }
    // The order a tool keeps: ask for the sound, write the frame, then the sound.
    uint32_t amount = soundName ? OGFilePutSoundAmount(r, sampleRate, bits, channels) : 0;
    OGFilePut(r, frame.data(), depth == 8 ? palette.data() : nullptr);
    if (r->error) printf("frame %d failed\n", (int)f);
    if (amount) {
      size_t have = sound.size() - soundAt;
      size_t n = amount < have ? amount : have;
      printf("sound %u\n", (unsigned)n);
      if (n) OGFilePutSound(r, sound.data() + soundAt, (uint32_t)n);
      soundAt += n;
    }
  }
  fclose(in);
  printf("description %s\n", r->description);
  uint64_t size = OGFileClose(r);
  printf("written %llu\n", (unsigned long long)size);
  return size ? 0 : 1;
}
