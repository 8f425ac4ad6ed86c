/*
 * Turns a byte source into a QtMovie. The moov body is read whole into one buffer, and the track
 * descriptions are spans into it, so it must outlive them. QtOpenMovie counts the trak atoms,
 * allocates the array and fills it in a second walk; a track that cannot be read keeps its place
 * there with tableRead false. QtMediaTimeAt then maps movie time through the edits, and
 * QtReadBytes fetches sample data on demand.
 */
#include "media/quicktime/qt_movie.h"

#include <string.h>

#include "include/qelutil.h"
#include "media/quicktime/qt_bytes.h"

namespace {

// A movie header this large is a damaged size: real ones hold a few bytes per sample.
const uint64_t kMaxHeaderBytes = 64u << 20;
const uint32_t kMaxTracks = 256;

// Finds the top-level 'moov' atom and reads its body.
bool ReadHeader(QtMovie* m) {
  uint64_t pos = 0, end = m->source.size;
  // Each round adds at least 8 to pos and never more than end - pos, so the subtraction cannot
  // wrap and the search ends.
  while (end - pos >= 8) {
    uint8_t h[16];
    if (!m->source.read(m->source.context, pos, h, 8)) return false;
    uint64_t size = QtBe32(h);
    uint32_t header = 8;
    if (size == 1) {
      if (end - pos < 16 || !m->source.read(m->source.context, pos + 8, h + 8, 8)) return false;
      size = QtBe64(h + 8);
      header = 16;
    } else if (size == 0) {
      size = end - pos;
    }
    if (size < header || size > end - pos) return false;
    if (QtBe32(h + 4) == QtTag("moov")) {
      uint64_t body = size - header;
      if (body == 0 || body > kMaxHeaderBytes) return false;
      m->header = (uint8_t*)qelmalloc((uint32_t)body);
      if (!m->header) return false;
      m->headerSize = (uint32_t)body;
      // After a failed read the buffer stays in m->header, where QtCloseMovie frees it.
      return m->source.read(m->source.context, pos + header, m->header, (uint32_t)body);
    }
    pos += size;
  }
  return false;
}

// Time scale and duration of an mvhd or mdhd body (the same fields in both).
bool ReadScaleAndDuration(QtSpan b, uint32_t* scale, uint64_t* duration) {
  uint32_t version, flags;
  if (!QtFullHeader(b, &version, &flags)) return false;
  if (version == 1) {
    // Version 1 has two 64-bit times before the scale, 4 + 8 + 8 = 20; the scale and a 64-bit
    // duration then end at 32. With 32-bit times the scale lies at 4 + 4 + 4 = 12.
    if (b.size < 32) return false;
    *scale = QtBe32(b.data + 20);
    *duration = QtBe64(b.data + 24);
  } else {
    if (b.size < 20) return false;
    *scale = QtBe32(b.data + 12);
    *duration = QtBe32(b.data + 16);
  }
  return true;
}

// The edit list, when the track has one. Edits at another rate than 1 are not read: the track
// is then refused.
bool ReadEdits(QtSpan trak, QtTrack* t) {
  const uint32_t path[2] = {QtTag("edts"), QtTag("elst")};
  QtAtom a;
  if (!QtFindPath(trak, path, 2, &a)) return true;
  uint32_t version, flags;
  if (!QtFullHeader(a.body, &version, &flags) || a.body.size < 8) return false;
  uint32_t count = QtBe32(a.body.data + 4);
  uint32_t entry = version == 1 ? 20 : 12;
  // The product needs 64 bits: a count of 0x40000000 at 12 bytes each would wrap to 0 in 32 bits
  // and pass.
  if ((uint64_t)count * entry > a.body.size - 8) return false;
  if (count == 0) return true;
  t->edits = (QtEdit*)QtAllocArray(count, sizeof(QtEdit));
  if (!t->edits) return false;
  t->editCount = count;
  uint64_t start = 0;
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t* p = a.body.data + 8 + (uint64_t)i * entry;
    uint64_t duration;
    int64_t mediaTime;
    uint32_t rate;
    if (version == 1) {
      duration = QtBe64(p);
      mediaTime = (int64_t)QtBe64(p + 8);
      rate = QtBe32(p + 16);
    } else {
      duration = QtBe32(p);
      // The cast to int32_t extends the sign, so that 0xFFFFFFFF becomes -1, the empty edit, and
      // not a large media time.
      mediaTime = (int32_t)QtBe32(p + 4);
      rate = QtBe32(p + 8);
    }
    // 0x10000 is a rate of 1 in 16.16 fixed point; an empty edit plays nothing, so its rate does
    // not matter. On refusal the partly filled array stays with the track until FreeTracks.
    if (mediaTime < -1 || (mediaTime >= 0 && rate != 0x10000)) return false;
    // Without a wrap the starts never decrease, which the binary search in QtMediaTimeAt relies
    // on.
    if (duration > UINT64_MAX - start) return false;
    t->edits[i] = QtEdit{start, duration, mediaTime};
    start += duration;
  }
  return true;
}

