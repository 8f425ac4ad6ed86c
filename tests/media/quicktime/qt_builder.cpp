/*
 * Assembles small QuickTime movies in memory from a description of their tracks, and finds atoms
 * in the result so that tests can inspect or patch them. Atoms are built from the inside out: a
 * body is filled first, then wrapped, because the size in front covers everything within. The
 * sample data is written ahead of the movie header, and the chunk positions noted on the way go
 * into the sample tables as absolute file offsets. Whatever is inserted before the sample data
 * afterwards makes those offsets wrong.
 */
#include "tests/media/quicktime/qt_builder.h"

#include <string.h>

namespace qtbuild {

namespace {

// Appends the low bytes of v, highest first; anything above the given width is dropped without
// notice. Be(b, 0x100, 2) appends 01 00.
void Be(Bytes* b, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) b->push_back((uint8_t)(v >> (8 * i)));
}
void Add(Bytes* b, const Bytes& more) { b->insert(b->end(), more.begin(), more.end()); }
void Zeros(Bytes* b, size_t n) { b->insert(b->end(), n, 0); }

// The version sits in the top byte of versionFlags and the flags in the lower 24 bits, so
// 0x01000000 is version 1 without flags.
Bytes FullAtom(const char* type, uint32_t versionFlags, const Bytes& body) {
  Bytes b;
  Be(&b, versionFlags, 4);
  Add(&b, body);
  return Atom(type, b);
}

// A 3x3 identity matrix in 16.16 and 2.30, as the headers carry it.
void Matrix(Bytes* b) {
  const uint32_t m[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  for (uint32_t v : m) Be(b, v, 4);
}

// The result is in movie time units. Edits are already in that scale and replace the media length
// altogether. Otherwise the media length is scaled, multiplying before dividing to keep precision:
// 44100 frames at media scale 44100 and movie scale 600 give 600. Fractions are cut off, and
// mediaTimeScale must not be 0.
uint64_t TrackDuration(const Track& t, uint32_t movieScale) {
  if (!t.edits.empty()) {
    uint64_t d = 0;
    for (const Edit& e : t.edits) d += e.movieDuration;
    return d;
  }
  uint64_t media = 0;
  if (t.video) {
    for (uint32_t d : t.durations) media += d;
  } else {
    media = t.pcm.size() / (t.channels * (t.bits / 8));
  }
  return media * movieScale / t.mediaTimeScale;
}

Bytes VideoDescription(const Track& t) {
  Bytes b;
  Be(&b, t.format, 4);
  Zeros(&b, 6);
  Be(&b, 1, 2);  // data reference
  Be(&b, 0, 2);  // version
  Be(&b, 0, 2);  // revision
  Be(&b, 0, 4);  // vendor
  Be(&b, 0, 4);  // temporal quality
  Be(&b, 0, 4);  // spatial quality
  Be(&b, t.width, 2);
  Be(&b, t.height, 2);
  Be(&b, 72 << 16, 4);
  Be(&b, 72 << 16, 4);
  Be(&b, 0, 4);  // data size
  Be(&b, 1, 2);  // frames per sample
  Zeros(&b, 32); // compressor name
  Be(&b, t.depth, 2);
  Be(&b, 0xFFFF, 2);  // no colour table
  Add(&b, t.descriptionExtra);
  Bytes e;
  // The size counts its own four bytes as well as b, which already begins with the format code.
  // Without descriptionExtra b has 82 bytes and the entry 86.
  Be(&e, 8 + b.size() - 4, 4);
  e.insert(e.end(), b.begin(), b.end());
  return e;
}

// One sample for every channel: 16-bit stereo gives 4. Callers divide by this, so channels must be
// at least 1 and bits at least 8.
uint32_t FrameBytes(const Track& t) { return t.channels * (t.bits / 8); }

Bytes SoundDescription(const Track& t) {
  Bytes b;
  Be(&b, t.format, 4);
  Zeros(&b, 6);
  Be(&b, 1, 2);
  Be(&b, t.version, 2);
  Be(&b, 0, 2);
  Be(&b, 0, 4);
  if (t.version == 2) {
    Be(&b, 3, 2);
    Be(&b, 16, 2);
    Be(&b, 0xFFFE, 2);
    Be(&b, 0, 2);
    Be(&b, 65536, 4);
    // The size of this entry up to descriptionExtra: 68 bytes in b plus the size field added at
    // the end.
    Be(&b, 72, 4);
    double rate = t.rate;
    uint64_t bits;
    // The rate is stored as a 64-bit floating-point number; copying its bits into an integer lets
    // Be put them in big-endian order.
    memcpy(&bits, &rate, 8);
    Be(&b, bits, 8);
    Be(&b, t.channels, 4);
    Be(&b, 0x7F000000, 4);
    Be(&b, t.bits, 4);
    Be(&b, t.lpcmFlags, 4);
    Be(&b, FrameBytes(t), 4);
    Be(&b, 1, 4);
  } else {
    Be(&b, t.channels, 2);
    Be(&b, t.bits, 2);
    Be(&b, t.version == 1 ? 0xFFFE : 0, 2);
    Be(&b, 0, 2);
    // The rate is 16.16 fixed point, so 44100 becomes 0xAC440000. Only 16 bits are left for the
    // whole part, so rates above 65535 need version 2.
    Be(&b, (uint64_t)(t.rate & 0xFFFF) << 16, 4);
    if (t.version == 1) {
      Be(&b, 1, 4);
      Be(&b, t.bits / 8, 4);
      Be(&b, FrameBytes(t), 4);
      Be(&b, t.bits / 8, 4);
    }
  }
  Add(&b, t.descriptionExtra);
  Bytes e;
  Be(&e, 4 + b.size(), 4);
  e.insert(e.end(), b.begin(), b.end());
  return e;
}

// The sample table of a track whose samples went into the mdat at the given chunk offsets.
Bytes SampleTable(const Track& t, const std::vector<uint64_t>& chunkOffsets,
                  const std::vector<uint32_t>& chunkSamples) {
  Bytes stbl, body;
  Be(&body, 1, 4);
  Add(&body, t.video ? VideoDescription(t) : SoundDescription(t));
  Add(&stbl, FullAtom("stsd", 0, body));
  // stts: runs of equal durations.
  body.clear();
  // Each pair is a count and a duration: 10, 10, 20 become (2, 10) and (1, 20).
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  if (t.video) {
    for (uint32_t d : t.durations) {
      if (!runs.empty() && runs.back().second == d) runs.back().first++;
      else runs.push_back({1, d});
    }
  } else {
    // Each sound frame lasts one media time unit, so a single run covers the track.
    runs.push_back({(uint32_t)(t.pcm.size() / FrameBytes(t)), 1});
  }
  Be(&body, runs.size(), 4);
  for (auto& r : runs) {
    Be(&body, r.first, 4);
    Be(&body, r.second, 4);
  }
  Add(&stbl, FullAtom("stts", 0, body));
  // stsc: a new run wherever the count per chunk changes.
  body.clear();
  // The entries are gathered apart because their number comes first and is known only after the
  // loop. Chunks are numbered from 1: counts 4, 4, 3 give (1, 4, 1) and (3, 3, 1), the last value
  // being the sample description.
  Bytes entries;
  uint32_t n = 0;
  for (size_t c = 0; c < chunkSamples.size(); c++) {
    if (c == 0 || chunkSamples[c] != chunkSamples[c - 1]) {
      Be(&entries, c + 1, 4);
      Be(&entries, chunkSamples[c], 4);
      Be(&entries, 1, 4);
      n++;
    }
  }
  Be(&body, n, 4);
  Add(&body, entries);
  Add(&stbl, FullAtom("stsc", 0, body));
  body.clear();
  if (t.video) {
    // A common size of 0 says that a size for each sample follows. Sound has a nonzero common size
    // instead and no list.
    Be(&body, 0, 4);
    Be(&body, t.samples.size(), 4);
    for (const Bytes& s : t.samples) Be(&body, s.size(), 4);
  } else {
    uint32_t frames = (uint32_t)(t.pcm.size() / FrameBytes(t));
    Be(&body, t.version == 2 ? FrameBytes(t) : 1, 4);
    Be(&body, frames, 4);
  }
  Add(&stbl, FullAtom("stsz", 0, body));
  body.clear();
  Be(&body, chunkOffsets.size(), 4);
  for (uint64_t o : chunkOffsets) Be(&body, o, t.co64 ? 8 : 4);
  Add(&stbl, FullAtom(t.co64 ? "co64" : "stco", 0, body));
  return Atom("stbl", stbl);
}

}  // namespace

// The casts to uint8_t keep a character above 0x7F from being sign-extended into the higher bytes.
// s must have at least four characters.
uint32_t Tag(const char* s) {
  return (uint32_t)(uint8_t)s[0] << 24 | (uint32_t)(uint8_t)s[1] << 16 |
         (uint32_t)(uint8_t)s[2] << 8 | (uint8_t)s[3];
}

Bytes Atom(const char* type, const Bytes& body) {
  Bytes b;
  Be(&b, 8 + body.size(), 4);
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)type[i]);
  Add(&b, body);
  return b;
}

