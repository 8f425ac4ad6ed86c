// What the compressed-sound writer's open and put share.
#pragma once
#include <stdint.h>

#include "include/qelutil.h"

// Fills n bytes of buf (pre-filled with the silence pattern) with the next sound of the pass:
// the lead-in, the input (looped or padded with silence), and with repeat the passes after.
// Returns the bytes delivered.
uint32_t CSFileReadSound(CSFileRecord* r, uint8_t* buf, uint32_t n);