// The sample description that the chunks use, from its size field on, inside the stsd atom.
bool ReadDescription(QtSpan stbl, uint32_t index, QtTrack* t) {
  QtAtom a;
  if (!QtFindChild(stbl, QtTag("stsd"), &a) || a.body.size < 8) return false;
  uint32_t count = QtBe32(a.body.data + 4);
  // The index counts from 1, as does the loop below.
  if (index == 0 || index > count) return false;
  const uint8_t* base = a.body.data + 8;
  QtAtomWalk w = QtWalk(QtSpan{base, a.body.size - 8});
  QtAtom entry;
  for (uint32_t i = 1;; i++) {
    // Taken before QtNextAtom moves w.pos, so that w.pos - start is the whole entry with its
    // header.
    uint32_t start = w.pos;
    if (!QtNextAtom(&w, &entry)) return false;
    if (i < index) continue;
    // The description's fields are counted from its size word, as the layouts are published;
    // a description with a 64-bit size is not one.
    if (entry.body.data != base + start + 8) return false;
    t->description = QtSpan{base + start, w.pos - start};
    t->format = entry.type;
    return true;
  }
}

// Returns at the first thing it cannot read and relies on the zeroed record to leave tableRead
// false. The kind is set before the tables are read, so an unreadable track still counts in
// QtFindTrack and QtCountTracks.
void ReadTrack(QtSpan trak, QtTrack* t) {
  QtAtom mdia, a;
  if (!QtFindChild(trak, QtTag("mdia"), &mdia)) return;
  if (!QtFindChild(mdia.body, QtTag("hdlr"), &a) || a.body.size < 12) return;
  uint32_t handler = QtBe32(a.body.data + 8);
  if (handler == QtTag("vide")) t->kind = QtTrackVideo;
  else if (handler == QtTag("soun")) t->kind = QtTrackSound;
  else return;
  uint64_t mediaDuration;
  if (!QtFindChild(mdia.body, QtTag("mdhd"), &a) ||
      !ReadScaleAndDuration(a.body, &t->mediaTimeScale, &mediaDuration) || t->mediaTimeScale == 0)
    return;
  const uint32_t path[2] = {QtTag("minf"), QtTag("stbl")};
  QtAtom stbl;
  if (!QtFindPath(mdia.body, path, 2, &stbl)) return;
  if (!QtReadSampleTable(stbl.body, &t->table)) return;
  // The sample table comes first because its descriptionIndex selects the description.
  t->tableRead = t->table.sampleCount > 0 && ReadEdits(trak, t) &&
                 ReadDescription(stbl.body, t->table.descriptionIndex, t);
}

void FreeTracks(QtMovie* m) {
  for (uint32_t i = 0; i < m->trackCount; i++) {
    QtFreeSampleTable(&m->tracks[i].table);
    qelfree(m->tracks[i].edits);
  }
  qelfree(m->tracks);
  m->tracks = nullptr;
  m->trackCount = 0;
}

}  // namespace

