// zivodump: what a Zivo movie holds, for tests and outside checks.
//   zivodump info FILE           key=value lines: revision, sizes, rate, alpha, tracks
//   zivodump video FILE OUT.y4m  every frame decoded, as YUV4MPEG2 (4:2:0, the picture size)
//   zivodump alpha FILE OUT.raw  the alpha plane of every frame, width x height bytes each
//   zivodump audio FILE TRACK OUT.wav  sound track TRACK (0-based) decoded, as a PCM WAV
// Frames and sound come through the decoder's own open and frame steps, without a reading thread.
// Exit status 0 on success; otherwise a one-line message on stderr and no output file.
#include <stdio.h>
#include <string.h>

#include <stdlib.h>

#include "codec/video/frame_planes.h"
#include "codec/video/movie_format.h"
#include "codec/runtime/movie_runtime.h"
#include "codec/video/open_flags.h"
#include "include/qelutil.h"
#include "platform/plat.h"

namespace {

const char kUsage[] =
    "usage: zivodump info FILE\n"
    "       zivodump video FILE OUT.y4m\n"
    "       zivodump alpha FILE OUT.raw\n"
    "       zivodump audio FILE TRACK OUT.wav\n";

int Fail(const char* text) {
  fprintf(stderr, "zivodump: %s\n", text);
  return 1;
}

struct Movie {
  PlatFile file = PLAT_NO_FILE;
  uint64_t size = 0;
  MovieInfo info;
  uint8_t* tables = nullptr;
  ~Movie() {
    qelfree(tables);
    if (file != PLAT_NO_FILE) PlatFileClose(file);
  }
};

bool ReadAt(PlatFile f, uint64_t offset, void* dst, uint32_t count) {
  uint64_t actual;
  uint32_t done;
  return PlatFileSeek(f, offset, &actual) && actual == offset &&
         PlatFileRead(f, dst, count, &done) && done == count;
}

// Opens and checks the header, tables and index; the message of a failure is in *error.
bool OpenInfo(const char* name, Movie* m, const char** error) {
  m->file = PlatFileOpen(name, PlatOpenRead);
  if (m->file == PLAT_NO_FILE || !PlatFileSize(m->file, &m->size)) {
    *error = "Error opening file.";
    return false;
  }
  uint8_t header[kMovieHeaderBytes];
  MovieStatus status = MovieNotZivo;
  if (m->size >= kMovieHeaderBytes && ReadAt(m->file, 0, header, sizeof header))
    status = ParseMovieHeader(header, m->size, &m->info);
  if (status == MovieOk) {
    m->tables = (uint8_t*)qelmalloc(m->info.tablesBytes);
    if (!m->tables) {
      *error = "Out of memory.";
      return false;
    }
    status = ReadAt(m->file, kMovieHeaderBytes, m->tables, m->info.tablesBytes)
                 ? ParseMovieTables(&m->info, m->tables)
                 : MovieNotZivo;
  }
  *error = MovieStatusText(status);
  return status == MovieOk;
}

int Info(const Movie& m) {
  const MovieHeader& h = m.info.header;
  printf("revision=%c\n", m.info.revision);
  printf("width=%u\nheight=%u\n", h.width, h.height);
  printf("frames=%u\n", h.frames);
  printf("declared=%u\n", h.indexCount);
  printf("rate=%u/%u\n", h.rateNumerator, h.rateDenominator);
  printf("alpha=%d\n", (h.fileFlags & FileAlpha) ? 1 : 0);
  printf("grey=%d\n", (h.fileFlags & FileGrey) ? 1 : 0);
  printf("scale=%u\n", (h.fileFlags & kFileScaleMask) >> kFileScaleShift);
  printf("keyframes=%d\n", m.info.keyframesOnly ? 1 : 0);
  printf("tracks=%u\n", h.trackCount);
  for (uint32_t t = 0; t < h.trackCount; t++) {
    uint32_t format = MovieTrackFormat(m.info, t);
    const char* variant = (format & TrackFft) ? "fft" : (format & TrackDct) ? "dct" : "none";
    printf("track.%u.id=%u\n", t, MovieTrackId(m.info, t));
    printf("track.%u.rate=%u\n", t, format & kTrackRateMask);
    printf("track.%u.channels=%d\n", t, (format & TrackStereo) ? 2 : 1);
    printf("track.%u.bits=%d\n", t, (format & Track16Bit) ? 16 : 8);
    printf("track.%u.variant=%s\n", t, variant);
  }
  return fflush(stdout) == 0 ? 0 : Fail("Error writing the output.");
}

// A capture back end for the dump: every byte the feed gives goes into the WAV file's data.
struct Capture {
  PlatFile file = PLAT_NO_FILE;
  uint64_t bytes = 0;
  bool failed = false;
  uint8_t piece[8192];
};
Capture g_capture;

int CaptureReady(SoundChannel*) { return 1; }
int CaptureLock(SoundChannel*, uint8_t** region, uint32_t* bytes) {
  *region = g_capture.piece;
  *bytes = sizeof g_capture.piece;
  return 1;
}
int CaptureUnlock(SoundChannel*, uint32_t n) {
  uint32_t done;
  if (!PlatFileWrite(g_capture.file, g_capture.piece, n, &done) || done != n) g_capture.failed = true;
  g_capture.bytes += n;
  return 1;
}
void CaptureLevel(SoundChannel*, uint32_t) {}
int CapturePause(SoundChannel*, int paused) { return paused; }
int CaptureOnOff(SoundChannel* c, int on) {
  c->on = on != 0;
  return c->on;
}
void CaptureClose(SoundChannel*) {}
const SoundChannelOps kCaptureOps = {CaptureReady, CaptureLock, CaptureUnlock, CaptureLevel,
                                     CaptureLevel, CapturePause, CaptureOnOff, CaptureClose};

int OpenCapture(SoundChannel* c, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t,
                const MovieHandle*) {
  ClearSoundChannel(c);
  c->ops = &kCaptureOps;
  c->rate = rate;
  c->bits = bits;
  c->channels = channels;
  c->on = true;
  c->lowWater = 0;  // nothing held back: the dump wants every byte as soon as it is decoded
  return 1;
}
SoundChannelOpen CaptureSystem(uint32_t) { return OpenCapture; }

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

void WavHeader(uint8_t* h, uint32_t rate, uint32_t bits, uint32_t channels, uint64_t data) {
  uint32_t bytes = data > 0xFFFFFFD0u ? 0xFFFFFFD0u : (uint32_t)data;
  memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + bytes);
  memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put32(h + 20, 1 | channels << 16);
  Put32(h + 24, rate);
  Put32(h + 28, rate * channels * bits / 8);
  Put32(h + 32, (channels * bits / 8) | bits << 16);
  memcpy(h + 36, "data", 4);
  Put32(h + 40, bytes);
}

