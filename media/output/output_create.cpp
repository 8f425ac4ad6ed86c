// The OGFile exports: the kind chosen at creation, and each call passed to the kind's writer.
#include <stddef.h>
#include <string.h>

#include "media/output/output_internal.h"

#if defined(__i386__) || defined(_M_IX86)
// The owner reads the written size, the error flag and the description in place.
static_assert(offsetof(OGFileRecord, firstStill) == 256 && offsetof(OGFileRecord, description) == 384,
              "OGFile name fields");
// These offsets hold only where pointers are four bytes wide, hence the 32-bit x86 guard; moving
// or resizing an earlier field stops the build here.
static_assert(offsetof(OGFileRecord, trueColour) == 640 && offsetof(OGFileRecord, width) == 644 &&
                  offsetof(OGFileRecord, height) == 648 && offsetof(OGFileRecord, frameCount) == 652,
              "OGFile frame fields");
static_assert(offsetof(OGFileRecord, rateNumerator) == 656 &&
                  offsetof(OGFileRecord, rateDenominator) == 660 &&
                  offsetof(OGFileRecord, sourcePitch) == 664 &&
                  offsetof(OGFileRecord, nextNumber) == 668,
              "OGFile rate fields");
static_assert(offsetof(OGFileRecord, kind) == 672 && offsetof(OGFileRecord, depth) == 676 &&
                  offsetof(OGFileRecord, written) == 680 && offsetof(OGFileRecord, error) == 688 &&
                  offsetof(OGFileRecord, opened) == 692 && offsetof(OGFileRecord, callback) == 696,
              "OGFile state fields");
static_assert(offsetof(OGFileRecord, soundTotal) == 752 && offsetof(OGFileRecord, soundPosition) == 784 &&
                  offsetof(OGFileRecord, soundFormat) == 792 && offsetof(OGFileRecord, jpegQuality) == 812 &&
                  offsetof(OGFileRecord, imageDescriptor) == 816 && sizeof(OGFileRecord::imageDescriptor) == 44,
              "OGFile sound and image fields");
#endif

namespace {

// A frame of more than this many bytes is refused before anything is allocated.
const uint64_t kMaxFrameBytes = 0x20000000;  // 512 MiB

const char kUnsupported[] = "Unsupported output file type or color depth.";
const char kBadFrame[] = "The output frame size is not valid.";
const char kBadRate[] = "The output frame rate is not valid.";
const char kTooLong[] = "The output file name is too long.";

// The extension of the name's last part, without its dot ("" for none).
const char* ExtensionOf(const char* name) {
  // Restarting after each separator keeps a dot in a folder name from counting: "out.d/shot" gives
  // "", not "d/shot".
  const char* last = name;
  for (const char* p = name; *p; p++) {
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  }
  // The last dot decides, so "a.b.tga" gives "tga", and a name ending in a dot gives "".
  const char* dot = strrchr(last, '.');
  return dot ? dot + 1 : "";
}

// Frees the record alone, so whatever a writer hung on it must be released before this. A null
// text means there is nothing more to say.
OGFileRecord* Refuse(OGFileRecord* r, const char* text, int32_t kind) {
  if (text) OutputReport(r, text, kind);
  qelfree(r);
  return nullptr;
}

}  // namespace

// Turns 3-byte entries into 4-byte ones with the first and third bytes swapped: entry 1 goes from
// palette bytes 5, 4, 3 to table bytes 4, 5, 6, and byte 7 is 0. The table needs 1024 bytes.
void OutputColourTable(const uint8_t* palette, uint8_t* table) {
  for (int i = 0; i < 256; i++) {
    table[4 * i] = palette[3 * i + 2];
    table[4 * i + 1] = palette[3 * i + 1];
    table[4 * i + 2] = palette[3 * i];
    table[4 * i + 3] = 0;
  }
}

void OutputReport(OGFileRecord* r, const char* text, int32_t kind) {
  if (r->callback) r->callback(text, kind);
}

// The error flag is set on every call but the text goes out once per record, so a run of failing
// frames gives one message.
void OutputFail(OGFileRecord* r) {
  r->error = 1;
  if (r->errorReported) return;
  r->errorReported = 1;
  OutputReport(r, r->kind == kOutAvi ? "Error writing the output AVI file."
                  : r->kind == kOutFlic ? "Error writing the output flic."
                                        : "Error writing the output image.",
               2);
}

