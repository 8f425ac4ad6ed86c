// zivoencode: raw 32-bit frames and WAV sound into a Zivo movie, through the encoder library's
// exports alone (the Win32 build calls zivomake.dll). A test and benchmark driver.
//   zivoencode --size WxH --rate NUM/DEN [--target BYTES] [--max BYTES] [--key N]
//              [--lookahead N] [--threads N] [--grey] [--alpha] [--scale MODE]
//              [--wav FILE [--quality Q] [--id N]]... IN.bgra OUT.ziv
// IN.bgra holds the frames back to back, each W x H pixels of bytes blue, green, red, alpha, row 0
// at the top. Each --wav adds a sound track (16-bit PCM WAV, ids 1, 2, ... in order); --quality
// after it is that track's compression number (below 100 DCT coding, else real-FFT; % 100 the
// quality, 4 by default); --id after it gives the track another id (a player plays the track of
// id 0 unless told otherwise). The target defaults to 400000 bytes a second, the maximum to three
// times the target. Progress goes to stderr; the exit status is 0 on success, else 1 with the
// library's message (2 for a bad command line).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "include/zivomake.h"

namespace {

const char kUsage[] =
    "usage: zivoencode --size WxH --rate NUM/DEN [--target BYTES] [--max BYTES] [--key N]\n"
    "                  [--lookahead N] [--threads N] [--grey] [--alpha] [--scale MODE]\n"
    "                  [--wav FILE [--quality Q] [--id N]]... IN.bgra OUT.ziv\n";

int Usage(const char* problem) {
  fprintf(stderr, "zivoencode: %s\n%s", problem, kUsage);
  return 2;
}

int Fail(const std::string& text) {
  fprintf(stderr, "zivoencode: %s\n", text.c_str());
  return 1;
}

// A whole decimal number that fits 32 bits.
bool ParseNumber(const char* text, uint32_t* value) {
  if (!text || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  unsigned long long v = strtoull(text, &end, 10);
  if (*end || v > 0xFFFFFFFFull) return false;
  *value = (uint32_t)v;
  return true;
}

// "AxB" or "A/B".
bool ParsePair(const char* text, char separator, uint32_t* a, uint32_t* b) {
  const char* mid = text ? strchr(text, separator) : nullptr;
  if (!mid) return false;
  std::string first(text, (size_t)(mid - text));
  return ParseNumber(first.c_str(), a) && ParseNumber(mid + 1, b);
}

bool Seek64(FILE* f, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(f, (long long)offset, SEEK_SET) == 0;
#else
  return fseeko(f, (off_t)offset, SEEK_SET) == 0;
#endif
}

bool Size64(FILE* f, uint64_t* size) {
#ifdef _WIN32
  if (_fseeki64(f, 0, SEEK_END) != 0) return false;
  long long at = _ftelli64(f);
#else
  if (fseeko(f, 0, SEEK_END) != 0) return false;
  long long at = (long long)ftello(f);
#endif
  if (at < 0) return false;
  *size = (uint64_t)at;
  return Seek64(f, 0);
}

uint32_t Le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// A sound track read straight from its WAV file's data chunk.
struct WavTrack {
  std::string name;
  uint32_t compression = 4;
  uint32_t id = 0;
  bool haveId = false;
  FILE* file = nullptr;
  uint32_t rate = 0, channels = 0;
  uint64_t left = 0;  // data bytes not yet delivered
  bool failed = false;
};

// Walks the RIFF chunks for the format and the data; the file is outside input, so every chunk
// size is checked against what the file holds.
std::string OpenWav(WavTrack* w) {
  w->file = fopen(w->name.c_str(), "rb");
  uint64_t size = 0;
  if (!w->file || !Size64(w->file, &size)) return "Can't open the sound file " + w->name + ".";
  uint8_t head[12];
  if (fread(head, 1, 12, w->file) != 12 || memcmp(head, "RIFF", 4) || memcmp(head + 8, "WAVE", 4))
    return w->name + " is not a WAV file.";
  uint64_t at = 12;
  bool format = false;
  while (at + 8 <= size) {
    uint8_t chunk[8];
    if (!Seek64(w->file, at) || fread(chunk, 1, 8, w->file) != 8) break;
    uint64_t length = Le32(chunk + 4), body = at + 8;
    if (length > size - body) length = size - body;
    if (!memcmp(chunk, "fmt ", 4)) {
      uint8_t f[16];
      if (length < 16 || fread(f, 1, 16, w->file) != 16) return w->name + " has a damaged format.";
      uint32_t tag = Le16(f), bits = Le16(f + 14);
      w->channels = Le16(f + 2);
      w->rate = Le32(f + 4);
      if ((tag != 1 && tag != 0xFFFE) || bits != 16 || (w->channels != 1 && w->channels != 2))
        return w->name + " is not 16-bit mono or stereo PCM.";
      format = true;
    } else if (!memcmp(chunk, "data", 4) && format) {
      w->left = length - length % (2 * w->channels);  // whole sample frames
      return Seek64(w->file, body) ? std::string() : "Can't read " + w->name + ".";
    }
    at = body + length + (length & 1);
  }
  return w->name + " has no PCM data.";
}

uint32_t QELAPI ReadWav(void*, uintptr_t user, void* buffer, uint32_t bytes) {
  WavTrack* w = (WavTrack*)user;
  uint32_t want = w->left < bytes ? (uint32_t)w->left : bytes;
  uint32_t got = want ? (uint32_t)fread(buffer, 1, want, w->file) : 0;
  if (got < want) w->failed = true;
  w->left -= got;
  return got;
}

std::string g_error;
uint32_t g_shown = 0xFFFFFFFFu;

uint32_t QELAPI Report(uint32_t kind, void* handle, const char* text) {
  if (kind == ZIVO_ERROR) {
    if (g_error.empty()) g_error = text ? text : "error";
    return 0;
  }
  const ZivoMakeHandle* h = (const ZivoMakeHandle*)handle;
  if (h && h->progressFrame != 0xFFFFFFFFu && h->progressFrame != g_shown) {
    g_shown = h->progressFrame;
    fprintf(stderr, "\rframe %u of %u", h->progressFrame + 1, h->declaredFrames);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t width = 0, height = 0, num = 0, den = 0, target = 0, maximum = 0, key = 0;
  uint32_t lookahead = 8, threads = 0, scale = 0;
  bool haveSize = false, haveRate = false, haveTarget = false, haveMax = false;
  bool grey = false, alpha = false;
  std::vector<WavTrack> wavs;
  std::vector<const char*> names;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    if (a == "--size") {
      ok = haveSize = ParsePair(v, 'x', &width, &height);
    } else if (a == "--rate") {
      ok = haveRate = ParsePair(v, '/', &num, &den);
    } else if (a == "--target") {
      ok = haveTarget = ParseNumber(v, &target);
    } else if (a == "--max") {
      ok = haveMax = ParseNumber(v, &maximum);
    } else if (a == "--key") {
      ok = ParseNumber(v, &key);
    } else if (a == "--lookahead") {
      ok = ParseNumber(v, &lookahead) && lookahead <= 64;
    } else if (a == "--threads") {
      ok = ParseNumber(v, &threads) && threads >= 1 && threads <= 32;
    } else if (a == "--scale") {
      ok = ParseNumber(v, &scale) && scale <= 7;
    } else if (a == "--wav") {
      ok = v != nullptr;
      if (ok) wavs.emplace_back().name = v;
    } else if (a == "--quality") {
      ok = !wavs.empty() && ParseNumber(v, &wavs.back().compression) &&
           wavs.back().compression < 200;
    } else if (a == "--id") {
      ok = !wavs.empty() && ParseNumber(v, &wavs.back().id);
      if (ok) wavs.back().haveId = true;
    } else if (a == "--grey") {
      grey = true;
      continue;
    } else if (a == "--alpha") {
      alpha = true;
      continue;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return Usage(("unknown option " + a).c_str());
    } else {
      names.push_back(argv[i]);
      continue;
    }
    if (!ok) return Usage(("bad value for " + a).c_str());
    i++;
  }
  if (!haveSize || !haveRate || names.size() != 2) return Usage("size, rate, input and output are needed");
  if (num == 0 || den == 0) return Usage("the rate must be above 0");
  if (!haveTarget) target = (uint32_t)((400000ull * den + num / 2) / num);
  if (!haveMax) maximum = target > 0xFFFFFFFFu / 3 ? 0xFFFFFFFFu : 3 * target;

  FILE* in = fopen(names[0], "rb");
  uint64_t inBytes = 0;
  if (!in || !Size64(in, &inBytes)) return Fail(std::string("Can't open ") + names[0] + ".");
  uint64_t frameBytes = 4ull * width * height;
  if (frameBytes == 0 || frameBytes > 0x7FFFFFFFu) return Fail("The frame size is out of range.");
  if (inBytes == 0 || inBytes % frameBytes) return Fail("The input does not hold whole frames of that size.");
  uint64_t frames = inBytes / frameBytes;
  if (frames > 0xFFFFFFFEu) return Fail("The input holds too many frames.");

  std::vector<ZivoTrackDesc> tracks(wavs.size());
  for (size_t t = 0; t < wavs.size(); t++) {
    std::string problem = OpenWav(&wavs[t]);
    if (!problem.empty()) return Fail(problem);
    ZivoTrackDesc& d = tracks[t];
    d.id = wavs[t].haveId ? wavs[t].id : (uint32_t)t + 1;
    d.rate = wavs[t].rate;
    d.bits = 16;
    d.channels = wavs[t].channels;
    d.compression = wavs[t].compression;
    d.userData = (uintptr_t)&wavs[t];
    d.read = ReadWav;
  }
  if (threads) ZivoMakeSetMaxCPUs(threads);
  uint32_t settings = scale + (grey ? 100 : 0) + (alpha ? 1000 : 0);
  ZivoMakeHandle* h = ZivoMake(names[1], (int32_t)(4 * width), width, height, (uint32_t)frames, key,
                               settings, num, den, (uint32_t)tracks.size(),
                               tracks.empty() ? nullptr : tracks.data(), (int32_t)lookahead, Report);
  if (!h) return Fail(g_error.empty() ? "The movie could not be started." : g_error);

  std::vector<uint8_t> pixels((size_t)frameBytes);
  bool readFailed = false;
  for (uint64_t k = 0; k < frames && g_error.empty() && !readFailed; k++) {
    if (fread(pixels.data(), 1, pixels.size(), in) != pixels.size()) {
      readFailed = true;
      break;
    }
    ZivoMakePutVideo(h, target, maximum, 0, pixels.data());
    for (const WavTrack& w : wavs) readFailed |= w.failed;
  }
  fclose(in);
  uint64_t size = ZivoMakeClose(h, readFailed ? 1 : 0);
  fprintf(stderr, "\n");
  for (WavTrack& w : wavs) {
    readFailed |= w.failed;
    fclose(w.file);
  }
  if (!g_error.empty()) return Fail(g_error);
  if (readFailed) return Fail("Reading the input failed; no movie was written.");
  if (size == 0) return Fail("The movie could not be written.");
  fprintf(stderr, "%s: %llu bytes, %llu frames\n", names[1], (unsigned long long)size,
          (unsigned long long)frames);
  return 0;
}
