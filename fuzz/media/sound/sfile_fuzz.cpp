// Fuzz target of the sound input. The first 8 bytes choose how the rest is opened and read:
//   byte 0: bits 0-1 kind (0 or 1 a WAV, 2 raw PCM, 3 a Zivo movie); bits 2-3 output bits
//           (source, 8, 16, source); bits 4-5 output channels (source, 1, 2, source);
//           bit 6 read again after a reset; bit 7 with kind 0 a list, with kind 1 a QuickTime
//           movie
//   bytes 1-2: output rate / 4 (0: the source's); byte 3: piece size / 16 + 1 sample frames
//   bytes 4-5: raw format (rate x 8 + flags), byte 6: start ms / 8, byte 7: end ms / 16
// The rest is the file. For a list, byte 8 is the length of the list's text that follows, and
// what comes after it is the WAV "a.wav" (also as "s01.wav" and "s02.wav" for sequences); names
// in the text lose their slashes, so a list reaches only the files made here. Nothing may crash,
// read out of bounds or run without end.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/scripted_clock.h"
#include "include/qelutil.h"

namespace {

std::string FileName(const char* ext) {
  return std::string("sfile_fuzz") + ext;
}

bool WriteBytes(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return false;
  if (size) fwrite(data, 1, size, f);
  fclose(f);
  return true;
}

// A list: its text and the WAV it can name, in a folder of the fuzzer's own. Every name in the
// text loses its slashes and is put in that folder, so a list reaches only the files made here
// (the fuzzer's working folder stays as it is: libFuzzer reads and writes relative paths).
bool WriteList(const uint8_t* data, size_t size, std::string* name) {
  static std::string dir;
  if (dir.empty()) {
    dir = "sfile_fuzz.d/";
    mkdir(dir.c_str(), 0700);
  }
  size_t n = size ? data[0] : 0;
  if (n > size - (size ? 1 : 0)) n = size ? size - 1 : 0;
  std::string text;
  bool lineStart = true;
  for (size_t i = 0; i < n; i++) {
    char c = (char)data[1 + i];
    if (c == '/' || c == '\\' || c == 0) c = '_';
    // A line's name starts behind its blanks; comments stay comments.
    if (lineStart && c != ' ' && c != '\t' && c != '\n' && c != '#') text += dir;
    lineStart = c == '\n' || (lineStart && (c == ' ' || c == '\t'));
    text += c;
  }
  const uint8_t* wav = data + 1 + n;
  size_t wavSize = size - (size ? 1 : 0) - n;
  *name = dir + "l.lst";
  return WriteBytes(*name, (const uint8_t*)text.data(), text.size()) &&
         WriteBytes(dir + "a.wav", wav, wavSize) && WriteBytes(dir + "s01.wav", wav, wavSize) &&
         WriteBytes(dir + "s02.wav", wav, wavSize);
}

void Drain(SFileRecord* r, uint32_t piece) {
  std::vector<uint8_t> buf(piece);
  // Every call makes progress or ends the input: a bound far above any input's length.
  for (int calls = 0; calls < 1 << 22; calls++) {
    uint32_t got = SFileGet(r, buf.data(), piece);
    if (got > piece) __builtin_trap();
    if (got == 0) return;
  }
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  StartScriptedClock();  // movies among the kinds it opens
  const uint32_t kind = data[0] & 3;
  const bool list = (data[0] & 0x80) && kind == 0, movie = (data[0] & 0x80) && kind == 1;
  const char* ext = kind == 3 ? ".ziv" : kind == 2 ? ".pcm" : movie ? ".mov" : ".wav";
  std::string name = FileName(ext);
  if (list ? !WriteList(data + 8, size - 8, &name) : !WriteBytes(name, data + 8, size - 8))
    return 0;
  const int32_t bitsTable[4] = {0, 8, 16, 0}, channelsTable[4] = {0, 1, 2, 0};
  int32_t bits = bitsTable[(data[0] >> 2) & 3], channels = channelsTable[(data[0] >> 4) & 3];
  int32_t rate = (int32_t)(data[1] | data[2] << 8) * 4;
  uint32_t raw = kind == 2 ? (uint32_t)(data[4] | data[5] << 8) : 0;
  int32_t start = data[6] * 8, end = data[7] * 16;
  if (data[6] & 1) start = -start / 8;  // as frames
  uint32_t piece = (data[3] / 16 + 1) * 4 * 37;
  SFileRecord* r = SFileOpen(name.c_str(), rate, bits, channels, start, end, kind == 3 ? data[3] & 3 : 0,
                             raw, data[3], 0, nullptr);
  if (r) {
    Drain(r, piece);
    if (data[0] & 0x40) {
      SFileReset(r);
      Drain(r, piece + 4);
    }
    SFileClose(r);
  }
  remove(name.c_str());
  return 0;
}
