// The three fields of a TIFF's first directory that the graphics input decides on: compression,
// samples per pixel and photometric interpretation. Every offset is held to the file.
#include <string.h>

#include "media/still/still_formats.h"

namespace {

struct Reader {
  const uint8_t* d;
  uint32_t size;
  bool big;
  uint32_t U16(uint32_t at) const {
    return big ? (uint32_t)d[at] << 8 | d[at + 1] : d[at] | (uint32_t)d[at + 1] << 8;
  }
  uint32_t U32(uint32_t at) const {
    return big ? (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3]
               : d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
  }
};

}  // namespace

int TiffReadTags(const uint8_t* data, uint32_t size, StillImage* info) {
  if (size < 8) return StillNotThisFormat;
  Reader r{data, size, false};
  if (data[0] == 'I' && data[1] == 'I') r.big = false;
  else if (data[0] == 'M' && data[1] == 'M') r.big = true;
  else return StillNotThisFormat;
  if (r.U16(2) != 42) return StillNotThisFormat;
  uint32_t ifd = r.U32(4);
  if (ifd < 8 || ifd > size - 2) return StillDamaged;
  uint32_t count = r.U16(ifd);
  if ((uint64_t)ifd + 2 + (uint64_t)count * 12 > size) return StillDamaged;
  // Defaults of the format for fields a directory leaves out.
  uint32_t compression = 1, samples = 1, photometric = 0;
  bool havePhotometric = false;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t e = ifd + 2 + i * 12;
    uint32_t tag = r.U16(e), type = r.U16(e + 2), n = r.U32(e + 4);
    if (tag != 259 && tag != 262 && tag != 277) continue;
    if (n < 1) return StillDamaged;
    uint32_t value;
    if (type == 3) value = r.U16(e + 8);        // SHORT, held in the entry
    else if (type == 4) value = r.U32(e + 8);   // LONG, held in the entry
    else return StillDamaged;
    if (tag == 259) compression = value;
    else if (tag == 262) photometric = value, havePhotometric = true;
    else samples = value;
  }
  if (!havePhotometric) photometric = samples >= 3 ? 2 : 1;
  if (samples < 1 || samples > 0xFFFF || photometric > 0xFFFF) return StillDamaged;
  info->compression = (int32_t)compression;
  info->samples = (uint16_t)samples;
  info->photometric = (uint16_t)photometric;
  return StillOk;
}

bool TiffHasAlpha(const StillImage& info) {
  return (info.samples == 4 && info.photometric == 2) ||
         (info.samples == 2 && (info.photometric == 0 || info.photometric == 1));
}
