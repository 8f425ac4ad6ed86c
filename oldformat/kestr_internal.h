// What the reader's files share among themselves.
#pragma once
#include "oldformat/kestr_reader.h"

// Makes the current frame's data available (reading it in ring mode); frame 0 clears the palette.
void KestrPositionFrame(KestrHandle* h);
// Wraps at the end of the stored frames, locates the chunks and applies the palette chunk.
void KestrPrepareFrame(KestrHandle* h);

void KestrFreeTrackDecoders(KestrHandle* h);
void KestrFreeSoundScratch();
void KestrFreeOutput(KestrHandle* h);
