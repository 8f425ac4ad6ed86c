// The still-image kit: per still format an information call, a load call (and for TGA and TIFF an
// alpha load) and a save call, over one image descriptor of ours.
//
// BMP, PNG, JPEG, TIFF and GIF go through the platform's imaging component in the Win32 build and
// are refused (StillUnavailable) in the native build; PCX and TGA are our own in both builds.
//
// Images are stored bottom-up: bits points at the picture's bottom row, rows are rowBytes apart
// (a multiple of 4). Depth 8: one palette index per pixel, the colour table holding 256 entries of
// blue, green, red and a zero byte (entries past `colours` are zero). Depth 24: blue, green, red.
// Every call returns 0 for success or a StillResult; none throws.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Format codes: the graphics input's kinds of still images, so a record's kind names its format.
enum StillFormat {
  StillBmp = 3,
  StillGif = 4,
  StillTif = 5,
  StillJpeg = 6,
  StillTga = 7,
  StillPng = 8,
  StillPcx = 9
};

enum StillResult {
  StillOk = 0,
  StillNotThisFormat = 1,   // the file is not of the format asked for (a probe's "no")
  StillDamaged = 2,         // of the format, but cut short or inconsistent
  StillUnsupported = 3,     // of the format, in a variant the kit does not read
  StillTooLarge = 4,        // sizes whose image would not fit the kit's limits
  StillNoMemory = 5,
  StillUnavailable = 6,     // the format is absent from this build (or its component failed)
  StillBadImage = 7,        // the caller's image does not suit the call (size, depth, none)
  StillOpenFailed = 8,      // the file could not be opened or read
  StillWriteFailed = 9      // the output could not be written whole (nothing is left behind)
};

// The 44-byte descriptor. The graphics input record holds two (picture and alpha), the output
// writer's record one; both lay it out at a fixed place, so its layout is fixed too.
struct StillImage {
  int32_t width;        // 0: pixels per row of the image (the loaders' images may be wider)
  int32_t height;       // 4
  int32_t depth;        // 8: 8 or 24
  int32_t rowBytes;     // 12: bytes from one row to the next (width x depth / 8, up to 4)
  uint8_t* bits;        // 16: the bottom row
  uint8_t* palette;     // 20: 256 x (blue, green, red, 0); allocated with the bits at any depth
  int32_t colours;      // 24: palette entries the picture uses (0 for 24-bit pictures)
  int32_t type;         // 28: the StillFormat a load filled it from; callers set 0 for saves
  int32_t alphaBits;    // 32: alpha bits per pixel of the file (information and alpha load)
  int32_t compression;  // 36: TIFF compression code (259), 0 for other formats
  uint16_t samples;     // 40: TIFF samples per pixel (277)
  uint16_t photometric; // 42: TIFF photometric interpretation (262)
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(StillImage) == 44, "the still image descriptor is 44 bytes");
static_assert(offsetof(StillImage, width) == 0 && offsetof(StillImage, height) == 4 &&
                  offsetof(StillImage, depth) == 8 && offsetof(StillImage, rowBytes) == 12,
              "still image geometry offsets");
static_assert(offsetof(StillImage, bits) == 16 && offsetof(StillImage, palette) == 20 &&
                  offsetof(StillImage, colours) == 24 && offsetof(StillImage, type) == 28,
              "still image data offsets");
static_assert(offsetof(StillImage, alphaBits) == 32 && offsetof(StillImage, compression) == 36 &&
                  offsetof(StillImage, samples) == 40 && offsetof(StillImage, photometric) == 42,
              "still image file-detail offsets");
#endif

// Largest picture side and image the kit makes; beyond them a file is StillTooLarge.
enum { StillMaxSide = 65535 };
static const uint64_t StillMaxImageBytes = 0x20000000;  // 512 MiB
// PCX and TGA (and the graphics input for BMP and PNG) take sides of 1 to 4096.
enum { StillOwnMaxSide = 4096 };

// Information: fills width, height, depth (8 or 24: what the loader delivers), colours,
// alphaBits and for TIFF compression, samples and photometric; bits and palette are left null.
typedef int (*StillInfoCall)(const char* name, StillImage* info);
// Load into an image allocated by StillImageAlloc at the depth the information gave, at least
// as wide and exactly as high as the picture: the picture fills the left columns of its rows,
// the columns beyond stay zero; the colour table and `colours` are set for 8-bit pictures.
typedef int (*StillLoadCall)(const char* name, StillImage* image);
// As the load, and an 8-bit alpha image of the same size (255 opaque) filled beside it.
typedef int (*StillAlphaLoadCall)(const char* name, StillImage* image, StillImage* alpha);
// Save width x height pixels of the image under the name with the format's one option:
//   BMP 0 (uncompressed); JPEG the quality 1-100; TGA bit 0 run-length coded; TIFF 1
//   (Deflate; never LZW); PNG 0; PCX and GIF none (8-bit images only).
// 8-bit images are saved with their palette, or expanded through it where the format has none.
typedef int (*StillSaveCall)(const char* name, const StillImage* image, int32_t option);

struct StillCodec {
  int format;                  // StillFormat
  const char* extension;       // ".bmp" and so on
  StillInfoCall info;
  StillLoadCall load;
  StillAlphaLoadCall loadAlpha;  // null where the format has no alpha load
  StillSaveCall save;
};

// The codec of a format, or null for a code that names none.
const StillCodec* StillCodecOf(int format);

// Once per process before the first call (further calls are cheap). Returns 1: the kit's own
// formats always work; the imaging component's formats refuse with StillUnavailable when it is
// missing or fails.
int StillKitInit();
// Whether the imaging component's formats work in this build and process.
bool StillSystemCodecsAvailable();

// Images: allocated with qelmalloc as one zeroed block (colour table, then the rows), sizes
// checked in 64 bits before anything is allocated. Free zeroes the descriptor; freeing an image
// never allocated (zeroed descriptor) does nothing.
int StillImageAlloc(StillImage* image, int32_t width, int32_t height, int32_t depth);
void StillImageFree(StillImage* image);
// Bytes of a row of `width` pixels at `depth` bits, rounded up to 4; 0 when out of range.
uint32_t StillRowBytes(int32_t width, int32_t depth);

// The JPEG quality of WIN.INI section "Qelsuite", key "JPEGLevel" (default 100), held to 1-100.
int32_t StillJpegLevel();
