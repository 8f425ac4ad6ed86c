// What both readers do first: start the library, make the name's full path and read the movie.
#pragma once
#include "include/qelutil.h"
#include "media/quicktime/qt_movie.h"

// The file a reader's name gives: false when the library is missing, the name does not fit a
// path or the file cannot be opened.
bool QtNamedSource(const char* name, QtSource* source);

// A reader's record and the library's part of it (whose first member is its QtMovie), both
// allocated zeroed, with the movie opened from the source into the part; false leaves nothing
// allocated or open.
bool QtOpenReader(QtSource source, uint32_t recordSize, uint32_t partSize, void** record,
                  void** part);

// The readers' records are zeroed before they are freed.
void QtFreeRecord(void* record, uint32_t size);

// The readers over any source (the exports give them the named file; the fuzz target a memory
// image). The source is the reader's from then on, closed also when the open fails.
QtMovieReader* QtMovieReaderOpen(QtSource source);
QtSoundReader* QtSoundReaderOpen(QtSource source, int32_t track);
