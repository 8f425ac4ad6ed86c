// bench_sound: megabytes of source a second through the sound input (44.1 kHz stereo 16-bit to
// 22.05 kHz mono 8-bit, 11025 Hz up to 44100 Hz, a one-hour WAV read as it is), and seconds of
// sound a second through the compressed-sound writer at levels 0, 35 and 104.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "include/qelutil.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Put32(FILE* f, uint32_t v) { fwrite(&v, 4, 1, f); }
// Only the first two bytes of v are written, which on a little-endian machine are its low 16 bits,
// as WAV fields need.
void Put16(FILE* f, uint32_t v) { fwrite(&v, 2, 1, f); }

// A WAV of music-like sound; with sparse set, of silence left as a hole in the file.
std::string MakeWave(const char* leaf, uint32_t rate, uint32_t channels, double seconds, bool sparse) {
  std::string name = std::string("/tmp/bench_sound_") + std::to_string((long)getpid()) + leaf;
  FILE* f = fopen(name.c_str(), "wb");
  uint64_t frames = (uint64_t)(rate * seconds);
  // Two bytes per sample and channel: 60 s of 44100 Hz stereo is 2,646,000 frames and 10,584,000
  // bytes. The one-hour file comes to 635,040,000 bytes, which still fits the 32-bit size fields.
  uint32_t bytes = (uint32_t)(frames * 2 * channels);
  fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8-byte header, so it is the 36 header bytes that follow plus
  // the sample data.
  Put32(f, 36 + bytes);
  fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * 2 * channels);
  Put16(f, 2 * channels);
  Put16(f, 16);
  fwrite("data", 1, 4, f);
  Put32(f, bytes);
  if (sparse) {
    // Seeking to one byte before the end and writing a single zero gives the file its full length
    // without writing the samples. This needs bytes to be at least 1.
    fseeko(f, (off_t)bytes - 1, SEEK_CUR);
    fputc(0, f);
  } else {
    std::vector<int16_t> block(4096 * channels);
    for (uint64_t i = 0; i < frames; i += 4096) {
      // The last block may be short: 2,646,000 frames make 645 full blocks and one of 4,080
      // frames.
      size_t n = frames - i < 4096 ? (size_t)(frames - i) : 4096;
      for (size_t j = 0; j < n; j++) {
        // Time comes from the frame's place in the whole file, so the waves run on unbroken from
        // block to block. The two amplitudes add up to 14000 at most, which stays inside 16 bits.
        double t = (double)(i + j) / rate;
        for (uint32_t c = 0; c < channels; c++)
          block[j * channels + c] = (int16_t)(9000 * sin(2 * 3.14159265 * (220 + 110 * c) * t) +
                                              5000 * sin(2 * 3.14159265 * 1500 * t));
      }
      fwrite(block.data(), 2 * channels, n, f);
    }
  }
  fclose(f);
  return name;
}

void Input(const char* what, const std::string& name, int32_t rate, int32_t bits, int32_t channels) {
  double best = 1e9;
  uint64_t source = 0, out = 0;
  std::vector<uint8_t> buf(65536);
  // Each round opens the file anew and so reads it from the start; the fastest of the three is
  // kept. Opening and closing fall outside the timed part.
  for (int round = 0; round < 3; round++) {
    SFileRecord* r = SFileOpen(name.c_str(), rate, bits, channels, 0, 0, 0, 0, 0, 0, nullptr);
    if (!r) {
      printf("%s: cannot open\n", what);
      return;
    }
    double t0 = Now();
    out = 0;
    for (uint32_t n; (n = SFileGet(r, buf.data(), (uint32_t)buf.size())) > 0;) out += n;
    double t = Now() - t0;
    source = r->sourceBytes;
    SFileClose(r);
    if (t < best) best = t;
  }
  printf("%-48s %8.1f MB/s of source (%.0f MB in %.3f s, %.0f MB out)\n", what,
         source / best / 1e6, source / 1e6, best, out / 1e6);
}

void Writer(const std::string& name, int32_t level, double seconds, uint32_t rate) {
  std::string out = name + ".chunks";
  QelFileHandle* f = QelFileCreate(1 << 20, out.c_str());
  CSFileRecord* r = CSFileOpen(name.c_str(), level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (!r) {
    printf("level %d: cannot open\n", level);
    return;
  }
  CSFileSetOutput(r, f);
  double t0 = Now();
  // The factor 4 is the size of one 16-bit stereo frame, so this holds only for such clips: 44100
  // * 4 / 15 is 11760 bytes, or 2940 frames.
  const uint32_t perFrame = rate * 4 / 15;  // one chunk per frame at 15 frames a second
  for (;;) {
    CSFilePut(r, perFrame);
    // A put that took no sound marks the end of the source.
    if (r->lastSoundBytes == 0) break;
  }
  double t = Now() - t0;
  // The totals live in the record, so they are copied before it is closed.
  uint64_t sound = r->totalSoundBytes, chunks = r->totalChunkBytes;
  CSFileClose(r);
  QelFileClose(f);
  remove(out.c_str());
  printf("CSFile level %-3d %s  %7.1f s of sound a second (%.0f%% of the PCM)\n", level,
         level >= 100 ? "transform " : "difference", seconds / t, 100.0 * chunks / sound);
}

}  // namespace

int main() {
  std::string music = MakeWave("music.wav", 44100, 2, 60, false);
  std::string low = MakeWave("low.wav", 11025, 2, 120, false);
  std::string hour = MakeWave("hour.wav", 44100, 2, 3600, true);
  Input("44.1 kHz stereo 16-bit -> 22.05 kHz mono 8-bit", music, 22050, 8, 1);
  Input("11025 Hz -> 44100 Hz (stereo 16-bit)", low, 44100, 0, 0);
  Input("one hour 44.1 kHz stereo 16-bit, as it is", hour, 0, 0, 0);
  Input("one hour 44.1 kHz stereo 16-bit -> 22.05 kHz mono 8", hour, 22050, 8, 1);
  std::string clip = MakeWave("clip.wav", 44100, 2, 20, false);
  for (int32_t level : {0, 35, 104}) Writer(clip, level, 20, 44100);
  for (const std::string& n : {music, low, hour, clip}) remove(n.c_str());
  return 0;
}
