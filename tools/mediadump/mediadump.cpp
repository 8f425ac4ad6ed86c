// mediadump: a test and inspection tool over the utility library's exports.
//   mediadump info INPUT [SWITCHES]         the record's fields as "key: value" lines
//   mediadump frames INPUT OUTDIR [SWITCHES]  every output frame as frame-00001.pam and on
//   mediadump sound INPUT OUT.wav [SWITCHES]  the sound input's delivery as a PCM WAV
//   mediadump write INPUT OUTPUT [SWITCHES]   the frames (and, to an AVI, the sound) through
//                                             the output writer (write.cpp)
// 32-bit output is written as PAM RGB_ALPHA (the alpha byte as delivered), 8-bit output as PPM
// through that frame's output palette. Status texts go to standard error. Exit 0 on success.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "include/qelutil.h"
#include "tools/mediadump/switches.h"
#include "tools/mediadump/write.h"

// Handed to the library as its status callback, so the signature and QELAPI must match the
// callback type. Writing to standard error keeps the info command's standard output clear for its
// "key: value" lines.
int32_t QELAPI PrintStatus(const char* text, int32_t kind) {
  fprintf(stderr, "[%d] %s\n", (int)kind, text);
  return 0;
}

namespace {

int Usage() {
  fprintf(stderr,
          "usage: mediadump info INPUT [SWITCHES]\n"
          "       mediadump frames INPUT OUTDIR [SWITCHES]\n"
          "       mediadump sound INPUT OUT.wav [SWITCHES]\n"
          "       mediadump write INPUT OUTPUT [SWITCHES] [--codec FOURCC]\n");
  return 2;
}

}  // namespace

// The words after the fixed arguments, joined as one switch text.
void JoinSwitches(char* out, size_t size, int argc, char** argv, int from) {
  // The text must start empty because strcat appends to it. The words "a" and "b" give " a b",
  // with a leading space.
  out[0] = 0;
  for (int i = from; i < argc; i++) {
    // The 2 covers the added space and the closing zero, which keeps strcat inside out. The first
    // word that does not fit ends the joining, so later words are left out too.
    if (strlen(out) + strlen(argv[i]) + 2 >= size) break;
    strcat(out, " ");
    strcat(out, argv[i]);
  }
}

// Most of these arguments are plain integers, so the compiler will not notice two that are
// swapped: keep the order in step with GFileOpen. An empty palette name is passed as null. The
// caller closes the returned record with GFileClose.
GFileRecord* OpenInput(const char* name, const DumpSettings& s) {
  return GFileOpen(name, s.flags, s.forcedNum, s.forcedDen, s.adjustedNum, s.adjustedDen,
                   s.widthRequest, s.heightRequest, s.clipX, s.clipY, s.outputWidth,
                   s.outputHeight, s.firstFrame, s.lastFrame, s.paletteInterval,
                   s.firstPaletteIndex, s.colourCount, s.rotation, s.systemColours, s.halftone,
                   s.paletteFile[0] ? s.paletteFile : nullptr, nullptr, PrintStatus);
}

