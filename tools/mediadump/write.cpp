// mediadump write: the frames of an input through the graphics input, and to an AVI its sound
// through the sound input, written through the output writer the way a converting tool does.
// The output kind comes from OUTPUT's name. An AVI gets uncompressed frames unless --codec FOURCC
// names a codec: the choice goes through the writer's codec seam, so no dialog is shown. Prints
// "written SIZE" (the record's written size) and exits 0; on failure the status texts (standard
// error) and exit 1.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "media/output/output_internal.h"
#include "tools/mediadump/write.h"

namespace {

uint32_t gCodec = 0;  // 0: uncompressed frames

void ChooseCodec(OutputCodecChoice* choice) { choice->handler = gCodec; }

bool EndsWithAvi(const char* name) {
  size_t n = strlen(name);
  if (n < 4) return false;
  const char* e = name + n - 4;
  return e[0] == '.' && tolower((unsigned char)e[1]) == 'a' &&
         tolower((unsigned char)e[2]) == 'v' && tolower((unsigned char)e[3]) == 'i';
}

bool Get(GFileRecord* in, const DumpSettings& s, uint32_t n) {
  if (GFileGet(in, s.denoise, s.smoothing, s.contrast, s.brightness, s.gamma, s.blackClamp))
    return true;
  fprintf(stderr, "frame %u was not delivered\n", (unsigned)n);
  return false;
}

// The frames (and sound) of an open input into an open output, the first frame already
// delivered; false when a frame was not. Write failures are the record's error flag.
bool Copy(GFileRecord* in, const DumpSettings& s, OGFileRecord* out, SFileRecord* sound) {
  std::vector<uint8_t> block;
  for (uint32_t n = 1; n <= in->outputFrames; n++) {
    uint32_t amount = sound ? OGFilePutSoundAmount(out, (int32_t)sound->outputRate,
                                                   (int32_t)sound->outputBits,
                                                   (int32_t)sound->outputChannels)
                            : 0;
    if (n > 1 && !Get(in, s, n)) return false;
    OGFilePut(out, in->outputBuffer, in->trueColour ? nullptr : in->outputPalette);
    if (amount) {
      // The sound input delivers whole sample frames; what it no longer has is written as
      // nothing, so the sound stream ends where the sound does.
      block.resize(amount);
      uint32_t got = SFileGet(sound, block.data(), amount);
      if (got) OGFilePutSound(out, block.data(), got);
    }
  }
  return true;
}

}  // namespace

int Write(int argc, char** argv) {
  // --codec FOURCC is ours; every other word is a graphics-input switch.
  std::vector<char*> words(argv, argv + 4);
  for (int i = 4; i < argc; i++) {
    if (strcmp(argv[i], "--codec") == 0 && i + 1 < argc) {
      const char* c = argv[++i];
      if (strlen(c) != 4) {
        fprintf(stderr, "--codec takes a four-character code\n");
        return 1;
      }
      gCodec = (uint32_t)(uint8_t)c[0] | (uint32_t)(uint8_t)c[1] << 8 |
               (uint32_t)(uint8_t)c[2] << 16 | (uint32_t)(uint8_t)c[3] << 24;
    } else {
      words.push_back(argv[i]);
    }
  }
  OutputSetCodecChooser(ChooseCodec);
  static char text[4096];
  JoinSwitches(text, sizeof text, (int)words.size(), words.data(), 4);
  DumpSettings s;
  ReadSwitches(text, &s);
  GFileRecord* in = OpenInput(argv[2], s);
  if (!in) return 1;
  SFileRecord* sound = nullptr;
  if (EndsWithAvi(argv[3]) && in->hasSound) {
    sound = SFileOpen(argv[2], 0, 0, 0, 0, 0, 0, 0, 0, 0, PrintStatus);
    if (!sound) {
      GFileClose(in);
      return 1;
    }
  }
  int32_t num = in->adjustedNumerator, den = in->adjustedDenominator;
  if (num <= 0 || den <= 0) num = in->sourceNumerator, den = in->sourceDenominator;
  // The output rows' pitch is final only once a frame is delivered, so the output is created
  // after the first frame. Flags bit 1: a test tool never stops to ask before overwriting.
  OGFileRecord* out = nullptr;
  bool ok = Get(in, s, 1);
  if (ok) {
    out = OGFileCreate(nullptr, argv[3], (int32_t)in->outputFrames, num, den, in->outputWidth,
                       in->outputHeight, in->outputPitch / (in->trueColour ? 4 : 1), PrintStatus,
                       2, in->trueColour ? 0 : 1);
    ok = out != nullptr && Copy(in, s, out, sound);
  }
  uint64_t written = 0;
  if (out) {
    written = out->written;
    uint64_t closed = OGFileClose(out);
    if (closed) written = closed;
    ok = ok && closed != 0;
  }
  if (sound) SFileClose(sound);
  GFileClose(in);
  if (!ok) return 1;
  printf("written %llu\n", (unsigned long long)written);
  return 0;
}