// The movie through the decoder's own open, with no reading thread (as the utility library's
// media layer opens it), and the given track list.
MovieHandle* OpenForDump(const char* name, uint32_t flags, const uint32_t* track) {
  NextOpenSettings* next = GetNextOpenSettings();
  if (track) {
    flags |= OpenTrackList;
    next->trackCount = 1;
    next->trackIds[0] = *track;
  }
  return ::OpenMovie(name, flags | OpenNoReadingThread);
}

// Rows of width bytes from a plane, or of a constant when there is no plane.
uint8_t* PutRows(uint8_t* out, const uint8_t* plane, uint32_t pitch, uint32_t width, uint32_t rows,
                 uint8_t value) {
  for (uint32_t y = 0; y < rows; y++, out += width) {
    if (plane) {
      memcpy(out, plane + (size_t)y * pitch, width);
    } else {
      memset(out, value, width);
    }
  }
  return out;
}

struct Output {
  const char* name;
  PlatFile f = PLAT_NO_FILE;
  const char* error = nullptr;
  explicit Output(const char* n) : name(n) { f = PlatFileOpen(n, PlatCreate); }
  void Write(const void* data, uint32_t count) {
    uint32_t done;
    if (!error && (!PlatFileWrite(f, data, count, &done) || done != count))
      error = "Error writing the output.";
  }
  int Finish(const char* failure) {
    if (!failure) failure = error;
    if (!PlatFileFlush(f) && !failure) failure = "Error writing the output.";
    PlatFileClose(f);
    if (failure) {
      PlatFileErase(name);
      return Fail(failure);
    }
    return 0;
  }
};

int Decode(const char* movieName, bool alpha, const char* outName) {
  MovieHandle* m = OpenForDump(movieName, alpha ? OpenAlpha | OpenGrey : 0, nullptr);
  if (!m) return Fail(MovieErrorText());
  struct Close {
    MovieHandle* m;
    ~Close() { CloseMovie(m); }
  } close{m};
  const MovieHeader& h = m->info.header;
  const VideoGeometry& g = m->geometry;
  if (alpha && !(h.fileFlags & FileAlpha)) return Fail("The movie has no alpha plane.");
  bool grey = (m->flags & OpenGrey) != 0;
  uint32_t cw = (h.width + 1) / 2, ch = (h.height + 1) / 2;
  uint64_t frameOut = alpha ? (uint64_t)h.width * h.height
                            : (uint64_t)h.width * h.height + 2 * (uint64_t)cw * ch + 6;
  uint8_t* out = nullptr;
  if (frameOut > 0xFFFFFFF0u || !(out = (uint8_t*)qelmalloc((uint32_t)frameOut)))
    return Fail("Out of memory.");
  struct Release {
    uint8_t* p;
    ~Release() { qelfree(p); }
  } release{out};

  Output o(outName);
  if (o.f == PLAT_NO_FILE) return Fail("Cannot create the output file.");
  if (!alpha) {
    char header[96];
    int n = snprintf(header, sizeof header, "YUV4MPEG2 W%u H%u F%u:%u Ip A1:1 C420jpeg\n", h.width,
                     h.height, h.rateNumerator, h.rateDenominator);
    o.Write(header, (uint32_t)n);
  }
  // Revisions "f" and "g" store the planes with the chroma roles exchanged.
  int cb = (m->flags & OpenChromaSwap) ? 0 : 1;
  static char frameText[64];
  const char* failure = nullptr;
  for (uint32_t k = 1; k <= h.frames && !o.error && !failure; k++) {
    if (DecodeFrame(m)) {
      failure = "Error reading the file.";
      break;
    }
    if (m->lastFrameDamaged) {
      snprintf(frameText, sizeof frameText, "Frame %u is damaged.", k);
      failure = frameText;
      break;
    }
    const FrameSet& f = m->set[m->newest];
    uint8_t* p = out;
    if (alpha) {
      p = PutRows(p, f.alpha, g.lumaWidth, h.width, h.height, 0);
    } else {
      memcpy(p, "FRAME\n", 6);
      p = PutRows(p + 6, f.luma, g.lumaWidth, h.width, h.height, 0);
      p = PutRows(p, grey ? nullptr : f.chroma[cb], g.chromaWidth, cw, ch, 128);
      p = PutRows(p, grey ? nullptr : f.chroma[1 - cb], g.chromaWidth, cw, ch, 128);
    }
    o.Write(out, (uint32_t)(p - out));
    if (k < h.frames) AdvanceFrame(m);
  }
  return o.Finish(failure);
}