extern "C" OGFileRecord* QELAPI OGFileCreate(void* owner, const char* name, int32_t frameCount,
                                             int32_t rateNumerator, int32_t rateDenominator,
                                             int32_t width, int32_t height, int32_t sourcePitch,
                                             StatusCallback callback, uint32_t flags,
                                             uint32_t inputFlags) {
  OGFileRecord* r = (OGFileRecord*)qelmalloc(sizeof(OGFileRecord));
  if (!r) {
    // There is no record yet for OutputReport to take the callback from.
    if (callback) callback("Out of memory.", 2);
    return nullptr;
  }
  memset(r, 0, sizeof *r);
  // Set before the first check, because Refuse reports through the record.
  r->callback = callback;
  r->flags = (int32_t)flags;
  // True colour means that the low three bits of inputFlags are all clear.
  r->trueColour = (inputFlags & 7) ? 0 : 1;
  if (!name) return Refuse(r, kTooLong, 2);
  // Room for the template's digits and a ".flc" that the flic writer may add.
  if (strlen(name) + 6 > sizeof r->name) return Refuse(r, kTooLong, 2);
  strcpy(r->name, name);
  r->width = width;
  r->height = height;
  r->frameCount = frameCount < 0 ? 0 : frameCount;
  r->rateNumerator = rateNumerator;
  r->rateDenominator = rateDenominator;
  r->sourcePitch = sourcePitch;

  // The choice depends on the colour mode as well as the extension, so trueColour must be set by
  // now.
  int kind = OutputKindOf(ExtensionOf(name), r->trueColour != 0);
  if (kind == kOutAvi && !OutputAviAvailable()) kind = kOutUnsupported;
  if (kind == kOutUnsupported) return Refuse(r, (flags & 1) ? nullptr : kUnsupported, 2);
  r->kind = kind;
  // The condition groups as (true colour or TGA): a TGA gets 24 bits even from palette frames.
  r->depth = r->trueColour || kind == kOutTga ? 24 : 8;

  // The pitch counts pixels, and four bytes are charged for each, even for 8-bit frames. A pitch
  // of 16384 with 8192 rows comes to exactly the limit and passes; one more row is refused. The
  // sign tests come first, since a negative value cast to 64 bits would be huge.
  if (width <= 0 || height <= 0 || sourcePitch < width ||
      (uint64_t)sourcePitch * (uint64_t)height * 4 > kMaxFrameBytes) {
    return Refuse(r, kBadFrame, 2);
  }
  // Stills are not held to this, so they may come with a zero rate.
  if ((kind == kOutFlic || kind == kOutAvi) && (rateNumerator <= 0 || rateDenominator <= 0)) {
    return Refuse(r, kBadRate, 2);
  }
  bool made = kind == kOutFlic ? OutputFlicCreate(r)
              : kind == kOutAvi ? OutputAviCreate(r, owner)
                                : OutputStillCreate(r);
  // No text is passed: the AVI writer, for one, has already reported its own failure.
  return made ? r : Refuse(r, nullptr, 0);
}

extern "C" void QELAPI OGFilePut(OGFileRecord* r, const void* pixels, const uint8_t* palette) {
  if (!r || !pixels) return;
  const uint8_t* p = (const uint8_t*)pixels;
  if (r->kind == kOutFlic) OutputFlicPut(r, p, palette);
  else if (r->kind == kOutAvi) OutputAviPut(r, p, palette);
  else OutputStillPut(r, p, palette);
}

// For AVI this call also creates the sound stream, so it must come before OGFilePutSound, which
// otherwise drops the data.
extern "C" uint32_t QELAPI OGFilePutSoundAmount(OGFileRecord* r, int32_t sampleRate, int32_t bits,
                                                int32_t channels) {
  if (!r || r->kind != kOutAvi) return 0;
  return OutputAviSoundAmount(r, sampleRate, bits, channels);
}

extern "C" void QELAPI OGFilePutSound(OGFileRecord* r, const void* data, uint32_t bytes) {
  if (!r || r->kind != kOutAvi || !data) return;
  OutputAviPutSound(r, (const uint8_t*)data, bytes);
}

extern "C" uint64_t QELAPI OGFileClose(OGFileRecord* r) {
  if (!r) return 0;
  uint64_t size = r->kind == kOutFlic ? OutputFlicClose(r)
                  : r->kind == kOutAvi ? OutputAviClose(r)
                                       : OutputStillClose(r);
  // A file that failed somewhere is not reported as written.
  if (r->error) {
    // Speaks up only if no general failure text went out before, as after a crash in the AVI
    // writer, which sets the error flag directly.
    OutputFail(r);
    size = 0;
  }
  memset(r, 0, sizeof *r);
  qelfree(r);
  return size;
}
