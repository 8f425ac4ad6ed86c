// zivodump: what a Zivo movie holds, for tests and outside checks.
//   zivodump info FILE           key=value lines: revision, sizes, rate, alpha, tracks
//   zivodump video FILE OUT.y4m  every frame decoded, as YUV4MPEG2 (4:2:0, the picture size)
//   zivodump alpha FILE OUT.raw  the alpha plane of every frame, width x height bytes each
// Exit status 0 on success; otherwise a one-line message on stderr and no output file.
#include <stdio.h>
#include <string.h>

#include "codec/frame_planes.h"
#include "codec/movie_format.h"
#include "codec/open_flags.h"
#include "include/qelutil.h"
#include "platform/plat.h"

namespace {

const char kUsage[] =
    "usage: zivodump info FILE\n"
    "       zivodump video FILE OUT.y4m\n"
    "       zivodump alpha FILE OUT.raw\n";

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
bool OpenMovie(const char* name, Movie* m, const char** error) {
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

// Everything a decode needs, in one zero-filled block: a first frame without the keyframe bit
// then predicts from black rather than from whatever the memory held.
struct Decoder {
  uint8_t* block = nullptr;
  FrameSet set[2];
  DirtyMap dirty;
  BundleBuffers bundles;
  uint8_t* packet;
  ~Decoder() { qelfree(block); }
};

bool StartDecoder(const MovieInfo& info, bool alpha, Decoder* d) {
  const VideoGeometry& g = info.geometry;
  uint32_t sets = info.keyframesOnly ? 1 : 2;
  uint64_t frameBytes = FrameSetBytes(g), alphaBytes = alpha ? AlphaPlaneBytes(g) : 0;
  uint64_t total = sets * (frameBytes + alphaBytes) + BundleBuffersBytes(g.lumaWidth) +
                   DirtyMapBytes(g) + 16 + info.largestPacket;
  if (total > 0xFFFFFFF0u || !(d->block = (uint8_t*)qelmalloc((uint32_t)total))) return false;
  memset(d->block, 0, (size_t)total);
  uint8_t* p = d->block;
  for (uint32_t i = 0; i < sets; i++) {
    FrameSetPlace(p, alpha ? p + frameBytes : nullptr, g, &d->set[i]);
    p += frameBytes + alphaBytes;
  }
  if (sets == 1) d->set[1] = d->set[0];
  BundleBuffersPlace(p, g.lumaWidth, &d->bundles);
  p += BundleBuffersBytes(g.lumaWidth);
  d->dirty = DirtyMapPlace(p, g);
  p += DirtyMapBytes(g) + 16;
  d->packet = p;
  return true;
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

int Decode(const Movie& m, bool alpha, const char* outName) {
  const MovieInfo& info = m.info;
  const MovieHeader& h = info.header;
  const VideoGeometry& g = info.geometry;
  if (alpha && !(h.fileFlags & FileAlpha)) return Fail("The movie has no alpha plane.");
  bool grey = (h.fileFlags & FileGrey) != 0;
  // The flags an open derives: the revision's, the file's grey bit; alpha dumps need no chroma.
  uint32_t flags = info.revisionFlags | (grey || alpha ? (uint32_t)OpenGrey : 0) |
                   (alpha ? (uint32_t)OpenAlpha : 0);

  Decoder d;
  uint32_t cw = (h.width + 1) / 2, ch = (h.height + 1) / 2;
  uint64_t frameOut = alpha ? (uint64_t)h.width * h.height
                            : (uint64_t)h.width * h.height + 2 * (uint64_t)cw * ch + 6;
  uint8_t* out = nullptr;
  if (!StartDecoder(info, alpha, &d) || frameOut > 0xFFFFFFF0u ||
      !(out = (uint8_t*)qelmalloc((uint32_t)frameOut)))
    return Fail("Out of memory.");
  struct Release {
    uint8_t* p;
    ~Release() { qelfree(p); }
  } release{out};

  PlatFile f = PlatFileOpen(outName, PlatCreate);
  if (f == PLAT_NO_FILE) return Fail("Cannot create the output file.");
  const char* error = nullptr;
  auto write = [&](const void* data, uint32_t count) {
    uint32_t done;
    if (!error && (!PlatFileWrite(f, data, count, &done) || done != count))
      error = "Error writing the output.";
  };
  if (!alpha) {
    char header[96];
    int n = snprintf(header, sizeof header, "YUV4MPEG2 W%u H%u F%u:%u Ip A1:1 C420jpeg\n", h.width,
                     h.height, h.rateNumerator, h.rateDenominator);
    write(header, (uint32_t)n);
  }
  // Revisions "f" and "g" store the planes with the chroma roles exchanged.
  int cb = (flags & OpenChromaSwap) ? 0 : 1;
  static char frameText[64];
  uint32_t newest = 0;
  for (uint32_t k = 1; k <= h.frames && !error; k++) {
    FrameExtent e = MovieFrameExtent(info, k);
    FramePacket packet;
    if (!ReadAt(m.file, e.offset, d.packet, e.size)) {
      error = "Error reading the file.";
      break;
    }
    const FrameSet& ref = d.set[newest];
    const FrameSet& dst = d.set[info.keyframesOnly ? 0 : 1 - newest];
    if (!ParseFramePacket(info, d.packet, e.size, &packet) ||
        !DecodeFramePlanes(packet.video, packet.end, dst, ref, g, &d.dirty, d.bundles, flags,
                           h.fileFlags)) {
      snprintf(frameText, sizeof frameText, "Frame %u is damaged.", k);
      error = frameText;
      break;
    }
    newest = info.keyframesOnly ? 0 : 1 - newest;
    uint8_t* p = out;
    if (alpha) {
      p = PutRows(p, dst.alpha, g.lumaWidth, h.width, h.height, 0);
    } else {
      memcpy(p, "FRAME\n", 6);
      p = PutRows(p + 6, dst.luma, g.lumaWidth, h.width, h.height, 0);
      p = PutRows(p, grey ? nullptr : dst.chroma[cb], g.chromaWidth, cw, ch, 128);
      p = PutRows(p, grey ? nullptr : dst.chroma[1 - cb], g.chromaWidth, cw, ch, 128);
    }
    write(out, (uint32_t)(p - out));
  }
  if (!PlatFileFlush(f) && !error) error = "Error writing the output.";
  PlatFileClose(f);
  if (error) {
    PlatFileErase(outName);
    return Fail(error);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool info = argc == 3 && strcmp(argv[1], "info") == 0;
  bool video = argc == 4 && strcmp(argv[1], "video") == 0;
  bool alpha = argc == 4 && strcmp(argv[1], "alpha") == 0;
  if (!info && !video && !alpha) {
    fputs(kUsage, stderr);
    return 2;
  }
  Movie m;
  const char* error;
  if (!OpenMovie(argv[2], &m, &error)) return Fail(error);
  return info ? Info(m) : Decode(m, alpha, argv[3]);
}
