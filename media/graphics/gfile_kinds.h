// The kinds of input, each with its probe, its frame reader, its close and its rewind. A probe
// takes the name as the probe order gives it (the default extension already appended) and, on
// success, fills the kind's fields of the record; a failed probe leaves nothing open.
#ifndef MEDIA_GRAPHICS_GFILE_KINDS_H
#define MEDIA_GRAPHICS_GFILE_KINDS_H

#include "media/graphics/gfile_record.h"

// What a probe that can tell more than yes or no found.
enum GFileProbeResult {
  kProbeFailed,
  kProbeTaken,
  kProbeFailedSkipStills,  // a stream that no codec reads: the still formats after it are not tried
  kProbeFailedOnlyRaw,     // a sound file the sound input refused: only the raw frames are left
};

// Frame readers return whether the frame's palette changed; each leaves the frame image set
// (GFileSetImage) and the frame bytes.
bool GFileProbeFlic(GFileRecord* r, const char* name);
bool GFileReadFlic(GFileRecord* r);
void GFileCloseFlic(GFileRecord* r);
void GFileRewindFlic(GFileRecord* r);

bool GFileProbeKestrix(GFileRecord* r, const char* name);
// The record takes an open Kestrix reader's fields.
void GFileKestrixTaken(GFileRecord* r, struct KestrHandle* h);
bool GFileReadKestrix(GFileRecord* r);
void GFileCloseKestrix(GFileRecord* r);
void GFileRewindKestrix(GFileRecord* r);

bool GFileProbeMovie(GFileRecord* r, const char* name);
// The movie through the record's program file handle, at its current position.
bool GFileMovieByHandle(GFileRecord* r);
bool GFileReadMovie(GFileRecord* r);
void GFileCloseMovie(GFileRecord* r);
void GFileRewindMovie(GFileRecord* r);

GFileProbeResult GFileProbeAvi(GFileRecord* r, const char* name);
bool GFileReadAvi(GFileRecord* r);
void GFileCloseAvi(GFileRecord* r);

// Lists and sequences (gfile_kind_list.cpp). GFileOpenList: 0 when the name is neither, 1 when
// it opened as one, -1 when the list file could not be opened, -2 when it failed with its own
// report.
int GFileOpenList(GFileRecord* r);
bool GFileReadList(GFileRecord* r, const GFileFilterSettings& f);
void GFileRewindList(GFileRecord* r);

// A sound file as blank frames (gfile_kind_sound.cpp); GFileIsWave: the file starts RIFF/WAVE.
bool GFileProbeSound(GFileRecord* r, const char* name);
bool GFileIsWave(const char* name);

// Still images of one kit format (the still formats' kind codes).
bool GFileProbeStill(GFileRecord* r, const char* name, int format);
bool GFileReadStill(GFileRecord* r);
void GFileCloseStill(GFileRecord* r);

// A self-playing program with a Kestrix file or a Zivo movie inside (gfile_kind_program.cpp).
bool GFileProbeProgram(GFileRecord* r, const char* name);

bool GFileProbeRla(GFileRecord* r, const char* name);
bool GFileReadRla(GFileRecord* r);
void GFileCloseRla(GFileRecord* r);

bool GFileProbeQuickTime(GFileRecord* r, const char* name);
bool GFileReadQuickTime(GFileRecord* r);
void GFileCloseQuickTime(GFileRecord* r);

bool GFileProbeRaw(GFileRecord* r, const char* name);
bool GFileReadRaw(GFileRecord* r);
void GFileCloseRaw(GFileRecord* r);
void GFileRewindRaw(GFileRecord* r);

// The blank frames of an input that has only sound (4 x 4 zeros).
bool GFileReadBlank(GFileRecord* r);

// Rates stored as a frame time: t > 0 counts in `positiveUnit` fractions of a second, t < 0 in
// `negativeUnit` ones (the formats disagree on the sign).
void GFileRateFromTime(GFileRecord* r, int32_t t, int32_t positiveUnit, int32_t negativeUnit);
// "Skipping frame %li..." for skipped frame i (from 0) of the initial skip.
void GFileReportSkip(GFileRecord* r, uint32_t i);
// Zeroes the output buffer (allocating it when needed) and makes it the frame image: a frame
// that faulted in the platform's code is delivered black.
void GFileBlackFrame(GFileRecord* r);
// The kind's buffer in *slot, made zeroed on first use (so no stale memory reaches a frame);
// false when it cannot be had.
bool GFileKindBuffer(uint8_t** slot, uint64_t bytes);
// Allocates the output buffer (pitch x 4 for true colour) when the record has none, zeroed.
bool GFileEnsureOutput(GFileRecord* r);

#endif
