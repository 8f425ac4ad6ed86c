// A test-side writer of QuickTime movie files, written from the published file layout (not from
// our reader): one mdat with every track's samples, then the movie header with its tracks.
// Tests, the fuzz corpus and the benchmark use it for the cases GStreamer's muxer does not make.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace qtbuild {

typedef std::vector<uint8_t> Bytes;

uint32_t Tag(const char* four);

struct Edit {
  uint64_t movieDuration;  // in the movie's time scale
  int64_t mediaTime;       // -1: an empty edit
};

struct Track {
  bool video = true;
  uint32_t format = 0;          // the description's data format
  uint32_t mediaTimeScale = 600;
  std::vector<Edit> edits;      // none: no edit list
  // Video: one picture per sample, its duration in the media's time scale.
  uint16_t width = 0, height = 0, depth = 24;
  std::vector<Bytes> samples;
  std::vector<uint32_t> durations;
  uint32_t samplesPerChunk = 1;
  // Sound: the stored sample frames, cut into chunks of framesPerChunk.
  uint16_t version = 0;         // sound description version 0, 1 or 2
  uint16_t channels = 1, bits = 16;
  uint32_t rate = 22050;
  uint32_t lpcmFlags = 0;       // version 2
  Bytes pcm;
  uint32_t framesPerChunk = 4096;
  Bytes descriptionExtra;       // atoms behind the description's fields
  bool co64 = false;
};

struct Movie {
  uint32_t timeScale = 600;
  uint64_t duration = 0;        // 0: the longest track's
  bool longTimes = false;       // version 1 headers and edits, with 64-bit times
  std::vector<Track> tracks;
};

Bytes Build(const Movie& m);
// An atom: size, type and body.
Bytes Atom(const char* type, const Bytes& body);

// Where an atom lies in a built or muxed file: the offset of its size field along a path of
// types from the top ("moov/trak/mdia/minf/stbl/stsz"); the n-th match of the last type. -1
// when there is none.
int64_t FindAtom(const Bytes& file, const std::string& path, int n = 0);

void Put32(Bytes* b, size_t at, uint32_t v);
uint32_t Get32(const Bytes& b, size_t at);

}  // namespace qtbuild
