// The compressors' hint files: a temporary file holding the hint text, named by the system in
// its temporary folder with the front end's own prefix, so that the ones left behind (the tool
// reads them after the front end has moved on) can be swept at the next start-up.
#ifndef FRONTEND_HINT_FILE_H
#define FRONTEND_HINT_FILE_H

#include <string>

// The new file's path; false (and path empty unless the system made the file) when it could not
// be written whole.
bool WriteHintFile(const std::string& hint, std::string* path);
// Removes the hint files older than a day.
void SweepHintFiles();

#endif
