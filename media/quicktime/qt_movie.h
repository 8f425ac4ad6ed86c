// The movie library that stands in for the platform's: a movie file's header read whole into
// memory, its tracks with their sample tables and edit lists, and the bytes of their samples
// read on demand from the source.
#pragma once
#include <stdint.h>

#include "media/quicktime/qt_atoms.h"
#include "media/quicktime/qt_tables.h"

// Where the movie's bytes come from: a file in the readers, a memory image in the fuzz target.
struct QtSource {
  void* context;
  uint64_t size;
  bool (*read)(void* context, uint64_t offset, void* dst, uint32_t count);  // all or false
  void (*close)(void* context);
};

bool QtOpenFileSource(const char* name, QtSource* out);
QtSource QtMemorySource(const uint8_t* data, uint64_t size);

enum QtTrackKind { QtTrackOther = 0, QtTrackVideo = 1, QtTrackSound = 2 };

// One edit: a stretch of movie time showing the media from mediaTime on (at the normal rate), or
// nothing when mediaTime is -1.
struct QtEdit {
  uint64_t movieStart;
  uint64_t movieDuration;
  int64_t mediaTime;
};

struct QtTrack {
  uint32_t kind;
  uint32_t mediaTimeScale;
  QtSampleTable table;
  bool tableRead;        // false for a track whose tables could not be read (never offered)
  QtSpan description;    // the sample description in use, from its size field on
  uint32_t format;       // its data format tag
  uint32_t editCount;    // 0: the media plays from movie time 0
  QtEdit* edits;
};

struct QtMovie {
  QtSource source;
  uint8_t* header;       // the 'moov' atom's body
  uint32_t headerSize;
  uint32_t timeScale;
  uint64_t duration;     // in the movie's time scale
  uint32_t trackCount;
  QtTrack* tracks;
};

// Reads the movie header from the source, which the movie then owns (closed by QtCloseMovie,
// also when the open fails). False for anything that is not a readable movie header.
bool QtOpenMovie(QtSource source, QtMovie* movie);
void QtCloseMovie(QtMovie* movie);

// The n-th track (from 0) of a kind, readable or not (see tableRead); none when there are fewer.
QtTrack* QtFindTrack(QtMovie* movie, uint32_t kind, uint32_t n);
uint32_t QtCountTracks(const QtMovie* movie, uint32_t kind);

// The media time a track shows at a movie time: false inside an empty edit. A time past the
// track's last edit shows the end of that edit.
bool QtMediaTimeAt(const QtMovie* movie, const QtTrack* track, uint64_t movieTime,
                   uint64_t* mediaTime);

bool QtReadBytes(QtMovie* movie, uint64_t offset, void* dst, uint32_t count);