bool QtOpenMovie(QtSource source, QtMovie* m) {
  // The fail path closes a half-built movie, so fields not reached yet must already be zero.
  memset(m, 0, sizeof *m);
  m->source = source;
  if (!source.read) return false;
  QtAtom a;
  if (!ReadHeader(m)) goto fail;
  {
    QtSpan moov{m->header, m->headerSize};
    if (!QtFindChild(moov, QtTag("mvhd"), &a) ||
        !ReadScaleAndDuration(a.body, &m->timeScale, &m->duration))
      goto fail;
    uint32_t count = 0;
    QtAtomWalk w = QtWalk(moov);
    while (QtNextAtom(&w, &a))
      if (a.type == QtTag("trak")) count++;
    if (count == 0 || count > kMaxTracks) goto fail;
    m->tracks = (QtTrack*)QtAllocArray(count, sizeof(QtTrack));
    if (!m->tracks) goto fail;
    memset(m->tracks, 0, sizeof(QtTrack) * count);
    m->trackCount = count;
    w = QtWalk(moov);
    // The same bytes give the same atoms in the same order as in the counting walk, including
    // where damage stops it. Only a trak moves i, which fills the array without gaps.
    for (uint32_t i = 0; i < count && QtNextAtom(&w, &a);)
      if (a.type == QtTag("trak")) ReadTrack(a.body, &m->tracks[i++]);
  }
  return true;
fail:
  QtCloseMovie(m);
  return false;
}

void QtCloseMovie(QtMovie* m) {
  FreeTracks(m);
  qelfree(m->header);
  if (m->source.close) m->source.close(m->source.context);
  // Clearing the record also drops the close callback, so a second call does not close the source
  // again.
  memset(m, 0, sizeof *m);
}

QtTrack* QtFindTrack(QtMovie* m, uint32_t kind, uint32_t n) {
  for (uint32_t i = 0; i < m->trackCount; i++)
    if (m->tracks[i].kind == kind && n-- == 0) return &m->tracks[i];
  return nullptr;
}

uint32_t QtCountTracks(const QtMovie* m, uint32_t kind) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < m->trackCount; i++)
    if (m->tracks[i].kind == kind) n++;
  return n;
}

// A movie time scale of 0 would make QtMulDiv return UINT64_MAX, so callers must rule it out
// first, as QtMovieReaderOpen does.
bool QtMediaTimeAt(const QtMovie* m, const QtTrack* t, uint64_t movieTime, uint64_t* mediaTime) {
  if (t->editCount == 0) {
    *mediaTime = QtMulDiv(movieTime, t->mediaTimeScale, m->timeScale);
    return true;
  }
  // The edit holding the time: the last one starting at or before it.
  uint32_t lo = 0, hi = t->editCount;
  while (hi - lo > 1) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (t->edits[mid].movieStart <= movieTime) lo = mid;
    else hi = mid;
  }
  const QtEdit& e = t->edits[lo];
  uint64_t into = movieTime - e.movieStart;
  if (movieTime < e.movieStart) into = 0;
  // Holds a later time to the edit's last tick. With start 600, duration 300 and time 1000, into
  // is 400 and becomes 299; at a movie scale of 600 and a media scale of 30000 that adds 14950 to
  // mediaTime.
  if (into >= e.movieDuration && e.movieDuration > 0) into = e.movieDuration - 1;
  if (e.mediaTime < 0) return false;
  *mediaTime = (uint64_t)e.mediaTime + QtMulDiv(into, t->mediaTimeScale, m->timeScale);
  return true;
}

bool QtReadBytes(QtMovie* m, uint64_t offset, void* dst, uint32_t count) {
  // Testing the offset first keeps the subtraction from wrapping, whereas offset + count could
  // overflow.
  if (offset > m->source.size || count > m->source.size - offset) return false;
  return m->source.read(m->source.context, offset, dst, count);
}
