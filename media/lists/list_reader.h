// The list reader shared by the graphics and the sound input: one entry name at a time from a
// list file (one entry a line, with /S, /E and /L, '#' comments, blank lines) or from a numbered
// sequence written as one name ("shot????.tga*1-240"). The two inputs differ only in how a line's
// range is read (ListRules).
#ifndef MEDIA_LISTS_LIST_READER_H
#define MEDIA_LISTS_LIST_READER_H

#include <stdint.h>

#include "include/qelutil.h"

enum ListRules {
  kListGraphics,  // /S and /E count frames (defaults 1 and 0x3FFFFFFF)
  kListSound,     // /S and /E are milliseconds (defaults 0 and 0)
};

// The longest list line taken (the front end writes up to 256 bytes with the full folder); a
// longer line is refused, never read as two entries.
const uint32_t kListLineMax = 1023;

struct ListReader {
  QelFileHandle* file;  // the open list file, or null for a bare sequence
  char sequence[128];   // the current template, '?' for each digit
  uint32_t counter;     // next member
  uint32_t end;         // exclusive; 0 when no template has run yet
  uint32_t runStart;    // a sequence line with /L: where its run starts again
  uint32_t runsLeft;    //   and how many more runs it has
  int32_t repeatLeft;   // deliveries of the repeated line still to come
  char repeated[256];   // the repeated line
  int32_t repeatFirst;
  int32_t repeatLast;
  int32_t failed;       // set when a line or a name did not fit; the owner fails the open
  char failedLine[128]; // the start of that line, for "Error opening: %s"
};

// Clears the reader (counter and end 0, no repeat) for the list file given (null: a sequence).
void ListReaderStart(ListReader* reader, QelFileHandle* file);

// The next name into out (size bytes). ownName is the record's own name, read as the line when
// there is no list file. Returns 1 for a member made from a template or a repeated line, else 0.
// An empty name is the end of the list: the list has been rewound and starts again. On a line or
// name that does not fit, reader->failed is set and the empty name is delivered.
int ListNextName(ListReader* reader, ListRules rules, const char* ownName, char* out,
                 uint32_t size, int32_t* first, int32_t* last);

// True when the name ends in ".lst" (any case): only such names are opened as list files.
bool IsListFileName(const char* name);

#endif