// One track, decoded by the decoder's frame steps into a capture channel, as a PCM WAV.
int Audio(const char* movieName, const char* trackText, const char* outName) {
  char* end = nullptr;
  unsigned long index = strtoul(trackText, &end, 10);
  if (!*trackText || *end) return Fail("The track must be a number.");
  // Looked at first through the movie's tables: which id the track has and what it holds.
  MovieHandle* probe = OpenForDump(movieName, 0, nullptr);
  if (!probe) return Fail(MovieErrorText());
  const char* problem = nullptr;
  uint32_t id = 0, format = 0;
  if (index >= probe->trackCount) {
    problem = "The movie has no such track.";
  } else {
    id = MovieTrackId(probe->info, (uint32_t)index);
    format = MovieTrackFormat(probe->info, (uint32_t)index);
    for (uint32_t t = 0; t < index; t++)
      if (MovieTrackId(probe->info, t) == id) problem = "An earlier track has the same id.";
    if (!(format & (TrackFft | TrackDct))) problem = "The track is never played.";
  }
  CloseMovie(probe);
  if (problem) return Fail(problem);

  RuntimeUseSoundThread(false);
  if (!SelectSoundSystem(CaptureSystem, 0)) return Fail("No sound output.");
  g_capture.file = PlatFileOpen(outName, PlatCreate);
  if (g_capture.file == PLAT_NO_FILE) return Fail("Cannot create the output file.");
  uint8_t header[44];
  uint32_t rate = format & kTrackRateMask, bits = (format & Track16Bit) ? 16 : 8;
  uint32_t channels = (format & TrackStereo) ? 2 : 1;
  WavHeader(header, rate, bits, channels, 0);
  uint32_t done;
  if (!PlatFileWrite(g_capture.file, header, 44, &done) || done != 44) g_capture.failed = true;
  const char* failure = nullptr;
  MovieHandle* m = OpenForDump(movieName, 0, &id);
  if (!m) {
    failure = MovieErrorText();
  } else if (m->channelCount.load() != 1) {
    failure = "The track cannot be decoded.";
  } else {
    for (uint32_t k = 1; k <= m->frames; k++) {
      if (DecodeFrame(m)) {
        failure = "Error reading the file.";
        break;
      }
      if (k < m->frames) AdvanceFrame(m);
    }
    FeedSoundChannels(m);
  }
  CloseMovie(m);
  uint64_t actual;
  WavHeader(header, rate, bits, channels, g_capture.bytes);
  if (!PlatFileSeek(g_capture.file, 0, &actual) || !PlatFileWrite(g_capture.file, header, 44, &done) ||
      done != 44)
    g_capture.failed = true;
  if (!failure && g_capture.failed) failure = "Error writing the output.";
  if (!PlatFileFlush(g_capture.file) && !failure) failure = "Error writing the output.";
  PlatFileClose(g_capture.file);
  if (failure) {
    PlatFileErase(outName);
    return Fail(failure);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool info = argc == 3 && strcmp(argv[1], "info") == 0;
  bool video = argc == 4 && strcmp(argv[1], "video") == 0;
  bool alpha = argc == 4 && strcmp(argv[1], "alpha") == 0;
  bool audio = argc == 5 && strcmp(argv[1], "audio") == 0;
  if (!info && !video && !alpha && !audio) {
    fputs(kUsage, stderr);
    return 2;
  }
  if (video || alpha) return Decode(argv[2], alpha, argv[3]);
  if (audio) return Audio(argv[2], argv[3], argv[4]);
  Movie m;
  const char* error;
  if (!OpenInfo(argv[2], &m, &error)) return Fail(error);
  return Info(m);
}
