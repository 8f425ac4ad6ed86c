// Stages of decoding one audio frame, in the order they run.
#pragma once
#include <stdint.h>

#include "codec/video/bitreader.h"

struct AudioDecoder;

// The value of a 29-bit float field: m x 2^(e - 23), 0 for the exponents 24 to 31, bit 28 the sign.
float AudioFloat29Value(uint32_t field);

// Reads one transform's coefficients 0 to N - 1 (dequantised) into out.
void ReadAudioCoefficients(BitReader* r, const AudioDecoder* d, float* out);

// Scales, rounds and clamps the inverse-transformed values into the 16-bit output buffer,
// interleaving the two transforms of a stereo DCT frame.
void StoreAudioSamples(AudioDecoder* d);

// Fades the held-back tail into the start of the output, then keeps the new tail.
void CrossFadeAudio(AudioDecoder* d);
