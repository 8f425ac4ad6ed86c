// The graphics-input switches of a tool's command line (the export GFileCommandLine), and the same
// read into the settings records for our own callers.
#ifndef MEDIA_SWITCHES_GFILE_COMMAND_LINE_H
#define MEDIA_SWITCHES_GFILE_COMMAND_LINE_H

#include "include/qelutil.h"
#include "media/switches/gfile_settings.h"

// Reads every switch. The smoothing switch is a percentage (0 to 100) as the command line has it.
void GFileReadSwitches(char* text, GFileOpenSettings* open, GFileFilterSettings* filters);

#endif
