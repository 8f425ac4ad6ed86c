// The Windows video library as the graphics input, the sound input and the output writer meet it.
#pragma once

// Starts the library once per process; safe from any thread, and every caller returns only after
// the start has finished.
void AviLibraryStart();
// True when the file begins as an AVI form ("RIFF", a size, "AVI "). The library also opens WAV
// files, and a damaged one (a chunk size that runs past the end) can bring it down, so nothing
// else is handed to it.
bool IsAviForm(const char* name);
