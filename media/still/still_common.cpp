// What the formats share: bounded whole-file reads and writes, image checks, the grey palette and
// the path of a named file into the imaging component.
#include <string.h>

#include "include/qelutil.h"
#include "media/still/still_formats.h"
#include "platform/plat.h"

// Moves named files between disk and memory and checks the images that loads and saves work on. A
// load through the imaging component reads a short head for the signature test, then asks whether
// the component is available, and only then reads the whole file and hands its bytes to a
// callback. For saves there is a check of the source image and a final step that writes an
// encoder's block. Nothing here keeps state between calls, and failures come back as StillResult
// codes.
int StillReadHead(const char* name, uint8_t* head, uint32_t want, uint32_t* got, uint64_t* fileSize) {
  *got = 0;
  *fileSize = 0;
  if (!name) return StillOpenFailed;
  PlatFile f = PlatFileOpen(name, PlatOpenRead);
  if (f == PLAT_NO_FILE) return StillOpenFailed;
  uint64_t size = 0;
  bool ok = PlatFileSize(f, &size);
  uint32_t done = 0;
  if (ok && want) ok = PlatFileRead(f, head, want, &done);
  PlatFileClose(f);
  if (!ok) return StillOpenFailed;
  *got = done;
  *fileSize = size;
  return StillOk;
}

int StillReadWhole(const char* name, uint8_t** data, uint32_t* size) {
  *data = nullptr;
  *size = 0;
  if (!name) return StillOpenFailed;
  PlatFile f = PlatFileOpen(name, PlatOpenRead);
  if (f == PLAT_NO_FILE) return StillOpenFailed;
  uint64_t length = 0;
  if (!PlatFileSize(f, &length)) {
    PlatFileClose(f);
    return StillOpenFailed;
  }
  // Tested in 64 bits before the casts below: at most 268435456 bytes pass, so length + 1 still
  // fits a 32-bit allocation size.
  if (length > kMaxStillFileBytes) {
    PlatFileClose(f);
    return StillTooLarge;
  }
  // One spare byte, so that an empty file still gets a block.
  uint8_t* block = (uint8_t*)qelmalloc((uint32_t)length + 1);
  if (!block) {
    PlatFileClose(f);
    return StillNoMemory;
  }
  uint32_t done = 0;
  bool ok = length == 0 || PlatFileRead(f, block, (uint32_t)length, &done);
  PlatFileClose(f);
  // A read that ends short counts as a failure, so callers never get a partly filled block; the
  // outputs stay null and 0 until everything has succeeded.
  if (!ok || done != (uint32_t)length) {
    qelfree(block);
    return StillOpenFailed;
  }
  *data = block;
  *size = (uint32_t)length;
  return StillOk;
}

int StillWriteWhole(const char* name, const uint8_t* data, uint32_t size) {
  if (!name) return StillWriteFailed;
  PlatFile f = PlatFileOpen(name, PlatCreate);
  if (f == PLAT_NO_FILE) return StillWriteFailed;
  uint32_t done = 0;
  bool ok = PlatFileWrite(f, data, size, &done) && done == size;
  PlatFileClose(f);
  // The erase needs a successful open before it, so a name that could not be opened is left alone.
  if (!ok) {
    PlatFileErase(name);
    return StillWriteFailed;
  }
  return StillOk;
}

int StillOnWholeFile(const char* name, StillBytesCall call, int format, StillImage* image,
                     StillImage* alpha) {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  int r = StillReadWhole(name, &data, &size);
  if (r != StillOk) return r;
  r = call(format, data, size, image, alpha);
  // The bytes live only as long as the call, so a callback must copy whatever it wants to keep.
  qelfree(data);
  return r;
}

int StillWriteEncoded(const char* name, int encoded, uint8_t* file, uint32_t size) {
  // An encoder's failure is passed on before the name is opened, so a file already there stays as
  // it was.
  if (encoded != StillOk) return encoded;
  int r = StillWriteWhole(name, file, size);
  qelfree(file);
  return r;
}

int StillCheckTarget(const StillImage* image, int32_t w, int32_t h, int32_t depth) {
  if (!image || !image->bits || !image->palette) return StillBadImage;
  // A wider image is accepted because loaders fill the left columns, but the height must match:
  // StillRowFromTop counts back from image->height, so a taller image would shift the picture.
  if (image->depth != depth || image->width < w || image->height != h) return StillBadImage;
  if ((uint32_t)image->rowBytes < StillRowBytes(image->width, depth)) return StillBadImage;
  return StillOk;
}

int StillCheckSource(const StillImage* image) {
  if (!image || !image->bits) return StillBadImage;
  if (image->depth != 8 && image->depth != 24) return StillBadImage;
  if (image->depth == 8 && !image->palette) return StillBadImage;
  if (image->width < 1 || image->height < 1 || image->width > StillMaxSide + 1 ||
      image->height > StillMaxSide)
    return StillBadImage;
  // The width and depth checks above keep StillRowBytes from returning its out-of-range 0, which
  // would let a row size of 0 pass.
  if ((uint32_t)image->rowBytes < StillRowBytes(image->width, image->depth)) return StillBadImage;
  // Writers copy the rows into buffers of their own: the image must be one the kit could make.
  if ((uint64_t)(uint32_t)image->rowBytes * (uint64_t)image->height > StillMaxImageBytes) return StillTooLarge;
  return StillOk;
}

void StillGreyPalette(StillImage* image) {
  for (int i = 0; i < 256; i++) {
    uint8_t* q = image->palette + i * 4;
    q[0] = q[1] = q[2] = (uint8_t)i;
    q[3] = 0;
  }
  image->colours = 256;
}

static int SignatureCheck(const char* name, StillSignature sig) {
  uint8_t head[kHeadBytes];
  uint32_t got = 0;
  uint64_t fileSize = 0;
  int r = StillReadHead(name, head, sizeof head, &got, &fileSize);
  if (r != StillOk) return r;
  return sig(head, got) ? StillOk : StillNotThisFormat;
}

// Fits PlatformCodecInfo to the StillBytesCall shape: the image slot carries the information
// record and the alpha slot is ignored.
static int InfoBytes(int format, const uint8_t* data, uint32_t size, StillImage* info, StillImage*) {
  return PlatformCodecInfo(format, data, size, info);
}

int StillPlatformInfoFile(int format, const char* name, StillSignature sig, StillImage* info) {
  if (!info) return StillBadImage;
  memset(info, 0, sizeof *info);
  int r = SignatureCheck(name, sig);
  if (r != StillOk) return r;
  if (!PlatformCodecsInit()) return StillUnavailable;
  return StillOnWholeFile(name, InfoBytes, format, info, nullptr);
}

int StillPlatformLoadFile(int format, const char* name, StillSignature sig, StillImage* image,
                          StillImage* alpha) {
  int r = SignatureCheck(name, sig);
  if (r != StillOk) return r;
  if (!PlatformCodecsInit()) return StillUnavailable;
  return StillOnWholeFile(name, PlatformCodecLoad, format, image, alpha);
}
