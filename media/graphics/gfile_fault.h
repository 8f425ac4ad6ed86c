// A fault on demand inside the guarded reading of one kind's frame, so that tests can drive what
// follows a crash in code the input does not own (the warning once per place, the black or partly
// decoded frame, reading going on) in both builds.
#ifndef MEDIA_GRAPHICS_GFILE_FAULT_H
#define MEDIA_GRAPHICS_GFILE_FAULT_H

#include <stdint.h>

struct GFileRecord;

// From now on reading source frame `frame` (from 1) of any input of `kind` faults; 0 stops it.
void GFileFaultForTests(uint32_t kind, uint32_t frame);
// Called inside each guarded frame read: raises the fault when the record's next frame is the one.
void GFileFaultPoint(const GFileRecord* r);

#endif
