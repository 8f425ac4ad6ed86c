// Names as the probe handles them: the extension, a default extension for a bare name, and
// whether a file is there.
#ifndef MEDIA_GRAPHICS_GFILE_NAME_H
#define MEDIA_GRAPHICS_GFILE_NAME_H

#include <stddef.h>

// The '.' that starts the name's extension, or null (a '.' before the last ':', '\' or '/' is a
// folder's).
const char* GFileExtension(const char* name);
// True when the extension is `ext` (with its dot) in any case.
bool GFileExtensionIs(const char* name, const char* ext);
// The name, with `ext` appended when it has no extension; false when that does not fit.
bool GFileWithExtension(char* out, size_t outSize, const char* name, const char* ext);
// True when the file can be opened for reading.
bool GFileExists(const char* name);
// A name the probe can work on: not empty.
bool GFileNameUsable(const char* name);

#endif
