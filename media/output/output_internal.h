// Inside the output writer: the pieces OGFileCreate, OGFilePut and OGFileClose dispatch to, the
// name and sound arithmetic they share, and the seams tests use in place of the user's answers.
#ifndef MEDIA_OUTPUT_OUTPUT_INTERNAL_H
#define MEDIA_OUTPUT_OUTPUT_INTERNAL_H

#include <stdint.h>

#include "include/qelutil.h"

enum OutputKind {
  kOutFlic = 0,
  kOutBmp = 1,
  kOutJpeg = 2,
  kOutTga = 3,
  kOutTif = 4,
  kOutPcx = 5,
  kOutGif = 6,
  kOutPng = 7,
  kOutAvi = 128,
  kOutUnsupported = -1
};

// The kind for a name's extension (without its dot, any case; "" for none) and the frame depth.
int OutputKindOf(const char* extension, bool trueColour);

// Digits of the number field for a frame count (0 for none).
int OutputDigits(int32_t frameCount);

// The name template of a still sequence: the name cut at the first '.' whose remainder is the
// extension, then a '#' a digit, then the extension as written. False when it would not fit
// `size` bytes.
bool OutputStillTemplate(const char* name, const char* extension, int digits, char* out, uint32_t size);
// The still name of a number: the template's field of `digits` characters before its last
// `extChars` characters replaced by the number with leading zeros; every other character is
// copied as it is (never used as a format). False when it would not fit `size` bytes.
bool OutputStillName(const char* templ, int digits, uint32_t extChars, int32_t number, char* out,
                     uint32_t size);

// Sound arithmetic, in 64 bits throughout and in whole blocks.
struct OutputSoundPlan {
  uint32_t blockAlign;
  uint32_t bytesPerSecond;
  uint32_t initialFrames;  // samples of the 3/4-second lead, a multiple of 4
  uint32_t lead;           // bytes of the lead
  uint64_t total;          // bytes of the whole track
};
// False when the rate, bits or channels give no whole sample or the frame rate is zero.
bool OutputPlanSound(int32_t sampleRate, int32_t bits, int32_t channels, int32_t frameCount,
                     int32_t rateNum, int32_t rateDen, OutputSoundPlan* plan);
// The bytes to submit at the given number of calls so far, in whole blocks.
uint32_t OutputSoundDue(const OutputSoundPlan& plan, int32_t calls, int32_t rateNum, int32_t rateDen,
                        uint64_t submitted, uint64_t left);

// A 768-byte red-green-blue palette as a 256-entry colour table of blue, green, red and 0.
void OutputColourTable(const uint8_t* palette, uint8_t* table);

// Reports a text through the record's callback, when there is one.
void OutputReport(OGFileRecord* r, const char* text, int32_t kind);
// Sets the error flag; the first failure of a record is reported (kind 2), later ones are not.
void OutputFail(OGFileRecord* r);

// The overwrite question. By default the suite's own question (the status window or the dialog
// shell); the native build has neither and treats an existing file as declined. Tests set an
// answer of their own; null restores the default.
typedef int (*OutputAskRoutine)(const char* name, int useDialog);
void OutputSetAsk(OutputAskRoutine ask);
int OutputAsk(const char* name, int useDialog);

// Stills and flic (portable).
bool OutputStillCreate(OGFileRecord* r);
void OutputStillPut(OGFileRecord* r, const uint8_t* pixels, const uint8_t* palette);
uint64_t OutputStillClose(OGFileRecord* r);
bool OutputFlicCreate(OGFileRecord* r);
void OutputFlicPut(OGFileRecord* r, const uint8_t* pixels, const uint8_t* palette);
uint64_t OutputFlicClose(OGFileRecord* r);

// AVI (the platform's video library; the native build refuses the kind).
bool OutputAviAvailable();
bool OutputAviCreate(OGFileRecord* r, void* owner);
void OutputAviPut(OGFileRecord* r, const uint8_t* pixels, const uint8_t* palette);
uint32_t OutputAviSoundAmount(OGFileRecord* r, int32_t sampleRate, int32_t bits, int32_t channels);
void OutputAviPutSound(OGFileRecord* r, const uint8_t* data, uint32_t bytes);
uint64_t OutputAviClose(OGFileRecord* r);

// The codec choice. By default the platform's compression dialog; tests and tools give the
// choice without it: a four-character code (0 or 'DIB ' for uncompressed frames) or, with
// cancel, the dialog's Cancel. Null restores the dialog.
struct OutputCodecChoice {
  uint32_t handler;
  int32_t cancel;
};
typedef void (*OutputCodecRoutine)(OutputCodecChoice* choice);
void OutputSetCodecChooser(OutputCodecRoutine chooser);

// Tests only: forget the once-per-process crash warnings.
void OutputForgetWarnings();

#endif
