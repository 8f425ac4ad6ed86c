// What both readers do first: start the library, make the name's full path and read the movie.
#pragma once
#include "media/quicktime/qt_movie.h"

// False (nothing left open) when the library is missing, the name does not fit a path, or the
// file is not a readable movie.
bool QtOpenNamedMovie(const char* name, QtMovie* movie);

// A reader's record and the library's part of it (whose first member is its QtMovie), both
// allocated zeroed, with the named movie opened into the part; false leaves nothing allocated.
bool QtOpenReader(const char* name, uint32_t recordSize, uint32_t partSize, void** record,
                  void** part);

// The readers' records: allocated zeroed, zeroed again before they are freed.
void* QtAllocRecord(uint32_t size);
void QtFreeRecord(void* record, uint32_t size);
