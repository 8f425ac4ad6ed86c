// Inside the still-image kit: the per-format calls behind the table, the parsers of our own
// formats over bytes in memory (which the fuzz targets call), the imaging component's bridge and
// the helpers the formats share.
#pragma once
#include <stdint.h>

#include "media/still/still_image.h"

static const uint32_t kPaletteBytes = 256 * 4;
// A still file is read whole; none of the formats needs more than this for a picture the kit takes.
static const uint64_t kMaxStillFileBytes = 256u << 20;

// ---- Per-format calls (the table in still_image.cpp) ---------------------------------------------
int BmpInfo(const char* name, StillImage* info);
int BmpLoad(const char* name, StillImage* image);
int BmpSave(const char* name, const StillImage* image, int32_t option);
int PcxInfo(const char* name, StillImage* info);
int PcxLoad(const char* name, StillImage* image);
int PcxSave(const char* name, const StillImage* image, int32_t option);
int PngInfo(const char* name, StillImage* info);
int PngLoad(const char* name, StillImage* image);
int PngSave(const char* name, const StillImage* image, int32_t option);
int TgaInfo(const char* name, StillImage* info);
int TgaLoad(const char* name, StillImage* image);
int TgaLoadAlpha(const char* name, StillImage* image, StillImage* alpha);
int TgaSave(const char* name, const StillImage* image, int32_t option);
int TifInfo(const char* name, StillImage* info);
int TifLoad(const char* name, StillImage* image);
int TifLoadAlpha(const char* name, StillImage* image, StillImage* alpha);
int TifSave(const char* name, const StillImage* image, int32_t option);
int JpegInfo(const char* name, StillImage* info);
int JpegLoad(const char* name, StillImage* image);
int JpegSave(const char* name, const StillImage* image, int32_t option);
int GifInfo(const char* name, StillImage* info);
int GifLoad(const char* name, StillImage* image);
int GifSave(const char* name, const StillImage* image, int32_t option);

// ---- Our own formats over bytes ---------------------------------------------------------------------
int PcxInfoMem(const uint8_t* data, uint32_t size, StillImage* info);
int PcxLoadMem(const uint8_t* data, uint32_t size, StillImage* image);
// The whole file for an 8-bit image (run-length coded, 256-colour block); *out from qelmalloc.
int PcxEncode(const StillImage* image, uint8_t** out, uint32_t* outSize);
int TgaInfoMem(const uint8_t* data, uint32_t size, StillImage* info);
// alpha may be null.
int TgaLoadMem(const uint8_t* data, uint32_t size, StillImage* image, StillImage* alpha);
int TgaEncode(const StillImage* image, int32_t option, uint8_t** out, uint32_t* outSize);
// The first directory's compression, samples per pixel and photometric interpretation of a TIFF.
int TiffReadTags(const uint8_t* data, uint32_t size, StillImage* info);
// Whether those fields name a picture whose extra sample is its alpha (RGBA, grey with alpha).
bool TiffHasAlpha(const StillImage& info);

// ---- The imaging component (Win32 build; the native build refuses with StillUnavailable) ----------
// True once the component's factory could be made in this process.
bool PlatformCodecsInit();
// The bytes are a whole file whose signature was checked by the format's module.
int PlatformCodecInfo(int format, const uint8_t* data, uint32_t size, StillImage* info);
// alpha may be null; with it, the picture's alpha (255 where it has none) fills it.
int PlatformCodecLoad(int format, const uint8_t* data, uint32_t size, StillImage* image, StillImage* alpha);
int PlatformCodecSave(int format, const char* name, const StillImage* image, int32_t option);

// ---- Shared helpers (still_common.cpp) ----------------------------------------------------------------
// The first bytes of a file (up to `want`) and its size.
int StillReadHead(const char* name, uint8_t* head, uint32_t want, uint32_t* got, uint64_t* fileSize);
// The whole file, at most kMaxStillFileBytes, into a qelmalloc block (free with qelfree).
int StillReadWhole(const char* name, uint8_t** data, uint32_t* size);
// Writes the bytes as the whole new file; on any failure the file is erased.
int StillWriteWhole(const char* name, const uint8_t* data, uint32_t size);
// A call over a whole file's bytes, and the reading of a named file for it.
typedef int (*StillBytesCall)(int format, const uint8_t* data, uint32_t size, StillImage* image,
                              StillImage* alpha);
int StillOnWholeFile(const char* name, StillBytesCall call, int format, StillImage* image,
                     StillImage* alpha);
// The end of a save: an encoder's result and its file (a qelmalloc block, freed here) written
// under the name.
int StillWriteEncoded(const char* name, int encoded, uint8_t* file, uint32_t size);
// Checks that an image can take a picture of w x h at the depth.
int StillCheckTarget(const StillImage* image, int32_t w, int32_t h, int32_t depth);
// Checks that an image can be saved: bits, 8 or 24 bits, sizes the kit takes.
int StillCheckSource(const StillImage* image);
// Row y counted from the top of the picture.
inline uint8_t* StillRowFromTop(const StillImage* image, int32_t y) {
  return image->bits + (uint32_t)(image->height - 1 - y) * (uint32_t)image->rowBytes;
}
void StillGreyPalette(StillImage* image);
// A format's signature test over the first bytes of a file (at most kHeadBytes).
static const uint32_t kHeadBytes = 16;
typedef bool (*StillSignature)(const uint8_t* head, uint32_t got);
// Information and load of a named file through the imaging component, once its first bytes
// pass the format's signature test (StillNotThisFormat otherwise, whatever the build).
int StillPlatformInfoFile(int format, const char* name, StillSignature sig, StillImage* info);
int StillPlatformLoadFile(int format, const char* name, StillSignature sig, StillImage* image,
                        StillImage* alpha);