Bytes Build(const Movie& m) {
  // ftyp, then the mdat with every track's chunks, then the header.
  Bytes file = Atom("ftyp", Bytes{'q', 't', ' ', ' ', 0, 0, 2, 0, 'q', 't', ' ', ' '});
  size_t mdatStart = file.size();
  // A placeholder size, filled in once all chunks are written. The ftyp atom takes 20 bytes, so
  // the first chunk starts at 28.
  Be(&file, 0, 4);
  for (char c : std::string("mdat")) file.push_back((uint8_t)c);
  std::vector<std::vector<uint64_t>> offsets(m.tracks.size());
  std::vector<std::vector<uint32_t>> counts(m.tracks.size());
  for (size_t i = 0; i < m.tracks.size(); i++) {
    const Track& t = m.tracks[i];
    if (t.video) {
      for (size_t s = 0; s < t.samples.size(); s++) {
        // The offset has to be taken before the sample is appended. The last chunk may hold fewer
        // samples, and samplesPerChunk must not be 0.
        if (s % t.samplesPerChunk == 0) {
          offsets[i].push_back(file.size());
          counts[i].push_back(0);
        }
        Add(&file, t.samples[s]);
        counts[i].back()++;
      }
    } else {
      size_t fb = FrameBytes(t), frames = t.pcm.size() / fb;
      for (size_t f = 0; f < frames; f += t.framesPerChunk) {
        // The last chunk takes what is left: 10 frames at 4 per chunk give 4, 4, 2. Bytes of pcm
        // that do not fill a whole frame are left out.
        size_t n = frames - f < t.framesPerChunk ? frames - f : t.framesPerChunk;
        offsets[i].push_back(file.size());
        counts[i].push_back((uint32_t)n);
        file.insert(file.end(), t.pcm.begin() + f * fb, t.pcm.begin() + (f + n) * fb);
      }
    }
  }
  // This must happen before moov is appended, or the size would swallow the header too.
  Put32(&file, mdatStart, (uint32_t)(file.size() - mdatStart));

  uint64_t duration = m.duration;  // the track headers keep 32-bit fields: tests do not read them
  // A nonzero m.duration is written as given, even if it disagrees with the tracks; 0 means the
  // longest track.
  if (duration == 0)
    for (const Track& t : m.tracks) {
      uint64_t d = TrackDuration(t, m.timeScale);
      if (d > duration) duration = d;
    }
  Bytes moov, body;
  const int w = m.longTimes ? 8 : 4;  // version 1 headers carry 64-bit times
  const uint32_t version = m.longTimes ? 0x01000000u : 0;
  Be(&body, 0, w);
  Be(&body, 0, w);
  Be(&body, m.timeScale, 4);
  Be(&body, duration, w);
  Be(&body, 0x10000, 4);
  Be(&body, 0x100, 2);
  Zeros(&body, 10);
  Matrix(&body);
  Zeros(&body, 24);
  // The next free track number, since the tracks below are numbered from 1.
  Be(&body, m.tracks.size() + 1, 4);
  Add(&moov, FullAtom("mvhd", version, body));
  for (size_t i = 0; i < m.tracks.size(); i++) {
    const Track& t = m.tracks[i];
    Bytes trak;
    body.clear();
    Be(&body, 0, 4);
    Be(&body, 0, 4);
    Be(&body, i + 1, 4);
    Be(&body, 0, 4);
    Be(&body, TrackDuration(t, m.timeScale), 4);
    Zeros(&body, 8);
    Be(&body, 0, 2);
    Be(&body, 0, 2);
    Be(&body, t.video ? 0 : 0x100, 2);
    Be(&body, 0, 2);
    Matrix(&body);
    Be(&body, (uint64_t)t.width << 16, 4);
    Be(&body, (uint64_t)t.height << 16, 4);
    Add(&trak, FullAtom("tkhd", 0xF, body));
    if (!t.edits.empty()) {
      body.clear();
      Be(&body, t.edits.size(), 4);
      for (const Edit& e : t.edits) {
        Be(&body, e.movieDuration, w);
        // Going through int64_t extends the sign, so a media time of -1, which marks an empty
        // edit, becomes all ones in either width.
        Be(&body, (uint64_t)(int64_t)e.mediaTime, w);
        Be(&body, 0x10000, 4);
      }
      Add(&trak, Atom("edts", FullAtom("elst", version, body)));
    }
    Bytes mdia;
    body.clear();
    Be(&body, 0, w);
    Be(&body, 0, w);
    Be(&body, t.mediaTimeScale, 4);
    // The full media length in the track's own time scale, whatever the edits select.
    uint64_t media = 0;
    if (t.video) {
      for (uint32_t d : t.durations) media += d;
    } else {
      media = t.pcm.size() / FrameBytes(t);
    }
    Be(&body, media, w);
    Be(&body, 0, 2);
    Be(&body, 0, 2);
    Add(&mdia, FullAtom("mdhd", version, body));
    body.clear();
    for (const char* s : {"mhlr", t.video ? "vide" : "soun"}) Be(&body, Tag(s), 4);
    Zeros(&body, 12);
    body.push_back(0);
    Add(&mdia, FullAtom("hdlr", 0, body));
    Bytes minf;
    Add(&minf, t.video ? FullAtom("vmhd", 1, Bytes(8, 0)) : FullAtom("smhd", 0, Bytes(4, 0)));
    Add(&minf, SampleTable(t, offsets[i], counts[i]));
    Add(&mdia, Atom("minf", minf));
    Add(&trak, Atom("mdia", mdia));
    Add(&moov, Atom("trak", trak));
  }
  Add(&file, Atom("moov", moov));
  return file;
}

