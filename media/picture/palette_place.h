// Placing new colours into palette slots so that slots much used by the previous frame change
// least (internal to the palette builder).
#ifndef MEDIA_PICTURE_PALETTE_PLACE_H
#define MEDIA_PICTURE_PALETTE_PLACE_H

#include <stdint.h>

#include <vector>

#include "include/qelutil.h"

// Puts the colours (0x00RRGGBB, at most `slots`) into palette slots first .. first + slots - 1;
// slots that get no colour keep theirs. usage: 256 counters (null: all 0).
void PalettePlace(uint8_t* palette, int32_t first, int32_t slots,
                  const std::vector<uint32_t>& colours, const uint32_t* usage,
                  StatusCallback callback);

#endif