namespace {

void Info(const GFileRecord* r) {
  // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  unsigned long long size = (unsigned long long)r->inputSizeHigh << 32 | r->inputSizeLow;
  printf("name: %s\n", r->name);
  printf("kind: %u\n", (unsigned)r->kind);
  printf("kind name: %s\n", r->kindName);
  printf("width: %d\n", (int)r->sourceWidth);
  printf("height: %d\n", (int)r->sourceHeight);
  printf("depth: %u\n", (unsigned)r->inputDepth);
  printf("frames: %u\n", (unsigned)r->totalSourceFrames);
  printf("rate: %d/%d\n", (int)r->sourceNumerator, (int)r->sourceDenominator);
  printf("forced rate: %d/%d\n", (int)r->forcedNumerator, (int)r->forcedDenominator);
  printf("adjusted rate: %d/%d\n", (int)r->adjustedNumerator, (int)r->adjustedDenominator);
  printf("frame period: %d\n", (int)r->framePeriod);
  printf("source frames: %u\n", (unsigned)r->sourceFrames);
  printf("output frames: %u\n", (unsigned)r->outputFrames);
  printf("scaled width: %d\n", (int)r->scaledWidth);
  printf("scaled height: %d\n", (int)r->scaledHeight);
  printf("output width: %d\n", (int)r->outputWidth);
  printf("output height: %d\n", (int)r->outputHeight);
  printf("output depth: %d\n", r->trueColour ? 32 : 8);
  printf("has sound: %d\n", (int)r->hasSound);
  printf("has alpha: %d\n", (int)r->hasAlpha);
  printf("input size: %llu\n", size);
}

// Writes the picture now in the record's output buffer, so GFileGet must have delivered frame n
// just before. The directory must already exist, because fopen does not create one.
bool WriteFrame(const GFileRecord* r, const char* dir, unsigned n) {
  char name[1024];
  // Five padded digits keep the files in frame order when sorted by name: frame 12 becomes
  // frame-00012.
  snprintf(name, sizeof name, "%s/frame-%05u.%s", dir, n, r->trueColour ? "pam" : "ppm");
  FILE* f = fopen(name, "wb");
  if (!f) return false;
  int w = r->outputWidth, h = r->outputHeight;
  if (r->trueColour)
    fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", w, h);
  else
    fprintf(f, "P6\n%d %d\n255\n", w, h);
  // Four bytes per pixel is enough for both formats. If the allocation fails, the loop is skipped
  // and the file is still closed before false is returned.
  unsigned char* row = (unsigned char*)malloc((size_t)w * 4);
  bool ok = row != nullptr;
  for (int y = 0; ok && y < h; y++) {
    // Rows start outputPitch bytes apart, which may be more than the picture's width takes. Going
    // row by row keeps any padding out of the file.
    const uint8_t* s = r->outputBuffer + (size_t)y * (size_t)r->outputPitch;
    size_t bytes;
    if (r->trueColour) {
      for (int x = 0; x < w; x++) {
        // The buffer holds blue, green, red, alpha, while PAM wants red first: 10 20 30 FF is
        // written as 30 20 10 FF.
        row[4 * x] = s[4 * x + 2];
        row[4 * x + 1] = s[4 * x + 1];
        row[4 * x + 2] = s[4 * x];
        row[4 * x + 3] = s[4 * x + 3];
      }
      bytes = (size_t)w * 4;
    } else {
      // Each index picks three palette bytes: index 7 copies bytes 21 to 23.
      for (int x = 0; x < w; x++) memcpy(row + 3 * x, r->outputPalette + 3 * s[x], 3);
      bytes = (size_t)w * 3;
    }
    ok = fwrite(row, 1, bytes, f) == bytes;
  }
  free(row);
  // fclose is called before ok is looked at, so the file is closed on failure too, and an error in
  // the final flush counts as a failure.
  return fclose(f) == 0 && ok;
}

// Stores the low bytes of v, lowest first: 44100 (0xAC44) in 2 bytes becomes 44 AC.
void PutWord(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = (uint8_t)(v >> (8 * i));
}

// Fills exactly 44 bytes, and bytes is the length of the sound data alone. For 44100 Hz, 16-bit
// stereo the byte rate is 176400 and the block size 4.
void WaveHeader(uint8_t* h, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t bytes) {
  memcpy(h, "RIFF", 4);
  PutWord(h + 4, 36 + bytes, 4);
  memcpy(h + 8, "WAVEfmt ", 8);
  PutWord(h + 16, 16, 4);
  PutWord(h + 20, 1, 2);
  PutWord(h + 22, channels, 2);
  PutWord(h + 24, rate, 4);
  PutWord(h + 28, rate * channels * bits / 8, 4);
  PutWord(h + 32, channels * bits / 8, 2);
  PutWord(h + 34, bits, 2);
  memcpy(h + 36, "data", 4);
  PutWord(h + 40, bytes, 4);
}

// The sound input's whole delivery as a WAV.
int Sound(const char* input, const char* output, char* text) {
  int32_t rate = 0, bits = 0, channels = 0, start = 0, end = 0, track = 0;
  uint32_t rawFormat = 0, skip = 0;
  SFileCommandLine(text, &rate, &bits, &channels, &start, &end, &track, &rawFormat, &skip);
  SFileRecord* s = SFileOpen(input, rate, bits, channels, start, end, track, rawFormat, skip, 0,
                             PrintStatus);
  if (!s) return 1;
  FILE* f = fopen(output, "wb");
  if (!f) {
    SFileClose(s);
    return 1;
  }
  uint8_t header[44];
  // The length is not known until all the sound has been read, so a header with zero data holds
  // the place of the final one.
  WaveHeader(header, s->outputRate, s->outputBits, s->outputChannels, 0);
  bool ok = fwrite(header, 1, 44, f) == 44;
  static uint8_t block[65536];
  uint64_t total = 0;
  // A return of 0 from SFileGet ends the sound. Testing ok first means no more is read after a
  // failed write.
  for (uint32_t got; ok && (got = SFileGet(s, block, sizeof block)) != 0; total += got)
    ok = fwrite(block, 1, got, f) == got;
  WaveHeader(header, s->outputRate, s->outputBits, s->outputChannels, (uint32_t)total);
  // Goes back and overwrites the first header with the real length. This needs an output that can
  // seek; on a pipe the command would fail here.
  ok = ok && fseek(f, 0, SEEK_SET) == 0 && fwrite(header, 1, 44, f) == 44;
  ok = (fclose(f) == 0) && ok;
  SFileClose(s);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const char* command = argv[1];
  // Write gets the whole command line because it picks out --codec itself before joining the
  // remaining switches.
  if (strcmp(command, "write") == 0) return argc < 4 ? Usage() : Write(argc, argv);
  if (strcmp(command, "sound") == 0) {
    if (argc < 4) return Usage();
    static char soundText[4096];
    JoinSwitches(soundText, sizeof soundText, argc, argv, 4);
    return Sound(argv[2], argv[3], soundText);
  }
  bool frames = strcmp(command, "frames") == 0;
  // An unknown command is refused here, before any input is opened.
  if (!frames && strcmp(command, "info") != 0) return Usage();
  if (frames && argc < 4) return Usage();
  static char text[4096];
  // Switches start after the fixed words: at index 3 for info, and at 4 for frames, which also has
  // OUTDIR.
  JoinSwitches(text, sizeof text, argc, argv, frames ? 4 : 3);
  DumpSettings s;
  ReadSwitches(text, &s);
  GFileRecord* r = OpenInput(argv[2], s);
  if (!r) return 1;
  int result = 0;
  if (!frames) {
    Info(r);
  } else {
    // Frames count from 1. An input with no output frames writes nothing and still exits with 0.
    for (unsigned n = 1; n <= r->outputFrames; n++) {
      // GFileGet takes no frame number, so the calls must run in order, and each picture must be
      // written before the next call replaces it.
      if (!GFileGet(r, s.denoise, s.smoothing, s.contrast, s.brightness, s.gamma,
                    s.blackClamp)) {
        fprintf(stderr, "frame %u was not delivered\n", n);
        result = 1;
        break;
      }
      if (!WriteFrame(r, argv[3], n)) {
        fprintf(stderr, "cannot write frame %u\n", n);
        result = 1;
        break;
      }
    }
  }
  // Both failure breaks also come through here, so the record is closed whatever the result.
  GFileClose(r);
  return result;
}