// Returns the position of the atom's size field, or -1. Names in the path are four characters
// each. n counts from 0 and applies to the last name only, while earlier names take their first
// match: "moov/trak" with n = 1 finds the second track, but "moov/trak/mdia" searches only the
// first.
int64_t FindAtom(const Bytes& file, const std::string& path, int n) {
  size_t begin = 0, end = file.size();
  std::string rest = path;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string type = rest.substr(0, slash);
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    int64_t found = -1;
    int seen = 0;
    size_t p = begin;
    // Sample descriptions hold atoms behind a count word.
    if (p + 8 <= end && path.find("stsd") != std::string::npos && type != "stsd" &&
        begin >= 8 && memcmp(&file[begin - 4], "stsd", 4) == 0)
      p += 8;
    while (p + 8 <= end) {
      uint32_t size = Get32(file, p);
      // A size below 8 could not cover the header, and 0 would keep the loop in place forever. An
      // atom reaching past its parent also ends the search.
      if (size < 8 || p + size > end) break;
      if (memcmp(&file[p + 4], type.c_str(), 4) == 0 && (rest.empty() ? seen++ == n : true)) {
        found = (int64_t)p;
        break;
      }
      p += size;
    }
    if (found < 0) return -1;
    if (rest.empty()) return found;
    // The next name is searched for only inside this atom's body, past its 8-byte header.
    begin = (size_t)found + 8;
    end = (size_t)found + Get32(file, (size_t)found);
  }
  // Reached only for an empty path.
  return -1;
}

// Overwrites four existing bytes, highest first, and does not grow the buffer, so at + 4 must not
// exceed its size.
void Put32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*b)[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

uint32_t Get32(const Bytes& b, size_t at) {
  return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

}  // namespace qtbuild
